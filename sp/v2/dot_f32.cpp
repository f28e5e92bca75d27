// Variant 2's own single-precision dot-product kernel. Short vectors and two
// 16-byte aligned sources add exactly as variant 1's kernel; otherwise:
// - a source that is not a multiple of 4: no vector step, everything goes
//   through the tail (pairs into lanes 0 and 1, a last single into lane 0);
// - both multiples of 4: single products into lane 0 until the second source
//   (the first, when only it is aligned) is 16-byte aligned; if the other one
//   is then aligned too, steps of 16; else one unaligned group of 4, then
//   steps of 12 whose three vectors of the misaligned source are joined from
//   aligned blocks with PALIGNR (into accumulators 0 to 2).
#define SP_VARIANT 2
#include "sp/v1/variant.h"

#include <tmmintrin.h>

#include <utility>

#include "sp/v1/dot.h"
#include "sp/v1/dot_f32.h"

namespace {

// x is Off bytes past a 16-byte boundary, y aligned. The four aligned blocks
// of a step start below x and end before x + 16 elements.
template <int Off>
SP_SSSE3_FN void dot_f32_rounds12(const float* x, const float* y, int64_t& i, int64_t n, F32Acc& s) {
  for (; n - i >= 16; i += 12) {
    const __m128i* blk = reinterpret_cast<const __m128i*>(x + i - Off / 4);
    const __m128i b0 = _mm_load_si128(blk), b1 = _mm_load_si128(blk + 1);
    const __m128i b2 = _mm_load_si128(blk + 2), b3 = _mm_load_si128(blk + 3);
    s.a0 = _mm_add_ps(s.a0, _mm_mul_ps(_mm_castsi128_ps(_mm_alignr_epi8(b1, b0, Off)), _mm_load_ps(y + i)));
    s.a1 = _mm_add_ps(s.a1, _mm_mul_ps(_mm_castsi128_ps(_mm_alignr_epi8(b2, b1, Off)), _mm_load_ps(y + i + 4)));
    s.a2 = _mm_add_ps(s.a2, _mm_mul_ps(_mm_castsi128_ps(_mm_alignr_epi8(b3, b2, Off)), _mm_load_ps(y + i + 8)));
  }
}

}  // namespace

extern "C" void sp_dot_kernel_f32_v2(const float* src1, const float* src2, int32_t len, float* out) {
  if (len <= 15) {
    *out = dot_f32_short(src1, src2, len);
    return;
  }
  const float* x = src1;
  const float* y = src2;
  F32Acc s;
  int64_t i = 0;
  if (aligned16(x) && aligned16(y)) {
    dot_f32_rounds16<true>(x, y, i, len, s);
  } else if ((addr(x) & 3) == 0 && (addr(y) & 3) == 0) {
    if (aligned16(x)) std::swap(x, y);
    dot_f32_singles(x, y, i, to_boundary(y, 4), s);
    if (aligned16(x + i)) {
      dot_f32_rounds16<true>(x, y, i, len, s);
    } else {
      s.a0 = _mm_add_ps(s.a0, _mm_mul_ps(_mm_loadu_ps(x + i), _mm_load_ps(y + i)));
      i += 4;
      switch (addr(x + i) & 15) {
        case 4:
          dot_f32_rounds12<4>(x, y, i, len, s);
          break;
        case 8:
          dot_f32_rounds12<8>(x, y, i, len, s);
          break;
        default:
          dot_f32_rounds12<12>(x, y, i, len, s);
          break;
      }
    }
  }
  *out = dot_f32_finish(x, y, i, len, s);
}
