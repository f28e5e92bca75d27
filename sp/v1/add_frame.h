// The loop frame of the element-wise variant kernels (additions and any
// family whose kernels have the same shape), written once for every lane
// type, block size and memory policy.
//
// A kernel is an operation on one 16-byte destination vector, `op(a, b)`,
// and the frame that feeds it:
//   1. lengths below T = B + 16/w - 1 go straight to the tail;
//   2. a destination at a multiple of its element size w gets a head of
//      whole elements up to the next 16-byte boundary; any other destination
//      runs the block loop with unaligned destination accesses;
//   3. block loop of B elements, one copy per source alignment (chosen once),
//      with the kernel's memory policy;
//   4. tail: whole unaligned vectors, then pieces of 8, 4, 2 and 1 bytes.
// A kernel shaped with singles takes its short lengths, head and tail one
// element at a time instead (the short path then stays one element wide).
// Heads, pieces and blocks apply the same vector operation, so no result
// depends on alignment or length. Every access stays inside the caller's
// arrays (pieces load only their own bytes).
//
// Include only from variant sources (sp/v1/*.cpp): everything here lives in
// an unnamed namespace, so each variant gets its own copy.
#ifndef SP_V1_ADD_FRAME_H
#define SP_V1_ADD_FRAME_H

#include <emmintrin.h>
#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <type_traits>

#include "sp/sp.h"

