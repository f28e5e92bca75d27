/* A stand-in for the completion of a channel's recording, linked into a
 * copy of kelvrad-sim (see tests/CMakeLists.txt): the first completion
 * waits a few seconds before it begins, as a main thread that is slow to
 * get round to it would. Every frame has been taken for the files by then,
 * so a signal that ends the run meanwhile finds all of them to settle. */
#include <errno.h>
#include <stddef.h>
#include <time.h>

#include "service/sim_module.h"

bool real_wav_finish(SimModule* sim, int c, char* path, size_t path_size) __asm__(
    "__real__Z14sim_wav_finishP9SimModuleiPcm");
bool held_wav_finish(SimModule* sim, int c, char* path, size_t path_size) __asm__(
    "__wrap__Z14sim_wav_finishP9SimModuleiPcm");

bool held_wav_finish(SimModule* sim, int c, char* path, size_t path_size) {
  static bool held = false;
  if (!held) {
    held = true;
    struct timespec left = {10, 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
  return real_wav_finish(sim, c, path, path_size);
}
