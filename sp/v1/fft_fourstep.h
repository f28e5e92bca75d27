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
// stage of radix 4 or 8 and scaling. Instantiate only with a processor
// variant's own traits (a type of its own translation unit).
#ifndef SP_V1_FFT_FOURSTEP_H
#define SP_V1_FFT_FOURSTEP_H

#include <cstdint>
#include <cstring>

#include "sp/fft/fft_kernels.h"
#include "sp/fft/fft_spec.h"

namespace sp::fft::fourstep {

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

// Columns c0 .. c0 + e - 1 of the P rows (lane-split units, row stride M
// values) into the work buffer, row after row.
template <typename F>
void gather(const typename F::T* rows, typename F::T* work, int64_t mm, int64_t pp, int64_t e, int64_t c0) {
  for (int64_t j = 0; j < pp; ++j)
    std::memcpy(work + 2 * j * e, rows + 2 * (j * mm + c0), 2 * e * sizeof(typename F::T));
}

// The mirror of gather; with convert, each unit becomes kLanes interleaved
// values.
template <typename F>
void scatter(typename F::T* rows, const typename F::T* work, int64_t mm, int64_t pp, int64_t e, int64_t c0,
             bool convert) {
  constexpr int64_t L = F::kLanes;
  for (int64_t j = 0; j < pp; ++j) {
    typename F::T* d = rows + 2 * (j * mm + c0);
    const typename F::T* s = work + 2 * j * e;
    if (!convert) {
      std::memcpy(d, s, 2 * e * sizeof(typename F::T));
      continue;
    }
    for (int64_t u = 0; u < 2 * e; u += 2 * L, d += 2 * L, s += 2 * L)
      for (int64_t t = 0; t < L; ++t) {
        d[2 * t] = s[t];
        d[2 * t + 1] = s[L + t];
      }
  }
}

// Split rows into lane-split units, and back.
template <typename F>
void gather_split(const typename F::T* re, const typename F::T* im, typename F::T* work, int64_t mm, int64_t pp,
                  int64_t e, int64_t c0) {
  constexpr int64_t L = F::kLanes;
  for (int64_t j = 0; j < pp; ++j) {
    const typename F::T* r = re + j * mm + c0;
    const typename F::T* i = im + j * mm + c0;
    typename F::T* w = work + 2 * j * e;
    for (int64_t c = 0; c < e; c += L, w += 2 * L) {
      std::memcpy(w, r + c, L * sizeof(typename F::T));
      std::memcpy(w + L, i + c, L * sizeof(typename F::T));
    }
  }
}

template <typename F>
void scatter_split(typename F::T* re, typename F::T* im, const typename F::T* work, int64_t mm, int64_t pp,
                   int64_t e, int64_t c0) {
  constexpr int64_t L = F::kLanes;
  for (int64_t j = 0; j < pp; ++j) {
    typename F::T* r = re + j * mm + c0;
    typename F::T* i = im + j * mm + c0;
    const typename F::T* w = work + 2 * j * e;
    for (int64_t c = 0; c < e; c += L, w += 2 * L) {
      std::memcpy(r + c, w, L * sizeof(typename F::T));
      std::memcpy(i + c, w + L, L * sizeof(typename F::T));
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
      gather_split<F>(a, b, w, mm, pp, e, c0);
    else
      gather<F>(a, w, mm, pp, e, c0);
    tw = columns<F, Inv>(w, n, m, e, tw);
    if (Split)
      scatter_split<F>(a, b, w, mm, pp, e, c0);
    else
      scatter<F>(a, w, mm, pp, e, c0, depth == 0);
  }
}

}  // namespace sp::fft::fourstep

#endif  // SP_V1_FFT_FOURSTEP_H
