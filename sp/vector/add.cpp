// Addition. The exact sum of two elements (or an element and a constant) is
// formed in 64 bits; the _sfs members then apply the scale-factor rule with
// the case chosen once per call. Past the zero threshold (every scaled sum
// rounds to 0) the destination is cleared without reading the sources.
#include "sp/vector/add.h"

#include <type_traits>

#include "sp/vector/copy.h"
#include "sp/vector/vector_kernels.h"

using namespace sp::vec;

namespace {

// Above this sf every scaled sum of two T rounds to 0: |sum| <= 2^k.
template <class T>
constexpr int32_t kZeroAbove = std::is_same_v<T, uint8_t> ? 9 : (sizeof(T) == 2 ? 16 : 32);

// The scaled store of value(j) for j in [0, n), or the zero store. The
// pointers are checked already.
template <class T, class F>
inline SpStatus scaled_sums(T* dst, int64_t n, int32_t sf, F value) {
  // zero_n clears n elements of sizeof(T) bytes without calling value, so no source is read on
  // this path; for uint8_t at sf 10 the largest sum, 510, scales to 510 * 2^-10, about 0.498.
  if (sf > kZeroAbove<T>) return zero_n(dst, n, sizeof(T));
  // Every sf at or below the threshold, negative ones included, goes to store_sfs64; it yields no
  // status, so SP_OK follows.
  store_sfs64(dst, n, sf, value);
  return SP_OK;
}

// Element-wise: dst[j] = a[j] + b[j] scaled. Checks a, b, dst in order.
template <class T>
SpStatus add_vv_sfs(const T* a, const T* b, T* dst, int64_t n, int32_t sf) {
  // The first failing status from check is returned as is, before any element is read or written.
  const SpStatus st = check(n, a, b, dst);
  if (st != SP_OK) return st;
  // Widening a[j] to int64_t before the add keeps two int32_t extremes exact: 2147483647 +
  // 2147483647 = 4294967294 fits.
  return scaled_sums(dst, n, sf, [=](int64_t j) { return static_cast<int64_t>(a[j]) + b[j]; });
}

// With a constant: dst[j] = src[j] + c(j) scaled. Checks src, then dst.
template <class T, class C>
SpStatus add_vc_sfs(const T* src, T* dst, int64_t n, int32_t sf, C c) {
  // Only src and dst are checked here; the constant comes from c and needs no check.
  const SpStatus st = check(n, src, dst);
  if (st != SP_OK) return st;
  // c(j) is added in 64 bits as well, so a PartOf constant of either part is widened the same way
  // as the element.
  return scaled_sums(dst, n, sf, [=](int64_t j) { return static_cast<int64_t>(src[j]) + c(j); });
}

// Complex constants, one scalar at a time: real part at even j.
template <class S>
struct PartOf {
  S re, im;
  // Interleaved complex data puts re at even scalar indices and im at odd ones: j = 0 gives re, 1
  // gives im, 2 gives re again.
  int64_t operator()(int64_t j) const { return (j & 1) ? im : re; }
};

// Saturating element-wise sums without a scale factor.
template <class D, class S1, class S2>
SpStatus add_sat(const S1* a, const S2* b, D* dst, int64_t n) {
  const SpStatus st = check(n, a, b, dst);
  if (st != SP_OK) return st;
  // Both operands are widened before sp::sat<D>, so two uint32_t values near 2^32 add without
  // wrapping before being bounded to D.
  for (int64_t j = 0; j < n; ++j) dst[j] = sp::sat<D>(static_cast<int64_t>(a[j]) + static_cast<int64_t>(b[j]));
  return SP_OK;
}

// Float element-wise sums, in the precision of F.
template <class F>
SpStatus add_f(const F* a, const F* b, F* dst, int64_t n) {
  const SpStatus st = check(n, a, b, dst);
  if (st != SP_OK) return st;
  // Each index is read and then written at the same j, so in-place callers passing b == dst see no
  // element overwritten before it is read.
  for (int64_t j = 0; j < n; ++j) dst[j] = a[j] + b[j];
  return SP_OK;
}

// Float add with a per-index constant: FSame gives the same value for every j, FPart alternates re
// and im over interleaved scalars.
template <class F, class C>
SpStatus addc_f(const F* src, F* dst, int64_t n, C c) {
  const SpStatus st = check(n, src, dst);
  if (st != SP_OK) return st;
  for (int64_t j = 0; j < n; ++j) dst[j] = src[j] + c(j);
  return SP_OK;
}

template <class F>
struct FPart {
  // Fields are stored in F, so the float forms add the constant in the same precision as the data.
  F re, im;
  F operator()(int64_t j) const { return (j & 1) ? im : re; }
};
template <class F>
struct FSame {
  // One value for every index; the argument is ignored.
  F v;
  F operator()(int64_t) const { return v; }
};

// 2 len in 64 bits for the complex forms.
inline int64_t twice(int32_t len) { return 2 * static_cast<int64_t>(len); }

}  // namespace

