#include "sp/v1/variant.h"
// Large-order single-precision transforms of the processor variants: a
// four-step decomposition on data the driver has put in bit-reversed order.
// The N values are a P x M matrix (P = 2^p rows of M = 2^m values); each row
// holds the bit-reversed M-point sequence of one decimation, so the direct
// radix-4 kernel turns it into that sequence's transform (left in the
// quad-split layout), and the column stages finish the last p levels of the
// decimation-in-time transform on groups of e columns gathered into the work
// buffer. The column twiddles of each group are laid out per level in the
// order the stages read them, so no index or angle is computed while
// transforming. A row order above the direct limit makes the row a level of
// its own (never more than two levels).
#include "sp/v1/fft_f32_large.h"

#include <emmintrin.h>

#include <cstring>

#include "sp/fft/fft_kernels.h"
#include "sp/fft/fft_spec.h"
#include "sp/v1/fft_f32_kernels.h"

namespace {

struct Tag {};

// Largest row order transformed by one direct kernel.
constexpr int32_t kRowMax = SP_VARIANT == 1 ? 16 : 17;

// First-factor order p and work order w by transform order (from 9); the
// entries below 17 are not used here.
const int32_t kSplitOrders[22] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 4, 4, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8};
const int32_t kWorkOrders[22] = {0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 10, 10, 13, 15, 15, 15, 15, 15, 15, 15, 15, 15};

int32_t split_order(int32_t n) { return kSplitOrders[n - 9]; }
int32_t work_order(int32_t n) { return kWorkOrders[n - 9]; }

// Column stage radices for p bits, taken from the low end: radix 4 when
// exactly 2 or 4 bits remain, radix 8 otherwise.
struct ColPlan {
  int32_t count;
  int32_t bits[4];
};
ColPlan col_plan(int32_t p) {
  ColPlan c{};
  while (p > 0) {
    const int32_t s = p == 2 || p == 4 ? 2 : 3;
    c.bits[c.count++] = s;
    p -= s;
  }
  return c;
}

using Spec = SpFftSpecF32;

float* level_table(const Spec* s, int32_t depth) { return &s->level_kernel[depth][0].re; }

// ---- Sizes and tables ----

void size_level(int32_t n, int64_t* table, int64_t* work) {
  const int32_t p = split_order(n), w = work_order(n), m = n - p;
  if (m <= kRowMax) {
    *table = (int64_t{8} << m) + 16;
    *work = int64_t{8} << m;
  } else {
    size_level(m, table, work);
  }
  *table += int64_t{8} << n;
  if (*work < (int64_t{8} << w)) *work = int64_t{8} << w;
}

uint8_t* init_level(Spec* s, int32_t n, const float* sine, int32_t a, int32_t depth, uint8_t* at) {
  const int32_t p = split_order(n), w = work_order(n), m = n - p;
  const int64_t mm = int64_t{1} << m, e = int64_t{1} << (w - p);
  uint8_t* end;
  if (m <= kRowMax) {
    s->twiddles = reinterpret_cast<sp_cf32*>(at);
    end = SPV(sp_fft_twiddles_init_f32)(m, sine, a, at);
    s->work_bytes = static_cast<int32_t>(int64_t{8} << m);
  } else {
    end = init_level(s, m, sine, a, depth + 1, at);
  }
  s->level_kernel[depth] = reinterpret_cast<sp_cf32*>(end);
  float* t = reinterpret_cast<float*>(end);
  const ColPlan plan = col_plan(p);
  for (int64_t c0 = 0; c0 < mm; c0 += e) {
    int32_t r = m;
    for (int32_t st = 0; st < plan.count; ++st) {
      const int32_t sb = plan.bits[st];
      const int64_t radix = int64_t{1} << sb, g = e << (r - m);
      const int64_t q4 = (int64_t{1} << (r + sb)) / 4, stride = int64_t{1} << (a - r - sb);
      for (int64_t i = 0; i < g; i += 4) {
        for (int64_t q = 1; q < radix; ++q, t += 8) {
          for (int64_t l = 0; l < 4; ++l) {
            const int64_t pos = i + l, k = (pos / e) * mm + c0 + pos % e;
            const sp_cf32 v = sp::fft::twiddle_at<float, Tag>(sine, stride, q4, q * k);
            t[l] = v.re;
            t[4 + l] = v.im;
          }
        }
      }
      r += sb;
    }
  }
  const int64_t need = int64_t{8} << w;
  if (s->work_bytes < need) s->work_bytes = static_cast<int32_t>(need);
  return end + (int64_t{8} << n);
}

