// Shared test data: seeded random vectors that mix each type's extremes,
// lengths around the loop boundaries of the vector kernels, scale factors
// around a family's thresholds, and guarded buffers that show whether an
// operation wrote outside its destination (or at all, on an error).
// Header-only, test code only.
#ifndef TESTS_COMMON_TEST_DATA_H
#define TESTS_COMMON_TEST_DATA_H

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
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
// 2^-exp_range..2^exp_range (finite; specials only when with_specials). A
// wide exponent range makes float sums inexact, so their order shows.
template <class S>
S random_scalar(Rng& r, double p_extreme = 0.125, bool with_specials = false, int exp_range = 20) {
  const uint64_t b = r.bits();
  const bool extreme = static_cast<double>(b >> 40) * 0x1p-24 < p_extreme;  // top 24 bits as a fraction
  if constexpr (std::is_integral_v<S>) {
    if (extreme) {
      static const std::vector<S> ex = int_extremes<S>();
      return ex[static_cast<size_t>(b % ex.size())];
    }
    return static_cast<S>(r.bits());  // every bit pattern equally likely
  } else {
    if (with_specials && extreme) {
      static const std::vector<S> sp = float_specials<S>();
      return sp[static_cast<size_t>(b % sp.size())];
    }
    const uint64_t m = r.bits();
    const double mag = std::ldexp(1.0 + static_cast<double>(m >> 12) * 0x1p-52, static_cast<int>(m % static_cast<uint64_t>(2 * exp_range + 1)) - exp_range);
    return static_cast<S>((m >> 6) & 1 ? -mag : mag);
  }
}

// Scalar k (0 real, 1 imaginary) of element e.
template <class T>
scalar_t<T> part(const T& e, int k) {
  scalar_t<T> s[2] = {};
  std::memcpy(s, &e, sizeof(T));
  return s[k];
}

// The element whose scalars are s[0] (and s[1] for complex types).
template <class T>
T from_parts(const scalar_t<T>* s) {
  T e;
  std::memcpy(&e, s, sizeof e);
  return e;
}

// A vector of n elements of T (complex types: 2n random scalars).
template <class T>
std::vector<T> random_vector(Rng& r, size_t n, double p_extreme = 0.125, bool with_specials = false,
                             int exp_range = 20) {
  using S = scalar_t<T>;
  std::vector<T> v(n);
  for (size_t i = 0; i < n; ++i) {
    S s[2];
    for (int k = 0; k < Scalar<T>::count; ++k) s[k] = random_scalar<S>(r, p_extreme, with_specials, exp_range);
    v[i] = from_parts<T>(s);
  }
  return v;
}


// ---- Lengths and scale factors ---------------------------------------------------

// Lengths around every loop boundary of the kernels (unrolling by 2, 4, 8, 16,
// 32 elements and the 65536-element blocks of the 16-bit sums).
inline std::vector<int32_t> block_edge_lengths() { return {65535, 65536, 65537, 65538, 65539}; }
inline std::vector<int32_t> boundary_lengths(bool with_long = true) {
  std::vector<int32_t> v = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65};
  if (with_long) {
    for (int32_t n : block_edge_lengths()) v.push_back(n);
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

// n elements between two guard zones, every byte set to a pattern. The
// payload starts `offset` bytes past a 32-byte boundary, so a kernel can be
// given aligned and misaligned buffers alike. data() is the destination;
// guards_intact() tells whether anything outside [0, n) changed; unchanged()
// whether anything changed at all since the last snapshot().
template <class T>
struct Guarded {
  // At least 16 elements and 64 bytes of guard on each side.
  static constexpr size_t kGuardBytes = 16 * sizeof(T) < 64 ? 64 : 16 * sizeof(T);
  std::vector<unsigned char> raw;
  std::vector<unsigned char> saved;
  size_t n = 0;
  size_t off = 0;  // where the payload starts in raw

  explicit Guarded(size_t count, unsigned char pattern = 0xA5, size_t offset = 0)
      : raw(2 * kGuardBytes + count * sizeof(T) + offset + 32, pattern), n(count) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(raw.data()) + kGuardBytes;
    off = static_cast<size_t>(((base + 31) & ~uintptr_t{31}) - reinterpret_cast<uintptr_t>(raw.data())) + offset;
    snapshot();
  }
  // Fill the payload from v (size n).
  void load(const std::vector<T>& v) {
    const unsigned char* from = reinterpret_cast<const unsigned char*>(v.data());
    const size_t count = (v.size() < n ? v.size() : n) * sizeof(T);
    std::copy(from, from + count, raw.begin() + static_cast<std::ptrdiff_t>(off));
    snapshot();
  }
  T* data() { return reinterpret_cast<T*>(raw.data() + off); }
  std::vector<T> values() const {
    std::vector<T> v(n);
    const auto first = raw.begin() + static_cast<std::ptrdiff_t>(off);
    std::copy(first, first + static_cast<std::ptrdiff_t>(n * sizeof(T)), reinterpret_cast<unsigned char*>(v.data()));
    return v;
  }
  void snapshot() { saved = raw; }
  bool unchanged() const { return raw == saved; }
  bool guards_intact() const {
    const size_t tail = off + n * sizeof(T);
    return std::memcmp(raw.data(), saved.data(), off) == 0 &&
           std::memcmp(raw.data() + tail, saved.data() + tail, raw.size() - tail) == 0;
  }
};

