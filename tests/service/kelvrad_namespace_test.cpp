/* The real kelvrad binary with its real fixed paths, run as root inside a
 * private mount namespace: tmpfs over /run, /tmp and /dev, an overlay on
 * /etc, a fake /proc/devices and a listener on a private /dev/log. Nothing
 * of the machine's own /etc, /dev or /var/run is touched. Skips when the
 * namespace cannot be made (not root, no mount rights, no overlay). */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include "tests/service/svc_test_util.h"

using namespace svctest;

namespace {

/* The child's findings, one "key=value" line each, sent through a pipe. */
struct Report {
  int fd;
  void add(const std::string& key, const std::string& value) {
    std::string line = key + "=" + value + "\n";
    ssize_t w = write(fd, line.data(), line.size());
    (void)w;
  }
};

bool setup_namespace(Report* rep) {
  if (unshare(CLONE_NEWNS) != 0) return rep->add("skip", "unshare(CLONE_NEWNS) failed"), false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return rep->add("skip", "cannot make the mounts private"), false;
  if (mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) return rep->add("skip", "tmpfs on /tmp"), false;
  mkdir("/tmp/ns", 0700);
  mkdir("/tmp/ns/upper", 0755);
  mkdir("/tmp/ns/work", 0755);
  write_file("/tmp/ns/null", "");
  if (mount("/dev/null", "/tmp/ns/null", nullptr, MS_BIND, nullptr) != 0)
    return rep->add("skip", "bind of /dev/null"), false;
  if (mount("tmpfs", "/run", "tmpfs", 0, "mode=755") != 0) return rep->add("skip", "tmpfs on /run"), false;
  struct stat st;
  if (lstat("/var/run", &st) == 0 && !S_ISLNK(st.st_mode) &&
      mount("tmpfs", "/var/run", "tmpfs", 0, "mode=755") != 0)
    return rep->add("skip", "tmpfs on /var/run"), false;
  if (mount("overlay", "/etc", "overlay", 0, "lowerdir=/etc,upperdir=/tmp/ns/upper,workdir=/tmp/ns/work") != 0)
    return rep->add("skip", "overlay on /etc"), false;
  if (mount("tmpfs", "/dev", "tmpfs", 0, "mode=755") != 0) return rep->add("skip", "tmpfs on /dev"), false;
  write_file("/dev/null", "");
  if (mount("/tmp/ns/null", "/dev/null", nullptr, MS_BIND, nullptr) != 0)
    return rep->add("skip", "bind of the new /dev/null"), false;
  write_file("/tmp/ns/devices",
             "Character devices:\n  1 mem\n  5 /dev/tty\n240 kelvra\n\nBlock devices:\n  7 loop\n241 kelvra\n");
  if (mount("/tmp/ns/devices", "/proc/devices", nullptr, MS_BIND, nullptr) != 0)
    return rep->add("skip", "bind over /proc/devices"), false;
  return true;
}

int open_log_listener() {
  int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  struct sockaddr_un addr;
  memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  strcpy(addr.sun_path, "/dev/log");
  if (s < 0 || bind(s, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) return -1;
  return s;
}

void drain_log(int s, Report* rep, const std::string& key) {
  char buf[2048];
  for (;;) {
    ssize_t n = recv(s, buf, sizeof buf - 1, MSG_DONTWAIT);
    if (n <= 0) return;
    buf[n] = '\0';
    std::string msg(buf);
    while (!msg.empty() && msg.back() == '\n') msg.pop_back();
    for (char& c : msg)
      if (c == '\n') c = ' ';
    rep->add(key, msg);
  }
}

/* The binary is run from a descriptor opened before the namespace was made:
 * the build tree may itself live under /tmp, which the namespace hides. */
pid_t spawn(int bin_fd, const std::string& bin, std::vector<std::string> args, int in_fd, const std::string& out) {
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(in_fd, 0);
    dup2(o, 1);
    dup2(o, 2);
    std::vector<char*> argv;
    args.insert(args.begin(), bin);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    fexecve(bin_fd, argv.data(), environ);
    _exit(126);
  }
  return pid;
}

void run_scenarios(int bin_fd, const std::string& bin, Report* rep) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const int log = open_log_listener();
  if (log < 0) return rep->add("skip", "cannot listen on /dev/log");
  write_file("/etc/kelvrad.conf", "taillength=64\ndefaulterl=9\nchannel=1\n");
  int null_in = open("/dev/null", O_RDONLY);

