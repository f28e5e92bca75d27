// Single-precision transforms: the public functions over the shared drivers.
#include "sp/fft/fft_f32.h"

#include "sp/fft/fft_driver.h"

using T = float;
using Fm = sp::fft::Fam<T>;
using Spec = SpFftSpecF32;
using C = sp_cf32;

extern "C" {

// The 48 small-order kernels, built for float by the shared table macro.
const SpFftSmallKernel32 SpFftSmallKernels32[48] = SP_FFT_SMALL_TABLE(float);

// Maps each entry name to itself, so the float entries get no suffix.
#define SP_FFT_SAME_NAME(name) name
// Expands every public single-precision entry over Fam<float>, with the complex, split and real
// spec kinds. The last argument is the name mapper.
SP_FFT_FLOAT_ENTRIES(Fm, T, C, Spec, cf32, f32, SP_FFT_KIND_CF32, SP_FFT_KIND_SPLIT_F32, SP_FFT_KIND_REAL_F32,
                     SP_FFT_SAME_NAME)

// ---- Internal steps ----

void sp_fft_radix4_fwd_cf32(C* d, int32_t m, const C* tw) { sp::fft::radix4_cx<T, false>(d, m, tw); }
// The template flag picks the direction: false is forward, true is inverse.
void sp_fft_radix4_inv_cf32(C* d, int32_t m, const C* tw) { sp::fft::radix4_cx<T, true>(d, m, tw); }
void sp_fft_radix4_fwd_split_f32(T* re, T* im, int32_t m, const C* tw) { sp::fft::radix4_split<T, false>(re, im, m, tw); }
void sp_fft_radix4_inv_split_f32(T* re, T* im, int32_t m, const C* tw) { sp::fft::radix4_split<T, true>(re, im, m, tw); }
void sp_scale_f32(T* d, int32_t n, T f) { sp::fft::scale<T>(d, n, f); }

// Returns the end of the twiddles written, so the caller can place the next table there.
uint8_t* sp_fft_twiddles_init_f32(int32_t m, const T* sine, int32_t so, uint8_t* out) {
  return sp::fft::twiddles_init<T>(m, sine, so, out);
}
uint8_t* sp_fft_real_fwd_twiddles_f32(int32_t order, const T* sine, uint8_t* out) {
  return sp::fft::real_fwd_twiddles<T>(order, sine, out);
}
uint8_t* sp_fft_real_inv_twiddles_f32(int32_t order, const T* sine, uint8_t* out) {
  return sp::fft::real_inv_twiddles<T>(order, sine, out);
}
// The kase value is passed through unchanged.
void sp_fft_real_post_f32(C* d, int32_t m, int32_t kase, const C* t) { sp::fft::real_post<T>(d, m, kase, t); }
void sp_fft_real_pre_f32(const C* s, C* d, int32_t m, int32_t kase, const C* t) {
  sp::fft::real_pre<T>(s, d, m, kase, t);
}

// Both products go into temporaries before anything is stored, so d may be a or b. With d == a,
// writing d[i].re first would corrupt the a[i].re that im still needs.
void sp_fft_mul_cf32(const C* a, const C* b, C* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const T re = a[i].re * b[i].re - a[i].im * b[i].im;
    const T im = a[i].re * b[i].im + a[i].im * b[i].re;
    d[i].re = re;
    d[i].im = im;
  }
}
// Subtracting from zero gives +0 for an imaginary part of +0, where unary negation would give -0.
void sp_fft_conj_cf32(const C* s, C* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    d[i].re = s[i].re;
    d[i].im = T(0) - s[i].im;
  }
}
void sp_fft_zero_cf32(C* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i].re = d[i].im = T(0);
}

}  // extern "C"
