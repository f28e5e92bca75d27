// Shifts by a constant count, written once for both processor variants.
//
// Every kernel follows one plan: a destination that is not a multiple of
// the element size goes through in 8-byte groups with unaligned moves;
// otherwise single elements up to its 16-byte boundary (when the vector
// reaches it), 64-byte rounds of aligned stores (sources loaded aligned
// when they are, with LDDQU otherwise), then one step each of 32, 16, 8 and
// 4 bytes and the last elements alone. A shift is exact, so every path gives
// the baseline's values.
#include "sp/v1/variant.h"

#include "sp/v1/shift.h"

#include "sp/core/sp_dispatch.h"
#include "sp/v1/bytes.h"
#include "sp/v1/copy.h"

#include <type_traits>

namespace {

enum class Op { kLeft, kRight, kArith };

// One shift kind on one element type: whole registers and single elements.
// Bytes have no shift instruction: words are shifted and the bits that
// crossed into the neighbouring byte cleared with a mask made once per call.
template <class T, Op K>
struct Shift {
  __m128i count;
  __m128i mask;
  int32_t sh;

  explicit Shift(int32_t s) : count(_mm_cvtsi32_si128(s)), mask(_mm_setzero_si128()), sh(s) {
    if constexpr (sizeof(T) == 1) {
      const uint32_t byte = K == Op::kLeft ? (0xFFu << s) & 0xFFu : 0xFFu >> s;
      mask = _mm_set1_epi8(static_cast<char>(byte));
    }
  }

  __m128i operator()(__m128i v) const {
    if constexpr (sizeof(T) == 1) {
      return _mm_and_si128(K == Op::kLeft ? _mm_sll_epi16(v, count) : _mm_srl_epi16(v, count), mask);
    } else if constexpr (sizeof(T) == 2) {
      if constexpr (K == Op::kLeft) return _mm_sll_epi16(v, count);
      else if constexpr (K == Op::kRight) return _mm_srl_epi16(v, count);
      else return _mm_sra_epi16(v, count);
    } else {
      if constexpr (K == Op::kLeft) return _mm_sll_epi32(v, count);
      else return _mm_sra_epi32(v, count);
    }
  }

  // Left shifts drop the bits shifted out; right shifts of signed elements
  // copy the sign (arithmetic in C++20).
  T one(T x) const {
    if constexpr (K == Op::kLeft) {
      using U = std::make_unsigned_t<T>;
      return static_cast<T>(static_cast<U>(static_cast<uint32_t>(static_cast<U>(x)) << sh));
    } else {
      return static_cast<T>(x >> sh);
    }
  }
};

template <class T, Op K>
inline void shift_one(const Shift<T, K>& f, const u8* s, u8* d) {
  T x;
  std::memcpy(&x, s, sizeof(T));
  x = f.one(x);
  std::memcpy(d, &x, sizeof(T));
}

inline void shift8(const auto& f, const u8* s, u8* d) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), f(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s))));
}
inline void shift4(const auto& f, const u8* s, u8* d) {
  st4(d, static_cast<uint32_t>(_mm_cvtsi128_si32(f(_mm_cvtsi32_si128(static_cast<int>(ld4(s)))))));
}

// Aligned destination: 64-byte rounds, then a 32- and a 16-byte step.
// Returns the bytes left (below 16).
template <bool AlignedSrc, class F>
inline int64_t shift_blocks(const F& f, const u8*& s, u8*& d, int64_t n) {
  const auto load = [](const u8* p) {
    return AlignedSrc ? lda(p) : _mm_lddqu_si128(reinterpret_cast<const __m128i*>(p));
  };
  for (; n >= 64; n -= 64, s += 64, d += 64) {
    const __m128i a = load(s), b = load(s + 16), c = load(s + 32), e = load(s + 48);
    sta(d, f(a));
    sta(d + 16, f(b));
    sta(d + 32, f(c));
    sta(d + 48, f(e));
  }
  if (n >= 32) {
    const __m128i a = load(s), b = load(s + 16);
    sta(d, f(a));
    sta(d + 16, f(b));
    n -= 32, s += 32, d += 32;
  }
  if (n >= 16) {
    sta(d, f(load(s)));
    n -= 16, s += 16, d += 16;
  }
  return n;
}