  /* Daemon mode: the node is made, the device cannot be opened, no
   * channel runs: the daemon ends with status 1 and so does the process
   * that started it, with the reasons on its terminal. */
  pid_t parent = spawn(bin_fd, bin, {"-c", "1"}, null_in, "/tmp/ns/out_a");
  rep->add("a.parent", std::to_string(wait_exit(parent, 10000)));
  int daemon_status = 0;
  pid_t daemon = -1;
  const int64_t end = now_ms() + 15000;
  while (now_ms() < end && (daemon = waitpid(-1, &daemon_status, WNOHANG)) <= 0) sleep_ms(5);
  rep->add("a.daemon", std::to_string(daemon));
  rep->add("a.status",
           daemon > 0 && WIFEXITED(daemon_status) ? std::to_string(WEXITSTATUS(daemon_status)) : "-3");
  drain_log(log, rep, "a.log");
  rep->add("a.pidfile_after", file_exists("/var/run/kelvrad.pid") ? "present" : "removed");
  struct stat st;
  if (lstat("/dev/kelvra0", &st) == 0) {
    char node[64];
    snprintf(node, sizeof node, "%s %u %u %o", S_ISCHR(st.st_mode) ? "c" : "?", major(st.st_rdev), minor(st.st_rdev),
             st.st_mode & 07777);
    rep->add("a.node", node);
  } else {
    rep->add("a.node", "missing");
  }
  rep->add("a.stdout", read_file("/tmp/ns/out_a"));

  /* Console mode with diagnostics: the node now exists but cannot be made
   * again; with no channel running the run ends by itself. */
  pid_t con = spawn(bin_fd, bin, {"-x", "-d", "-c", "1"}, null_in, "/tmp/ns/out_b");
  rep->add("b.status", std::to_string(wait_exit(con, 10000)));
  rep->add("b.stdout", read_file("/tmp/ns/out_b"));
  if (lstat("/tmp/halvane", &st) == 0) {
    char mode[32];
    snprintf(mode, sizeof mode, "%s %o", S_ISDIR(st.st_mode) ? "dir" : "other", st.st_mode & 07777);
    rep->add("b.diagdir", mode);
  }
  drain_log(log, rep, "b.log");

  /* Daemon mode with a device open that hangs (a lease on the node holds
   * it): Ctrl-C to the waiting starting process stops the daemon. */
  unlink("/dev/kelvra0");
  write_file("/dev/kelvra0", "");
  signal(SIGIO, SIG_IGN); /* the lease holder is told of the open by SIGIO */
  const int lease_fd = open("/dev/kelvra0", O_RDONLY | O_CLOEXEC);
  if (fcntl(lease_fd, F_SETLEASE, F_WRLCK) != 0) return rep->add("c.skip", "no lease on the device node");
  parent = spawn(bin_fd, bin, {"-c", "1"}, null_in, "/tmp/ns/out_c");
  const pid_t slow = wait_pid_file("/var/run/kelvrad.pid", 10000);
  sleep_ms(300); /* the channel is in its open, the starting process waits */
  rep->add("c.waiting", waitpid(parent, nullptr, WNOHANG) == 0 ? "yes" : "no");
  kill(parent, SIGINT);
  rep->add("c.parent", std::to_string(wait_exit(parent, 10000)));
  rep->add("c.daemon_gone", slow > 0 && kill(slow, 0) != 0 ? "yes" : "no");
  rep->add("c.pidfile_after", file_exists("/var/run/kelvrad.pid") ? "present" : "removed");
  rep->add("c.daemon", std::to_string(slow));
  rep->add("c.stdout", read_file("/tmp/ns/out_c"));
  fcntl(lease_fd, F_SETLEASE, F_UNLCK);
  close(lease_fd);
}

