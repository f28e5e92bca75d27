/*
 * Large-order double-precision transforms, built by instantiating the shared four-step template
 * once, as Large, with this variant's two order tables, the pair-split kernels and the four copy
 * routines defined below. Every exported entry only forwards to fs::size_level, fs::init_level or
 * fs::level. The plain entries pass depth 0 and the fourstep entries pass the caller's depth.
 * Complex entries hand over interleaved data as doubles with a null imaginary pointer and the last
 * template flag false, while split entries pass both arrays with it true.
 */
#include "sp/v1/variant.h"
// Large-order double-precision transforms: the shared four-step path over
// this variant's pair-split kernels.
#include "sp/v1/fft_f64_large.h"

#include "sp/v1/fft_f64_kernels.h"
#include "sp/v1/fft_fourstep.h"

extern "C" {
// Split-order table handed to Large; of its 22 entries the first six are zero and none exceeds 8.
const int32_t SPV(SpFftSplitOrders64)[22] = {0, 0, 0, 0, 0, 0, 3, 4, 4, 4, 6, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8};
// Work-order table handed to Large with the split orders; no entry exceeds 14, the same order
// Large takes as the direct kernels' limit.
const int32_t SPV(SpFftWorkOrders64)[22] = {0, 0, 0, 0, 0, 0, 8, 10, 10, 10, 13, 13, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14};
}  // extern "C"

namespace {

// Keeps this variant's instantiations of shared templates apart.
struct Tag {};

// The four-step path over this variant's pair-split kernels; rows of up to
// 2^14 values run the direct kernels.
using Large = sp::fft::fourstep::Kernels<
    double, SpFftSpecF64, 2, 14, SPV(SpFftSplitOrders64), SPV(SpFftWorkOrders64), SPV(sp_fft_twiddles_init_f64),
    SPV(sp_fft_radix4_fwd_cf64_copy2), SPV(sp_fft_radix4_inv_cf64_copy2), SPV(sp_fft_radix4_fwd_split_f64_copy2),
    SPV(sp_fft_radix4_inv_split_f64_copy2), SPV(sp_fft_large_fwd_cf64_k2), SPV(sp_fft_large_inv_cf64_k2),
    SPV(sp_fft_large_fwd_cf64_k3), SPV(sp_fft_large_inv_cf64_k3), SPV(sp_scale_f64), SPV(sp_fft_large_fwd_cf64_k4),
    SPV(sp_fft_large_fwd_cf64_k5), SPV(sp_interleave_rows2_f64), SPV(sp_deinterleave_rows2_f64)>;

namespace fs = sp::fft::fourstep;

// Address of the first real part, so an sp_cf64 array reaches the template as one flat run of
// doubles.
inline double* dl(sp_cf64* p) { return &p[0].re; }

}  // namespace

extern "C" {

// The level form at depth 0; both fill table, init and work through the same template.
void SPV(sp_fft_large_size_f64)(int32_t order, int64_t* table, int64_t* init, int64_t* work) {
  fs::size_level<Large>(order, 0, table, init, work);
}
void SPV(sp_fft_large_size_level_f64)(int32_t order, int32_t depth, int64_t* table, int64_t* init, int64_t* work) {
  fs::size_level<Large>(order, depth, table, init, work);
}
// The trailing pointer is never read, and the result is whatever init_level returns for depth 0.
uint8_t* SPV(sp_fft_large_init_f64)(SpFftSpecF64* spec, int32_t order, const double* sine, int32_t sine_order,
                                    uint8_t* block, uint8_t*) {
  return fs::init_level<Large, Tag>(spec, order, sine, sine_order, 0, block);
}
uint8_t* SPV(sp_fft_large_init_level_f64)(SpFftSpecF64* spec, int32_t order, const double* sine, int32_t sine_order,
                                          int32_t depth, uint8_t* block, uint8_t*) {
  return fs::init_level<Large, Tag>(spec, order, sine, sine_order, depth, block);
}

// Transforms data in place with work as scratch; the inverse entry differs only in the first
// template flag.
void SPV(sp_fft_large_fwd_cf64)(const SpFftSpecF64* spec, sp_cf64* data, int32_t order, uint8_t* work) {
  fs::level<Large, false, false>(spec, dl(data), nullptr, order, 0, work);
}
void SPV(sp_fft_large_inv_cf64)(const SpFftSpecF64* spec, sp_cf64* data, int32_t order, uint8_t* work) {
  fs::level<Large, true, false>(spec, dl(data), nullptr, order, 0, work);
}
// The same path at the caller's depth instead of 0.
void SPV(sp_fft_fourstep_fwd_cf64)(const SpFftSpecF64* spec, sp_cf64* rows, int32_t order, int32_t depth,
                                   uint8_t* work) {
  fs::level<Large, false, false>(spec, dl(rows), nullptr, order, depth, work);
}
void SPV(sp_fft_fourstep_inv_cf64)(const SpFftSpecF64* spec, sp_cf64* rows, int32_t order, int32_t depth,
                                   uint8_t* work) {
  fs::level<Large, true, false>(spec, dl(rows), nullptr, order, depth, work);
}
// Split arrays: im goes in as the second array and the split flag is true.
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

// Exported so Large can take it as a kernel parameter; it instantiates the shared gather copy with
// 2.
void SPV(sp_fft_large_fwd_cf64_k4)(const double* rows, double* work, int64_t m, int64_t p, int64_t e) {
  fs::copy_gather<double, 2>(rows, work, m, p, e);
}
// convert passes through unchanged to the scatter copy.
void SPV(sp_fft_large_fwd_cf64_k5)(double* rows, const double* work, int64_t m, int64_t p, int64_t e,
                                   int32_t convert) {
  fs::copy_scatter<double, 2>(rows, work, m, p, e, convert);
}
// Split form of the gather: separate real and imaginary arrays into the shared work buffer.
void SPV(sp_interleave_rows2_f64)(const double* re, const double* im, double* work, int64_t m, int64_t p,
                                  int64_t e) {
  fs::copy_gather_split<double, 2>(re, im, work, m, p, e);
}
// Split form of the scatter, from work back to the two arrays.
void SPV(sp_deinterleave_rows2_f64)(double* re, double* im, const double* work, int64_t m, int64_t p, int64_t e) {
  fs::copy_scatter_split<double, 2>(re, im, work, m, p, e);
}

}  // extern "C"
