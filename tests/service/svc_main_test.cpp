/* The service program: options, start-up messages, console and daemon runs,
 * pid lock, signals and shutdown. Every run is a child process on the
 * simulated module with its paths in a private directory. */
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <syslog.h>

#include "tests/service/svc_test_util.h"

using namespace svctest;

namespace {

const char kUsage[] =
    "\nkelvrad - Halvane echo cancellation service for telephony channels.\n\n"
    "Usage:\n"
    "      $ kelvrad [-c NUM] [-f CONFIG] [-v] [-x]\n\n"
    "Options:\n"
    "      -?         display this help text\n"
    "      -h         display this help text\n"
    "      -c NUM     process NUM channels (default 16, every channel the service supports)\n"
    "      -f CONFIG  read channel config from CONFIG file instead of /etc/kelvrad.conf\n"
    "      -v         display the version information for this program\n"
    "      -x         run kelvrad in debug mode, the server will not detach from the console\n\n";

const std::string kNeedNumber = "ERROR:  Need valid number to 'c' option, 1 to 16 channels\n";
const char kVersionHead[] = "\nService version:  KELVRA8-01.04.02-PR (x86-64), built on ";
const char kVersionTail[] = "KELVRA echo canceller version:  KELVRA-01.04.00-PR\n";

class ServiceMain : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    ASSERT_FALSE(dir_.empty());
    /* Daemons are orphaned by their parent; this process reaps them. */
    prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  void TearDown() override { remove_tree(dir_); }

  /* A fresh directory per run. */
  std::string sub(const std::string& name) {
    std::string d = dir_ + "/" + name;
    mkdir(d.c_str(), 0755);
    return d;
  }

  std::string dir_;
};

/* Reaps whichever child ends first; its pid, or -1 when none ends in time. */
pid_t reap_any_child(int* status, int timeout_ms) {
  const int64_t end = now_ms() + timeout_ms;
  pid_t reaped = -1;
  while (now_ms() < end && (reaped = waitpid(-1, status, WNOHANG)) <= 0) sleep_ms(5);
  return reaped > 0 ? reaped : -1;
}

TEST_F(ServiceMain, OptionsThatEndTheProgram) {
  const std::string bad_conf = dir_ + "/bad.conf";
  write_file(bad_conf, "taillength=20\nchannel=1\n");
  struct Case {
    std::vector<std::string> args;
    std::string out;      /* exact standard output; "" with version set */
    bool version;         /* output is the version text */
    std::string err_part; /* must appear in standard error */
  } cases[] = {
      {{"-c", "17"}, "ERROR:  Cannot open more then 16 channels\n", false, ""},
      {{"-c", "99999999999999999999999"}, "ERROR:  Cannot open more then 16 channels\n", false, ""},
      {{"-c", "-1"}, kNeedNumber + "  (not '-1')\n", false, ""},
      {{"-c", "x4"}, kNeedNumber + "  (not 'x4')\n", false, ""},
      /* A number is the whole argument, in decimal. */
      {{"-c", "5abc"}, kNeedNumber + "  (not '5abc')\n", false, ""},
      {{"-c", "1.5"}, kNeedNumber + "  (not '1.5')\n", false, ""},
      {{"-c", "0x4"}, kNeedNumber + "  (not '0x4')\n", false, ""},
      {{"-c", " 4"}, kNeedNumber + "  (not ' 4')\n", false, ""},
      {{"-c", ""}, kNeedNumber + "  (not '')\n", false, ""},
      {{"-h"}, kUsage, false, ""},
      {{"-?"}, kUsage, false, ""},
      {{"-q"}, kUsage, false, "invalid option"},
      {{"-c"}, kUsage, false, "requires an argument"},
      {{"-x", "-c", "2", "-h"}, kUsage, false, ""},
      {{"-v"}, "", true, ""},
      {{"-v", "-x"}, "", true, ""},
      {{"-x", "-v"}, "", true, ""},
      {{"-v", "-c", "17"}, "", true, ""},
      {{"-c", "17", "-v"}, "ERROR:  Cannot open more then 16 channels\n", false, ""},
      {{"-f", "/nonexistent/kelvrad.conf"},
       "\nERROR:  Channel configuration file '/nonexistent/kelvrad.conf' could not be opened!\n"
       "  (No such file or directory)\n",
       false, ""},
      {{"-x", "-f", bad_conf}, "\nERROR: configuration file '" + bad_conf + "'\n", false,
       "line 1: Invalid value '20' for tail length.\n"},
      /* A directory is not an empty configuration. */
      {{"-x", "-f", dir_},
       "\nERROR:  Channel configuration file '" + dir_ + "' could not be opened!\n  (Is a directory)\n", false, ""},
      {{"-x", "-f", "/dev/null"},
       "\nERROR:  Channel configuration file '/dev/null' could not be opened!\n  (not a regular file)\n", false, ""},
      /* A regular file whose read fails at once (EIO): not an empty file either. */
      {{"-x", "-f", "/proc/self/mem"}, "\nERROR: configuration file '/proc/self/mem'\n", false,
       "line 1: Read error (errno 5 - "},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ServiceRun run;
    init_run(&run, sub("opt" + std::to_string(i++)), c.args);
    /* A default configuration that exists must not matter to -f errors. */
    write_file(run.dir + "/kelvrad.conf", "taillength=64\n");
    start_run(&run);
    EXPECT_EQ(finish_run(&run), 1);
    const std::string out = run.stdout_text();
    if (c.version) {
      EXPECT_EQ(out.rfind(kVersionHead, 0), 0u) << out;
      EXPECT_NE(out.find(kVersionTail), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, c.out);
    }
    if (!c.err_part.empty()) {
      EXPECT_NE(run.stderr_text().find(c.err_part), std::string::npos) << run.stderr_text();
    }
    EXPECT_FALSE(file_exists(run.pid_path()));
  }
}