// Bitwise equality of two values (so NaN payloads and signed zeros count).
template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Equal bits, except that any two NaNs match: which NaN an operation on two
// NaNs returns is up to the compiler's operand order, not the arithmetic.
template <class T>
bool same_value(const T& a, const T& b) {
  if constexpr (std::is_floating_point_v<scalar_t<T>>) {
    for (int k = 0; k < Scalar<T>::count; ++k) {
      const auto x = part(a, k), y = part(b, k);
      if (std::isnan(x) && std::isnan(y)) continue;
      if (!same_bits(x, y)) return false;
    }
    return true;
  } else {
    return same_bits(a, b);
  }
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


// ---- Reference scale-factor rule ------------------------------------------------

using i128 = __int128;

// v * 2^-sf rounded to nearest with ties to even, saturated to T; plain
// 128-bit arithmetic, for |v| < 2^100 and any sf.
template <class T>
T ref_scale(i128 v, int32_t sf) {
  using L = std::numeric_limits<T>;
  i128 r;
  if (sf >= 110) {
    r = 0;
  } else if (sf > 0) {
    const i128 d = static_cast<i128>(1) << sf;
    i128 q = v >> sf;  // floor
    const i128 rem = v - q * d;  // in [0, d)
    if (2 * rem > d || (2 * rem == d && (q & 1) != 0)) q += 1;
    r = q;
  } else if (v == 0) {
    r = 0;
  } else {
    // Double until the value is far past every destination range.
    const i128 far = static_cast<i128>(1) << 120;
    r = v;
    for (int64_t k = 0; k < -static_cast<int64_t>(sf) && r < far && r > -far; ++k) r *= 2;
  }
  if (r > static_cast<i128>(L::max())) return L::max();
  if (r < static_cast<i128>(L::min())) return L::min();
  return static_cast<T>(r);
}

// ---- Readable values ----------------------------------------------------------------

template <class T>
std::string to_text(const T& e) {
  std::string s;
  for (int k = 0; k < Scalar<T>::count; ++k) {
    const auto v = part(e, k);
    if (k) s += ", ";
    if constexpr (std::is_floating_point_v<scalar_t<T>>) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%a", static_cast<double>(v));
      s += buf;
    } else {
      s += std::to_string(static_cast<long long>(v));
    }
  }
  return Scalar<T>::count == 2 ? "(" + s + ")" : s;
}

// ---- Reduction harnesses ----------------------------------------------------------
//
// op reduces random sources of each length into one guarded result; ref(a)
// or ref(a, b) gives the expected result from the whole vectors. The result
// is "" or a description of the first difference.

struct DataOptions {
  double p_extreme = 0.25;
  bool float_specials = false;
  int exp_range = 20;  // floats: magnitudes 2^-exp_range..2^exp_range
};

template <class O>
std::string check_reduction(int32_t n, SpStatus st, const Guarded<O>& out, const O& want) {
  if (st != SP_OK) return "status " + std::to_string(st);
  if (!out.guards_intact()) return "wrote outside the result";
  if (!same_value(out.values()[0], want)) {
    return "len " + std::to_string(n) + ": got " + to_text(out.values()[0]) + ", want " + to_text(want);
  }
  return "";
}

template <class T, class O, class Op, class Ref>
std::string compare_unary_reduction(Rng& r, const std::vector<int32_t>& lens, Op op, Ref ref, DataOptions o = {}) {
  for (int32_t n : lens) {
    const auto a = random_vector<T>(r, static_cast<size_t>(n), o.p_extreme, o.float_specials, o.exp_range);
    Guarded<O> out(1);
    const SpStatus st = op(a.data(), n, out.data());
    const std::string bad = check_reduction<O>(n, st, out, ref(a));
    if (!bad.empty()) return bad;
  }
  return "";
}

template <class A, class B, class O, class Op, class Ref>
std::string compare_reduction(Rng& r, const std::vector<int32_t>& lens, Op op, Ref ref, DataOptions o = {}) {
  for (int32_t n : lens) {
    const auto a = random_vector<A>(r, static_cast<size_t>(n), o.p_extreme, o.float_specials, o.exp_range);
    const auto b = random_vector<B>(r, static_cast<size_t>(n), o.p_extreme, o.float_specials, o.exp_range);
    Guarded<O> out(1);
    const SpStatus st = op(a.data(), b.data(), n, out.data());
    const std::string bad = check_reduction<O>(n, st, out, ref(a, b));
    if (!bad.empty()) return bad;
  }
  return "";
}

