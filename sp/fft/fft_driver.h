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

// Radix-4 twiddle bytes reserved for complex order m.
template <typename T>
int64_t direct_twiddle_bytes(int32_t m) {
  const int64_t mm = int64_t{1} << m;
  return sizeof(T) == 4 ? round_up16(8 * mm + 8) : 16 * (mm + 1);
}

// The baseline's memory, tables and kernels, the same for both precisions.
template <typename T, typename Spec>
struct FamCommon {
  static uint8_t* alloc(int32_t bytes) { return sp_malloc_u8_v0(bytes); }
  static void release(void* p) { sp_free_aligned_v0(p); }
  static int64_t direct_twiddle_bytes(int32_t m) { return sp::fft::direct_twiddle_bytes<T>(m); }
  static int64_t direct_work(int32_t) { return 0; }
  static uint8_t* bitrev_init(int32_t m, void* p) { return sp_bitrev_table_init(m, p); }
  static uint8_t* twiddles(int32_t m, const T* sine, int32_t so, uint8_t* out) {
    return twiddles_init<T>(m, sine, so, out);
  }
  static uint8_t* real_fwd_tw(int32_t order, const T* sine, uint8_t* out) { return real_fwd_twiddles<T>(order, sine, out); }
  static uint8_t* real_inv_tw(int32_t order, const T* sine, uint8_t* out) { return real_inv_twiddles<T>(order, sine, out); }
  static void scale_n(T* d, int64_t n, T f) { scale<T>(d, n, f); }
  template <bool Inv>
  static void radix4_cx_k(const Spec* sp, Cx<T>* d, int32_t n, uint8_t*) { radix4_cx<T, Inv>(d, n, sp->twiddles); }
  template <bool Inv>
  static void radix4_split_k(const Spec* sp, T* re, T* im, int32_t n, uint8_t*) {
    radix4_split<T, Inv>(re, im, n, sp->twiddles);
  }
  template <bool Inv>
  static void fused_cx_k(const Spec*, const Cx<T>*, Cx<T>*, int32_t, uint8_t*) {}
  template <bool Inv>
  static void fused_split_k(const Spec*, const T*, const T*, T*, T*, int32_t, uint8_t*) {}
  static void post(Cx<T>* z, int32_t mm, const Spec* sp) { real_post<T>(z, mm, 1, sp->real_fwd); }
  static void pre(const Cx<T>* x, Cx<T>* z, int32_t mm, const Spec* sp) { real_pre<T>(x, z, mm, -1, sp->real_inv); }
};

