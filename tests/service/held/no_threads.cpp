/* A stand-in for pthread_create, linked into a copy of kelvrad-sim (see
 * tests/CMakeLists.txt): the creations that KELVRAD_TEST_FAILED_THREADS
 * names fail with EAGAIN, as when the address space or the task limit runs
 * out. It names creations by their order in the process, from 1, as numbers
 * and ranges: "2", "4-18", "1,3-18". A process that forks counts afresh,
 * so a detached service's daemon counts its own. In a console run the
 * simulator's stdin forwarder is the 1st, its controller the 2nd and the
 * service's channel threads follow; in a detached one with -c 1 the
 * daemon's channel thread is the 1st and the controller, started at its
 * device open, the 2nd. */
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>

#include <atomic>

extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                                     void* arg);

namespace {

std::atomic<int> g_made{0};

void count_afresh() { g_made.store(0); }
[[maybe_unused]] const bool g_counting_afresh = pthread_atfork(nullptr, nullptr, count_afresh) == 0;

/* Whether creation n is named in the list text. */
bool named(const char* text, int n) {
  const char* p = text;
  while (*p != '\0') {
    char* end = nullptr;
    const long lo = strtol(p, &end, 10);
    if (end == p) return false;
    long hi = lo;
    p = end;
    if (*p == '-') {
      hi = strtol(p + 1, &end, 10);
      if (end == p + 1) return false;
      p = end;
    }
    if (n >= lo && n <= hi) return true;
    if (*p != ',') return false;
    p++;
  }
  return false;
}

}  // namespace

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                                     void* arg) {
  const int n = g_made.fetch_add(1) + 1;
  const char* failed = getenv("KELVRAD_TEST_FAILED_THREADS");
  if (failed && named(failed, n)) return EAGAIN;
  return __real_pthread_create(thread, attr, start, arg);
}
