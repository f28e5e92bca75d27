/* Stand-ins for operator new and the simulated device open, linked into a
 * copy of kelvrad-sim (see tests/CMakeLists.txt): once a channel has opened
 * its device, memory has run out. operator new then does what it does when
 * it finds none: it calls the new-handler, and without one fails (here by
 * asking for more than there can be). */
#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <new>

void* real_new(size_t size) __asm__("__real__Znwm");
void* no_memory_new(size_t size) __asm__("__wrap__Znwm");
int real_device_open(void* user, const char* path, int flags) __asm__("__real__Z15sim_device_openPvPKci");
int opened_device_open(void* user, const char* path, int flags) __asm__("__wrap__Z15sim_device_openPvPKci");

namespace {
std::atomic<bool> g_opened{false};
}

int opened_device_open(void* user, const char* path, int flags) {
  const int fd = real_device_open(user, path, flags);
  if (fd >= 0) g_opened.store(true);
  return fd;
}

void* no_memory_new(size_t size) {
  if (!g_opened.load()) return real_new(size);
  if (std::new_handler handler = std::get_new_handler()) handler();
  return real_new(SIZE_MAX / 2);
}
