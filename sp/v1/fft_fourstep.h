// The large-order path of the processor variants' float transforms, written
// once over the precision: a four-step decomposition of 2^n bit-reversed
// values into P = 2^p rows of M = 2^m values. The rows are transformed by the
// direct kernels (or, when m passes the row limit, by a level of their own);
// then the columns, e at a time, are gathered into the work buffer, run
// through radix-8 and radix-4 column stages and scattered back. Between the
// row kernels and the last scatter the complex data stay in the lane-split
// layout of the kernels (units of kLanes real parts, then kLanes imaginary
// parts); split data use it inside the work buffer only.
//
// Each column stage reads its twiddles in order from one level table per
// level, which repeats them per column group, so no index or angle is worked
// out while transforming. Every twiddle is an entry of the spec's sine table
// or its negation.
//
// A traits record F gives: T, Spec, kLanes, kRowMax (largest directly
// transformed row order), split_order(n) and work_order(n), the direct
// kernels' table and work bytes and table builder, the row kernels
// (complex: lane-split output; split: natural split output), the column
// stage of radix 4 or 8, the gathers and scatters of a column group (the
// plain ones below serve) and scaling. Instantiate only with a processor
// variant's own traits (a type of its own translation unit).
#ifndef SP_V1_FFT_FOURSTEP_H
#define SP_V1_FFT_FOURSTEP_H

#include <cstdint>
#include <cstring>

#include "sp/fft/fft_kernels.h"
#include "sp/fft/fft_spec.h"

