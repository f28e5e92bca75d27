// Variant 2's own complex float product kernels: the second operand is
// loaded once and its parts duplicated by shuffles in registers.
#define SP_VARIANT 2
#include "sp/v1/variant.h"

#include "sp/v1/mul.h"
#include "sp/v1/mul_cf32.h"

namespace {

struct DupShuffle {
  static __m128 re(__m128 y) { return _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 2, 0, 0)); }
  static __m128 im(__m128 y) { return _mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 3, 1, 1)); }
};

}  // namespace

extern "C" {

// No non-temporal path: every result is stored with ordinary stores.
void SPV(sp_mul_cf32_ip_k1)(const sp_cf32* src, sp_cf32* srcdst, int32_t len) {
  frame::run<MulShape<4>>(CMulF32<DupShuffle>{}, frame::Arr(src), frame::Dst{}, srcdst, len);
}
void SPV(sp_mul_cf32_k1)(const sp_cf32* src1, const sp_cf32* src2, sp_cf32* dst, int32_t len) {
  frame::run<MulShape<4>>(CMulF32<DupShuffle>{}, frame::Arr(src1), frame::Arr(src2), dst, len);
}

}  // extern "C"
