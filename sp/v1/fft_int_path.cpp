#include "sp/v1/variant.h"
// Integer path of the variants' 16-bit transforms: the shared pieces of
// sp/fft/fft_int_path_impl.h under this variant's names, with SSE2 loops for
// widening and for narrowing without a shift (one source; sp/v2 builds it
// again).
#include "sp/v1/fft_int_path.h"

#include <emmintrin.h>

#include "sp/fft/fft_int_path_impl.h"
#include "sp/v1/bytes.h"

namespace ip = sp::fft::intpath;

namespace {

// The byte ranges [a, a + a_bytes) and [b, b + b_bytes) share no byte.
inline bool apart(const void* a, int64_t a_bytes, const void* b, int64_t b_bytes) {
  return addr(a) + static_cast<uint64_t>(a_bytes) <= addr(b) || addr(b) + static_cast<uint64_t>(b_bytes) <= addr(a);
}

// Values of `size` bytes from p up to the next 16-byte boundary.
inline int32_t to_boundary(const void* p, uint32_t size) {
  return static_cast<int32_t>(((16u - (addr(p) & 15u)) & 15u) / size);
}

}  // namespace

extern "C" {

const int16_t SPV(SpSineQ14Table)[256] = {SP_SINE_Q14_VALUES};

uint8_t* SPV(sp_fft_sine_table_i16)(int32_t order, int16_t* out) {
  return ip::sine_table(order, out, SPV(SpSineQ14Table));
}

uint8_t* SPV(sp_fft_twiddles_init_i16)(int32_t m, const int16_t* sine, int32_t n, int16_t* out) {
  return ip::twiddles_init(m, sine, n, out);
}

uint8_t* SPV(sp_fft_tables_init_i16)(SpFftSpecI16* spec, int32_t m, const int16_t* sine, int32_t n, uint8_t* where,
                                     uint8_t* (*bitrev_init)(int32_t order, void* out)) {
  return ip::tables_init(spec, m, sine, n, where, bitrev_init, SPV(sp_fft_twiddles_init_i16));
}

void SPV(sp_fft_radix4_i16)(int32_t* data, int32_t m_points, int32_t direction, const int16_t* twiddles) {
  ip::radix4(data, m_points, direction, twiddles);
}

void SPV(sp_fft_real_split_i16)(int32_t* data, int32_t m_points, int32_t /*direction*/, const int16_t* table) {
  ip::real_split(data, m_points, table);
}

void SPV(sp_fft_real_merge_i16)(int32_t* data, int32_t m_points, int32_t /*direction*/, const int16_t* table) {
  ip::real_merge(data, m_points, table);
}

// From 7 values with the arrays apart and dst on a 4-byte boundary: single
// values up to dst's 16-byte boundary, then four per aligned store. PSLLD
// gives 0 from a count of 32 on, as the scalar shift does; negative counts
// shift by 0.
void SPV(sp_widen_shift_i16_i32)(const int16_t* src, int32_t* dst, int32_t count, int32_t shift) {
  int32_t i = 0;
  if (count >= 7 && apart(src, 2 * int64_t{count}, dst, 4 * int64_t{count}) && (addr(dst) & 3u) == 0) {
    i = to_boundary(dst, 4);
    ip::widen_shift(src, dst, i, shift);
    const __m128i by = _mm_cvtsi32_si128(shift < 0 ? 0 : shift);
    for (; i + 4 <= count; i += 4) {
      const __m128i h = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
      const __m128i w = _mm_srai_epi32(_mm_unpacklo_epi16(h, h), 16);
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), _mm_sll_epi32(w, by));
    }
  }
  ip::widen_shift(src + i, dst + i, count - i, shift);
}

// Shift 0 from 15 values with the arrays apart and dst on a 2-byte boundary:
// single values up to dst's 16-byte boundary, then eight per signed
// saturating pack and aligned store. Other shifts go value by value.
void SPV(sp_narrow_shift_i32_i16)(const int32_t* src, int16_t* dst, int32_t count, int32_t shift) {
  int32_t i = 0;
  if (shift == 0 && count >= 15 && apart(src, 4 * int64_t{count}, dst, 2 * int64_t{count}) && (addr(dst) & 1u) == 0) {
    i = to_boundary(dst, 2);
    ip::narrow_shift(src, dst, i, 0);
    for (; i + 8 <= count; i += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packs_epi32(a, b));
    }
  }
  ip::narrow_shift(src + i, dst + i, count - i, shift);
}

void SPV(sp_scale_rsqrt2_i32)(int32_t* data, int32_t count) { ip::scale_rsqrt2(data, count); }

void SPV(sp_interleave_i16)(int16_t* dst, const int16_t* re, const int16_t* im, int32_t order) {
  ip::interleave(dst, re, im, order);
}

void SPV(sp_deinterleave_i16)(const int16_t* src, int16_t* re, int16_t* im, int32_t order) {
  ip::deinterleave(src, re, im, order);
}

}  // extern "C"