// ---- Element-wise comparison harnesses -----------------------------------------------
//
// op runs the operation under test on random sources of each length and
// writes a guarded destination; ref gives the expected element. The result
// is "" or a description of the first difference (bits compared exactly).

template <class TA, class TB, class TD, class Op, class Ref>
std::string compare_binary(Rng& r, const std::vector<int32_t>& lens, Op op, Ref ref, DataOptions o = {}) {
  for (int32_t n : lens) {
    const auto a = random_vector<TA>(r, static_cast<size_t>(n), o.p_extreme, o.float_specials, o.exp_range);
    const auto b = random_vector<TB>(r, static_cast<size_t>(n), o.p_extreme, o.float_specials, o.exp_range);
    Guarded<TD> out(static_cast<size_t>(n));
    const SpStatus st = op(a.data(), b.data(), out.data(), n);
    if (st != SP_OK) return "len " + std::to_string(n) + ": status " + std::to_string(st);
    if (!out.guards_intact()) return "len " + std::to_string(n) + ": wrote outside the destination";
    const auto got = out.values();
    for (int32_t i = 0; i < n; ++i) {
      const TD want = ref(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]);
      if (!same_value(got[static_cast<size_t>(i)], want)) {
        return "len " + std::to_string(n) + " [" + std::to_string(i) + "]: " + to_text(a[static_cast<size_t>(i)]) +
               " with " + to_text(b[static_cast<size_t>(i)]) + " gave " + to_text(got[static_cast<size_t>(i)]) +
               ", want " + to_text(want);
      }
    }
  }
  return "";
}

template <class TA, class TD, class Op, class Ref>
std::string compare_unary(Rng& r, const std::vector<int32_t>& lens, Op op, Ref ref, DataOptions o = {}) {
  return compare_binary<TA, TA, TD>(
      r, lens, [&](const TA* a, const TA*, TD* d, int32_t n) { return op(a, d, n); },
      [&](const TA& a, const TA&) { return ref(a); }, o);
}

// ---- Argument errors --------------------------------------------------------------------

// Four guarded 512-byte areas that an operation's pointer arguments point
// into; pointer k is null when bit k of the mask is set.
struct ArgArena {
  alignas(32) unsigned char buf[4][512];
  unsigned mask = 0;
  ArgArena() { reset(); }
  void reset() {
    for (int k = 0; k < 4; ++k) std::memset(buf[k], 0x5A + k, sizeof buf[k]);
  }
  template <class T>
  T* p(int k) const {
    return (mask >> k) & 1 ? nullptr : reinterpret_cast<T*>(const_cast<unsigned char*>(buf[k]));
  }
  bool untouched() const {
    for (int k = 0; k < 4; ++k) {
      for (unsigned char c : buf[k]) {
        if (c != static_cast<unsigned char>(0x5A + k)) return false;
      }
    }
    return true;
  }
};

// One signature under test: its pointer count and a call with the arena's
// pointers and a given length. len_first: checks the length before the
// pointers (complex forms that forward to a real operation).
struct ArgCase {
  const char* name;
  int pointers;
  SpStatus (*call)(const ArgArena& a, int32_t len);
  bool len_first = false;
};

// Each pointer null alone and all together (with a good, a zero and a
// negative length), then each bad length with good pointers: the status must
// be SP_ERR_NULL or SP_ERR_SIZE in the check order, and nothing written.
// Finally a good call must succeed (so the case is wired right).
inline std::string check_arg_errors(const ArgCase& c) {
  ArgArena a;
  auto fail = [&](const char* what, unsigned mask, int32_t len, SpStatus got, SpStatus want) {
    return std::string(c.name) + ": " + what + " (null mask " + std::to_string(mask) + ", len " +
           std::to_string(len) + ") gave " + std::to_string(got) + ", want " + std::to_string(want);
  };
  std::vector<unsigned> masks;
  for (int k = 0; k < c.pointers; ++k) masks.push_back(1u << k);
  masks.push_back((1u << c.pointers) - 1);
  for (unsigned m : masks) {
    for (int32_t len : {4, 0, -1, INT32_MIN}) {
      a.mask = m;
      const SpStatus want = (c.len_first && len < 1) ? SP_ERR_SIZE : SP_ERR_NULL;
      const SpStatus got = c.call(a, len);
      if (got != want) return fail("null pointer", m, len, got, want);
      if (!a.untouched()) return fail("wrote on an error", m, len, got, want);
    }
  }
  a.mask = 0;
  for (int32_t len : {0, -1, -7, INT32_MIN}) {
    const SpStatus got = c.call(a, len);
    if (got != SP_ERR_SIZE) return fail("bad length", 0, len, got, SP_ERR_SIZE);
    if (!a.untouched()) return fail("wrote on an error", 0, len, got, SP_ERR_SIZE);
  }
  const SpStatus ok = c.call(a, 4);
  if (ok != SP_OK) return fail("good call", 0, 4, ok, SP_OK);
  return "";
}

}  // namespace td

#endif  // TESTS_COMMON_TEST_DATA_H
