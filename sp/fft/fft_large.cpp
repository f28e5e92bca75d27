// Large-order float transforms, written once for both precisions.
//
// A four-step level of order n views the bit-reversed data as A = 2^r rows of
// B = 2^m values (m = n - r): row j holds, bit-reversed, the samples
// rev_r(j) + A s. Transforming each row, multiplying by W_N^(rev_r(j) k2) and
// transforming each column (A values, again bit-reversed by j) leaves the
// result in natural order. Long rows recurse or use the blocked method:
// radix-4 stretches of the direct limit joined by radix-2 passes.
#include "sp/fft/fft_large.h"

#include <algorithm>

#include "sp/fft/bitrev.h"
#include "sp/fft/fft_f32.h"
#include "sp/fft/fft_f64.h"
#include "sp/fft/fft_kernels.h"

extern "C" {
// Entry order - 9 gives r, the column order of the outermost level; rows then have order m = order
// - r. Example: float order 23 gives r = 8, m = 15, and entry 15 - 9 gives 7, so each row splits
// again into 2^7 by 2^8 with leaf rows of order 8. In both tables every nonzero entry is at most
// kLeaf and leaves m of at least 8.
const int32_t SpFftSplitOrders32[22] = {0, 0, 0, 0, 5, 6, 7, 8, 8, 8, 10, 10, 10, 10, 8, 8, 10, 10, 10, 10, 10, 10};
// Example: double order 30 gives r = 9, m = 21; entry 12 gives 8, m = 13; entry 4 gives 5, m = 8,
// a leaf. That makes three levels, depths 0 to 2.
const int32_t SpFftSplitOrders64[22] = {0, 0, 0, 4, 5, 6, 7, 7, 8, 9, 9, 9, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9};
}

