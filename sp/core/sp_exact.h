// Exact integer helpers shared by the primitive library and the engine.
//
// Our fixed-point arithmetic wraps, saturates and shifts in ways that plain
// C++ leaves undefined (signed overflow, left shifts of negatives, shift counts
// at or above the width, modulo of negatives). Every such operation goes
// through one of these helpers so the result is the intended one and no
// sanitizer fires. All are constexpr and branch-light; they compile to the same
// instructions as the naive forms where those are defined.
#ifndef SP_CORE_SP_EXACT_H
#define SP_CORE_SP_EXACT_H

#include <cstdint>
#include <limits>
#include <type_traits>

namespace sp {

using i128 = __int128;
using u128 = unsigned __int128;

// ---- Saturation ---------------------------------------------------------

// Clamp a (wider) integer v to the range of T.
template <class T, class W>
constexpr T sat(W v) {
  static_assert(std::is_integral_v<T>);
  using L = std::numeric_limits<T>;
  if constexpr (std::is_signed_v<T> && std::is_signed_v<W> && sizeof(T) < sizeof(W) && sizeof(W) <= 8) {
    // Signed into narrower signed: the two bounds only, with no test of the
    // sign first (on signal data that branch is a coin toss).
    const W lo = static_cast<W>(L::min()), hi = static_cast<W>(L::max());
    return static_cast<T>(v < lo ? lo : (v > hi ? hi : v));
  } else if constexpr (std::is_signed_v<W> || std::is_same_v<W, i128>) {
    if (v < static_cast<W>(0)) {
      if constexpr (std::is_signed_v<T>) {
        if (v < static_cast<W>(L::min())) return L::min();
      } else {
        return 0;
      }
      return static_cast<T>(v);
    }
  }
  if (static_cast<u128>(v) > static_cast<u128>(L::max())) return L::max();
  return static_cast<T>(v);
}

constexpr int16_t sat16(int64_t v) { return sat<int16_t>(v); }
constexpr int32_t sat32(int64_t v) { return sat<int32_t>(v); }
constexpr int64_t sat64(i128 v) { return sat<int64_t>(v); }

// ---- Two's-complement wrap ----------------------------------------------

// The low bits of v as a signed T (what a C compiler on x86 does on narrowing).
template <class T, class W>
constexpr T wrap(W v) {
  using U = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<U>(v));
}
constexpr int16_t wrap16(int64_t v) { return wrap<int16_t>(v); }
constexpr int32_t wrap32(int64_t v) { return wrap<int32_t>(v); }

