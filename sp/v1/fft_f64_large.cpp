#include "sp/v1/variant.h"
// Large-order double-precision transforms: the shared four-step path over
// this variant's pair-split kernels.
#include "sp/v1/fft_f64_large.h"

#include "sp/v1/fft_f64_kernels.h"
#include "sp/v1/fft_fourstep.h"

extern "C" {
const int32_t SPV(SpFftSplitOrders64)[22] = {0, 0, 0, 0, 0, 0, 3, 4, 4, 4, 6, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8};
const int32_t SPV(SpFftWorkOrders64)[22] = {0, 0, 0, 0, 0, 0, 8, 10, 10, 10, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14};
}  // extern "C"

namespace {

// Keeps this variant's instantiations of shared templates apart.
struct Tag {};

struct Large {
  using T = double;
  using Spec = SpFftSpecF64;
  static constexpr int64_t kLanes = 2;
  static constexpr int32_t kRowMax = 14;
  static int32_t split_order(int32_t n) { return SPV(SpFftSplitOrders64)[n - 9]; }
  static int32_t work_order(int32_t n) { return SPV(SpFftWorkOrders64)[n - 9]; }
  static int64_t direct_table_bytes(int32_t m) { return 16 * ((int64_t{1} << m) + 1); }
  static int64_t direct_work_bytes(int32_t m) { return 16 * (int64_t{1} << m); }
  static uint8_t* direct_twiddles(int32_t m, const T* sine, int32_t so, uint8_t* out) {
    return SPV(sp_fft_twiddles_init_f64)(m, sine, so, out);
  }
  template <bool Inv>
  static void row_cx(T* row, int64_t m, const T* tw, uint8_t* work) {
    sp_cf64* r = reinterpret_cast<sp_cf64*>(row);
    const int32_t n = static_cast<int32_t>(m);  // at most 2^14
    if (Inv)
      SPV(sp_fft_radix4_inv_cf64_copy2)(r, n, tw, work, 0);
    else
      SPV(sp_fft_radix4_fwd_cf64_copy2)(r, n, tw, work, 0);
  }
  template <bool Inv>
  static void row_split(T* re, T* im, int64_t m, const T* tw, uint8_t* work) {
    const int32_t n = static_cast<int32_t>(m);
    if (Inv)
      SPV(sp_fft_radix4_inv_split_f64_copy2)(re, im, n, tw, work);
    else
      SPV(sp_fft_radix4_fwd_split_f64_copy2)(re, im, n, tw, work);
  }
  template <bool Inv>
  static void column_stage(int32_t radix, T* w, int64_t positions, int64_t g, const T* tw) {
    if (radix == 4) {
      if (Inv)
        SPV(sp_fft_large_inv_cf64_k2)(w, w, g, positions / (4 * g), tw);
      else
        SPV(sp_fft_large_fwd_cf64_k2)(w, w, g, positions / (4 * g), tw);
    } else {
      if (Inv)
        SPV(sp_fft_large_inv_cf64_k3)(w, g, positions / (8 * g), tw);
      else
        SPV(sp_fft_large_fwd_cf64_k3)(w, g, positions / (8 * g), tw);
    }
  }
  static void scale(T* d, int64_t count, T f) { SPV(sp_scale_f64)(d, count, f); }
};

namespace fs = sp::fft::fourstep;

inline double* dl(sp_cf64* p) { return &p[0].re; }

}  // namespace

extern "C" {

void SPV(sp_fft_large_size_f64)(int32_t order, int64_t* table, int64_t* init, int64_t* work) {
  fs::size_level<Large>(order, 0, table, init, work);
}
void SPV(sp_fft_large_size_level_f64)(int32_t order, int32_t depth, int64_t* table, int64_t* init, int64_t* work) {
  fs::size_level<Large>(order, depth, table, init, work);
}
uint8_t* SPV(sp_fft_large_init_f64)(SpFftSpecF64* spec, int32_t order, const double* sine, int32_t sine_order,
                                    uint8_t* block, uint8_t*) {
  return fs::init_level<Large, Tag>(spec, order, sine, sine_order, 0, block);
}
uint8_t* SPV(sp_fft_large_init_level_f64)(SpFftSpecF64* spec, int32_t order, const double* sine, int32_t sine_order,
                                          int32_t depth, uint8_t* block, uint8_t*) {
  return fs::init_level<Large, Tag>(spec, order, sine, sine_order, depth, block);
}

void SPV(sp_fft_large_fwd_cf64)(const SpFftSpecF64* spec, sp_cf64* data, int32_t order, uint8_t* work) {
  fs::level<Large, false, false>(spec, dl(data), nullptr, order, 0, work);
}
void SPV(sp_fft_large_inv_cf64)(const SpFftSpecF64* spec, sp_cf64* data, int32_t order, uint8_t* work) {
  fs::level<Large, true, false>(spec, dl(data), nullptr, order, 0, work);
}
void SPV(sp_fft_fourstep_fwd_cf64)(const SpFftSpecF64* spec, sp_cf64* rows, int32_t order, int32_t depth,
                                   uint8_t* work) {
  fs::level<Large, false, false>(spec, dl(rows), nullptr, order, depth, work);
}
void SPV(sp_fft_fourstep_inv_cf64)(const SpFftSpecF64* spec, sp_cf64* rows, int32_t order, int32_t depth,
                                   uint8_t* work) {
  fs::level<Large, true, false>(spec, dl(rows), nullptr, order, depth, work);
}
void SPV(sp_fft_large_fwd_split_f64)(const SpFftSpecF64* spec, double* re, double* im, int32_t order, uint8_t* work) {
  fs::level<Large, false, true>(spec, re, im, order, 0, work);
}
void SPV(sp_fft_large_inv_split_f64)(const SpFftSpecF64* spec, double* re, double* im, int32_t order, uint8_t* work) {
  fs::level<Large, true, true>(spec, re, im, order, 0, work);
}
void SPV(sp_fft_fourstep_fwd_split_f64)(const SpFftSpecF64* spec, double* re, double* im, int32_t order,
                                        int32_t depth, uint8_t* work) {
  fs::level<Large, false, true>(spec, re, im, order, depth, work);
}
void SPV(sp_fft_fourstep_inv_split_f64)(const SpFftSpecF64* spec, double* re, double* im, int32_t order,
                                        int32_t depth, uint8_t* work) {
  fs::level<Large, true, true>(spec, re, im, order, depth, work);
}

void SPV(sp_fft_large_fwd_cf64_k4)(const double* rows, double* work, int64_t m, int64_t p, int64_t e, int64_t c0) {
  fs::gather<Large>(rows, work, m, p, e, c0);
}
void SPV(sp_fft_large_fwd_cf64_k5)(double* rows, const double* work, int64_t m, int64_t p, int64_t e, int64_t c0,
                                   int32_t convert) {
  fs::scatter<Large>(rows, work, m, p, e, c0, convert == 1);
}
void SPV(sp_interleave_rows2_f64)(const double* re, const double* im, double* work, int64_t m, int64_t p, int64_t e,
                                  int64_t c0) {
  fs::gather_split<Large>(re, im, work, m, p, e, c0);
}
void SPV(sp_deinterleave_rows2_f64)(double* re, double* im, const double* work, int64_t m, int64_t p, int64_t e,
                                    int64_t c0) {
  fs::scatter_split<Large>(re, im, work, m, p, e, c0);
}

}  // extern "C"
