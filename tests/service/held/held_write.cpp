/* A stand-in for write(2), linked into a copy of kelvrad-sim (see
 * tests/CMakeLists.txt): the first write of frames to channel 0's
 * recording (the one after its header) does not return for 8 s, as on a
 * file system that is frozen. It says so on standard error first. Its
 * thread takes no ending signal meanwhile, so another thread takes it, as
 * the main thread does in a run. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

extern "C" ssize_t __real_write(int fd, const void* buf, size_t n);

namespace {
std::atomic<int> g_recording_writes{0};

bool is_recording(int fd) {
  char link[64], name[4300];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t len = readlink(link, name, sizeof name - 1);
  if (len <= 0) return false;
  name[len] = 0;
  const char tail[] = "_chan0.wav";
  return static_cast<size_t>(len) >= sizeof tail - 1 && strcmp(name + len - (sizeof tail - 1), tail) == 0;
}
}  // namespace

extern "C" ssize_t __wrap_write(int fd, const void* buf, size_t n) {
  if (fd > 2 && is_recording(fd) && g_recording_writes.fetch_add(1) == 1) {
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGHUP);
    sigaddset(&ending, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    static const char note[] = "held a write to the recording\n";
    __real_write(2, note, sizeof note - 1);
    struct timespec left = {8, 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  return __real_write(fd, buf, n);
}
