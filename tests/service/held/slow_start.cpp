/* A stand-in for mmap, linked into a copy of kelvrad-sim (see
 * tests/CMakeLists.txt): the simulator's own call sleeps a while first, as a
 * main thread on a loaded machine can be kept from running between its
 * start-up steps. Threads it started before then run meanwhile, so what they
 * may touch of those steps shows deterministically. */
#include <sys/mman.h>
#include <time.h>

extern "C" void* __real_mmap(void* addr, size_t len, int prot, int flags, int fd, off_t off);

extern "C" void* __wrap_mmap(void* addr, size_t len, int prot, int flags, int fd, off_t off) {
  struct timespec pause = {0, 300 * 1000 * 1000};
  nanosleep(&pause, nullptr);
  return __real_mmap(addr, len, prot, flags, fd, off);
}
