// Test helper: the single- and double-precision transform functions behind
// one traits record, so a test can be written once for both precisions; the
// guarded buffer under the names the transform tests use; random data, bit
// comparison and the oracle tolerance shared by the float transform tests.
#ifndef TESTS_COMMON_FFT_FLOAT_API_H
#define TESTS_COMMON_FFT_FLOAT_API_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "sp/fft/fft_f32.h"
#include "sp/fft/fft_f64.h"
#include "tests/common/dft_oracle.h"
#include "tests/common/test_data.h"

namespace fftapi {

template <typename T>
struct Api;

#define FFTAPI_BODY(SPEC, CX, SFX, CSFX, KC, KS, KR, DIRECT)                                          \
  using Spec = SPEC;                                                                                 \
  using C = CX;                                                                                      \
  static constexpr int32_t kCx = KC, kSplit = KS, kReal = KR;                                        \
  static constexpr int32_t kDirect = DIRECT; /* largest complex order of the radix-4 path */         \
  static constexpr auto get_size_cx = sp_fft_get_size_##CSFX;                                        \
  static constexpr auto get_size_split = sp_fft_get_size_split_##SFX;                                \
  static constexpr auto get_size_real = sp_fft_get_size_real_##SFX;                                  \
  static constexpr auto init_cx = sp_fft_init_##CSFX;                                                \
  static constexpr auto init_split = sp_fft_init_split_##SFX;                                        \
  static constexpr auto init_real = sp_fft_init_real_##SFX;                                          \
  static constexpr auto alloc_cx = sp_fft_init_alloc_##CSFX;                                         \
  static constexpr auto alloc_split = sp_fft_init_alloc_split_##SFX;                                 \
  static constexpr auto alloc_real = sp_fft_init_alloc_real_##SFX;                                   \
  static constexpr auto bufsize_cx = sp_fft_get_bufsize_##CSFX;                                      \
  static constexpr auto bufsize_split = sp_fft_get_bufsize_split_##SFX;                              \
  static constexpr auto bufsize_real = sp_fft_get_bufsize_real_##SFX;                                \
  static constexpr auto free_cx = sp_fft_free_##CSFX;                                                \
  static constexpr auto free_split = sp_fft_free_split_##SFX;                                        \
  static constexpr auto free_real = sp_fft_free_real_##SFX;                                          \
  static constexpr auto fwd_cx = sp_fft_fwd_##CSFX;                                                  \
  static constexpr auto inv_cx = sp_fft_inv_##CSFX;                                                  \
  static constexpr auto fwd_cx_ip = sp_fft_fwd_##CSFX##_ip;                                          \
  static constexpr auto inv_cx_ip = sp_fft_inv_##CSFX##_ip;                                          \
  static constexpr auto fwd_split = sp_fft_fwd_split_##SFX;                                          \
  static constexpr auto inv_split = sp_fft_inv_split_##SFX;                                          \
  static constexpr auto fwd_split_ip = sp_fft_fwd_split_##SFX##_ip;                                  \
  static constexpr auto inv_split_ip = sp_fft_inv_split_##SFX##_ip;                                  \
  static constexpr decltype(&sp_fft_fwd_pk2_##SFX) fwd_real[3] = {sp_fft_fwd_pk2_##SFX, sp_fft_fwd_pkn_##SFX, \
                                                                  sp_fft_fwd_half_##SFX};            \
  static constexpr decltype(&sp_fft_inv_pk2_##SFX) inv_real[3] = {sp_fft_inv_pk2_##SFX, sp_fft_inv_pkn_##SFX, \
                                                                  sp_fft_inv_half_##SFX};            \
  static constexpr decltype(&sp_fft_fwd_pk2_##SFX##_ip) fwd_real_ip[3] = {                           \
      sp_fft_fwd_pk2_##SFX##_ip, sp_fft_fwd_pkn_##SFX##_ip, sp_fft_fwd_half_##SFX##_ip};             \
  static constexpr decltype(&sp_fft_inv_pk2_##SFX##_ip) inv_real_ip[3] = {                           \
      sp_fft_inv_pk2_##SFX##_ip, sp_fft_inv_pkn_##SFX##_ip, sp_fft_inv_half_##SFX##_ip};

template <>
struct Api<float> {
  FFTAPI_BODY(SpFftSpecF32, sp_cf32, f32, cf32, 4, 5, 6, 10)
  static constexpr long double kEps = 5.9604644775390625e-8L;  // 2^-24
};
template <>
struct Api<double> {
  FFTAPI_BODY(SpFftSpecF64, sp_cf64, f64, cf64, 7, 8, 9, 9)
  static constexpr long double kEps = 1.1102230246251565e-16L;  // 2^-53
};
#undef FFTAPI_BODY

// The shared guarded buffer with this family's names: a byte offset as the
// second argument, the payload as bytes, and the guard check.
template <typename T>
struct Guarded : td::Guarded<T> {
  static constexpr uint8_t kFill = 0xA5;
  explicit Guarded(size_t count, size_t offset = 0) : td::Guarded<T>(count, kFill, offset) {}
  uint8_t* bytes() { return this->raw.data() + this->off; }
  bool intact() const { return this->guards_intact(); }
};

// Uniform in [-1, 1), repeatable from the seed.
template <typename T>
std::vector<T> random_vec(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<T> v(n);
  for (auto& e : v) e = static_cast<T>(d(g));
  return v;
}

// The 2^n interleaved complex points of x in bit-reversed order.
template <typename T>
std::vector<T> bit_reversed(const std::vector<T>& x, int32_t n) {
  std::vector<T> y(x.size());
  for (size_t i = 0; i < (size_t{1} << n); ++i) {
    size_t j = 0;
    for (int32_t b = 0; b < n; ++b) j |= ((i >> b) & 1u) << (n - 1 - b);
    y[2 * i] = x[2 * j];
    y[2 * i + 1] = x[2 * j + 1];
  }
  return y;
}

template <typename T>
bool same_bits(const T* a, const T* b, size_t n) {
  return std::memcmp(a, b, n * sizeof(T)) == 0;
}

// Error bound against the oracle for an n-point transform in T.
template <typename T>
long double tol(size_t n) {
  return oracle::tolerance(Api<T>::kEps, n);
}

// The factor a spec's flag gives the results of a direction.
inline long double flag_factor(int32_t flag, bool inv, size_t n) {
  if ((flag == 1 && !inv) || (flag == 2 && inv)) return 1.0L / static_cast<long double>(n);
  if (flag == 4) return 1.0L / std::sqrt(static_cast<long double>(n));
  return 1.0L;
}

// The oracle's transform: the plain sum up to 1024 points, the long-double
// radix-2 one above.
inline std::vector<oracle::Cx> ref(const std::vector<oracle::Cx>& x, int sign) {
  return x.size() <= 1024 ? oracle::dft(x, sign) : oracle::fft(x, sign);
}

}  // namespace fftapi

#endif  // TESTS_COMMON_FFT_FLOAT_API_H