constexpr int32_t add32w(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t sub32w(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t mul32w(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t neg32w(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
constexpr int64_t add64w(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
constexpr int64_t sub64w(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
constexpr int64_t mul64w(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
constexpr int16_t add16w(int32_t a, int32_t b) { return wrap16(static_cast<int64_t>(a) + b); }
constexpr int16_t sub16w(int32_t a, int32_t b) { return wrap16(static_cast<int64_t>(a) - b); }

// Saturating 16- and 32-bit add/sub.
constexpr int16_t add16s(int32_t a, int32_t b) { return sat16(static_cast<int64_t>(a) + b); }
constexpr int16_t sub16s(int32_t a, int32_t b) { return sat16(static_cast<int64_t>(a) - b); }
constexpr int32_t add32s(int64_t a, int64_t b) { return sat32(a + b); }
constexpr int32_t sub32s(int64_t a, int64_t b) { return sat32(a - b); }
// add32s(a, b) in 32-bit operations only (no widening, no branch), so that a
// loop of them vectorises: the wrapped sum, or the bound on a's side where a
// and b share a sign that the sum lost.
constexpr int32_t add32s_narrow(int32_t a, int32_t b) {
  const uint32_t s = static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
  const uint32_t over = static_cast<uint32_t>(
      static_cast<int32_t>((static_cast<uint32_t>(a) ^ s) & (static_cast<uint32_t>(b) ^ s)) >> 31);
  const uint32_t bound = static_cast<uint32_t>((a >> 31) ^ INT32_MAX);
  return static_cast<int32_t>((s & ~over) | (bound & over));
}

// ---- Shifts ---------------------------------------------------------------

// Left shift that wraps in the width of T (bits shifted out are lost, as with
// the machine shift), for any sign. Counts at or above the width give 0;
// negative counts give v unchanged.
template <class T>
constexpr T shl_wrap(T v, int32_t n) {
  using U = std::make_unsigned_t<T>;
  constexpr int W = std::numeric_limits<U>::digits;
  if (n <= 0) return v;
  if (n >= W) return 0;
  return static_cast<T>(static_cast<U>(static_cast<U>(v) << n));
}
constexpr int32_t shl32w(int32_t v, int32_t n) { return shl_wrap<int32_t>(v, n); }
constexpr int64_t shl64w(int64_t v, int32_t n) { return shl_wrap<int64_t>(v, n); }

// Arithmetic (flooring) right shift of any signed value. Counts at or above
// the width give the sign (0 or -1); negative counts give v unchanged.
template <class T>
constexpr T asr(T v, int32_t n) {
  static_assert(std::is_signed_v<T>);
  constexpr int W = std::numeric_limits<T>::digits + 1;
  if (n <= 0) return v;
  if (n >= W) return v < 0 ? static_cast<T>(-1) : static_cast<T>(0);
  return static_cast<T>(v >> n);  // defined for negatives in C++20
}
constexpr int32_t asr32(int32_t v, int32_t n) { return asr<int32_t>(v, n); }
constexpr int64_t asr64(int64_t v, int32_t n) { return asr<int64_t>(v, n); }

// Logical right shift; counts at or above the width give 0.
template <class T>
constexpr T lsr(T v, int32_t n) {
  using U = std::make_unsigned_t<T>;
  constexpr int W = std::numeric_limits<U>::digits;
  if (n <= 0) return v;
  if (n >= W) return 0;
  return static_cast<T>(static_cast<U>(v) >> n);
}

// Shift by a signed count: positive left (wrapping), negative arithmetic right.
template <class T>
constexpr T shift_signed(T v, int32_t n) {
  return n >= 0 ? shl_wrap<T>(v, n) : asr<T>(v, n == std::numeric_limits<int32_t>::min() ? 127 : -n);
}

// Left shift with saturation to T: the exact value v * 2^n clamped.
template <class T>
constexpr T shl_sat(T v, int32_t n) {
  if (v == 0 || n <= 0) return v;
  if (n >= 64) return v < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  i128 w = static_cast<i128>(v);
  // |v| < 2^64, so shifting by less than 64 stays inside 128 bits.
  w = static_cast<i128>(static_cast<u128>(w) << n);
  return sat<T>(w);
}

// ---- Rounding shifts --------------------------------------------------------

// v / 2^n rounded to nearest, ties to even; n may be any value >= 0.
constexpr i128 round_shift_even(i128 v, int32_t n) {
  if (n <= 0) return v;
  if (n >= 127) return 0;  // |v| < 2^126 in every caller: always rounds to 0
  const i128 half = static_cast<i128>(1) << (n - 1);
  const i128 q = v >> n;  // floor
  const i128 r = v - q * (static_cast<i128>(1) << n);
  if (r > half || (r == half && (q & 1))) return q + 1;
  return q;
}

// v / 2^n rounded half up (toward +infinity on ties).
constexpr i128 round_shift_half_up(i128 v, int32_t n) {
  if (n <= 0) return v;
  if (n >= 127) return 0;
  return (v + (static_cast<i128>(1) << (n - 1))) >> n;
}

// v / 2^n truncated toward zero.
constexpr i128 trunc_shift(i128 v, int32_t n) {
  if (n <= 0) return v;
  if (n >= 127) return 0;
  return v < 0 ? -((-v) >> n) : (v >> n);
}

// The scale-factor rule: v * 2^-sf, ties to even, saturated to T. Exact for
// |v| < 2^100 and any sf.
template <class T>
constexpr T scale_sfs(i128 v, int32_t sf) {
  if (sf > 0) return sat<T>(round_shift_even(v, sf));
  if (sf == 0 || v == 0) return sat<T>(v);
  // sf < 0: multiply; anything shifted past bit 100 has long overflowed T.
  const int32_t n = sf < -100 ? 100 : -sf;
  const i128 lim = static_cast<i128>(1) << (126 - n);
  if (v >= lim) return std::numeric_limits<T>::max();
  if (v <= -lim) return std::numeric_limits<T>::min();
  return sat<T>(static_cast<i128>(static_cast<u128>(v) << n));
}

// The same rule on 64-bit values, without 128-bit arithmetic (for the element
// loops). round_shift_even64: v / 2^n, ties to even, any n >= 0; no overflow.
constexpr int64_t round_shift_even64(int64_t v, int32_t n) {
  if (n <= 0) return v;
  if (n >= 64) return 0;  // |v| <= 2^63, so |v / 2^n| <= 1/2 and a tie goes to 0
  const int64_t q = v >> n;
  const uint64_t r = static_cast<uint64_t>(v) & ((uint64_t{1} << n) - 1);
  const uint64_t half = uint64_t{1} << (n - 1);
  return q + ((r > half || (r == half && (q & 1) != 0)) ? 1 : 0);
}

// v * 2^n saturated to T, for any int64 v and any n >= 0.
template <class T>
constexpr T shl_sat_to(int64_t v, int32_t n) {
  static_assert(std::is_signed_v<T> || sizeof(T) < 8);
  using L = std::numeric_limits<T>;
  if (n <= 0) return sat<T>(v);
  // Past the width of T every nonzero value saturates; the tests below then
  // give exactly that (max >> n is 0, min >> n is -1 or 0).
  if (n > L::digits) n = L::digits;
  const int64_t hi = static_cast<int64_t>(L::max()) >> n;
  const int64_t lo = static_cast<int64_t>(L::min()) >> n;
  if (v > hi) return L::max();
  if (v < lo) return L::min();
  return static_cast<T>(static_cast<int64_t>(static_cast<uint64_t>(v) << n));
}

// scale_sfs for 64-bit exact values.
template <class T>
constexpr T scale_sfs64(int64_t v, int32_t sf) {
  if (sf == 0) return sat<T>(v);
  if (sf > 0) return sat<T>(round_shift_even64(v, sf));
  return shl_sat_to<T>(v, sf < -64 ? 64 : -sf);
}

// ---- Modulo -----------------------------------------------------------------

// a mod m with a result in [0, m) for m > 0, whatever the sign of a.
template <class T>
constexpr T mod_pos(T a, T m) {
  T r = static_cast<T>(a % m);
  return r < 0 ? static_cast<T>(r + m) : r;
}

// Absolute value that saturates (|INT_MIN| gives INT_MAX).
constexpr int16_t abs16s(int16_t v) { return v == INT16_MIN ? INT16_MAX : static_cast<int16_t>(v < 0 ? -v : v); }
constexpr int32_t abs32s(int32_t v) { return v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v); }

// Number of significant bits of an unsigned value (0 for 0).
constexpr int32_t bit_length(uint64_t v) { return v == 0 ? 0 : 64 - __builtin_clzll(v); }

}  // namespace sp

#endif  // SP_CORE_SP_EXACT_H
