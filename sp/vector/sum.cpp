// Sums. 16-bit data are added in 32-bit block sums of at most 65536 elements
// (which cannot overflow) and the blocks in 64 bits; 32-bit data straight in
// 64 bits. Float data are summed in double in the fixed order below.
#include "sp/vector/sum.h"

#include "sp/vector/vector_kernels.h"

using namespace sp::vec;

namespace {

constexpr int64_t kBlock = 65536;

// Exact sum of n 16-bit scalars spaced `stride` apart.
inline int64_t sum16(const int16_t* p, int64_t n, int64_t stride) {
  int64_t total = 0;
  for (int64_t start = 0; start < n; start += kBlock) {
    const int64_t end = start + kBlock < n ? start + kBlock : n;
    int32_t block = 0;  // |block| <= 65536 * 32768 = 2^31 only at -2^31: fits
    for (int64_t i = start; i < end; ++i) block += p[i * stride];
    total += block;
  }
  return total;
}

// The integer sums' scale rule (exact: |v| < 2^47 for 16-bit data, < 2^62
// for 32-bit data).
template <class T>
inline T scale_sum(int64_t v, int32_t sf) {
  return sp::scale_sfs64<T>(v, sf);
}

}  // namespace

extern "C" {

SpStatus sp_sum_i32_sfs_v0(const int32_t* src, int32_t len, int32_t* out, int32_t sf) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  int64_t v = 0;
  for (int32_t i = 0; i < len; ++i) v += src[i];
  *out = scale_sum<int32_t>(v, sf);
  return SP_OK;
}

SpStatus sp_sum_i16_i32_sfs_v0(const int16_t* src, int32_t len, int32_t* out, int32_t sf) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = scale_sum<int32_t>(sum16(src, len, 1), sf);
  return SP_OK;
}

SpStatus sp_sum_i16_sfs(const int16_t* src, int32_t len, int16_t* out, int32_t sf) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  *out = sp::sat16(scale_sum<int32_t>(sum16(src, len, 1), sf));
  return SP_OK;
}

SpStatus sp_sum_ci16_ci32_sfs(const sp_ci16* src, int32_t len, sp_ci32* out, int32_t sf) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  const int16_t* s = scalars(src);
  *out = sp_ci32{scale_sum<int32_t>(sum16(s, len, 2), sf), scale_sum<int32_t>(sum16(s + 1, len, 2), sf)};
  return SP_OK;
}

SpStatus sp_sum_ci16_sfs(const sp_ci16* src, int32_t len, sp_ci16* out, int32_t sf) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  const int16_t* s = scalars(src);
  *out = sp_ci16{sp::sat16(scale_sum<int32_t>(sum16(s, len, 2), sf)),
                 sp::sat16(scale_sum<int32_t>(sum16(s + 1, len, 2), sf))};
  return SP_OK;
}

// Two double accumulators: the first takes elements 4k and 4k + 2, the
// second 4k + 1 and 4k + 3; then the second joins the first and the last 0
// to 3 elements follow in index order.
SpStatus sp_sum_f32(const float* src, int32_t len, float* out, SpAlgHint hint) {
  (void)hint;
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  double a = 0.0, b = 0.0;
  int32_t i = 0;
  for (; i + 4 <= len; i += 4) {
    a += static_cast<double>(src[i]);
    b += static_cast<double>(src[i + 1]);
    a += static_cast<double>(src[i + 2]);
    b += static_cast<double>(src[i + 3]);
  }
  a += b;
  for (; i < len; ++i) a += static_cast<double>(src[i]);
  *out = static_cast<float>(a);
  return SP_OK;
}

// The same accumulators; the tail goes into the first, and the result is
// the second plus the first.
SpStatus sp_sum_f64(const double* src, int32_t len, double* out) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  double a = 0.0, b = 0.0;
  int32_t i = 0;
  for (; i + 4 <= len; i += 4) {
    a += src[i];
    b += src[i + 1];
    a += src[i + 2];
    b += src[i + 3];
  }
  for (; i < len; ++i) a += src[i];
  *out = b + a;
  return SP_OK;
}

SpStatus sp_sum_cf32(const sp_cf32* src, int32_t len, sp_cf32* out, SpAlgHint hint) {
  (void)hint;
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  double re = 0.0, im = 0.0;
  for (int32_t i = 0; i < len; ++i) {
    re += static_cast<double>(src[i].re);
    im += static_cast<double>(src[i].im);
  }
  *out = sp_cf32{static_cast<float>(re), static_cast<float>(im)};
  return SP_OK;
}

SpStatus sp_sum_cf64(const sp_cf64* src, int32_t len, sp_cf64* out) {
  const SpStatus st = check(len, src, out);
  if (st != SP_OK) return st;
  sp_cf64 s{0.0, 0.0};
  for (int32_t i = 0; i < len; ++i) {
    s.re += src[i].re;
    s.im += src[i].im;
  }
  *out = s;
  return SP_OK;
}

}  // extern "C"
