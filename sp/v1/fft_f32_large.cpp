/*
 * Binds the shared four-step template to this variant's single-precision kernels through the Large
 * alias and exports thin C entries over it. Size and init entries forward to fs::size_level and
 * fs::init_level. Transform entries call fs::level with compile-time Inv and Split flags. Column
 * groups move between the row-major data and the work buffer through the gather and scatter
 * helpers, which choose aligned or unaligned access once per call from the base pointers.
 */
#include "sp/v1/variant.h"
// Large-order single-precision transforms of the processor variants: the
// four-step path of sp/v1/fft_fourstep.h (shared with double precision) over
// this variant's quad-split kernels, with its own per-order tables, row
// limit and column-group gathers and scatters.
#include "sp/v1/fft_f32_large.h"

#include <emmintrin.h>

#include <cstring>

#include "sp/fft/fft_kernels.h"
#include "sp/fft/fft_spec.h"
#include "sp/v1/fft_f32_kernels.h"
#include "sp/v1/fft_fourstep.h"

namespace {

// Empty type passed to fs::init_level as its second template argument; it holds no data.
struct Tag {};

// Largest row order transformed by one direct kernel.
constexpr int32_t kRowMax = SP_VARIANT == 1 ? 16 : 17;

// First-factor order p and work order w by transform order (from 9); the
// entries below 17 are not used here.
const int32_t kSplitOrders[22] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 4, 4, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8};
// Read in step with kSplitOrders: the ninth entries pair first-factor order 3 with work order 9,
// and from the fourteenth entry on every pair is 8 and 15.
const int32_t kWorkOrders[22] = {0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 10, 10, 13, 15, 15, 15, 15, 15, 15, 15, 15, 15};

// ---- Gather and scatter of one column group ----

inline bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

// e values from column c0 of each of the p rows (row stride mm values) into
// the work buffer, 8 values (64 bytes) a step, units kept as they are.
template <bool A>
void gather(const float* rows, float* w, int64_t mm, int64_t pr, int64_t e) {
  // Rows land back to back in w, 2*e floats each, through aligned stores, so w must be 16-byte
  // aligned and 2*e a multiple of 16 (e a multiple of 8), or the last step copies past the group.
  for (int64_t j = 0; j < pr; ++j, w += 2 * e) {
    // mm counts complex values, so rows are 2*mm floats apart: for mm = 1024, row 3 starts 6144
    // floats after rows. The aligned path tests only the base, so it relies on even mm keeping
    // every row start 16-byte aligned.
    const float* r = rows + 2 * j * mm;
    for (int64_t c = 0; c < 2 * e; c += 16)
      for (int k = 0; k < 16; k += 4) _mm_store_ps(w + c + k, A ? _mm_load_ps(r + c + k) : _mm_loadu_ps(r + c + k));
  }
}

inline void store4(float* p, __m128 v, bool a) { a ? _mm_store_ps(p, v) : _mm_storeu_ps(p, v); }

// The mirror of gather; convert turns each unit into four interleaved values.
template <bool A>
void scatter(float* rows, const float* w, int64_t mm, int64_t pr, int64_t e, bool convert) {
  // Each step takes one 8-float unit from w with aligned loads, so e must be a multiple of 4.
  for (int64_t j = 0; j < pr; ++j, w += 2 * e) {
    float* r = rows + 2 * j * mm;
    for (int64_t c = 0; c < 2 * e; c += 8) {
      const __m128 re = _mm_load_ps(w + c), im = _mm_load_ps(w + c + 4);
      // The unpacks pair lanes: low gives re0 im0 re1 im1, high gives re2 im2 re3 im3, the unit's
      // four complex values in interleaved order.
      if (convert) {
        store4(r + c, _mm_unpacklo_ps(re, im), A);
        store4(r + c + 4, _mm_unpackhi_ps(re, im), A);
      } else {
        store4(r + c, re, A);
        store4(r + c + 4, im, A);
      }
    }
  }
}

