#include "sp/v1/variant.h"
// Bit-reversal tables and permutations of the processor variants: the index
// table with its block permutations, and the swap-pair table with the
// permutations of the 16-bit integer path (one source; sp/v2/bitrev.cpp
// builds it again).
#include "sp/v1/bitrev.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

#include "sp/fft/bitrev_table.h"
#include "sp/fft/fft_spec.h"
#include "sp/v1/bytes.h"

namespace {

// Element e of E bytes: V = E / 4 vectors per row of four elements.
template <size_t E>
struct Block {
  static constexpr int V = E / 4;
  __m128 r[4][V];
};

template <bool A>
inline __m128 ld(const uint8_t* p) {
  return A ? _mm_load_ps(reinterpret_cast<const float*>(p)) : _mm_loadu_ps(reinterpret_cast<const float*>(p));
}
template <bool A>
inline void st(uint8_t* p, __m128 v) {
  if (A)
    _mm_store_ps(reinterpret_cast<float*>(p), v);
  else
    _mm_storeu_ps(reinterpret_cast<float*>(p), v);
}

// Rows k = 0..3 of block b: run b (four elements) of quarter k.
template <size_t E, bool A>
inline Block<E> load(const uint8_t* base, int64_t b, int64_t quarter) {
  Block<E> m;
  for (int k = 0; k < 4; ++k)
    for (int v = 0; v < Block<E>::V; ++v) m.r[k][v] = ld<A>(base + k * quarter + (4 * b) * E + 16 * v);
  return m;
}
template <size_t E, bool A>
inline void store(uint8_t* base, int64_t b, int64_t quarter, const Block<E>& m) {
  for (int k = 0; k < 4; ++k)
    for (int v = 0; v < Block<E>::V; ++v) st<A>(base + k * quarter + (4 * b) * E + 16 * v, m.r[k][v]);
}

// Row r of the result is column b(r) of the block read down the rows 0, 2,
// 1, 3 (b exchanges 1 and 2).
inline Block<4> turn(Block<4> m) {
  __m128 a = m.r[0][0], b = m.r[2][0], c = m.r[1][0], d = m.r[3][0];
  _MM_TRANSPOSE4_PS(a, b, c, d);
  Block<4> o;
  o.r[0][0] = a;
  o.r[1][0] = c;
  o.r[2][0] = b;
  o.r[3][0] = d;
  return o;
}

// 8-byte elements, two to a vector: the low or high halves of two vectors,
// as single-precision lane moves (Dbl: as double-precision moves).
template <bool Dbl>
inline __m128 lows(__m128 a, __m128 b) {
  return Dbl ? _mm_castpd_ps(_mm_unpacklo_pd(_mm_castps_pd(a), _mm_castps_pd(b))) : _mm_movelh_ps(a, b);
}
template <bool Dbl>
inline __m128 highs(__m128 a, __m128 b) {
  return Dbl ? _mm_castpd_ps(_mm_unpackhi_pd(_mm_castps_pd(a), _mm_castps_pd(b))) : _mm_movehl_ps(b, a);
}
template <bool Dbl>
inline Block<8> turn(const Block<8>& m) {
  Block<8> o;
  // Column c is (row 0, row 2) in the first vector and (row 1, row 3) in the
  // second; columns 0, 1 sit in vector 0 of each row, 2, 3 in vector 1.
  const int cols[4] = {0, 2, 1, 3};
  for (int r = 0; r < 4; ++r) {
    const int c = cols[r], v = c / 2;
    if (c % 2 == 0) {
      o.r[r][0] = lows<Dbl>(m.r[0][v], m.r[2][v]);
      o.r[r][1] = lows<Dbl>(m.r[1][v], m.r[3][v]);
    } else {
      o.r[r][0] = highs<Dbl>(m.r[0][v], m.r[2][v]);
      o.r[r][1] = highs<Dbl>(m.r[1][v], m.r[3][v]);
    }
  }
  return o;
}
inline Block<16> turn(const Block<16>& m) {
  Block<16> o;
  const int b[4] = {0, 2, 1, 3};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) o.r[r][c] = m.r[b[c]][b[r]];
  return o;
}

template <size_t E, bool Dbl>
inline Block<E> turned(const Block<E>& m) {
  if constexpr (E == 8)
    return turn<Dbl>(m);
  else
    return turn(m);
}

// Eight elements: 1 <-> 4 and 3 <-> 6; four: 1 <-> 2.
template <size_t E>
void small_inplace(uint8_t* d, int64_t n) {
  auto swap = [&](int64_t i, int64_t j) {
    uint8_t t[E];
    std::memcpy(t, d + E * i, E);
    std::memcpy(d + E * i, d + E * j, E);
    std::memcpy(d + E * j, t, E);
  };
  if (n == 8) {
    swap(1, 4);
    swap(3, 6);
  } else if (n == 4) {
    swap(1, 2);
  }
}
template <size_t E>
void small_copy(const uint8_t* s, uint8_t* d, int64_t n) {
  static const int order8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  static const int order4[4] = {0, 2, 1, 3};
  for (int64_t i = 0; i < n; ++i) std::memcpy(d + E * i, s + E * (n == 8 ? order8[i] : n == 4 ? order4[i] : i), E);
}