TEST(ServiceOptions, CommandLineIsReadAsGetoptReadsIt) {
  struct Case {
    std::vector<std::string> args;
    int action;
    int channels;
    int daemon, diag, realtime;
    const char* config;  /* null: none */
    std::string message; /* part of it */
  } cases[] = {
      {{}, SVC_OPTIONS_RUN, 16, 1, 0, 0, nullptr, ""},
      /* Grouped flags, a value attached or in the next argument. */
      {{"-xc", "1"}, SVC_OPTIONS_RUN, 1, 0, 0, 0, nullptr, ""},
      {{"-xc1"}, SVC_OPTIONS_RUN, 1, 0, 0, 0, nullptr, ""},
      {{"-drxf", "a.conf"}, SVC_OPTIONS_RUN, 16, 0, 1, 1, "a.conf", ""},
      {{"-fb.conf", "-x"}, SVC_OPTIONS_RUN, 16, 0, 0, 0, "b.conf", ""},
      /* The last of a repeated option counts. */
      {{"-c", "3", "-c", "1"}, SVC_OPTIONS_RUN, 1, 1, 0, 0, nullptr, ""},
      {{"-c3", "-c", "0"}, SVC_OPTIONS_RUN, 16, 1, 0, 0, nullptr, ""},
      {{"-f", "a", "-f", "b"}, SVC_OPTIONS_RUN, 16, 1, 0, 0, "b", ""},
      /* Other arguments are skipped; "--" ends the options. */
      {{"extra", "-", "-c", "2"}, SVC_OPTIONS_RUN, 2, 1, 0, 0, nullptr, ""},
      {{"-x", "--", "-c", "2"}, SVC_OPTIONS_RUN, 16, 0, 0, 0, nullptr, ""},
      /* A value is the next argument whatever it looks like. */
      {{"-c", "-x"}, SVC_OPTIONS_ERROR, 16, 1, 0, 0, nullptr, "(not '-x')"},
      {{"-xv"}, SVC_OPTIONS_VERSION, 16, 0, 0, 0, nullptr, ""},
      {{"-v", "-c", "17"}, SVC_OPTIONS_VERSION, 16, 1, 0, 0, nullptr, ""},
      {{"-c", "17", "-v"}, SVC_OPTIONS_ERROR, 16, 1, 0, 0, nullptr, "more then 16"},
      {{"-xq"}, SVC_OPTIONS_USAGE, 16, 0, 0, 0, nullptr, "kelvrad: invalid option -- 'q'\n"},
      {{"-x", "-c"}, SVC_OPTIONS_USAGE, 16, 0, 0, 0, nullptr, "kelvrad: option requires an argument -- 'c'\n"},
      {{"-x?"}, SVC_OPTIONS_USAGE, 16, 0, 0, 0, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> keep = c.args;
    keep.insert(keep.begin(), "kelvrad");
    std::vector<char*> argv;
    for (std::string& a : keep) argv.push_back(a.data());
    argv.push_back(nullptr);
    SvcOptions o;
    EXPECT_EQ(svc_parse_options(static_cast<int>(keep.size()), argv.data(), &o), c.action);
    EXPECT_EQ(o.action, c.action);
    if (c.action == SVC_OPTIONS_RUN) {
      EXPECT_EQ(o.channel_count, c.channels);
      EXPECT_EQ(o.daemon, c.daemon);
      EXPECT_EQ(o.diag, c.diag);
      EXPECT_EQ(o.realtime, c.realtime);
      EXPECT_STREQ(o.config_path, c.config);
    }
    if (c.message.empty())
      EXPECT_STREQ(o.message, "");
    else
      EXPECT_NE(std::string(o.message).find(c.message), std::string::npos) << o.message;
  }
}

// The simulator expects the channels the service runs: with options it once
// read differently it waited for channels that never came and ended with 1.
TEST_F(ServiceMain, SimulatorExpectsTheChannelsTheServiceRuns) {
  const std::string sim = built_program("kelvrad-sim");
  if (access(sim.c_str(), X_OK) != 0) GTEST_SKIP() << "kelvrad-sim not built";
  const std::vector<std::string> service_args[] = {{"-xc", "1"}, {"-c", "3", "-c", "1"}};
  for (const std::vector<std::string>& svc : service_args) {
    SCOPED_TRACE(::testing::PrintToString(svc));
    std::vector<std::string> args = {"--fast", "--seconds", "0.5", "--"};
    args.insert(args.end(), svc.begin(), svc.end());
    const ProgramResult p = run_program(sim, args, sub("sim" + std::to_string(svc.size())));
    EXPECT_EQ(p.status, 0) << p.out;
    EXPECT_NE(p.out.find("started (1 channel(s))"), std::string::npos) << p.out;
    EXPECT_EQ(p.out.find("did not start"), std::string::npos) << p.out;
  }
}

TEST_F(ServiceMain, ConsoleRunsTheChosenChannelsUntilALineIsTyped) {
  struct Case {
    std::vector<std::string> args;
    int channels;
  } cases[] = {{{"-x"}, 16}, {{"-x", "-c", "0"}, 16}, {{"-x", "-c", "16"}, 16}, {{"-xc", "4"}, 4}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ServiceRun run;
    init_run(&run, sub("con" + std::to_string(i++)), c.args);
    start_run(&run);
    ASSERT_TRUE(wait_for_text(run.out_path(), "Hit <enter> to terminate..\n", 10000)) << run.stdout_text();
    ASSERT_EQ(write(run.stdin_fd, "\n", 1), 1);
    EXPECT_EQ(finish_run(&run), 0);
    const std::string out = run.stdout_text();
    const size_t started =
        out.find("\nHalvane echo canceller started (" + std::to_string(c.channels) + " channel(s))\n");
    ASSERT_NE(started, std::string::npos) << out;
    const size_t hit = out.find("Hit <enter> to terminate..\n", started);
    ASSERT_NE(hit, std::string::npos) << out;
    EXPECT_NE(out.find("Done!\n", hit), std::string::npos) << out;
    EXPECT_EQ(run.log_text(), "");
    EXPECT_FALSE(file_exists(run.pid_path()));
  }
}

TEST_F(ServiceMain, ConsoleSignalsEndTheRunWithTheirExitStatus) {
  struct Case {
    int signo;
    const char* name;
    int status;
  } cases[] = {{SIGINT, "SIGINT", 1},
               {SIGUSR1, "SIGUSR1", 0},
               {SIGUSR2, "SIGUSR2", 1},
               {SIGALRM, "SIGALRM", 1},
               {SIGTERM, "SIGTERM", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceRun run;
    init_run(&run, sub(c.name), {"-x", "-c", "2"});
    start_run(&run);
    ASSERT_TRUE(wait_for_text(run.out_path(), "Hit <enter>", 10000));
    kill(run.pid, c.signo);
    EXPECT_EQ(finish_run(&run), c.status);
    EXPECT_NE(run.stdout_text().find(std::string("caught signal ") + c.name + ", exiting..\n"), std::string::npos)
        << run.stdout_text();
    EXPECT_EQ(run.stdout_text().find("Done!"), std::string::npos);
  }
}

// Real signals, each pair in both orders: the last decides the exit status
// and the reports keep the order of arrival (pending signals would come out
// lowest number first, SIGUSR1 before SIGTERM). A channel held in its device
// wait keeps the shutdown busy until the second signal is sent.
TEST_F(ServiceMain, TheLastSignalDecidesTheExitCode) {
  struct Case {
    bool daemon;
    int first, second;
    int status;
  } cases[] = {{false, SIGTERM, SIGUSR1, 0}, {false, SIGUSR1, SIGTERM, 1}, {false, SIGTERM, SIGUSR1, 0},
               {false, SIGTERM, SIGUSR1, 0}, {true, SIGTERM, SIGUSR1, 0},  {true, SIGUSR1, SIGTERM, 1}};
  const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
  std::vector<ServiceRun> runs(static_cast<size_t>(n));
  std::vector<pid_t> target(static_cast<size_t>(n), -1);
  for (int i = 0; i < n; i++) {
    ServiceRun& run = runs[static_cast<size_t>(i)];
    std::vector<std::string> args = {"-c", "1"};
    if (!cases[i].daemon) args.insert(args.begin(), "-x");
    init_run(&run, sub("order" + std::to_string(i)), args);
    run.gate_poll = 1u;
    start_run(&run);
  }
  for (int i = 0; i < n; i++) {
    ServiceRun& run = runs[static_cast<size_t>(i)];
    if (cases[i].daemon) {
      EXPECT_EQ(finish_run(&run), 0);
      target[static_cast<size_t>(i)] = wait_pid_file(run.pid_path(), 10000);
    } else if (wait_for_text(run.out_path(), "Hit <enter>", 10000)) {
      target[static_cast<size_t>(i)] = run.pid;
    }
    ASSERT_GT(target[static_cast<size_t>(i)], 0) << i;
  }
  auto name = [](int signo) { return std::string(signo == SIGTERM ? "SIGTERM" : "SIGUSR1"); };
  for (int i = 0; i < n; i++) kill(target[static_cast<size_t>(i)], cases[i].first);
  // Two signals pending at once are delivered lowest number first, whatever
  // order they were sent in: send the second only once the first is seen.
  for (int i = 0; i < n; i++) {
    const ServiceRun& run = runs[static_cast<size_t>(i)];
    EXPECT_TRUE(wait_for_text(cases[i].daemon ? run.log_path() : run.out_path(), "caught " +
                              std::string(cases[i].daemon ? "" : "signal ") + name(cases[i].first), 10000)) << i;
  }
  /* Sent before the channel may land, so it is pending by then. */
  for (int i = 0; i < n; i++) {
    kill(target[static_cast<size_t>(i)], cases[i].second);
    release_gate(&runs[static_cast<size_t>(i)]);
  }
  for (int i = 0; i < n; i++) {
    SCOPED_TRACE(i);
    ServiceRun& run = runs[static_cast<size_t>(i)];
    const Case& c = cases[i];
    EXPECT_EQ(wait_exit(target[static_cast<size_t>(i)], 10000), c.status);
    if (!c.daemon) close(run.stdin_fd);
    const std::string text = c.daemon ? run.log_text() : run.stdout_text();
    const std::string pre = c.daemon ? std::to_string(LOG_NOTICE) + "|caught " : "caught signal ";
    const std::string expected = pre + name(c.first) + ", exiting..\n" + pre + name(c.second) + ", exiting..\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(text.find("did not land"), std::string::npos) << text;
  }
}

TEST_F(ServiceMain, DaemonSignalsAreLoggedAndEndTheRun) {
  struct Case {
    int signo;
    const char* name;
    int status;
    std::vector<std::string> args;
    int channels;
  } cases[] = {{SIGINT, "SIGINT", 1, {"-c", "1"}, 1},
               {SIGUSR1, "SIGUSR1", 0, {}, 16}, /* no options, no configuration file */
               {SIGUSR2, "SIGUSR2", 1, {"-c", "1"}, 1},
               {SIGALRM, "SIGALRM", 1, {"-c", "3"}, 3},
               {SIGTERM, "SIGTERM", 1, {"-c", "1"}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceRun run;
    init_run(&run, sub(std::string("d") + c.name), c.args);
    start_run(&run);
    EXPECT_EQ(finish_run(&run), 0); /* the parent after detaching */
    const pid_t daemon = wait_pid_file(run.pid_path(), 10000);
    ASSERT_GT(daemon, 0);
    EXPECT_NE(daemon, run.pid);
    EXPECT_EQ(read_file(run.pid_path()), std::to_string(daemon) + "\n");
    /* Hang-up is ignored by a daemon. */
    kill(daemon, SIGHUP);
    sleep_ms(100);
    EXPECT_EQ(waitpid(daemon, nullptr, WNOHANG), 0);
    kill(daemon, c.signo);
    EXPECT_EQ(wait_exit(daemon, 10000), c.status);

    /* Printed once, before detaching; nothing after it reaches the terminal. */
    EXPECT_EQ(run.stdout_text(),
              "\nHalvane echo canceller started (" + std::to_string(c.channels) + " channel(s))\n");
    const std::string log = run.log_text();
    EXPECT_EQ(log.rfind(std::to_string(LOG_INFO) + "|starting KELVRA8-01.04.02-PR (x86-64), built on ", 0), 0u)
        << log;
    EXPECT_EQ(log.find("using configuration file"), std::string::npos);
    const std::string caught = std::to_string(LOG_NOTICE) + "|caught " + c.name + ", exiting..\n";
    const std::string term = std::to_string(LOG_INFO) + "|terminating\n";
    ASSERT_NE(log.find(caught), std::string::npos) << log;
    EXPECT_NE(log.find(term, log.find(caught)), std::string::npos) << log;
    EXPECT_FALSE(file_exists(run.pid_path()));
  }
}

TEST_F(ServiceMain, DaemonLogsTheConfigurationFileItRead) {
  ServiceRun run;
  init_run(&run, sub("conf"), {"-c", "1"});
  write_file(run.dir + "/kelvrad.conf", "taillength=64\ndefaulterl=6\nchannel=1\n");
  start_run(&run);
  EXPECT_EQ(finish_run(&run), 0);
  const pid_t daemon = wait_pid_file(run.pid_path(), 10000);
  ASSERT_GT(daemon, 0);
  kill(daemon, SIGUSR1);
  EXPECT_EQ(wait_exit(daemon, 10000), 0);
  EXPECT_NE(run.log_text().find("6|using configuration file " + run.dir + "/kelvrad.conf\n"), std::string::npos)
      << run.log_text();
}

TEST_F(ServiceMain, SecondInstanceIsRefusedAndTheLockFileKept) {
  ServiceRun first;
  init_run(&first, sub("first"), {"-c", "1"});
  start_run(&first);
  EXPECT_EQ(finish_run(&first), 0);
  const pid_t daemon = wait_pid_file(first.pid_path(), 10000);
  ASSERT_GT(daemon, 0);

  ServiceRun second;
  init_run(&second, first.dir, {"-c", "1"}); /* the same lock file */
  start_run(&second);
  /* The start failed: its starting process says so, after the reason. */
  EXPECT_EQ(finish_run(&second), 1);
  const std::string refused = "Kelvrad is already running under PID " + std::to_string(daemon) + "\n";
  EXPECT_NE(first.stdout_text().find(refused), std::string::npos) << first.stdout_text();
  EXPECT_NE(first.log_text().find("3|" + refused), std::string::npos) << first.log_text();
  int st = 0;
  const pid_t reaped = reap_any_child(&st, 10000);
  ASSERT_GT(reaped, 0);
  EXPECT_NE(reaped, daemon);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
  EXPECT_EQ(read_file(first.pid_path()), std::to_string(daemon) + "\n");

  kill(daemon, SIGTERM);
  EXPECT_EQ(wait_exit(daemon, 10000), 1);
  EXPECT_FALSE(file_exists(first.pid_path()));
}

TEST_F(ServiceMain, StaleLockFileIsTakenOverAndRewritten) {
  ServiceRun run;
  init_run(&run, sub("stale"), {"-c", "1"});
  write_file(run.pid_path(), "1234567890123\n");
  start_run(&run);
  EXPECT_EQ(finish_run(&run), 0);
  const pid_t daemon = wait_pid_file(run.pid_path(), 10000, "1234567890123\n");
  ASSERT_GT(daemon, 0);
  EXPECT_EQ(read_file(run.pid_path()), std::to_string(daemon) + "\n");
  kill(daemon, SIGUSR1);
  EXPECT_EQ(wait_exit(daemon, 10000), 0);
}

TEST_F(ServiceMain, LockFileThatIsASymlinkIsRefused) {
  ServiceRun run;
  init_run(&run, sub("link"), {"-c", "1"});
  const std::string target = run.dir + "/elsewhere";
  write_file(target, "keep\n");
  ASSERT_EQ(symlink(target.c_str(), run.pid_path().c_str()), 0);
  start_run(&run);
  EXPECT_EQ(finish_run(&run), 1);
  EXPECT_NE(run.stdout_text().find("unable to create lock file " + run.pid_path() + ", code="), std::string::npos)
      << run.stdout_text();
  int st = 0;
  const pid_t reaped = reap_any_child(&st, 10000);
  ASSERT_GT(reaped, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
  EXPECT_EQ(read_file(target), "keep\n");
}

TEST_F(ServiceMain, DaemonEndsWithFailureWhenAChannelIsNotRunning) {
  ServiceRun run;
  init_run(&run, sub("dead"), {"-c", "2"});
  run.sim.faults[0] = SimFault{1, 0, SIM_FAULT_OPEN_FAIL, ENODEV};
  run.sim.fault_count = 1;
  start_run(&run);
  EXPECT_EQ(finish_run(&run), 0);
  const pid_t daemon = wait_pid_file(run.pid_path(), 10000);
  ASSERT_GT(daemon, 0);
  EXPECT_EQ(wait_exit(daemon, 15000), 1);
  const std::string log = run.log_text();
  EXPECT_NE(log.find("3|ERROR:  could not open handle to device /sim-dev/kelvra1 (kelvra module not loaded?)\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("3|ERROR:  Channel thread #1 is not running, exiting...\n"), std::string::npos) << log;
  EXPECT_NE(log.find("6|terminating\n"), std::string::npos) << log;
}

// A channel thread that does not stop is reported and fails the run, in
// both modes, whatever ended it (a typed line, SIGUSR1: both normally 0).
TEST_F(ServiceMain, ChannelThatDoesNotLandFailsTheRun) {
  for (const bool daemon : {false, true}) {
    SCOPED_TRACE(daemon ? "daemon" : "console");
    ServiceRun run;
    init_run(&run, sub(daemon ? "stalld" : "stall"), daemon ? std::vector<std::string>{"-c", "2"}
                                                             : std::vector<std::string>{"-x", "-c", "2"});
    run.gate_poll = 1u << 1; /* channel 1 never comes back from its device wait */
    start_run(&run);
    pid_t service = run.pid;
    if (daemon) {
      EXPECT_EQ(finish_run(&run), 0);
      service = wait_pid_file(run.pid_path(), 10000);
      ASSERT_GT(service, 0);
      kill(service, SIGUSR1);
    } else {
      ASSERT_TRUE(wait_for_text(run.out_path(), "Hit <enter>", 10000)) << run.stdout_text();
      ASSERT_EQ(write(run.stdin_fd, "\n", 1), 1);
    }
    EXPECT_EQ(wait_exit(service, 20000), 1);
    release_gate(&run);
    finish_run(&run);
    if (daemon) {
      const std::string log = run.log_text();
      EXPECT_NE(log.find("5|caught SIGUSR1, exiting..\n3|ERROR:  Channel thread #1 did not land...\n"),
                std::string::npos)
          << log;
      EXPECT_EQ(log.find("Channel thread #0 did not land"), std::string::npos) << log;
      EXPECT_FALSE(file_exists(run.pid_path()));
    } else {
      const std::string out = run.stdout_text();
      EXPECT_NE(out.find("Done!\n\nERROR:  Channel thread #1 did not land...\n"), std::string::npos) << out;
      EXPECT_EQ(out.find("Channel thread #0 did not land"), std::string::npos) << out;
    }
  }
}

// The process that starts a daemon answers SIGINT and SIGTERM while it waits
// for the start (a device open that does not return): it stops the daemon,
// says so and ends with 1. A daemon stopped by a signal during its start
// shows why on that terminal.
TEST_F(ServiceMain, DaemonStartAnswersStopSignals) {
  struct Case {
    const char* what;
    int signo;
    bool to_daemon;
    std::string says;
  } cases[] = {
      {"SIGINT to the starting process", SIGINT, false, "\ncaught signal SIGINT, stopping the daemon being started (pid "},
      {"SIGTERM to the starting process", SIGTERM, false,
       "\ncaught signal SIGTERM, stopping the daemon being started (pid "},
      {"SIGTERM to the daemon", SIGTERM, true, "caught signal SIGTERM, exiting..\n"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceRun run;
    init_run(&run, sub("slow" + std::to_string(i++)), {"-c", "2"});
    run.gate_open = 1u << 1; /* channel 1's open does not return */
    start_run(&run);
    const pid_t daemon = wait_pid_file(run.pid_path(), 10000);
    ASSERT_GT(daemon, 0);
    sleep_ms(100); /* the starting process is waiting */
    EXPECT_EQ(waitpid(run.pid, nullptr, WNOHANG), 0);
    kill(c.to_daemon ? daemon : run.pid, c.signo);
    EXPECT_EQ(finish_run(&run), 1);
    const std::string out = run.stdout_text();
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_EQ(out.find("Halvane echo canceller started"), std::string::npos) << out;
    EXPECT_EQ(out.find("did not stop in time"), std::string::npos) << out;
    /* Its thread, still in the open, is why the daemon's status is 1. */
    EXPECT_NE(out.find("\nERROR:  Channel thread #1 did not land (its device open had not returned)...\n"),
              std::string::npos)
        << out;
    /* The daemon has ended (its starting process waited for it, or it ends
     * with status 1 by itself). */
    if (c.to_daemon) {
      EXPECT_EQ(wait_exit(daemon, 10000), 1);
    }
    EXPECT_NE(kill(daemon, 0), 0);
    EXPECT_FALSE(file_exists(run.pid_path()));
    release_gate(&run);
  }
}

// A line typed while a channel's device open is under way ends the run as
// it ends a started one; that channel's thread, still in the open, fails the
// run and is named. The end of standard input waits for the channels.
TEST_F(ServiceMain, TypedLineEndsTheWaitForTheChannels) {
  ServiceRun run;
  init_run(&run, sub("typed"), {"-x", "-c", "2"});
  run.gate_open = 1u; /* channel 0's open does not return */
  start_run(&run);
  sleep_ms(200);
  ASSERT_EQ(write(run.stdin_fd, "\n", 1), 1);
  EXPECT_EQ(finish_run(&run, 10000), 1);
  release_gate(&run);
  const std::string out = run.stdout_text();
  EXPECT_NE(out.find("Done!\n\nERROR:  Channel thread #0 did not land (its device open had not returned)...\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Channel thread #1 did not land"), std::string::npos) << out;
  EXPECT_EQ(out.find("started"), std::string::npos) << out;

  /* Standard input at its end: the channels that open run as before. */
  ServiceRun ended;
  init_run(&ended, sub("ended"), {"-x", "-c", "2"});
  ended.sim.faults[0] = SimFault{1, 0, SIM_FAULT_STALL, 300}; /* channel 1 opens late */
  ended.sim.fault_count = 1;
  start_run(&ended);
  close(ended.stdin_fd);
  ended.stdin_fd = -1;
  EXPECT_EQ(finish_run(&ended, 10000), 0);
  const std::string ran = "Halvane echo canceller started (2 channel(s))\nHit <enter> to terminate..\nDone!\n";
  EXPECT_NE(ended.stdout_text().find(ran), std::string::npos) << ended.stdout_text();
}

// A line typed, or a stop signal, before the channels' device opens settle
// ends the wait for them, but a start in which no channel opened its device
// failed whatever ended it: "No channel could start" and status 1, for the
// command that started a daemon too. The one channel's open is held until
// the wait has ended, then fails.
TEST_F(ServiceMain, StartEndedBeforeTheOpensSettleFailsWhenNoChannelOpened) {
  struct Case {
    const char* what;
    bool daemon;
  } cases[] = {{"a line typed in console mode", false}, {"SIGUSR1 to the daemon being started", true}};
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceRun run;
    init_run(&run, sub("unsettled" + std::to_string(i++)),
             c.daemon ? std::vector<std::string>{"-c", "1"} : std::vector<std::string>{"-x", "-c", "1"});
    run.gate_open = 1u;
    run.sim.faults[0] = SimFault{0, 0, SIM_FAULT_OPEN_FAIL, ENODEV};
    run.sim.fault_count = 1;
    start_run(&run);
    pid_t daemon = -1;
    if (c.daemon) {
      daemon = wait_pid_file(run.pid_path(), 10000);
      ASSERT_GT(daemon, 0);
      kill(daemon, SIGUSR1);
      ASSERT_TRUE(wait_for_text(run.log_path(), "caught SIGUSR1", 10000)) << run.log_text();
    } else {
      ASSERT_EQ(write(run.stdin_fd, "\n", 1), 1); /* as `echo | kelvrad -x` */
      ASSERT_TRUE(wait_for_text(run.out_path(), "Done!\n", 10000)) << run.stdout_text();
    }
    release_gate(&run); /* the open now fails, well within the shutdown's wait */
    EXPECT_EQ(finish_run(&run), 1);
    const std::string out = run.stdout_text();
    const size_t failed = out.find("ERROR:  could not open handle to device /sim-dev/kelvra0");
    ASSERT_NE(failed, std::string::npos) << out;
    EXPECT_NE(out.find("\nERROR:  No channel could start, exiting...\n", failed), std::string::npos) << out;
    EXPECT_EQ(out.find("started"), std::string::npos) << out;
    EXPECT_EQ(out.find("did not land"), std::string::npos) << out;
    if (c.daemon) {
      EXPECT_EQ(wait_exit(daemon, 10000), 1);
      EXPECT_NE(run.log_text().find("3|ERROR:  No channel could start, exiting...\n"), std::string::npos)
          << run.log_text();
      EXPECT_FALSE(file_exists(run.pid_path()));
    }
  }
}

// Started by process 1 (init, a container's first process) the service does
// not fork, yet takes the lock and names itself in the pid file: a second
// start is refused, and the file goes when the service ends.
TEST_F(ServiceMain, StartByProcessOneTakesTheLock) {
  const std::string dir = sub("init");
  const int rc = as_process_one(
      [&dir] {
        ServiceRun first, second;
        init_run(&first, dir, {"-c", "1"});
        init_run(&second, dir, {"-c", "1"});
        start_run(&first);
        std::string r = "pid file names the service: ";
        r += wait_pid_file(first.pid_path(), 5000) == first.pid ? "yes" : "no";
        start_run(&second);
        r += "\nsecond start: " + std::to_string(finish_run(&second, 5000));
        const std::string running = "Kelvrad is already running under PID " + std::to_string(first.pid) + "\n";
        if (second.stdout_text().find(running) != std::string::npos) r += ", already running";
        r += std::string("\nfirst runs: ") + (waitpid(first.pid, nullptr, WNOHANG) == 0 ? "yes" : "no");
        kill(first.pid, SIGUSR1);
        r += "\nfirst ends: " + std::to_string(finish_run(&first, 5000));
        r += std::string("\npid file at the end: ") + (file_exists(first.pid_path()) ? "there" : "gone") + "\n";
        write_file(dir + "/result", r);
        return 0;
      },
      30000);
  if (rc == 126) GTEST_SKIP() << "no pid namespace can be made here";
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(read_file(dir + "/result"),
            "pid file names the service: yes\nsecond start: 1, already running\nfirst runs: yes\nfirst ends: 0\n"
            "pid file at the end: gone\n")
      << read_file(dir + "/stdout");
}

// A service that is itself process 1 (a container's entry point) must not
// fork: the detached daemon would end with the namespace as the process that
// started it ends. It runs its course in process 1, takes the lock and names
// itself in the pid file, so a second start is refused.
TEST_F(ServiceMain, ServiceThatIsProcessOneRunsThereAndTakesTheLock) {
  const std::string dir = sub("pid1");
  const int rc = as_process_one(
      [&dir] {
        ServiceRun service;
        init_run(&service, dir, {"-c", "1"});
        /* The checks, in a child of process 1 beside the service. */
        const pid_t checks = fork();
        if (checks == 0) {
          const pid_t named = wait_pid_file(service.pid_path(), 5000);
          std::string r = "pid file names: " + std::to_string(named);
          ServiceRun second;
          init_run(&second, dir, {"-c", "1"});
          start_run(&second);
          r += "\nsecond start: " + std::to_string(finish_run(&second, 5000));
          const std::string running = "Kelvrad is already running under PID " + std::to_string(named) + "\n";
          if (second.stdout_text().find(running) != std::string::npos) r += ", already running under it";
          if (named > 0) kill(named, SIGUSR1);
          write_file(dir + "/checks", r + "\n");
          _exit(0);
        }
        const int null_fd = open("/dev/null", O_RDONLY);
        const int status = run_service_here(&service, null_fd, -1);
        waitpid(checks, nullptr, 0);
        std::string r = read_file(dir + "/checks");
        r += "service in process 1 ends: " + std::to_string(status);
        r += std::string("\npid file at the end: ") + (file_exists(service.pid_path()) ? "there" : "gone") + "\n";
        write_file(dir + "/result", r);
        return 0;
      },
      30000);
  if (rc == 126) GTEST_SKIP() << "no pid namespace can be made here";
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(read_file(dir + "/result"),
            "pid file names: 1\nsecond start: 1, already running under it\nservice in process 1 ends: 0\n"
            "pid file at the end: gone\n")
      << read_file(dir + "/stdout");
  EXPECT_NE(read_file(dir + "/log").find("5|caught SIGUSR1, exiting..\n"), std::string::npos)
      << read_file(dir + "/log");
}

TEST_F(ServiceMain, DiagnosticDirectoryIsMadePrivateAndMustBeOwned) {
  ServiceRun run;
  init_run(&run, sub("diag"), {"-x", "-d", "-c", "1"});
  start_run(&run);
  ASSERT_TRUE(wait_for_text(run.out_path(), "Hit <enter>", 10000)) << run.stdout_text();
  ASSERT_EQ(write(run.stdin_fd, "\n", 1), 1);
  EXPECT_EQ(finish_run(&run), 0);
  EXPECT_NE(run.stdout_text().find("Diagnostic mode enabled, information logged in " + run.dir + "/halvane\n"),
            std::string::npos)
      << run.stdout_text();
  struct stat st;
  ASSERT_EQ(lstat((run.dir + "/halvane").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777 & ~0750, 0u);

  ServiceRun linked;
  init_run(&linked, sub("diaglink"), {"-x", "-d", "-c", "1"});
  ASSERT_EQ(symlink(run.dir.c_str(), (linked.dir + "/halvane").c_str()), 0);
  start_run(&linked);
  EXPECT_EQ(finish_run(&linked), 1);
  EXPECT_NE(linked.stdout_text().find("is not a directory owned by this user"), std::string::npos);
}

// Past a file-size limit a diagnostic file's write fails and is reported;
// the channel stops and the service goes on, not killed by the limit.
TEST_F(ServiceMain, FileSizeLimitFailsTheDiagnosticWriteOnly) {
  ServiceRun run;
  init_run(&run, sub("fsize"), {"-x", "-d", "-c", "1"});
  run.file_size_limit = 20 * 1024;
  start_run(&run);
  ASSERT_TRUE(wait_for_text(run.out_path(), "ERROR:  writing to diagnostic file", 20000)) << run.stdout_text();
  ASSERT_EQ(write(run.stdin_fd, "\n", 1), 1);
  EXPECT_EQ(finish_run(&run), 0) << run.stdout_text();
  const std::string out = run.stdout_text();
  EXPECT_NE(out.find("\nERROR:  writing to diagnostic file " + run.dir + "/halvane/kelvra_diag_chan0_"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(std::string(" (errno 27 = ") + strerror(EFBIG) + ")\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Done!\n"), std::string::npos) << out;
}

// A default configuration file that is there but cannot be read is refused
// with the reason, not silently replaced by the defaults.
TEST_F(ServiceMain, DefaultConfigurationThatCannotBeReadEndsTheStart) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  } cases[] = {
      {"directory", [](const std::string& p) { mkdir(p.c_str(), 0755); }, "Is a directory"},
      {"link loop", [](const std::string& p) { ASSERT_EQ(symlink(p.c_str(), p.c_str()), 0); },
       "Too many levels of symbolic links"},
      {"dangling link", [](const std::string& p) { ASSERT_EQ(symlink((p + ".gone").c_str(), p.c_str()), 0); },
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServiceRun run;
    init_run(&run, sub(c.name), {"-x", "-c", "1"});
    const std::string path = run.dir + "/kelvrad.conf"; /* the default path */
    c.make(path);
    start_run(&run);
    EXPECT_EQ(finish_run(&run), 1);
    EXPECT_EQ(run.stdout_text(),
              "\nERROR:  Channel configuration file '" + path + "' could not be opened!\n  (" + c.reason + ")\n");
  }
}

// A configuration whose channel line comes before any value line runs that
// channel with the defaults; it once handed the engine a tail length of 0.
TEST_F(ServiceMain, ChannelLineBeforeAnyValueRunsWithTheDefaults) {
  ServiceRun run;
  init_run(&run, sub("novalues"), {"-x", "-c", "2"});
  write_file(run.dir + "/kelvrad.conf", "channels=1-2\n");
  start_run(&run);
  ASSERT_TRUE(wait_for_text(run.out_path(), "Hit <enter> to terminate..\n", 10000)) << run.stdout_text();
  ASSERT_EQ(write(run.stdin_fd, "\n", 1), 1);
  EXPECT_EQ(finish_run(&run), 0);
  EXPECT_EQ(run.stdout_text().find("ERROR"), std::string::npos) << run.stdout_text();
}

// No channel can open its device (no module): the run ends by itself with
// 1 after the channels' messages, and never says it started.
TEST_F(ServiceMain, ConsoleRunEndsWithFailureWhenNoChannelOpens) {
  ServiceRun run;
  init_run(&run, sub("nodev"), {"-x", "-c", "2"});
  run.sim.faults[0] = SimFault{0, 0, SIM_FAULT_OPEN_FAIL, ENODEV};
  run.sim.faults[1] = SimFault{1, 0, SIM_FAULT_OPEN_FAIL, ENODEV};
  run.sim.fault_count = 2;
  start_run(&run);
  EXPECT_EQ(finish_run(&run, 10000), 1); /* nobody types a line */
  const std::string out = run.stdout_text();
  for (int c = 0; c < 2; c++)
    EXPECT_NE(out.find("ERROR:  could not open handle to device /sim-dev/kelvra" + std::to_string(c)),
              std::string::npos)
        << out;
  EXPECT_NE(out.find("\nERROR:  No channel could start, exiting...\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("started"), std::string::npos) << out;
  EXPECT_EQ(out.find("Hit <enter>"), std::string::npos) << out;
}

// The starting process of a daemon ends with the daemon's start: 0 only once
// a channel runs, else the daemon's status, its reasons on the terminal.
TEST_F(ServiceMain, DaemonStartThatFailsEndsTheStartingProcessWithFailure) {
  ServiceRun run;
  init_run(&run, sub("dnodev"), {"-c", "2"});
  run.sim.faults[0] = SimFault{0, 0, SIM_FAULT_OPEN_FAIL, ENODEV};
  run.sim.faults[1] = SimFault{1, 0, SIM_FAULT_OPEN_FAIL, ENODEV};
  run.sim.fault_count = 2;
  start_run(&run);
  EXPECT_EQ(finish_run(&run), 1);
  /* The daemon had ended by then too. */
  int st = 0;
  ASSERT_GT(reap_any_child(&st, 10000), 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
  const std::string out = run.stdout_text();
  EXPECT_NE(out.find("ERROR:  could not open handle to device /sim-dev/kelvra1 (kelvra module not loaded?)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nERROR:  No channel could start, exiting...\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("started"), std::string::npos) << out;
  EXPECT_NE(run.log_text().find("3|ERROR:  No channel could start, exiting...\n"), std::string::npos)
      << run.log_text();
  EXPECT_FALSE(file_exists(run.pid_path()));
}

// Started with descriptors 0 to 2 closed, the pid file would be opened as
// descriptor 0 and closed again when the daemon points them at /dev/null:
// the lock must survive and keep a second daemon out.
TEST_F(ServiceMain, LockHoldsWhenStartedWithStandardDescriptorsClosed) {
  ServiceRun first;
  init_run(&first, sub("closed"), {"-c", "1"});
  first.close_standard = true;
  start_run(&first);
  EXPECT_EQ(finish_run(&first), 0);
  const pid_t daemon = wait_pid_file(first.pid_path(), 10000);
  ASSERT_GT(daemon, 0);
  sleep_ms(100); /* past the redirection */

  ServiceRun second;
  init_run(&second, first.dir, {"-c", "1"});
  start_run(&second);
  EXPECT_EQ(finish_run(&second), 1);
  EXPECT_TRUE(wait_for_text(second.out_path(), "Kelvrad is already running under PID " + std::to_string(daemon) + "\n",
                            10000))
      << second.stdout_text();
  int st = 0;
  ASSERT_GT(reap_any_child(&st, 10000), 0);
  EXPECT_EQ(read_file(first.pid_path()), std::to_string(daemon) + "\n");

  kill(daemon, SIGUSR1);
  EXPECT_EQ(wait_exit(daemon, 10000), 0);
  EXPECT_NE(first.log_text().find("5|caught SIGUSR1, exiting..\n"), std::string::npos) << first.log_text();
}

}  // namespace

/* The C library's lockf, replaced in this test program so a test can swap
 * the pid file between the service's open and its lock, as an instance that
 * ends (removing its file, then dropping its lock) would. */
static const char* g_swap_on_lock = nullptr;
extern "C" int lockf(int fd, int cmd, off_t len) {
  if (g_swap_on_lock) {
    const std::string path = g_swap_on_lock;
    g_swap_on_lock = nullptr;
    unlink(path.c_str());
    write_file(path, "");
  }
  struct flock fl;
  memset(&fl, 0, sizeof fl);
  fl.l_whence = SEEK_CUR;
  fl.l_start = 0;
  fl.l_len = len;
  switch (cmd) {
    case F_ULOCK: fl.l_type = F_UNLCK; return fcntl(fd, F_SETLK, &fl);
    case F_LOCK: fl.l_type = F_WRLCK; return fcntl(fd, F_SETLKW, &fl);
    case F_TLOCK: fl.l_type = F_WRLCK; return fcntl(fd, F_SETLK, &fl);
    default:
      fl.l_type = F_RDLCK;
      if (fcntl(fd, F_GETLK, &fl) != 0) return -1;
      if (fl.l_type == F_UNLCK || fl.l_pid == getpid()) return 0;
      errno = EACCES;
      return -1;
  }
}

namespace {

TEST_F(ServiceMain, LockOfARemovedPidFileIsTakenAgain) {
  ServiceRun run;
  init_run(&run, sub("swap"), {"-c", "1"});
  write_file(run.pid_path(), "");
  const std::string path = run.pid_path();
  g_swap_on_lock = path.c_str(); /* inherited by the child only */
  start_run(&run);
  g_swap_on_lock = nullptr;
  EXPECT_EQ(finish_run(&run), 0);
  /* The daemon's pid is in the file the path names now. */
  const pid_t daemon = wait_pid_file(run.pid_path(), 10000);
  ASSERT_GT(daemon, 0);
  kill(daemon, SIGUSR1);
  EXPECT_EQ(wait_exit(daemon, 10000), 0);
  EXPECT_FALSE(file_exists(run.pid_path()));
}

// A detached daemon's standard output goes nowhere: a scheduling failure
// must reach the log too.
TEST_F(ServiceMain, DaemonLogsASchedulingFailure) {
  ServiceRun run;
  init_run(&run, sub("rtd"), {"-r", "-c", "1"});
  run.drop_sys_nice = true;
  start_run(&run);
  EXPECT_EQ(finish_run(&run), 1); /* the daemon's start failed */
  int st = 0;
  ASSERT_GT(reap_any_child(&st, 10000), 0); /* the daemon, which starts no channel */
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
  EXPECT_NE(run.log_text().find("3|ERROR:  Unable to set high priority (Operation not permitted)\n"),
            std::string::npos)
      << run.log_text();
  /* The reason reaches the terminal that started it. */
  EXPECT_NE(run.stdout_text().find("\nERROR:  Unable to set high priority\n  (Operation not permitted)\n"),
            std::string::npos)
      << run.stdout_text();
}

TEST_F(ServiceMain, SchedulingPolicyIsReported) {
  ServiceRun run;
  init_run(&run, sub("rt"), {"-x", "-r", "-c", "1"});
  start_run(&run);
  /* Either the policy is set and the run goes on, or it fails, nothing starts
   * and the run ends with a failure status. */
  const int64_t end = now_ms() + 10000;
  std::string out;
  while (now_ms() < end) {
    out = run.stdout_text();
    if (out.find("Hit <enter>") != std::string::npos || out.find("Unable to set high priority") != std::string::npos)
      break;
    sleep_ms(10);
  }
  if (out.find("Set to realtime thread\n") != std::string::npos) {
    ASSERT_EQ(write(run.stdin_fd, "\n", 1), 1);
    EXPECT_EQ(finish_run(&run), 0);
  } else {
    EXPECT_NE(out.find("\nERROR:  Unable to set high priority\n  ("), std::string::npos) << out;
    EXPECT_EQ(out.find("Hit <enter>"), std::string::npos);
    EXPECT_EQ(finish_run(&run), 1);
  }
}

}  // namespace