// Units built from four values of the real rows and four of the imaginary
// rows, and back.
template <bool A>
void split_gather(const float* re, const float* im, float* w, int64_t mm, int64_t pr, int64_t e) {
  // Split rows hold one float per value, so row j sits j*mm floats from each base, not 2*j*mm.
  // Each step writes four reals and four imaginaries as one unit at w + 2c, so e must be a
  // multiple of 4.
  for (int64_t j = 0; j < pr; ++j, w += 2 * e) {
    const float* r = re + j * mm;
    const float* i = im + j * mm;
    for (int64_t c = 0; c < e; c += 4) {
      _mm_store_ps(w + 2 * c, A ? _mm_load_ps(r + c) : _mm_loadu_ps(r + c));
      _mm_store_ps(w + 2 * c + 4, A ? _mm_load_ps(i + c) : _mm_loadu_ps(i + c));
    }
  }
}

template <bool A>
void split_scatter(float* re, float* im, const float* w, int64_t mm, int64_t pr, int64_t e) {
  // Undoes split_gather: the first half of each unit goes to the real row and the second half to
  // the imaginary row.
  for (int64_t j = 0; j < pr; ++j, w += 2 * e) {
    float* r = re + j * mm;
    float* i = im + j * mm;
    for (int64_t c = 0; c < e; c += 4) {
      store4(r + c, _mm_load_ps(w + 2 * c), A);
      store4(i + c, _mm_load_ps(w + 2 * c + 4), A);
    }
  }
}

// The four-step path over this variant's quad-split kernels.
using Large = sp::fft::fourstep::Kernels<
    float, SpFftSpecF32, 4, kRowMax, kSplitOrders, kWorkOrders, SPV(sp_fft_twiddles_init_f32),
    SPV(sp_fft_radix4_fwd_cf32), SPV(sp_fft_radix4_inv_cf32), SPV(sp_fft_radix4_fwd_split_f32),
    SPV(sp_fft_radix4_inv_split_f32), SPV(sp_fft_large_fwd_cf32_k2), SPV(sp_fft_large_inv_cf32_k2),
    SPV(sp_fft_large_fwd_cf32_k3), SPV(sp_fft_large_inv_cf32_k3), SPV(sp_scale_f32), SPV(sp_fft_large_fwd_cf32_k4),
    SPV(sp_fft_large_fwd_cf32_k5), SPV(sp_fft_large_fwd_split_f32_k1), SPV(sp_fft_large_fwd_split_f32_k2)>;

namespace fs = sp::fft::fourstep;

}  // namespace