namespace {

using sp::fft::Cx;

// Per-precision limits, split table and column bit-reversal, read by every template below through
// this type.
template <typename T>
struct Large;
template <>
struct Large<float> {
  using Spec = SpFftSpecF32;
  static constexpr int32_t kLeaf = 10;   // largest radix-4 leaf order
  static constexpr int32_t kChunk = 256; // radix-2 pass chunk, in scalars
  static const int32_t* split() { return SpFftSplitOrders32; }
  // Reorders one column of n complex values in place, using the index table that init_level builds
  // with sp_bitrev_table_init; the double form uses the e16 routine instead.
  static void bitrev_col(void* d, int32_t n, const int32_t* t) { sp_bitrev_inplace_e8(d, n, t); }
};
template <>
struct Large<double> {
  using Spec = SpFftSpecF64;
  // 256 floats and 128 doubles both come to 1024 bytes, so the radix-2 chunks span the same memory
  // in either precision.
  static constexpr int32_t kLeaf = 9;
  static constexpr int32_t kChunk = 128;
  static const int32_t* split() { return SpFftSplitOrders64; }
  static void bitrev_col(void* d, int32_t n, const int32_t* t) { sp_bitrev_inplace_e16(d, n, t); }
};

// Returns r for orders 9 to 30 and 0 otherwise, so any order outside the tables takes the blocked
// method in sizing, table building and transforms alike.
template <typename T>
int32_t split_of(int32_t order) {
  return order >= 9 && order <= 30 ? Large<T>::split()[order - 9] : 0;
}

// ---- Sizes ----

template <typename T>
void size_blocked(int32_t order, int64_t* s, int64_t* i, int64_t* w) {
  // The blocked method needs the n/4 pass twiddles plus a fixed byte count, and no construction
  // scratch or work area.
  const int64_t n = int64_t{1} << order;
  *s = static_cast<int64_t>(sizeof(Cx<T>)) * (n / 4) + 8208;
  *i = 0;
  *w = 0;
}

// Follows init_level: the row sizes come first by the same three-way choice, then this level adds
// its order-r kernel twiddles and its n inter-step twiddles. Construction scratch adds up over
// levels. The work size is the largest four-column buffer, because each depth's columns() reuses
// one work area once its rows are done. depth is only passed on and does not change the result.
template <typename T>
void size_level(int32_t order, int32_t depth, int64_t* s, int64_t* i, int64_t* w) {
  const int64_t cs = sizeof(Cx<T>);
  const int32_t r = split_of<T>(order), m = order - r;
  const int64_t a = int64_t{1} << r, b = int64_t{1} << m, n = int64_t{1} << order;
  // These tests must match those in init_level and the fourstep functions, or the sizes will not
  // fit the tables that are built and read.
  if (m > Large<T>::kLeaf && split_of<T>(m) != 0) {
    size_level<T>(m, depth + 1, s, i, w);
  } else if (m > Large<T>::kLeaf) {
    size_blocked<T>(m, s, i, w);
  } else {
    *s = cs * b + 16;
    *i = 0;
    *w = 0;
  }
  *s += cs * a + cs * n + 16;
  *i += 16 * (a / 16) + 4 * cs * a + 16;
  *w = std::max(*w, 4 * cs * a);
}

// An order with no table entry is sized as one blocked transform.
template <typename T>
void size_large(int32_t order, int64_t* s, int64_t* i, int64_t* w) {
  if (split_of<T>(order) == 0)
    size_blocked<T>(order, s, i, w);
  else
    size_level<T>(order, 0, s, i, w);
}

// ---- Tables ----

template <typename T>
uint8_t* pass_twiddles(int32_t order, const T* sine, int32_t sine_order, uint8_t* out) {
  Cx<T>* p = reinterpret_cast<Cx<T>*>(out);
  // q = N/4 entries; stride steps through the order-so sine table at this order's spacing.
  // Example: order 12 with so = 14 gives q = 1024 and stride 4. so must be at least order for the
  // shift to be valid.
  const int64_t q = (int64_t{1} << order) / 4, stride = int64_t{1} << (sine_order - order);
  for (int64_t k = 0; k < q; ++k) p[k] = sp::fft::twiddle_at(sine, stride, q, k);
  return sp::fft::align16(p + q);
}

// Lays out the order-kLeaf radix-4 twiddles at spec->twiddles, then the full-order pass table at
// spec->large. radix2_passes reads pass[k * step] with k below h/2 and step = len / 2h, so the
// largest index stays below len/4, the table's length.
template <typename T>
uint8_t* init_blocked(typename Large<T>::Spec* spec, int32_t order, const T* sine, int32_t so, uint8_t* area) {
  spec->twiddles = reinterpret_cast<Cx<T>*>(area);
  uint8_t* end = sp::fft::twiddles_init<T>(Large<T>::kLeaf, sine, so, area);
  spec->large = reinterpret_cast<Cx<T>*>(end);
  return pass_twiddles<T>(order, sine, so, end);
}

// Builds the deepest level first and works outward. Each call places the rows' tables (leaf,
// deeper level or blocked), then this depth's order-r kernel twiddles and its n inter-step
// twiddles. spec->twiddles is set only once, at the deepest level, and the rows of every level
// read that one table. Depth 0 is the outermost level, matching the depth the fourstep functions
// pass down.
template <typename T>
uint8_t* init_level(typename Large<T>::Spec* spec, int32_t order, int32_t depth, const T* sine, int32_t so,
                    uint8_t* area, uint8_t* scratch) {
  const int32_t r = split_of<T>(order), m = order - r;
  const int64_t a = int64_t{1} << r, b = int64_t{1} << m, n = int64_t{1} << order;
  uint8_t* end;
  if (m <= Large<T>::kLeaf) {
    spec->twiddles = reinterpret_cast<Cx<T>*>(area);
    end = sp::fft::twiddles_init<T>(m, sine, so, area);
  } else if (split_of<T>(m) != 0) {
    end = init_level<T>(spec, m, depth + 1, sine, so, area, scratch);
  } else {
    end = init_blocked<T>(spec, m, sine, so, area);
  }
  // Column kernels have order r, which the tables keep at or below kLeaf, so one direct radix-4
  // call transforms each column.
  spec->level_kernel[depth] = reinterpret_cast<Cx<T>*>(end);
  end = sp::fft::twiddles_init<T>(r, sine, so, end);
  Cx<T>* tw = reinterpret_cast<Cx<T>*>(end);
  spec->level_twiddle[depth] = tw;

  // Four columns at a time, bit-reversed by row, stored in the order the
  // column step consumes them.
  Cx<T>* col = reinterpret_cast<Cx<T>*>(scratch);
  // The index table sits right after the four staging columns in scratch.
  int32_t* rev = reinterpret_cast<int32_t*>(scratch + 4 * sizeof(Cx<T>) * a);
  sp_bitrev_table_init(r, rev);
  // stride maps angles mod N of this level onto the order-so sine table, as in pass_twiddles.
  const int64_t q = n / 4, stride = int64_t{1} << (so - order);
  int64_t pos = 0;
  // b is at least 256 for every table entry, so steps of four columns cover it exactly.
  for (int64_t c = 0; c < b; c += 4) {
    for (int64_t l = 0; l < 4; ++l) {
      int64_t ang = 0;  // j (c + l) mod N, stepped
      for (int64_t j = 0; j < a; ++j) {
        col[l * a + j] = sp::fft::twiddle_at(sine, stride, q, ang);
        ang += c + l;
        // c + l is below b, which is below n, so one subtraction keeps ang in [0, n).
        if (ang >= n) ang -= n;
      }
      // After the reversal, position j holds W_N^(rev_r(j)(c + l)), which lines up with the rows'
      // bit-reversed order.
      Large<T>::bitrev_col(col + l * a, static_cast<int32_t>(a), rev);
    }
    // Stores the four columns' entries for each row j together. columns() reads them with one
    // advancing pointer in the same j-then-l order, so changing either loop order breaks the
    // pairing.
    for (int64_t j = 0; j < a; ++j)
      for (int64_t l = 0; l < 4; ++l) tw[pos++] = col[l * a + j];
  }
  // work_bytes only rises here, so once every depth is built it holds the largest four-column
  // buffer that any level's columns() needs.
  const int64_t need = 4 * static_cast<int64_t>(sizeof(Cx<T>)) * a;
  if (need > spec->work_bytes) spec->work_bytes = static_cast<int32_t>(need);
  return sp::fft::align16(tw + n);
}

template <typename T>
uint8_t* init_large(typename Large<T>::Spec* spec, int32_t order, const T* sine, int32_t so, uint8_t* area,
                    uint8_t* scratch) {
  // Cleared before the levels raise it; the blocked path leaves it at 0 because it uses no work
  // area.
  spec->work_bytes = 0;
  if (split_of<T>(order) == 0) return init_blocked<T>(spec, order, sine, so, area);
  return init_level<T>(spec, order, 0, sine, so, area, scratch);
}

// ---- Transforms ----

template <typename T>
bool scaled(const typename Large<T>::Spec* spec, bool inv) {
  // Only an exact 1 in the flag for this direction turns scaling on.
  return (inv ? spec->inv_scaled : spec->fwd_scaled) == 1;
}

// Radix-2 passes from start length l0 up to l. w(k) is pass entry k (l / 2h)
// below h/2 and -i times entry (k - h/2)(l / 2h) from there; the butterflies
// go chunk by chunk, each chunk over every group before the next.
template <typename T, int S>
void radix2_passes(T* re, T* im, int64_t l, int64_t l0, const Cx<T>* pass, bool inv, int64_t chunk) {
  // At least one index per chunk, so a chunk below 2 still advances.
  const int64_t ci = std::max<int64_t>(1, chunk / 2);
  // Each pass joins pairs of length-h transforms into one of length 2h. Example: l = 4096 with l0
  // = 1024 runs h = 1024 at step 2, then h = 2048 at step 1.
  for (int64_t h = l0; h < l; h *= 2) {
    const int64_t step = l / (2 * h), half = h / 2;
    for (int64_t kc = 0; kc < half; kc += ci) {
      const int64_t ke = std::min(kc + ci, half);
      for (int64_t g = 0; g < l; g += 2 * h) {
        // Part 1 handles index k + h/2 with the same table entry rotated by -i, since that index
        // adds a quarter turn; this is why the table needs only N/4 entries. Example: l = 4096, h
        // = 1024, k = 300 reads pass[600], which is W_4096^600. Part 1 pairs g + 812 with g + 1836
        // using -i times that entry, which is W_4096^1624 = W_2048^812.
        for (int64_t part = 0; part < 2; ++part) {
          for (int64_t k = kc; k < ke; ++k) {
            const Cx<T> w0 = pass[k * step];
            T wr = part == 0 ? w0.re : w0.im;             // -i (x + iy) = y - ix
            T wi = part == 0 ? w0.im : T(0) - w0.re;
            // The inverse conjugates the twiddle.
            if (inv) wi = T(0) - wi;
            // S = 2 steps over interleaved re/im pairs; S = 1 steps over separate arrays.
            const int64_t pa = S * (g + part * half + k);
            sp::fft::butterfly2<T>(re, im, pa, pa + S * h, wr, wi);
          }
        }
      }
    }
  }
}

// Transforms each 2^kLeaf stretch with the direct radix-4 kernel, then joins the stretches with
// radix-2 passes up to len. len must be a power-of-two multiple of the stretch. The stretches are
// independent, so this descending loop and the ascending one in blocked_split give the same
// result.
template <typename T, bool Inv>
void blocked_cx(const typename Large<T>::Spec* spec, Cx<T>* data, int64_t len) {
  const int64_t leaf = int64_t{1} << Large<T>::kLeaf;
  const bool sc = scaled<T>(spec, Inv);
  for (int64_t s = len / leaf - 1; s >= 0; --s) {
    sp::fft::radix4_cx<T, Inv>(data + s * leaf, leaf, spec->twiddles);
    // Scaling at the stretches reaches every value once (2 * leaf scalars, interleaved). The
    // passes are linear, so scaling before them matches scaling after.
    if (sc) sp::fft::scale<T>(&data[s * leaf].re, 2 * leaf, static_cast<T>(spec->factor));
  }
  radix2_passes<T, 2>(&data[0].re, &data[0].im, len, leaf, spec->large, Inv, Large<T>::kChunk);
}

template <typename T, bool Inv>
void blocked_split(const typename Large<T>::Spec* spec, T* re, T* im, int64_t len) {
  const int64_t leaf = int64_t{1} << Large<T>::kLeaf;
  const bool sc = scaled<T>(spec, Inv);
  for (int64_t s = 0; s < len / leaf; ++s) {
    sp::fft::radix4_split<T, Inv>(re + s * leaf, im + s * leaf, leaf, spec->twiddles);
    if (sc) {
      sp::fft::scale<T>(re + s * leaf, leaf, static_cast<T>(spec->factor));
      sp::fft::scale<T>(im + s * leaf, leaf, static_cast<T>(spec->factor));
    }
  }
  radix2_passes<T, 1>(re, im, len, leaf, spec->large, Inv, Large<T>::kChunk);
}

// Column step shared by the interleaved and split forms: gather four columns
// times the inter-step twiddles into the work area, transform, scatter back.
template <typename T, int S, bool Inv>
void columns(const typename Large<T>::Spec* spec, T* re, T* im, int32_t order, int32_t depth, uint8_t* work) {
  // Gathers column c + l (element j at offset j*b + c + l) times its inter-step twiddle,
  // conjugated for the inverse, into col[l*a + j]. It then transforms the four columns with the
  // order-r kernel and writes result t back to row t. Taking four adjacent columns reads four
  // consecutive values from each row. work must hold 4 * a complex values, as recorded in
  // work_bytes.
  const int32_t r = split_of<T>(order), m = order - r;
  const int64_t a = int64_t{1} << r, b = int64_t{1} << m;
  const Cx<T>* tw = spec->level_twiddle[depth];
  const Cx<T>* kt = spec->level_kernel[depth];
  Cx<T>* col = reinterpret_cast<Cx<T>*>(work);
  for (int64_t c = 0; c < b; c += 4) {
    for (int64_t j = 0; j < a; ++j) {
      for (int64_t l = 0; l < 4; ++l) {
        // tw advances through all n entries, in the order init_level wrote them.
        const Cx<T> w = *tw++;
        const T wi = Inv ? T(0) - w.im : w.im;
        const int64_t p = S * (j * b + c + l);
        col[l * a + j].re = re[p] * w.re - im[p] * wi;
        col[l * a + j].im = re[p] * wi + im[p] * w.re;
      }
    }
    for (int64_t l = 0; l < 4; ++l) sp::fft::radix4_cx<T, Inv>(col + l * a, a, kt);
    for (int64_t t = 0; t < a; ++t) {
      for (int64_t l = 0; l < 4; ++l) {
        const int64_t p = S * (t * b + c + l);
        re[p] = col[l * a + t].re;
        im[p] = col[l * a + t].im;
      }
    }
  }
}

// Transforms the rows first, with the same three-way choice init_level made at this depth, then
// runs this depth's columns. Scaling happens only inside leaf and blocked rows, so each value is
// scaled once and the columns add none. Deeper levels finish using work before this level's
// columns() does, so one buffer serves every depth.
template <typename T, bool Inv>
void fourstep_cx(const typename Large<T>::Spec* spec, Cx<T>* data, int32_t order, int32_t depth, uint8_t* work) {
  const int32_t r = split_of<T>(order), m = order - r;
  const int64_t a = int64_t{1} << r, b = int64_t{1} << m;
  const bool sc = scaled<T>(spec, Inv);
  for (int64_t row = 0; row < a; ++row) {
    Cx<T>* p = data + row * b;
    if (m <= Large<T>::kLeaf) {
      sp::fft::radix4_cx<T, Inv>(p, b, spec->twiddles);
      if (sc) sp::fft::scale<T>(&p[0].re, 2 * b, static_cast<T>(spec->factor));
    } else if (split_of<T>(m) != 0) {
      fourstep_cx<T, Inv>(spec, p, m, depth + 1, work);
    } else {
      blocked_cx<T, Inv>(spec, p, b);
    }
  }
  columns<T, 2, Inv>(spec, &data[0].re, &data[0].im, order, depth, work);
}

// Same steps as fourstep_cx, over separate real and imaginary arrays, with S = 1 in the column
// step.
template <typename T, bool Inv>
void fourstep_split(const typename Large<T>::Spec* spec, T* re, T* im, int32_t order, int32_t depth,
                    uint8_t* work) {
  const int32_t r = split_of<T>(order), m = order - r;
  const int64_t a = int64_t{1} << r, b = int64_t{1} << m;
  const bool sc = scaled<T>(spec, Inv);
  for (int64_t row = 0; row < a; ++row) {
    T* pr = re + row * b;
    T* pi = im + row * b;
    if (m <= Large<T>::kLeaf) {
      sp::fft::radix4_split<T, Inv>(pr, pi, b, spec->twiddles);
      if (sc) {
        sp::fft::scale<T>(pr, b, static_cast<T>(spec->factor));
        sp::fft::scale<T>(pi, b, static_cast<T>(spec->factor));
      }
    } else if (split_of<T>(m) != 0) {
      fourstep_split<T, Inv>(spec, pr, pi, m, depth + 1, work);
    } else {
      blocked_split<T, Inv>(spec, pr, pi, b);
    }
  }
  columns<T, 1, Inv>(spec, re, im, order, depth, work);
}

// The blocked path does not use work.
template <typename T, bool Inv>
void large_cx(const typename Large<T>::Spec* spec, Cx<T>* data, int32_t order, uint8_t* work) {
  if (split_of<T>(order) == 0)
    blocked_cx<T, Inv>(spec, data, int64_t{1} << order);
  else
    fourstep_cx<T, Inv>(spec, data, order, 0, work);
}

template <typename T, bool Inv>
void large_split(const typename Large<T>::Spec* spec, T* re, T* im, int32_t order, uint8_t* work) {
  if (split_of<T>(order) == 0)
    blocked_split<T, Inv>(spec, re, im, int64_t{1} << order);
  else
    fourstep_split<T, Inv>(spec, re, im, order, 0, work);
}

}  // namespace