std::string value_of(const std::string& report, const std::string& key) {
  const std::string k = key + "=";
  size_t p = report.rfind(k);
  if (p == std::string::npos) return "<none>";
  p += k.size();
  size_t e = report.find('\n', p);
  /* Multi-line values run to the next "x.key=" line. */
  while (e != std::string::npos && e + 1 < report.size() && report.compare(e + 1, 2, "a.") != 0 &&
         report.compare(e + 1, 2, "b.") != 0 && report.compare(e + 1, 2, "c.") != 0 &&
         report.compare(e + 1, 5, "skip=") != 0)
    e = report.find('\n', e + 1);
  return report.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

TEST(KelvradNamespace, RealBinaryWithTheRealPaths) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a private mount namespace";
  const std::string bin = built_program("kelvrad");
  if (access(bin.c_str(), X_OK) != 0) GTEST_SKIP() << "kelvrad binary not built at " << bin;
  const int bin_fd = open(bin.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(bin_fd, 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    close(p[0]);
    Report rep{p[1]};
    if (setup_namespace(&rep)) run_scenarios(bin_fd, bin, &rep);
    _exit(0);
  }
  close(p[1]);
  close(bin_fd);
  std::string report;
  char buf[4096];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) report.append(buf, static_cast<size_t>(n));
  close(p[0]);
  EXPECT_EQ(wait_exit(child, 60000), 0);
  if (report.rfind("skip=", 0) == 0) GTEST_SKIP() << "private mount namespace unavailable: " << value_of(report, "skip");
  SCOPED_TRACE(report);
  if (getenv("KELVRAD_NS_REPORT")) fprintf(stderr, "%s", report.c_str());

  EXPECT_EQ(value_of(report, "a.parent"), "1");
  EXPECT_EQ(value_of(report, "a.status"), "1");
  EXPECT_EQ(value_of(report, "a.pidfile_after"), "removed");
  EXPECT_EQ(value_of(report, "a.node"), "c 240 0 600");
  EXPECT_EQ(value_of(report, "a.stdout"),
            "ERROR:  could not open handle to device /dev/kelvra0 (kelvra module not loaded?)\n"
            "\nERROR:  No channel could start, exiting...\n");
  /* Local5 (21): error 171, notice 173, informational 174. */
  /* Local5 (21): error 171, notice 173, informational 174. The first two
   * are logged before detaching, under the starting process's id. */
  const std::string daemon_ident = "kelvrad[" + value_of(report, "a.daemon") + "]: ";
  const struct {
    const char* prio;
    std::string text;
  } expected[] = {
      {"<174>", "kelvrad[", },
      {"<174>", "]: starting KELVRA8-01.04.02-PR (x86-64), built on "},
      {"<174>", "]: using configuration file /etc/kelvrad.conf"},
      {"<171>", daemon_ident + "ERROR:  could not open handle to device /dev/kelvra0 (kelvra module not loaded?)"},
      {"<171>", daemon_ident + "ERROR:  No channel could start, exiting..."},
      {"<174>", daemon_ident + "terminating"},
  };
  for (const auto& m : expected) {
    bool found = false;
    for (size_t pos = 0; (pos = report.find(std::string("a.log=") + m.prio, pos)) != std::string::npos; pos++) {
      const size_t eol = report.find('\n', pos);
      if (report.substr(pos, eol - pos).find(m.text) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << m.prio << m.text;
  }

  EXPECT_EQ(value_of(report, "b.status"), "1");
  const std::string out = value_of(report, "b.stdout");
  EXPECT_NE(out.find("\nERROR:  mknod system call failed.  Do you have SU privilege?\n"), std::string::npos);
  EXPECT_NE(out.find("ERROR:  could not open handle to device /dev/kelvra0 (kelvra module not loaded?)\n"),
            std::string::npos);
  EXPECT_NE(out.find("\nERROR:  No channel could start, exiting...\n"), std::string::npos);
  EXPECT_EQ(out.find("started"), std::string::npos);
  EXPECT_EQ(value_of(report, "b.diagdir"), "dir 750");
  EXPECT_EQ(report.find("b.log="), std::string::npos);

  if (report.find("c.skip=") != std::string::npos) GTEST_SKIP() << value_of(report, "c.skip");
  EXPECT_EQ(value_of(report, "c.waiting"), "yes");
  EXPECT_EQ(value_of(report, "c.parent"), "1");
  EXPECT_EQ(value_of(report, "c.daemon_gone"), "yes");
  EXPECT_EQ(value_of(report, "c.pidfile_after"), "removed");
  /* The daemon's channel thread is still in its open when it ends. */
  EXPECT_EQ(value_of(report, "c.stdout"),
            "\ncaught signal SIGINT, stopping the daemon being started (pid " + value_of(report, "c.daemon") +
                ")..\ncaught signal SIGTERM, exiting..\n"
                "\nERROR:  Channel thread #0 did not land (its device open had not returned)...\n");
}

}  // namespace
