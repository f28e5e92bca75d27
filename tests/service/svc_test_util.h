/* Helpers of the service tests: temporary directories, a context on the
 * heap, and svc_main run in a child process with its output captured. */
#ifndef TESTS_SERVICE_SVC_TEST_UTIL_H
#define TESTS_SERVICE_SVC_TEST_UTIL_H

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "service/sim_module.h"
#include "service/svc.h"

namespace svctest {

/* A service program of the build tree the running binary belongs to
 * (tests/ and bench/ sit beside service/). */
inline std::string built_program(const char* name) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "";
  self[n] = '\0';
  std::string p(self);
  return p.substr(0, p.rfind('/')) + "/../service/" + name;
}

inline std::string make_temp_dir() {
  char tmpl[] = "/tmp/kelvrad-test-XXXXXX";
  char* d = mkdtemp(tmpl);
  return d ? std::string(d) : std::string();
}

inline void remove_tree(const std::string& dir) {
  if (dir.empty()) return;
  std::function<void(const std::string&)> walk = [&](const std::string& p) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      if (DIR* d = opendir(p.c_str())) {
        while (struct dirent* e = readdir(d)) {
          if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
          walk(p + "/" + e->d_name);
        }
        closedir(d);
      }
      rmdir(p.c_str());
    } else {
      unlink(p.c_str());
    }
  };
  walk(dir);
}

/* The names in a directory, dot files left out, each followed by a blank;
 * "" when it is empty or cannot be read. */
inline std::string names_in(const std::string& dir) {
  std::string names;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d))
      if (e->d_name[0] != '.') names += std::string(e->d_name) + " ";
    closedir(d);
  }
  return names;
}

inline std::string read_file(const std::string& path) {
  std::string out;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return out;
}

inline void write_file(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t w = write(fd, text.data(), text.size());
  (void)w;
  close(fd);
}

inline bool file_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

inline void sleep_ms(int ms) {
  struct timespec ts = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

inline int64_t now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

/* Waits until the file holds `text` (or the time is up). */
inline bool wait_for_text(const std::string& path, const std::string& text, int timeout_ms) {
  const int64_t end = now_ms() + timeout_ms;
  while (now_ms() < end) {
    if (read_file(path).find(text) != std::string::npos) return true;
    sleep_ms(10);
  }
  return false;
}

/* Reads the pid a daemon wrote into its lock file (not `stale`). */
inline pid_t wait_pid_file(const std::string& path, int timeout_ms, const std::string& stale = "") {
  const int64_t end = now_ms() + timeout_ms;
  while (now_ms() < end) {
    std::string t = read_file(path);
    if (!t.empty() && t.back() == '\n' && t != stale) return static_cast<pid_t>(atoi(t.c_str()));
    sleep_ms(5);
  }
  return -1;
}

/* A context on the heap, zero-filled as svc_main makes it. */
inline SvcContext* new_context(const SvcSetup* setup) {
  void* mem = calloc(1, sizeof(SvcContext));
  SvcContext* ctx = new (mem) SvcContext();
  ctx->setup = setup;
  ctx->lock_fd = -1;
  ctx->ready_fd.store(-1);
  return ctx;
}
inline void free_context(SvcContext* ctx) {
  ctx->~SvcContext();
  free(ctx);
}

/* System-log sink that appends "priority|text\n" to a file; usable across
 * fork (each write is one append). */
inline int g_log_fd = -1;
inline void cap_open(const char*, int, int) {}
inline void cap_write(int priority, const char* text) {
  if (g_log_fd < 0) return;
  std::string line = std::to_string(priority) + "|" + text;
  if (line.empty() || line.back() != '\n') line += "\n";
  ssize_t w = write(g_log_fd, line.data(), line.size());
  (void)w;
}
inline void cap_close(void) {}
inline const SvcLogOps kCaptureLog = {cap_open, cap_write, cap_close};

/* Takes real-time scheduling away from this process: no real-time priority
 * limit and no CAP_SYS_NICE (so it holds for root too). */
inline void drop_sys_nice() {
  struct rlimit rl = {0, 0};
  setrlimit(RLIMIT_RTPRIO, &rl);
  struct __user_cap_header_struct hdr = {_LINUX_CAPABILITY_VERSION_3, 0};
  struct __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &hdr, data) != 0) return;
  const unsigned bit = 1u << (CAP_SYS_NICE % 32);
  data[CAP_SYS_NICE / 32].effective &= ~bit;
  data[CAP_SYS_NICE / 32].permitted &= ~bit;
  data[CAP_SYS_NICE / 32].inheritable &= ~bit;
  syscall(SYS_capset, &hdr, data);
}

/* svc_main in a child process on the simulated module, every path inside a
 * private directory. */