extern "C" {

// ---- Unsigned 8-bit ----

SpStatus sp_addc_u8_ip_sfs(uint8_t val, uint8_t* srcdst, int32_t len, int32_t sf) {
  // A null srcdst or a bad len returns here before the saturation shortcut below is taken.
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK) return st;
  // Every sum is nonzero, so every element saturates to 255.
  if (sf < -7 && val != 0) return sp_set_u8(255, srcdst, len);
  // The in-place sum reads srcdst[j] inside the lambda, so each element is read from the
  // destination it is stored back to.
  return scaled_sums(srcdst, len, sf, [=](int64_t j) { return static_cast<int64_t>(srcdst[j]) + val; });
}

SpStatus sp_addc_u8_sfs(const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  // With val 0 and sf 0 each scaled sum equals src[j] exactly, so a plain copy gives the same
  // result.
  if (val == 0 && sf == 0) return sp_copy_u8(src, dst, len);
  // A nonzero val makes every sum at least 1, and sf -8 or lower scales 1 to 256 or more, above
  // 255.
  if (sf < -7 && val != 0) return sp_set_u8(255, dst, len);
  return scaled_sums(dst, len, sf, [=](int64_t j) { return static_cast<int64_t>(src[j]) + val; });
}

SpStatus sp_add_u8_ip_sfs(const uint8_t* src, uint8_t* srcdst, int32_t len, int32_t sf) {
  // srcdst serves as both the second operand and the destination.
  return add_vv_sfs(src, srcdst, srcdst, len, sf);
}
SpStatus sp_add_u8_sfs(const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len, int32_t sf) {
  return add_vv_sfs(src1, src2, dst, len, sf);
}
SpStatus sp_add_u8_i16(const uint8_t* src1, const uint8_t* src2, int16_t* dst, int32_t len) {
  return add_sat(src1, src2, dst, len);  // at most 510: never saturates
}
SpStatus sp_add_u16(const uint16_t* src1, const uint16_t* src2, uint16_t* dst, int32_t len) {
  // Sums reach 131070, so any sum above 65535 is saturated rather than wrapped.
  return add_sat(src1, src2, dst, len);
}

// ---- Signed 16-bit ----

SpStatus sp_addc_i16_ip(int16_t val, int16_t* srcdst, int32_t len) {
  const SpStatus st = check(len, srcdst);
  // A zero val leaves every element unchanged, so the loop is skipped; a failing check also
  // returns here with its status.
  if (st != SP_OK || val == 0) return st;
  for (int32_t j = 0; j < len; ++j) srcdst[j] = sp::add16s(srcdst[j], val);
  return SP_OK;
}

SpStatus sp_addc_i16_ip_sfs(int16_t val, int16_t* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  // val 0 with sf 0 is an exact identity, so the data is left untouched and st (SP_OK here) is
  // returned.
  if (st != SP_OK || (val == 0 && sf == 0)) return st;
  return scaled_sums(srcdst, len, sf, [=](int64_t j) { return static_cast<int64_t>(srcdst[j]) + val; });
}

SpStatus sp_addc_i16_sfs(const int16_t* src, int16_t val, int16_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  // Out of place, the identity case still has to fill dst, so it copies instead of returning
  // early.
  if (val == 0 && sf == 0) return sp_copy_i16_v0(src, dst, len);
  return scaled_sums(dst, len, sf, [=](int64_t j) { return static_cast<int64_t>(src[j]) + val; });
}

SpStatus sp_addc_ci16_ip_sfs(sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t sf) {
  int16_t* d = scalars(srcdst);
  // The complex vector is handled as twice(len) int16_t scalars with the constant's parts
  // alternating by PartOf.
  return add_vc_sfs<int16_t>(d, d, twice(len), sf, PartOf<int16_t>{val.re, val.im});
}
SpStatus sp_addc_ci16_sfs(const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int32_t len, int32_t sf) {
  return add_vc_sfs<int16_t>(scalars(src), scalars(dst), twice(len), sf, PartOf<int16_t>{val.re, val.im});
}

