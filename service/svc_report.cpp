/* Message routing (console or system log), signal reports and the default
 * system seams: the kernel device backend and the system log. */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <syslog.h>
#include <unistd.h>

#include "service/svc.h"

std::atomic<int> svc_daemon_mode{1};
std::atomic<int> svc_diag_mode{0};
std::atomic<int> svc_stop_requested{0};
std::atomic<int> svc_exit_code{0};
std::atomic<int> svc_shutdown{0};
std::atomic<int> svc_run_failed{0};

namespace {

enum { MESSAGE_BYTES = 1024 };

void log_text(const SvcContext* ctx, int level, const char* text) {
  if (ctx && ctx->setup && ctx->setup->log) ctx->setup->log->write(level, text);
}

void syslog_open(const char* ident, int option, int facility) { openlog(ident, option, facility); }
void syslog_write(int priority, const char* text) { syslog(priority, "%s", text); }
void syslog_close(void) { closelog(); }

int kernel_open(void*, const char* path, int flags) { return open(path, flags); }
int kernel_poll(void*, struct pollfd* pfd, int timeout_ms) { return poll(pfd, 1, timeout_ms); }
ssize_t kernel_read(void*, int fd, void* buf, size_t bytes) { return read(fd, buf, bytes); }
ssize_t kernel_write(void*, int fd, const void* buf, size_t bytes) { return write(fd, buf, bytes); }
int kernel_ioctl(void*, int fd, unsigned long request, int32_t* value) { return ioctl(fd, request, value); }
int kernel_close(void*, int fd) { return close(fd); }
int kernel_make_node(void*, const char* path, unsigned major, unsigned minor) {
  return mknod(path, S_IFCHR | 0600, makedev(major, minor));
}

}  // namespace

const SvcLogOps svc_syslog_ops = {syslog_open, syslog_write, syslog_close};

const SvcDeviceOps svc_kernel_device_ops = {nullptr,     kernel_open,  kernel_poll,  kernel_read,
                                            kernel_write, kernel_ioctl, kernel_close, kernel_make_node};

SvcSetup svc_default_setup(void) {
  SvcSetup s;
  s.paths.default_config = SVC_DEFAULT_CONFIG;
  s.paths.pid_file = SVC_PID_FILE;
  s.paths.diag_dir = SVC_DIAG_DIR;
  s.paths.dev_dir = SVC_DEV_DIR;
  s.paths.proc_devices = SVC_PROC_DEVICES;
  s.paths.dev_null = SVC_DEV_NULL;
  s.dev = &svc_kernel_device_ops;
  s.log = &svc_syslog_ops;
  return s;
}

const char* svc_strerror(int err, char* buf, size_t size) {
  /* GNU strerror_r may return a static text instead of filling buf. */
  return strerror_r(err, buf, size);
}

bool svc_write_all(int fd, const void* buf, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(buf);
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC; /* took nothing: no room */
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

void svc_report(const SvcContext* ctx, int level, const char* console_fmt, const char* log_fmt, ...) {
  va_list ap;
  va_start(ap, log_fmt);
  const bool daemon = svc_daemon_mode.load() != 0;
  /* A daemon whose starting process still waits shows its start-up failures
   * on that terminal too. */
  const bool console = !daemon || (ctx && ctx->ready_fd.load() >= 0);
  if (daemon && log_fmt) {
    va_list copy;
    va_copy(copy, ap);
    char text[MESSAGE_BYTES];
    vsnprintf(text, sizeof text, log_fmt, copy);
    va_end(copy);
    log_text(ctx, level, text);
  }
  if (console && console_fmt) {
    vfprintf(stdout, console_fmt, ap);
    fflush(stdout);
  }
  va_end(ap);
}

void svc_log(const SvcContext* ctx, int level, const char* fmt, ...) {
  char text[MESSAGE_BYTES];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  log_text(ctx, level, text);
}

void svc_signal_set(sigset_t* set) {
  sigemptyset(set);
  sigaddset(set, SIGUSR1);
  sigaddset(set, SIGUSR2);
  sigaddset(set, SIGALRM);
  sigaddset(set, SIGINT);
  sigaddset(set, SIGTERM);
}

void svc_block_signals(void) {
  sigset_t set;
  svc_signal_set(&set);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

namespace {

int g_signal_pipe[2] = {-1, -1};

/* Async-signal-safe: one byte per signal into the pipe. */
void note_signal(int signo) {
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(signo);
  ssize_t w = write(g_signal_pipe[1], &b, 1);
  (void)w; /* a full pipe already holds plenty of stop requests */
  errno = saved;
}

}  // namespace

bool svc_signals_install(void) {
  if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_signal_pipe[0] = g_signal_pipe[1] = -1;
    return false;
  }
  /* Signals noted for an earlier run in this process are not this run's. */
  unsigned char stale[64];
  while (read(g_signal_pipe[0], stale, sizeof stale) > 0) {
  }
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = note_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  const int order[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGINT, SIGTERM};
  for (int signo : order) sigaction(signo, &sa, nullptr);
  /* A file-size limit would kill the process at the write that passes it:
   * ignored, that write fails with EFBIG and is reported as any failed
   * write of a diagnostic file is. */
  signal(SIGXFSZ, SIG_IGN);
  return true;
}

int svc_signal_fd(void) { return g_signal_pipe[0]; }

bool svc_take_signals(const SvcContext* ctx) {
  if (g_signal_pipe[0] < 0) return false;
  bool any = false;
  unsigned char buf[64];
  for (;;) {
    ssize_t n = read(g_signal_pipe[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; i++) svc_signal_handler(ctx, buf[i]);
    any = true;
  }
  return any;
}

void svc_signal_handler(const SvcContext* ctx, int signo) {
  const char* name = nullptr;
  int code = 1;
  switch (signo) {
    case SIGINT: name = "SIGINT"; break;
    case SIGUSR1: name = "SIGUSR1"; code = 0; break;
    case SIGUSR2: name = "SIGUSR2"; break;
    case SIGALRM: name = "SIGALRM"; break;
    case SIGTERM: name = "SIGTERM"; break;
    default: return;
  }
  svc_exit_code.store(code);
  /* A daemon whose start is still awaited shows it on the terminal too. */
  svc_report(ctx, LOG_NOTICE, "caught signal %s, exiting..\n", "caught %s, exiting..\n", name);
  svc_stop_requested.store(1);
}