namespace sp::fft::fourstep {

// The traits record of one precision and variant from its kernels: element
// type, spec record, lanes per unit, row limit, the per-order tables (index
// order - 9), the direct kernels' table builder, row kernels (complex in
// place with a layout selector, split in place), column stages (radix 4 from
// source to destination, radix 8 in place), scaling, and the gathers and
// scatters of a column group. Each direction's kernel comes as a pair
// {forward, inverse}.
template <typename T_, typename Spec_, int64_t L, int32_t RowMax, const int32_t* SplitOrders, const int32_t* WorkOrders,
          auto Twiddles, auto RowFwd, auto RowInv, auto SplitFwd, auto SplitInv, auto Radix4Fwd, auto Radix4Inv,
          auto Radix8Fwd, auto Radix8Inv, auto Scale, auto Gather, auto Scatter, auto GatherSplit,
          auto ScatterSplit>
struct Kernels {
  using T = T_;
  using Spec = Spec_;
  static constexpr int64_t kLanes = L;
  static constexpr int32_t kRowMax = RowMax;
  static int32_t split_order(int32_t n) { return SplitOrders[n - 9]; }
  static int32_t work_order(int32_t n) { return WorkOrders[n - 9]; }
  // The direct kernels' table reserves N + 2 complex values' bytes less 16
  // (16 bytes of slack), their work area N complex values.
  static int64_t direct_table_bytes(int32_t m) { return 2 * static_cast<int64_t>(sizeof(T)) * (int64_t{1} << m) + 16; }
  static int64_t direct_work_bytes(int32_t m) { return 2 * static_cast<int64_t>(sizeof(T)) * (int64_t{1} << m); }
  static uint8_t* direct_twiddles(int32_t m, const T* sine, int32_t so, uint8_t* out) {
    return Twiddles(m, sine, so, out);
  }
  // Rows hold at most 2^17 values: their counts fit the kernels' int32.
  template <bool Inv>
  static void row_cx(T* row, int64_t m, const T* tw, uint8_t* work) {
    (Inv ? RowInv : RowFwd)(reinterpret_cast<decltype(Spec::twiddles)>(row), static_cast<int32_t>(m), tw, work, 0);
  }
  template <bool Inv>
  static void row_split(T* re, T* im, int64_t m, const T* tw, uint8_t* work) {
    (Inv ? SplitInv : SplitFwd)(re, im, static_cast<int32_t>(m), tw, work);
  }
  template <bool Inv>
  static void column_stage(int32_t radix, T* w, int64_t positions, int64_t g, const T* tw) {
    if (radix == 4)
      (Inv ? Radix4Inv : Radix4Fwd)(w, w, g, positions / (4 * g), tw);
    else
      (Inv ? Radix8Inv : Radix8Fwd)(w, g, positions / (8 * g), tw);
  }
  static void scale(T* d, int64_t count, T f) { Scale(d, count, f); }
  static void gather(const T* rows, T* w, int64_t m, int64_t p, int64_t e) { Gather(rows, w, m, p, e); }
  static void scatter(T* rows, const T* w, int64_t m, int64_t p, int64_t e, int32_t convert) {
    Scatter(rows, w, m, p, e, convert);
  }
  static void gather_split(const T* re, const T* im, T* w, int64_t m, int64_t p, int64_t e) {
    GatherSplit(re, im, w, m, p, e);
  }
  static void scatter_split(T* re, T* im, const T* w, int64_t m, int64_t p, int64_t e) {
    ScatterSplit(re, im, w, m, p, e);
  }
};

// Radix of the column stage that starts with rem column bits left.
inline int32_t radix_for(int32_t rem) { return rem == 2 || rem == 4 ? 4 : 8; }
inline int32_t bits_of(int32_t radix) { return radix == 4 ? 2 : 3; }

// Table bytes, construction scratch (none) and work bytes of one level of
// order n and the levels inside it.
template <typename F>
void size_level(int32_t n, int32_t depth, int64_t* table, int64_t* init, int64_t* work) {
  const int32_t p = F::split_order(n), m = n - p;
  if (m <= F::kRowMax) {
    *table = F::direct_table_bytes(m);
    *work = F::direct_work_bytes(m);
  } else {
    size_level<F>(m, depth + 1, table, init, work);
  }
  *table += 2 * static_cast<int64_t>(sizeof(typename F::T)) * (int64_t{1} << n);
  const int64_t cols = 2 * static_cast<int64_t>(sizeof(typename F::T)) * (int64_t{1} << F::work_order(n));
  if (*work < cols) *work = cols;
  *init = 0;
}

// The level table of order n: per column group, per column stage, per kLanes
// positions, per q = 1 .. R - 1, the cosines then the negated sines of
// 2 pi q k / 2^(r + s) for the positions' indices k in the sub-transform.
template <typename F, typename Tag>
typename F::T* fill_level_table(typename F::T* out, int32_t n, int32_t m, const typename F::T* sine,
                                int32_t sine_order) {
  constexpr int64_t L = F::kLanes;
  const int32_t p = n - m, le = F::work_order(n) - p;
  const int64_t mm = int64_t{1} << m, e = int64_t{1} << le;
  for (int64_t c0 = 0; c0 < mm; c0 += e) {
    for (int32_t r = m; r < n;) {
      const int32_t radix = radix_for(n - r), s = bits_of(radix);
      const int64_t g = e << (r - m), q4 = (int64_t{1} << (r + s)) / 4;
      const int64_t stride = int64_t{1} << (sine_order - r - s);
      for (int64_t i = 0; i < g; i += L) {
        for (int64_t q = 1; q < radix; ++q, out += 2 * L) {
          for (int64_t t = 0; t < L; ++t) {
            const int64_t k = (((i + t) >> le) << m) + c0 + ((i + t) & (e - 1));
            const auto w = sp::fft::twiddle_at<typename F::T, Tag>(sine, stride, q4, q * k);
            out[t] = w.re;
            out[L + t] = w.im;
          }
        }
      }
      r += s;
    }
  }
  return out;
}

// Builds the tables of order n from block on (the direct kernels' table for
// the innermost rows first, then the level tables inside out), sets the
// spec's pointers and work bytes; returns the end of this level's table.
template <typename F, typename Tag>
uint8_t* init_level(typename F::Spec* spec, int32_t n, const typename F::T* sine, int32_t sine_order,
                    int32_t depth, uint8_t* block) {
  using T = typename F::T;
  const int32_t p = F::split_order(n), m = n - p;
  uint8_t* end;
  if (m <= F::kRowMax) {
    spec->twiddles = reinterpret_cast<decltype(spec->twiddles)>(block);
    end = F::direct_twiddles(m, sine, sine_order, block);
    spec->work_bytes = static_cast<int32_t>(F::direct_work_bytes(m));
  } else {
    end = init_level<F, Tag>(spec, m, sine, sine_order, depth + 1, block);
  }
  spec->level_kernel[depth] = reinterpret_cast<decltype(spec->twiddles)>(end);
  fill_level_table<F, Tag>(reinterpret_cast<T*>(end), n, m, sine, sine_order);
  const int64_t cols = 2 * static_cast<int64_t>(sizeof(T)) * (int64_t{1} << F::work_order(n));
  if (spec->work_bytes < cols) spec->work_bytes = static_cast<int32_t>(cols);
  return end + 2 * static_cast<int64_t>(sizeof(T)) * (int64_t{1} << n);
}

// ---- Column groups ----
// Plain gathers and scatters for a traits record without kernels of its own:
// e columns of the P rows (row stride M values; rows points at the group's
// first column) to the work buffer, row after row, and back.

template <typename T, int64_t L>
void copy_gather(const T* rows, T* work, int64_t mm, int64_t pp, int64_t e) {
  for (int64_t j = 0; j < pp; ++j) std::memcpy(work + 2 * j * e, rows + 2 * j * mm, 2 * e * sizeof(T));
}

// With convert, each unit becomes L interleaved values.
template <typename T, int64_t L>
void copy_scatter(T* rows, const T* work, int64_t mm, int64_t pp, int64_t e, int32_t convert) {
  for (int64_t j = 0; j < pp; ++j) {
    T* d = rows + 2 * j * mm;
    const T* s = work + 2 * j * e;
    if (convert != 1) {
      std::memcpy(d, s, 2 * e * sizeof(T));
      continue;
    }
    for (int64_t u = 0; u < 2 * e; u += 2 * L, d += 2 * L, s += 2 * L)
      for (int64_t t = 0; t < L; ++t) {
        d[2 * t] = s[t];
        d[2 * t + 1] = s[L + t];
      }
  }
}

// Units from L values of the real row and L of the imaginary row, and back.
template <typename T, int64_t L>
void copy_gather_split(const T* re, const T* im, T* work, int64_t mm, int64_t pp, int64_t e) {
  for (int64_t j = 0; j < pp; ++j) {
    T* w = work + 2 * j * e;
    for (int64_t c = 0; c < e; c += L, w += 2 * L) {
      std::memcpy(w, re + j * mm + c, L * sizeof(T));
      std::memcpy(w + L, im + j * mm + c, L * sizeof(T));
    }
  }
}

template <typename T, int64_t L>
void copy_scatter_split(T* re, T* im, const T* work, int64_t mm, int64_t pp, int64_t e) {
  for (int64_t j = 0; j < pp; ++j) {
    const T* w = work + 2 * j * e;
    for (int64_t c = 0; c < e; c += L, w += 2 * L) {
      std::memcpy(re + j * mm + c, w, L * sizeof(T));
      std::memcpy(im + j * mm + c, w + L, L * sizeof(T));
    }
  }
}

// The column stages of order n (rows of order m) on the gathered group;
// returns where the next group's twiddles start.
template <typename F, bool Inv>
const typename F::T* columns(typename F::T* work, int32_t n, int32_t m, int64_t e, const typename F::T* tw) {
  const int64_t positions = (int64_t{1} << (n - m)) * e;
  for (int32_t r = m; r < n;) {
    const int32_t radix = radix_for(n - r);
    const int64_t g = e << (r - m);
    F::template column_stage<Inv>(radix, work, positions, g, tw);
    tw += 2 * g * (radix - 1);
    r += bits_of(radix);
  }
  return tw;
}

// ---- Transforms ----

// One level of order n in place: complex data (a interleaved or lane-split,
// b unused) or split data (a real parts, b imaginary parts).
template <typename F, bool Inv, bool Split>
void level(const typename F::Spec* spec, typename F::T* a, typename F::T* b, int32_t n, int32_t depth,
           uint8_t* work) {
  using T = typename F::T;
  const int32_t p = F::split_order(n), m = n - p;
  const int64_t mm = int64_t{1} << m, pp = int64_t{1} << p;
  const bool scaled = (Inv ? spec->inv_scaled : spec->fwd_scaled) == 1;
  const T f = static_cast<T>(spec->factor);
  const T* direct = reinterpret_cast<const T*>(spec->twiddles);
  // A complex row holds 2 M values, a split row M of each part.
  const int64_t stride = Split ? mm : 2 * mm;
  for (int64_t j = 0; j < pp; ++j) {
    T* ra = a + j * stride;
    T* rb = Split ? b + j * stride : nullptr;
    if (m > F::kRowMax) {
      level<F, Inv, Split>(spec, ra, rb, m, depth + 1, work);
    } else if (Split) {
      F::template row_split<Inv>(ra, rb, mm, direct, work);
      if (scaled) {
        F::scale(ra, mm, f);
        F::scale(rb, mm, f);
      }
    } else {
      F::template row_cx<Inv>(ra, mm, direct, work);
      if (scaled) F::scale(ra, 2 * mm, f);
    }
  }
  const int64_t e = int64_t{1} << (F::work_order(n) - p);
  const T* tw = reinterpret_cast<const T*>(spec->level_kernel[depth]);
  T* w = reinterpret_cast<T*>(work);
  for (int64_t c0 = 0; c0 < mm; c0 += e) {
    if (Split)
      F::gather_split(a + c0, b + c0, w, mm, pp, e);
    else
      F::gather(a + 2 * c0, w, mm, pp, e);
    tw = columns<F, Inv>(w, n, m, e, tw);
    if (Split)
      F::scatter_split(a + c0, b + c0, w, mm, pp, e);
    else
      F::scatter(a + 2 * c0, w, mm, pp, e, depth == 0 ? 1 : 0);
  }
}

}  // namespace sp::fft::fourstep

#endif  // SP_V1_FFT_FOURSTEP_H
