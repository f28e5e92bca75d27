// Pieces the copy kernels of both variants share: small loads and stores,
// the unaligned-source loop and the non-temporal copy. Included only by
// variant sources (file-local functions: each variant build has its own).
#ifndef SP_V1_COPY_PARTS_H
#define SP_V1_COPY_PARTS_H

#include "sp/v1/bytes.h"
#include "sp/v1/cache_size.h"

namespace {

// Copies at least this many bytes are where the variant-1 copy and every
// zero and fill kernel start asking for the cache size.
constexpr int64_t kLargeBytes = 524288;
// The non-temporal copy streams the source in blocks of this size.
constexpr int64_t kStreamBlock = 262144;

// 64 bytes per round from a misaligned source to an aligned destination
// while 64 or more remain (variant 1 loads with LDDQU); returns the bytes
// left, s and d advanced past the copied ones.
template <bool Lddqu>
[[gnu::always_inline]] inline int64_t copy_rounds_unaligned_src(const u8*& s, u8*& d, int64_t n) {
  for (; n >= 64; n -= 64, s += 64, d += 64) {
#pragma GCC unroll 4
    for (int k = 0; k < 64; k += 16) {
      const __m128i* p = reinterpret_cast<const __m128i*>(s + k);
      sta(d + k, Lddqu ? _mm_lddqu_si128(p) : _mm_loadu_si128(p));
    }
  }
  return n;
}

// How both copy kernels open: below 64 bytes the short copy; a destination
// off 16-byte alignment gets its first 16 bytes unaligned and the copy goes
// on from its next boundary, by the short copy when under 64 bytes are left
// and by the aligned copy (never streamed) when the source is now aligned
// too. True when the copy is done; otherwise the destination is aligned and
// at least 64 bytes remain.
template <class ShortCopy, class AlignedCopy>
[[gnu::always_inline]] inline bool copy_opening(const u8*& s, u8*& d, int64_t& n, ShortCopy short_copy, AlignedCopy aligned_copy) {
  if (n < 64) {
    if (n > 0) short_copy(s, d, n);
    return true;
  }
  if (aligned16(d)) return false;
  stu(d, ldu(s));
  const int64_t step = 16 - static_cast<int64_t>(addr(d) & 15u);
  s += step;
  d += step;
  n -= step;
  if (n < 64) {
    short_copy(s, d, n);
    return true;
  }
  if (aligned16(s)) {
    aligned_copy(s, d, n);
    return true;
  }
  return false;
}

// Brings the block's lines in before it is streamed out: one byte read every
// `step` bytes, forward from the start (whole blocks) or back from the end
// (the last partial block). Every read lies inside [p, p + n).
inline void touch_forward(const u8* p, int64_t n, int64_t step) {
  const volatile u8* v = p;
  for (int64_t i = 0; i < n; i += step) (void)v[i];
}
inline void touch_backward(const u8* p, int64_t n, int64_t step) {
  const volatile u8* v = p;
  for (int64_t i = n - step; i >= 0; i -= step) (void)v[i];
}

// Non-temporal copy to a 16-byte aligned destination: whole 16-byte units
// with unaligned loads and MOVNTDQ, block by block after the touch pass, a
// store fence, then the last 0..15 bytes by the kernel's short copy.
template <class ShortCopy>
inline void stream_copy(const u8* s, u8* d, int64_t n, int64_t touch_step, ShortCopy short_copy) {
  for (; n >= kStreamBlock; n -= kStreamBlock, s += kStreamBlock, d += kStreamBlock) {
    touch_forward(s, kStreamBlock, touch_step);
#pragma GCC unroll 4
    for (int64_t i = 0; i < kStreamBlock; i += 16) stnt(d + i, ldu(s + i));
  }
  if (n == 0) {
    _mm_sfence();
    return;
  }
  touch_backward(s, n, touch_step);
  const int64_t whole = n & ~int64_t{15};
  for (int64_t i = 0; i < whole; i += 16) stnt(d + i, ldu(s + i));
  _mm_sfence();
  short_copy(s + whole, d + whole, n - whole);
}

// How both copy kernels run, K giving the variant's pieces: K::short_copy
// (below 64 bytes), K::copy_cached (aligned destination, 64 bytes or more,
// not streamed), K::kStreamFrom (the count from which the cache size is
// asked), K::kPerCore (the size divided by the package's cores) and
// K::kTouchStep (the touch pass's stride).
template <class K>
[[gnu::noinline]] void copy_large(const u8* s, u8* d, int64_t n) {
  const uint64_t size = cache_size_bytes(K::kPerCore);
  if (size != 0 && static_cast<uint64_t>(n) >= size / 2) {
    stream_copy(s, d, n, K::kTouchStep, [](const u8* a, u8* b, int64_t k) { K::short_copy(a, b, k); });
    return;
  }
  K::copy_cached(s, d, n);
}

// Inlined into every entry; the large-block path stays out of line, so the
// short calls need no frame for the lookup's call.
template <class K>
[[gnu::always_inline]] inline void copy_kernel(const u8* s, u8* d, int64_t n) {
  if (copy_opening(s, d, n, [](const u8* a, u8* b, int64_t k) { K::short_copy(a, b, k); },
                   [](const u8* a, u8* b, int64_t k) { K::copy_aligned(a, b, k); })) {
    return;
  }
  if (n >= K::kStreamFrom) copy_large<K>(s, d, n);
  else K::copy_cached(s, d, n);
}

}  // namespace

#endif  // SP_V1_COPY_PARTS_H
