// Construction, release and transform drivers of the float transforms,
// written once over the element type; fft_f32.cpp and fft_f64.cpp wrap them
// in the public functions. Internal to sp/fft.
#ifndef SP_FFT_FFT_DRIVER_H
#define SP_FFT_FFT_DRIVER_H

#include <cmath>
#include <cstring>

#include "sp/core/sp_dispatch.h"
#include "sp/fft/bitrev.h"
#include "sp/fft/fft_f32.h"
#include "sp/fft/fft_f64.h"
#include "sp/fft/fft_kernels.h"
#include "sp/fft/fft_large.h"
#include "sp/fft/sine_table.h"

namespace sp::fft {

template <typename T>
struct Fam;

template <>
struct Fam<float> {
  using Spec = SpFftSpecF32;
  static constexpr int32_t kCx = SP_FFT_KIND_CF32, kSplit = SP_FFT_KIND_SPLIT_F32, kReal = SP_FFT_KIND_REAL_F32;
  static constexpr int32_t kDirect = 10;  // largest complex order of the radix-4 path
  static constexpr int32_t kHeader = SP_FFT_SPEC_F32_HEADER;
  static const SpFftSmallKernel32* small() { return SpFftSmallKernels32; }
  static float factor_n(int64_t n) { return 1.0f / static_cast<float>(n); }
  static float factor_sqrt(int64_t n) { return static_cast<float>(1.0 / std::sqrt(static_cast<double>(n))); }
  static uint8_t* sine(int32_t order, void* buf) { return sp_sine_table_f32(order, buf); }
  static int64_t sine_bytes(int32_t order) { return round_up16(4 * ((int64_t{1} << order) / 4 + 1)); }
  static void large_size(int32_t m, int64_t* s, int64_t* i, int64_t* w) { sp_fft_large_size_f32(m, s, i, w); }
  static uint8_t* large_init(Spec* sp, int32_t m, const float* sine, int32_t so, uint8_t* area, uint8_t* scratch) {
    return sp_fft_large_init_f32(sp, m, sine, so, area, scratch);
  }
  static void bitrev_cx_inplace(void* d, int32_t n, const int32_t* t) { sp_bitrev_inplace_e8(d, n, t); }
  static void bitrev_cx_copy(const void* s, void* d, int32_t n, const int32_t* t) { sp_bitrev_copy_e8(s, d, n, t); }
  static void bitrev_el_inplace(void* d, int32_t n, const int32_t* t) { sp_bitrev_inplace_e4(d, n, t); }
  static void bitrev_el_copy(const void* s, void* d, int32_t n, const int32_t* t) { sp_bitrev_copy_e4(s, d, n, t); }
  template <bool Inv>
  static void large_cx(const Spec* sp, sp_cf32* d, int32_t m, uint8_t* w) {
    if (Inv)
      sp_fft_large_inv_cf32(sp, d, m, w);
    else
      sp_fft_large_fwd_cf32(sp, d, m, w);
  }
  template <bool Inv>
  static void large_split(const Spec* sp, float* re, float* im, int32_t m, uint8_t* w) {
    if (Inv)
      sp_fft_large_inv_split_f32(sp, re, im, m, w);
    else
      sp_fft_large_fwd_split_f32(sp, re, im, m, w);
  }
};

template <>
struct Fam<double> {
  using Spec = SpFftSpecF64;
  static constexpr int32_t kCx = SP_FFT_KIND_CF64, kSplit = SP_FFT_KIND_SPLIT_F64, kReal = SP_FFT_KIND_REAL_F64;
  static constexpr int32_t kDirect = 9;
  static constexpr int32_t kHeader = SP_FFT_SPEC_F64_HEADER;
  static const SpFftSmallKernel64* small() { return SpFftSmallKernels64; }
  static double factor_n(int64_t n) { return 1.0 / static_cast<double>(n); }
  static double factor_sqrt(int64_t n) { return 1.0 / std::sqrt(static_cast<double>(n)); }
  static uint8_t* sine(int32_t order, void* buf) { return sp_sine_table_f64(order, buf); }
  static int64_t sine_bytes(int32_t order) { return round_down16(8 * ((int64_t{1} << order) / 4) + 23); }
  static void large_size(int32_t m, int64_t* s, int64_t* i, int64_t* w) { sp_fft_large_size_f64(m, s, i, w); }
  static uint8_t* large_init(Spec* sp, int32_t m, const double* sine, int32_t so, uint8_t* area, uint8_t* scratch) {
    return sp_fft_large_init_f64(sp, m, sine, so, area, scratch);
  }
  static void bitrev_cx_inplace(void* d, int32_t n, const int32_t* t) { sp_bitrev_inplace_e16(d, n, t); }
  static void bitrev_cx_copy(const void* s, void* d, int32_t n, const int32_t* t) { sp_bitrev_copy_e16(s, d, n, t); }
  static void bitrev_el_inplace(void* d, int32_t n, const int32_t* t) { sp_bitrev_inplace_e8(d, n, t); }
  static void bitrev_el_copy(const void* s, void* d, int32_t n, const int32_t* t) { sp_bitrev_copy_e8(s, d, n, t); }
  template <bool Inv>
  static void large_cx(const Spec* sp, sp_cf64* d, int32_t m, uint8_t* w) {
    if (Inv)
      sp_fft_large_inv_cf64(sp, d, m, w);
    else
      sp_fft_large_fwd_cf64(sp, d, m, w);
  }
  template <bool Inv>
  static void large_split(const Spec* sp, double* re, double* im, int32_t m, uint8_t* w) {
    if (Inv)
      sp_fft_large_inv_split_f64(sp, re, im, m, w);
    else
      sp_fft_large_fwd_split_f64(sp, re, im, m, w);
  }
};

// ---- Sizes (64-bit) ----

// Radix-4 twiddle bytes reserved for complex order m.
template <typename T>
int64_t direct_twiddle_bytes(int32_t m) {
  const int64_t mm = int64_t{1} << m;
  return sizeof(T) == 4 ? round_up16(8 * mm + 8) : 16 * (mm + 1);
}

// Tables of complex order m: twiddles or large-order tables plus the
// bit-reversal table; the construction scratch and work area beyond the sine
// table.
template <typename T>
void tables_size(int32_t m, int64_t* tb, int64_t* ti, int64_t* tw) {
  const int64_t mm = int64_t{1} << m;
  const int64_t rev = round_up16(4 * (mm / 4 + 1));
  if (m > Fam<T>::kDirect) {
    Fam<T>::large_size(m, tb, ti, tw);
  } else {
    *tb = direct_twiddle_bytes<T>(m);
    *ti = 0;
    *tw = 0;
  }
  *tb += rev;
}

// Bytes of the two real tables of real order n.
template <typename T>
int64_t real_tables_bytes(int32_t order) {
  const int64_t n = int64_t{1} << order;
  return 2 * round_up16(static_cast<int64_t>(sizeof(Cx<T>)) * (n / 4));
}

struct Sizes {
  int64_t spec, init, work;
};

// The sizes a public query reports, before the 32-bit check.
template <typename T>
Sizes public_sizes(int32_t order, bool real) {
  const int64_t small_spec = Fam<T>::kHeader == 128 ? 144 : 152;
  if (order <= 3) return {small_spec, 0, 0};
  const int32_t m = real ? order - 1 : order;
  int64_t tb, ti, tw;
  tables_size<T>(m, &tb, &ti, &tw);
  const int64_t base = Fam<T>::kHeader == 128 ? 144 : 160;
  Sizes s;
  s.spec = base + tb + (real ? real_tables_bytes<T>(order) : 0);
  s.init = Fam<T>::sine_bytes(order) + ti + 16;
  s.work = tw > 0 ? tw + 16 : 0;
  return s;
}

template <typename T>
bool sizes_fit(const Sizes& s) {
  return fits_i32(s.spec) && fits_i32(s.init) && fits_i32(s.work);
}

template <typename T>
SpStatus get_size(int32_t order, bool real, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes) {
  if (!order_valid(order)) return SP_ERR_FFT_ORDER;
  if (spec_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr) return SP_ERR_NULL;
  const Sizes s = public_sizes<T>(order, real);
  if (!sizes_fit<T>(s)) return SP_ERR_NO_MEMORY;
  *spec_bytes = static_cast<int32_t>(s.spec);
  *init_bytes = static_cast<int32_t>(s.init);
  *work_bytes = static_cast<int32_t>(s.work);
  return SP_OK;
}

// ---- Construction ----

template <typename T>
bool decode_flag(typename Fam<T>::Spec* s, int32_t flag) {
  const int64_t n = int64_t{1} << s->order;
  switch (flag) {
    case 1:
      s->fwd_scaled = 1;
      s->factor = Fam<T>::factor_n(n);
      return true;
    case 2:
      s->inv_scaled = 1;
      s->factor = Fam<T>::factor_n(n);
      return true;
    case 4:
      s->fwd_scaled = 1;
      s->inv_scaled = 1;
      s->factor = Fam<T>::factor_sqrt(n);
      return true;
    case 8:
      return true;
    default:
      return false;
  }
}

template <typename T>
void fill_header(typename Fam<T>::Spec* s, int32_t kind, int32_t order, int32_t hint, int32_t owned) {
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  s->kind = kind;
  s->order = order;
  s->hint = hint;
  s->owned = owned;
}

template <typename T>
void spec_release(typename Fam<T>::Spec* s) {
  s->kind = 0;
  if (s->owned != 1) return;
  sp_free_aligned_v0(s->bitrev);
  sp_free_aligned_v0(s->twiddles);
  sp_free_aligned_v0(s->real_fwd);
  sp_free_aligned_v0(s->real_inv);
  sp_free_aligned_v0(s);
}

template <typename T>
uint8_t* alloc_block(int64_t bytes) {
  if (!fits_i32(bytes) || bytes < 1) return nullptr;
  return sp_malloc_u8_v0(static_cast<int32_t>(bytes));
}

// Tables of complex order m, each in a block of its own.
template <typename T>
SpStatus tables_alloc(typename Fam<T>::Spec* s, int32_t m, const T* sine, int32_t so) {
  const int64_t mm = int64_t{1} << m;
  s->bitrev = reinterpret_cast<int32_t*>(alloc_block<T>(round_up16(4 * (mm / 4 + 1))));
  if (s->bitrev == nullptr) return SP_ERR_NO_MEMORY;
  sp_bitrev_table_init(m, s->bitrev);
  if (m <= Fam<T>::kDirect) {
    uint8_t* tw = alloc_block<T>(direct_twiddle_bytes<T>(m));
    if (tw == nullptr) return SP_ERR_NO_MEMORY;
    s->twiddles = reinterpret_cast<Cx<T>*>(tw);
    twiddles_init<T>(m, sine, so, tw);
    s->work_bytes = 0;
    return SP_OK;
  }
  int64_t ls, li, lw;
  Fam<T>::large_size(m, &ls, &li, &lw);
  uint8_t* area = alloc_block<T>(ls);
  if (area == nullptr) return SP_ERR_NO_MEMORY;
  s->twiddles = reinterpret_cast<Cx<T>*>(area);  // the block starts with the leaf twiddles
  uint8_t* scratch = nullptr;
  if (li > 0) {
    scratch = alloc_block<T>(li);
    if (scratch == nullptr) return SP_ERR_NO_MEMORY;
  }
  Fam<T>::large_init(s, m, sine, so, area, scratch);
  sp_free_aligned_v0(scratch);
  return SP_OK;
}

// Tables of complex order m laid one after another from area on.
template <typename T>
uint8_t* tables_init(typename Fam<T>::Spec* s, int32_t m, const T* sine, int32_t so, uint8_t* area,
                     uint8_t* scratch) {
  s->bitrev = reinterpret_cast<int32_t*>(area);
  uint8_t* end = sp_bitrev_table_init(m, area);
  if (m <= Fam<T>::kDirect) {
    s->twiddles = reinterpret_cast<Cx<T>*>(end);
    s->work_bytes = 0;
    return twiddles_init<T>(m, sine, so, end);
  }
  return Fam<T>::large_init(s, m, sine, so, end, scratch);
}

template <typename T>
SpStatus init_alloc(int32_t kind, typename Fam<T>::Spec** out, int32_t order, int32_t flag, int32_t hint) {
  using Spec = typename Fam<T>::Spec;
  if (out == nullptr) return SP_ERR_NULL;
  if (!order_valid(order)) return SP_ERR_FFT_ORDER;
  const bool real = kind == Fam<T>::kReal;
  if (!sizes_fit<T>(public_sizes<T>(order, real))) return SP_ERR_NO_MEMORY;
  Spec* s = reinterpret_cast<Spec*>(sp_malloc_u8_v0(Fam<T>::kHeader));
  if (s == nullptr) return SP_ERR_NO_MEMORY;
  fill_header<T>(s, kind, order, hint, 1);
  if (!decode_flag<T>(s, flag)) {
    sp_free_aligned_v0(s);
    return SP_ERR_FFT_FLAG;
  }
  if (order > 3) {
    T* sine = reinterpret_cast<T*>(alloc_block<T>(Fam<T>::sine_bytes(order)));
    if (sine == nullptr) {
      spec_release<T>(s);
      return SP_ERR_NO_MEMORY;
    }
    Fam<T>::sine(order, sine);
    const int32_t m = real ? order - 1 : order;
    SpStatus st = tables_alloc<T>(s, m, sine, order);
    if (st == SP_OK && real) {
      const int64_t rb = real_tables_bytes<T>(order) / 2;
      uint8_t* f = alloc_block<T>(rb);
      uint8_t* i = f != nullptr ? alloc_block<T>(rb) : nullptr;
      s->real_fwd = reinterpret_cast<Cx<T>*>(f);
      s->real_inv = reinterpret_cast<Cx<T>*>(i);
      if (i == nullptr) {
        st = SP_ERR_NO_MEMORY;
      } else {
        real_fwd_twiddles<T>(order, sine, f);
        real_inv_twiddles<T>(order, sine, i);
      }
    }
    sp_free_aligned_v0(sine);
    if (st != SP_OK) {
      spec_release<T>(s);
      return st;
    }
  }
  *out = s;
  return SP_OK;
}

template <typename T>
SpStatus init_buf(int32_t kind, typename Fam<T>::Spec** out, int32_t order, int32_t flag, int32_t hint,
                  uint8_t* spec_buf, uint8_t* init_buf) {
  using Spec = typename Fam<T>::Spec;
  if (out == nullptr) return SP_ERR_NULL;
  if (!order_valid(order)) return SP_ERR_FFT_ORDER;
  if (spec_buf == nullptr) return SP_ERR_NULL;
  const bool real = kind == Fam<T>::kReal;
  if (!sizes_fit<T>(public_sizes<T>(order, real))) return SP_ERR_NO_MEMORY;
  Spec* s = reinterpret_cast<Spec*>(align16(spec_buf));
  fill_header<T>(s, kind, order, hint, 0);
  if (!decode_flag<T>(s, flag)) {
    s->kind = 0;
    return SP_ERR_FFT_FLAG;
  }
  if (order > 3) {
    if (init_buf == nullptr) {
      s->kind = 0;  // a header without tables must not pass for a spec
      return SP_ERR_NULL;
    }
    T* sine = reinterpret_cast<T*>(align16(init_buf));
    uint8_t* scratch = Fam<T>::sine(order, sine);
    const int32_t m = real ? order - 1 : order;
    uint8_t* end = tables_init<T>(s, m, sine, order, reinterpret_cast<uint8_t*>(s) + Fam<T>::kHeader, scratch);
    if (real) {
      end = align16(end);
      s->real_fwd = reinterpret_cast<Cx<T>*>(end);
      end = real_fwd_twiddles<T>(order, sine, end);
      s->real_inv = reinterpret_cast<Cx<T>*>(end);
      real_inv_twiddles<T>(order, sine, end);
    }
  }
  *out = s;
  return SP_OK;
}

template <typename T>
SpStatus get_bufsize(const typename Fam<T>::Spec* s, int32_t kind, int32_t* out) {
  if (s == nullptr || out == nullptr) return SP_ERR_NULL;
  if (s->kind != kind) return SP_ERR_SPEC_KIND;
  *out = s->work_bytes < 1 ? 0 : s->work_bytes + 16;
  return SP_OK;
}

template <typename T>
SpStatus free_spec(typename Fam<T>::Spec* s, int32_t kind) {
  if (s == nullptr) return SP_ERR_NULL;
  if (s->kind != kind) return SP_ERR_SPEC_KIND;
  spec_release<T>(s);
  return SP_OK;
}

// ---- Transforms ----

template <typename T, bool Inv>
SpStatus transform_cx(const Cx<T>* src, Cx<T>* dst, const typename Fam<T>::Spec* s, uint8_t* work) {
  if (s == nullptr) return SP_ERR_NULL;
  if (s->kind != Fam<T>::kCx) return SP_ERR_SPEC_KIND;
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  const int32_t order = s->order;
  const int32_t sc = Inv ? s->inv_scaled : s->fwd_scaled;
  const T f = static_cast<T>(s->factor);
  if (order <= 3) {
    Fam<T>::small()[8 * Inv + 4 * sc + order](&src[0].re, nullptr, &dst[0].re, nullptr, f);
    return SP_OK;
  }
  WorkArea w;
  if (work_acquire(s->work_bytes, work, &w) != SP_OK) return SP_ERR_NO_MEMORY;
  const int32_t n = int32_t{1} << order;
  if (src == dst)
    Fam<T>::bitrev_cx_inplace(dst, n, s->bitrev);
  else
    Fam<T>::bitrev_cx_copy(src, dst, n, s->bitrev);
  if (order > Fam<T>::kDirect) {
    Fam<T>::template large_cx<Inv>(s, dst, order, w.area);
  } else {
    radix4_cx<T, Inv>(dst, n, s->twiddles);
    if (sc == 1) scale<T>(&dst[0].re, 2 * int64_t{n}, f);
  }
  work_release(&w);
  return SP_OK;
}

template <typename T, bool Inv>
SpStatus transform_split(const T* sre, const T* sim, T* dre, T* dim, const typename Fam<T>::Spec* s, uint8_t* work) {
  if (s == nullptr) return SP_ERR_NULL;
  if (s->kind != Fam<T>::kSplit) return SP_ERR_SPEC_KIND;
  if (sre == nullptr || sim == nullptr || dre == nullptr || dim == nullptr) return SP_ERR_NULL;
  const int32_t order = s->order;
  const int32_t sc = Inv ? s->inv_scaled : s->fwd_scaled;
  const T f = static_cast<T>(s->factor);
  if (order <= 3) {
    Fam<T>::small()[16 + 8 * Inv + 4 * sc + order](sre, sim, dre, dim, f);
    return SP_OK;
  }
  WorkArea w;
  if (work_acquire(s->work_bytes, work, &w) != SP_OK) return SP_ERR_NO_MEMORY;
  const int32_t n = int32_t{1} << order;
  if (sre == dre)
    Fam<T>::bitrev_el_inplace(dre, n, s->bitrev);
  else
    Fam<T>::bitrev_el_copy(sre, dre, n, s->bitrev);
  if (sim == dim)
    Fam<T>::bitrev_el_inplace(dim, n, s->bitrev);
  else
    Fam<T>::bitrev_el_copy(sim, dim, n, s->bitrev);
  if (order > Fam<T>::kDirect) {
    Fam<T>::template large_split<Inv>(s, dre, dim, order, w.area);
  } else {
    radix4_split<T, Inv>(dre, dim, n, s->twiddles);
    if (sc == 1) {
      scale<T>(dre, n, f);
      scale<T>(dim, n, f);
    }
  }
  work_release(&w);
  return SP_OK;
}

enum class Layout { Pk2, Pkn, Half };

// pk2 in dst (N values) to the requested layout.
template <typename T>
void pk2_to_layout(T* d, int64_t n, Layout l) {
  if (l == Layout::Pkn) {
    if (n >= 4) {
      const T x = d[1];
      std::memmove(d + 1, d + 2, sizeof(T) * static_cast<size_t>(n - 2));
      d[n - 1] = x;
    }
  } else if (l == Layout::Half) {
    if (n >= 2) {
      d[n] = d[1];
      d[n + 1] = T(0);
    }
    d[1] = T(0);
  }
}

template <typename T>
SpStatus transform_real_fwd(const T* src, T* dst, const typename Fam<T>::Spec* s, uint8_t* work, Layout lay) {
  if (s == nullptr) return SP_ERR_NULL;
  if (s->kind != Fam<T>::kReal) return SP_ERR_SPEC_KIND;
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  const int32_t order = s->order;
  const int32_t sc = s->fwd_scaled;
  const T f = static_cast<T>(s->factor);
  const int64_t n = int64_t{1} << order;
  if (order <= 3) {
    Fam<T>::small()[32 + 4 * sc + order](src, nullptr, dst, nullptr, f);
    pk2_to_layout<T>(dst, n, lay);
    return SP_OK;
  }
  WorkArea w;
  if (work_acquire(s->work_bytes, work, &w) != SP_OK) return SP_ERR_NO_MEMORY;
  const int32_t m = order - 1;
  const int32_t mm = int32_t{1} << m;
  Cx<T>* z = reinterpret_cast<Cx<T>*>(dst);
  if (src == dst)
    Fam<T>::bitrev_cx_inplace(dst, mm, s->bitrev);
  else
    Fam<T>::bitrev_cx_copy(src, dst, mm, s->bitrev);
  if (m > Fam<T>::kDirect) {
    Fam<T>::template large_cx<false>(s, z, m, w.area);
  } else {
    radix4_cx<T, false>(z, mm, s->twiddles);
    if (sc == 1) scale<T>(dst, n, f);
  }
  const T a = dst[0], b = dst[1];
  dst[0] = a + b;
  dst[1] = a - b;
  real_post<T>(z, mm, 1, s->real_fwd);
  pk2_to_layout<T>(dst, n, lay);
  work_release(&w);
  return SP_OK;
}

template <typename T>
SpStatus transform_real_inv(const T* src, T* dst, const typename Fam<T>::Spec* s, uint8_t* work, Layout lay) {
  if (s == nullptr) return SP_ERR_NULL;
  if (s->kind != Fam<T>::kReal) return SP_ERR_SPEC_KIND;
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  const int32_t order = s->order;
  const int32_t sc = s->inv_scaled;
  const T f = static_cast<T>(s->factor);
  const int64_t n = int64_t{1} << order;
  // pkn: into pk2 order in dst, from the top so src = dst is safe.
  auto pkn_to_pk2 = [&]() {
    const T top = src[n - 1];
    for (int64_t i = n - 1; i >= 2; --i) dst[i] = src[i - 1];
    dst[1] = top;
    dst[0] = src[0];
  };
  if (order <= 3) {
    const auto kern = Fam<T>::small()[40 + 4 * sc + order];
    if (lay == Layout::Pk2) {
      kern(src, nullptr, dst, nullptr, f);
      return SP_OK;
    }
    if (n == 1) {
      dst[0] = src[0];
    } else if (lay == Layout::Pkn) {
      pkn_to_pk2();
    } else {
      dst[0] = src[0];
      const T top = src[n];
      for (int64_t i = 2; i < n; ++i) dst[i] = src[i];
      dst[1] = top;
    }
    kern(dst, nullptr, dst, nullptr, f);
    return SP_OK;
  }
  WorkArea w;
  if (work_acquire(s->work_bytes, work, &w) != SP_OK) return SP_ERR_NO_MEMORY;
  const int32_t m = order - 1;
  const int32_t mm = int32_t{1} << m;
  const T* x = src;
  if (lay == Layout::Pkn) {
    pkn_to_pk2();
    x = dst;
  }
  const T x0 = x[0], xh = lay == Layout::Half ? x[n] : x[1];
  dst[0] = x0 + xh;
  dst[1] = x0 - xh;
  Cx<T>* z = reinterpret_cast<Cx<T>*>(dst);
  real_pre<T>(reinterpret_cast<const Cx<T>*>(x), z, mm, -1, s->real_inv);
  Fam<T>::bitrev_cx_inplace(dst, mm, s->bitrev);
  if (m > Fam<T>::kDirect) {
    Fam<T>::template large_cx<true>(s, z, m, w.area);
  } else {
    radix4_cx<T, true>(z, mm, s->twiddles);
    if (sc == 1) scale<T>(dst, n, f);
  }
  work_release(&w);
  return SP_OK;
}

}  // namespace sp::fft

#endif  // SP_FFT_FFT_DRIVER_H