template <size_t E, bool Dbl, bool A>
void inplace_blocks(uint8_t* d, int64_t n, const int32_t* table) {
  const int64_t quarter = (n / 4) * static_cast<int64_t>(E);
  for (int64_t j = n / 16 - 1; j >= 0; --j) {
    const int64_t r = table[j] / 8;
    if (r < j) continue;  // the pair was moved at r
    const Block<E> a = load<E, A>(d, j, quarter);
    if (r == j) {
      store<E, A>(d, j, quarter, turned<E, Dbl>(a));
      continue;
    }
    const Block<E> b = load<E, A>(d, r, quarter);
    store<E, A>(d, r, quarter, turned<E, Dbl>(a));
    store<E, A>(d, j, quarter, turned<E, Dbl>(b));
  }
}

// Up to the limit the source blocks are read in order from the last and
// scattered; above it the destination is written in order, gathering.
template <size_t E, bool Dbl, bool A>
void copy_blocks(const uint8_t* s, uint8_t* d, int64_t n, const int32_t* table) {
  const int64_t quarter = (n / 4) * static_cast<int64_t>(E);
  const int64_t limit = E == 4 ? int64_t{1} << 17 : int64_t{1} << 16;
  if (n <= limit) {
    for (int64_t j = n / 16 - 1; j >= 0; --j)
      store<E, A>(d, table[j] / 8, quarter, turned<E, Dbl>(load<E, A>(s, j, quarter)));
  } else {
    for (int64_t j = 0; j < n / 16; ++j)
      store<E, A>(d, j, quarter, turned<E, Dbl>(load<E, A>(s, table[j] / 8, quarter)));
  }
}

template <size_t E, bool Dbl = false>
void permute_inplace(void* data, int32_t n, const int32_t* table) {
  uint8_t* d = static_cast<uint8_t*>(data);
  if (n < 16) {
    small_inplace<E>(d, n);
  } else if (aligned16(d)) {
    inplace_blocks<E, Dbl, true>(d, n, table);
  } else {
    inplace_blocks<E, Dbl, false>(d, n, table);
  }
}

template <size_t E, bool Dbl = false>
void permute_copy(const void* src, void* dst, int32_t n, const int32_t* table) {
  const uint8_t* s = static_cast<const uint8_t*>(src);
  uint8_t* d = static_cast<uint8_t*>(dst);
  if (n < 16) {
    small_copy<E>(s, d, n);
  } else if (aligned16(s) && aligned16(d)) {
    copy_blocks<E, Dbl, true>(s, d, n, table);
  } else {
    copy_blocks<E, Dbl, false>(s, d, n, table);
  }
}

// ---- Swap-pair table ----------------------------------------------------------
//
// Words of two elements: word j (j even) holds elements j, j + 1. A table
// pair j < h stands for the 2 x 2 blocks (word j, word half + j) and
// (word h, word half + h): each block goes, transposed, to the place of the
// other. A self-reversed j transposes its block in place. All four words are
// read before any is written, so the same loop serves in place and copies.

// Elements of 4 bytes, words of 8 on an 8-byte boundary.
struct Word8 {
  static __m128i load(const u8* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
  static void store(u8* p, __m128i w) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), w); }
};
// Elements of 4 bytes off an 8-byte boundary: the word a value at a time.
struct Word8Split {
  static __m128i load(const u8* p) {
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(ld4(p))),
                              _mm_cvtsi32_si128(static_cast<int32_t>(ld4(p + 4))));
  }
  static void store(u8* p, __m128i w) {
    st4(p, static_cast<uint32_t>(_mm_cvtsi128_si32(w)));
    st4(p + 4, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(w, 4))));
  }
};
// Elements of 8 bytes, words of 16.
struct Word16 {
  static __m128i load(const u8* p) { return ldu(p); }
  static void store(u8* p, __m128i w) { stu(p, w); }
};

// The transpose of the block (a, b): its first and its second word.
template <size_t E>
inline __m128i firsts(__m128i a, __m128i b) {
  return E == 4 ? _mm_unpacklo_epi32(a, b) : _mm_unpacklo_epi64(a, b);
}
template <size_t E>
inline __m128i seconds(__m128i a, __m128i b) {
  return E == 4 ? _mm_srli_si128(_mm_unpacklo_epi32(a, b), 8) : _mm_unpackhi_epi64(a, b);
}