// The shared kernel body; src == dst for the in-place forms.
template <class T, Op K>
inline void shift_kernel(const T* src, int32_t sh, T* dst, int32_t len) {
  constexpr int64_t E = sizeof(T);
  const Shift<T, K> f(sh);
  const u8* s = reinterpret_cast<const u8*>(src);
  u8* d = reinterpret_cast<u8*>(dst);
  int64_t n = static_cast<int64_t>(len) * E;  // bytes
  if (E > 1 && addr(d) % E != 0) {
    for (; n >= 8; n -= 8, s += 8, d += 8) shift8(f, s, d);
  } else {
    const int64_t head = static_cast<int64_t>((16 - (addr(d) & 15u)) & 15u);
    if (n >= head) {
      for (int64_t i = 0; i < head; i += E) shift_one(f, s + i, d + i);
      s += head, d += head, n -= head;
      n = aligned16(s) ? shift_blocks<true>(f, s, d, n) : shift_blocks<false>(f, s, d, n);
    }
    if (n >= 8) shift8(f, s, d), s += 8, d += 8, n -= 8;
  }
  if (n >= 4) shift4(f, s, d), s += 4, d += 4, n -= 4;
  for (; n > 0; n -= E, s += E, d += E) shift_one(f, s, d);
}

// ---- Entries ----

// The copy and zero operations of each element width.
inline SpStatus zero_of(uint8_t* p, int32_t len) { return SPV(sp_zero_u8)(p, len); }
inline SpStatus zero_of(uint16_t* p, int32_t len) { return SPV(sp_zero_i16)(reinterpret_cast<int16_t*>(p), len); }
inline SpStatus zero_of(int32_t* p, int32_t len) { return SPV(sp_zero_i32)(p, len); }
inline SpStatus copy_of(const uint8_t* s, uint8_t* d, int32_t len) { return SPV(sp_copy_u8)(s, d, len); }
inline SpStatus copy_of(const uint16_t* s, uint16_t* d, int32_t len) {
  return SPV(sp_copy_i16)(reinterpret_cast<const int16_t*>(s), reinterpret_cast<int16_t*>(d), len);
}
inline SpStatus copy_of(const int16_t* s, int16_t* d, int32_t len) { return SPV(sp_copy_i16)(s, d, len); }
inline SpStatus copy_of(const int32_t* s, int32_t* d, int32_t len) { return SPV(sp_copy_i32)(s, d, len); }

template <class T>
constexpr int32_t kWidth = static_cast<int32_t>(sizeof(T) * 8);

// In place, large counts zero: the count is tested first, as the baseline does.
template <class T>
inline SpStatus zeroing_ip(int32_t sh, T* p, int32_t len, void (*kernel)(int32_t, T*, int32_t)) {
  if (sh >= kWidth<T>) return zero_of(p, len);
  if (p == nullptr) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  if (sh < 0) return SP_ERR_SHIFT;
  if (sh > 0) kernel(sh, p, len);
  return SP_OK;
}

// Out of place, large counts zero.
template <class T>
inline SpStatus zeroing(const T* src, int32_t sh, T* dst, int32_t len,
                        void (*kernel)(const T*, int32_t, T*, int32_t)) {
  if (sh == 0) return copy_of(src, dst, len);
  if (sh >= kWidth<T>) {
    if (src == nullptr) return SP_ERR_NULL;
    return zero_of(dst, len);
  }
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  if (sh < 0) return SP_ERR_SHIFT;
  kernel(src, sh, dst, len);
  return SP_OK;
}

// Arithmetic right shifts: a count at or above the width leaves each
// element's sign, which is the shift by width - 1.
template <class T>
inline SpStatus arith_ip(int32_t sh, T* p, int32_t len, void (*kernel)(int32_t, T*, int32_t)) {
  if (p == nullptr) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  if (sh < 0) return SP_ERR_SHIFT;
  if (sh > 0) kernel(sh < kWidth<T> ? sh : kWidth<T> - 1, p, len);
  return SP_OK;
}

template <class T>
inline SpStatus arith(const T* src, int32_t sh, T* dst, int32_t len, void (*kernel)(const T*, int32_t, T*, int32_t)) {
  if (sh == 0) return copy_of(src, dst, len);
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  if (sh < 0) return SP_ERR_SHIFT;
  kernel(src, sh < kWidth<T> ? sh : kWidth<T> - 1, dst, len);
  return SP_OK;
}

}  // namespace

