// Addition, processor variants 1 and 2 (one source; sp/v2/add.cpp builds it
// again as variant 2).
//
// Entries keep the baseline's checks, order and status codes, forward the
// baseline's degenerate cases to the variant's own copy, zero and fill, and
// otherwise call one kernel chosen by the scale-factor case. Kernels are the
// loop frame of sp/v1/add_frame.h around one 16-byte lane operation, so each
// named kernel is a line that picks the operation, block size and memory
// policy. Packed arithmetic keeps the baseline's exact results:
//   - sf = 0 saturating adds (PADDUSB, PADDSW, PADDUSW, 32-bit overflow test);
//   - sf > 0 round to nearest, ties to even: 8- and 16-bit sums are formed
//     exactly in wider lanes; 32-bit sums in split form (high parts and low
//     bits) so no lane needs 33 bits;
//   - sf < 0 saturate first and shift afterwards (a saturated sum stays
//     saturated after any left shift), or the 32-bit overflow mask;
//   - past the shift range, the sign of the sum.
// Float elements are one IEEE addition each, as in the baseline.
//
// Counts inside the family are 64-bit, so the complex forms' doubled lengths
// never overflow; the copy and zero operations take int32 counts and are
// called in int32-sized pieces where a count could exceed that.
#include "sp/v1/variant.h"

#include <emmintrin.h>

#include <cstdint>

#include "sp/core/sp_dispatch.h"
#include "sp/v1/add.h"
#include "sp/v1/add_frame.h"
#include "sp/v1/copy.h"

namespace {

using frame::Arr;
using frame::check;
using frame::Cst;
using frame::Dst;
using frame::kF32;
using frame::kF64;
using frame::kInt;
using frame::Lanes;
using frame::NtAbove;
using frame::NtAlways;
using frame::NtaAbove;
using frame::NtT0Aligned;
using frame::Plain;
using frame::run;
using frame::Shape;
using frame::T0Ahead;
using frame::V;

// ---- Lane operations -------------------------------------------------------------

inline V zero() { return _mm_setzero_si128(); }
inline V ones() { return _mm_set1_epi32(-1); }
// Puts n in the low dword and zeros the rest, the form from which the _mm_sll/_mm_srl/_mm_sra
// calls read their shift count (the low 64 bits); every caller passes a non-negative n: sf ≥ 1,
// -sf ≥ 1 or sf - 2 ≥ 0.
inline V count(int32_t n) { return _mm_cvtsi32_si128(n); }
// Word lanes sign-extended to dwords: the low and high four.
inline V sext_lo(V a) { return _mm_unpacklo_epi16(a, _mm_srai_epi16(a, 15)); }
inline V sext_hi(V a) { return _mm_unpackhi_epi16(a, _mm_srai_epi16(a, 15)); }

// Ties-to-even rounding shift of exact sums s in 16-bit (u8) or 32-bit lanes:
// (s + 2^(sf-1) - 1 + ((s >> sf) & 1)) >> sf.
struct RoundBy {
  // sh is count(sf); bias is 2^(sf-1) - 1 in the lane width used, so sf = 1 gives a zero bias.
  V sh, bias;
  // For non-negative sums only, since both shifts are logical; the u8 sums are at most 510, and
  // with sf ≤ 9 the largest value s + bias + q is 510 + 255 + 1 = 766, inside 16 bits. Example sf
  // = 1: s = 5 gives q = 0 and 5 >> 1 = 2 (2.5 to even); s = 7 gives q = 1 and 8 >> 1 = 4 (3.5 to
  // even).
  V w16(V s) const {
    // With low bits r = s mod 2^sf, r + bias + q reaches 2^sf for every r above 2^(sf-1), and at r
    // = 2^(sf-1) (the tie) only when q = 1, so the parity bit decides the tie and nothing else.
    const V q = _mm_and_si128(_mm_srl_epi16(s, sh), _mm_set1_epi16(1));
    return _mm_srl_epi16(_mm_add_epi16(_mm_add_epi16(s, bias), q), sh);
  }
  // q is read with a logical shift, which still gives bit sf of a negative s, and the last shift
  // is arithmetic so negative sums floor. Example sf = 2, bias 1: s = -6 gives q = 0 and -5 >> 2 =
  // -2 (-1.5 to even); s = -2 gives q = 1 and 0 >> 2 = 0 (-0.5 to even).
  V d32(V s) const {
    const V q = _mm_and_si128(_mm_srl_epi32(s, sh), _mm_set1_epi32(1));
    return _mm_sra_epi32(_mm_add_epi32(_mm_add_epi32(s, bias), q), sh);
  }
};
inline RoundBy round16(int32_t sf) {
  // Used only by U8Round, where sf runs from 1 to 9, so the bias is at most 255 and fits a word.
  return {count(sf), _mm_set1_epi16(static_cast<int16_t>((1 << (sf - 1)) - 1))};
}
// Used only with 16-bit data, whose rounding cases stop at sf = 16, so 1 << 15 stays inside int;
// the 32-bit kernels build their own bias in i32_k3.
inline RoundBy round32(int32_t sf) { return {count(sf), _mm_set1_epi32((1 << (sf - 1)) - 1)}; }

// Unsigned 8-bit.
struct U8Sat : Lanes<1> {
  // The sf = 0 case: unsigned saturating byte add.
  V operator()(V a, V b) const { return _mm_adds_epu8(a, b); }
};
struct U8Round : Lanes<1> {
  RoundBy r;
  // Bytes are widened with zeros, so each sum (at most 510) is exact; after a shift of at least 1
  // the rounded value is at most 255, so the unsigned pack never clamps. Example sf = 1: 255 + 255
  // = 510 gives 255.
  V operator()(V a, V b) const {
    const V lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero()), _mm_unpacklo_epi8(b, zero()));
    const V hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero()), _mm_unpackhi_epi8(b, zero()));
    return _mm_packus_epi16(r.w16(lo), r.w16(hi));
  }
};
// 255 where either byte is non-zero (the sum is zero only when both are).
struct U8NonZero : Lanes<1> {
  // Serves every sf below -7: a non-zero byte sum shifted left by 8 or more bits exceeds 255 and
  // saturates, while a zero sum stays zero, so only whether the sum is zero matters.
  V operator()(V a, V b) const { return _mm_xor_si128(_mm_cmpeq_epi8(_mm_or_si128(a, b), zero()), ones()); }
};
struct U8Shl : Lanes<1> {
  // n, the negated scale factor, 1 to 7.
  V sh;
  V operator()(V a, V b) const {
    // Saturating first is safe: the largest value, 255 << 7 = 32640, is still a positive word, so
    // the signed-input unsigned pack sees it as it is and clamps anything above 255. Example n =
    // 2: t = 60 gives 240, t = 100 gives 400 and so 255.
    const V t = _mm_adds_epu8(a, b);
    return _mm_packus_epi16(_mm_sll_epi16(_mm_unpacklo_epi8(t, zero()), sh),
                            _mm_sll_epi16(_mm_unpackhi_epi8(t, zero()), sh));
  }
};
struct U8ToI16 : Lanes<2, 1, 1> {
  // Only the low eight bytes of each input are used and eight words come out; two bytes sum to at
  // most 510, so nothing needs clamping.
  V operator()(V a, V b) const { return _mm_add_epi16(_mm_unpacklo_epi8(a, zero()), _mm_unpacklo_epi8(b, zero())); }
};
struct U16Sat : Lanes<2> {
  // Unsigned 16-bit saturating add, used only by the entry that takes no scale factor.
  V operator()(V a, V b) const { return _mm_adds_epu16(a, b); }
};

// Signed 16-bit lanes; W = 2 for int16, 4 for complex int16 elements.
template <int W>
struct I16Sat : Lanes<W> {
  V operator()(V a, V b) const { return _mm_adds_epi16(a, b); }
};
// 32767, -32768 or 0 by the sign of the (saturated) sum.
template <int W>
struct I16Sign : Lanes<W> {
  V operator()(V a, V b) const {
    // Putting zero below t forms t * 65536 in each dword, and the signed pack clamps any non-zero
    // value: positive t gives 32767, negative t gives -32768. Used for sf ≤ -16, where any
    // non-zero sum shifted that far leaves the word range.
    const V t = _mm_adds_epi16(a, b);
    return _mm_packs_epi32(_mm_unpacklo_epi16(zero(), t), _mm_unpackhi_epi16(zero(), t));
  }
};
template <int W>
struct I16Shl : Lanes<W> {
  V sh;
  V operator()(V a, V b) const {
    // Each saturated word is sign-extended and shifted in 32 bits, where 32767 << 15 still fits,
    // so the signed pack clamps only results outside the word range. Example n = 1: 20000 + 1000 =
    // 21000 gives 42000 and so 32767.
    const V t = _mm_adds_epi16(a, b);
    return _mm_packs_epi32(_mm_sll_epi32(sext_lo(t), sh), _mm_sll_epi32(sext_hi(t), sh));
  }
};
// Two arrays: PMADDWD of the interleaved words against ones gives the exact
// 32-bit sums.
struct I16PairRound : Lanes<2> {
  RoundBy r;
  V operator()(V a, V b) const {
    const V one = _mm_set1_epi16(1);
    const V lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), one);
    const V hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), one);
    // After rounding by sf ≥ 1 the results lie within -32768..32767 (65534 / 2 = 32767, -65536 / 2
    // = -32768), so the signed pack does not clamp; it puts the low four results before the high
    // four, restoring word order.
    return _mm_packs_epi32(r.d32(lo), r.d32(hi));
  }
};
// A constant: b holds it sign-extended in 32-bit lanes (for complex data
// real and imaginary parts alternate).
template <int W>
struct I16ConstRound : Lanes<W> {
  RoundBy r;
  V operator()(V a, V b) const {
    // The word data is sign-extended and added to the already widened constant, so the sum is
    // exact before rounding; as in I16PairRound the rounded values fit a word.
    return _mm_packs_epi32(r.d32(_mm_add_epi32(sext_lo(a), b)), r.d32(_mm_add_epi32(sext_hi(a), b)));
  }
};