namespace {
namespace frame {

using V = __m128i;

#define SP_FRAME_INLINE inline __attribute__((always_inline))

// Lane domain of an operation's results: integer, float or double stores.
enum Dom { kInt, kF32, kF64 };

// Source load kinds: unaligned, aligned, or unaligned through LDDQU.
enum Ld { kLdU, kLdA, kLdDq };

// Loads of n = 1, 2, 4, 8 or 16 bytes into the low bytes of a vector (the
// rest zero); only full vectors honour the load kind.
template <int N, int K>
SP_FRAME_INLINE V load(const uint8_t* p) {
  if constexpr (N == 16) {
    if constexpr (K == kLdA) return _mm_load_si128(reinterpret_cast<const V*>(p));
    if constexpr (K == kLdDq) return _mm_lddqu_si128(reinterpret_cast<const V*>(p));
    return _mm_loadu_si128(reinterpret_cast<const V*>(p));
  } else if constexpr (N == 8) {
    return _mm_loadl_epi64(reinterpret_cast<const V*>(p));
  } else if constexpr (N == 4) {
    uint32_t x;
    __builtin_memcpy(&x, p, 4);
    return _mm_cvtsi32_si128(static_cast<int32_t>(x));
  } else if constexpr (N == 2) {
    uint16_t x;
    __builtin_memcpy(&x, p, 2);
    return _mm_cvtsi32_si128(x);
  } else {
    static_assert(N == 1);
    return _mm_cvtsi32_si128(*p);
  }
}

// Stores of the low n bytes; full vectors aligned, unaligned or
// non-temporal, in the operation's domain.
enum St { kStU, kStA, kStNt };
template <int N, int K, int D>
SP_FRAME_INLINE void store(uint8_t* p, V v) {
  if constexpr (N == 16) {
    if constexpr (D == kF32) {
      float* f = reinterpret_cast<float*>(p);
      const __m128 x = _mm_castsi128_ps(v);
      if constexpr (K == kStNt) _mm_stream_ps(f, x);
      else if constexpr (K == kStA) _mm_store_ps(f, x);
      else _mm_storeu_ps(f, x);
    } else if constexpr (D == kF64) {
      double* f = reinterpret_cast<double*>(p);
      const __m128d x = _mm_castsi128_pd(v);
      if constexpr (K == kStNt) _mm_stream_pd(f, x);
      else if constexpr (K == kStA) _mm_store_pd(f, x);
      else _mm_storeu_pd(f, x);
    } else {
      V* q = reinterpret_cast<V*>(p);
      if constexpr (K == kStNt) _mm_stream_si128(q, v);
      else if constexpr (K == kStA) _mm_store_si128(q, v);
      else _mm_storeu_si128(q, v);
    }
  } else if constexpr (N == 8) {
    _mm_storel_epi64(reinterpret_cast<V*>(p), v);
  } else if constexpr (N == 4) {
    const uint32_t x = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    __builtin_memcpy(p, &x, 4);
  } else if constexpr (N == 2) {
    const uint16_t x = static_cast<uint16_t>(_mm_cvtsi128_si32(v));
    __builtin_memcpy(p, &x, 2);
  } else {
    *p = static_cast<uint8_t>(_mm_cvtsi128_si32(v));
  }
}

// An operation's element sizes: kW bytes per destination element (a complex
// element counts as one, so heads keep whole elements); kS0, kS1 bytes of
// each input per destination element; kDom the stores' domain.
template <int W, int S0 = W, int S1 = W, int D = kInt>
struct Lanes {
  static constexpr int kW = W, kS0 = S0, kS1 = S1, kDom = D;
};

// ---- Operation inputs --------------------------------------------------------
// An input is a source array, the destination itself (in-place forms), or a
// constant vector already laid out in phase with the destination's elements.

struct Arr {
  const uint8_t* p;
  template <class T>
  explicit Arr(const T* q) : p(reinterpret_cast<const uint8_t*>(q)) {}
};
struct Dst {};
struct Cst {
  V v;
};

// The input's vector for destination element i (bytes: n of the input).
template <int N, int K, int S>
SP_FRAME_INLINE V get(const Arr& a, const uint8_t*, int64_t i) {
  return load<N, K>(a.p + i * S);
}
template <int N, int K, int S>
SP_FRAME_INLINE V get(const Dst&, const uint8_t* d, int64_t i) {
  return load<N, K>(d + i * S);
}
template <int N, int K, int S>
SP_FRAME_INLINE V get(const Cst& c, const uint8_t*, int64_t) {
  return c.v;
}

template <class I>
SP_FRAME_INLINE bool aligned16(const I&, const uint8_t*, int64_t) {
  return true;
}
SP_FRAME_INLINE bool aligned16(const Arr& a, const uint8_t*, int64_t byte_off) {
  return (reinterpret_cast<uintptr_t>(a.p + byte_off) & 15) == 0;
}

// ---- Memory policies ---------------------------------------------------------
// on(): whether the block loop of this call takes the streaming or
// prefetching copy (given the loop's blocks, whether the destination and
// whether every source is 16-byte aligned there); kNt: non-temporal stores
// there (aligned destination only), followed by a store fence; prefetch():
// the hint issued per block.

struct Plain {
  static constexpr bool kNt = false;
  static bool on(int64_t, bool, bool) { return false; }
  SP_FRAME_INLINE static void prefetch(const uint8_t*, const uint8_t*, const uint8_t*) {}
};
// Non-temporal stores in every aligned-destination block loop.
struct NtAlways {
  static constexpr bool kNt = true;
  static bool on(int64_t, bool dst_aligned, bool) { return dst_aligned; }
  SP_FRAME_INLINE static void prefetch(const uint8_t*, const uint8_t*, const uint8_t*) {}
};
// Non-temporal stores when the aligned-destination loop runs more than kBlocks.
template <int64_t kBlocks>
struct NtAbove {
  static constexpr bool kNt = true;
  static bool on(int64_t blocks, bool dst_aligned, bool) { return dst_aligned && blocks > kBlocks; }
  SP_FRAME_INLINE static void prefetch(const uint8_t*, const uint8_t*, const uint8_t*) {}
};
// PREFETCHNTA of the destination kAhead bytes on when the loop covers more
// than kElems elements (in-place data larger than the caches).
template <int64_t kElems, int kB, int kAhead = 32>
struct NtaAbove {
  static constexpr bool kNt = false;
  static bool on(int64_t blocks, bool, bool) { return blocks * kB > kElems; }
  SP_FRAME_INLINE static void prefetch(const uint8_t*, const uint8_t*, const uint8_t* d) {
    _mm_prefetch(reinterpret_cast<const char*>(d + kAhead), _MM_HINT_NTA);
  }
};
// PREFETCHT0 of the first source 64 bytes ahead, every block, every call.
struct T0Ahead {
  static constexpr bool kNt = false;
  static bool on(int64_t, bool, bool) { return true; }
  SP_FRAME_INLINE static void prefetch(const uint8_t* s0, const uint8_t*, const uint8_t*) {
    _mm_prefetch(reinterpret_cast<const char*>(s0 + 64), _MM_HINT_T0);
  }
};
// All arrays aligned and more than kBlocks blocks: non-temporal stores.
template <int64_t kBlocks>
struct NtAligned {
  static constexpr bool kNt = true;
  static bool on(int64_t blocks, bool dst_aligned, bool srcs_aligned) {
    return dst_aligned && srcs_aligned && blocks > kBlocks;
  }
  SP_FRAME_INLINE static void prefetch(const uint8_t*, const uint8_t*, const uint8_t*) {}
};
// As NtAligned, with PREFETCHT0 of both sources 32 bytes ahead.
template <int64_t kBlocks>
struct NtT0Aligned : NtAligned<kBlocks> {
  SP_FRAME_INLINE static void prefetch(const uint8_t* s0, const uint8_t* s1, const uint8_t*) {
    _mm_prefetch(reinterpret_cast<const char*>(s0 + 32), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(s1 + 32), _MM_HINT_T0);
  }
};
// Aligned destination: non-temporal stores in every block when a source is
// unaligned (its loads are slow anyway, the cache gains nothing), above
// kBlocks blocks when all are aligned.
template <int64_t kBlocks>
struct NtSrcUnalignedOrAbove {
  static constexpr bool kNt = true;
  static bool on(int64_t blocks, bool dst_aligned, bool srcs_aligned) {
    return dst_aligned && (!srcs_aligned || blocks > kBlocks);
  }
  SP_FRAME_INLINE static void prefetch(const uint8_t*, const uint8_t*, const uint8_t*) {}
};
// Aligned destination and kBlocks blocks or more, whatever the sources'
// alignment: non-temporal stores and PREFETCHT0 of both sources 64 bytes
// ahead.
template <int64_t kBlocks>
struct NtT0From {
  static constexpr bool kNt = true;
  static bool on(int64_t blocks, bool dst_aligned, bool) { return dst_aligned && blocks >= kBlocks; }
  SP_FRAME_INLINE static void prefetch(const uint8_t* s0, const uint8_t* s1, const uint8_t*) {
    _mm_prefetch(reinterpret_cast<const char*>(s0 + 64), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(s1 + 64), _MM_HINT_T0);
  }
};

// The byte address an input's prefetch refers to (sources only).
SP_FRAME_INLINE const uint8_t* addr(const Arr& a, int64_t byte_off) { return a.p + byte_off; }
template <class I>
SP_FRAME_INLINE const uint8_t* addr(const I&, int64_t) {
  return nullptr;
}

// ---- Entry checks ----------------------------------------------------------------

// The baseline's order: pointers in argument order (SP_ERR_NULL), then the
// length (SP_ERR_SIZE).
template <class... P>
SP_FRAME_INLINE SpStatus check(int64_t len, const P*... p) {
  if ((!p || ...)) return SP_ERR_NULL;
  return len < 1 ? SP_ERR_SIZE : SP_OK;
}

// ---- The frame -----------------------------------------------------------------

// Kernel shape: B elements per block, LDDQU for unaligned full-vector source
// loads, memory policy M, short lengths, head and tail one element at a
// time (Singles).
template <int B, class M = Plain, bool Lddqu = false, bool Singles = false>
struct Shape {
  static constexpr int kB = B;
  static constexpr bool kLddqu = Lddqu;
  static constexpr bool kSingles = Singles;
  using Mem = M;
};

// One destination vector's worth (or a piece of it) at element i: the op's
// W, S0, S1 are the bytes per destination element of destination and inputs.
template <class Op, int DB, int KD, int K0, int K1, int KS, class I0, class I1>
SP_FRAME_INLINE void step(const Op& op, const I0& in0, const I1& in1, uint8_t* d, int64_t i) {
  constexpr int kE = DB / Op::kW;  // elements in this step
  const V a = get<kE * Op::kS0, K0, Op::kS0>(in0, d, i);
  const V b = get<kE * Op::kS1, K1, Op::kS1>(in1, d, i);
  (void)KD;
  store<DB, KS, Op::kDom>(d + i * Op::kW, op(a, b));
}

// Elements [i, i + n) with n < 16 / W, as pieces of 8, 4, 2, 1 bytes of
// destination (largest first).
template <class Op, int DB, class I0, class I1>
SP_FRAME_INLINE void pieces(const Op& op, const I0& in0, const I1& in1, uint8_t* d, int64_t& i, int64_t n) {
  if constexpr (DB >= Op::kW) {
    constexpr int kE = DB / Op::kW;
    if (n & kE) {
      step<Op, DB, kLdU, kLdU, kLdU, kStU>(op, in0, in1, d, i);
      i += kE;
    }
    if constexpr (DB > 1) pieces<Op, DB / 2>(op, in0, in1, d, i, n);
  }
}

// Elements [i, i + n), one at a time.
template <class Op, class I0, class I1>
SP_FRAME_INLINE void singles(const Op& op, const I0& in0, const I1& in1, uint8_t* d, int64_t& i, int64_t n) {
  for (const int64_t end = i + n; i < end; ++i) step<Op, Op::kW, kLdU, kLdU, kLdU, kStU>(op, in0, in1, d, i);
}

// n whole blocks from element i; K0/K1 the source load kinds, AD whether the
// destination is aligned, NT non-temporal stores, PF the prefetch policy.
template <class Op, int B, bool AD, int K0, int K1, bool NT, bool PF, class M, class I0, class I1>
SP_FRAME_INLINE void blocks(const Op& op, const I0& in0, const I1& in1, uint8_t* d, int64_t i, int64_t n) {
  constexpr int kVe = 16 / Op::kW;  // elements per destination vector
  static_assert(B % kVe == 0);
  constexpr int KD = AD ? kLdA : kLdU;
  constexpr int KS = AD ? (NT ? kStNt : kStA) : kStU;
  // The destination is read (in-place inputs) with its own alignment.
  constexpr int L0 = std::is_same_v<I0, Dst> ? KD : K0;
  constexpr int L1 = std::is_same_v<I1, Dst> ? KD : K1;
  for (int64_t k = 0; k < n; ++k, i += B) {
    if constexpr (PF) M::prefetch(addr(in0, i * Op::kS0), addr(in1, i * Op::kS1), d + i * Op::kW);
#pragma GCC unroll 4
    for (int j = 0; j < B; j += kVe) step<Op, 16, KD, L0, L1, KS>(op, in0, in1, d, i + j);
  }
}

template <class Op, int B, bool AD, int K0, int K1, class M, class I0, class I1>
SP_FRAME_INLINE void blocks_policy(const Op& op, const I0& in0, const I1& in1, uint8_t* d, int64_t i, int64_t n,
                                   bool on) {
  if constexpr (!std::is_same_v<M, Plain>) {
    if (on) {
      blocks<Op, B, AD, K0, K1, M::kNt && AD, true, M>(op, in0, in1, d, i, n);
      // Non-temporal stores are not ordered with later stores: fence them,
      // so a result published to another thread by a release store is seen.
      if constexpr (M::kNt && AD) _mm_sfence();
      return;
    }
  }
  {
    blocks<Op, B, AD, K0, K1, false, false, M>(op, in0, in1, d, i, n);
  }
}

// The source load kind for an input at this point: aligned where it is a
// multiple of 16, else unaligned (LDDQU where the kernel says so).
template <class Sh, class Op, int B, bool AD, class I0, class I1>
SP_FRAME_INLINE void blocks_aligned(const Op& op, const I0& in0, const I1& in1, uint8_t* d, int64_t i, int64_t n) {
  constexpr int kU = Sh::kLddqu ? kLdDq : kLdU;
  using M = typename Sh::Mem;
  const bool a0 = aligned16(in0, d, i * Op::kS0);
  const bool a1 = aligned16(in1, d, i * Op::kS1);
  const bool on = M::on(n, AD, a0 && a1);
  constexpr bool k0 = std::is_same_v<I0, Arr>, k1 = std::is_same_v<I1, Arr>;
  // Inputs that are not source arrays have one load kind only.
  if (!k0 || a0) {
    if (!k1 || a1) blocks_policy<Op, B, AD, kLdA, kLdA, M>(op, in0, in1, d, i, n, on);
    else blocks_policy<Op, B, AD, kLdA, kU, M>(op, in0, in1, d, i, n, on);
  } else {
    if (!k1 || a1) blocks_policy<Op, B, AD, kU, kLdA, M>(op, in0, in1, d, i, n, on);
    else blocks_policy<Op, B, AD, kU, kU, M>(op, in0, in1, d, i, n, on);
  }
}

// Runs op over len destination elements: d[i] = op(in0[i], in1[i]).
template <class Sh, class Op, class I0, class I1, class D>
SP_FRAME_INLINE void run(const Op& op, const I0& in0, const I1& in1, D* dst, int64_t len) {
  constexpr int kW = Op::kW;
  constexpr int kVe = 16 / kW;
  constexpr int B = Sh::kB;
  constexpr int64_t T = B + kVe - 1;
  uint8_t* d = reinterpret_cast<uint8_t*>(dst);
  int64_t i = 0;
  if (len >= T) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(d);
    if (a % kW == 0) {
      const int64_t h = static_cast<int64_t>((16 - a % 16) % 16) / kW;
      if constexpr (Sh::kSingles) {
        singles(op, in0, in1, d, i, h);
      } else {
        pieces<Op, 8>(op, in0, in1, d, i, h);
      }
      const int64_t n = (len - i) / B;
      blocks_aligned<Sh, Op, B, true>(op, in0, in1, d, i, n);
      i += n * B;
    } else {
      const int64_t n = len / B;
      blocks_aligned<Sh, Op, B, false>(op, in0, in1, d, i, n);
      i = n * B;
    }
  }
  if constexpr (Sh::kSingles) {
    singles(op, in0, in1, d, i, len - i);
  } else {
    for (; len - i >= kVe; i += kVe) step<Op, 16, kLdU, kLdU, kLdU, kStU>(op, in0, in1, d, i);
    pieces<Op, 8>(op, in0, in1, d, i, len - i);
  }
}

}  // namespace frame
}  // namespace

#endif  // SP_V1_ADD_FRAME_H
