// Small-order kernels (orders 0..3) under their own names: complex (src, dst),
// split (src re, src im, dst re, dst im) and real (src, dst; pk2 spectra),
// the scaled ones with the factor last. Orders 0 and 1 serve both directions.
// The baseline's are declared here; every build defines its 36 kernels of a
// precision from one list (SP_FFT_SMALL_KERNELS), and a processor variant
// gathers its own in a table of SpFftSmallEntry32 / SpFftSmallEntry64.
#ifndef SP_FFT_FFT_SMALL_H
#define SP_FFT_FFT_SMALL_H

#include <stdint.h>

#include "sp/sp.h"

// Opens an extern "C" block when compiled as C++, so these names stay unmangled; a definition
// later spelled with one of these exact names keeps the C linkage declared here.
SP_BEGIN_DECLS

void sp_fft_small1_cf32(const sp_cf32* src, sp_cf32* dst);
// Split kernels take the real and imaginary parts in four separate arrays; small1 is order 0 in
// SP_FFT_SMALL_KERNELS, so each array holds 2^0 = 1 element.
void sp_fft_small1_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im);
// Only the scaled kernels use factor; the unscaled ones reach the same template with Scaled false
// and a factor of T(0).
void sp_fft_small1_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor);
void sp_fft_small1_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor);
// Real kernels take one real input array and write a pk2 spectrum to dst; orders 0 and 1 are built
// on small_real_fwd alone and serve the inverse too.
void sp_fft_small1_real_f32(const float* src, float* dst);
void sp_fft_small1_scaled_real_f32(const float* src, float* dst, float factor);
// Order 1, two points per array. Like small1, it has no fwd_/inv_ prefix because
// SP_FFT_SMALL_KERNELS instantiates it with INV false only.
void sp_fft_small2_cf32(const sp_cf32* src, sp_cf32* dst);
void sp_fft_small2_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im);
void sp_fft_small2_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor);
void sp_fft_small2_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor);
void sp_fft_small2_real_f32(const float* src, float* dst);
void sp_fft_small2_scaled_real_f32(const float* src, float* dst, float factor);
// Order 2 (four points) is the first order with separate forward and inverse kernels; the forward
// six use INV false and small_real_fwd.
void sp_fft_fwd_small4_cf32(const sp_cf32* src, sp_cf32* dst);
void sp_fft_fwd_small4_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im);
// The factor is the spec's scaling value when the spec scales the forward results, for example 1/N
// = 0.25 at this order under flag 1.
void sp_fft_fwd_small4_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor);
void sp_fft_fwd_small4_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor);
// The inverse four-point kernels use INV true, and their real pair uses small_real_inv instead of
// small_real_fwd.
void sp_fft_inv_small4_cf32(const sp_cf32* src, sp_cf32* dst);
void sp_fft_inv_small4_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im);
void sp_fft_inv_small4_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor);
void sp_fft_inv_small4_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor);
// Forward real order 2 reads four real samples from src and writes their pk2 spectrum to dst.
void sp_fft_fwd_small4_real_f32(const float* src, float* dst);
void sp_fft_fwd_small4_scaled_real_f32(const float* src, float* dst, float factor);
// Inverse real order 2 reads a pk2 spectrum and writes four real samples.
void sp_fft_inv_small4_real_f32(const float* src, float* dst);
void sp_fft_inv_small4_scaled_real_f32(const float* src, float* dst, float factor);
// Order 3, eight points. These are the largest kernels here, since the table rows stop at small8.
void sp_fft_fwd_small8_cf32(const sp_cf32* src, sp_cf32* dst);
void sp_fft_fwd_small8_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im);
void sp_fft_fwd_small8_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor);
void sp_fft_fwd_small8_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor);
void sp_fft_inv_small8_cf32(const sp_cf32* src, sp_cf32* dst);
void sp_fft_inv_small8_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im);
void sp_fft_inv_small8_scaled_cf32(const sp_cf32* src, sp_cf32* dst, float factor);
void sp_fft_inv_small8_scaled_split_f32(const float* src_re, const float* src_im, float* dst_re, float* dst_im, float factor);
// Eight real samples in and a pk2 spectrum out, through small_real_fwd at order 3.
void sp_fft_fwd_small8_real_f32(const float* src, float* dst);
void sp_fft_fwd_small8_scaled_real_f32(const float* src, float* dst, float factor);
void sp_fft_inv_small8_real_f32(const float* src, float* dst);
void sp_fft_inv_small8_scaled_real_f32(const float* src, float* dst, float factor);

