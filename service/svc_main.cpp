/* The service's entry: options, configuration, start of the channel threads,
 * supervision and shutdown. */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <new>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include "service/svc.h"

namespace {

const char kBuildDate[] = __DATE__;
const char kBuildTime[] = __TIME__;

void print_usage(void) {
  printf("%s\n", "\nkelvrad - Halvane echo cancellation service for telephony channels.\n");
  printf("%s\n", "Usage:");
  printf("%s\n", "      $ kelvrad [-c NUM] [-f CONFIG] [-v] [-x]\n");
  printf("%s\n", "Options:");
  printf("%s\n", "      -?         display this help text");
  printf("%s\n", "      -h         display this help text");
  printf("%s\n", "      -c NUM     process NUM channels (default 16, every channel the service supports)");
  printf("%s\n", "      -f CONFIG  read channel config from CONFIG file instead of /etc/kelvrad.conf");
  printf("%s\n", "      -v         display the version information for this program");
  printf("%s\n", "      -x         run kelvrad in debug mode, the server will not detach from the console\n");
  fflush(stdout);
}

void print_version(SvcContext* ctx) {
  KelvraApiVersionGet(ctx->engine_version);
  ctx->engine_version[sizeof ctx->engine_version - 1] = '\0';
  printf("\nService version:  %s (%s), built on %s %s\n", SVC_SERVICE_VERSION, SVC_ARCH_TEXT, kBuildDate,
         kBuildTime);
  printf("KELVRA echo canceller version:  %s\n", ctx->engine_version);
  fflush(stdout);
}

/* Ends the program before any thread exists. */
int end_early(SvcContext* ctx, int status) {
  if (ctx->config_file) fclose(ctx->config_file);
  ctx->~SvcContext();
  free(ctx);
  fflush(stdout);
  return status;
}

/* The diagnostic directory: made 0750; an existing one must be a real
 * directory of this user. */
bool make_diag_dir(const char* dir) {
  if (mkdir(dir, 0750) == 0) return true;
  if (errno != EEXIST) return true; /* later file creation reports it */
  struct stat st;
  return lstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

/* Waits up to timeout_ms for a signal, then reports those noted. */
void take_signal(const SvcContext* ctx, int timeout_ms) {
  struct pollfd pfd = {svc_signal_fd(), POLLIN, 0};
  poll(&pfd, 1, timeout_ms);
  svc_take_signals(ctx);
}

/* Descriptors 0 to 2 on the null device where they are closed, so that no
 * file the service opens (pid lock, signal pipe, log socket) gets one of
 * them and is later lost when they are redirected. */
void open_standard_descriptors(const char* dev_null) {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    int got = open(dev_null, O_RDWR);
    if (got >= 0 && got != fd) {
      dup2(got, fd);
      close(got);
    }
  }
}

/* A configuration file for reading, or null with *err set: the system's
 * error number, or 0 when the path is not a regular file (a directory or a
 * device would read as an empty file). */
FILE* open_config(const char* path, int* err) {
  *err = 0;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *err = errno;
    close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *err = S_ISDIR(st.st_mode) ? EISDIR : 0;
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "r");
  if (!f) {
    *err = errno;
    close(fd);
  }
  return f;
}

/* The configuration file could not be opened: the message and why. */
int config_not_opened(SvcContext* ctx, const char* path, int err) {
  char eb[128];
  printf("\nERROR:  Channel configuration file '%s' could not be opened!\n  (%s)\n", path,
         err != 0 ? svc_strerror(err, eb, sizeof eb) : "not a regular file");
  return end_early(ctx, 1);
}

/* Console mode: waits up to timeout_ms for a typed line or a signal. true
 * when the run ends: a signal, a failure, or a line ("Done!"). The end of
 * standard input (or a read that fails) ends it only where input_end_ends;
 * elsewhere *watch_input goes to false, and the input is left for later. */
