/* Detaching into the background and the pid lock file. */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <poll.h>
#include <string.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include "service/svc.h"

namespace {

/* Failure messages go to the log and to standard output. */
__attribute__((format(printf, 2, 3))) void daemon_message(const SvcContext* ctx, const char* fmt, ...) {
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  svc_log(ctx, LOG_ERR, "%s", text);
  fprintf(stdout, "%s\n", text);
  fflush(stdout);
}

/* One attempt at the pid file's lock; *fd is its descriptor (or -1). */
enum LockResult { LOCK_TAKEN, LOCK_HELD, LOCK_FAILED, LOCK_STALE };
LockResult lock_once(const char* lock_path, int* fd, int* err) {
  *fd = open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640);
  if (*fd < 0) {
    *err = errno;
    return LOCK_FAILED;
  }
  if (lockf(*fd, F_TLOCK, 0) != 0) {
    *err = errno;
    return *err == EACCES || *err == EAGAIN ? LOCK_HELD : LOCK_FAILED;
  }
  /* An instance that ends removes the file before its lock goes: if that
   * happened after our open, we hold the lock of a file nobody can see. */
  struct stat held, named;
  if (fstat(*fd, &held) != 0 || lstat(lock_path, &named) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino)
    return LOCK_STALE;
  return LOCK_TAKEN;
}

/* Takes the lock of the pid file; returns SVC_DAEMON_CONTINUE with the
 * descriptor kept in ctx, or the exit status. */
int take_lock(SvcContext* ctx, const char* lock_path) {
  char eb[128];
  enum { ATTEMPTS = 100 };
  int fd = -1, e = 0;
  LockResult r = LOCK_STALE;
  for (int attempt = 0; attempt < ATTEMPTS && r == LOCK_STALE; attempt++) {
    if (fd >= 0) close(fd);
    r = lock_once(lock_path, &fd, &e);
  }
  if (r == LOCK_STALE) {
    close(fd);
    daemon_message(ctx, "unable to create lock file %s, code=%d (%s)", lock_path, ESTALE,
                   svc_strerror(ESTALE, eb, sizeof eb));
    return 1;
  }
  if (r == LOCK_FAILED) {
    if (fd >= 0) close(fd);
    daemon_message(ctx, "unable to create lock file %s, code=%d (%s)", lock_path, e, svc_strerror(e, eb, sizeof eb));
    return 1;
  }
  if (r == LOCK_HELD) {
    char buf[16] = {};
    ssize_t got = pread(fd, buf, 15, 0);
    if (got < 0) got = 0;
    buf[got] = '\0';
    long pid = strtol(buf, nullptr, 10);
    svc_log(ctx, LOG_ERR, "Kelvrad is already running under PID %d\n", static_cast<int>(pid));
    fprintf(stdout, "Kelvrad is already running under PID %d\n", static_cast<int>(pid));
    fflush(stdout);
    close(fd);
    return 1; /* this start failed: the caller's script must not take it for a running service */
  }
  char text[32];
  int len = snprintf(text, sizeof text, "%d\n", static_cast<int>(getpid()));
  if (ftruncate(fd, 0) != 0 || pwrite(fd, text, static_cast<size_t>(len), 0) != len) {
    e = errno;
    daemon_message(ctx, "unable to create lock file %s, code=%d (%s)", lock_path, e, svc_strerror(e, eb, sizeof eb));
    close(fd);
    return 1;
  }
  ctx->lock_fd = fd;
  return SVC_DAEMON_CONTINUE;
}

/* Stops the daemon being started: SIGTERM, then SIGKILL when it has not
 * ended within a few seconds or when another stop signal comes. */
void stop_daemon(pid_t daemon, int signo, int sfd) {
  printf("\ncaught signal %s, stopping the daemon being started (pid %d)..\n", signo == SIGINT ? "SIGINT" : "SIGTERM",
         static_cast<int>(daemon));
  fflush(stdout);
  kill(daemon, SIGTERM);
  enum { STEP_MS = 10, WAIT_MS = 5000 };
  for (int waited = 0; waited < WAIT_MS; waited += STEP_MS) {
    if (waitpid(daemon, nullptr, WNOHANG) == daemon) return;
    struct pollfd p = {sfd, POLLIN, 0};
    if (poll(&p, 1, STEP_MS) > 0) break; /* asked again: no more waiting */
  }
  kill(daemon, SIGKILL);
  waitpid(daemon, nullptr, 0);
  printf("ERROR:  The daemon (pid %d) did not stop in time: killed\n", static_cast<int>(daemon));
  fflush(stdout);
}

