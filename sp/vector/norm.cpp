// Norms of a vector or of the difference of two vectors.
#include "sp/vector/norm.h"

#include <cmath>
#include <cstdint>

#include "sp/core/sp_dispatch.h"
#include "sp/core/sp_exact.h"
#include "sp/core/sp_scale.h"
#include "sp/vector/vector_kernels.h"
#include "sp/vector/vector_tables.h"

extern "C" {

#define SP_BL16(n) n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n
const uint8_t SpBitLengthTable[256] = {
    0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,
    SP_BL16(5),
    SP_BL16(6), SP_BL16(6),
    SP_BL16(7), SP_BL16(7), SP_BL16(7), SP_BL16(7),
    SP_BL16(8), SP_BL16(8), SP_BL16(8), SP_BL16(8), SP_BL16(8), SP_BL16(8), SP_BL16(8), SP_BL16(8),
};
#undef SP_BL16

// Rule T: truncating scale to a 32-bit result.
int32_t sp_norm_rule_t(uint64_t v, int32_t sf) {
  // Shifting a uint64_t by 64 or more is undefined in C++, so those counts give 0 directly. For
  // example, v 7 at sf 1 gives 3.
  if (sf > 0) v = sf >= 64 ? 0 : v >> sf;
  if (sf < 0) {
    if (v == 0) return 0;
    // Any v of at least 1 shifted left by 31 or more exceeds INT32_MAX.
    if (sf <= -31) return INT32_MAX;
    // For sf in [-30, -1] the shift is done in 128 bits, so no bit of a 64-bit v is lost before
    // saturating; v 3 at sf -2 gives 12.
    return sp::sat<int32_t>(static_cast<sp::u128>(v) << -sf);
  }
  // Covers sf 0 and the right-shifted value, clamping anything above INT32_MAX.
  return v > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(v);
}

// Rule W: the 64-bit result; a positive sf shifts by sf mod 64.
int64_t sp_norm_rule_w(int64_t v, int32_t sf) {
  // Only the low 6 bits of sf are used, so sf 65 shifts by 1 and sf 64 returns v unchanged.
  if (sf > 0) return sp::asr<int64_t>(v, sf & 63);
  if (sf < 0) {
    const int32_t s = sf < -63 ? 63 : -sf;
    // The value saturates when its bit length plus the shift would pass 63. For example, v 3 (2
    // bits) at sf -61 gives 3 << 61, but at sf -62 it gives INT64_MAX.
    if (sp::table_bit_length(static_cast<uint64_t>(v)) + s > 63) return INT64_MAX;
    return sp::shl_wrap<int64_t>(v, s);
  }
  return v;
}

// Rule R: sqrt(v) * 2^-sf truncated; a zero sum stays 0 whatever sf is.
int32_t sp_norm_rule_r(uint64_t v, int32_t sf) {
  if (v == 0) return 0;
  // The square root and the scaling are done in double and then truncated. For v 10, sf 0 gives 3
  // and sf -1 gives 6.
  const double r = std::sqrt(static_cast<double>(v)) * sp::pow2_neg(sf);
  // Also catches an infinite r, since infinity compares greater.
  if (r > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// Callers pass blocks of at most 65536 elements, so the uint32 sum cannot wrap: 65536 * 32768 =
// 2^31.
void sp_norm_l1_kernel_i16(const int16_t* src, int32_t len, uint32_t* out) {
  uint32_t s = 0;
  for (int32_t i = 0; i < len; ++i) s += static_cast<uint32_t>(src[i] < 0 ? -static_cast<int32_t>(src[i]) : src[i]);
  *out = s;
}

void sp_normdiff_l1_kernel_i16(const int16_t* src1, const int16_t* src2, int32_t len, uint32_t* out) {
  uint32_t s = 0;
  // Differences reach 65535 in magnitude, and 65536 * 65535 is still below 2^32.
  for (int32_t i = 0; i < len; ++i) {
    const int32_t d = static_cast<int32_t>(src1[i]) - src2[i];
    s += static_cast<uint32_t>(d < 0 ? -d : d);
  }
  *out = s;
}

}  // extern "C"

namespace {

// One or two 16-bit sources: the exact magnitude of element i (of the
// difference for two).
struct One {
  const int16_t* s;
  // Negating in int32 gives -32768 the magnitude 32768 without int16 overflow.
  uint32_t mag(int32_t i) const { return static_cast<uint32_t>(s[i] < 0 ? -static_cast<int32_t>(s[i]) : s[i]); }
  void l1_block(int32_t at, int32_t n, uint32_t* out) const { sp_norm_l1_kernel_i16(s + at, n, out); }
};
struct Two {
  const int16_t* a;
  const int16_t* b;
  uint32_t mag(int32_t i) const {
    // The difference is taken in int32, so -32768 - 32767 = -65535 has magnitude 65535.
    const int32_t d = static_cast<int32_t>(a[i]) - b[i];
    return static_cast<uint32_t>(d < 0 ? -d : d);
  }
  void l1_block(int32_t at, int32_t n, uint32_t* out) const { sp_normdiff_l1_kernel_i16(a + at, b + at, n, out); }
};

template <class S>
uint32_t i16_inf(const S& s, int32_t len) {
  uint32_t m = 0;
  for (int32_t i = 0; i < len; ++i) {
    const uint32_t a = s.mag(i);
    if (a > m) m = a;
  }
  return m;
}

// Blocks of 65536 magnitudes summed in 32 bits, block sums in 64 bits.
template <class S>
uint64_t i16_l1(const S& s, int32_t len) {
  uint64_t total = 0;
  uint32_t part;
  int32_t at = 0;
  // Comparing the remaining count, rather than computing at + 65536, keeps at from passing len.
  // For len 70000 there is one full block and then a remainder of 4464.
  for (; len - at >= 65536; at += 65536) {
    s.l1_block(at, 65536, &part);
    total += part;
  }
  // check rejects len below 1, so at least one block always runs.
  if (at < len) {
    s.l1_block(at, len - at, &part);
    total += part;
  }
  return total;
}

// Squares (unsigned 32-bit) added into 64 bits: below 2^63 for any len.
template <class S>
uint64_t i16_l2sqr(const S& s, int32_t len) {
  uint64_t v = 0;
  for (int32_t i = 0; i < len; ++i) {
    const uint32_t m = s.mag(i);
    // m * m fits in uint32 even at its peak, 65535^2 = 4294836225, so it is exact before widening.
    // The total stays below 2^31 * 2^32 = 2^63.
    v += static_cast<uint64_t>(m * m);
  }
  return v;
}

using sp::vec::check;
using sp::vec::opaque;

// Float norms of x(i) (an element, or a difference formed in F). The
// infinity norm keeps the largest magnitude's own bits.
template <class F, class X>
F float_inf(X x, int32_t len) {
  // Starts at +0, so an all-zero vector gives +0.
  F m = 0;
  for (int32_t i = 0; i < len; ++i) {
    const F a = std::fabs(x(i));
    // A magnitude replaces m unless m is larger. For magnitudes 1, NaN, 2, m becomes 1, then NaN,
    // then 2. An equal magnitude also replaces m, with the same value.
    if (opaque(!(m > a))) m = a;
  }
  return m;
}
template <class F, class X>
F float_l1(X x, int32_t len) {
  F s = 0;
  // Summed in F in index order, so each addition rounds in F.
  for (int32_t i = 0; i < len; ++i) s += std::fabs(x(i));
  return s;
}
// x(i) in double.
template <class X>
double float_l2(X x, int32_t len) {
  double s = 0;
  for (int32_t i = 0; i < len; ++i) {
    const double d = x(i);
    // Squares and the sum are formed in double and rounded to the caller's type only after the
    // square root.
    s += d * d;
  }
  return std::sqrt(s);
}

}  // namespace

extern "C" {

// ---- Float data ----

SpStatus sp_norm_inf_f32(const float* src, int32_t len, float* out) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = float_inf<float>([&](int32_t i) { return src[i]; }, len);
  return SP_OK;
}
SpStatus sp_norm_inf_f64(const double* src, int32_t len, double* out) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = float_inf<double>([&](int32_t i) { return src[i]; }, len);
  return SP_OK;
}
SpStatus sp_norm_l1_f32(const float* src, int32_t len, float* out) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = float_l1<float>([&](int32_t i) { return src[i]; }, len);
  return SP_OK;
}
SpStatus sp_norm_l1_f64(const double* src, int32_t len, double* out) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = float_l1<double>([&](int32_t i) { return src[i]; }, len);
  return SP_OK;
}
SpStatus sp_norm_l2_f32(const float* src, int32_t len, float* out) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = static_cast<float>(float_l2([&](int32_t i) { return static_cast<double>(src[i]); }, len));
  return SP_OK;
}
SpStatus sp_norm_l2_f64(const double* src, int32_t len, double* out) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = float_l2([&](int32_t i) { return src[i]; }, len);
  return SP_OK;
}

