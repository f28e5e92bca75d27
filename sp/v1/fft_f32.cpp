/*
 * Adapts the shared single-precision transform drivers to this processor variant. Traits gathers,
 * as static members, the variant's allocator, table sizes and builders, permutation routines and
 * kernels; each member forwards to the SPV-named function of this variant. The entry macro at the
 * end expands the drivers over Traits (aliased Fm) and names every exported entry through SPV, so
 * one source yields a separate set of entries per variant. Members that need twiddles read them
 * from the spec as flat float pointers via fl, and choose forward or inverse at compile time
 * through their Inv parameter.
 */
#include "sp/v1/variant.h"
// Single-precision transforms of the processor variants: the shared drivers
// (sp/fft/fft_driver.h) over this variant's traits. Direct tables up to
// complex order 16 (variant 2: 17), fused kernels below that order, the
// permutation and the radix-4 kernel at it, and above it the permutation and
// the variant's four-step path.
#include "sp/v1/fft_f32.h"

#include "sp/core/sp_dispatch.h"
#include "sp/fft/fft_driver.h"
#include "sp/v1/fft_f32_kernels.h"
#include "sp/v1/fft_small.h"
#include "sp/v1/fft_f32_large.h"
#include "sp/v1/sine_table.h"

namespace {

using T = float;
using Spec = SpFftSpecF32;
using C = sp_cf32;

// Views an array of complex values as interleaved floats, re then im, starting at the first
// element's real part.
inline const float* fl(const sp_cf32* p) { return &p[0].re; }

// Compile-time policy the drivers are instantiated with; it holds no state, so every member is
// static.
struct Traits {
  using T = float;
  using Spec = SpFftSpecF32;
  static constexpr int32_t kVariant = SP_VARIANT;
  static constexpr int32_t kCx = SP_FFT_KIND_CF32, kSplit = SP_FFT_KIND_SPLIT_F32, kReal = SP_FFT_KIND_REAL_F32;
  // With variant 1 this is 16, so the fused kernels cover orders up to kFused = 15; with variant 2
  // the limits are 17 and 16.
  static constexpr int32_t kDirect = SP_VARIANT == 1 ? 16 : 17;  // largest order with direct tables
  static constexpr int32_t kFused = kDirect - 1;                  // largest order of the fused kernels
  static constexpr int32_t kHeader = SP_FFT_SPEC_F32_HEADER;
  static uint8_t* alloc(int32_t bytes) { return SPV(sp_malloc_u8)(bytes); }
  static void release(void* p) {
    // A null pointer is ignored, so callers may release a table that was never allocated.
    if (p != nullptr) SPV(sp_free_aligned)(p);
  }
  template <int Kind>
  static void small(int32_t i, const T* s0, const T* s1, T* d0, T* d1, T f) {
    // The selected small kernel runs with a flag set when bit 2 of its index i is set.
    sp::fft::small_run<Kind>(SPV(SpFftSmallKernels32)[i], (i & 4) != 0, s0, s1, d0, d1, f);
  }
  static float factor_n(int64_t n) { return 1.0f / static_cast<float>(n); }
  // The root and the division are done in double and only the result is narrowed; for n = 16 this
  // gives 0.25f.
  static float factor_sqrt(int64_t n) { return static_cast<float>(1.0 / std::sqrt(static_cast<double>(n))); }
  static uint8_t* sine(int32_t order, void* buf) { return SPV(sp_sine_table_f32)(order, buf); }
  // A quarter period plus one float of 4 bytes each: order 4 gives 16 / 4 + 1 = 5 floats, so 20
  // bytes before round_up16.
  static int64_t sine_bytes(int32_t order) { return sp::fft::round_up16(4 * ((int64_t{1} << order) / 4 + 1)); }
  // Room for N complex values (the table fills N - 4 of them) and a work
  // area of N complex values.
  static int64_t direct_twiddle_bytes(int32_t m) { return ((int64_t{8} << m) + 23) & ~int64_t{15}; }
  // N complex floats take 8 << m bytes, rounded up to 16; for m = 1, (16 + 15) & ~15 = 16, while
  // direct_twiddle_bytes adds 8 more before rounding, (16 + 23) & ~15 = 32.
  static int64_t direct_work(int32_t m) { return ((int64_t{8} << m) + 15) & ~int64_t{15}; }
  static uint8_t* bitrev_init(int32_t m, void* p) { return SPV(sp_bitrev_index_table_init)(m, p); }
  static uint8_t* twiddles(int32_t m, const T* sine, int32_t so, uint8_t* out) {
    return SPV(sp_fft_twiddles_init_f32)(m, sine, so, out);
  }
  static uint8_t* real_fwd_tw(int32_t order, const T* sine, uint8_t* out) {
    return SPV(sp_fft_real_fwd_twiddles_f32)(order, sine, out);
  }
  static uint8_t* real_inv_tw(int32_t order, const T* sine, uint8_t* out) {
    return SPV(sp_fft_real_inv_twiddles_f32)(order, sine, out);
  }
  static void tables_size(int32_t m, int64_t* s, int64_t* i, int64_t* w) { SPV(sp_fft_tables_size_f32)(m, s, i, w); }
  static SpStatus tables_alloc(Spec* sp, int32_t m, const T* sine, int32_t so) {
    return SPV(sp_fft_tables_alloc_f32)(sp, m, sine, so);
  }
  static uint8_t* tables_init(Spec* sp, int32_t m, const T* sine, int32_t so, uint8_t* area, uint8_t* scratch) {
    return SPV(sp_fft_tables_init_f32)(sp, m, sine, so, area, scratch);
  }
  static void large_size(int32_t m, int64_t* s, int64_t* i, int64_t* w) { SPV(sp_fft_large_size_f32)(m, s, i, w); }
  static uint8_t* large_init(Spec* sp, int32_t m, const float* sine, int32_t so, uint8_t* area, uint8_t* scratch) {
    return SPV(sp_fft_large_init_f32)(sp, m, sine, so, area, scratch);
  }
  template <bool Inv>
  static void large_cx(const Spec* sp, sp_cf32* d, int32_t m, uint8_t* w) {
    // Inv is a template constant, so each instantiation calls only one of the two routines.
    if (Inv)
      SPV(sp_fft_large_inv_cf32)(sp, d, m, w);
    else
      SPV(sp_fft_large_fwd_cf32)(sp, d, m, w);
  }
  template <bool Inv>
  static void large_split(const Spec* sp, float* re, float* im, int32_t m, uint8_t* w) {
    if (Inv)
      SPV(sp_fft_large_inv_split_f32)(sp, re, im, m, w);
    else
      SPV(sp_fft_large_fwd_split_f32)(sp, re, im, m, w);
  }
  static void bitrev_cx_inplace(void* d, int32_t n, const int32_t* t) { SPV(sp_bitrev_inplace_e8_copy2)(d, n, t); }
  static void bitrev_cx_copy(const void* s, void* d, int32_t n, const int32_t* t) {
    SPV(sp_bitrev_copy_e8_copy2)(s, d, n, t);
  }
  static void bitrev_el_inplace(void* d, int32_t n, const int32_t* t) { SPV(sp_bitrev_inplace_e4_copy2)(d, n, t); }
  static void bitrev_el_copy(const void* s, void* d, int32_t n, const int32_t* t) {
    SPV(sp_bitrev_copy_e4_copy2)(s, d, n, t);
  }
  static void scale_n(T* d, int64_t n, T f) { SPV(sp_scale_f32)(d, n, f); }
  template <bool Inv>
  static void fused_cx_k(const Spec* sp, const C* src, C* dst, int32_t n, uint8_t* w) {
    if (Inv)
      SPV(sp_fft_fused_inv_cf32)(src, dst, n, fl(sp->twiddles), sp->bitrev, w);
    else
      SPV(sp_fft_fused_fwd_cf32)(src, dst, n, fl(sp->twiddles), sp->bitrev, w);
  }
  template <bool Inv>
  static void fused_split_k(const Spec* sp, const T* sr, const T* si, T* dr, T* di, int32_t n, uint8_t* w) {
    if (Inv)
      SPV(sp_fft_fused_inv_split_f32)(sr, si, dr, di, n, fl(sp->twiddles), sp->bitrev, w);
    else
      SPV(sp_fft_fused_fwd_split_f32)(sr, si, dr, di, n, fl(sp->twiddles), sp->bitrev, w);
  }
  template <bool Inv>
  static void radix4_cx_k(const Spec* sp, C* d, int32_t n, uint8_t* w) {
    if (Inv)
      SPV(sp_fft_radix4_inv_cf32)(d, n, fl(sp->twiddles), w, 1);
    else
      SPV(sp_fft_radix4_fwd_cf32)(d, n, fl(sp->twiddles), w, 1);
  }
  template <bool Inv>
  static void radix4_split_k(const Spec* sp, T* re, T* im, int32_t n, uint8_t* w) {
    if (Inv)
      SPV(sp_fft_radix4_inv_split_f32)(re, im, n, fl(sp->twiddles), w);
    else
      SPV(sp_fft_radix4_fwd_split_f32)(re, im, n, fl(sp->twiddles), w);
  }
  // The forward real post-step uses the real_fwd table with a sign of 1; pre below uses real_inv
  // with -1.
  static void post(C* z, int32_t mm, const Spec* sp) { SPV(sp_fft_real_post_f32)(z, mm, 1, fl(sp->real_fwd)); }
  static void pre(const C* x, C* z, int32_t mm, const Spec* sp) {
    SPV(sp_fft_real_pre_f32)(x, z, mm, -1, fl(sp->real_inv));
  }
};

using Fm = Traits;

}  // namespace

extern "C" {

// The entry macro builds its exported names through this macro, so each name gets this variant's
// SPV form.
#define SP_FFT_VARIANT_NAME(name) SPV(name)
SP_FFT_FLOAT_ENTRIES(Fm, T, C, Spec, cf32, f32, SP_FFT_KIND_CF32, SP_FFT_KIND_SPLIT_F32, SP_FFT_KIND_REAL_F32,
                     SP_FFT_VARIANT_NAME)

}  // extern "C"
