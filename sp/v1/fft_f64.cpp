/*
 * Fills the Traits struct with the double-precision constants, allocators, table builders and
 * kernel adapters that the shared drivers call. It then expands SP_FFT_FLOAT_ENTRIES over it to
 * emit this variant's exported entries. Most members forward one to one to variant-named
 * functions. The adapters reorder arguments, pass twiddle and real-step tables as double pointers
 * through dl, and add the spec's bit-reversal table.
 */
#include "sp/v1/variant.h"
// Double-precision transforms of the processor variants: the shared drivers
// (sp/fft/fft_driver.h) over this variant's traits. Complex orders up to 14
// run the driver kernels (the first stage reads through the index
// bit-reversal table); above, the permutation and the four-step path.
#include "sp/v1/fft_f64.h"

#include <cmath>

#include "sp/core/sp_dispatch.h"
#include "sp/fft/fft_driver.h"
#include "sp/v1/fft_f32_kernels.h"
#include "sp/v1/fft_f64_kernels.h"
#include "sp/v1/fft_small.h"
#include "sp/v1/fft_f64_large.h"
#include "sp/v1/memory.h"
#include "sp/v1/sine_table.h"

namespace {

using T = double;
using Spec = SpFftSpecF64;
using C = sp_cf64;

// Views a complex array as doubles starting at its first real part, the form in which the kernels
// take tables stored as sp_cf64.
inline const double* dl(const sp_cf64* p) { return &p[0].re; }
inline double* dl(sp_cf64* p) { return &p[0].re; }

struct Traits {
  using T = double;
  using Spec = SpFftSpecF64;
  static constexpr int32_t kVariant = SP_VARIANT;
  static constexpr int32_t kCx = SP_FFT_KIND_CF64, kSplit = SP_FFT_KIND_SPLIT_F64, kReal = SP_FFT_KIND_REAL_F64;
  static constexpr int32_t kDirect = 14;  // largest complex order of the driver kernels
  static constexpr int32_t kFused = 14;   // they read through the bit reversal themselves
  static constexpr int32_t kHeader = SP_FFT_SPEC_F64_HEADER;
  // The byte count is int32, so every block requested here must stay below 2^31 bytes.
  static uint8_t* alloc(int32_t bytes) { return SPV(sp_malloc_u8)(bytes); }
  static void release(void* p) { SPV(sp_free_aligned)(p); }
  template <int Kind>
  static void small(int32_t i, const T* s0, const T* s1, T* d0, T* d1, T f) {
    // Bit 2 of i becomes small_run's flag: i = 5 gives true and i = 3 gives false.
    sp::fft::small_run<Kind>(SPV(SpFftSmallKernels64)[i], (i & 4) != 0, s0, s1, d0, d1, f);
  }
  static double factor_n(int64_t n) { return 1.0 / static_cast<double>(n); }
  // For n = 1024, factor_n gives 1/1024 and factor_sqrt gives 1/32.
  static double factor_sqrt(int64_t n) { return 1.0 / std::sqrt(static_cast<double>(n)); }
  static uint8_t* sine(int32_t order, void* buf) { return SPV(sp_sine_table_f64)(order, buf); }
  // Reserves N/4 + 1 doubles rounded up to 16 bytes: order 10 gives 8*256 + 23 = 2071, masked to
  // 2064 = 2048 + 16; orders 0 and 1 still get 16.
  static int64_t sine_bytes(int32_t order) { return (8 * ((int64_t{1} << order) / 4) + 23) & ~int64_t{15}; }
  // N + 1 complex values reserved for the table, a working area of N.
  static int64_t direct_twiddle_bytes(int32_t m) { return 16 * ((int64_t{1} << m) + 1); }
  // One complex double (16 bytes) per point: order 14 needs 262144 bytes.
  static int64_t direct_work(int32_t m) { return 16 * (int64_t{1} << m); }
  static uint8_t* bitrev_init(int32_t m, void* p) { return SPV(sp_bitrev_index_table_init)(m, p); }
  static uint8_t* twiddles(int32_t m, const T* sine, int32_t so, uint8_t* out) {
    return SPV(sp_fft_twiddles_init_f64)(m, sine, so, out);
  }
  static uint8_t* real_fwd_tw(int32_t order, const T* sine, uint8_t* out) {
    return SPV(sp_fft_real_fwd_twiddles_f64)(order, sine, out);
  }
  static uint8_t* real_inv_tw(int32_t order, const T* sine, uint8_t* out) {
    return SPV(sp_fft_real_inv_twiddles_f64)(order, sine, out);
  }
  static void tables_size(int32_t m, int64_t* s, int64_t* i, int64_t* w) { SPV(sp_fft_tables_size_f64)(m, s, i, w); }
  static SpStatus tables_alloc(Spec* sp, int32_t m, const T* sine, int32_t so) {
    return SPV(sp_fft_tables_alloc_f64)(sp, m, sine, so);
  }
  static uint8_t* tables_init(Spec* sp, int32_t m, const T* sine, int32_t so, uint8_t* area, uint8_t* scratch) {
    return SPV(sp_fft_tables_init_f64)(sp, m, sine, so, area, scratch);
  }
  static void large_size(int32_t m, int64_t* s, int64_t* i, int64_t* w) { SPV(sp_fft_large_size_f64)(m, s, i, w); }
  static uint8_t* large_init(Spec* sp, int32_t m, const T* sine, int32_t so, uint8_t* area, uint8_t* scratch) {
    return SPV(sp_fft_large_init_f64)(sp, m, sine, so, area, scratch);
  }
  template <bool Inv>
  static void large_cx(const Spec* sp, C* d, int32_t m, uint8_t* w) {
    if (Inv)
      SPV(sp_fft_large_inv_cf64)(sp, d, m, w);
    else
      SPV(sp_fft_large_fwd_cf64)(sp, d, m, w);
  }
  template <bool Inv>
  static void large_split(const Spec* sp, T* re, T* im, int32_t m, uint8_t* w) {
    if (Inv)
      SPV(sp_fft_large_inv_split_f64)(sp, re, im, m, w);
    else
      SPV(sp_fft_large_fwd_split_f64)(sp, re, im, m, w);
  }
  // The e16 forms move 16-byte elements, one sp_cf64 each; the e8 forms below move 8-byte
  // elements, single doubles.
  static void bitrev_cx_inplace(void* d, int32_t n, const int32_t* t) { SPV(sp_bitrev_inplace_e16)(d, n, t); }
  static void bitrev_cx_copy(const void* s, void* d, int32_t n, const int32_t* t) {
    SPV(sp_bitrev_copy_e16)(s, d, n, t);
  }
  static void bitrev_el_inplace(void* d, int32_t n, const int32_t* t) { SPV(sp_bitrev_inplace_e8_copy3)(d, n, t); }
  static void bitrev_el_copy(const void* s, void* d, int32_t n, const int32_t* t) {
    SPV(sp_bitrev_copy_e8_copy3)(s, d, n, t);
  }
  static void scale_n(T* d, int64_t n, T f) { SPV(sp_scale_f64)(d, n, f); }
  template <bool Inv>
  static void fused_cx_k(const Spec* sp, const C* src, C* dst, int32_t n, uint8_t* w) {
    // The fused slot is filled by the f64 radix-4 kernels, which receive the twiddles as doubles
    // and the spec's bitrev table to read through.
    if (Inv)
      SPV(sp_fft_radix4_inv_cf64)(src, dst, n, dl(sp->twiddles), sp->bitrev, w);
    else
      SPV(sp_fft_radix4_fwd_cf64)(src, dst, n, dl(sp->twiddles), sp->bitrev, w);
  }
  template <bool Inv>
  static void fused_split_k(const Spec* sp, const T* sr, const T* si, T* dr, T* di, int32_t n, uint8_t* w) {
    if (Inv)
      SPV(sp_fft_radix4_inv_split_f64)(sr, si, dr, di, n, dl(sp->twiddles), sp->bitrev, w);
    else
      SPV(sp_fft_radix4_fwd_split_f64)(sr, si, dr, di, n, dl(sp->twiddles), sp->bitrev, w);
  }
  // Every direct order reads through the bit reversal: never reached.
  template <bool Inv>
  static void radix4_cx_k(const Spec*, C*, int32_t, uint8_t*) {}
  template <bool Inv>
  static void radix4_split_k(const Spec*, T*, T*, int32_t, uint8_t*) {}
  // The forward real step passes kase 1 with the real_fwd table; pre below passes -1 with the
  // real_inv table.
  static void post(C* z, int32_t mm, const Spec* sp) { SPV(sp_fft_real_post_f64)(dl(z), mm, 1, dl(sp->real_fwd)); }
  static void pre(const C* x, C* z, int32_t mm, const Spec* sp) {
    SPV(sp_fft_real_pre_f64)(dl(x), dl(z), mm, -1, dl(sp->real_inv));
  }
};

using Fm = Traits;

}  // namespace

extern "C" {

// SP_FFT_FLOAT_ENTRIES names each entry through this macro, here SPV, so each variant build
// exports its own set.
#define SP_FFT_VARIANT_NAME(name) SPV(name)
SP_FFT_FLOAT_ENTRIES(Fm, T, C, Spec, cf64, f64, SP_FFT_KIND_CF64, SP_FFT_KIND_SPLIT_F64, SP_FFT_KIND_REAL_F64,
                     SP_FFT_VARIANT_NAME)

}  // extern "C"