SpStatus sp_add_i16_ip_v0(const int16_t* src, int16_t* srcdst, int32_t len) {
  const SpStatus st = check(len, src, srcdst);
  if (st != SP_OK) return st;
  for (int32_t j = 0; j < len; ++j) {
    const int32_t s = static_cast<int32_t>(src[j]) + srcdst[j];
    // The sum is formed in 32 bits, so it cannot wrap before clamping: 30000 + 10000 = 40000
    // stores 32767.
    srcdst[j] = static_cast<int16_t>(s > INT16_MAX ? INT16_MAX : (s < INT16_MIN ? INT16_MIN : s));
  }
  return SP_OK;
}

SpStatus sp_add_ci16_ip_sfs(const sp_ci16* src, sp_ci16* srcdst, int32_t len, int32_t sf) {
  // The length is tested before the pointers here, so a null pointer with len 0 returns
  // SP_ERR_SIZE.
  if (len < 1) return SP_ERR_SIZE;
  return add_vv_sfs(scalars(src), scalars(srcdst), scalars(srcdst), twice(len), sf);
}
SpStatus sp_add_i16_ip_sfs(const int16_t* src, int16_t* srcdst, int32_t len, int32_t sf) {
  return add_vv_sfs(src, srcdst, srcdst, len, sf);
}
SpStatus sp_add_i16(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len) {
  return add_sat(src1, src2, dst, len);
}
SpStatus sp_add_i16_i32_ip(const int16_t* src, int32_t* srcdst, int32_t len) {
  // The int16_t source widens into an int32_t sum that sp::sat<int32_t> bounds, so INT32_MAX + 1
  // stays at INT32_MAX.
  return add_sat(src, srcdst, srcdst, len);
}
SpStatus sp_add_i16_f32(const int16_t* src1, const int16_t* src2, float* dst, int32_t len) {
  const SpStatus st = check(len, src1, src2, dst);
  if (st != SP_OK) return st;
  // The int32_t sum lies within [-65536, 65534], which float represents exactly, so no rounding
  // occurs.
  for (int32_t j = 0; j < len; ++j) dst[j] = static_cast<float>(static_cast<int32_t>(src1[j]) + src2[j]);
  return SP_OK;
}
SpStatus sp_add_ci16_sfs(const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len, int32_t sf) {
  if (len < 1) return SP_ERR_SIZE;
  return add_vv_sfs(scalars(src1), scalars(src2), scalars(dst), twice(len), sf);
}
SpStatus sp_add_i16_sfs(const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf) {
  return add_vv_sfs(src1, src2, dst, len, sf);
}

// ---- 32-bit ----

SpStatus sp_add_u32(const uint32_t* src1, const uint32_t* src2, uint32_t* dst, int32_t len) {
  return add_sat(src1, src2, dst, len);
}

SpStatus sp_addc_i32_ip_sfs(int32_t val, int32_t* srcdst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK || (val == 0 && sf == 0)) return st;
  // An int32_t element plus val is formed in 64 bits before scaling, so the extremes do not
  // overflow.
  return scaled_sums(srcdst, len, sf, [=](int64_t j) { return static_cast<int64_t>(srcdst[j]) + val; });
}

SpStatus sp_addc_i32_sfs(const int32_t* src, int32_t val, int32_t* dst, int32_t len, int32_t sf) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  // copy_n is given len elements of 4 bytes each.
  if (val == 0 && sf == 0) return copy_n(src, dst, len, 4);
  return scaled_sums(dst, len, sf, [=](int64_t j) { return static_cast<int64_t>(src[j]) + val; });
}

SpStatus sp_addc_ci32_ip_sfs(sp_ci32 val, sp_ci32* srcdst, int32_t len, int32_t sf) {
  int32_t* d = scalars(srcdst);
  // The same pointer is passed as source and destination, so each scalar is replaced by its own
  // scaled sum.
  return add_vc_sfs<int32_t>(d, d, twice(len), sf, PartOf<int32_t>{val.re, val.im});
}
SpStatus sp_addc_ci32_sfs(const sp_ci32* src, sp_ci32 val, sp_ci32* dst, int32_t len, int32_t sf) {
  return add_vc_sfs<int32_t>(scalars(src), scalars(dst), twice(len), sf, PartOf<int32_t>{val.re, val.im});
}

SpStatus sp_add_ci32_ip_sfs(const sp_ci32* src, sp_ci32* srcdst, int32_t len, int32_t sf) {
  if (len < 1) return SP_ERR_SIZE;
  return add_vv_sfs(scalars(src), scalars(srcdst), scalars(srcdst), twice(len), sf);
}
SpStatus sp_add_i32_ip_sfs_v0(const int32_t* src, int32_t* srcdst, int32_t len, int32_t sf) {
  return add_vv_sfs(src, srcdst, srcdst, len, sf);
}
SpStatus sp_add_ci32_sfs(const sp_ci32* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf) {
  if (len < 1) return SP_ERR_SIZE;
  return add_vv_sfs(scalars(src1), scalars(src2), scalars(dst), twice(len), sf);
}
SpStatus sp_add_i32_sfs(const int32_t* src1, const int32_t* src2, int32_t* dst, int32_t len, int32_t sf) {
  return add_vv_sfs(src1, src2, dst, len, sf);
}