struct ServiceRun {
  std::string dir;
  std::vector<std::string> args;
  SimConfig sim;
  pid_t pid = -1;
  int stdin_fd = -1; /* write end of the child's standard input */
  bool close_standard = false; /* the service starts with descriptors 0 to 2 closed */
  bool drop_sys_nice = false;  /* no real-time scheduling, even as root */
  rlim_t file_size_limit = 0;  /* bytes a file may grow to (ulimit -f); 0: no limit */
  /* Channels whose device open, or whose every device wait, holds until the
   * test closes gate_fd (release_gate): a slow start, a thread that does not
   * land. */
  uint32_t gate_open = 0, gate_poll = 0;
  int gate_fd = -1;

  std::string out_path() const { return dir + "/stdout"; }
  std::string err_path() const { return dir + "/stderr"; }
  std::string log_path() const { return dir + "/log"; }
  std::string pid_path() const { return dir + "/kelvrad.pid"; }
  std::string stdout_text() const { return read_file(out_path()); }
  std::string stderr_text() const { return read_file(err_path()); }
  std::string log_text() const { return read_file(log_path()); }
};

inline void init_run(ServiceRun* run, const std::string& dir, std::vector<std::string> args) {
  run->dir = dir;
  run->args = std::move(args);
  sim_default_config(&run->sim);
  run->sim.seconds = 0; /* endless, paced: the test ends the run */
}

/* The gate of ServiceRun: device operations that hold the chosen channels
 * until the gate's pipe is closed (the child and its daemon hold only its
 * read end). */