bool console_wait(const SvcContext* ctx, bool* watch_input, bool input_end_ends, int timeout_ms) {
  char eb[128];
  /* Standard input, and the signal pipe so a signal ends the wait. */
  const int sfd = svc_signal_fd();
  fd_set rfds;
  FD_ZERO(&rfds);
  if (*watch_input) FD_SET(0, &rfds);
  FD_SET(sfd, &rfds);
  struct timeval tv = {0, timeout_ms * 1000};
  int r = select((sfd > 0 ? sfd : 0) + 1, &rfds, nullptr, nullptr, &tv);
  if (r > 0 && FD_ISSET(sfd, &rfds)) {
    if (svc_take_signals(ctx)) return true;
    if (!FD_ISSET(0, &rfds)) return false;
  }
  if (r < 0) {
    int e = errno;
    if (e == EINTR) {
      svc_take_signals(ctx);
    } else {
      printf("\nERROR:  main process select failure (errno %d - %s)\n  Exiting...\n", e,
             svc_strerror(e, eb, sizeof eb));
      fflush(stdout);
    }
    return true;
  }
  if (r == 0) return false;
  char c;
  if (read(0, &c, 1) != 1 && !input_end_ends) {
    *watch_input = false;
    return false;
  }
  printf("Done!\n");
  fflush(stdout);
  return true;
}

enum ChannelStart { START_STOPPED, START_NONE, START_RUNNING };

/* Waits until every channel has opened its device or given up; a signal
 * ends the wait, and in console mode a typed line too, as it ends a run (the
 * end of standard input is left to the supervision). START_RUNNING when at
 * least one channel opened its device. */
/* Whether every channel has opened its device or given up; *any: one opened. */
bool channels_settled(const SvcContext* ctx, bool* any) {
  bool settled = true;
  *any = false;
  for (int j = 0; j < ctx->channel_count; j++) {
    const SvcChannel& ch = ctx->channel_records[j];
    const bool opened = ch.device_opened.load() != 0;
    *any = *any || opened;
    if (!opened && ch.thread_started && !ch.thread_done.load()) settled = false;
  }
  return settled;
}

ChannelStart wait_for_channels(const SvcContext* ctx) {
  bool watch_input = svc_daemon_mode.load() == 0;
  for (;;) {
    svc_take_signals(ctx);
    if (svc_stop_requested.load()) return START_STOPPED;
    bool any = false;
    if (channels_settled(ctx, &any)) return any ? START_RUNNING : START_NONE;
    if (!watch_input) {
      take_signal(ctx, 10);
      continue;
    }
    /* The channels are looked at again between a line's arrival and its
     * reading: a line that comes as the last of them opens its device ends
     * a run that has started, and the start is announced first (the
     * supervision then takes the line). */
    struct pollfd p[2] = {{0, POLLIN, 0}, {svc_signal_fd(), POLLIN, 0}};
    if (poll(p, 2, 10) <= 0) continue;
    if (channels_settled(ctx, &any)) return any ? START_RUNNING : START_NONE;
    if (console_wait(ctx, &watch_input, false, 0)) return START_STOPPED;
  }
}

void supervise(SvcContext* ctx) {
  const int n = ctx->channel_count;
  bool watch_input = true;
  for (int cycle = 1;; cycle++) {
    svc_take_signals(ctx);
    if (svc_stop_requested.load()) return;
    if (svc_daemon_mode.load()) {
      take_signal(ctx, 50);
      if (svc_stop_requested.load() || cycle < 41) continue;
      for (int j = 0; j < n; j++) {
        if (ctx->channel_records[j].run_state.load() == SVC_CHANNEL_STOPPED) {
          svc_log(ctx, LOG_ERR, "ERROR:  Channel thread #%d is not running, exiting...", j);
          svc_run_failed.store(1);
          svc_stop_requested.store(1);
          break;
        }
      }
    } else if (console_wait(ctx, &watch_input, true, 50)) {
      return;
    }
  }
}

bool any_device_opened(const SvcContext* ctx) {
  for (int j = 0; j < ctx->channel_count; j++)
    if (ctx->channel_records[j].device_opened.load()) return true;
  return false;
}

bool channel_busy(const SvcChannel& ch) {
  return ch.run_state.load() == SVC_CHANNEL_RUNNING || (ch.thread_started && !ch.thread_done.load());
}