// ---- Single precision ----

SpStatus sp_addc_f32_ip(float val, float* srcdst, int32_t len) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK || ueq(val, 0.0f)) return st;
  return addc_f(srcdst, srcdst, len, FSame<float>{val});
}
SpStatus sp_addc_f32(const float* src, float val, float* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  // A zero constant copies the floats instead of adding 0 to each.
  if (ueq(val, 0.0f)) return copy_n(src, dst, len, 4);
  return addc_f(src, dst, len, FSame<float>{val});
}
SpStatus sp_addc_cf32_ip(sp_cf32 val, sp_cf32* srcdst, int32_t len) {
  // No length test precedes this call; addc_f's check handles len and the null pointers for the
  // doubled count.
  return addc_f(scalars(srcdst), scalars(srcdst), twice(len), FPart<float>{val.re, val.im});
}
SpStatus sp_addc_cf32(const sp_cf32* src, sp_cf32 val, sp_cf32* dst, int32_t len) {
  return addc_f(scalars(src), scalars(dst), twice(len), FPart<float>{val.re, val.im});
}
SpStatus sp_add_cf32_ip(const sp_cf32* src, sp_cf32* srcdst, int32_t len) {
  // The length is rejected before twice and the pointer checks, as in the integer complex forms.
  if (len < 1) return SP_ERR_SIZE;
  return add_f(scalars(src), scalars(srcdst), scalars(srcdst), twice(len));
}
SpStatus sp_add_cf32(const sp_cf32* src1, const sp_cf32* src2, sp_cf32* dst, int32_t len) {
  if (len < 1) return SP_ERR_SIZE;
  return add_f(scalars(src1), scalars(src2), scalars(dst), twice(len));
}
SpStatus sp_add_f32_ip(const float* src, float* srcdst, int32_t len) { return add_f(src, srcdst, srcdst, len); }
SpStatus sp_add_f32(const float* src1, const float* src2, float* dst, int32_t len) {
  return add_f(src1, src2, dst, len);
}

// ---- Double precision ----

SpStatus sp_addc_f64_ip(double val, double* srcdst, int32_t len) {
  const SpStatus st = check(len, srcdst);
  if (st != SP_OK || ueq(val, 0.0)) return st;
  return addc_f(srcdst, srcdst, len, FSame<double>{val});
}
SpStatus sp_addc_f64(const double* src, double val, double* dst, int32_t len) {
  const SpStatus st = check(len, src, dst);
  if (st != SP_OK) return st;
  // Here the count is passed as 8 * len one-byte units, computed in 64 bits so len near INT32_MAX
  // does not overflow.
  if (ueq(val, 0.0)) return copy_n(src, dst, 8 * static_cast<int64_t>(len), 1);
  return addc_f(src, dst, len, FSame<double>{val});
}
SpStatus sp_addc_cf64_ip(sp_cf64 val, sp_cf64* srcdst, int32_t len) {
  return addc_f(scalars(srcdst), scalars(srcdst), twice(len), FPart<double>{val.re, val.im});
}
SpStatus sp_addc_cf64(const sp_cf64* src, sp_cf64 val, sp_cf64* dst, int32_t len) {
  // Real and imaginary parts of val alternate over the 2 * len double scalars.
  return addc_f(scalars(src), scalars(dst), twice(len), FPart<double>{val.re, val.im});
}
SpStatus sp_add_cf64_ip(const sp_cf64* src, sp_cf64* srcdst, int32_t len) {
  if (len < 1) return SP_ERR_SIZE;
  return add_f(scalars(src), scalars(srcdst), scalars(srcdst), twice(len));
}
SpStatus sp_add_cf64(const sp_cf64* src1, const sp_cf64* src2, sp_cf64* dst, int32_t len) {
  if (len < 1) return SP_ERR_SIZE;
  // Complex doubles add part by part as 2 * len independent double sums.
  return add_f(scalars(src1), scalars(src2), scalars(dst), twice(len));
}
SpStatus sp_add_f64_ip(const double* src, double* srcdst, int32_t len) { return add_f(src, srcdst, srcdst, len); }
SpStatus sp_add_f64(const double* src1, const double* src2, double* dst, int32_t len) {
  return add_f(src1, src2, dst, len);
}

}  // extern "C"