// Signed 32-bit lanes; W = 4 for int32, 8 for complex int32 elements.
// Saturating add: g marks a non-negative exact sum (a > NOT b); the wrapped
// sum is right where its sign agrees with g.
inline V add32_sat(V a, V b) {
  const V s = _mm_add_epi32(a, b);
  // a > NOT b compares a with -b - 1, so it holds exactly when a + b ≥ 0, found without forming
  // the sum.
  const V g = _mm_cmpgt_epi32(a, _mm_xor_si128(b, ones()));
  // All ones where the wrapped sum's sign says the same as g (no overflow), zero where the add
  // wrapped.
  const V ok = _mm_xor_si128(_mm_srai_epi32(s, 31), g);
  // INT32_MAX where g is set, INT32_MIN where it is clear. Example a = b = INT32_MAX: s wraps to
  // -2, g is set, the signs disagree, so the result is INT32_MAX.
  const V bound = _mm_xor_si128(g, _mm_set1_epi32(INT32_MIN));
  return _mm_or_si128(_mm_and_si128(s, ok), _mm_andnot_si128(ok, bound));
}
template <int W>
struct I32Sat : Lanes<W> {
  V operator()(V a, V b) const { return add32_sat(a, b); }
};
// sf = 1: h = (a >> 1) + (b >> 1); the dropped bits and h's parity decide.
template <int W>
struct I32Half : Lanes<W> {
  V operator()(V a, V b) const {
    const V one = _mm_set1_epi32(1);
    // Halving each operand by an arithmetic shift keeps h = floor(a/2) + floor(b/2) inside int32;
    // the exact sum is 2h plus the two dropped bits.
    const V h = _mm_add_epi32(_mm_srai_epi32(a, 1), _mm_srai_epi32(b, 1));
    // Two dropped bits round h up by one, none leave it, and one (a tie) rounds up only when h is
    // odd, which is what adding h's parity before halving l gives. Example a = 3, b = 4: h = 3, l
    // = 1 + 0 + 1 = 2, result 4 (3.5 to even).
    const V l = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(a, one), _mm_and_si128(b, one)), _mm_and_si128(h, one));
    return _mm_add_epi32(h, _mm_srli_epi32(l, 1));
  }
};
// 2 <= sf <= 32: H = (a >> 2) + (b >> 2), L = low two bits of each + bias.
// The parity bit is bit sf-2 of H; at sf = 2 the sum of the low bits can
// carry into the quotient, so there it is taken from H + (L >> 2).
template <int W, bool kTwo>
struct I32Round : Lanes<W> {
  V sh, bias;  // shift sf - 2, 2^(sf-1) - 1
  V operator()(V a, V b) const {
    const V one = _mm_set1_epi32(1), three = _mm_set1_epi32(3);
    // h = floor(a/4) + floor(b/4) lies within -2^30..2^30 - 2, so it never wraps; the exact sum is
    // 4h plus the two low-bit parts.
    const V h = _mm_add_epi32(_mm_srai_epi32(a, 2), _mm_srai_epi32(b, 2));
    // The low parts add to at most 6 before the bias; at sf = 32 the bias is 2^31 - 1 and l wraps
    // the signed lane, but it is only ever shifted logically, so l >> 2 is still its unsigned
    // quarter.
    const V l = _mm_add_epi32(_mm_add_epi32(_mm_and_si128(a, three), _mm_and_si128(b, three)), bias);
    if constexpr (kTwo) {
      // At sf = 2 a tie is an exact sum with low bits 2, i.e. l in {3, 7}, and its parity needs
      // the carry l >> 2. Example a = 1, b = 5: h = 0 + 1 = 1, l = 1 + 1 + 1 = 3, q = 1, result 1
      // + (4 >> 2) = 2 (6 / 4 = 1.5 to even).
      const V q = _mm_and_si128(_mm_add_epi32(h, _mm_srli_epi32(l, 2)), one);
      return _mm_add_epi32(h, _mm_srli_epi32(_mm_add_epi32(l, q), 2));
    } else {
      // For sf ≥ 3 a tie has the sum's low two bits zero, so the low parts' own carry (at most
      // one) only refills the low sf - 2 bits of h and never changes bit sf - 2; q can be read
      // from h alone.
      const V q = _mm_and_si128(_mm_srl_epi32(h, sh), one);
      // Adding the quarter of l + q to h and shifting arithmetically by sf - 2 equals shifting the
      // exact sum plus bias and parity by sf.
      return _mm_sra_epi32(_mm_add_epi32(h, _mm_srli_epi32(_mm_add_epi32(l, q), 2)), sh);
    }
  }
};
// 1 <= n <= 30: the exact sum's sign from the operands; the result is the
// shifted wrapped sum where its top n + 1 bits all equal that sign.
template <int W>
struct I32Shl : Lanes<W> {
  V sh, top;  // n, and the mask of the top n + 1 bits
  V operator()(V a, V b) const {
    const V s = _mm_add_epi32(a, b);
    const V e = _mm_xor_si128(a, b);
    // Where the signs differ the add cannot overflow, so s carries the sign; where they match, a
    // does. t is all ones for a negative exact sum.
    const V t = _mm_srai_epi32(_mm_or_si128(_mm_and_si128(e, s), _mm_andnot_si128(e, a)), 31);
    // The test fails both where the add wrapped and where shifting by n would drop bits that
    // differ from the sign.
    const V ok = _mm_cmpeq_epi32(_mm_and_si128(s, top), _mm_and_si128(t, top));
    const V bound = _mm_xor_si128(t, _mm_set1_epi32(INT32_MAX));
    // Example n = 2, a = b = 2^28: s = 2^29 has top three bits 001, not 000, so the result is
    // INT32_MAX; a = 2^28, b = 0 gives 2^30.
    return _mm_or_si128(_mm_and_si128(ok, _mm_sll_epi32(s, sh)), _mm_andnot_si128(ok, bound));
  }
};
template <int W>
inline I32Shl<W> shl32(int32_t n) {
  // Shifting INT32_MIN arithmetically by n copies its sign bit into the next n bits, giving the
  // mask of the top n + 1 bits; the empty braces fill the Lanes base.
  return {{}, count(n), _mm_sra_epi32(_mm_set1_epi32(INT32_MIN), count(n))};
}

// Mixed widths.
struct I16PlusI32 : Lanes<4, 2, 4> {
  // Only the low four words of a are used: pairing each word with itself and shifting the dword
  // right by 16 sign-extends it, and add32_sat then adds the four int32 values with saturation.
  V operator()(V a, V b) const { return add32_sat(_mm_srai_epi32(_mm_unpacklo_epi16(a, a), 16), b); }
};
struct I16SumF32 : Lanes<4, 2, 2, kF32> {
  V operator()(V a, V b) const {
    // The low four pairs give exact 32-bit sums within -65536..65534, each exactly representable
    // as a float, so the conversion adds no rounding.
    return _mm_castps_si128(_mm_cvtepi32_ps(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), _mm_set1_epi16(1))));
  }
};

// Floating point: one IEEE addition per element, first input first.
template <int W>
struct F32Add : Lanes<W, W, W, kF32> {
  V operator()(V a, V b) const {
    return _mm_castps_si128(_mm_add_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b)));
  }
};
template <int W>
struct F64Add : Lanes<W, W, W, kF64> {
  V operator()(V a, V b) const {
    return _mm_castpd_si128(_mm_add_pd(_mm_castsi128_pd(a), _mm_castsi128_pd(b)));
  }
};

// ---- Constants in phase with the data -----------------------------------------------

inline Cst bytes_of(uint8_t v) { return {_mm_set1_epi8(static_cast<char>(v))}; }
inline Cst words_of(int16_t v) { return {_mm_set1_epi16(v)}; }
inline Cst dwords_of(int32_t v) { return {_mm_set1_epi32(v)}; }
// _mm_set_epi32 lists lanes from high to low, so memory order is re, im, re, im, one complex int32
// element per pair and the widened parts I16ConstRound<4> adds to sign-extended words.
inline Cst pairs_of(int32_t re, int32_t im) { return {_mm_set_epi32(im, re, im, re)}; }
inline Cst ci16_words(sp_ci16 v) {
  // Each dword holds re in its low word and im in its high word, so memory alternates re, im;
  // going through uint16_t keeps a negative part's sign bits out of the other half.
  return {_mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(v.re) |
                                              (static_cast<uint32_t>(static_cast<uint16_t>(v.im)) << 16)))};
}

// ---- Scale-factor cases -----------------------------------------------------------