extern "C" {

void sp_fft_large_size_f32(int32_t order, int64_t* s, int64_t* i, int64_t* w) { size_large<float>(order, s, i, w); }
// depth only feeds the recursion, so the sizes match size_level at depth 0 for the same order.
void sp_fft_large_size_level_f32(int32_t order, int32_t depth, int64_t* s, int64_t* i, int64_t* w) {
  size_level<float>(order, depth, s, i, w);
}
void sp_fft_large_size_f64(int32_t order, int64_t* s, int64_t* i, int64_t* w) { size_large<double>(order, s, i, w); }
void sp_fft_large_size_level_f64(int32_t order, int32_t depth, int64_t* s, int64_t* i, int64_t* w) {
  size_level<double>(order, depth, s, i, w);
}

uint8_t* sp_fft_large_init_f32(SpFftSpecF32* spec, int32_t order, const float* sine, int32_t so, uint8_t* area,
                               uint8_t* scratch) {
  return init_large<float>(spec, order, sine, so, area, scratch);
}
// This does not clear work_bytes and only raises it, so the caller must set it first.
uint8_t* sp_fft_large_init_level_f32(SpFftSpecF32* spec, int32_t order, int32_t depth, const float* sine, int32_t so,
                                     uint8_t* area, uint8_t* scratch) {
  return init_level<float>(spec, order, depth, sine, so, area, scratch);
}
uint8_t* sp_fft_large_init_f64(SpFftSpecF64* spec, int32_t order, const double* sine, int32_t so, uint8_t* area,
                               uint8_t* scratch) {
  return init_large<double>(spec, order, sine, so, area, scratch);
}
uint8_t* sp_fft_large_init_level_f64(SpFftSpecF64* spec, int32_t order, int32_t depth, const double* sine,
                                     int32_t so, uint8_t* area, uint8_t* scratch) {
  return init_level<double>(spec, order, depth, sine, so, area, scratch);
}

// Forward entry points pass Inv = false; the inverse ones conjugate twiddles and read inv_scaled.
void sp_fft_large_fwd_cf32(const SpFftSpecF32* spec, sp_cf32* d, int32_t order, uint8_t* w) {
  large_cx<float, false>(spec, d, order, w);
}
void sp_fft_large_inv_cf32(const SpFftSpecF32* spec, sp_cf32* d, int32_t order, uint8_t* w) {
  large_cx<float, true>(spec, d, order, w);
}
void sp_fft_large_fwd_split_f32(const SpFftSpecF32* spec, float* re, float* im, int32_t order, uint8_t* w) {
  large_split<float, false>(spec, re, im, order, w);
}
void sp_fft_large_inv_split_f32(const SpFftSpecF32* spec, float* re, float* im, int32_t order, uint8_t* w) {
  large_split<float, true>(spec, re, im, order, w);
}
void sp_fft_large_fwd_cf64(const SpFftSpecF64* spec, sp_cf64* d, int32_t order, uint8_t* w) {
  large_cx<double, false>(spec, d, order, w);
}
void sp_fft_large_inv_cf64(const SpFftSpecF64* spec, sp_cf64* d, int32_t order, uint8_t* w) {
  large_cx<double, true>(spec, d, order, w);
}
void sp_fft_large_fwd_split_f64(const SpFftSpecF64* spec, double* re, double* im, int32_t order, uint8_t* w) {
  large_split<double, false>(spec, re, im, order, w);
}
void sp_fft_large_inv_split_f64(const SpFftSpecF64* spec, double* re, double* im, int32_t order, uint8_t* w) {
  large_split<double, true>(spec, re, im, order, w);
}

// spec must hold level tables for this depth and every deeper one, built by init_level for the
// same order and depth.
void sp_fft_fourstep_fwd_cf32(const SpFftSpecF32* s, sp_cf32* d, int32_t o, int32_t depth, uint8_t* w) {
  fourstep_cx<float, false>(s, d, o, depth, w);
}
void sp_fft_fourstep_inv_cf32(const SpFftSpecF32* s, sp_cf32* d, int32_t o, int32_t depth, uint8_t* w) {
  fourstep_cx<float, true>(s, d, o, depth, w);
}
void sp_fft_fourstep_fwd_split_f32(const SpFftSpecF32* s, float* re, float* im, int32_t o, int32_t depth, uint8_t* w) {
  fourstep_split<float, false>(s, re, im, o, depth, w);
}
void sp_fft_fourstep_inv_split_f32(const SpFftSpecF32* s, float* re, float* im, int32_t o, int32_t depth, uint8_t* w) {
  fourstep_split<float, true>(s, re, im, o, depth, w);
}
void sp_fft_fourstep_fwd_cf64(const SpFftSpecF64* s, sp_cf64* d, int32_t o, int32_t depth, uint8_t* w) {
  fourstep_cx<double, false>(s, d, o, depth, w);
}
void sp_fft_fourstep_inv_cf64(const SpFftSpecF64* s, sp_cf64* d, int32_t o, int32_t depth, uint8_t* w) {
  fourstep_cx<double, true>(s, d, o, depth, w);
}
void sp_fft_fourstep_fwd_split_f64(const SpFftSpecF64* s, double* re, double* im, int32_t o, int32_t depth,
                                   uint8_t* w) {
  fourstep_split<double, false>(s, re, im, o, depth, w);
}
void sp_fft_fourstep_inv_split_f64(const SpFftSpecF64* s, double* re, double* im, int32_t o, int32_t depth,
                                   uint8_t* w) {
  fourstep_split<double, true>(s, re, im, o, depth, w);
}

// spec->twiddles and spec->large must come from init_blocked for the order of len.
void sp_fft_blocked_fwd_cf32(const SpFftSpecF32* s, sp_cf32* d, int32_t len) { blocked_cx<float, false>(s, d, len); }
void sp_fft_blocked_inv_cf32(const SpFftSpecF32* s, sp_cf32* d, int32_t len) { blocked_cx<float, true>(s, d, len); }
void sp_fft_blocked_fwd_split_f32(const SpFftSpecF32* s, float* re, float* im, int32_t len) {
  blocked_split<float, false>(s, re, im, len);
}
void sp_fft_blocked_inv_split_f32(const SpFftSpecF32* s, float* re, float* im, int32_t len) {
  blocked_split<float, true>(s, re, im, len);
}
void sp_fft_blocked_fwd_cf64(const SpFftSpecF64* s, sp_cf64* d, int32_t len) { blocked_cx<double, false>(s, d, len); }
void sp_fft_blocked_inv_cf64(const SpFftSpecF64* s, sp_cf64* d, int32_t len) { blocked_cx<double, true>(s, d, len); }
void sp_fft_blocked_fwd_split_f64(const SpFftSpecF64* s, double* re, double* im, int32_t len) {
  blocked_split<double, false>(s, re, im, len);
}
void sp_fft_blocked_inv_split_f64(const SpFftSpecF64* s, double* re, double* im, int32_t len) {
  blocked_split<double, true>(s, re, im, len);
}

// Only direction 0 selects the inverse; any other value runs forward.
void sp_fft_radix2_passes_cf32(sp_cf32* d, int32_t len, int32_t start, const sp_cf32* pass, int32_t dir,
                               int32_t chunk) {
  radix2_passes<float, 2>(&d[0].re, &d[0].im, len, start, pass, dir == 0, chunk);
}
void sp_fft_radix2_passes_split_f32(float* re, float* im, int32_t len, int32_t start, const sp_cf32* pass,
                                    int32_t dir, int32_t chunk) {
  radix2_passes<float, 1>(re, im, len, start, pass, dir == 0, chunk);
}
void sp_fft_radix2_passes_cf64(sp_cf64* d, int32_t len, int32_t start, const sp_cf64* pass, int32_t dir,
                               int32_t chunk) {
  radix2_passes<double, 2>(&d[0].re, &d[0].im, len, start, pass, dir == 0, chunk);
}
void sp_fft_radix2_passes_split_f64(double* re, double* im, int32_t len, int32_t start, const sp_cf64* pass,
                                    int32_t dir, int32_t chunk) {
  radix2_passes<double, 1>(re, im, len, start, pass, dir == 0, chunk);
}

// Returns the end past the N/4 entries, where the caller can place the next table.
uint8_t* sp_fft_pass_twiddles_f32(int32_t order, const float* sine, int32_t so, uint8_t* out) {
  return pass_twiddles<float>(order, sine, so, out);
}
uint8_t* sp_fft_pass_twiddles_f64(int32_t order, const double* sine, int32_t so, uint8_t* out) {
  return pass_twiddles<double>(order, sine, so, out);
}

}  // extern "C"
