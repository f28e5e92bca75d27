// Variant 2's own copy kernel, included by the variant-2 build of the copy
// source (sp/v2/copy.cpp) so that its entries inline the short paths. It
// leaves the bytes the other copies leave, but reads a source 4, 8 or 12
// bytes off alignment as aligned blocks joined by PALIGNR, picks the
// direction of an aligned copy by the page offsets (so loads do not alias
// the stores just issued), and streams only from 1 MiB.
#ifndef SP_V2_COPY_BYTES_H
#define SP_V2_COPY_BYTES_H

#include <tmmintrin.h>

#include "sp/v1/copy_parts.h"

namespace {

// Below 64 bytes: 32-, 16-, 8- and 4-byte pieces forward by the count's bits,
// then the last 1..3 bytes from the highest down.
[[gnu::always_inline]] inline void short_copy(const u8* s, u8* d, int64_t n) {
  for (int64_t piece = 32; piece >= 8; piece >>= 1) {
    if (n & piece) {
#pragma GCC unroll 4
      for (int64_t i = 0; i < piece; i += 8) st8(d + i, ld8(s + i));
      s += piece;
      d += piece;
    }
  }
  if (n & 4) {
    st4(d, ld4(s));
    s += 4;
    d += 4;
  }
  for (int64_t i = (n & 3) - 1; i >= 0; --i) d[i] = s[i];
}

// Source and destination 16-byte aligned. Forward when the source's offset in
// its page is 1..160 bytes above the destination's or more than 3936 below
// it, backward from the end otherwise.
[[gnu::always_inline]] inline void copy_aligned(const u8* s, u8* d, int64_t n) {
  const int64_t delta = static_cast<int64_t>(addr(s) & 4095u) - static_cast<int64_t>(addr(d) & 4095u);
  if ((delta >= 1 && delta <= 160) || delta < -3936) {
    for (; n >= 64; n -= 64, s += 64, d += 64) {
#pragma GCC unroll 4
      for (int k = 0; k < 64; k += 16) sta(d + k, lda(s + k));
    }
    for (int64_t piece = 32; piece >= 16; piece >>= 1) {
      if (n & piece) {
#pragma GCC unroll 2
        for (int64_t i = 0; i < piece; i += 16) sta(d + i, lda(s + i));
        s += piece;
        d += piece;
      }
    }
    if (n & 8) st8(d, ld8(s)), s += 8, d += 8;
    if (n & 4) st4(d, ld4(s)), s += 4, d += 4;
    if (n & 2) st2(d, ld2(s)), s += 2, d += 2;
    if (n & 1) *d = *s;
    return;
  }
  int64_t e = n;  // bytes below the part not yet copied
  if (n & 1) e -= 1, d[e] = s[e];
  if (n & 2) e -= 2, st2(d + e, ld2(s + e));
  if (n & 4) e -= 4, st4(d + e, ld4(s + e));
  if (n & 8) e -= 8, st8(d + e, ld8(s + e));
  for (int64_t piece = 16; piece <= 32; piece <<= 1) {
    if (n & piece) {
      e -= piece;
      for (int64_t i = piece - 16; i >= 0; i -= 16) sta(d + e + i, lda(s + e + i));
    }
  }
  for (e -= 64; e >= 0; e -= 64) {
#pragma GCC unroll 4
    for (int64_t k = 48; k >= 0; k -= 16) sta(d + e + k, lda(s + e + k));
  }
}

// Source Off (4, 8 or 12) bytes past a 16-byte boundary, destination
// aligned: aligned loads at b = s - Off joined pairwise by PALIGNR, 64 bytes
// per round while at least 80 remain, so the block loaded last ends within
// the source. The caller has already copied the 16 bytes before s.
template <int Off>
[[gnu::noinline]] SP_SSSE3_FN void copy_joined(const u8*& s, u8*& d, int64_t& n) {
  const u8* b = s - Off;
  __m128i cur = lda(b);
  for (; n >= 80; n -= 64, b += 64, d += 64) {
    const __m128i x1 = lda(b + 16), x2 = lda(b + 32), x3 = lda(b + 48), x4 = lda(b + 64);
    sta(d, _mm_alignr_epi8(x1, cur, Off));
    sta(d + 16, _mm_alignr_epi8(x2, x1, Off));
    sta(d + 32, _mm_alignr_epi8(x3, x2, Off));
    sta(d + 48, _mm_alignr_epi8(x4, x3, Off));
    cur = x4;
  }
  s = b + Off;
}

// Destination aligned, source not (out of line: the engine's buffers are
// aligned).
[[gnu::noinline]] void copy_misaligned_src(const u8* s, u8* d, int64_t n) {
  const uintptr_t off = addr(s) & 15u;
  if ((off & 3u) == 0) {
    sta(d, ldu(s));
    s += 16;
    d += 16;
    n -= 16;
    if (off == 12) copy_joined<12>(s, d, n);
    else if (off == 8) copy_joined<8>(s, d, n);
    else copy_joined<4>(s, d, n);
  }
  n = copy_rounds_unaligned_src<false>(s, d, n);
  short_copy(s, d, n);
}

struct Copy {
  static constexpr int64_t kStreamFrom = 1048576;
  static constexpr bool kPerCore = false;
  static constexpr int64_t kTouchStep = 64;
  [[gnu::always_inline]] static void short_copy(const u8* s, u8* d, int64_t n) { ::short_copy(s, d, n); }
  [[gnu::always_inline]] static void copy_aligned(const u8* s, u8* d, int64_t n) { ::copy_aligned(s, d, n); }
  [[gnu::always_inline]] static void copy_cached(const u8* s, u8* d, int64_t n) {
    if (aligned16(s)) ::copy_aligned(s, d, n);
    else copy_misaligned_src(s, d, n);
  }
};

}  // namespace

#endif  // SP_V2_COPY_BYTES_H