enum SfCase { kSat, kHalf, kRound, kZero, kShl, kSign };
// z: the largest sf with a nonzero result; l: the lowest sf of the left-shift
// kernels.
constexpr SfCase sf_case(int32_t sf, int32_t z, int32_t l) {
  // The zero test comes before the rounding test, so sf above z never reaches a rounding kernel.
  // Callers pass (9, -7) for u8: rounding for 2..9, zero from 10, shifts for -7..-1, sign below;
  // (16, -15) and (32, -30) follow the same pattern. Example: the largest u8 sum 510 at sf = 10 is
  // 0.498 and rounds to 0, hence z = 9.
  if (sf == 0) return kSat;
  if (sf == 1) return kHalf;
  if (sf > z) return kZero;
  if (sf > 1) return kRound;
  return sf >= l ? kShl : kSign;
}

// Calls fn(first, count) over [0, n) in pieces whose count fits an int32.
template <class Fn>
SpStatus by_int32(int64_t n, Fn fn) {
  SpStatus st = SP_OK;
  // Stops at the first non-OK status and returns it; n ≤ 0 never calls fn and returns SP_OK.
  for (int64_t k = 0; k < n && st == SP_OK;) {
    // Example n = 2^32: pieces of INT32_MAX, INT32_MAX and 2.
    const int32_t c = static_cast<int32_t>(n - k < INT32_MAX ? n - k : INT32_MAX);
    st = fn(k, c);
    k += c;
  }
  return st;
}
inline SpStatus zero_i16_n(int16_t* d, int64_t n) {
  return by_int32(n, [=](int64_t k, int32_t c) { return SPV(sp_zero_i16)(d + k, c); });
}
// 4-byte elements go through the zero operation of complex int16.
inline SpStatus zero_w32_n(int32_t* d, int64_t n) {
  // One sp_ci16 per int32 element (both four bytes, as the cast relies on), so c passes unchanged.
  return by_int32(n, [=](int64_t k, int32_t c) { return SPV(sp_zero_ci16)(reinterpret_cast<sp_ci16*>(d + k), c); });
}

// Element j of an array that may sit at any byte address (the kernels
// accept destinations that are not a multiple of the element size).
template <class T>
inline T at(const T* p, int64_t j) {
  T v;
  // Copying the bytes makes no alignment assumption about p + j.
  __builtin_memcpy(&v, p + j, sizeof v);
  return v;
}
template <class T>
inline void put(T* p, int64_t j, T v) {
  __builtin_memcpy(p + j, &v, sizeof v);
}

// The 32-bit sign saturation of sf < -30, in the entry.
template <class A, class B>
void sign32(A a, B b, int32_t* d, int64_t n) {
  for (int64_t j = 0; j < n; ++j) {
    // The 64-bit sum cannot overflow. For sf ≤ -31 any non-zero sum shifted that far is at or past
    // the limit of its sign (-1 << 31 lands on INT32_MIN), so the sign alone fixes the result; in
    // place, b(j) may read d[j] and does so before put writes it.
    const int64_t s = static_cast<int64_t>(a(j)) + b(j);
    put(d, j, s > 0 ? INT32_MAX : (s < 0 ? INT32_MIN : 0));
  }
}

// Multiplies in 64 bits, so 2 * INT32_MAX stays exact.
inline int64_t twice(int32_t len) { return 2 * static_cast<int64_t>(len); }

}  // namespace

