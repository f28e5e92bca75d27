// Shared test data: seeded random vectors that mix each type's extremes,
// lengths around the loop boundaries of the vector kernels, scale factors
// around a family's thresholds, and guarded buffers that show whether an
// operation wrote outside its destination (or at all, on an error).
// Header-only, test code only.
#ifndef TESTS_COMMON_TEST_DATA_H
#define TESTS_COMMON_TEST_DATA_H

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "sp/sp.h"

namespace td {

// ---- Random source -----------------------------------------------------------

struct Rng {
  std::mt19937_64 gen;
  explicit Rng(uint64_t seed = 0x6b656c7672616421ULL) : gen(seed) {}
  uint64_t bits() { return gen(); }
  // Uniform integer in [lo, hi].
  int64_t range(int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(gen);
  }
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); }
  bool chance(double p) { return std::bernoulli_distribution(p)(gen); }
};

// ---- Scalars of the element types ----------------------------------------------

// The scalar type and count of an element type (complex types are two scalars).
template <class T> struct Scalar { using type = T; static constexpr int count = 1; };
template <> struct Scalar<sp_ci8> { using type = int8_t; static constexpr int count = 2; };
template <> struct Scalar<sp_ci16> { using type = int16_t; static constexpr int count = 2; };
template <> struct Scalar<sp_ci32> { using type = int32_t; static constexpr int count = 2; };
template <> struct Scalar<sp_ci64> { using type = int64_t; static constexpr int count = 2; };
template <> struct Scalar<sp_cf32> { using type = float; static constexpr int count = 2; };
template <> struct Scalar<sp_cf64> { using type = double; static constexpr int count = 2; };
template <class T> using scalar_t = typename Scalar<T>::type;

// The values where integer arithmetic goes wrong first.
template <class S>
std::vector<S> int_extremes() {
  using L = std::numeric_limits<S>;
  std::vector<S> v = {L::min(), static_cast<S>(L::min() + 1), L::max(), static_cast<S>(L::max() - 1),
                      0, 1, static_cast<S>(2)};
  if constexpr (std::is_signed_v<S>) {
    v.push_back(static_cast<S>(-1));
    v.push_back(static_cast<S>(-2));
    v.push_back(static_cast<S>(L::max() / 2));
    v.push_back(static_cast<S>(L::min() / 2));
  } else {
    v.push_back(static_cast<S>(L::max() / 2));
    v.push_back(static_cast<S>(L::max() / 2 + 1));
  }
  return v;
}

// Float values that take special paths: signed zeros, infinities, NaN,
// subnormals, the largest finite values, integers near rounding points.
template <class F>
std::vector<F> float_specials() {
  using L = std::numeric_limits<F>;
  return {F(0), -F(0), L::infinity(), -L::infinity(), L::quiet_NaN(), L::denorm_min(), -L::denorm_min(),
          L::max(), L::lowest(), L::min(), L::epsilon(), F(1), F(-1), F(0.5), F(-0.5), F(1.5), F(-2.5)};
}

// One random scalar: an extreme with probability p_extreme, else uniform over
// the type's range (integers) or a float of random sign and magnitude
// 2^-20..2^20 (finite; specials only when with_specials).
template <class S>
S random_scalar(Rng& r, double p_extreme = 0.125, bool with_specials = false) {
  if constexpr (std::is_integral_v<S>) {
    if (r.chance(p_extreme)) {
      static const std::vector<S> ex = int_extremes<S>();
      return ex[static_cast<size_t>(r.range(0, static_cast<int64_t>(ex.size()) - 1))];
    }
    using L = std::numeric_limits<S>;
    if constexpr (sizeof(S) == 8) {
      return static_cast<S>(r.bits());
    } else {
      return static_cast<S>(r.range(static_cast<int64_t>(L::min()), static_cast<int64_t>(L::max())));
    }
  } else {
    if (with_specials && r.chance(p_extreme)) {
      static const std::vector<S> sp = float_specials<S>();
      return sp[static_cast<size_t>(r.range(0, static_cast<int64_t>(sp.size()) - 1))];
    }
    const double mag = std::ldexp(r.uniform(1.0, 2.0), static_cast<int>(r.range(-20, 20)));
    return static_cast<S>(r.chance(0.5) ? -mag : mag);
  }
}