/* The starting process: waits for the daemon's report on the pipe. SIGINT
 * and SIGTERM, still blocked here, are taken from a signal descriptor: they
 * stop the daemon, and the start fails. */
int wait_for_daemon(int fd, pid_t daemon) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  const int sfd = signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
  unsigned char status = 0;
  ssize_t got = -1;
  for (;;) {
    struct pollfd p[2] = {{fd, POLLIN, 0}, {sfd, POLLIN, 0}};
    if (poll(p, sfd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) {
      got = -1;
      break;
    }
    struct signalfd_siginfo si;
    if (sfd >= 0 && (p[1].revents & POLLIN) && read(sfd, &si, sizeof si) == static_cast<ssize_t>(sizeof si)) {
      close(fd);
      stop_daemon(daemon, static_cast<int>(si.ssi_signo), sfd);
      close(sfd);
      return 1;
    }
    if (p[0].revents == 0) continue;
    got = read(fd, &status, 1);
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  if (sfd >= 0) close(sfd);
  close(fd);
  if (got == 1) return status;
  printf("\nERROR:  The daemon ended before it was running\n");
  fflush(stdout);
  return 1;
}

}  // namespace

void svc_daemon_started(SvcContext* ctx, int status) {
  const int fd = ctx->ready_fd.exchange(-1);
  if (fd < 0) return;
  fflush(stdout);
  fflush(stderr);
  if (status == 0) {
    /* Running: the terminal is left alone from now on. */
    int null_fd = open(ctx->setup->paths.dev_null, O_RDWR | O_CLOEXEC);
    if (null_fd >= 0) {
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      dup2(null_fd, 2);
      if (null_fd > 2) close(null_fd);
    }
  }
  /* A starting process that is gone needs no answer, and its closed pipe
   * must not end the daemon. */
  struct sigaction ignore, old;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old);
  const unsigned char b = static_cast<unsigned char>(status);
  ssize_t w = write(fd, &b, 1);
  (void)w;
  sigaction(SIGPIPE, &old, nullptr);
  close(fd);
}

int svc_daemonize(SvcContext* ctx, const char* lock_path) {
  char eb[128];
  const bool locking = lock_path && lock_path[0] != '\0';
  /* Started by process 1 (init, a container's first process), or being
   * process 1 itself (a container's entry point, whose end would take a
   * detached daemon with it), the service stays where it is, but still holds
   * the lock and names itself in the pid file: a second instance must not
   * run on the same devices. */
  if (getppid() == 1 || getpid() == 1) return locking ? take_lock(ctx, lock_path) : SVC_DAEMON_CONTINUE;

  /* The starting process waits on this pipe until the daemon has its lock
   * and its channels have opened their devices, so its exit status says
   * whether the service runs; the daemon's messages meanwhile still reach
   * the terminal. */
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    int e = errno;
    daemon_message(ctx, "unable to fork daemon, code=%d (%s)", e, svc_strerror(e, eb, sizeof eb));
    return 1;
  }
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    close(ready[0]);
    close(ready[1]);
    daemon_message(ctx, "unable to fork daemon, code=%d (%s)", e, svc_strerror(e, eb, sizeof eb));
    return 1;
  }
  if (pid > 0) {
    close(ready[1]);
    return wait_for_daemon(ready[0], pid);
  }
  close(ready[0]);
  ctx->ready_fd.store(ready[1]);

  if (setsid() < 0) {
    int e = errno;
    daemon_message(ctx, "unable to create a new session, code %d (%s)", e, svc_strerror(e, eb, sizeof eb));
    return 1;
  }
  /* Set before the pid file announces the daemon, so a hang-up sent as soon
   * as the pid is known is already ignored. */
  signal(SIGCHLD, SIG_DFL);
  signal(SIGTSTP, SIG_IGN);
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  umask(027);
  if (chdir("/") != 0) {
    int e = errno;
    daemon_message(ctx, "unable to change directory to %s, code %d (%s)", "/", e, svc_strerror(e, eb, sizeof eb));
    return 1;
  }
  return locking ? take_lock(ctx, lock_path) : SVC_DAEMON_CONTINUE;
}