extern "C" {

// ---- Kernels ----

#define SP_SHIFT_KERNELS(T, kind, op)                                                        \
  void SPV(sp_##kind##_ip_k1)(int32_t sh, T * srcdst, int32_t len) {                         \
    shift_kernel<T, op>(srcdst, sh, srcdst, len);                                            \
  }                                                                                          \
  void SPV(sp_##kind##_k1)(const T* src, int32_t sh, T* dst, int32_t len) {                  \
    shift_kernel<T, op>(src, sh, dst, len);                                                  \
  }
SP_SHIFT_KERNELS(uint8_t, lshift_u8, Op::kLeft)
SP_SHIFT_KERNELS(uint8_t, rshift_u8, Op::kRight)
SP_SHIFT_KERNELS(uint16_t, lshift_u16, Op::kLeft)
SP_SHIFT_KERNELS(uint16_t, rshift_u16, Op::kRight)
SP_SHIFT_KERNELS(int16_t, rshift_i16, Op::kArith)
SP_SHIFT_KERNELS(int32_t, lshift_i32, Op::kLeft)
SP_SHIFT_KERNELS(int32_t, rshift_i32, Op::kArith)
#undef SP_SHIFT_KERNELS

// ---- Entries ----

SpStatus SPV(sp_lshift_u8_ip)(int32_t sh, uint8_t* srcdst, int32_t len) {
  return zeroing_ip(sh, srcdst, len, &SPV(sp_lshift_u8_ip_k1));
}
SpStatus SPV(sp_lshift_u8)(const uint8_t* src, int32_t sh, uint8_t* dst, int32_t len) {
  return zeroing(src, sh, dst, len, &SPV(sp_lshift_u8_k1));
}
SpStatus SPV(sp_rshift_u8_ip)(int32_t sh, uint8_t* srcdst, int32_t len) {
  return zeroing_ip(sh, srcdst, len, &SPV(sp_rshift_u8_ip_k1));
}
SpStatus SPV(sp_rshift_u8)(const uint8_t* src, int32_t sh, uint8_t* dst, int32_t len) {
  return zeroing(src, sh, dst, len, &SPV(sp_rshift_u8_k1));
}
SpStatus SPV(sp_lshift_u16_ip)(int32_t sh, uint16_t* srcdst, int32_t len) {
  return zeroing_ip(sh, srcdst, len, &SPV(sp_lshift_u16_ip_k1));
}
SpStatus SPV(sp_lshift_u16)(const uint16_t* src, int32_t sh, uint16_t* dst, int32_t len) {
  return zeroing(src, sh, dst, len, &SPV(sp_lshift_u16_k1));
}
SpStatus SPV(sp_rshift_u16_ip)(int32_t sh, uint16_t* srcdst, int32_t len) {
  return zeroing_ip(sh, srcdst, len, &SPV(sp_rshift_u16_ip_k1));
}
SpStatus SPV(sp_rshift_u16)(const uint16_t* src, int32_t sh, uint16_t* dst, int32_t len) {
  return zeroing(src, sh, dst, len, &SPV(sp_rshift_u16_k1));
}
SpStatus SPV(sp_lshift_i16_ip)(int32_t sh, int16_t* srcdst, int32_t len) {
  return SPV(sp_lshift_u16_ip)(sh, reinterpret_cast<uint16_t*>(srcdst), len);
}
SpStatus SPV(sp_lshift_i16)(const int16_t* src, int32_t sh, int16_t* dst, int32_t len) {
  return SPV(sp_lshift_u16)(reinterpret_cast<const uint16_t*>(src), sh, reinterpret_cast<uint16_t*>(dst), len);
}
SpStatus SPV(sp_lshift_i32_ip)(int32_t sh, int32_t* srcdst, int32_t len) {
  return zeroing_ip(sh, srcdst, len, &SPV(sp_lshift_i32_ip_k1));
}
SpStatus SPV(sp_lshift_i32)(const int32_t* src, int32_t sh, int32_t* dst, int32_t len) {
  return zeroing(src, sh, dst, len, &SPV(sp_lshift_i32_k1));
}
SpStatus SPV(sp_rshift_i16_ip)(int32_t sh, int16_t* srcdst, int32_t len) {
  return arith_ip(sh, srcdst, len, &SPV(sp_rshift_i16_ip_k1));
}
SpStatus SPV(sp_rshift_i16)(const int16_t* src, int32_t sh, int16_t* dst, int32_t len) {
  return arith(src, sh, dst, len, &SPV(sp_rshift_i16_k1));
}
SpStatus SPV(sp_rshift_i32_ip)(int32_t sh, int32_t* srcdst, int32_t len) {
  return arith_ip(sh, srcdst, len, &SPV(sp_rshift_i32_ip_k1));
}
SpStatus SPV(sp_rshift_i32)(const int32_t* src, int32_t sh, int32_t* dst, int32_t len) {
  return arith(src, sh, dst, len, &SPV(sp_rshift_i32_k1));
}

}  // extern "C"