/* Shutdown; returns true when every started thread was joined. */
bool shut_down(SvcContext* ctx) {
  const int n = ctx->channel_count;
  svc_shutdown.store(1);
  for (int i = 0; i < 100; i++) {
    bool busy = false;
    for (int j = 0; j < n; j++) busy = busy || channel_busy(ctx->channel_records[j]);
    if (!busy) break;
    take_signal(ctx, 10);
  }
  for (int j = 0; j < n; j++) {
    const SvcChannel& ch = ctx->channel_records[j];
    /* One still inside its device open never ran, yet its thread has not
     * stopped either, and the run fails for it. */
    const bool opening = ch.thread_started && !ch.thread_done.load() && !ch.device_opened.load();
    if (opening || ch.run_state.load() == SVC_CHANNEL_RUNNING)
      svc_report(ctx, LOG_ERR, "\nERROR:  Channel thread #%d did not land%s...\n",
                 "ERROR:  Channel thread #%d did not land%s...", j,
                 opening ? " (its device open had not returned)" : "");
  }
  bool all_joined = true;
  for (int j = 0; j < n; j++) {
    SvcChannel& ch = ctx->channel_records[j];
    if (!ch.thread_started) continue;
    if (ch.thread_done.load()) {
      pthread_join(ctx->thread_handles[j], nullptr);
      ch.thread_started = 0;
    } else {
      all_joined = false;
    }
  }
  return all_joined;
}

}  // namespace

int svc_parse_options(int argc, char* const* argv, SvcOptions* out) {
  *out = SvcOptions{};
  out->channel_count = SVC_MAX_CHANNELS;
  out->daemon = 1;
  const char* prog = argc > 0 && argv[0] ? argv[0] : "kelvrad";
  auto finish = [out](int action) { return out->action = action; };
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (strcmp(a, "--") == 0) break;
    if (a[0] != '-' || a[1] == '\0') continue; /* not an option: skipped, as getopt permutes it away */
    for (const char* p = a + 1; *p != '\0'; p++) {
      const char opt = *p;
      const char* value = nullptr;
      if (opt == 'c' || opt == 'f') {
        if (p[1] != '\0') {
          value = p + 1;
        } else if (i + 1 < argc) {
          value = argv[++i];
        } else {
          snprintf(out->message, sizeof out->message, "%s: option requires an argument -- '%c'\n", prog, opt);
          return finish(SVC_OPTIONS_USAGE);
        }
      }
      switch (opt) {
        case 'c': {
          int32_t v = 0;
          if (!svc_decimal(value, &v) || v < 0) {
            snprintf(out->message, sizeof out->message,
                     "ERROR:  Need valid number to 'c' option, 1 to %d channels\n  (not '%.120s')\n",
                     SVC_MAX_CHANNELS, value);
            return finish(SVC_OPTIONS_ERROR);
          }
          if (v > SVC_MAX_CHANNELS) {
            snprintf(out->message, sizeof out->message, "ERROR:  Cannot open more then %d channels\n",
                     SVC_MAX_CHANNELS);
            return finish(SVC_OPTIONS_ERROR);
          }
          out->channel_count = v >= 1 ? v : SVC_MAX_CHANNELS; /* 0 counts as not given */
          break;
        }
        case 'f':
          out->config_path = value;
          break;
        case 'd':
          out->diag = 1;
          break;
        case 'r':
          out->realtime = 1;
          break;
        case 'x':
          out->daemon = 0;
          break;
        case 'v':
          return finish(SVC_OPTIONS_VERSION);
        case 'h':
        case '?':
          return finish(SVC_OPTIONS_USAGE);
        default:
          snprintf(out->message, sizeof out->message, "%s: invalid option -- '%c'\n", prog, opt);
          return finish(SVC_OPTIONS_USAGE);
      }
      if (value) break; /* the value took the rest of the argument */
    }
  }
  return finish(SVC_OPTIONS_RUN);
}