SpStatus sp_normdiff_inf_f32(const float* src1, const float* src2, int32_t len, float* out) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = float_inf<float>([&](int32_t i) { return src1[i] - src2[i]; }, len);
  return SP_OK;
}
SpStatus sp_normdiff_inf_f64(const double* src1, const double* src2, int32_t len, double* out) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = float_inf<double>([&](int32_t i) { return src1[i] - src2[i]; }, len);
  return SP_OK;
}
SpStatus sp_normdiff_l1_f32(const float* src1, const float* src2, int32_t len, float* out) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = float_l1<float>([&](int32_t i) { return src1[i] - src2[i]; }, len);
  return SP_OK;
}
SpStatus sp_normdiff_l1_f64(const double* src1, const double* src2, int32_t len, double* out) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = float_l1<double>([&](int32_t i) { return src1[i] - src2[i]; }, len);
  return SP_OK;
}
SpStatus sp_normdiff_l2_f32(const float* src1, const float* src2, int32_t len, float* out) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = static_cast<float>(
      float_l2([&](int32_t i) { return static_cast<double>(src1[i]) - static_cast<double>(src2[i]); }, len));
  return SP_OK;
}
SpStatus sp_normdiff_l2_f64(const double* src1, const double* src2, int32_t len, double* out) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = float_l2([&](int32_t i) { return src1[i] - src2[i]; }, len);
  return SP_OK;
}