extern "C" {

// ---- Kernels ------------------------------------------------------------------------
// Named as their operation with k1, k2...; lengths >= 1, pointers valid.

// Unsigned 8-bit.
void SPV(sp_addc_u8_ip_sfs_k1)(uint8_t val, uint8_t* srcdst, int64_t len) {
  // The sf = 0 case with a constant; its entry skips it for val = 0.
  run<Shape<32>>(U8Sat{}, Dst{}, bytes_of(val), srcdst, len);
}
void SPV(sp_addc_u8_ip_sfs_k2)(uint8_t val, uint8_t* srcdst, int64_t len) {
  // sf = 1: round16(1) has zero bias and settles halves by the parity bit.
  run<Shape<16>>(U8Round{{}, round16(1)}, Dst{}, bytes_of(val), srcdst, len);
}
void SPV(sp_addc_u8_ip_sfs_k3)(uint8_t val, uint8_t* srcdst, int64_t len, int32_t sf) {
  // 2 ≤ sf ≤ 9.
  run<Shape<16>>(U8Round{{}, round16(sf)}, Dst{}, bytes_of(val), srcdst, len);
}
void SPV(sp_addc_u8_ip_sfs_k4)(uint8_t* srcdst, int64_t len) {
  // Called only for sf < -7 with val = 0, so the zero constant makes the result depend on the data
  // alone.
  run<Shape<64>>(U8NonZero{}, Dst{}, bytes_of(0), srcdst, len);
}
void SPV(sp_addc_u8_ip_sfs_k5)(uint8_t val, uint8_t* srcdst, int64_t len, int32_t n) {
  // n = -sf, 1 to 7.
  run<Shape<32>>(U8Shl{{}, count(n)}, Dst{}, bytes_of(val), srcdst, len);
}
void SPV(sp_addc_u8_sfs_k1)(const uint8_t* src, uint8_t val, uint8_t* dst, int64_t len) {
  run<Shape<32, Plain, true>>(U8Sat{}, Arr(src), bytes_of(val), dst, len);
}
void SPV(sp_addc_u8_sfs_k2)(const uint8_t* src, uint8_t val, uint8_t* dst, int64_t len) {
  run<Shape<16>>(U8Round{{}, round16(1)}, Arr(src), bytes_of(val), dst, len);
}
void SPV(sp_addc_u8_sfs_k3)(const uint8_t* src, uint8_t val, uint8_t* dst, int64_t len, int32_t sf) {
  run<Shape<16>>(U8Round{{}, round16(sf)}, Arr(src), bytes_of(val), dst, len);
}
void SPV(sp_addc_u8_sfs_k4)(const uint8_t* src, uint8_t* dst, int64_t len) {
  // As the in-place form: called only when val = 0, so each destination byte is 255 or 0 as its
  // source byte is non-zero or zero.
  run<Shape<64>>(U8NonZero{}, Arr(src), bytes_of(0), dst, len);
}
void SPV(sp_addc_u8_sfs_k5)(const uint8_t* src, uint8_t val, uint8_t* dst, int64_t len, int32_t n) {
  run<Shape<32>>(U8Shl{{}, count(n)}, Arr(src), bytes_of(val), dst, len);
}
void SPV(sp_add_u8_ip_sfs_k1)(const uint8_t* src, uint8_t* srcdst, int64_t len) {
  run<Shape<32, Plain, true>>(U8Sat{}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_u8_ip_sfs_k2)(const uint8_t* src, uint8_t* srcdst, int64_t len) {
  run<Shape<16>>(U8Round{{}, round16(1)}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_u8_ip_sfs_k3)(const uint8_t* src, uint8_t* srcdst, int64_t len, int32_t sf) {
  run<Shape<16>>(U8Round{{}, round16(sf)}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_u8_ip_sfs_k4)(const uint8_t* src, uint8_t* srcdst, int64_t len) {
  // With two arrays there is no constant to shortcut, so the non-zero test covers every sf below
  // -7.
  run<Shape<64>>(U8NonZero{}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_u8_ip_sfs_k5)(const uint8_t* src, uint8_t* srcdst, int64_t len, int32_t n) {
  run<Shape<16>>(U8Shl{{}, count(n)}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_u8_sfs_k1)(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int64_t len) {
  run<Shape<32, Plain, true>>(U8Sat{}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_add_u8_sfs_k2)(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int64_t len) {
  run<Shape<16>>(U8Round{{}, round16(1)}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_add_u8_sfs_k3)(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int64_t len, int32_t sf) {
  run<Shape<16>>(U8Round{{}, round16(sf)}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_add_u8_sfs_k4)(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int64_t len) {
  run<Shape<32>>(U8NonZero{}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_add_u8_sfs_k5)(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int64_t len, int32_t n) {
  run<Shape<16>>(U8Shl{{}, count(n)}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_add_u8_i16_k1)(const uint8_t* src1, const uint8_t* src2, int16_t* dst, int64_t len) {
  // The destination holds words, so the exact sums 0..510 need no clamp.
  run<Shape<32, NtAlways>>(U8ToI16{}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_add_u16_k1)(const uint16_t* src1, const uint16_t* src2, uint16_t* dst, int64_t len) {
  run<Shape<16, Plain, true>>(U16Sat{}, Arr(src1), Arr(src2), dst, len);
}

// Signed 16-bit, two arrays.
void SPV(sp_add_i16_ip_k1)(const int16_t* src, int16_t* srcdst, int64_t len) {
  // Also the sf = 0 path of add_i16_ip_sfs.
  run<Shape<16, Plain, true>>(I16Sat<2>{}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_i16_k1)(const int16_t* src1, const int16_t* src2, int16_t* dst, int64_t len) {
  run<Shape<16, Plain, true>>(I16Sat<2>{}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_add_i16_ip_sfs_k1)(const int16_t* src, int16_t* srcdst, int64_t len) {
  // sf ≤ -16.
  run<Shape<16>>(I16Sign<2>{}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_i16_ip_sfs_k2)(const int16_t* src, int16_t* srcdst, int64_t len, int32_t n) {
  // n = -sf, 1 to 15.
  run<Shape<16>>(I16Shl<2>{{}, count(n)}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_i16_ip_sfs_k3)(const int16_t* src, int16_t* srcdst, int64_t len, int32_t sf) {
  // srcdst is the first input and src the second; the exact 32-bit sum is the same either way.
  run<Shape<8>>(I16PairRound{{}, round32(sf)}, Dst{}, Arr(src), srcdst, len);
}
void SPV(sp_add_i16_ip_sfs_k4)(const int16_t* src, int16_t* srcdst, int64_t len) {
  // sf = 1 is the same kernel with round32(1), whose bias is zero.
  run<Shape<8>>(I16PairRound{{}, round32(1)}, Dst{}, Arr(src), srcdst, len);
}
void SPV(sp_add_i16_sfs_k1)(const int16_t* src1, const int16_t* src2, int16_t* dst, int64_t len) {
  run<Shape<16>>(I16Sign<2>{}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_add_i16_sfs_k2)(const int16_t* src1, const int16_t* src2, int16_t* dst, int64_t len, int32_t n) {
  run<Shape<16>>(I16Shl<2>{{}, count(n)}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_add_i16_sfs_k3)(const int16_t* src1, const int16_t* src2, int16_t* dst, int64_t len, int32_t sf) {
  run<Shape<8>>(I16PairRound{{}, round32(sf)}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_add_i16_sfs_k4)(const int16_t* src1, const int16_t* src2, int16_t* dst, int64_t len) {
  run<Shape<8>>(I16PairRound{{}, round32(1)}, Arr(src1), Arr(src2), dst, len);
}

// Signed 16-bit with a constant.
void SPV(sp_addc_i16_ip_k1)(int16_t val, int16_t* srcdst, int64_t len) {
  // Also the sf = 0 path of the sf entry, which skips it for val = 0.
  run<Shape<16>>(I16Sat<2>{}, Dst{}, words_of(val), srcdst, len);
}
void SPV(sp_addc_i16_ip_sfs_k1)(int16_t val, int16_t* srcdst, int64_t len, int32_t sf) {
  // dwords_of sign-extends val, the widened constant I16ConstRound adds.
  run<Shape<8>>(I16ConstRound<2>{{}, round32(sf)}, Dst{}, dwords_of(val), srcdst, len);
}
void SPV(sp_addc_i16_ip_sfs_k2)(int16_t val, int16_t* srcdst, int64_t len) {
  run<Shape<8>>(I16ConstRound<2>{{}, round32(1)}, Dst{}, dwords_of(val), srcdst, len);
}
void SPV(sp_addc_i16_ip_sfs_k3)(int16_t val, int16_t* srcdst, int64_t len) {
  // Saturating constant add followed by the sign clamp, for sf ≤ -16.
  run<Shape<16>>(I16Sign<2>{}, Dst{}, words_of(val), srcdst, len);
}
void SPV(sp_addc_i16_ip_sfs_k4)(int16_t val, int16_t* srcdst, int64_t len, int32_t n) {
  run<Shape<16>>(I16Shl<2>{{}, count(n)}, Dst{}, words_of(val), srcdst, len);
}
void SPV(sp_addc_i16_sfs_k1)(const int16_t* src, int16_t val, int16_t* dst, int64_t len) {
  run<Shape<16, Plain, true>>(I16Sat<2>{}, Arr(src), words_of(val), dst, len);
}
void SPV(sp_addc_i16_sfs_k2)(const int16_t* src, int16_t val, int16_t* dst, int64_t len) {
  run<Shape<8>>(I16ConstRound<2>{{}, round32(1)}, Arr(src), dwords_of(val), dst, len);
}
void SPV(sp_addc_i16_sfs_k3)(const int16_t* src, int16_t val, int16_t* dst, int64_t len, int32_t sf) {
  run<Shape<8>>(I16ConstRound<2>{{}, round32(sf)}, Arr(src), dwords_of(val), dst, len);
}
void SPV(sp_addc_i16_sfs_k4)(const int16_t* src, int16_t val, int16_t* dst, int64_t len) {
  run<Shape<16>>(I16Sign<2>{}, Arr(src), words_of(val), dst, len);
}
void SPV(sp_addc_i16_sfs_k5)(const int16_t* src, int16_t val, int16_t* dst, int64_t len, int32_t n) {
  run<Shape<16>>(I16Shl<2>{{}, count(n)}, Arr(src), words_of(val), dst, len);
}

// Complex 16-bit with a constant (lengths in complex elements).
void SPV(sp_addc_ci16_ip_sfs_k1)(sp_ci16 val, sp_ci16* srcdst, int64_t len) {
  // The word kernels take the constant as packed words (ci16_words); the rounding ones below take
  // it widened to dwords (pairs_of).
  run<Shape<8>>(I16Sign<4>{}, Dst{}, ci16_words(val), srcdst, len);
}
void SPV(sp_addc_ci16_ip_sfs_k2)(sp_ci16 val, sp_ci16* srcdst, int64_t len, int32_t n) {
  run<Shape<8>>(I16Shl<4>{{}, count(n)}, Dst{}, ci16_words(val), srcdst, len);
}
void SPV(sp_addc_ci16_ip_sfs_k3)(sp_ci16 val, sp_ci16* srcdst, int64_t len) {
  run<Shape<8>>(I16Sat<4>{}, Dst{}, ci16_words(val), srcdst, len);
}
void SPV(sp_addc_ci16_ip_sfs_k4)(sp_ci16 val, sp_ci16* srcdst, int64_t len, int32_t sf) {
  // I16ConstRound<4> adds re and im to the sign-extended words in the same alternation.
  run<Shape<4>>(I16ConstRound<4>{{}, round32(sf)}, Dst{}, pairs_of(val.re, val.im), srcdst, len);
}
void SPV(sp_addc_ci16_ip_sfs_k5)(sp_ci16 val, sp_ci16* srcdst, int64_t len) {
  run<Shape<4>>(I16ConstRound<4>{{}, round32(1)}, Dst{}, pairs_of(val.re, val.im), srcdst, len);
}
void SPV(sp_addc_ci16_sfs_k1)(const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int64_t len) {
  run<Shape<8>>(I16Sign<4>{}, Arr(src), ci16_words(val), dst, len);
}
void SPV(sp_addc_ci16_sfs_k2)(const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int64_t len, int32_t n) {
  run<Shape<8>>(I16Shl<4>{{}, count(n)}, Arr(src), ci16_words(val), dst, len);
}
void SPV(sp_addc_ci16_sfs_k3)(const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int64_t len) {
  run<Shape<8, NtAlways>>(I16Sat<4>{}, Arr(src), ci16_words(val), dst, len);
}
void SPV(sp_addc_ci16_sfs_k4)(const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int64_t len, int32_t sf) {
  run<Shape<4>>(I16ConstRound<4>{{}, round32(sf)}, Arr(src), pairs_of(val.re, val.im), dst, len);
}
void SPV(sp_addc_ci16_sfs_k5)(const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int64_t len) {
  run<Shape<4>>(I16ConstRound<4>{{}, round32(1)}, Arr(src), pairs_of(val.re, val.im), dst, len);
}

}  // extern "C"

namespace {

// The four 32-bit kernels of one operation, over its two inputs: k1 sf = 0,
// k2 sf = 1, k3 2 <= sf <= 32 (with sf), k4 -30 <= sf <= -1 (with -sf).
template <int W, class Sh, class I0, class I1, class D>
void i32_k1(I0 a, I1 b, D* d, int64_t len) {
  run<Sh>(I32Sat<W>{}, a, b, d, len);
}
template <int W, class Sh, class I0, class I1, class D>
void i32_k2(I0 a, I1 b, D* d, int64_t len) {
  run<Sh>(I32Half<W>{}, a, b, d, len);
}
template <int W, class Sh, class I0, class I1, class D>
void i32_k3(I0 a, I1 b, D* d, int64_t len, int32_t sf) {
  // The bias is built in uint32 so sf = 32 gives 2^31 - 1 without shifting into the sign bit; at
  // sf = 2 the shift count is 0 and the bias 1.
  const V sh = count(sf - 2), bias = _mm_set1_epi32(static_cast<int32_t>((uint32_t{1} << (sf - 1)) - 1));
  // Only sf = 2 needs the carry-aware parity of I32Round.
  if (sf == 2) {
    run<Sh>(I32Round<W, true>{{}, sh, bias}, a, b, d, len);
  } else {
    run<Sh>(I32Round<W, false>{{}, sh, bias}, a, b, d, len);
  }
}
template <int W, class Sh, class I0, class I1, class D>
void i32_k4(I0 a, I1 b, D* d, int64_t len, int32_t n) {
  run<Sh>(shl32<W>(n), a, b, d, len);
}

using InPlace32 = Shape<8>;
using OutOfPlace32 = Shape<8, NtAlways>;
using InPlaceC32 = Shape<4>;
using OutOfPlaceC32 = Shape<4, NtAlways>;

}  // namespace

extern "C" {

// 32-bit: in-place kernels plain, out-of-place ones stream their aligned blocks.
void SPV(sp_add_i32_ip_sfs_k1)(const int32_t* src, int32_t* srcdst, int64_t len) {
  i32_k1<4, InPlace32>(Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_i32_ip_sfs_k2)(const int32_t* src, int32_t* srcdst, int64_t len) {
  i32_k2<4, InPlace32>(Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_i32_ip_sfs_k3)(const int32_t* src, int32_t* srcdst, int64_t len, int32_t sf) {
  i32_k3<4, InPlace32>(Arr(src), Dst{}, srcdst, len, sf);
}
void SPV(sp_add_i32_ip_sfs_k4)(const int32_t* src, int32_t* srcdst, int64_t len, int32_t n) {
  i32_k4<4, InPlace32>(Arr(src), Dst{}, srcdst, len, n);
}
void SPV(sp_add_i32_sfs_k1)(const int32_t* src1, const int32_t* src2, int32_t* dst, int64_t len) {
  i32_k1<4, OutOfPlace32>(Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_add_i32_sfs_k2)(const int32_t* src1, const int32_t* src2, int32_t* dst, int64_t len) {
  i32_k2<4, OutOfPlace32>(Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_add_i32_sfs_k3)(const int32_t* src1, const int32_t* src2, int32_t* dst, int64_t len, int32_t sf) {
  i32_k3<4, OutOfPlace32>(Arr(src1), Arr(src2), dst, len, sf);
}
void SPV(sp_add_i32_sfs_k4)(const int32_t* src1, const int32_t* src2, int32_t* dst, int64_t len, int32_t n) {
  i32_k4<4, OutOfPlace32>(Arr(src1), Arr(src2), dst, len, n);
}
void SPV(sp_addc_i32_ip_sfs_k1)(int32_t val, int32_t* srcdst, int64_t len) {
  i32_k1<4, InPlace32>(Dst{}, dwords_of(val), srcdst, len);
}
void SPV(sp_addc_i32_ip_sfs_k2)(int32_t val, int32_t* srcdst, int64_t len) {
  i32_k2<4, InPlace32>(Dst{}, dwords_of(val), srcdst, len);
}
void SPV(sp_addc_i32_ip_sfs_k3)(int32_t val, int32_t* srcdst, int64_t len, int32_t sf) {
  i32_k3<4, InPlace32>(Dst{}, dwords_of(val), srcdst, len, sf);
}
void SPV(sp_addc_i32_ip_sfs_k4)(int32_t val, int32_t* srcdst, int64_t len, int32_t n) {
  i32_k4<4, InPlace32>(Dst{}, dwords_of(val), srcdst, len, n);
}
void SPV(sp_addc_i32_sfs_k1)(const int32_t* src, int32_t val, int32_t* dst, int64_t len) {
  i32_k1<4, OutOfPlace32>(Arr(src), dwords_of(val), dst, len);
}
void SPV(sp_addc_i32_sfs_k2)(const int32_t* src, int32_t val, int32_t* dst, int64_t len) {
  i32_k2<4, OutOfPlace32>(Arr(src), dwords_of(val), dst, len);
}
void SPV(sp_addc_i32_sfs_k3)(const int32_t* src, int32_t val, int32_t* dst, int64_t len, int32_t sf) {
  i32_k3<4, OutOfPlace32>(Arr(src), dwords_of(val), dst, len, sf);
}
void SPV(sp_addc_i32_sfs_k4)(const int32_t* src, int32_t val, int32_t* dst, int64_t len, int32_t n) {
  i32_k4<4, OutOfPlace32>(Arr(src), dwords_of(val), dst, len, n);
}
void SPV(sp_addc_ci32_ip_sfs_k1)(sp_ci32 val, sp_ci32* srcdst, int64_t len) {
  // W = 8: each complex int32 element fills two lanes, and pairs_of supplies re and im in that
  // order.
  i32_k1<8, InPlaceC32>(Dst{}, pairs_of(val.re, val.im), srcdst, len);
}
void SPV(sp_addc_ci32_ip_sfs_k2)(sp_ci32 val, sp_ci32* srcdst, int64_t len) {
  i32_k2<8, InPlaceC32>(Dst{}, pairs_of(val.re, val.im), srcdst, len);
}
void SPV(sp_addc_ci32_ip_sfs_k3)(sp_ci32 val, sp_ci32* srcdst, int64_t len, int32_t sf) {
  i32_k3<8, InPlaceC32>(Dst{}, pairs_of(val.re, val.im), srcdst, len, sf);
}
void SPV(sp_addc_ci32_ip_sfs_k4)(sp_ci32 val, sp_ci32* srcdst, int64_t len, int32_t n) {
  i32_k4<8, InPlaceC32>(Dst{}, pairs_of(val.re, val.im), srcdst, len, n);
}
void SPV(sp_addc_ci32_sfs_k1)(const sp_ci32* src, sp_ci32 val, sp_ci32* dst, int64_t len) {
  i32_k1<8, OutOfPlaceC32>(Arr(src), pairs_of(val.re, val.im), dst, len);
}
void SPV(sp_addc_ci32_sfs_k2)(const sp_ci32* src, sp_ci32 val, sp_ci32* dst, int64_t len) {
  i32_k2<8, OutOfPlaceC32>(Arr(src), pairs_of(val.re, val.im), dst, len);
}
void SPV(sp_addc_ci32_sfs_k3)(const sp_ci32* src, sp_ci32 val, sp_ci32* dst, int64_t len, int32_t sf) {
  i32_k3<8, OutOfPlaceC32>(Arr(src), pairs_of(val.re, val.im), dst, len, sf);
}
void SPV(sp_addc_ci32_sfs_k4)(const sp_ci32* src, sp_ci32 val, sp_ci32* dst, int64_t len, int32_t n) {
  i32_k4<8, OutOfPlaceC32>(Arr(src), pairs_of(val.re, val.im), dst, len, n);
}

// Mixed widths.
void SPV(sp_add_i16_i32_ip_k1)(const int16_t* src, int32_t* srcdst, int64_t len) {
  // The sums saturate at the int32 limits.
  run<Shape<8>>(I16PlusI32{}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_i16_f32_k1)(const int16_t* src1, const int16_t* src2, float* dst, int64_t len) {
  run<Shape<8, NtT0Aligned<32768>>>(I16SumF32{}, Arr(src1), Arr(src2), dst, len);
}

// Floating point. Prefetch and streaming sizes: about 1 MiB of data.
void SPV(sp_addc_f32_k1)(const float* src, float* dst, int64_t len, float val) {
  // The float constant is broadcast and carried as integer lanes; the casts change no bits.
  run<Shape<8>>(F32Add<4>{}, Arr(src), Cst{_mm_castps_si128(_mm_set1_ps(val))}, dst, len);
}
void SPV(sp_addc_f32_ip_k1)(float* srcdst, int64_t len, float val) {
  run<Shape<8, NtaAbove<262144, 8>>>(F32Add<4>{}, Dst{}, Cst{_mm_castps_si128(_mm_set1_ps(val))}, srcdst, len);
}
void SPV(sp_addc_cf32_k1)(const sp_cf32* src, sp_cf32* dst, int64_t len, sp_cf32 val) {
  // _mm_setr_ps lists lanes low first, so the constant alternates re, im as the elements do.
  run<Shape<4>>(F32Add<8>{}, Arr(src), Cst{_mm_castps_si128(_mm_setr_ps(val.re, val.im, val.re, val.im))}, dst,
                len);
}
void SPV(sp_addc_cf32_ip_k1)(sp_cf32* srcdst, int64_t len, sp_cf32 val) {
  run<Shape<4, NtaAbove<131072, 4>>>(F32Add<8>{}, Dst{},
                                     Cst{_mm_castps_si128(_mm_setr_ps(val.re, val.im, val.re, val.im))}, srcdst, len);
}
void SPV(sp_add_f32_ip_k1)(const float* src, float* srcdst, int64_t len) {
  run<Shape<8, T0Ahead>>(F32Add<4>{}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_f32_k1)(const float* src1, const float* src2, float* dst, int64_t len) {
  run<Shape<8, NtAbove<10922>>>(F32Add<4>{}, Arr(src1), Arr(src2), dst, len);
}
void SPV(sp_addc_f64_k1)(const double* src, double* dst, int64_t len, double val) {
  run<Shape<4>>(F64Add<8>{}, Arr(src), Cst{_mm_castpd_si128(_mm_set1_pd(val))}, dst, len);
}
void SPV(sp_addc_f64_ip_k1)(double* srcdst, int64_t len, double val) {
  run<Shape<4, NtaAbove<131072, 4>>>(F64Add<8>{}, Dst{}, Cst{_mm_castpd_si128(_mm_set1_pd(val))}, srcdst, len);
}
void SPV(sp_addc_cf64_k1)(const sp_cf64* src, sp_cf64* dst, int64_t len, sp_cf64 val) {
  // Each 16-byte vector holds one complex double, so the constant is one re, im pair.
  run<Shape<2, NtAbove<16384>>>(F64Add<16>{}, Arr(src), Cst{_mm_castpd_si128(_mm_setr_pd(val.re, val.im))}, dst,
                                len);
}
void SPV(sp_addc_cf64_ip_k1)(sp_cf64* srcdst, int64_t len, sp_cf64 val) {
  run<Shape<2, NtaAbove<65536, 2>>>(F64Add<16>{}, Dst{}, Cst{_mm_castpd_si128(_mm_setr_pd(val.re, val.im))},
                                    srcdst, len);
}
void SPV(sp_add_f64_ip_k1)(const double* src, double* srcdst, int64_t len) {
  run<Shape<4, T0Ahead>>(F64Add<8>{}, Arr(src), Dst{}, srcdst, len);
}
void SPV(sp_add_f64_k1)(const double* src1, const double* src2, double* dst, int64_t len) {
  run<Shape<4, NtAbove<10922>>>(F64Add<8>{}, Arr(src1), Arr(src2), dst, len);
}

}  // extern "C"

// ---- Entries ----------------------------------------------------------------------------

namespace {

// The float shortcut: a constant that compares equal to zero or is a NaN.
template <class F>
inline bool zero_or_nan(F v) {
  // -0.0 also compares equal to zero; v is unordered with itself only when it is a NaN.
  return __builtin_isunordered(v, v) || v == 0;
}

// The 16-bit element-wise additions with a 64-bit count (the complex forms
// pass twice their length).
SpStatus add_i16_ip_sfs(const int16_t* src, int16_t* srcdst, int64_t n, int32_t sf) {
  // n may be twice an int32 length, so it is checked as a 64-bit count.
  const SpStatus st = check(n, src, srcdst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 16, -15)) {
    // sf = 0 uses the saturating kernel that takes no scale factor.
    case kSat: SPV(sp_add_i16_ip_k1)(src, srcdst, n); break;
    case kHalf: SPV(sp_add_i16_ip_sfs_k4)(src, srcdst, n); break;
    case kRound: SPV(sp_add_i16_ip_sfs_k3)(src, srcdst, n, sf); break;
    // Returns the zero operation's status.
    case kZero: return zero_i16_n(srcdst, n);
    // -sf is 1 to 15 here.
    case kShl: SPV(sp_add_i16_ip_sfs_k2)(src, srcdst, n, -sf); break;
    // sf ≤ -16.
    case kSign: SPV(sp_add_i16_ip_sfs_k1)(src, srcdst, n); break;
  }
  return SP_OK;
}
SpStatus add_i16_sfs(const int16_t* src1, const int16_t* src2, int16_t* dst, int64_t n, int32_t sf) {
  const SpStatus st = check(n, src1, src2, dst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 16, -15)) {
    case kSat: SPV(sp_add_i16_k1)(src1, src2, dst, n); break;
    case kHalf: SPV(sp_add_i16_sfs_k4)(src1, src2, dst, n); break;
    case kRound: SPV(sp_add_i16_sfs_k3)(src1, src2, dst, n, sf); break;
    case kZero: return zero_i16_n(dst, n);
    case kShl: SPV(sp_add_i16_sfs_k2)(src1, src2, dst, n, -sf); break;
    case kSign: SPV(sp_add_i16_sfs_k1)(src1, src2, dst, n); break;
  }
  return SP_OK;
}

// The 32-bit ones likewise; sf < -30 saturates by the sign in the entry.
SpStatus add_i32_ip_sfs(const int32_t* src, int32_t* srcdst, int64_t n, int32_t sf) {
  const SpStatus st = check(n, src, srcdst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 32, -30)) {
    case kSat: SPV(sp_add_i32_ip_sfs_k1)(src, srcdst, n); break;
    // sf = 1.
    case kHalf: SPV(sp_add_i32_ip_sfs_k2)(src, srcdst, n); break;
    case kRound: SPV(sp_add_i32_ip_sfs_k3)(src, srcdst, n, sf); break;
    // The four-byte elements are zeroed through the complex int16 operation.
    case kZero: return zero_w32_n(srcdst, n);
    // -sf is 1 to 30 here.
    case kShl: SPV(sp_add_i32_ip_sfs_k4)(src, srcdst, n, -sf); break;
    case kSign:
      // In place, element j of srcdst is read before it is written.
      sign32([=](int64_t j) { return at(src, j); }, [=](int64_t j) { return at(srcdst, j); }, srcdst, n);
      break;
  }
  return SP_OK;
}
SpStatus add_i32_sfs(const int32_t* src1, const int32_t* src2, int32_t* dst, int64_t n, int32_t sf) {
  const SpStatus st = check(n, src1, src2, dst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 32, -30)) {
    case kSat: SPV(sp_add_i32_sfs_k1)(src1, src2, dst, n); break;
    case kHalf: SPV(sp_add_i32_sfs_k2)(src1, src2, dst, n); break;
    case kRound: SPV(sp_add_i32_sfs_k3)(src1, src2, dst, n, sf); break;
    case kZero: return zero_w32_n(dst, n);
    case kShl: SPV(sp_add_i32_sfs_k4)(src1, src2, dst, n, -sf); break;
    case kSign:
      sign32([=](int64_t j) { return at(src1, j); }, [=](int64_t j) { return at(src2, j); }, dst, n);
      break;
  }
  return SP_OK;
}

// Entries that check their arrays and call one kernel: two arrays, or one
// array in place (the complex forms pass twice their length).
template <class A, class B, class D>
SpStatus add_vv(const A* a, const B* b, D* d, int64_t n, void (*k)(const A*, const B*, D*, int64_t)) {
  // The kernel runs only when check passes; the kernel pointer's parameter types fix A, B and D.
  const SpStatus st = check(n, a, b, d);
  if (st == SP_OK) k(a, b, d, n);
  return st;
}
template <class A, class D>
SpStatus add_vv_ip(const A* a, D* d, int64_t n, void (*k)(const A*, D*, int64_t)) {
  const SpStatus st = check(n, a, d);
  if (st == SP_OK) k(a, d, n);
  return st;
}

// Float constants, both precisions: a real constant that is zero or a NaN
// leaves the data (in place) or copies it (copy()); complex constants are
// never tested.
template <class F>
SpStatus addc_ip(F val, F* srcdst, int32_t len, void (*k)(F*, int64_t, F)) {
  const SpStatus st = check(len, srcdst);
  // Adding a zero constant leaves the data; a zero or NaN constant skips the kernel and returns
  // check's status.
  if (st == SP_OK && !zero_or_nan(val)) k(srcdst, len, val);
  return st;
}
template <class F, class Copy>
SpStatus addc(const F* src, F val, F* dst, int32_t len, void (*k)(const F*, F*, int64_t, F), Copy copy) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  // Returns the copy's own status.
  if (zero_or_nan(val)) return copy();
  k(src, dst, len, val);
  return SP_OK;
}
template <class C>
SpStatus addc_complex_ip(C val, C* srcdst, int32_t len, void (*k)(C*, int64_t, C)) {
  const SpStatus st = check(len, srcdst);
  // Complex constants run the kernel whenever check passes, zero or not.
  if (st == SP_OK) k(srcdst, len, val);
  return st;
}
template <class C>
SpStatus addc_complex(const C* src, C val, C* dst, int32_t len, void (*k)(const C*, C*, int64_t, C)) {
  const SpStatus st = check(len, src, dst);
  if (st == SP_OK) k(src, dst, len, val);
  return st;
}

template <class C, class T>
inline const T* scalars(const C* p) {
  // Views complex elements as their scalar parts; callers pair this with twice(len).
  return reinterpret_cast<const T*>(p);
}
template <class C, class T>
inline T* scalars(C* p) {
  return reinterpret_cast<T*>(p);
}

}  // namespace

extern "C" {

// ---- Unsigned 8-bit ----

SpStatus SPV(sp_addc_u8_ip_sfs)(uint8_t val, uint8_t* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK) return st;
  // Unsigned 8-bit bounds: rounding for 2..9, zero from 10, shifts for -7..-1, sign for -8 and
  // below.
  switch (sf_case(sf, 9, -7)) {
    case kSat:
      // A saturating add of zero leaves every byte, so no pass is made.
      if (val != 0) SPV(sp_addc_u8_ip_sfs_k1)(val, srcdst, len);
      break;
    case kHalf: SPV(sp_addc_u8_ip_sfs_k2)(val, srcdst, len); break;
    case kRound: SPV(sp_addc_u8_ip_sfs_k3)(val, srcdst, len, sf); break;
    // Returns the zero operation's status.
    case kZero: return SPV(sp_zero_u8)(srcdst, len);
    case kShl: SPV(sp_addc_u8_ip_sfs_k5)(val, srcdst, len, -sf); break;
    case kSign:
      // With val ≠ 0 every sum is non-zero, so every result is 255; e.g. val = 1, sf = -8: 0 + 1
      // shifted by 8 saturates.
      if (val != 0) return SPV(sp_set_u8)(255, srcdst, len);
      // With val = 0 each byte becomes 255 or 0 as it is non-zero or zero.
      SPV(sp_addc_u8_ip_sfs_k4)(srcdst, len);
      break;
  }
  return SP_OK;
}

SpStatus SPV(sp_addc_u8_sfs)(const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 9, -7)) {
    case kSat:
      // Adding zero would reproduce src, so the copy's status is returned instead.
      if (val == 0) return SPV(sp_copy_u8)(src, dst, len);
      SPV(sp_addc_u8_sfs_k1)(src, val, dst, len);
      break;
    case kHalf: SPV(sp_addc_u8_sfs_k2)(src, val, dst, len); break;
    case kRound: SPV(sp_addc_u8_sfs_k3)(src, val, dst, len, sf); break;
    case kZero: return SPV(sp_zero_u8)(dst, len);
    case kShl: SPV(sp_addc_u8_sfs_k5)(src, val, dst, len, -sf); break;
    case kSign:
      // Every sum is non-zero here, so the destination is filled with 255 whatever src holds.
      if (val != 0) return SPV(sp_set_u8)(255, dst, len);
      SPV(sp_addc_u8_sfs_k4)(src, dst, len);
      break;
  }
  return SP_OK;
}

SpStatus SPV(sp_add_u8_ip_sfs)(const uint8_t* src, uint8_t* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, srcdst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 9, -7)) {
    case kSat: SPV(sp_add_u8_ip_sfs_k1)(src, srcdst, len); break;
    case kHalf: SPV(sp_add_u8_ip_sfs_k2)(src, srcdst, len); break;
    case kRound: SPV(sp_add_u8_ip_sfs_k3)(src, srcdst, len, sf); break;
    case kZero: return SPV(sp_zero_u8)(srcdst, len);
    case kShl: SPV(sp_add_u8_ip_sfs_k5)(src, srcdst, len, -sf); break;
    // Two arrays have no constant to shortcut; the non-zero test decides each byte.
    case kSign: SPV(sp_add_u8_ip_sfs_k4)(src, srcdst, len); break;
  }
  return SP_OK;
}

SpStatus SPV(sp_add_u8_sfs)(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src1, src2, dst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 9, -7)) {
    case kSat: SPV(sp_add_u8_sfs_k1)(src1, src2, dst, len); break;
    case kHalf: SPV(sp_add_u8_sfs_k2)(src1, src2, dst, len); break;
    case kRound: SPV(sp_add_u8_sfs_k3)(src1, src2, dst, len, sf); break;
    case kZero: return SPV(sp_zero_u8)(dst, len);
    case kShl: SPV(sp_add_u8_sfs_k5)(src1, src2, dst, len, -sf); break;
    case kSign: SPV(sp_add_u8_sfs_k4)(src1, src2, dst, len); break;
  }
  return SP_OK;
}

SpStatus SPV(sp_add_u8_i16)(const uint8_t* src1, const uint8_t* src2, int16_t* dst, int32_t len) {
  // add_vv widens len to its 64-bit count.
  return add_vv(src1, src2, dst, len, &SPV(sp_add_u8_i16_k1));
}

SpStatus SPV(sp_add_u16)(const uint16_t* src1, const uint16_t* src2, uint16_t* dst, int32_t len) {
  return add_vv(src1, src2, dst, len, &SPV(sp_add_u16_k1));
}

// ---- Signed 16-bit ----

SpStatus SPV(sp_addc_i16_ip)(int16_t val, int16_t* srcdst, int32_t len) {
  const SpStatus st = check(len, srcdst);
  // val = 0 leaves the data and returns check's status.
  if (st == SP_OK && val != 0) SPV(sp_addc_i16_ip_k1)(val, srcdst, len);
  return st;
}

SpStatus SPV(sp_addc_i16_ip_sfs)(int16_t val, int16_t* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 16, -15)) {
    case kSat:
      // The same zero shortcut as sp_addc_i16_ip.
      if (val != 0) SPV(sp_addc_i16_ip_k1)(val, srcdst, len);
      break;
    case kHalf: SPV(sp_addc_i16_ip_sfs_k2)(val, srcdst, len); break;
    case kRound: SPV(sp_addc_i16_ip_sfs_k1)(val, srcdst, len, sf); break;
    // Returns the zero operation's status.
    case kZero: return SPV(sp_zero_i16)(srcdst, len);
    case kShl: SPV(sp_addc_i16_ip_sfs_k4)(val, srcdst, len, -sf); break;
    case kSign: SPV(sp_addc_i16_ip_sfs_k3)(val, srcdst, len); break;
  }
  return SP_OK;
}

SpStatus SPV(sp_addc_i16_sfs)(const int16_t* src, int16_t val, int16_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 16, -15)) {
    case kSat:
      // Adding zero would reproduce src, so the copy's status is returned.
      if (val == 0) return SPV(sp_copy_i16)(src, dst, len);
      SPV(sp_addc_i16_sfs_k1)(src, val, dst, len);
      break;
    case kHalf: SPV(sp_addc_i16_sfs_k2)(src, val, dst, len); break;
    case kRound: SPV(sp_addc_i16_sfs_k3)(src, val, dst, len, sf); break;
    case kZero: return SPV(sp_zero_i16)(dst, len);
    case kShl: SPV(sp_addc_i16_sfs_k5)(src, val, dst, len, -sf); break;
    case kSign: SPV(sp_addc_i16_sfs_k4)(src, val, dst, len); break;
  }
  return SP_OK;
}

SpStatus SPV(sp_addc_ci16_ip_sfs)(sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 16, -15)) {
    // Complex constants have no zero shortcut; the saturating kernel always runs.
    case kSat: SPV(sp_addc_ci16_ip_sfs_k3)(val, srcdst, len); break;
    case kHalf: SPV(sp_addc_ci16_ip_sfs_k5)(val, srcdst, len); break;
    case kRound: SPV(sp_addc_ci16_ip_sfs_k4)(val, srcdst, len, sf); break;
    case kZero: return SPV(sp_zero_ci16)(srcdst, len);
    case kShl: SPV(sp_addc_ci16_ip_sfs_k2)(val, srcdst, len, -sf); break;
    case kSign: SPV(sp_addc_ci16_ip_sfs_k1)(val, srcdst, len); break;
  }
  return SP_OK;
}

SpStatus SPV(sp_addc_ci16_sfs)(const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 16, -15)) {
    // Same as in place, with a separate destination.
    case kSat: SPV(sp_addc_ci16_sfs_k3)(src, val, dst, len); break;
    case kHalf: SPV(sp_addc_ci16_sfs_k5)(src, val, dst, len); break;
    case kRound: SPV(sp_addc_ci16_sfs_k4)(src, val, dst, len, sf); break;
    case kZero: return SPV(sp_zero_ci16)(dst, len);
    case kShl: SPV(sp_addc_ci16_sfs_k2)(src, val, dst, len, -sf); break;
    case kSign: SPV(sp_addc_ci16_sfs_k1)(src, val, dst, len); break;
  }
  return SP_OK;
}

SpStatus SPV(sp_add_i16_ip)(const int16_t* src, int16_t* srcdst, int32_t len) {
  // No scale factor, so this is the saturating kernel alone.
  return add_vv_ip(src, srcdst, len, &SPV(sp_add_i16_ip_k1));
}

SpStatus SPV(sp_add_i16)(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len) {
  return add_vv(src1, src2, dst, len, &SPV(sp_add_i16_k1));
}

SpStatus SPV(sp_add_i16_ip_sfs)(const int16_t* src, int16_t* srcdst, int32_t len, int32_t sf) {
  // Forwards the int32 len as a 64-bit count.
  return add_i16_ip_sfs(src, srcdst, len, sf);
}
SpStatus SPV(sp_add_i16_sfs)(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf) {
  return add_i16_sfs(src1, src2, dst, len, sf);
}
SpStatus SPV(sp_add_ci16_ip_sfs)(const sp_ci16* src, sp_ci16* srcdst, int32_t len, int32_t sf) {
  // A length below 1 returns the size error here, so the doubled count passed on is always at
  // least 2.
  if (len < 1) return SP_ERR_SIZE;
  return add_i16_ip_sfs(scalars<sp_ci16, int16_t>(src), scalars<sp_ci16, int16_t>(srcdst), twice(len), sf);
}
SpStatus SPV(sp_add_ci16_sfs)(const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len, int32_t sf) {
  if (len < 1) return SP_ERR_SIZE;
  return add_i16_sfs(scalars<sp_ci16, int16_t>(src1), scalars<sp_ci16, int16_t>(src2),
                     scalars<sp_ci16, int16_t>(dst), twice(len), sf);
}

SpStatus SPV(sp_add_i16_i32_ip)(const int16_t* src, int32_t* srcdst, int32_t len) {
  return add_vv_ip(src, srcdst, len, &SPV(sp_add_i16_i32_ip_k1));
}

SpStatus SPV(sp_add_i16_f32)(const int16_t* src1, const int16_t* src2, float* dst, int32_t len) {
  return add_vv(src1, src2, dst, len, &SPV(sp_add_i16_f32_k1));
}

// ---- 32-bit ----

SpStatus SPV(sp_add_u32)(const uint32_t* src1, const uint32_t* src2, uint32_t* dst, int32_t len) {
  // Elements are read and written with at and put, so any byte address works; the 64-bit sum
  // clamps to UINT32_MAX, e.g. 0xFFFFFFFF + 1 gives UINT32_MAX.
  const SpStatus st = check(len, src1, src2, dst);
  if (st != SP_OK) return st;
  for (int32_t j = 0; j < len; ++j) {
    const uint64_t s = static_cast<uint64_t>(at(src1, j)) + at(src2, j);
    put(dst, j, s > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(s));
  }
  return SP_OK;
}

SpStatus SPV(sp_add_i32_ip_sfs)(const int32_t* src, int32_t* srcdst, int32_t len, int32_t sf) {
  // Forwards the int32 len as a 64-bit count.
  return add_i32_ip_sfs(src, srcdst, len, sf);
}
SpStatus SPV(sp_add_i32_sfs)(const int32_t* src1, const int32_t* src2, int32_t* dst, int32_t len, int32_t sf) {
  return add_i32_sfs(src1, src2, dst, len, sf);
}
SpStatus SPV(sp_add_ci32_ip_sfs)(const sp_ci32* src, sp_ci32* srcdst, int32_t len, int32_t sf) {
  if (len < 1) return SP_ERR_SIZE;
  // Each complex element is two int32 values, summed lane by lane.
  return add_i32_ip_sfs(scalars<sp_ci32, int32_t>(src), scalars<sp_ci32, int32_t>(srcdst), twice(len), sf);
}
SpStatus SPV(sp_add_ci32_sfs)(const sp_ci32* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf) {
  if (len < 1) return SP_ERR_SIZE;
  return add_i32_sfs(scalars<sp_ci32, int32_t>(src1), scalars<sp_ci32, int32_t>(src2),
                     scalars<sp_ci32, int32_t>(dst), twice(len), sf);
}

SpStatus SPV(sp_addc_i32_ip_sfs)(int32_t val, int32_t* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 32, -30)) {
    case kSat:
      // val = 0 leaves the data.
      if (val != 0) SPV(sp_addc_i32_ip_sfs_k1)(val, srcdst, len);
      break;
    case kHalf: SPV(sp_addc_i32_ip_sfs_k2)(val, srcdst, len); break;
    case kRound: SPV(sp_addc_i32_ip_sfs_k3)(val, srcdst, len, sf); break;
    case kZero: return zero_w32_n(srcdst, len);
    case kShl: SPV(sp_addc_i32_ip_sfs_k4)(val, srcdst, len, -sf); break;
    // The constant lambda ignores its index; srcdst[j] is read before it is written.
    case kSign: sign32([=](int64_t j) { return at(srcdst, j); }, [=](int64_t) { return val; }, srcdst, len); break;
  }
  return SP_OK;
}

SpStatus SPV(sp_addc_i32_sfs)(const int32_t* src, int32_t val, int32_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  switch (sf_case(sf, 32, -30)) {
    case kSat:
      // val = 0 copies len four-byte elements through the f32 copy operation and returns its
      // status.
      if (val == 0) return SPV(sp_copy_f32)(reinterpret_cast<const float*>(src), reinterpret_cast<float*>(dst), len);
      SPV(sp_addc_i32_sfs_k1)(src, val, dst, len);
      break;
    case kHalf: SPV(sp_addc_i32_sfs_k2)(src, val, dst, len); break;
    case kRound: SPV(sp_addc_i32_sfs_k3)(src, val, dst, len, sf); break;
    case kZero: return zero_w32_n(dst, len);
    case kShl: SPV(sp_addc_i32_sfs_k4)(src, val, dst, len, -sf); break;
    case kSign: sign32([=](int64_t j) { return at(src, j); }, [=](int64_t) { return val; }, dst, len); break;
  }
  return SP_OK;
}

SpStatus SPV(sp_addc_ci32_ip_sfs)(sp_ci32 val, sp_ci32* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK) return st;
  // d views the elements as 2 * len int32 values, used by the zero and sign paths.
  int32_t* d = scalars<sp_ci32, int32_t>(srcdst);
  switch (sf_case(sf, 32, -30)) {
    case kSat: SPV(sp_addc_ci32_ip_sfs_k1)(val, srcdst, len); break;
    case kHalf: SPV(sp_addc_ci32_ip_sfs_k2)(val, srcdst, len); break;
    case kRound: SPV(sp_addc_ci32_ip_sfs_k3)(val, srcdst, len, sf); break;
    case kZero: return zero_w32_n(d, twice(len));
    case kShl: SPV(sp_addc_ci32_ip_sfs_k4)(val, srcdst, len, -sf); break;
    case kSign:
      // Even scalar indices are real parts and odd ones imaginary, so the constant alternates
      // val.re, val.im.
      sign32([=](int64_t j) { return at(d, j); }, [=](int64_t j) { return (j & 1) ? val.im : val.re; }, d, twice(len));
      break;
  }
  return SP_OK;
}

SpStatus SPV(sp_addc_ci32_sfs)(const sp_ci32* src, sp_ci32 val, sp_ci32* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  // s and d view the arrays as 2 * len int32 values for the zero and sign paths.
  const int32_t* s = scalars<sp_ci32, int32_t>(src);
  int32_t* d = scalars<sp_ci32, int32_t>(dst);
  switch (sf_case(sf, 32, -30)) {
    case kSat: SPV(sp_addc_ci32_sfs_k1)(src, val, dst, len); break;
    case kHalf: SPV(sp_addc_ci32_sfs_k2)(src, val, dst, len); break;
    case kRound: SPV(sp_addc_ci32_sfs_k3)(src, val, dst, len, sf); break;
    case kZero: return zero_w32_n(d, twice(len));
    case kShl: SPV(sp_addc_ci32_sfs_k4)(src, val, dst, len, -sf); break;
    case kSign:
      // Same alternation as in place, reading the separate source.
      sign32([=](int64_t j) { return at(s, j); }, [=](int64_t j) { return (j & 1) ? val.im : val.re; }, d, twice(len));
      break;
  }
  return SP_OK;
}

// ---- Floating point ----

SpStatus SPV(sp_addc_f32_ip)(float val, float* srcdst, int32_t len) {
  // A zero or NaN constant leaves the data.
  return addc_ip(val, srcdst, len, &SPV(sp_addc_f32_ip_k1));
}
SpStatus SPV(sp_addc_f64_ip)(double val, double* srcdst, int32_t len) {
  return addc_ip(val, srcdst, len, &SPV(sp_addc_f64_ip_k1));
}
SpStatus SPV(sp_addc_f32)(const float* src, float val, float* dst, int32_t len) {
  return addc(src, val, dst, len, &SPV(sp_addc_f32_k1), [=] {
    // The copy moves len four-byte elements through the int32 copy operation.
    return SPV(sp_copy_i32)(reinterpret_cast<const int32_t*>(src), reinterpret_cast<int32_t*>(dst), len);
  });
}
SpStatus SPV(sp_addc_f64)(const double* src, double val, double* dst, int32_t len) {
  // 8 len bytes, in pieces an int32 count can hold.
  return addc(src, val, dst, len, &SPV(sp_addc_f64_k1), [=] {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    uint8_t* d = reinterpret_cast<uint8_t*>(dst);
    // Example len = 2^28: 2^31 bytes, copied as INT32_MAX bytes and then 1.
    return by_int32(8 * static_cast<int64_t>(len), [=](int64_t k, int32_t c) { return SPV(sp_copy_u8)(s + k, d + k, c); });
  });
}
SpStatus SPV(sp_addc_cf32_ip)(sp_cf32 val, sp_cf32* srcdst, int32_t len) {
  // Complex constants are never tested for zero.
  return addc_complex_ip(val, srcdst, len, &SPV(sp_addc_cf32_ip_k1));
}
SpStatus SPV(sp_addc_cf64_ip)(sp_cf64 val, sp_cf64* srcdst, int32_t len) {
  return addc_complex_ip(val, srcdst, len, &SPV(sp_addc_cf64_ip_k1));
}
SpStatus SPV(sp_addc_cf32)(const sp_cf32* src, sp_cf32 val, sp_cf32* dst, int32_t len) {
  return addc_complex(src, val, dst, len, &SPV(sp_addc_cf32_k1));
}
SpStatus SPV(sp_addc_cf64)(const sp_cf64* src, sp_cf64 val, sp_cf64* dst, int32_t len) {
  return addc_complex(src, val, dst, len, &SPV(sp_addc_cf64_k1));
}
SpStatus SPV(sp_add_f32_ip)(const float* src, float* srcdst, int32_t len) {
  // No constant, so no shortcut; only check gates the kernel.
  return add_vv_ip(src, srcdst, len, &SPV(sp_add_f32_ip_k1));
}
SpStatus SPV(sp_add_f64_ip)(const double* src, double* srcdst, int32_t len) {
  return add_vv_ip(src, srcdst, len, &SPV(sp_add_f64_ip_k1));
}
SpStatus SPV(sp_add_f32)(const float* src1, const float* src2, float* dst, int32_t len) {
  return add_vv(src1, src2, dst, len, &SPV(sp_add_f32_k1));
}
SpStatus SPV(sp_add_f64)(const double* src1, const double* src2, double* dst, int32_t len) {
  return add_vv(src1, src2, dst, len, &SPV(sp_add_f64_k1));
}
SpStatus SPV(sp_add_cf32_ip)(const sp_cf32* src, sp_cf32* srcdst, int32_t len) {
  if (len < 1) return SP_ERR_SIZE;
  // The complex arrays are added as 2 * len floats through the real kernel; adding element-wise
  // makes each complex sum the sum of its parts.
  return add_vv_ip(scalars<sp_cf32, float>(src), scalars<sp_cf32, float>(srcdst), twice(len), &SPV(sp_add_f32_ip_k1));
}
SpStatus SPV(sp_add_cf64_ip)(const sp_cf64* src, sp_cf64* srcdst, int32_t len) {
  if (len < 1) return SP_ERR_SIZE;
  // As for cf32, with 2 * len doubles.
  return add_vv_ip(scalars<sp_cf64, double>(src), scalars<sp_cf64, double>(srcdst), twice(len),
                   &SPV(sp_add_f64_ip_k1));
}
SpStatus SPV(sp_add_cf32)(const sp_cf32* src1, const sp_cf32* src2, sp_cf32* dst, int32_t len) {
  if (len < 1) return SP_ERR_SIZE;
  // Two complex arrays as 2 * len floats through the real two-array kernel.
  return add_vv(scalars<sp_cf32, float>(src1), scalars<sp_cf32, float>(src2), scalars<sp_cf32, float>(dst),
                twice(len), &SPV(sp_add_f32_k1));
}
SpStatus SPV(sp_add_cf64)(const sp_cf64* src1, const sp_cf64* src2, sp_cf64* dst, int32_t len) {
  if (len < 1) return SP_ERR_SIZE;
  // Two complex arrays as 2 * len doubles through the real two-array kernel.
  return add_vv(scalars<sp_cf64, double>(src1), scalars<sp_cf64, double>(src2), scalars<sp_cf64, double>(dst),
                twice(len), &SPV(sp_add_f64_k1));
}

}  // extern "C"