extern "C" {

// depth picks which level of the four-step path is sized; the plain form below asks for level 0.
void SPV(sp_fft_large_size_level_f32)(int32_t order, int32_t depth, int64_t* table_bytes, int64_t* init_bytes,
                                       int64_t* work_bytes) {
  fs::size_level<Large>(order, depth, table_bytes, init_bytes, work_bytes);
}
void SPV(sp_fft_large_size_f32)(int32_t order, int64_t* table_bytes, int64_t* init_bytes, int64_t* work_bytes) {
  SPV(sp_fft_large_size_level_f32)(order, 0, table_bytes, init_bytes, work_bytes);
}

// The trailing scratch pointer is unnamed and never forwarded; init_level builds from block and
// returns the end of what it wrote.
uint8_t* SPV(sp_fft_large_init_level_f32)(SpFftSpecF32* spec, int32_t order, const float* sine, int32_t sine_order,
                                          int32_t depth, uint8_t* block, uint8_t*) {
  return fs::init_level<Large, Tag>(spec, order, sine, sine_order, depth, block);
}
uint8_t* SPV(sp_fft_large_init_f32)(SpFftSpecF32* spec, int32_t order, const float* sine, int32_t sine_order,
                                    uint8_t* block, uint8_t* scratch) {
  return SPV(sp_fft_large_init_level_f32)(spec, order, sine, sine_order, 0, block, scratch);
}

// Interleaved data go in as a float pointer to the first real part with a null imaginary pointer;
// the third flag is false here and true in the split entries.
void SPV(sp_fft_fourstep_fwd_cf32)(const SpFftSpecF32* spec, sp_cf32* rows, int32_t order, int32_t depth,
                                   uint8_t* work) {
  fs::level<Large, false, false>(spec, &rows[0].re, nullptr, order, depth, work);
}
void SPV(sp_fft_fourstep_inv_cf32)(const SpFftSpecF32* spec, sp_cf32* rows, int32_t order, int32_t depth,
                                   uint8_t* work) {
  fs::level<Large, true, false>(spec, &rows[0].re, nullptr, order, depth, work);
}
void SPV(sp_fft_large_fwd_cf32)(const SpFftSpecF32* spec, sp_cf32* data, int32_t order, uint8_t* work) {
  SPV(sp_fft_fourstep_fwd_cf32)(spec, data, order, 0, work);
}
void SPV(sp_fft_large_inv_cf32)(const SpFftSpecF32* spec, sp_cf32* data, int32_t order, uint8_t* work) {
  SPV(sp_fft_fourstep_inv_cf32)(spec, data, order, 0, work);
}

void SPV(sp_fft_fourstep_fwd_split_f32)(const SpFftSpecF32* spec, float* re, float* im, int32_t order, int32_t depth,
                                        uint8_t* work) {
  fs::level<Large, false, true>(spec, re, im, order, depth, work);
}
void SPV(sp_fft_fourstep_inv_split_f32)(const SpFftSpecF32* spec, float* re, float* im, int32_t order, int32_t depth,
                                        uint8_t* work) {
  fs::level<Large, true, true>(spec, re, im, order, depth, work);
}
void SPV(sp_fft_large_fwd_split_f32)(const SpFftSpecF32* spec, float* re, float* im, int32_t order, uint8_t* work) {
  SPV(sp_fft_fourstep_fwd_split_f32)(spec, re, im, order, 0, work);
}
void SPV(sp_fft_large_inv_split_f32)(const SpFftSpecF32* spec, float* re, float* im, int32_t order, uint8_t* work) {
  SPV(sp_fft_fourstep_inv_split_f32)(spec, re, im, order, 0, work);
}

void SPV(sp_fft_large_fwd_cf32_k4)(const float* rows, float* work, int64_t m, int64_t p, int64_t e) {
  if (aligned16(rows))
    gather<true>(rows, work, m, p, e);
  else
    gather<false>(rows, work, m, p, e);
}
// Only convert == 1 writes interleaved values; any other value, nonzero included, keeps quad-split
// units.
void SPV(sp_fft_large_fwd_cf32_k5)(float* rows, const float* work, int64_t m, int64_t p, int64_t e, int32_t convert) {
  if (aligned16(rows))
    scatter<true>(rows, work, m, p, e, convert == 1);
  else
    scatter<false>(rows, work, m, p, e, convert == 1);
}
// Both arrays must be 16-byte aligned for the aligned path; one unaligned base sends the whole
// group through unaligned loads.
void SPV(sp_fft_large_fwd_split_f32_k1)(const float* re, const float* im, float* work, int64_t m, int64_t p,
                                        int64_t e) {
  if (aligned16(re) && aligned16(im))
    split_gather<true>(re, im, work, m, p, e);
  else
    split_gather<false>(re, im, work, m, p, e);
}
void SPV(sp_fft_large_fwd_split_f32_k2)(float* re, float* im, const float* work, int64_t m, int64_t p, int64_t e) {
  if (aligned16(re) && aligned16(im))
    split_scatter<true>(re, im, work, m, p, e);
  else
    split_scatter<false>(re, im, work, m, p, e);
}

}  // extern "C"