// The double-precision kernels follow, in the same order as the single-precision list, with
// sp_cf64 or double arrays and a double factor.
void sp_fft_small1_cf64(const sp_cf64* src, sp_cf64* dst);
void sp_fft_small1_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im);
void sp_fft_small1_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor);
void sp_fft_small1_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor);
void sp_fft_small1_real_f64(const double* src, double* dst);
void sp_fft_small1_scaled_real_f64(const double* src, double* dst, double factor);
void sp_fft_small2_cf64(const sp_cf64* src, sp_cf64* dst);
void sp_fft_small2_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im);
void sp_fft_small2_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor);
void sp_fft_small2_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor);
void sp_fft_small2_real_f64(const double* src, double* dst);
void sp_fft_small2_scaled_real_f64(const double* src, double* dst, double factor);
void sp_fft_fwd_small4_cf64(const sp_cf64* src, sp_cf64* dst);
void sp_fft_fwd_small4_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im);
void sp_fft_fwd_small4_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor);
void sp_fft_fwd_small4_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor);
void sp_fft_inv_small4_cf64(const sp_cf64* src, sp_cf64* dst);
void sp_fft_inv_small4_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im);
void sp_fft_inv_small4_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor);
void sp_fft_inv_small4_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor);
void sp_fft_fwd_small4_real_f64(const double* src, double* dst);
void sp_fft_fwd_small4_scaled_real_f64(const double* src, double* dst, double factor);
void sp_fft_inv_small4_real_f64(const double* src, double* dst);
void sp_fft_inv_small4_scaled_real_f64(const double* src, double* dst, double factor);
void sp_fft_fwd_small8_cf64(const sp_cf64* src, sp_cf64* dst);
void sp_fft_fwd_small8_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im);
void sp_fft_fwd_small8_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor);
void sp_fft_fwd_small8_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor);
void sp_fft_inv_small8_cf64(const sp_cf64* src, sp_cf64* dst);
void sp_fft_inv_small8_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im);
void sp_fft_inv_small8_scaled_cf64(const sp_cf64* src, sp_cf64* dst, double factor);
void sp_fft_inv_small8_scaled_split_f64(const double* src_re, const double* src_im, double* dst_re, double* dst_im, double factor);
void sp_fft_fwd_small8_real_f64(const double* src, double* dst);
void sp_fft_fwd_small8_scaled_real_f64(const double* src, double* dst, double factor);
void sp_fft_inv_small8_real_f64(const double* src, double* dst);
void sp_fft_inv_small8_scaled_real_f64(const double* src, double* dst, double factor);

/* One entry of a table of named small-order kernels, the kernel under its
 * own type: index 16 x kind (0 complex, 1 split, 2 real) + 8 x inverse
 * + 4 x scaled + order, the member chosen by kind and scaling. */
#define SP_FFT_SMALL_ENTRY(T, C)                                         \
  {                                                                      \
    void (*cx)(const C* src, C* dst);                                    \
    void (*cx_scaled)(const C* src, C* dst, T factor);                   \
    void (*split)(const T* src_re, const T* src_im, T* dst_re, T* dst_im); \
    void (*split_scaled)(const T* src_re, const T* src_im, T* dst_re, T* dst_im, T factor); \
    void (*real)(const T* src, T* dst);                                  \
    void (*real_scaled)(const T* src, T* dst, T factor);                 \
  }
// A table of these unions holds 48 entries, laid out as 16 x kind + 8 x inverse + 4 x scaled +
// order, and each entry stores just the one member its position selects. For example, a scaled
// inverse split transform of order 3 is at 16 + 8 + 4 + 3 = 31, whose .split_scaled is
// sp_fft_inv_small8_scaled_split_f32. Entries 8 and 9 of each kind hold the same small1 and small2
// kernels as entries 0 and 1.
typedef union SpFftSmallEntry32 SP_FFT_SMALL_ENTRY(float, sp_cf32) SpFftSmallEntry32;
// Double-precision counterpart, indexed the same way, with double and sp_cf64 signatures.
typedef union SpFftSmallEntry64 SP_FFT_SMALL_ENTRY(double, sp_cf64) SpFftSmallEntry64;

// Closes the extern "C" block opened by SP_BEGIN_DECLS; the template and macros below exist only
// under C++.
SP_END_DECLS

#ifdef __cplusplus
#include "sp/fft/fft_kernels.h"

/* The six kernels of one order and direction (name part P, INV, the real
 * kernel's direction DIR, order ORD) in precision T with complex type C and
 * name suffixes CX and RS, each named NAME(name): one line each on the
 * shared templates; Tag keeps a processor variant's instantiations apart. */
