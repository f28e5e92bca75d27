// Copy, zero and fill. Every member checks its arguments and hands a byte or
// element count (in 64 bits) to one of the kernels, which check nothing.
#include "sp/vector/copy.h"

#include <cstring>

#include "sp/vector/vector_kernels.h"

using sp::vec::copy_n;
using sp::vec::zero_n;

extern "C" {

// ---- Kernels ----

void sp_copy_bytes(const void* src, void* dst, int64_t nbytes) {
  // A count of zero or less returns before either pointer is converted or read.
  if (nbytes <= 0) return;
  const auto s = reinterpret_cast<uintptr_t>(src);
  const auto d = reinterpret_cast<uintptr_t>(dst);
  const auto n = static_cast<uintptr_t>(nbytes);
  // The ranges [s, s+n) and [d, d+n) are disjoint when one ends at or before the other begins: s =
  // 100, d = 108, n = 8 gives s+n = 108 <= 108 and takes memcpy, while n = 9 shares byte 108 and
  // falls to the byte loop. Equal addresses always count as overlapping.
  if (d + n <= s || s + n <= d) {
    std::memcpy(dst, src, static_cast<size_t>(nbytes));
    return;
  }
  // Overlapping ranges are outside the contract; keep the ascending byte
  // order so the result is still determined.
  const auto* sb = static_cast<const volatile unsigned char*>(src);
  // Volatile byte accesses keep one load and one store per byte in ascending order, so a store can
  // be read back by a later load: src = 100, dst = 101, n = 4 writes the byte first at 100 into
  // 101 through 104.
  auto* db = static_cast<volatile unsigned char*>(dst);
  for (int64_t i = 0; i < nbytes; ++i) db[i] = sb[i];
}

void sp_zero_bytes(void* dst, int64_t nbytes) {
  if (nbytes > 0) std::memset(dst, 0, static_cast<size_t>(nbytes));
}

void sp_set_bytes(int32_t val, void* dst, int64_t nbytes) {
  // memset stores only the low byte of val, so val = 0x1234 fills with 0x34 and val = -1 with
  // 0xFF; the mask makes that explicit.
  if (nbytes > 0) std::memset(dst, val & 0xFF, static_cast<size_t>(nbytes));
}

}  // extern "C"

namespace {

// Stores the bit pattern of one element count times (memcpy stores: the
// destination's declared type does not matter and no alignment is assumed
// beyond the element's own).
template <class W>
inline void fill_pattern(const W& w, void* dst, int64_t count) {
  // kPer is the number of whole elements per 64-byte block: 32 for int16, 16 for int32, 8 for
  // int64 and 4 for Pair64.
  constexpr int64_t kBlock = 64;  // bytes; a multiple of every element size
  constexpr int64_t kPer = kBlock / static_cast<int64_t>(sizeof(W));
  auto* d = static_cast<unsigned char*>(dst);
  unsigned char block[kBlock];
  for (int64_t i = 0; i < kPer; ++i) std::memcpy(block + i * static_cast<int64_t>(sizeof(W)), &w, sizeof(W));
  int64_t i = 0;
  // Whole blocks are stored while at least kPer elements remain. Example with int32 and count =
  // 37: blocks start at elements 0 and 16, i ends at 32, and the tail loop stores elements 32 to
  // 36 one by one.
  for (; i + kPer <= count; i += kPer) std::memcpy(d + i * static_cast<int64_t>(sizeof(W)), block, kBlock);
  // A count of zero or less skips both loops and writes nothing.
  for (; i < count; ++i) std::memcpy(d + i * static_cast<int64_t>(sizeof(W)), &w, sizeof(W));
}

// Two 64-bit parts with re stored before im, the element the 64-bit complex fill kernel repeats.
struct Pair64 {
  int64_t re, im;
};

template <class T>
inline SpStatus set_elements(const T& val, T* dst, int32_t len) {
  if (dst == nullptr) return SP_ERR_NULL;
  if (len < 1) return SP_ERR_SIZE;
  fill_pattern(val, dst, len);  // byte stores: a destination need not be aligned to its element
  return SP_OK;
}

// Reads sizeof(W) bytes from p unchanged, so a float or double fill reuses the integer kernels
// while keeping signs of zero and NaN payloads bit for bit.
template <class W>
inline W bits_of(const void* p) {
  W w;
  std::memcpy(&w, p, sizeof(W));
  return w;
}

}  // namespace

