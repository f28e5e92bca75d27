// Single-precision transforms: the public functions over the shared drivers.
#include "sp/fft/fft_f32.h"

#include "sp/fft/fft_driver.h"

using sp::fft::Layout;
using T = float;
using Fm = sp::fft::Fam<T>;
using Spec = SpFftSpecF32;
using C = sp_cf32;

extern "C" {

const SpFftSmallKernel32 SpFftSmallKernels32[48] = SP_FFT_SMALL_TABLE(float);

SpStatus sp_fft_get_size_cf32(int32_t order, int32_t, SpAlgHint, int32_t* s, int32_t* i, int32_t* w) {
  return sp::fft::get_size<Fm>(order, false, s, i, w);
}
SpStatus sp_fft_get_size_split_f32(int32_t order, int32_t flag, SpAlgHint hint, int32_t* s, int32_t* i, int32_t* w) {
  return sp_fft_get_size_cf32(order, flag, hint, s, i, w);
}
SpStatus sp_fft_get_size_real_f32(int32_t order, int32_t, SpAlgHint, int32_t* s, int32_t* i, int32_t* w) {
  return sp::fft::get_size<Fm>(order, true, s, i, w);
}

SpStatus sp_fft_init_cf32(Spec** out, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* sb, uint8_t* ib) {
  return sp::fft::init_buf<Fm>(SP_FFT_KIND_CF32, out, order, flag, hint, sb, ib);
}
SpStatus sp_fft_init_split_f32(Spec** out, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* sb, uint8_t* ib) {
  const SpStatus st = sp_fft_init_cf32(out, order, flag, hint, sb, ib);
  if (st == SP_OK) (*out)->kind = SP_FFT_KIND_SPLIT_F32;
  return st;
}
SpStatus sp_fft_init_real_f32(Spec** out, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* sb, uint8_t* ib) {
  return sp::fft::init_buf<Fm>(SP_FFT_KIND_REAL_F32, out, order, flag, hint, sb, ib);
}

SpStatus sp_fft_init_alloc_cf32(Spec** out, int32_t order, int32_t flag, SpAlgHint hint) {
  return sp::fft::init_alloc<Fm>(SP_FFT_KIND_CF32, out, order, flag, hint);
}
SpStatus sp_fft_init_alloc_split_f32(Spec** out, int32_t order, int32_t flag, SpAlgHint hint) {
  const SpStatus st = sp_fft_init_alloc_cf32(out, order, flag, hint);
  if (st == SP_OK) (*out)->kind = SP_FFT_KIND_SPLIT_F32;
  return st;
}
SpStatus sp_fft_init_alloc_real_f32(Spec** out, int32_t order, int32_t flag, SpAlgHint hint) {
  return sp::fft::init_alloc<Fm>(SP_FFT_KIND_REAL_F32, out, order, flag, hint);
}

SpStatus sp_fft_get_bufsize_cf32(const Spec* s, int32_t* out) { return sp::fft::get_bufsize<Fm>(s, SP_FFT_KIND_CF32, out); }
SpStatus sp_fft_get_bufsize_split_f32(const Spec* s, int32_t* out) {
  return sp::fft::get_bufsize<Fm>(s, SP_FFT_KIND_SPLIT_F32, out);
}
SpStatus sp_fft_get_bufsize_real_f32(const Spec* s, int32_t* out) {
  return sp::fft::get_bufsize<Fm>(s, SP_FFT_KIND_REAL_F32, out);
}

SpStatus sp_fft_free_cf32(Spec* s) { return sp::fft::free_spec<Fm>(s, SP_FFT_KIND_CF32); }
SpStatus sp_fft_free_split_f32(Spec* s) { return sp::fft::free_spec<Fm>(s, SP_FFT_KIND_SPLIT_F32); }
SpStatus sp_fft_free_real_f32(Spec* s) { return sp::fft::free_spec<Fm>(s, SP_FFT_KIND_REAL_F32); }
void sp_fft_spec_release_f32(Spec* s) { sp::fft::spec_release<Fm>(s); }

SpStatus sp_fft_fwd_cf32(const C* src, C* dst, const Spec* s, uint8_t* w) {
  return sp::fft::transform_cx<Fm, false>(src, dst, s, w);
}
SpStatus sp_fft_inv_cf32(const C* src, C* dst, const Spec* s, uint8_t* w) {
  return sp::fft::transform_cx<Fm, true>(src, dst, s, w);
}
SpStatus sp_fft_fwd_cf32_ip(C* d, const Spec* s, uint8_t* w) { return sp_fft_fwd_cf32(d, d, s, w); }
SpStatus sp_fft_inv_cf32_ip(C* d, const Spec* s, uint8_t* w) { return sp_fft_inv_cf32(d, d, s, w); }

SpStatus sp_fft_fwd_split_f32(const T* sr, const T* si, T* dr, T* di, const Spec* s, uint8_t* w) {
  return sp::fft::transform_split<Fm, false>(sr, si, dr, di, s, w);
}
SpStatus sp_fft_inv_split_f32(const T* sr, const T* si, T* dr, T* di, const Spec* s, uint8_t* w) {
  return sp::fft::transform_split<Fm, true>(sr, si, dr, di, s, w);
}
SpStatus sp_fft_fwd_split_f32_ip(T* re, T* im, const Spec* s, uint8_t* w) {
  return sp_fft_fwd_split_f32(re, im, re, im, s, w);
}
SpStatus sp_fft_inv_split_f32_ip(T* re, T* im, const Spec* s, uint8_t* w) {
  return sp_fft_inv_split_f32(re, im, re, im, s, w);
}

SpStatus sp_fft_fwd_pk2_f32(const T* src, T* dst, const Spec* s, uint8_t* w) {
  return sp::fft::transform_real_fwd<Fm>(src, dst, s, w, Layout::Pk2);
}
SpStatus sp_fft_fwd_pkn_f32(const T* src, T* dst, const Spec* s, uint8_t* w) {
  return sp::fft::transform_real_fwd<Fm>(src, dst, s, w, Layout::Pkn);
}
SpStatus sp_fft_fwd_half_f32(const T* src, T* dst, const Spec* s, uint8_t* w) {
  return sp::fft::transform_real_fwd<Fm>(src, dst, s, w, Layout::Half);
}
SpStatus sp_fft_inv_pk2_f32(const T* src, T* dst, const Spec* s, uint8_t* w) {
  return sp::fft::transform_real_inv<Fm>(src, dst, s, w, Layout::Pk2);
}
SpStatus sp_fft_inv_pkn_f32(const T* src, T* dst, const Spec* s, uint8_t* w) {
  return sp::fft::transform_real_inv<Fm>(src, dst, s, w, Layout::Pkn);
}
SpStatus sp_fft_inv_half_f32(const T* src, T* dst, const Spec* s, uint8_t* w) {
  return sp::fft::transform_real_inv<Fm>(src, dst, s, w, Layout::Half);
}
SpStatus sp_fft_fwd_pk2_f32_ip(T* d, const Spec* s, uint8_t* w) { return sp_fft_fwd_pk2_f32(d, d, s, w); }
SpStatus sp_fft_fwd_pkn_f32_ip(T* d, const Spec* s, uint8_t* w) { return sp_fft_fwd_pkn_f32(d, d, s, w); }
SpStatus sp_fft_fwd_half_f32_ip(T* d, const Spec* s, uint8_t* w) { return sp_fft_fwd_half_f32(d, d, s, w); }
SpStatus sp_fft_inv_pk2_f32_ip(T* d, const Spec* s, uint8_t* w) { return sp_fft_inv_pk2_f32(d, d, s, w); }
SpStatus sp_fft_inv_pkn_f32_ip(T* d, const Spec* s, uint8_t* w) { return sp_fft_inv_pkn_f32(d, d, s, w); }
SpStatus sp_fft_inv_half_f32_ip(T* d, const Spec* s, uint8_t* w) { return sp_fft_inv_half_f32(d, d, s, w); }

// ---- Internal steps ----

void sp_fft_radix4_fwd_cf32(C* d, int32_t m, const C* tw) { sp::fft::radix4_cx<T, false>(d, m, tw); }
void sp_fft_radix4_inv_cf32(C* d, int32_t m, const C* tw) { sp::fft::radix4_cx<T, true>(d, m, tw); }
void sp_fft_radix4_fwd_split_f32(T* re, T* im, int32_t m, const C* tw) { sp::fft::radix4_split<T, false>(re, im, m, tw); }
void sp_fft_radix4_inv_split_f32(T* re, T* im, int32_t m, const C* tw) { sp::fft::radix4_split<T, true>(re, im, m, tw); }
void sp_scale_f32(T* d, int32_t n, T f) { sp::fft::scale<T>(d, n, f); }

uint8_t* sp_fft_twiddles_init_f32(int32_t m, const T* sine, int32_t so, uint8_t* out) {
  return sp::fft::twiddles_init<T>(m, sine, so, out);
}
uint8_t* sp_fft_real_fwd_twiddles_f32(int32_t order, const T* sine, uint8_t* out) {
  return sp::fft::real_fwd_twiddles<T>(order, sine, out);
}
uint8_t* sp_fft_real_inv_twiddles_f32(int32_t order, const T* sine, uint8_t* out) {
  return sp::fft::real_inv_twiddles<T>(order, sine, out);
}
void sp_fft_real_post_f32(C* d, int32_t m, int32_t kase, const C* t) { sp::fft::real_post<T>(d, m, kase, t); }
void sp_fft_real_pre_f32(const C* s, C* d, int32_t m, int32_t kase, const C* t) {
  sp::fft::real_pre<T>(s, d, m, kase, t);
}

void sp_fft_tables_size_f32(int32_t m, int64_t* tb, int64_t* ti, int64_t* tw) { sp::fft::tables_size<Fm>(m, tb, ti, tw); }
SpStatus sp_fft_tables_alloc_f32(Spec* s, int32_t m, const T* sine, int32_t so) {
  return sp::fft::tables_alloc<Fm>(s, m, sine, so);
}
uint8_t* sp_fft_tables_init_f32(Spec* s, int32_t m, const T* sine, int32_t so, uint8_t* area, uint8_t* scratch) {
  return sp::fft::tables_init<Fm>(s, m, sine, so, area, scratch);
}

void sp_fft_mul_cf32(const C* a, const C* b, C* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const T re = a[i].re * b[i].re - a[i].im * b[i].im;
    const T im = a[i].re * b[i].im + a[i].im * b[i].re;
    d[i].re = re;
    d[i].im = im;
  }
}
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