template <size_t E, class W>
void swap_pairs(const u8* s, u8* d, int32_t n, const int32_t* t) {
  const int64_t half = static_cast<int64_t>(n / 2) * static_cast<int64_t>(E);
  // Entry 4k is word 2k: element offset 2k, byte offset 2k E.
  const auto at = [](int32_t entry) { return static_cast<int64_t>(entry / 2) * static_cast<int64_t>(E); };
  int64_t i = 0;
  for (; t[i] != 0; i += 2) {
    const int64_t j = at(t[i]), h = at(t[i + 1]);
    const __m128i a = W::load(s + j), b = W::load(s + half + j);
    const __m128i c = W::load(s + h), e = W::load(s + half + h);
    W::store(d + h, firsts<E>(a, b));
    W::store(d + half + h, seconds<E>(a, b));
    W::store(d + j, firsts<E>(c, e));
    W::store(d + half + j, seconds<E>(c, e));
  }
  // t[i] is the 0 that ends the pairs (word 0); the self-reversed words follow
  // up to the final 0.
  do {
    const int64_t j = at(t[i]);
    const __m128i a = W::load(s + j), b = W::load(s + half + j);
    W::store(d + j, firsts<E>(a, b));
    W::store(d + half + j, seconds<E>(a, b));
    ++i;
  } while (t[i] != 0);
}

template <size_t E>
void swap_pairs_any(const u8* s, u8* d, int32_t n, const int32_t* t) {
  if constexpr (E == 8) {
    swap_pairs<8, Word16>(s, d, n, t);
  } else if (((addr(s) | addr(d)) & 7u) == 0) {
    swap_pairs<4, Word8>(s, d, n, t);
  } else {
    swap_pairs<4, Word8Split>(s, d, n, t);
  }
}

template <size_t E>
void table_inplace(void* data, int32_t n, const int32_t* t) {
  if (n < 4) return;
  swap_pairs_any<E>(static_cast<u8*>(data), static_cast<u8*>(data), n, t);
}

// Up to four elements need no table: the first and last stay, 1 and 2 swap.
template <size_t E>
void table_copy(const void* src, void* dst, int32_t n, const int32_t* t) {
  const u8* s = static_cast<const u8*>(src);
  u8* d = static_cast<u8*>(dst);
  if (n > 4) {
    swap_pairs_any<E>(s, d, n, t);
    return;
  }
  if (n < 1) return;
  std::memcpy(d, s, E);
  std::memcpy(d + E * (n - 1), s + E * (n - 1), E);
  if (n > 2) {
    std::memcpy(d + E, s + 2 * E, E);
    std::memcpy(d + 2 * E, s + E, E);
  }
}

}  // namespace

extern "C" {

uint8_t* SPV(sp_bitrev_index_table_init)(int32_t order, void* out) {
  uint8_t* start = static_cast<uint8_t*>(out);
  if (order < 2) return start;
  int32_t* t = static_cast<int32_t*>(out);
  const int64_t m = int64_t{1} << (order - 2);
  t[0] = 0;
  int64_t j = 0;
  for (int64_t i = 1; i < m; ++i) {
    int64_t h = m / 2;
    while (h > 0 && j >= h) {
      j -= h;
      h /= 2;
    }
    j += h;
    t[i] = static_cast<int32_t>(2 * j);
  }
  t[m] = 0;
  return sp::fft::align16(t + m + 1);
}

void SPV(sp_bitrev_inplace_e4_copy2)(void* data, int32_t n, const int32_t* table) {
  permute_inplace<4>(data, n, table);
}
void SPV(sp_bitrev_copy_e4_copy2)(const void* src, void* dst, int32_t n, const int32_t* table) {
  permute_copy<4>(src, dst, n, table);
}
void SPV(sp_bitrev_inplace_e8_copy2)(void* data, int32_t n, const int32_t* table) {
  permute_inplace<8>(data, n, table);
}
void SPV(sp_bitrev_copy_e8_copy2)(const void* src, void* dst, int32_t n, const int32_t* table) {
  permute_copy<8>(src, dst, n, table);
}
void SPV(sp_bitrev_inplace_e8_copy3)(void* data, int32_t n, const int32_t* table) {
  permute_inplace<8, true>(data, n, table);
}
void SPV(sp_bitrev_copy_e8_copy3)(const void* src, void* dst, int32_t n, const int32_t* table) {
  permute_copy<8, true>(src, dst, n, table);
}
uint8_t* SPV(sp_bitrev_table_init)(int32_t order, void* out) { return sp::fft::build_swap_pair_table(order, out); }

void SPV(sp_bitrev_inplace_e4)(void* data, int32_t n, const int32_t* table) { table_inplace<4>(data, n, table); }
void SPV(sp_bitrev_inplace_e8)(void* data, int32_t n, const int32_t* table) { table_inplace<8>(data, n, table); }
void SPV(sp_bitrev_copy_e4)(const void* src, void* dst, int32_t n, const int32_t* table) {
  table_copy<4>(src, dst, n, table);
}
void SPV(sp_bitrev_copy_e8)(const void* src, void* dst, int32_t n, const int32_t* table) {
  table_copy<8>(src, dst, n, table);
}

void SPV(sp_bitrev_inplace_e16)(void* data, int32_t n, const int32_t* table) { permute_inplace<16>(data, n, table); }
void SPV(sp_bitrev_copy_e16)(const void* src, void* dst, int32_t n, const int32_t* table) {
  permute_copy<16>(src, dst, n, table);
}

}  // extern "C"
