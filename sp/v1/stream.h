// The loop frame of the element-wise variant kernels: a head that brings one
// pointer to a 16-byte boundary, a main loop of whole steps in one of three
// bodies chosen once per call (by destination and source alignment), and a
// tail of fewer than one step. Head and tail elements run through the same
// step on 16-byte aligned local copies, so no load or store ever leaves the
// caller's arrays and every element gets exactly the arithmetic of the loop.
//
// A kernel is a record K with
//   static constexpr int N;            elements per step
//   static constexpr bool kHeadOnSrc;  align the first source instead of dst
//   template <bool LA, int SA> void step(D* d, const S*... s) const;
// where LA says the loads may be aligned and SA how to store: kStoreU
// (unaligned), kStoreA (aligned) or kStoreNT (aligned, non-temporal). A
// kernel may also declare
//   static constexpr int64_t kStreamAbove;
// a count above which an aligned destination is written with non-temporal
// stores (a store fence follows), so long results do not evict the caches.
//
// Variant sources only (compiled with -msse3): everything here is file-local
// to each including translation unit.
#ifndef SP_V1_STREAM_H
#define SP_V1_STREAM_H

#include <emmintrin.h>
#include <pmmintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "sp/v1/rounding.h"

namespace {

template <bool A>
inline __m128i ld(const void* p) {
  if constexpr (A) {
    return _mm_load_si128(static_cast<const __m128i*>(p));
  } else {
    return _mm_lddqu_si128(static_cast<const __m128i*>(p));
  }
}
template <bool A>
inline __m128 ldps(const float* p) {
  if constexpr (A) {
    return _mm_load_ps(p);
  } else {
    return _mm_loadu_ps(p);
  }
}
template <bool A>
inline __m128d ldpd(const double* p) {
  if constexpr (A) {
    return _mm_load_pd(p);
  } else {
    return _mm_loadu_pd(p);
  }
}
enum { kStoreU = 0, kStoreA = 1, kStoreNT = 2 };

template <int A>
inline void st(void* p, __m128i v) {
  if constexpr (A == kStoreNT) {
    _mm_stream_si128(static_cast<__m128i*>(p), v);
  } else if constexpr (A == kStoreA) {
    _mm_store_si128(static_cast<__m128i*>(p), v);
  } else {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
  }
}
template <int A>
inline void stps(float* p, __m128 v) {
  if constexpr (A == kStoreNT) {
    _mm_stream_ps(p, v);
  } else if constexpr (A == kStoreA) {
    _mm_store_ps(p, v);
  } else {
    _mm_storeu_ps(p, v);
  }
}
template <int A>
inline void stpd(double* p, __m128d v) {
  if constexpr (A == kStoreNT) {
    _mm_stream_pd(p, v);
  } else if constexpr (A == kStoreA) {
    _mm_store_pd(p, v);
  } else {
    _mm_storeu_pd(p, v);
  }
}

template <class K>
constexpr int64_t stream_above() {
  if constexpr (requires { K::kStreamAbove; }) {
    return K::kStreamAbove;
  } else {
    return 0;
  }
}

inline bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

// Address bits below 16 that are not part of an element of T.
template <class T>
inline bool off_boundary(const T* p) {
  return (reinterpret_cast<uintptr_t>(p) & (15u & ~(uintptr_t{sizeof(T)} - 1u))) != 0;
}

template <class T, int N>
struct alignas(16) LocalBuf {
  T v[N];
};

// m (< N) elements through aligned local copies of the sources and of the
// destination; the unused source lanes are zero.
template <class K, class D, class... S>
inline void stream_part(const K& k, D* d, int64_t m, const S*... s) {
  LocalBuf<D, K::N> out;
  std::tuple<LocalBuf<S, K::N>...> in;
  std::apply(
      [&](auto&... b) {
        ((std::memset(b.v, 0, sizeof b.v), std::memcpy(b.v, s, static_cast<size_t>(m) * sizeof(S))), ...);
        k.template step<true, kStoreA>(out.v, static_cast<const S*>(b.v)...);
      },
      in);
  std::memcpy(d, out.v, static_cast<size_t>(m) * sizeof(D));
}

template <bool LA, int SA, class K, class D, class... S>
inline void stream_body(const K& k, D*& d, int64_t& n, const S*&... s) {
  for (; n >= K::N; n -= K::N) {
    k.template step<LA, SA>(d, s...);
    d += K::N;
    ((s += K::N), ...);
  }
}

template <class K, class D, class S0, class... S>
void stream(const K& k, D* d, int64_t n, const S0* s0, const S*... s) {
  if constexpr (K::kHeadOnSrc) {
    while (n > 0 && off_boundary(s0)) {
      stream_part(k, d, 1, s0, s...);
      ++d, ++s0, ((++s), ...), --n;
    }
  } else {
    while (n > 0 && off_boundary(d)) {
      stream_part(k, d, 1, s0, s...);
      ++d, ++s0, ((++s), ...), --n;
    }
  }
  if (n >= K::N) {
    const bool la = aligned16(s0) && (aligned16(s) && ...);
    if (!aligned16(d)) {
      stream_body<false, kStoreU>(k, d, n, s0, s...);
    } else if (stream_above<K>() > 0 && n > stream_above<K>()) {
      la ? stream_body<true, kStoreNT>(k, d, n, s0, s...) : stream_body<false, kStoreNT>(k, d, n, s0, s...);
      _mm_sfence();
    } else if (la) {
      stream_body<true, kStoreA>(k, d, n, s0, s...);
    } else {
      stream_body<false, kStoreA>(k, d, n, s0, s...);
    }
  }
  if (n > 0) stream_part(k, d, n, s0, s...);
}

// 2^-sf as the baseline forms it (the same clamps, past which nothing
// changes: 0 or infinity), in single and double precision.
inline float pow2_neg_f32(int32_t sf) {
  // Normal powers straight from their bits (no library call on the hot path).
  if (sf >= -127 && sf <= 126) return std::bit_cast<float>(static_cast<uint32_t>(127 - sf) << 23);
  return std::ldexp(1.0f, -(sf > 300 ? 300 : (sf < -300 ? -300 : sf)));
}
inline double pow2_neg_f64(int32_t sf) { return std::ldexp(1.0, -(sf > 1100 ? 1100 : (sf < -1100 ? -1100 : sf))); }

}  // namespace

#endif  // SP_V1_STREAM_H