int svc_main(int argc, char** argv, const SvcSetup* setup) {
  svc_daemon_mode.store(1);
  svc_diag_mode.store(0);
  svc_stop_requested.store(0);
  svc_exit_code.store(0);
  svc_shutdown.store(0);
  svc_run_failed.store(0);

  void* mem = calloc(1, sizeof(SvcContext));
  if (!mem) {
    printf("\nERROR:  No memory for context (need %d KB)\n", static_cast<int>((sizeof(SvcContext) + 1023) / 1024));
    fflush(stdout);
    return 1;
  }
  SvcContext* ctx = new (mem) SvcContext();
  ctx->setup = setup;
  ctx->lock_fd = -1;
  ctx->ready_fd.store(-1);
  open_standard_descriptors(setup->paths.dev_null);

  SvcOptions opt;
  switch (svc_parse_options(argc, argv, &opt)) {
    case SVC_OPTIONS_ERROR:
      fputs(opt.message, stdout);
      return end_early(ctx, 1);
    case SVC_OPTIONS_USAGE:
      fputs(opt.message, stderr);
      print_usage();
      return end_early(ctx, 1);
    case SVC_OPTIONS_VERSION:
      print_version(ctx);
      return end_early(ctx, 1);
    default:
      break;
  }
  const bool realtime = opt.realtime != 0;
  svc_daemon_mode.store(opt.daemon);
  if (opt.diag) {
    svc_diag_mode.store(1);
    if (!make_diag_dir(setup->paths.diag_dir)) {
      printf("\nERROR:  Diagnostic directory %s is not a directory owned by this user\n", setup->paths.diag_dir);
      return end_early(ctx, 1);
    }
  }
  if (opt.config_path) {
    int err = 0;
    ctx->config_file = open_config(opt.config_path, &err);
    ctx->config_name = opt.config_path;
    if (!ctx->config_file) return config_not_opened(ctx, opt.config_path, err);
  }

  const int n = opt.channel_count;
  ctx->channel_count = n;
  for (int j = 0; j < n; j++) svc_channel_defaults(&ctx->channel_records[j]);

  if (!ctx->config_file) {
    /* An absent default file leaves the defaults; one that is there but
     * cannot be read (not a regular file, no permission, a link to nothing)
     * is refused like a named one rather than silently replaced by the
     * defaults. */
    int err = 0;
    ctx->config_file = open_config(setup->paths.default_config, &err);
    struct stat st;
    if (ctx->config_file)
      ctx->config_name = setup->paths.default_config;
    else if ((err != ENOENT && err != ENOTDIR) || lstat(setup->paths.default_config, &st) == 0)
      return config_not_opened(ctx, setup->paths.default_config, err);
  }
  const bool config_read = ctx->config_file != nullptr;
  if (config_read) {
    svc_read_config(ctx, nullptr);
    fclose(ctx->config_file);
    ctx->config_file = nullptr;
    if (svc_config_errors != 0) {
      printf("\nERROR: configuration file '%s'\n", ctx->config_name);
      return end_early(ctx, 1);
    }
  }

  const bool daemon = svc_daemon_mode.load() != 0;
  fflush(stdout);

  /* The handled signals stay blocked until the channel threads exist, so
   * they inherit the mask and every signal reaches the main thread's
   * handler; a signal sent meanwhile waits and is noted at the unblocking. */
  sigset_t set;
  svc_signal_set(&set);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  if (!svc_signals_install()) {
    printf("\nERROR:  Unable to install the signal handler\n");
    return end_early(ctx, 1);
  }

  if (daemon) {
    setup->log->open(SVC_LOG_IDENT, LOG_PID, LOG_LOCAL5);
    svc_log(ctx, LOG_INFO, "starting %s (%s), built on %s %s", SVC_SERVICE_VERSION, SVC_ARCH_TEXT, kBuildDate,
            kBuildTime);
    if (config_read) svc_log(ctx, LOG_INFO, "using configuration file %s", ctx->config_name);
    int d = svc_daemonize(ctx, setup->paths.pid_file);
    if (d != SVC_DAEMON_CONTINUE) {
      svc_daemon_started(ctx, d);
      setup->log->close();
      return end_early(ctx, d);
    }
  }

  char eb[128];
  bool started = false;
  struct sched_param sp;
  memset(&sp, 0, sizeof sp);
  if (realtime) {
    sp.sched_priority = 10;
    if (sched_setscheduler(0, SCHED_FIFO, &sp) == 0) {
      printf("Set to realtime thread\n");
      started = true;
    } else {
      const char* why = svc_strerror(errno, eb, sizeof eb);
      printf("\nERROR:  Unable to set high priority\n  (%s)\n", why);
      /* The daemon's log keeps it too. */
      if (daemon) svc_log(ctx, LOG_ERR, "ERROR:  Unable to set high priority (%s)", why);
    }
  } else {
    sp.sched_priority = 0;
    if (sched_setscheduler(0, SCHED_OTHER, &sp) == 0) {
      started = true;
    } else {
      const char* why = svc_strerror(errno, eb, sizeof eb);
      printf("\nERROR:  Unable to set normal priority\n  (%s)\n", why);
      if (daemon) svc_log(ctx, LOG_ERR, "ERROR:  Unable to set normal priority (%s)", why);
    }
  }
  fflush(stdout);

  pthread_attr_t attr;
  bool attr_made = false;
  if (started) {
    int rc = pthread_attr_init(&attr);
    if (rc != 0) {
      svc_report(ctx, LOG_ERR, "\nERROR:  pthread_attr_init returned non-zero: %s\n",
                 "ERROR:  pthread_attr_init returned non-zero: %s", svc_strerror(rc, eb, sizeof eb));
      started = false;
    } else {
      attr_made = true;
      rc = pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
      if (rc != 0) {
        svc_report(ctx, LOG_ERR, "\nERROR:  pthread_attr_setinheritsched returned non-zero: %s\n",
                   "ERROR:  pthread_attr_setinheritsched returned non-zero: %s", svc_strerror(rc, eb, sizeof eb));
        started = false;
      }
    }
  }

  bool all_joined = true;
  if (started) {
    for (int j = 0; j < n; j++) {
      SvcChannel* ch = &ctx->channel_records[j];
      ch->channel_index = j;
      ch->service_context = ctx;
      int rc = pthread_create(&ctx->thread_handles[j], &attr, svc_channel_thread, ch);
      if (rc == 0)
        ch->thread_started = 1;
      else
        svc_report(ctx, LOG_ERR, "\nERROR:  Channel thread #%d could not be created: %s\n",
                   "ERROR:  Channel thread #%d could not be created: %s", j, svc_strerror(rc, eb, sizeof eb));
    }
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    /* "started" only once a channel runs: when no channel could open its
     * device (no module, no permission) the run ends with a failure, and a
     * daemon's starting process ends with it. */
    const ChannelStart start = wait_for_channels(ctx);
    if (start == START_RUNNING) {
      printf("\nHalvane echo canceller started (%d channel(s))\n", n);
      if (svc_diag_mode.load()) {
        if (daemon)
          svc_log(ctx, LOG_ERR, "Diagnostic mode enabled, information logged in %s", setup->paths.diag_dir);
        else
          printf("Diagnostic mode enabled, information logged in %s\n", setup->paths.diag_dir);
      }
      if (!daemon && !setup->no_enter_prompt) printf("Hit <enter> to terminate..\n");
      fflush(stdout);
      svc_daemon_started(ctx, 0);
      supervise(ctx);
    } else if (start == START_NONE) {
      svc_report(ctx, LOG_ERR, "\nERROR:  No channel could start, exiting...\n",
                 "ERROR:  No channel could start, exiting...");
      svc_run_failed.store(1);
    }
    all_joined = shut_down(ctx);
    /* A channel thread that did not stop is a failure, whatever ended the run. */
    if (!all_joined) svc_run_failed.store(1);
    /* A typed line or a signal may end the wait before the opens have
     * settled: once every open has failed, no channel ever ran, and the run
     * failed to start whatever ended the wait. (An open that never returned
     * has its own message above.) */
    if (start == START_STOPPED && all_joined && !any_device_opened(ctx)) {
      svc_report(ctx, LOG_ERR, "\nERROR:  No channel could start, exiting...\n",
                 "ERROR:  No channel could start, exiting...");
      svc_run_failed.store(1);
    }
  } else {
    svc_run_failed.store(1);
  }
  if (attr_made) pthread_attr_destroy(&attr);

  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  svc_take_signals(ctx);
  if (daemon) {
    if (ctx->lock_fd >= 0) {
      unlink(setup->paths.pid_file);
      close(ctx->lock_fd);
      ctx->lock_fd = -1;
    }
    svc_log(ctx, LOG_INFO, "terminating");
    setup->log->close();
  }
  const int status = svc_run_failed.load() ? 1 : svc_exit_code.load();
  fflush(stdout);
  svc_daemon_started(ctx, status);
  /* A thread that did not land may still use its record: the context then
   * stays until the process ends. */
  if (all_joined) {
    ctx->~SvcContext();
    free(ctx);
  }
  return status;
}
