// Round-to-nearest for the duration of a variant kernel, whatever rounding
// the caller set: nearest_begin clears the rounding field and returns the
// caller's MXCSR, nearest_end loads it back whole (DAZ, FTZ, masks and flags)
// when it had to be changed. The compiler barriers keep the kernel's work
// from moving across the switches.
#ifndef SP_V1_ROUNDING_H
#define SP_V1_ROUNDING_H

#include <xmmintrin.h>

#include <cstdint>

namespace {

constexpr uint32_t kMxcsrRounding = 0x6000;

inline uint32_t nearest_begin() {
  const uint32_t saved = _mm_getcsr();
  if ((saved & kMxcsrRounding) != 0) _mm_setcsr(saved & ~kMxcsrRounding);
  __asm__ volatile("" ::: "memory");
  return saved;
}
inline void nearest_end(uint32_t saved) {
  __asm__ volatile("" ::: "memory");
  if ((saved & kMxcsrRounding) != 0) _mm_setcsr(saved);
}

}  // namespace

#endif  // SP_V1_ROUNDING_H