extern "C" {

void sp_set_kernel_i16(int16_t val, void* dst, int64_t count) { fill_pattern(val, dst, count); }
void sp_set_kernel_i32(int32_t val, void* dst, int64_t count) { fill_pattern(val, dst, count); }
void sp_set_kernel_i64(int64_t val, void* dst, int64_t count) { fill_pattern(val, dst, count); }
void sp_set_kernel_ci64(int64_t re, int64_t im, void* dst, int64_t count) {
  fill_pattern(Pair64{re, im}, dst, count);
}

// ---- Copy ----

SpStatus sp_copy_u8(const uint8_t* src, uint8_t* dst, int32_t len) { return copy_n(src, dst, len, 1); }
// The last argument is the element size in bytes: 2 here, 4 for ci16, f32 and i32, 8 for cf32,
// f64, ci32 and i64, 16 for cf64 and ci64.
SpStatus sp_copy_i16_v0(const int16_t* src, int16_t* dst, int32_t len) { return copy_n(src, dst, len, 2); }
SpStatus sp_copy_ci16(const sp_ci16* src, sp_ci16* dst, int32_t len) { return copy_n(src, dst, len, 4); }
SpStatus sp_copy_f32(const float* src, float* dst, int32_t len) { return copy_n(src, dst, len, 4); }
SpStatus sp_copy_i32_v0(const int32_t* src, int32_t* dst, int32_t len) { return copy_n(src, dst, len, 4); }
SpStatus sp_copy_cf32(const sp_cf32* src, sp_cf32* dst, int32_t len) { return copy_n(src, dst, len, 8); }
SpStatus sp_copy_f64(const double* src, double* dst, int32_t len) { return copy_n(src, dst, len, 8); }
SpStatus sp_copy_ci32(const sp_ci32* src, sp_ci32* dst, int32_t len) { return copy_n(src, dst, len, 8); }
SpStatus sp_copy_i64(const int64_t* src, int64_t* dst, int32_t len) { return copy_n(src, dst, len, 8); }
SpStatus sp_copy_cf64(const sp_cf64* src, sp_cf64* dst, int32_t len) { return copy_n(src, dst, len, 16); }
SpStatus sp_copy_ci64(const sp_ci64* src, sp_ci64* dst, int32_t len) { return copy_n(src, dst, len, 16); }

// ---- Zero ----

SpStatus sp_zero_u8_v0(uint8_t* dst, int32_t len) { return zero_n(dst, len, 1); }
SpStatus sp_zero_i16_v0(int16_t* dst, int32_t len) { return zero_n(dst, len, 2); }
SpStatus sp_zero_ci16(sp_ci16* dst, int32_t len) { return zero_n(dst, len, 4); }
SpStatus sp_zero_f32(float* dst, int32_t len) { return zero_n(dst, len, 4); }
SpStatus sp_zero_i32_v0(int32_t* dst, int32_t len) { return zero_n(dst, len, 4); }
SpStatus sp_zero_cf32(sp_cf32* dst, int32_t len) { return zero_n(dst, len, 8); }
SpStatus sp_zero_f64(double* dst, int32_t len) { return zero_n(dst, len, 8); }
SpStatus sp_zero_ci32(sp_ci32* dst, int32_t len) { return zero_n(dst, len, 8); }
SpStatus sp_zero_i64(int64_t* dst, int32_t len) { return zero_n(dst, len, 8); }
SpStatus sp_zero_cf64(sp_cf64* dst, int32_t len) { return zero_n(dst, len, 16); }
SpStatus sp_zero_ci64(sp_ci64* dst, int32_t len) { return zero_n(dst, len, 16); }

// ---- Fill ----

#define SP_SET_BODY(kernel_call)             \
  if (dst == nullptr) return SP_ERR_NULL;    \
  if (len < 1) return SP_ERR_SIZE;           \
  kernel_call;                               \
  return SP_OK

// sp_set_bytes keeps the low 8 bits of the whole int32_t val; len is widened to the 64-bit count
// only after the len < 1 check.
SpStatus sp_set_u8(int32_t val, uint8_t* dst, int32_t len) { SP_SET_BODY(sp_set_bytes(val, dst, len)); }
SpStatus sp_set_i16_v0(int16_t val, int16_t* dst, int32_t len) { SP_SET_BODY(sp_set_kernel_i16(val, dst, len)); }
SpStatus sp_set_i32(int32_t val, int32_t* dst, int32_t len) { SP_SET_BODY(sp_set_kernel_i32(val, dst, len)); }
SpStatus sp_set_f32(float val, float* dst, int32_t len) {
  // The float's bits go through the int32 kernel, so -0.0f is stored as -0.0f rather than as
  // integer zero.
  SP_SET_BODY(sp_set_kernel_i32(bits_of<int32_t>(&val), dst, len));
}
SpStatus sp_set_i64(int64_t val, int64_t* dst, int32_t len) { SP_SET_BODY(sp_set_kernel_i64(val, dst, len)); }
SpStatus sp_set_f64(double val, double* dst, int32_t len) {
  SP_SET_BODY(sp_set_kernel_i64(bits_of<int64_t>(&val), dst, len));
}
SpStatus sp_set_ci64(sp_ci64 val, sp_ci64* dst, int32_t len) { SP_SET_BODY(sp_set_kernel_ci64(val.re, val.im, dst, len)); }
SpStatus sp_set_cf64(sp_cf64 val, sp_cf64* dst, int32_t len) {
  SP_SET_BODY(sp_set_kernel_ci64(bits_of<int64_t>(&val.re), bits_of<int64_t>(&val.im), dst, len));
}
#undef SP_SET_BODY

// These three fill with the element type itself through set_elements, not through a fixed-width
// kernel.
SpStatus sp_set_ci16(sp_ci16 val, sp_ci16* dst, int32_t len) { return set_elements(val, dst, len); }
SpStatus sp_set_ci32(sp_ci32 val, sp_ci32* dst, int32_t len) { return set_elements(val, dst, len); }
SpStatus sp_set_cf32(sp_cf32 val, sp_cf32* dst, int32_t len) { return set_elements(val, dst, len); }

}  // extern "C"