#define SP_FFT_SMALL_SIX(NAME, T, C, CX, RS, Tag, P, INV, DIR, ORD)                                               \
  void NAME(sp_fft_##P##_##CX)(const C* src, C* dst) {                                                             \
    sp::fft::small_cx<T, 2, INV, false, ORD, Tag>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, T(0));           \
  }                                                                                                                \
  void NAME(sp_fft_##P##_scaled_##CX)(const C* src, C* dst, T factor) {                                            \
    sp::fft::small_cx<T, 2, INV, true, ORD, Tag>(&src[0].re, &src[0].im, &dst[0].re, &dst[0].im, factor);          \
  }                                                                                                                \
  void NAME(sp_fft_##P##_split_##RS)(const T* src_re, const T* src_im, T* dst_re, T* dst_im) {                     \
    sp::fft::small_cx<T, 1, INV, false, ORD, Tag>(src_re, src_im, dst_re, dst_im, T(0));                           \
  }                                                                                                                \
  void NAME(sp_fft_##P##_scaled_split_##RS)(const T* src_re, const T* src_im, T* dst_re, T* dst_im, T factor) {    \
    sp::fft::small_cx<T, 1, INV, true, ORD, Tag>(src_re, src_im, dst_re, dst_im, factor);                          \
  }                                                                                                                \
  void NAME(sp_fft_##P##_real_##RS)(const T* src, T* dst) { sp::fft::small_real_##DIR<T, false, ORD, Tag>(src, dst, T(0)); } \
  void NAME(sp_fft_##P##_scaled_real_##RS)(const T* src, T* dst, T factor) {                                       \
    sp::fft::small_real_##DIR<T, true, ORD, Tag>(src, dst, factor);                                                \
  }

/* The 36 kernels of one precision. */
#define SP_FFT_SMALL_KERNELS(NAME, T, C, CX, RS, Tag)                \
  SP_FFT_SMALL_SIX(NAME, T, C, CX, RS, Tag, small1, false, fwd, 0)     \
  SP_FFT_SMALL_SIX(NAME, T, C, CX, RS, Tag, small2, false, fwd, 1)     \
  SP_FFT_SMALL_SIX(NAME, T, C, CX, RS, Tag, fwd_small4, false, fwd, 2) \
  SP_FFT_SMALL_SIX(NAME, T, C, CX, RS, Tag, inv_small4, true, inv, 2)  \
  SP_FFT_SMALL_SIX(NAME, T, C, CX, RS, Tag, fwd_small8, false, fwd, 3) \
  SP_FFT_SMALL_SIX(NAME, T, C, CX, RS, Tag, inv_small8, true, inv, 3)

/* The 48-entry table of one precision over the named kernels: orders 0 to 3
 * of one kind (name part K: empty, split_ or real_; suffix S), scaling (SC:
 * empty or scaled_, member M) and direction D. */
#define SP_FFT_NAMED_ROW(NAME, M, SC, K, S, D)                                                           \
  {.M = NAME(sp_fft_small1_##SC##K##S)}, {.M = NAME(sp_fft_small2_##SC##K##S)},                          \
      {.M = NAME(sp_fft_##D##_small4_##SC##K##S)}, {.M = NAME(sp_fft_##D##_small8_##SC##K##S)}
#define SP_FFT_NAMED_KIND(NAME, M, K, S)                                                                 \
  SP_FFT_NAMED_ROW(NAME, M, , K, S, fwd), SP_FFT_NAMED_ROW(NAME, M##_scaled, scaled_, K, S, fwd),        \
      SP_FFT_NAMED_ROW(NAME, M, , K, S, inv), SP_FFT_NAMED_ROW(NAME, M##_scaled, scaled_, K, S, inv)
#define SP_FFT_SMALL_NAMED_TABLE(NAME, CX, RS) \
  {SP_FFT_NAMED_KIND(NAME, cx, , CX), SP_FFT_NAMED_KIND(NAME, split, split_, RS), SP_FFT_NAMED_KIND(NAME, real, real_, RS)}

namespace sp::fft {

// Runs entry e of a table of named kernels for a transform of the kind
// (0 complex, 1 split, 2 real), scaled or not, in the drivers' uniform shape.
template <int Kind, typename E, typename T>
inline void small_run(const E& e, bool scaled, const T* s0, const T* s1, T* d0, T* d1, T f) {
  // Kind is a template argument, so only one branch is compiled per instantiation; each branch
  // reads only the member that the table's layout stores at that kind.
  if constexpr (Kind == 0) {
    // For kind 0, s0 points at the first real part of interleaved re/im pairs, and the cx kernels
    // expect complex elements, so both pointers are reinterpreted; s1 and d1 are not read.
    const Cx<T>* s = reinterpret_cast<const Cx<T>*>(s0);
    Cx<T>* d = reinterpret_cast<Cx<T>*>(d0);
    // Scaling is chosen at run time, and the factor f goes only to the scaled kernel. Calling a
    // member the entry does not hold would use a pointer stored for another signature, so scaled
    // must match the 4 x scaled part of the index that picked e.
    scaled ? e.cx_scaled(s, d, f) : e.cx(s, d);
  } else if constexpr (Kind == 1) {
    // Split kernels are the only ones that use all four pointers: s0/s1 are the source real and
    // imaginary arrays, and d0/d1 the destination ones.
    scaled ? e.split_scaled(s0, s1, d0, d1, f) : e.split(s0, s1, d0, d1);
  } else {
    // Real kernels read only s0 and write only d0; s1 and d1 are ignored on this path.
    scaled ? e.real_scaled(s0, d0, f) : e.real(s0, d0);
  }
}

}  // namespace sp::fft
#endif

#endif  // SP_FFT_FFT_SMALL_H