// A vector of n elements of T (complex types: 2n random scalars).
template <class T>
std::vector<T> random_vector(Rng& r, size_t n, double p_extreme = 0.125, bool with_specials = false) {
  using S = scalar_t<T>;
  std::vector<T> v(n);
  for (size_t i = 0; i < n; ++i) {
    S s[2];
    for (int k = 0; k < Scalar<T>::count; ++k) s[k] = random_scalar<S>(r, p_extreme, with_specials);
    std::memcpy(&v[i], s, sizeof(T));
  }
  return v;
}

// Scalar k (0 real, 1 imaginary) of element e.
template <class T>
scalar_t<T> part(const T& e, int k) {
  scalar_t<T> s[2] = {};
  std::memcpy(s, &e, sizeof(T));
  return s[k];
}

// ---- Lengths and scale factors ---------------------------------------------------

// Lengths around every loop boundary of the kernels (unrolling by 2, 4, 8, 16,
// 32 elements and the 65536-element blocks of the 16-bit sums).
inline std::vector<int32_t> boundary_lengths(bool with_long = true) {
  std::vector<int32_t> v = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65};
  if (with_long) {
    for (int32_t n = 65535; n <= 65539; ++n) v.push_back(n);
  }
  return v;
}

// Every threshold t as t - 1, t, t + 1, plus 0, the int32 extremes and a few
// far values; duplicates removed.
inline std::vector<int32_t> sf_around(std::initializer_list<int32_t> thresholds) {
  std::vector<int64_t> raw = {0, 1, -1, INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, 1000, -1000};
  for (int32_t t : thresholds) {
    raw.push_back(static_cast<int64_t>(t) - 1);
    raw.push_back(t);
    raw.push_back(static_cast<int64_t>(t) + 1);
  }
  std::vector<int32_t> v;
  for (int64_t x : raw) {
    if (x < INT32_MIN || x > INT32_MAX) continue;
    bool seen = false;
    for (int32_t y : v) seen = seen || y == x;
    if (!seen) v.push_back(static_cast<int32_t>(x));
  }
  return v;
}

// ---- Guarded buffers -------------------------------------------------------------

// n elements with `pad` guard elements on each side, all bytes set to a
// pattern. data() is the destination; guards_intact() tells whether anything
// outside [0, n) changed; unchanged() whether anything changed at all since
// the last snapshot().
template <class T>
struct Guarded {
  static constexpr size_t kPad = 16;
  std::vector<unsigned char> bytes;
  std::vector<unsigned char> saved;
  size_t n = 0;

  explicit Guarded(size_t count, unsigned char pattern = 0xA5) : bytes((count + 2 * kPad) * sizeof(T), pattern), n(count) {
    snapshot();
  }
  // Fill the payload from v (size n).
  void load(const std::vector<T>& v) {
    std::memcpy(bytes.data() + kPad * sizeof(T), v.data(), n * sizeof(T));
    snapshot();
  }
  T* data() { return reinterpret_cast<T*>(bytes.data() + kPad * sizeof(T)); }
  std::vector<T> values() const {
    std::vector<T> v(n);
    std::memcpy(v.data(), bytes.data() + kPad * sizeof(T), n * sizeof(T));
    return v;
  }
  void snapshot() { saved = bytes; }
  bool unchanged() const { return bytes == saved; }
  bool guards_intact() const {
    const size_t head = kPad * sizeof(T);
    const size_t tail = (kPad + n) * sizeof(T);
    return std::memcmp(bytes.data(), saved.data(), head) == 0 &&
           std::memcmp(bytes.data() + tail, saved.data() + tail, bytes.size() - tail) == 0;
  }
};

// Bitwise equality of two values (so NaN payloads and signed zeros count).
template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Index of the first element whose bits differ, or -1.
template <class T>
int64_t first_difference(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!same_bits(a[i], b[i])) return static_cast<int64_t>(i);
  }
  return -1;
}

}  // namespace td

#endif  // TESTS_COMMON_TEST_DATA_H