// ---- Gather and scatter of one column group ----

inline bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

// e values from column c0 of each of the p rows (row stride mm values) into
// the work buffer, 8 values (64 bytes) a step, units kept as they are.
template <bool A>
void gather(const float* rows, float* w, int64_t mm, int64_t pr, int64_t e) {
  for (int64_t j = 0; j < pr; ++j, w += 2 * e) {
    const float* r = rows + 2 * j * mm;
    for (int64_t c = 0; c < 2 * e; c += 16)
      for (int k = 0; k < 16; k += 4) _mm_store_ps(w + c + k, A ? _mm_load_ps(r + c + k) : _mm_loadu_ps(r + c + k));
  }
}

inline void store4(float* p, __m128 v, bool a) { a ? _mm_store_ps(p, v) : _mm_storeu_ps(p, v); }

// The mirror of gather; convert turns each unit into four interleaved values.
template <bool A>
void scatter(float* rows, const float* w, int64_t mm, int64_t pr, int64_t e, bool convert) {
  for (int64_t j = 0; j < pr; ++j, w += 2 * e) {
    float* r = rows + 2 * j * mm;
    for (int64_t c = 0; c < 2 * e; c += 8) {
      const __m128 re = _mm_load_ps(w + c), im = _mm_load_ps(w + c + 4);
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
  for (int64_t j = 0; j < pr; ++j, w += 2 * e) {
    float* r = re + j * mm;
    float* i = im + j * mm;
    for (int64_t c = 0; c < e; c += 4) {
      store4(r + c, _mm_load_ps(w + 2 * c), A);
      store4(i + c, _mm_load_ps(w + 2 * c + 4), A);
    }
  }
}

// The column stages of one group on the work buffer (pr x e positions);
// returns where the next group's twiddles start.
template <bool Inv>
const float* columns(float* w, int64_t pr, int64_t e, int32_t p, const float* t) {
  const ColPlan plan = col_plan(p);
  int64_t g = e;
  for (int32_t st = 0; st < plan.count; ++st) {
    const int64_t radix = int64_t{1} << plan.bits[st];
    const int64_t groups = pr * e / (radix * g);
    if (radix == 4) {
      if (Inv)
        SPV(sp_fft_large_inv_cf32_k2)(w, w, g, groups, t);
      else
        SPV(sp_fft_large_fwd_cf32_k2)(w, w, g, groups, t);
    } else {
      if (Inv)
        SPV(sp_fft_large_inv_cf32_k3)(w, g, groups, t);
      else
        SPV(sp_fft_large_fwd_cf32_k3)(w, g, groups, t);
    }
    t += 2 * g * (radix - 1);
    g *= radix;
  }
  return t;
}

// ---- The levels ----

template <bool Inv>
void level_cx(const Spec* s, float* data, int32_t n, int32_t depth, uint8_t* work) {
  const int32_t p = split_order(n), m = n - p;
  const int64_t mm = int64_t{1} << m, pr = int64_t{1} << p, e = int64_t{1} << (work_order(n) - p);
  const bool scaled = (Inv ? s->inv_scaled : s->fwd_scaled) == 1;
  for (int64_t j = 0; j < pr; ++j) {
    float* row = data + 2 * j * mm;
    if (m > kRowMax) {
      level_cx<Inv>(s, row, m, depth + 1, work);
      continue;
    }
    sp_cf32* rc = reinterpret_cast<sp_cf32*>(row);
    if (Inv)
      SPV(sp_fft_radix4_inv_cf32)(rc, static_cast<int32_t>(mm), &s->twiddles[0].re, work, 0);
    else
      SPV(sp_fft_radix4_fwd_cf32)(rc, static_cast<int32_t>(mm), &s->twiddles[0].re, work, 0);
    if (scaled) SPV(sp_scale_f32)(row, 2 * mm, s->factor);
  }
  float* w = reinterpret_cast<float*>(work);
  const float* t = level_table(s, depth);
  for (int64_t c0 = 0; c0 < mm; c0 += e) {
    SPV(sp_fft_large_fwd_cf32_k4)(data + 2 * c0, w, mm, pr, e);
    t = columns<Inv>(w, pr, e, p, t);
    SPV(sp_fft_large_fwd_cf32_k5)(data + 2 * c0, w, mm, pr, e, depth == 0 ? 1 : 0);
  }
}

template <bool Inv>
void level_split(const Spec* s, float* re, float* im, int32_t n, int32_t depth, uint8_t* work) {
  const int32_t p = split_order(n), m = n - p;
  const int64_t mm = int64_t{1} << m, pr = int64_t{1} << p, e = int64_t{1} << (work_order(n) - p);
  const bool scaled = (Inv ? s->inv_scaled : s->fwd_scaled) == 1;
  for (int64_t j = 0; j < pr; ++j) {
    float* r = re + j * mm;
    float* i = im + j * mm;
    if (m > kRowMax) {
      level_split<Inv>(s, r, i, m, depth + 1, work);
      continue;
    }
    if (Inv)
      SPV(sp_fft_radix4_inv_split_f32)(r, i, static_cast<int32_t>(mm), &s->twiddles[0].re, work);
    else
      SPV(sp_fft_radix4_fwd_split_f32)(r, i, static_cast<int32_t>(mm), &s->twiddles[0].re, work);
    if (scaled) {
      SPV(sp_scale_f32)(r, mm, s->factor);
      SPV(sp_scale_f32)(i, mm, s->factor);
    }
  }
  float* w = reinterpret_cast<float*>(work);
  const float* t = level_table(s, depth);
  for (int64_t c0 = 0; c0 < mm; c0 += e) {
    SPV(sp_fft_large_fwd_split_f32_k1)(re + c0, im + c0, w, mm, pr, e);
    t = columns<Inv>(w, pr, e, p, t);
    SPV(sp_fft_large_fwd_split_f32_k2)(re + c0, im + c0, w, mm, pr, e);
  }
}

}  // namespace

extern "C" {

void SPV(sp_fft_large_size_level_f32)(int32_t order, int32_t, int64_t* table_bytes, int64_t* init_bytes,
                                       int64_t* work_bytes) {
  size_level(order, table_bytes, work_bytes);
  *init_bytes = 0;
}
void SPV(sp_fft_large_size_f32)(int32_t order, int64_t* table_bytes, int64_t* init_bytes, int64_t* work_bytes) {
  SPV(sp_fft_large_size_level_f32)(order, 0, table_bytes, init_bytes, work_bytes);
}

uint8_t* SPV(sp_fft_large_init_level_f32)(SpFftSpecF32* spec, int32_t order, const float* sine, int32_t sine_order,
                                          int32_t depth, uint8_t* block, uint8_t*) {
  return init_level(spec, order, sine, sine_order, depth, block);
}
uint8_t* SPV(sp_fft_large_init_f32)(SpFftSpecF32* spec, int32_t order, const float* sine, int32_t sine_order,
                                    uint8_t* block, uint8_t* scratch) {
  return SPV(sp_fft_large_init_level_f32)(spec, order, sine, sine_order, 0, block, scratch);
}

void SPV(sp_fft_fourstep_fwd_cf32)(const SpFftSpecF32* spec, sp_cf32* rows, int32_t order, int32_t depth,
                                   uint8_t* work) {
  level_cx<false>(spec, &rows[0].re, order, depth, work);
}
void SPV(sp_fft_fourstep_inv_cf32)(const SpFftSpecF32* spec, sp_cf32* rows, int32_t order, int32_t depth,
                                   uint8_t* work) {
  level_cx<true>(spec, &rows[0].re, order, depth, work);
}
void SPV(sp_fft_large_fwd_cf32)(const SpFftSpecF32* spec, sp_cf32* data, int32_t order, uint8_t* work) {
  SPV(sp_fft_fourstep_fwd_cf32)(spec, data, order, 0, work);
}
void SPV(sp_fft_large_inv_cf32)(const SpFftSpecF32* spec, sp_cf32* data, int32_t order, uint8_t* work) {
  SPV(sp_fft_fourstep_inv_cf32)(spec, data, order, 0, work);
}

void SPV(sp_fft_fourstep_fwd_split_f32)(const SpFftSpecF32* spec, float* re, float* im, int32_t order, int32_t depth,
                                        uint8_t* work) {
  level_split<false>(spec, re, im, order, depth, work);
}
void SPV(sp_fft_fourstep_inv_split_f32)(const SpFftSpecF32* spec, float* re, float* im, int32_t order, int32_t depth,
                                        uint8_t* work) {
  level_split<true>(spec, re, im, order, depth, work);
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
void SPV(sp_fft_large_fwd_cf32_k5)(float* rows, const float* work, int64_t m, int64_t p, int64_t e, int32_t convert) {
  if (aligned16(rows))
    scatter<true>(rows, work, m, p, e, convert == 1);
  else
    scatter<false>(rows, work, m, p, e, convert == 1);
}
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