struct Gate {
  SvcDeviceOps inner;
  int fd = -1;
  uint32_t open_mask = 0, poll_mask = 0;
  std::atomic<int> channel_fd[SVC_MAX_CHANNELS];
};
inline Gate g_gate;
inline void gate_wait(uint32_t mask, int c) {
  if (c < 0 || !(mask >> c & 1u)) return;
  struct pollfd p = {g_gate.fd, POLLIN, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}
inline int gate_channel_of_path(const char* path) {
  const char* digits = path + strlen(path);
  while (digits > path && digits[-1] >= '0' && digits[-1] <= '9') digits--;
  return *digits ? atoi(digits) % SVC_MAX_CHANNELS : -1;
}
inline int gated_open(void* user, const char* path, int flags) {
  const int c = gate_channel_of_path(path);
  gate_wait(g_gate.open_mask, c);
  const int fd = g_gate.inner.open(user, path, flags);
  if (c >= 0) g_gate.channel_fd[c].store(fd);
  return fd;
}
inline int gated_poll(void* user, struct pollfd* pfd, int timeout_ms) {
  for (int c = 0; c < SVC_MAX_CHANNELS; c++)
    if (g_gate.channel_fd[c].load() == pfd->fd) gate_wait(g_gate.poll_mask, c);
  return g_gate.inner.poll(user, pfd, timeout_ms);
}

/* Lets the gated channels go on. */
inline void release_gate(ServiceRun* run) {
  if (run->gate_fd >= 0) close(run->gate_fd);
  run->gate_fd = -1;
}

/* svc_main in the calling process, as the child of start_run runs it: its
 * standard input in_fd, its output in the run's files, the gate's read end
 * gate_fd (-1 when no channel is gated). svc_main's result. */
inline int run_service_here(ServiceRun* run, int in_fd, int gate_fd) {
  dup2(in_fd, 0);
  int out = open(run->out_path().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  int err = open(run->err_path().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  g_log_fd = open(run->log_path().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  dup2(out, 1);
  dup2(err, 2);
  if (in_fd != 0) close(in_fd);
  close(out);
  close(err);
  if (run->drop_sys_nice) drop_sys_nice();
  if (run->file_size_limit > 0) {
    const struct rlimit fsize = {run->file_size_limit, run->file_size_limit};
    setrlimit(RLIMIT_FSIZE, &fsize);
  }
  if (run->close_standard) {
    close(0);
    close(1);
    close(2);
  }
  static SimModule sim;
  SimConfig cfg = run->sim;
  cfg.dev_dir = "/sim-dev";
  sim_init(&sim, &cfg);
  static SvcSetup setup;
  static std::string conf, pidf, diag, procdev, devnull;
  conf = run->dir + "/kelvrad.conf";
  pidf = run->pid_path();
  diag = run->dir + "/halvane";
  procdev = run->dir + "/devices";
  setup.paths.default_config = conf.c_str();
  setup.paths.pid_file = pidf.c_str();
  setup.paths.diag_dir = diag.c_str();
  setup.paths.dev_dir = "/sim-dev";
  setup.paths.proc_devices = procdev.c_str();
  setup.paths.dev_null = "/dev/null";
  setup.dev = &sim.ops;
  if (gate_fd >= 0) {
    static SvcDeviceOps gated;
    g_gate.inner = sim.ops;
    g_gate.fd = gate_fd;
    g_gate.open_mask = run->gate_open;
    g_gate.poll_mask = run->gate_poll;
    for (std::atomic<int>& f : g_gate.channel_fd) f.store(-1);
    gated = sim.ops;
    gated.open = gated_open;
    gated.poll = gated_poll;
    setup.dev = &gated;
  }
  setup.log = &kCaptureLog;
  std::vector<char*> argv;
  static std::vector<std::string> keep;
  keep = run->args;
  keep.insert(keep.begin(), "kelvrad");
  for (std::string& a : keep) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = svc_main(static_cast<int>(argv.size()) - 1, argv.data(), &setup);
  fflush(stdout);
  return rc;
}

/* Starts the child; it ends with svc_main's result. */
inline void start_run(ServiceRun* run) {
  int in[2];
  if (pipe(in) != 0) return;
  int gate[2] = {-1, -1};
  if ((run->gate_open | run->gate_poll) != 0 && pipe(gate) != 0) return;
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    close(in[1]);
    if (gate[1] >= 0) close(gate[1]);
    _exit(run_service_here(run, in[0], gate[0]));
  }
  close(in[0]);
  if (gate[0] >= 0) close(gate[0]);
  run->gate_fd = gate[1];
  run->pid = pid;
  run->stdin_fd = in[1];
}

/* Waits for pid (a child, or an orphan reaped through the subreaper flag);
 * the exit status, 128+signal when killed, -1 on time-out. */
inline int wait_exit(pid_t pid, int timeout_ms) {
  const int64_t end = now_ms() + timeout_ms;
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (r < 0) return -2;
    if (now_ms() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      return -1;
    }
    sleep_ms(5);
  }
}

inline int finish_run(ServiceRun* run, int timeout_ms = 20000) {
  int rc = wait_exit(run->pid, timeout_ms);
  if (run->stdin_fd >= 0) close(run->stdin_fd);
  run->stdin_fd = -1;
  return rc;
}

/* Runs body as process 1 of a new pid namespace made in a child, so what
 * body starts has process 1 for its parent, as under init or the first
 * process of a container. body's result (0 to 125); 126 when the namespace
 * cannot be made, 127 when body takes longer than timeout_ms. */
inline int as_process_one(const std::function<int()>& body, int timeout_ms) {
  fflush(stdout);
  fflush(stderr);
  const pid_t outer = fork();
  if (outer == 0) {
    if (unshare(CLONE_NEWPID) != 0) _exit(126);
    const pid_t init = fork();
    if (init == 0) _exit(body());
    /* Everything in the namespace ends with its first process. */
    const int status = init > 0 ? wait_exit(init, timeout_ms) : 126;
    _exit(status < 0 ? 127 : status);
  }
  return wait_exit(outer, timeout_ms + 5000);
}

/* A program's exit status and everything it wrote to standard output and
 * standard error; standard input is the null device. */
struct ProgramResult {
  int status;
  std::string out;
};

/* Replaces the calling process with path and args, its standard output and
 * error appended to dir/out and its standard input the null device; TMPDIR
 * is set in its environment when tmpdir is not empty. Returns only when the
 * program cannot be started. */
inline void exec_program(const std::string& path, const std::vector<std::string>& args, const std::string& dir,
                         const std::string& tmpdir = "") {
  int o = open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  int n = open("/dev/null", O_RDONLY);
  dup2(n, 0);
  dup2(o, 1);
  dup2(o, 2);
  if (!tmpdir.empty()) setenv("TMPDIR", tmpdir.c_str(), 1);
  std::vector<std::string> a = args;
  a.insert(a.begin(), path);
  std::vector<char*> argv;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
}

/* Starts path with args in a child as exec_program does, dir/out emptied
 * first. */
inline pid_t start_program(const std::string& path, const std::vector<std::string>& args, const std::string& dir,
                           const std::string& tmpdir = "") {
  unlink((dir + "/out").c_str());
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    exec_program(path, args, dir, tmpdir);
    _exit(126);
  }
  return pid;
}

inline ProgramResult run_program(const std::string& path, const std::vector<std::string>& args, const std::string& dir,
                                 int timeout_ms = 120000, const std::string& tmpdir = "") {
  const pid_t pid = start_program(path, args, dir, tmpdir);
  ProgramResult p;
  p.status = wait_exit(pid, timeout_ms);
  p.out = read_file(dir + "/out");
  return p;
}

}  // namespace svctest

#endif /* TESTS_SERVICE_SVC_TEST_UTIL_H */