// ---- 16-bit data ----

SpStatus sp_norm_inf_i16_f32(const int16_t* src, int32_t len, float* out) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = static_cast<float>(i16_inf(One{src}, len));
  return SP_OK;
}
SpStatus sp_normdiff_inf_i16_f32(const int16_t* src1, const int16_t* src2, int32_t len, float* out) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = static_cast<float>(i16_inf(Two{src1, src2}, len));
  return SP_OK;
}
SpStatus sp_norm_inf_i16_i32_sfs(const int16_t* src, int32_t len, int32_t* out, int32_t sf) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = sp_norm_rule_t(i16_inf(One{src}, len), sf);
  return SP_OK;
}
SpStatus sp_normdiff_inf_i16_i32_sfs(const int16_t* src1, const int16_t* src2, int32_t len, int32_t* out, int32_t sf) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = sp_norm_rule_t(i16_inf(Two{src1, src2}, len), sf);
  return SP_OK;
}

SpStatus sp_norm_l1_i16_f32(const int16_t* src, int32_t len, float* out) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = static_cast<float>(i16_l1(One{src}, len));
  return SP_OK;
}
SpStatus sp_normdiff_l1_i16_f32(const int16_t* src1, const int16_t* src2, int32_t len, float* out) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = static_cast<float>(i16_l1(Two{src1, src2}, len));
  return SP_OK;
}
SpStatus sp_norm_l1_i16_i32_sfs(const int16_t* src, int32_t len, int32_t* out, int32_t sf) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = sp_norm_rule_t(i16_l1(One{src}, len), sf);
  return SP_OK;
}
SpStatus sp_normdiff_l1_i16_i32_sfs(const int16_t* src1, const int16_t* src2, int32_t len, int32_t* out, int32_t sf) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = sp_norm_rule_t(i16_l1(Two{src1, src2}, len), sf);
  return SP_OK;
}
SpStatus sp_norm_l1_i16_i64_sfs(const int16_t* src, int32_t len, int64_t* out, int32_t sf) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = sp_norm_rule_w(static_cast<int64_t>(i16_l1(One{src}, len)), sf);
  return SP_OK;
}
SpStatus sp_normdiff_l1_i16_i64_sfs(const int16_t* src1, const int16_t* src2, int32_t len, int64_t* out, int32_t sf) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = sp_norm_rule_w(static_cast<int64_t>(i16_l1(Two{src1, src2}, len)), sf);
  return SP_OK;
}

SpStatus sp_norm_l2_i16_f32(const int16_t* src, int32_t len, float* out) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = static_cast<float>(std::sqrt(static_cast<double>(i16_l2sqr(One{src}, len))));
  return SP_OK;
}
SpStatus sp_normdiff_l2_i16_f32(const int16_t* src1, const int16_t* src2, int32_t len, float* out) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = static_cast<float>(std::sqrt(static_cast<double>(i16_l2sqr(Two{src1, src2}, len))));
  return SP_OK;
}
SpStatus sp_norm_l2_i16_i32_sfs(const int16_t* src, int32_t len, int32_t* out, int32_t sf) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = sp_norm_rule_r(i16_l2sqr(One{src}, len), sf);
  return SP_OK;
}
SpStatus sp_normdiff_l2_i16_i32_sfs(const int16_t* src1, const int16_t* src2, int32_t len, int32_t* out, int32_t sf) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = sp_norm_rule_r(i16_l2sqr(Two{src1, src2}, len), sf);
  return SP_OK;
}

SpStatus sp_norm_l2sqr_i16_i64_sfs_v0(const int16_t* src, int32_t len, int64_t* out, int32_t sf) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = sp_norm_rule_w(static_cast<int64_t>(i16_l2sqr(One{src}, len)), sf);
  return SP_OK;
}
SpStatus sp_normdiff_l2sqr_i16_i64_sfs(const int16_t* src1, const int16_t* src2, int32_t len, int64_t* out, int32_t sf) {
  const SpStatus st = check(len, src1, src2, out);
  if (st != SP_OK) return st;
  *out = sp_norm_rule_w(static_cast<int64_t>(i16_l2sqr(Two{src1, src2}, len)), sf);
  return SP_OK;
}

}  // extern "C"
