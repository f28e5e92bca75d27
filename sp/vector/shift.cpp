// Shifts by a constant count.
#include "sp/vector/shift.h"

#include <cstdint>
#include <cstring>

#include "sp/core/sp_dispatch.h"
#include "sp/core/sp_exact.h"
#include "sp/vector/copy.h"

namespace {

// The zero and copy operations of each element size.
inline SpStatus zero_of(uint8_t* p, int32_t len) { return sp_zero_u8_v0(p, len); }
inline SpStatus zero_of(uint16_t* p, int32_t len) { return sp_zero_i16_v0(reinterpret_cast<int16_t*>(p), len); }
inline SpStatus zero_of(int32_t* p, int32_t len) { return sp_zero_i32_v0(p, len); }
inline SpStatus copy_of(const uint8_t* s, uint8_t* d, int32_t len) { return sp_copy_u8(s, d, len); }
inline SpStatus copy_of(const uint16_t* s, uint16_t* d, int32_t len) {
  return sp_copy_i16_v0(reinterpret_cast<const int16_t*>(s), reinterpret_cast<int16_t*>(d), len);
}
inline SpStatus copy_of(const int16_t* s, int16_t* d, int32_t len) { return sp_copy_i16_v0(s, d, len); }
inline SpStatus copy_of(const int32_t* s, int32_t* d, int32_t len) { return sp_copy_i32_v0(s, d, len); }

template <class T>
constexpr int32_t width() { return static_cast<int32_t>(sizeof(T) * 8); }

// Element i of a vector at any address: a 16- or 32-bit vector may start at
// an odd address, so elements move by memcpy, never as a typed access.
template <class T>
inline T load_at(const T* p, int32_t i) {
  T x;
  std::memcpy(&x, reinterpret_cast<const unsigned char*>(p) + static_cast<size_t>(i) * sizeof(T), sizeof(T));
  return x;
}
template <class T>
inline void store_at(T* p, int32_t i, T x) {
  std::memcpy(reinterpret_cast<unsigned char*>(p) + static_cast<size_t>(i) * sizeof(T), &x, sizeof(T));
}

// One element; sh is 1..width-1.
template <class T, bool Left>
inline T shift1(T x, int32_t sh) {
  if constexpr (Left) return sp::shl_wrap<T>(x, sh);
  else return sp::lsr<T>(x, sh);
}

// In-place forms whose large counts zero.
template <class T, bool Left>
SpStatus zeroing_ip(int32_t sh, T* srcdst, int32_t len) {
  if (sh >= width<T>()) return zero_of(srcdst, len);
  if (srcdst == nullptr) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  if (sh < 0) return SP_ERR_SHIFT;
  if (sh == 0) return SP_OK;
  for (int32_t i = 0; i < len; ++i) store_at(srcdst, i, shift1<T, Left>(load_at(srcdst, i), sh));
  return SP_OK;
}

// Out-of-place forms whose large counts zero.
template <class T, bool Left>
SpStatus zeroing(const T* src, int32_t sh, T* dst, int32_t len) {
  if (sh == 0) return copy_of(src, dst, len);
  if (sh >= width<T>()) {
    if (src == nullptr) return SP_ERR_NULL;
    return zero_of(dst, len);
  }
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  if (sh < 0) return SP_ERR_SHIFT;
  for (int32_t i = 0; i < len; ++i) store_at(dst, i, shift1<T, Left>(load_at(src, i), sh));
  return SP_OK;
}

// Arithmetic right shift of the whole vector: counts past the width give the
// sign (a 16-bit count is capped at 15, a 32-bit one handled by asr).
template <class T>
inline void asr_all(const T* src, T* dst, int32_t len, int32_t sh) {
  const int32_t s = sh >= width<T>() ? width<T>() - 1 : sh;
  for (int32_t i = 0; i < len; ++i) store_at(dst, i, sp::asr<T>(load_at(src, i), s));
}

template <class T>
SpStatus arith_ip(int32_t sh, T* srcdst, int32_t len) {
  if (srcdst == nullptr) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  if (sh < 0) return SP_ERR_SHIFT;
  if (sh == 0) return SP_OK;
  asr_all(srcdst, srcdst, len, sh);
  return SP_OK;
}

template <class T>
SpStatus arith(const T* src, int32_t sh, T* dst, int32_t len) {
  if (sh == 0) return copy_of(src, dst, len);
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  if (sh < 0) return SP_ERR_SHIFT;
  asr_all(src, dst, len, sh);
  return SP_OK;
}

}  // namespace

extern "C" {

SpStatus sp_lshift_u8_ip(int32_t sh, uint8_t* srcdst, int32_t len) { return zeroing_ip<uint8_t, true>(sh, srcdst, len); }
SpStatus sp_lshift_u8(const uint8_t* src, int32_t sh, uint8_t* dst, int32_t len) {
  return zeroing<uint8_t, true>(src, sh, dst, len);
}
SpStatus sp_lshift_u16_ip(int32_t sh, uint16_t* srcdst, int32_t len) {
  return zeroing_ip<uint16_t, true>(sh, srcdst, len);
}
SpStatus sp_lshift_u16(const uint16_t* src, int32_t sh, uint16_t* dst, int32_t len) {
  return zeroing<uint16_t, true>(src, sh, dst, len);
}
SpStatus sp_lshift_i16_ip_v0(int32_t sh, int16_t* srcdst, int32_t len) {
  return sp_lshift_u16_ip(sh, reinterpret_cast<uint16_t*>(srcdst), len);
}
SpStatus sp_lshift_i16_v0(const int16_t* src, int32_t sh, int16_t* dst, int32_t len) {
  return sp_lshift_u16(reinterpret_cast<const uint16_t*>(src), sh, reinterpret_cast<uint16_t*>(dst), len);
}
SpStatus sp_lshift_i32_ip_v0(int32_t sh, int32_t* srcdst, int32_t len) {
  return zeroing_ip<int32_t, true>(sh, srcdst, len);
}
SpStatus sp_lshift_i32(const int32_t* src, int32_t sh, int32_t* dst, int32_t len) {
  return zeroing<int32_t, true>(src, sh, dst, len);
}

SpStatus sp_rshift_u8_ip(int32_t sh, uint8_t* srcdst, int32_t len) { return zeroing_ip<uint8_t, false>(sh, srcdst, len); }
SpStatus sp_rshift_u8(const uint8_t* src, int32_t sh, uint8_t* dst, int32_t len) {
  return zeroing<uint8_t, false>(src, sh, dst, len);
}
SpStatus sp_rshift_u16_ip(int32_t sh, uint16_t* srcdst, int32_t len) {
  return zeroing_ip<uint16_t, false>(sh, srcdst, len);
}
SpStatus sp_rshift_u16(const uint16_t* src, int32_t sh, uint16_t* dst, int32_t len) {
  return zeroing<uint16_t, false>(src, sh, dst, len);
}

SpStatus sp_rshift_i16_ip_v0(int32_t sh, int16_t* srcdst, int32_t len) { return arith_ip<int16_t>(sh, srcdst, len); }
SpStatus sp_rshift_i16_v0(const int16_t* src, int32_t sh, int16_t* dst, int32_t len) {
  return arith<int16_t>(src, sh, dst, len);
}
SpStatus sp_rshift_i32_ip_v0(int32_t sh, int32_t* srcdst, int32_t len) { return arith_ip<int32_t>(sh, srcdst, len); }
SpStatus sp_rshift_i32_v0(const int32_t* src, int32_t sh, int32_t* dst, int32_t len) {
  return arith<int32_t>(src, sh, dst, len);
}

}  // extern "C"
