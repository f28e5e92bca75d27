// Round-to-nearest for the duration of a variant kernel, whatever rounding
// the caller set: nearest_begin clears the rounding field and returns the
// caller's MXCSR, nearest_end loads it back whole (DAZ, FTZ, masks and flags)
// when it had to be changed (0 from nearest_begin: nothing was changed). The compiler barriers keep the kernel's work
// from moving across the switches.
#ifndef SP_V1_ROUNDING_H
#define SP_V1_ROUNDING_H

#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstdint>

namespace {

constexpr uint32_t kMxcsrRounding = 0x6000;

// Whether the rounding field says nearest, read through a conversion
// (1.5 and -1.5 give 2 and -2 only under nearest): much cheaper than
// reading MXCSR. The volatile barrier keeps the compiler from folding the
// conversion or reusing it across a change of the rounding mode.
inline bool rounding_is_nearest() {
  __m128 v = _mm_setr_ps(1.5f, -1.5f, 0.0f, 0.0f);
  __asm__ volatile("" : "+x"(v));
  const int64_t got = _mm_cvtsi128_si64(_mm_cvtps_epi32(v));
  return got == static_cast<int64_t>((uint64_t{0xFFFFFFFEu} << 32) | 2u);
}

// 0 (nothing to restore) when the caller already rounds to nearest.
inline uint32_t nearest_begin() {
  if (rounding_is_nearest()) {
    __asm__ volatile("" ::: "memory");
    return 0;
  }
  const uint32_t saved = _mm_getcsr();
  if ((saved & kMxcsrRounding) != 0) _mm_setcsr(saved & ~kMxcsrRounding);
  __asm__ volatile("" ::: "memory");
  return saved;
}
inline void nearest_end(uint32_t saved) {
  __asm__ volatile("" ::: "memory");
  if ((saved & kMxcsrRounding) != 0) _mm_setcsr(saved);
}
// As nearest_end, but only the caller's rounding field goes back: exception
// flags raised meanwhile stay raised.
inline void nearest_end_rounding(uint32_t saved) {
  __asm__ volatile("" ::: "memory");
  if ((saved & kMxcsrRounding) != 0) _mm_setcsr((_mm_getcsr() & ~kMxcsrRounding) | (saved & kMxcsrRounding));
}

}  // namespace

#endif  // SP_V1_ROUNDING_H