// What the baseline drivers take from their family: the element type, the
// spec record, memory, tables and kernels. A processor variant supplies a
// traits record of its own with the same members and its own kernels.
template <>
struct Fam<float> : FamCommon<float, SpFftSpecF32> {
  using T = float;
  using Spec = SpFftSpecF32;
  static constexpr int32_t kVariant = 0;
  static constexpr int32_t kFused = 0;    // no fused kernels: every order is permuted first
  static constexpr int32_t kCx = SP_FFT_KIND_CF32, kSplit = SP_FFT_KIND_SPLIT_F32, kReal = SP_FFT_KIND_REAL_F32;
  static constexpr int32_t kDirect = 10;  // largest complex order of the radix-4 path
  static constexpr int32_t kHeader = SP_FFT_SPEC_F32_HEADER;
  // Entry i of the small-order table for a transform of the kind (0
  // complex, 1 split, 2 real); complex and real kernels ignore s1 and d1.
  template <int Kind>
  static void small(int32_t i, const T* s0, const T* s1, T* d0, T* d1, T f) {
    SpFftSmallKernels32[i](s0, s1, d0, d1, f);
  }
  static float factor_n(int64_t n) { return 1.0f / static_cast<float>(n); }
  static float factor_sqrt(int64_t n) { return static_cast<float>(1.0 / std::sqrt(static_cast<double>(n))); }
  static uint8_t* sine(int32_t order, void* buf) { return sp_sine_table_f32(order, buf); }
  static int64_t sine_bytes(int32_t order) { return round_up16(4 * ((int64_t{1} << order) / 4 + 1)); }
  static void tables_size(int32_t m, int64_t* s, int64_t* i, int64_t* w) { sp_fft_tables_size_f32(m, s, i, w); }
  static SpStatus tables_alloc(Spec* sp, int32_t m, const T* sine, int32_t so) {
    return sp_fft_tables_alloc_f32(sp, m, sine, so);
  }
  static uint8_t* tables_init(Spec* sp, int32_t m, const T* sine, int32_t so, uint8_t* area, uint8_t* scratch) {
    return sp_fft_tables_init_f32(sp, m, sine, so, area, scratch);
  }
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
struct Fam<double> : FamCommon<double, SpFftSpecF64> {
  using T = double;
  using Spec = SpFftSpecF64;
  static constexpr int32_t kVariant = 0;
  static constexpr int32_t kFused = 0;
  static constexpr int32_t kCx = SP_FFT_KIND_CF64, kSplit = SP_FFT_KIND_SPLIT_F64, kReal = SP_FFT_KIND_REAL_F64;
  static constexpr int32_t kDirect = 9;
  static constexpr int32_t kHeader = SP_FFT_SPEC_F64_HEADER;
  template <int Kind>
  static void small(int32_t i, const T* s0, const T* s1, T* d0, T* d1, T f) {
    SpFftSmallKernels64[i](s0, s1, d0, d1, f);
  }
  static double factor_n(int64_t n) { return 1.0 / static_cast<double>(n); }
  static double factor_sqrt(int64_t n) { return 1.0 / std::sqrt(static_cast<double>(n)); }
  static uint8_t* sine(int32_t order, void* buf) { return sp_sine_table_f64(order, buf); }
  static int64_t sine_bytes(int32_t order) { return round_down16(8 * ((int64_t{1} << order) / 4) + 23); }
  static void tables_size(int32_t m, int64_t* s, int64_t* i, int64_t* w) { sp_fft_tables_size_f64(m, s, i, w); }
  static SpStatus tables_alloc(Spec* sp, int32_t m, const T* sine, int32_t so) {
    return sp_fft_tables_alloc_f64(sp, m, sine, so);
  }
  static uint8_t* tables_init(Spec* sp, int32_t m, const T* sine, int32_t so, uint8_t* area, uint8_t* scratch) {
    return sp_fft_tables_init_f64(sp, m, sine, so, area, scratch);
  }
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
// Every template below takes the family's traits F (Fam<float>, Fam<double>
// or a processor variant's own record) and works on F::T.

// Tables of complex order m: twiddles or large-order tables plus the
// bit-reversal table; the construction scratch and work area beyond the sine
// table.
template <typename F>
void tables_size(int32_t m, int64_t* tb, int64_t* ti, int64_t* tw) {
  const int64_t mm = int64_t{1} << m;
  const int64_t rev = round_up16(4 * (mm / 4 + 1));
  if (m > F::kDirect) {
    F::large_size(m, tb, ti, tw);
  } else {
    *tb = F::direct_twiddle_bytes(m);
    *ti = 0;
    *tw = F::direct_work(m);
  }
  *tb += rev;
}

// Bytes of the two real tables of real order n.
template <typename F>
int64_t real_tables_bytes(int32_t order) {
  const int64_t n = int64_t{1} << order;
  return 2 * round_up16(static_cast<int64_t>(sizeof(Cx<typename F::T>)) * (n / 4));
}

struct Sizes {
  int64_t spec, init, work;
};

// The sizes a public query reports, before the 32-bit check.
template <typename F>
Sizes public_sizes(int32_t order, bool real) {
  const int64_t small_spec = F::kHeader == 128 ? 144 : 152;
  if (order <= 3) return {small_spec, 0, 0};
  const int32_t m = real ? order - 1 : order;
  int64_t tb, ti, tw;
  F::tables_size(m, &tb, &ti, &tw);
  const int64_t base = F::kHeader == 128 ? 144 : 160;
  Sizes s;
  s.spec = base + tb + (real ? real_tables_bytes<F>(order) : 0);
  s.init = F::sine_bytes(order) + ti + 16;
  s.work = tw > 0 ? tw + 16 : 0;
  return s;
}

inline bool sizes_fit(const Sizes& s) { return fits_i32(s.spec) && fits_i32(s.init) && fits_i32(s.work); }

template <typename F>
SpStatus get_size(int32_t order, bool real, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes) {
  if (!order_valid(order)) return SP_ERR_FFT_ORDER;
  if (spec_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr) return SP_ERR_NULL;
  const Sizes s = public_sizes<F>(order, real);
  if (!sizes_fit(s)) return SP_ERR_NO_MEMORY;
  *spec_bytes = static_cast<int32_t>(s.spec);
  *init_bytes = static_cast<int32_t>(s.init);
  *work_bytes = static_cast<int32_t>(s.work);
  return SP_OK;
}

// ---- Construction ----

template <typename F>
bool decode_flag(typename F::Spec* s, int32_t flag) {
  const int64_t n = int64_t{1} << s->order;
  switch (flag) {
    case 1:
      s->fwd_scaled = 1;
      s->factor = F::factor_n(n);
      return true;
    case 2:
      s->inv_scaled = 1;
      s->factor = F::factor_n(n);
      return true;
    case 4:
      s->fwd_scaled = 1;
      s->inv_scaled = 1;
      s->factor = F::factor_sqrt(n);
      return true;
    case 8:
      return true;
    default:
      return false;
  }
}

template <typename F>
void fill_header(typename F::Spec* s, int32_t kind, int32_t order, int32_t hint, int32_t owned) {
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  s->kind = kind;
  s->order = order;
  s->hint = hint;
  s->owned = owned;
  s->variant = F::kVariant;
}

// A spec of the kind, made by this family's variant (another variant's
// tables have another layout).
template <typename F>
bool spec_is(const typename F::Spec* s, int32_t kind) {
  return s->kind == kind && s->variant == F::kVariant;
}

template <typename F>
void spec_release(typename F::Spec* s) {
  s->kind = 0;
  if (s->owned != 1) return;
  F::release(s->bitrev);
  F::release(s->twiddles);
  F::release(s->real_fwd);
  F::release(s->real_inv);
  F::release(s);
}

template <typename F>
uint8_t* alloc_block(int64_t bytes) {
  if (!fits_i32(bytes) || bytes < 1) return nullptr;
  return F::alloc(static_cast<int32_t>(bytes));
}

// Tables of complex order m, each in a block of its own.
template <typename F>
SpStatus tables_alloc(typename F::Spec* s, int32_t m, const typename F::T* sine, int32_t so) {
  using T = typename F::T;
  const int64_t mm = int64_t{1} << m;
  s->bitrev = reinterpret_cast<int32_t*>(alloc_block<F>(round_up16(4 * (mm / 4 + 1))));
  if (s->bitrev == nullptr) return SP_ERR_NO_MEMORY;
  F::bitrev_init(m, s->bitrev);
  if (m <= F::kDirect) {
    uint8_t* tw = alloc_block<F>(F::direct_twiddle_bytes(m));
    if (tw == nullptr) return SP_ERR_NO_MEMORY;
    s->twiddles = reinterpret_cast<Cx<T>*>(tw);
    F::twiddles(m, sine, so, tw);
    s->work_bytes = static_cast<int32_t>(F::direct_work(m));
    return SP_OK;
  }
  int64_t ls, li, lw;
  F::large_size(m, &ls, &li, &lw);
  uint8_t* area = alloc_block<F>(ls);
  if (area == nullptr) return SP_ERR_NO_MEMORY;
  s->twiddles = reinterpret_cast<Cx<T>*>(area);  // the block starts with the leaf twiddles
  uint8_t* scratch = nullptr;
  if (li > 0) {
    scratch = alloc_block<F>(li);
    if (scratch == nullptr) return SP_ERR_NO_MEMORY;
  }
  F::large_init(s, m, sine, so, area, scratch);
  F::release(scratch);
  return SP_OK;
}

// Tables of complex order m laid one after another from area on.
template <typename F>
uint8_t* tables_init(typename F::Spec* s, int32_t m, const typename F::T* sine, int32_t so, uint8_t* area,
                     uint8_t* scratch) {
  using T = typename F::T;
  s->bitrev = reinterpret_cast<int32_t*>(area);
  uint8_t* end = F::bitrev_init(m, area);
  if (m <= F::kDirect) {
    s->twiddles = reinterpret_cast<Cx<T>*>(end);
    s->work_bytes = static_cast<int32_t>(F::direct_work(m));
    return F::twiddles(m, sine, so, end);
  }
  return F::large_init(s, m, sine, so, end, scratch);
}

template <typename F>
SpStatus init_alloc(int32_t kind, typename F::Spec** out, int32_t order, int32_t flag, int32_t hint) {
  using T = typename F::T;
  using Spec = typename F::Spec;
  if (out == nullptr) return SP_ERR_NULL;
  if (!order_valid(order)) return SP_ERR_FFT_ORDER;
  const bool real = kind == F::kReal;
  if (!sizes_fit(public_sizes<F>(order, real))) return SP_ERR_NO_MEMORY;
  Spec* s = reinterpret_cast<Spec*>(F::alloc(F::kHeader));
  if (s == nullptr) return SP_ERR_NO_MEMORY;
  fill_header<F>(s, kind, order, hint, 1);
  if (!decode_flag<F>(s, flag)) {
    F::release(s);
    return SP_ERR_FFT_FLAG;
  }
  if (order > 3) {
    T* sine = reinterpret_cast<T*>(alloc_block<F>(F::sine_bytes(order)));
    if (sine == nullptr) {
      spec_release<F>(s);
      return SP_ERR_NO_MEMORY;
    }
    F::sine(order, sine);
    const int32_t m = real ? order - 1 : order;
    SpStatus st = F::tables_alloc(s, m, sine, order);
    if (st == SP_OK && real) {
      const int64_t rb = real_tables_bytes<F>(order) / 2;
      uint8_t* f = alloc_block<F>(rb);
      uint8_t* i = f != nullptr ? alloc_block<F>(rb) : nullptr;
      s->real_fwd = reinterpret_cast<Cx<T>*>(f);
      s->real_inv = reinterpret_cast<Cx<T>*>(i);
      if (i == nullptr) {
        st = SP_ERR_NO_MEMORY;
      } else {
        F::real_fwd_tw(order, sine, f);
        F::real_inv_tw(order, sine, i);
      }
    }
    F::release(sine);
    if (st != SP_OK) {
      spec_release<F>(s);
      return st;
    }
  }
  *out = s;
  return SP_OK;
}

template <typename F>
SpStatus init_buf(int32_t kind, typename F::Spec** out, int32_t order, int32_t flag, int32_t hint,
                  uint8_t* spec_buf, uint8_t* init_buf) {
  using T = typename F::T;
  using Spec = typename F::Spec;
  if (out == nullptr) return SP_ERR_NULL;
  if (!order_valid(order)) return SP_ERR_FFT_ORDER;
  if (spec_buf == nullptr) return SP_ERR_NULL;
  const bool real = kind == F::kReal;
  if (!sizes_fit(public_sizes<F>(order, real))) return SP_ERR_NO_MEMORY;
  Spec* s = reinterpret_cast<Spec*>(align16(spec_buf));
  fill_header<F>(s, kind, order, hint, 0);
  if (!decode_flag<F>(s, flag)) {
    s->kind = 0;
    return SP_ERR_FFT_FLAG;
  }
  if (order > 3) {
    if (init_buf == nullptr) {
      s->kind = 0;  // a header without tables must not pass for a spec
      return SP_ERR_NULL;
    }
    T* sine = reinterpret_cast<T*>(align16(init_buf));
    uint8_t* scratch = F::sine(order, sine);
    const int32_t m = real ? order - 1 : order;
    uint8_t* end = F::tables_init(s, m, sine, order, reinterpret_cast<uint8_t*>(s) + F::kHeader, scratch);
    if (real) {
      end = align16(end);
      s->real_fwd = reinterpret_cast<Cx<T>*>(end);
      end = F::real_fwd_tw(order, sine, end);
      s->real_inv = reinterpret_cast<Cx<T>*>(end);
      F::real_inv_tw(order, sine, end);
    }
  }
  *out = s;
  return SP_OK;
}

template <typename F>
SpStatus get_bufsize(const typename F::Spec* s, int32_t kind, int32_t* out) {
  if (s == nullptr || out == nullptr) return SP_ERR_NULL;
  if (!spec_is<F>(s, kind)) return SP_ERR_SPEC_KIND;
  *out = s->work_bytes < 1 ? 0 : s->work_bytes + 16;
  return SP_OK;
}

// Any build's spec of the kind: every build allocates from one allocator and
// the release reads no table, so a spec made before a change of variant can
// still be released.
template <typename F>
SpStatus free_spec(typename F::Spec* s, int32_t kind) {
  if (s == nullptr) return SP_ERR_NULL;
  if (s->kind != kind) return SP_ERR_SPEC_KIND;
  spec_release<F>(s);
  return SP_OK;
}

// ---- Transforms ----

// The complex transform of 2^order (>= 4) values from src to dst (may be
// src), natural order in and out, scaled when sc: a fused kernel that reads
// through the bit reversal itself, or the permutation and then the radix-4
// kernel or the large-order path.
template <typename F, bool Inv>
inline __attribute__((always_inline)) void cx_core(const Cx<typename F::T>* src, Cx<typename F::T>* dst, int32_t order, const typename F::Spec* s,
             int32_t sc, uint8_t* work) {
  using T = typename F::T;
  const int32_t n = int32_t{1} << order;
  const T f = static_cast<T>(s->factor);
  if (order <= F::kFused) {
    F::template fused_cx_k<Inv>(s, src, dst, n, work);
  } else {
    if (src == dst)
      F::bitrev_cx_inplace(dst, n, s->bitrev);
    else
      F::bitrev_cx_copy(src, dst, n, s->bitrev);
    if (order > F::kDirect) {
      F::template large_cx<Inv>(s, dst, order, work);
      return;  // the large-order path scales by itself
    }
    F::template radix4_cx_k<Inv>(s, dst, n, work);
  }
  if (sc == 1) F::scale_n(&dst[0].re, 2 * int64_t{n}, f);
}

template <typename F, bool Inv>
SpStatus transform_cx(const Cx<typename F::T>* src, Cx<typename F::T>* dst, const typename F::Spec* s,
                      uint8_t* work) {
  using T = typename F::T;
  if (s == nullptr) return SP_ERR_NULL;
  if (!spec_is<F>(s, F::kCx)) return SP_ERR_SPEC_KIND;
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  const int32_t order = s->order;
  const int32_t sc = Inv ? s->inv_scaled : s->fwd_scaled;
  const T f = static_cast<T>(s->factor);
  if (order <= 3) {
    F::template small<0>(8 * Inv + 4 * sc + order, &src[0].re, nullptr, &dst[0].re, nullptr, f);
    return SP_OK;
  }
  WorkArea w;
  if (acquire<F>(s->work_bytes, work, &w) != SP_OK) return SP_ERR_NO_MEMORY;
  cx_core<F, Inv>(src, dst, order, s, sc, w.area);
  release_work<F>(&w);
  return SP_OK;
}

template <typename F, bool Inv>
SpStatus transform_split(const typename F::T* sre, const typename F::T* sim, typename F::T* dre,
                         typename F::T* dim, const typename F::Spec* s, uint8_t* work) {
  using T = typename F::T;
  if (s == nullptr) return SP_ERR_NULL;
  if (!spec_is<F>(s, F::kSplit)) return SP_ERR_SPEC_KIND;
  if (sre == nullptr || sim == nullptr || dre == nullptr || dim == nullptr) return SP_ERR_NULL;
  const int32_t order = s->order;
  const int32_t sc = Inv ? s->inv_scaled : s->fwd_scaled;
  const T f = static_cast<T>(s->factor);
  if (order <= 3) {
    F::template small<1>(16 + 8 * Inv + 4 * sc + order, sre, sim, dre, dim, f);
    return SP_OK;
  }
  WorkArea w;
  if (acquire<F>(s->work_bytes, work, &w) != SP_OK) return SP_ERR_NO_MEMORY;
  const int32_t n = int32_t{1} << order;
  if (order <= F::kFused) {
    F::template fused_split_k<Inv>(s, sre, sim, dre, dim, n, w.area);
  } else {
    if (sre == dre)
      F::bitrev_el_inplace(dre, n, s->bitrev);
    else
      F::bitrev_el_copy(sre, dre, n, s->bitrev);
    if (sim == dim)
      F::bitrev_el_inplace(dim, n, s->bitrev);
    else
      F::bitrev_el_copy(sim, dim, n, s->bitrev);
    if (order > F::kDirect) {
      F::template large_split<Inv>(s, dre, dim, order, w.area);
      release_work<F>(&w);
      return SP_OK;
    }
    F::template radix4_split_k<Inv>(s, dre, dim, n, w.area);
  }
  if (sc == 1) {
    F::scale_n(dre, n, f);
    F::scale_n(dim, n, f);
  }
  release_work<F>(&w);
  return SP_OK;
}

enum class Layout { Pk2, Pkn, Half };

// pk2 in dst (N values) to the requested layout.
template <typename F>
void pk2_to_layout(typename F::T* d, int64_t n, Layout l) {
  using T = typename F::T;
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

template <typename F>
SpStatus transform_real_fwd(const typename F::T* src, typename F::T* dst, const typename F::Spec* s, uint8_t* work,
                            Layout lay) {
  using T = typename F::T;
  if (s == nullptr) return SP_ERR_NULL;
  if (!spec_is<F>(s, F::kReal)) return SP_ERR_SPEC_KIND;
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  const int32_t order = s->order;
  const int32_t sc = s->fwd_scaled;
  const T f = static_cast<T>(s->factor);
  const int64_t n = int64_t{1} << order;
  if (order <= 3) {
    F::template small<2>(32 + 4 * sc + order, src, nullptr, dst, nullptr, f);
    pk2_to_layout<F>(dst, n, lay);
    return SP_OK;
  }
  WorkArea w;
  if (acquire<F>(s->work_bytes, work, &w) != SP_OK) return SP_ERR_NO_MEMORY;
  const int32_t m = order - 1;
  const int32_t mm = int32_t{1} << m;
  Cx<T>* z = reinterpret_cast<Cx<T>*>(dst);
  cx_core<F, false>(reinterpret_cast<const Cx<T>*>(src), z, m, s, sc, w.area);
  const T a = dst[0], b = dst[1];
  dst[0] = a + b;
  dst[1] = a - b;
  F::post(z, mm, s);
  if (lay != Layout::Pk2) pk2_to_layout<F>(dst, n, lay);
  release_work<F>(&w);
  return SP_OK;
}

template <typename F>
SpStatus transform_real_inv(const typename F::T* src, typename F::T* dst, const typename F::Spec* s, uint8_t* work,
                            Layout lay) {
  using T = typename F::T;
  if (s == nullptr) return SP_ERR_NULL;
  if (!spec_is<F>(s, F::kReal)) return SP_ERR_SPEC_KIND;
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  const int32_t order = s->order;
  const int32_t sc = s->inv_scaled;
  const T f = static_cast<T>(s->factor);
  const int64_t n = int64_t{1} << order;
  // pkn: into pk2 order in dst, from the top so src = dst is safe; every bin
  // is in place before slots 0 and 1 are written.
  auto pkn_to_pk2 = [&]() {
    const T top = src[n - 1];
    for (int64_t i = n - 1; i >= 2; --i) dst[i] = src[i - 1];
    dst[1] = top;
    dst[0] = src[0];
  };
  if (order <= 3) {
    const auto kern = [&](const T* x, T* y) { F::template small<2>(40 + 4 * sc + order, x, nullptr, y, nullptr, f); };
    if (lay == Layout::Pk2) {
      kern(src, dst);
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
    kern(dst, dst);
    return SP_OK;
  }
  WorkArea w;
  if (acquire<F>(s->work_bytes, work, &w) != SP_OK) return SP_ERR_NO_MEMORY;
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
  F::pre(reinterpret_cast<const Cx<T>*>(x), z, mm, s);
  cx_core<F, true>(z, z, m, s, sc, w.area);
  release_work<F>(&w);
  return SP_OK;
}

}  // namespace sp::fft

// The public float operations over traits F (element T, complex C, spec
// Spec); CX and RS spell the names' type suffixes (cf32 and f32, or cf64 and
// f64), KCX, KSPLIT, KREAL the kinds, and NAME(name) gives each exported
// name (the name itself, or a processor variant's).
#define SP_FFT_FLOAT_ENTRIES(F, T, C, Spec, CX, RS, KCX, KSPLIT, KREAL, NAME) \
SpStatus NAME(sp_fft_get_size_##CX)(int32_t order, int32_t, SpAlgHint, int32_t* s, int32_t* i, int32_t* w) {          \
  return sp::fft::get_size<F>(order, false, s, i, w);                                                                 \
}                                                                                                                     \
SpStatus NAME(sp_fft_get_size_split_##RS)(int32_t order, int32_t flag, SpAlgHint hint, int32_t* s, int32_t* i, int32_t* w) {\
  return NAME(sp_fft_get_size_##CX)(order, flag, hint, s, i, w);                                                      \
}                                                                                                                     \
SpStatus NAME(sp_fft_get_size_real_##RS)(int32_t order, int32_t, SpAlgHint, int32_t* s, int32_t* i, int32_t* w) {     \
  return sp::fft::get_size<F>(order, true, s, i, w);                                                                  \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_init_##CX)(Spec** out, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* sb, uint8_t* ib) {  \
  return sp::fft::init_buf<F>(KCX, out, order, flag, hint, sb, ib);                                                   \
}                                                                                                                     \
SpStatus NAME(sp_fft_init_split_##RS)(Spec** out, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* sb, uint8_t* ib) {\
  const SpStatus st = NAME(sp_fft_init_##CX)(out, order, flag, hint, sb, ib);                                         \
  if (st == SP_OK) (*out)->kind = KSPLIT;                                                                             \
  return st;                                                                                                          \
}                                                                                                                     \
SpStatus NAME(sp_fft_init_real_##RS)(Spec** out, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* sb, uint8_t* ib) {\
  return sp::fft::init_buf<F>(KREAL, out, order, flag, hint, sb, ib);                                                 \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_init_alloc_##CX)(Spec** out, int32_t order, int32_t flag, SpAlgHint hint) {                      \
  return sp::fft::init_alloc<F>(KCX, out, order, flag, hint);                                                         \
}                                                                                                                     \
SpStatus NAME(sp_fft_init_alloc_split_##RS)(Spec** out, int32_t order, int32_t flag, SpAlgHint hint) {                \
  const SpStatus st = NAME(sp_fft_init_alloc_##CX)(out, order, flag, hint);                                           \
  if (st == SP_OK) (*out)->kind = KSPLIT;                                                                             \
  return st;                                                                                                          \
}                                                                                                                     \
SpStatus NAME(sp_fft_init_alloc_real_##RS)(Spec** out, int32_t order, int32_t flag, SpAlgHint hint) {                 \
  return sp::fft::init_alloc<F>(KREAL, out, order, flag, hint);                                                       \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_get_bufsize_##CX)(const Spec* s, int32_t* out) { return sp::fft::get_bufsize<F>(s, KCX, out); }  \
SpStatus NAME(sp_fft_get_bufsize_split_##RS)(const Spec* s, int32_t* out) {                                           \
  return sp::fft::get_bufsize<F>(s, KSPLIT, out);                                                                     \
}                                                                                                                     \
SpStatus NAME(sp_fft_get_bufsize_real_##RS)(const Spec* s, int32_t* out) {                                            \
  return sp::fft::get_bufsize<F>(s, KREAL, out);                                                                      \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_free_##CX)(Spec* s) { return sp::fft::free_spec<F>(s, KCX); }                                    \
SpStatus NAME(sp_fft_free_split_##RS)(Spec* s) { return sp::fft::free_spec<F>(s, KSPLIT); }                           \
SpStatus NAME(sp_fft_free_real_##RS)(Spec* s) { return sp::fft::free_spec<F>(s, KREAL); }                             \
void NAME(sp_fft_spec_release_##RS)(Spec* s) { sp::fft::spec_release<F>(s); }                                         \
void NAME(sp_fft_tables_size_##RS)(int32_t m, int64_t* tb, int64_t* ti, int64_t* tw) {                           \
  sp::fft::tables_size<F>(m, tb, ti, tw);                                                                            \
}                                                                                                                     \
SpStatus NAME(sp_fft_tables_alloc_##RS)(Spec* s, int32_t m, const T* sine, int32_t so) {                              \
  return sp::fft::tables_alloc<F>(s, m, sine, so);                                                                   \
}                                                                                                                     \
uint8_t* NAME(sp_fft_tables_init_##RS)(Spec* s, int32_t m, const T* sine, int32_t so, uint8_t* area, uint8_t* scr) {  \
  return sp::fft::tables_init<F>(s, m, sine, so, area, scr);                                                         \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_fwd_##CX)(const C* src, C* dst, const Spec* s, uint8_t* w) {                                     \
  return sp::fft::transform_cx<F, false>(src, dst, s, w);                                                             \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_##CX)(const C* src, C* dst, const Spec* s, uint8_t* w) {                                     \
  return sp::fft::transform_cx<F, true>(src, dst, s, w);                                                              \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_##CX##_ip)(C* d, const Spec* s, uint8_t* w) { return NAME(sp_fft_fwd_##CX)(d, d, s, w); }    \
SpStatus NAME(sp_fft_inv_##CX##_ip)(C* d, const Spec* s, uint8_t* w) { return NAME(sp_fft_inv_##CX)(d, d, s, w); }    \
                                                                                                                      \
SpStatus NAME(sp_fft_fwd_split_##RS)(const T* sr, const T* si, T* dr, T* di, const Spec* s, uint8_t* w) {             \
  return sp::fft::transform_split<F, false>(sr, si, dr, di, s, w);                                                    \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_split_##RS)(const T* sr, const T* si, T* dr, T* di, const Spec* s, uint8_t* w) {             \
  return sp::fft::transform_split<F, true>(sr, si, dr, di, s, w);                                                     \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_split_##RS##_ip)(T* re, T* im, const Spec* s, uint8_t* w) {                                  \
  return NAME(sp_fft_fwd_split_##RS)(re, im, re, im, s, w);                                                           \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_split_##RS##_ip)(T* re, T* im, const Spec* s, uint8_t* w) {                                  \
  return NAME(sp_fft_inv_split_##RS)(re, im, re, im, s, w);                                                           \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_fwd_pk2_##RS)(const T* src, T* dst, const Spec* s, uint8_t* w) {                                 \
  return sp::fft::transform_real_fwd<F>(src, dst, s, w, sp::fft::Layout::Pk2);                                        \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_pkn_##RS)(const T* src, T* dst, const Spec* s, uint8_t* w) {                                 \
  return sp::fft::transform_real_fwd<F>(src, dst, s, w, sp::fft::Layout::Pkn);                                        \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_half_##RS)(const T* src, T* dst, const Spec* s, uint8_t* w) {                                \
  return sp::fft::transform_real_fwd<F>(src, dst, s, w, sp::fft::Layout::Half);                                       \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_pk2_##RS)(const T* src, T* dst, const Spec* s, uint8_t* w) {                                 \
  return sp::fft::transform_real_inv<F>(src, dst, s, w, sp::fft::Layout::Pk2);                                        \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_pkn_##RS)(const T* src, T* dst, const Spec* s, uint8_t* w) {                                 \
  return sp::fft::transform_real_inv<F>(src, dst, s, w, sp::fft::Layout::Pkn);                                        \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_half_##RS)(const T* src, T* dst, const Spec* s, uint8_t* w) {                                \
  return sp::fft::transform_real_inv<F>(src, dst, s, w, sp::fft::Layout::Half);                                       \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_pk2_##RS##_ip)(T* d, const Spec* s, uint8_t* w) { return NAME(sp_fft_fwd_pk2_##RS)(d, d, s, w); }\
SpStatus NAME(sp_fft_fwd_pkn_##RS##_ip)(T* d, const Spec* s, uint8_t* w) { return NAME(sp_fft_fwd_pkn_##RS)(d, d, s, w); }\
SpStatus NAME(sp_fft_fwd_half_##RS##_ip)(T* d, const Spec* s, uint8_t* w) { return NAME(sp_fft_fwd_half_##RS)(d, d, s, w); }\
SpStatus NAME(sp_fft_inv_pk2_##RS##_ip)(T* d, const Spec* s, uint8_t* w) { return NAME(sp_fft_inv_pk2_##RS)(d, d, s, w); }\
SpStatus NAME(sp_fft_inv_pkn_##RS##_ip)(T* d, const Spec* s, uint8_t* w) { return NAME(sp_fft_inv_pkn_##RS)(d, d, s, w); }\
SpStatus NAME(sp_fft_inv_half_##RS##_ip)(T* d, const Spec* s, uint8_t* w) { return NAME(sp_fft_inv_half_##RS)(d, d, s, w); }

#endif  // SP_FFT_FFT_DRIVER_H
