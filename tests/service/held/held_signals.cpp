/* A stand-in for the service's pickup of noted signals, linked into a copy
 * of kelvrad-sim (see tests/CMakeLists.txt): the first time a signal waits
 * in the pipe, the main thread holds it there for a few seconds before
 * reading it, as a main thread that is slow to get round to it would. What
 * the rest of the program does meanwhile then shows deterministically. */
#include <errno.h>
#include <sys/ioctl.h>
#include <time.h>

#include "service/svc.h"

bool real_take_signals(const SvcContext* ctx) __asm__("__real__Z16svc_take_signalsPK10SvcContext");
bool held_take_signals(const SvcContext* ctx) __asm__("__wrap__Z16svc_take_signalsPK10SvcContext");

bool held_take_signals(const SvcContext* ctx) {
  static bool held = false;
  int waiting = 0;
  if (!held && ioctl(svc_signal_fd(), FIONREAD, &waiting) == 0 && waiting > 0) {
    held = true;
    /* Signals that come meanwhile interrupt the sleep, not the hold. */
    struct timespec left = {4, 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  return real_take_signals(ctx);
}
