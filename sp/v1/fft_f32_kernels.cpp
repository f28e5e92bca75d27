#include "sp/v1/variant.h"
// Single-precision transform kernels and tables, written once for both
// processor variants: they differ only in the stage plan (and the sizes the
// drivers hand them).
#include "sp/v1/fft_f32_kernels.h"

#include <emmintrin.h>

#include <bit>
#include <cstring>
#include <type_traits>

#include "sp/fft/fft_kernels.h"
#include "sp/fft/fft_spec.h"
#include "sp/v1/fft_lanes.h"

namespace {

// Keeps this variant's instantiations of shared templates apart.
struct Tag {};

constexpr int32_t kVariant = SP_VARIANT;

// ---- Stage plan ----

// Radices of the stages after the first pass (which does levels 1 and 2),
// for complex order n >= 4. The twiddle table and the kernels follow it.
struct Plan {
  int32_t count;
  int32_t radix[16];
};

constexpr Plan make_plan(int32_t n) {
  Plan p{};
  int32_t off = 2;
  while (off < n) {
    const int32_t rem = n - off;
    bool r8;
    if (kVariant == 1)
      r8 = rem == 3 || (rem >= 5 && off >= 3) ||
           ((n == 7 || n == 10 || n == 11 || n == 13 || n == 14) && off == 2);
    else
      r8 = n == 8 || n == 11 || n == 14 || n == 17 || rem == 3 || (rem >= 5 && off >= 3);
    p.radix[p.count++] = r8 ? 8 : 4;
    off += r8 ? 3 : 2;
  }
  return p;
}

constexpr int32_t kMaxOrder = 17;
struct Plans {
  Plan of[kMaxOrder + 1];
};
constexpr Plans make_plans() {
  Plans t{};
  for (int32_t n = 0; n <= kMaxOrder; ++n) t.of[n] = make_plan(n);
  return t;
}
constexpr Plans kPlans = make_plans();

inline const Plan& plan_of(int32_t n) { return kPlans.of[n]; }

// ---- Vector arithmetic on quad-split values ----

using Q = Lanes<float>;

// The radix-8 rotation constant: one unit in the last place above the float
// nearest to 1/sqrt 2.
constexpr float kHalfRoot = std::bit_cast<float>(0x3F3504F4u);

// ---- Where results go ----
//
// Each sink says whether its stores are aligned: variant 2's last radix-4
// stage takes two lane-blocks a step only into an aligned output.

SP_LANES_INLINE void store(float* p, __m128 v, std::true_type) { _mm_store_ps(p, v); }
SP_LANES_INLINE void store(float* p, __m128 v, std::false_type) { _mm_storeu_ps(p, v); }

// Quad-split blocks of the work area (16-byte aligned).
struct ToQuad {
  static constexpr bool kAligned = true;
  float* w;
  SP_LANES_INLINE void put(int64_t block, Q v) const {
    _mm_store_ps(w + 8 * block, v.re);
    _mm_store_ps(w + 8 * block + 4, v.im);
  }
};
// Quad-split blocks of an array of any alignment.
struct ToQuadU {
  static constexpr bool kAligned = false;
  float* d;
  SP_LANES_INLINE void put(int64_t block, Q v) const {
    _mm_storeu_ps(d + 8 * block, v.re);
    _mm_storeu_ps(d + 8 * block + 4, v.im);
  }
};
// Interleaved points; A: the array is 16-byte aligned.
template <bool A>
struct ToInterleaved {
  static constexpr bool kAligned = A;
  float* d;
  SP_LANES_INLINE void put(int64_t block, Q v) const {
    store(d + 8 * block, _mm_unpacklo_ps(v.re, v.im), std::bool_constant<A>{});
    store(d + 8 * block + 4, _mm_unpackhi_ps(v.re, v.im), std::bool_constant<A>{});
  }
};
// Two arrays; A: both are 16-byte aligned.
template <bool A>
struct ToSplit {
  static constexpr bool kAligned = A;
  float* re;
  float* im;
  SP_LANES_INLINE void put(int64_t block, Q v) const {
    store(re + 4 * block, v.re, std::bool_constant<A>{});
    store(im + 4 * block, v.im, std::bool_constant<A>{});
  }
};

SP_LANES_INLINE Q get(const float* w, int64_t block) { return {_mm_load_ps(w + 8 * block), _mm_load_ps(w + 8 * block + 4)}; }

// ---- Stages ----

SP_LANES_INLINE void load_record4(const float* rec, __m128* t) {
  for (int i = 0; i < 6; ++i) t[i] = _mm_load_ps(rec + 4 * i);
}

// One radix-4 butterfly on blocks q, q + sb, q + 2 sb, q + 3 sb with the
// twiddles j = 1, 2, 3 (re, im) in t[0..5]; its outputs in slot order.
template <bool Inv>
SP_LANES_INLINE void bfly4_calc(const float* w, int64_t q, int64_t sb, const __m128* t, Q* y) {
  const Q x0 = get(w, q);
  const Q x2 = get(w, q + sb), x1 = get(w, q + 2 * sb), x3 = get(w, q + 3 * sb);
  Q t1, t2, t3;
  if (!Inv) {
    t2 = {_mm_sub_ps(_mm_mul_ps(t[2], x2.re), _mm_mul_ps(t[3], x2.im)),
          _mm_add_ps(_mm_mul_ps(t[2], x2.im), _mm_mul_ps(t[3], x2.re))};
    t1 = {_mm_sub_ps(_mm_mul_ps(t[0], x1.re), _mm_mul_ps(t[1], x1.im)),
          _mm_add_ps(_mm_mul_ps(t[0], x1.im), _mm_mul_ps(t[1], x1.re))};
    t3 = {_mm_sub_ps(_mm_mul_ps(t[4], x3.re), _mm_mul_ps(t[5], x3.im)),
          _mm_add_ps(_mm_mul_ps(t[4], x3.im), _mm_mul_ps(t[5], x3.re))};
  } else {
    t2 = {_mm_add_ps(_mm_mul_ps(t[2], x2.re), _mm_mul_ps(t[3], x2.im)),
          _mm_sub_ps(_mm_mul_ps(t[2], x2.im), _mm_mul_ps(t[3], x2.re))};
    t1 = {_mm_add_ps(_mm_mul_ps(t[0], x1.re), _mm_mul_ps(t[1], x1.im)),
          _mm_sub_ps(_mm_mul_ps(t[0], x1.im), _mm_mul_ps(t[1], x1.re))};
    t3 = {_mm_add_ps(_mm_mul_ps(t[4], x3.re), _mm_mul_ps(t[5], x3.im)),
          _mm_sub_ps(_mm_mul_ps(t[4], x3.im), _mm_mul_ps(t[5], x3.re))};
  }
  bfly4<Inv>(x0, t2, t1, t3, &y[0], &y[1], &y[2], &y[3]);
}

template <bool Inv, typename Out>
SP_LANES_INLINE void bfly4_at(const float* w, int64_t q, int64_t sb, const __m128* t, const Out& out) {
  Q y[4];
  bfly4_calc<Inv>(w, q, sb, t, y);
  for (int m = 0; m < 4; ++m) out.put(q + m * sb, y[m]);
}

// Neighbouring lane-blocks q and q + 1 with the records at rec and rec + 24:
// both are loaded and computed before either is stored, so the two
// butterflies overlap (the output may be w itself).
template <bool Inv, typename Out>
SP_LANES_INLINE void bfly4_pair_at(const float* w, int64_t q, int64_t sb, const float* rec, const Out& out) {
  __m128 t[6], u[6];
  load_record4(rec, t);
  load_record4(rec + 24, u);
  Q y[4], z[4];
  bfly4_calc<Inv>(w, q, sb, t, y);
  bfly4_calc<Inv>(w, q + 1, sb, u, z);
  for (int m = 0; m < 4; ++m) {
    out.put(q + m * sb, y[m]);
    out.put(q + 1 + m * sb, z[m]);
  }
}

// Radix-4 stage of span s over n points of the work area w; records of 24
// floats, one per lane-block; results through out. Two: two lane-blocks a
// step (from span 16 on, a group has an even number of them).
template <bool Inv, bool Two = false, typename Out>
void stage4(const float* w, int64_t n, int64_t s, const float* tw, const Out& out) {
  const int64_t sb = s / 4;  // blocks per slot
  const int64_t blocks = n / 4;
  if (sb == 1) {
    // Span 4: the stage's only record stays in registers; two groups a step.
    __m128 t[6];
    load_record4(tw, t);
    int64_t g = 0;
    for (; g + 8 <= blocks; g += 8) {
      bfly4_at<Inv>(w, g, 1, t, out);
      bfly4_at<Inv>(w, g + 4, 1, t, out);
    }
    if (g < blocks) bfly4_at<Inv>(w, g, 1, t, out);
    return;
  }
  for (int64_t gb = 0; gb < blocks; gb += 4 * sb) {
    const float* rec = tw;
    if constexpr (Two) {
      for (int64_t q = gb; q < gb + sb; q += 2, rec += 48) bfly4_pair_at<Inv>(w, q, sb, rec, out);
      continue;
    }
    for (int64_t q = gb; q < gb + sb; ++q, rec += 24) {
      __m128 t[6];
      load_record4(rec, t);
      bfly4_at<Inv>(w, q, sb, t, out);
    }
  }
}

// Radix-8 stage of span s; records of 56 floats (twiddles j = 1..7).
template <bool Inv, typename Out>
void stage8(const float* w, int64_t n, int64_t s, const float* tw, const Out& out) {
  const int64_t sb = s / 4;
  const int64_t blocks = n / 4;
  const __m128 h = _mm_set1_ps(kHalfRoot);
  const __m128 mh = _mm_set1_ps(-kHalfRoot);
  for (int64_t gb = 0; gb < blocks; gb += 8 * sb) {
    const float* rec = tw;
    for (int64_t q0 = gb; q0 < gb + sb; ++q0, rec += 56) {
      // Slots 0..7 hold residues 0, 4, 2, 6, 1, 5, 3, 7; twiddle j at rec + 8 (j - 1).
      // Even part first, then the odd part: fewer values live at once.
      const Q u0 = get(w, q0);
      const Q u4 = cmul<Inv>(get(w, q0 + sb), rec + 24);
      const Q s0 = add(u0, u4), d0 = sub(u0, u4);
      const Q u2 = cmul<Inv>(get(w, q0 + 2 * sb), rec + 8);
      const Q u6 = cmul<Inv>(get(w, q0 + 3 * sb), rec + 40);
      const Q s2 = add(u2, u6), d2 = sub(u2, u6);
      const Q e0 = add(s0, s2), e2 = sub(s0, s2);
      Q e1, e3;
      rot_pair<Inv>(d0, d2, &e1, &e3);
      const Q u1 = cmul<Inv>(get(w, q0 + 4 * sb), rec);
      const Q u5 = cmul<Inv>(get(w, q0 + 5 * sb), rec + 32);
      const Q s1 = add(u1, u5), d1 = sub(u1, u5);
      const Q u3 = cmul<Inv>(get(w, q0 + 6 * sb), rec + 16);
      const Q u7 = cmul<Inv>(get(w, q0 + 7 * sb), rec + 48);
      const Q s3 = add(u3, u7), d3 = sub(u3, u7);
      const Q o0 = add(s1, s3), o2 = sub(s1, s3);
      Q o1, o3;
      rot_pair<Inv>(d1, d3, &o1, &o3);
      const __m128 p = _mm_mul_ps(h, o1.re), qq = _mm_mul_ps(h, o1.im);
      const __m128 p3 = _mm_mul_ps(mh, o3.re), q3 = _mm_mul_ps(mh, o3.im);
      Q r1, r3;
      if (!Inv) {
        r1 = {_mm_add_ps(p, qq), _mm_sub_ps(qq, p)};
        r3 = {_mm_sub_ps(p3, q3), _mm_add_ps(q3, p3)};
      } else {
        r1 = {_mm_sub_ps(p, qq), _mm_add_ps(qq, p)};
        r3 = {_mm_add_ps(p3, q3), _mm_sub_ps(q3, p3)};
      }
      // R2 = -+i O2 is an exchange of parts with one sign, folded into the
      // sums: x + (0 - y) and x - y round alike.
      Q y2, y6;
      if (!Inv) {
        y2 = {_mm_add_ps(e2.re, o2.im), _mm_sub_ps(e2.im, o2.re)};
        y6 = {_mm_sub_ps(e2.re, o2.im), _mm_add_ps(e2.im, o2.re)};
      } else {
        y2 = {_mm_sub_ps(e2.re, o2.im), _mm_add_ps(e2.im, o2.re)};
        y6 = {_mm_add_ps(e2.re, o2.im), _mm_sub_ps(e2.im, o2.re)};
      }
      out.put(q0, add(e0, o0));
      out.put(q0 + 4 * sb, sub(e0, o0));
      out.put(q0 + sb, add(e1, r1));
      out.put(q0 + 5 * sb, sub(e1, r1));
      out.put(q0 + 2 * sb, y2);
      out.put(q0 + 6 * sb, y6);
      out.put(q0 + 3 * sb, add(e3, r3));
      out.put(q0 + 7 * sb, sub(e3, r3));
    }
  }
}

// Radix-2 stage of span s; records of 8 floats (the twiddle of the second
// input). Both inputs are loaded before either output is stored.
template <bool Inv, typename Out>
void stage2(const float* w, int64_t n, int64_t s, const float* tw, const Out& out) {
  const int64_t sb = s / 4;
  const int64_t blocks = n / 4;
  for (int64_t gb = 0; gb < blocks; gb += 2 * sb) {
    const float* rec = tw;
    for (int64_t q = gb; q < gb + sb; ++q, rec += 8) {
      const Q a = get(w, q), b = cmul<Inv>(get(w, q + sb), rec);
      out.put(q, add(a, b));
      out.put(q + sb, sub(a, b));
    }
  }
}

// Every stage after the first pass: the middle ones in place on w, the last
// one through out.
template <bool Inv, typename Out>
void stages(float* w, int64_t n, const float* tw, const Out& out) {
  const Plan& plan = plan_of(log2_of(n));
  const ToQuad self{w};
  int64_t s = 4;
  for (int32_t i = 0; i < plan.count; ++i) {
    const int32_t r = plan.radix[i];
    const bool last = i + 1 == plan.count;
    if (r == 4) {
      if (last)
        stage4<Inv, kVariant == 2 && Out::kAligned>(w, n, s, tw, out);
      else
        stage4<Inv>(w, n, s, tw, self);
    } else {
      if (last)
        stage8<Inv>(w, n, s, tw, out);
      else
        stage8<Inv>(w, n, s, tw, self);
    }
    tw += (s / 4) * 8 * (r - 1);
    s *= r;
  }
}

// ---- First passes ----

SP_LANES_INLINE void transpose(__m128& a, __m128& b, __m128& c, __m128& d) { _MM_TRANSPOSE4_PS(a, b, c, d); }

// The 4-point transforms of lanes = four blocks, stored as blocks q[0..3].
template <bool Inv>
SP_LANES_INLINE void first_out(Q p0, Q p1, Q p2, Q p3, float* w, const int64_t* q) {
  Q x0, x1, x2, x3;
  bfly4<Inv>(p0, p1, p2, p3, &x0, &x1, &x2, &x3);
  transpose(x0.re, x1.re, x2.re, x3.re);
  transpose(x0.im, x1.im, x2.im, x3.im);
  const ToQuad o{w};
  o.put(q[0], x0);
  o.put(q[1], x1);
  o.put(q[2], x2);
  o.put(q[3], x3);
}

// Four consecutive interleaved points as real and imaginary parts.
SP_LANES_INLINE Q load4(const float* p) {
  const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
  return {_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))};
}

// Fused first pass: natural-order input read through the index table. Step
// i takes the points r..r+3 (r the reversal of i, a multiple of 4) of the
// four quarters; lane t belongs to block i + rev(t). Src and w must not
// overlap.
template <bool Inv, typename Load>
void first_fused(const Load& load, float* w, int64_t n, const int32_t* rev) {
  const int64_t q4 = n / 4, steps = n / 16;
  for (int64_t i = 0; i < steps; ++i) {
    const int64_t r = rev[i] / 2;
    const Q p0 = load(r), p1 = load(r + 2 * q4), p2 = load(r + q4), p3 = load(r + 3 * q4);
    const int64_t q[4] = {i, i + n / 8, i + n / 16, i + 3 * n / 16};
    first_out<Inv>(p0, p1, p2, p3, w, q);
  }
}

// Fused first pass on interleaved points, two at a time: for m < N/16 the
// bases v = entry 4m (0 for m = 0) and v' = entry 4m + 2 of the index table
// give the point pairs v, v + 1 of each quarter; the 4-point transforms of
// the pairs (on interleaved values, i times a value being an exchange of
// parts with an exact sign change) become blocks 2m (v, first point),
// 2m + 1 (v'), N/8 + 2m and N/8 + 2m + 1 (second points). Src and w must not
// overlap.
template <bool Inv, bool A>
SP_LANES_INLINE void pairs_to_blocks(const float* s, float* w, int64_t n, int64_t v, int64_t blk) {
  const int64_t q4 = n / 4;
  auto ld = [s](int64_t point) { return A ? _mm_load_ps(s + 2 * point) : _mm_loadu_ps(s + 2 * point); };
  const __m128 pair_sign = _mm_castsi128_ps(_mm_setr_epi32(INT32_MIN, 0, INT32_MIN, 0));
  const __m128 p0 = ld(v), p1 = ld(v + 2 * q4), p2 = ld(v + q4), p3 = ld(v + 3 * q4);
  const __m128 a = _mm_add_ps(p0, p1), b = _mm_sub_ps(p0, p1), c = _mm_add_ps(p2, p3), d = _mm_sub_ps(p2, p3);
  const __m128 x0 = _mm_add_ps(a, c), x2 = _mm_sub_ps(a, c);
  const __m128 id = _mm_xor_ps(_mm_shuffle_ps(d, d, _MM_SHUFFLE(2, 3, 0, 1)), pair_sign);  // i d
  const __m128 x1 = Inv ? _mm_add_ps(b, id) : _mm_sub_ps(b, id);
  const __m128 x3 = Inv ? _mm_sub_ps(b, id) : _mm_add_ps(b, id);
  const __m128 lo01 = _mm_unpacklo_ps(x0, x1), lo23 = _mm_unpacklo_ps(x2, x3);
  const __m128 hi01 = _mm_unpackhi_ps(x0, x1), hi23 = _mm_unpackhi_ps(x2, x3);
  const int64_t b2 = blk + n / 8;
  _mm_store_ps(w + 8 * blk, _mm_movelh_ps(lo01, lo23));
  _mm_store_ps(w + 8 * blk + 4, _mm_movehl_ps(lo23, lo01));
  _mm_store_ps(w + 8 * b2, _mm_movelh_ps(hi01, hi23));
  _mm_store_ps(w + 8 * b2 + 4, _mm_movehl_ps(hi23, hi01));
}

template <bool Inv, bool A>
void first_fused_pairs(const float* s, float* w, int64_t n, const int32_t* rev) {
  for (int64_t m = 0; m < n / 16; ++m) {
    pairs_to_blocks<Inv, A>(s, w, n, m == 0 ? 0 : rev[4 * m], 2 * m);
    pairs_to_blocks<Inv, A>(s, w, n, rev[4 * m + 2], 2 * m + 1);
  }
}

// First pass on bit-reversed input: blocks 4j..4j+3 from points 16j..16j+15;
// all sixteen points are loaded before the four blocks are stored, so w may
// be the data.
template <bool Inv, typename Load>
void first_permuted(const Load& load, float* w, int64_t n) {
  for (int64_t j = 0; j < n / 16; ++j) {
    Q a = load(16 * j), b = load(16 * j + 4), c = load(16 * j + 8), d = load(16 * j + 12);
    transpose(a.re, b.re, c.re, d.re);
    transpose(a.im, b.im, c.im, d.im);
    const int64_t q[4] = {4 * j, 4 * j + 1, 4 * j + 2, 4 * j + 3};
    first_out<Inv>(a, b, c, d, w, q);
  }
}

struct FromInterleaved {
  const float* s;
  SP_LANES_INLINE Q operator()(int64_t point) const { return load4(s + 2 * point); }
};
struct FromSplit {
  const float* re;
  const float* im;
  SP_LANES_INLINE Q operator()(int64_t point) const { return {_mm_loadu_ps(re + point), _mm_loadu_ps(im + point)}; }
};

bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15u) == 0; }

// ---- Eight points: straight code ----

struct C1 {
  float re, im;
};
inline C1 cadd(C1 a, C1 b) { return {a.re + b.re, a.im + b.im}; }
inline C1 csub(C1 a, C1 b) { return {a.re - b.re, a.im - b.im}; }

template <bool Inv>
void four(C1 p0, C1 p1, C1 p2, C1 p3, C1* x) {
  const C1 a = cadd(p0, p1), b = csub(p0, p1), c = cadd(p2, p3), d = csub(p2, p3);
  x[0] = cadd(a, c);
  x[2] = csub(a, c);
  if (!Inv) {
    x[1] = {b.re + d.im, b.im - d.re};
    x[3] = {b.re - d.im, b.im + d.re};
  } else {
    x[1] = {b.re - d.im, b.im + d.re};
    x[3] = {b.re + d.im, b.im - d.re};
  }
}

// Eight points: 4-point transforms of the even and the odd points, the odd
// ones times W8^q; every point is read before any is written.
template <bool Inv>
void eight(const float* src, float* dst) {
  C1 x[8];
  for (int i = 0; i < 8; ++i) x[i] = {src[2 * i], src[2 * i + 1]};
  C1 e[4], o[4];
  four<Inv>(x[0], x[4], x[2], x[6], e);
  four<Inv>(x[1], x[5], x[3], x[7], o);
  const float h = kHalfRoot;
  const float wr[4] = {1.0f, h, 0.0f, -h}, wi[4] = {0.0f, -h, -1.0f, -h};
  for (int k = 0; k < 4; ++k) {
    C1 t;
    if (!Inv)
      t = {wr[k] * o[k].re - wi[k] * o[k].im, wr[k] * o[k].im + wi[k] * o[k].re};
    else
      t = {wr[k] * o[k].re + wi[k] * o[k].im, wr[k] * o[k].im - wi[k] * o[k].re};
    const C1 lo = cadd(e[k], t), hi = csub(e[k], t);
    dst[2 * k] = lo.re;
    dst[2 * k + 1] = lo.im;
    dst[2 * k + 8] = hi.re;
    dst[2 * k + 9] = hi.im;
  }
}

// ---- Kernel bodies ----

template <bool Inv>
void fused_cx(const sp_cf32* src, sp_cf32* dst, int32_t n, const float* tw, const int32_t* rev, uint8_t* work) {
  const float* s = &src[0].re;
  float* d = &dst[0].re;
  if (n == 8) {
    eight<Inv>(s, d);
    return;
  }
  if (kVariant == 1 && n == 16) {
    // Sixteen points in registers' worth of local room: the first pass
    // (whose only base is 0) and the span-4 stage, no table or work read.
    alignas(16) float local[32];
    static const int32_t kBases16[3] = {0, 0, 2};  // entries 0 and 2 of the order-4 table
    if (aligned16(s))
      first_fused_pairs<Inv, true>(s, local, n, kBases16);
    else
      first_fused_pairs<Inv, false>(s, local, n, kBases16);
    stages<Inv>(local, n, tw, ToInterleaved<false>{d});
    return;
  }
  float* w = src != dst && aligned16(d) ? d : reinterpret_cast<float*>(work);
  if (aligned16(s))
    first_fused_pairs<Inv, true>(s, w, n, rev);
  else
    first_fused_pairs<Inv, false>(s, w, n, rev);
  if (aligned16(d))
    stages<Inv>(w, n, tw, ToInterleaved<true>{d});
  else
    stages<Inv>(w, n, tw, ToInterleaved<false>{d});
}

template <bool Inv>
void fused_split(const float* sre, const float* sim, float* dre, float* dim, int32_t n, const float* tw,
                 const int32_t* rev, uint8_t* work) {
  float* w = reinterpret_cast<float*>(work);
  if (n == 8) {
    // Through the work area as interleaved points.
    for (int i = 0; i < 8; ++i) w[2 * i] = sre[i], w[2 * i + 1] = sim[i];
    eight<Inv>(w, w);
    for (int i = 0; i < 8; ++i) dre[i] = w[2 * i], dim[i] = w[2 * i + 1];
    return;
  }
  first_fused<Inv>(FromSplit{sre, sim}, w, n, rev);
  if (aligned16(dre) && aligned16(dim))
    stages<Inv>(w, n, tw, ToSplit<true>{dre, dim});
  else
    stages<Inv>(w, n, tw, ToSplit<false>{dre, dim});
}

template <bool Inv>
void radix4_cx(sp_cf32* data, int32_t n, const float* tw, uint8_t* work, int32_t layout) {
  float* d = &data[0].re;
  float* w = aligned16(d) ? d : reinterpret_cast<float*>(work);
  first_permuted<Inv>(FromInterleaved{d}, w, n);
  if (layout != 1) {
    if (w == d)
      stages<Inv>(w, n, tw, ToQuad{d});
    else
      stages<Inv>(w, n, tw, ToQuadU{d});
  } else if (w == d) {
    stages<Inv>(w, n, tw, ToInterleaved<true>{d});
  } else {
    stages<Inv>(w, n, tw, ToInterleaved<false>{d});
  }
}

// Quad-split blocks of w out to two arrays, one block (eight values) a step;
// A: both arrays are 16-byte aligned, else 8-byte halves.
template <bool A>
void blocks_to_split(const float* w, float* re, float* im, int64_t n) {
  for (int64_t b = 0; b < n / 4; ++b) {
    const __m128 r = _mm_load_ps(w + 8 * b), i = _mm_load_ps(w + 8 * b + 4);
    if (A) {
      _mm_store_ps(re + 4 * b, r);
      _mm_store_ps(im + 4 * b, i);
    } else {
      _mm_storel_pi(reinterpret_cast<__m64*>(re + 4 * b), r);
      _mm_storeh_pi(reinterpret_cast<__m64*>(re + 4 * b + 2), r);
      _mm_storel_pi(reinterpret_cast<__m64*>(im + 4 * b), i);
      _mm_storeh_pi(reinterpret_cast<__m64*>(im + 4 * b + 2), i);
    }
  }
}

template <bool Inv>
void radix4_split(float* re, float* im, int32_t n, const float* tw, uint8_t* work) {
  float* w = reinterpret_cast<float*>(work);
  first_permuted<Inv>(FromSplit{re, im}, w, n);
  if (kVariant == 1 && !Inv) {
    // Variant 1's forward kernel keeps its last pass in the work area and
    // copies the blocks out afterwards.
    stages<Inv>(w, n, tw, ToQuad{w});
    if (aligned16(re) && aligned16(im))
      blocks_to_split<true>(w, re, im, n);
    else
      blocks_to_split<false>(w, re, im, n);
    return;
  }
  if (aligned16(re) && aligned16(im))
    stages<Inv>(w, n, tw, ToSplit<true>{re, im});
  else
    stages<Inv>(w, n, tw, ToSplit<false>{re, im});
}

// ---- Real steps ----

// Both steps take, per loop step, the bins k..k+3 (k = 4g + 1) from the
// front and their mirrors M-k-3..M-k from the back, with one group of the
// table. The mirrors fill two whole 16-byte pairs of pairs; the front bins
// straddle three, so the front runs one pair behind: a step stores pairs
// k-1..k+2 (pair k-1 is the previous step's fourth result, or pair 0 as it
// was) and keeps its own fourth result. Every access is a whole 16 bytes at
// an even pair, so no load waits on two narrower stores of the kernel before
// it. The last step's fourth bins are both M/2; fix gives that pair's value.
template <typename Step>
inline void real_steps(const float* x, float* z, int64_t m, const float* t, __m128 pair0, __m128 fix,
                       const Step& step) {
  __m128 carry = _mm_movelh_ps(pair0, pair0);  // pair 0 in lanes 2, 3
  // Pair 1 alone: pair 0 has just been written by narrower stores.
  __m128 f0 = _mm_castsi128_ps(_mm_slli_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + 2)), 8));
  for (int64_t k = 1; k < m / 2; k += 4, t += 8) {
    const __m128 f1 = _mm_loadu_ps(x + 2 * (k + 1)), f2 = _mm_loadu_ps(x + 2 * (k + 3));
    const __m128 b0 = _mm_loadu_ps(x + 2 * (m - k - 3)), b1 = _mm_loadu_ps(x + 2 * (m - k - 1));
    const __m128 a01 = _mm_shuffle_ps(f0, f1, _MM_SHUFFLE(1, 0, 3, 2));
    const __m128 a23 = _mm_shuffle_ps(f1, f2, _MM_SHUFFLE(1, 0, 3, 2));
    const Q a = {_mm_shuffle_ps(a01, a23, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a01, a23, _MM_SHUFFLE(3, 1, 3, 1))};
    const Q b = {_mm_shuffle_ps(b1, b0, _MM_SHUFFLE(0, 2, 0, 2)), _mm_shuffle_ps(b1, b0, _MM_SHUFFLE(1, 3, 1, 3))};
    Q front, back;
    step(a, b, _mm_load_ps(t), _mm_load_ps(t + 4), &front, &back);
    const __m128 lo = _mm_unpacklo_ps(front.re, front.im), hi = _mm_unpackhi_ps(front.re, front.im);
    _mm_storeu_ps(z + 2 * (k - 1), _mm_shuffle_ps(carry, lo, _MM_SHUFFLE(1, 0, 3, 2)));
    _mm_storeu_ps(z + 2 * (k + 1), _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(1, 0, 3, 2)));
    carry = hi;
    f0 = f2;
    const __m128 blo = _mm_unpacklo_ps(back.re, back.im), bhi = _mm_unpackhi_ps(back.re, back.im);
    _mm_storeu_ps(z + 2 * (m - k - 1), _mm_shuffle_ps(blo, blo, _MM_SHUFFLE(1, 0, 3, 2)));
    __m128 c = _mm_shuffle_ps(bhi, bhi, _MM_SHUFFLE(1, 0, 3, 2));
    if (k + 4 >= m / 2) c = _mm_shuffle_ps(fix, c, _MM_SHUFFLE(3, 2, 1, 0));
    _mm_storeu_ps(z + 2 * (m - k - 3), c);
  }
}

inline __m128 pair_at(const float* p) { return _mm_setr_ps(p[0], p[1], 0.0f, 0.0f); }

// Forward split step in place (m a multiple of 8); pair 0 untouched, bin
// m/2 conjugated.
void real_post(sp_cf32* zc, int64_t m, const float* t) {
  float* z = &zc[0].re;
  const __m128 fix = _mm_setr_ps(z[m], 0.0f - z[m + 1], 0.0f, 0.0f);
  real_steps(z, z, m, t, pair_at(z), fix, [](Q a, Q b, __m128 t0, __m128 t1, Q* f, Q* k) {
    const __m128 dr = _mm_sub_ps(a.re, b.re), si = _mm_add_ps(a.im, b.im);
    const __m128 p = _mm_add_ps(_mm_mul_ps(t0, si), _mm_mul_ps(t1, dr));
    const __m128 q = _mm_sub_ps(_mm_mul_ps(t1, si), _mm_mul_ps(t0, dr));
    *f = {_mm_add_ps(b.re, p), _mm_sub_ps(q, b.im)};
    *k = {_mm_sub_ps(a.re, p), _mm_sub_ps(q, a.im)};
  });
}

// Inverse merge step from x to z (may be x); pair 0 of x not used, pair 0
// of z kept.
void real_pre(const sp_cf32* xc, sp_cf32* zc, int64_t m, const float* t) {
  const float* x = &xc[0].re;
  float* z = &zc[0].re;
  const __m128 fix = _mm_mul_ps(_mm_setr_ps(x[m], x[m + 1], 0.0f, 0.0f), _mm_setr_ps(2.0f, -2.0f, 0.0f, 0.0f));
  real_steps(x, z, m, t, pair_at(z), fix, [](Q a, Q b, __m128 t0, __m128 t1, Q* f, Q* k) {
    const __m128 sr = _mm_add_ps(a.re, b.re), dr = _mm_sub_ps(a.re, b.re);
    const __m128 si = _mm_add_ps(a.im, b.im), di = _mm_sub_ps(a.im, b.im);
    const __m128 s = _mm_sub_ps(_mm_mul_ps(t1, dr), _mm_mul_ps(t0, si));
    const __m128 r = _mm_add_ps(_mm_mul_ps(t1, si), _mm_mul_ps(t0, dr));
    *f = {_mm_add_ps(sr, s), _mm_add_ps(di, r)};
    *k = {_mm_sub_ps(sr, s), _mm_sub_ps(r, di)};
  });
}

// ---- Vector steps ----

// Lanes 0 and 2 (real parts of two points) of re, lanes 1 and 3 of im.
inline __m128 re_im(__m128 re, __m128 im) {
  const __m128 real_lanes = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
  return _mm_or_ps(_mm_and_ps(real_lanes, re), _mm_andnot_ps(real_lanes, im));
}

}  // namespace

extern "C" {

uint8_t* SPV(sp_fft_twiddles_init_f32)(int32_t n, const float* sine, int32_t sine_order, uint8_t* out) {
  if (n <= 3) return out;
  const int64_t nn = int64_t{1} << n, ns = int64_t{1} << sine_order;
  const Plan plan = plan_of(n);
  float* p = reinterpret_cast<float*>(out);
  int64_t s = 4;
  for (int32_t i = 0; i < plan.count; ++i) {
    const int64_t r = plan.radix[i], d = r * s, stride = ns / d;
    for (int64_t b = 0; b < s / 4; ++b) {
      for (int64_t j = 1; j < r; ++j) {
        for (int64_t l = 0; l < 4; ++l) {
          const sp_cf32 w = sp::fft::twiddle_at<float, Tag>(sine, stride, d / 4, j * (4 * b + l));
          p[l] = w.re;
          p[4 + l] = w.im;
        }
        p += 8;
      }
    }
    s = d;
  }
  return sp::fft::align16(out + 8 * nn);
}

uint8_t* SPV(sp_fft_real_fwd_twiddles_f32)(int32_t order, const float* sine, uint8_t* out) {
  float* p = reinterpret_cast<float*>(out);
  const int64_t q = (int64_t{1} << order) / 4;
  for (int64_t g = 0; 4 * g < q; ++g, p += 8) {
    for (int64_t l = 0; l < 4; ++l) {
      const int64_t k = 4 * g + 1 + l;
      p[l] = 0.5f * sine[q - k];
      p[4 + l] = static_cast<float>(0.5 - 0.5 * static_cast<double>(sine[k]));
    }
  }
  return sp::fft::align16(p);
}

uint8_t* SPV(sp_fft_real_inv_twiddles_f32)(int32_t order, const float* sine, uint8_t* out) {
  float* p = reinterpret_cast<float*>(out);
  const int64_t q = (int64_t{1} << order) / 4;
  for (int64_t g = 0; 4 * g < q; ++g, p += 8) {
    for (int64_t l = 0; l < 4; ++l) {
      const int64_t k = 4 * g + 1 + l;
      p[l] = sine[q - k];
      p[4 + l] = 0.0f - sine[k];
    }
  }
  return sp::fft::align16(p);
}

void SPV(sp_fft_fused_fwd_cf32)(const sp_cf32* src, sp_cf32* dst, int32_t n, const float* tw, const int32_t* rev,
                                uint8_t* work) {
  fused_cx<false>(src, dst, n, tw, rev, work);
}
void SPV(sp_fft_fused_inv_cf32)(const sp_cf32* src, sp_cf32* dst, int32_t n, const float* tw, const int32_t* rev,
                                uint8_t* work) {
  fused_cx<true>(src, dst, n, tw, rev, work);
}
void SPV(sp_fft_fused_fwd_split_f32)(const float* sre, const float* sim, float* dre, float* dim, int32_t n,
                                     const float* tw, const int32_t* rev, uint8_t* work) {
  fused_split<false>(sre, sim, dre, dim, n, tw, rev, work);
}
void SPV(sp_fft_fused_inv_split_f32)(const float* sre, const float* sim, float* dre, float* dim, int32_t n,
                                     const float* tw, const int32_t* rev, uint8_t* work) {
  fused_split<true>(sre, sim, dre, dim, n, tw, rev, work);
}
void SPV(sp_fft_radix4_fwd_cf32)(sp_cf32* data, int32_t n, const float* tw, uint8_t* work, int32_t layout) {
  radix4_cx<false>(data, n, tw, work, layout);
}
void SPV(sp_fft_radix4_inv_cf32)(sp_cf32* data, int32_t n, const float* tw, uint8_t* work, int32_t layout) {
  radix4_cx<true>(data, n, tw, work, layout);
}

void SPV(sp_fft_large_fwd_cf32_k1)(const float* src, float* dst, int64_t g, int64_t groups, const float* tw) {
  stage2<false>(src, 2 * g * groups, g, tw, ToQuad{dst});
}
void SPV(sp_fft_large_inv_cf32_k1)(const float* src, float* dst, int64_t g, int64_t groups, const float* tw) {
  stage2<true>(src, 2 * g * groups, g, tw, ToQuad{dst});
}
void SPV(sp_fft_large_fwd_cf32_k2)(const float* src, float* dst, int64_t g, int64_t groups, const float* tw) {
  stage4<false>(src, 4 * g * groups, g, tw, ToQuad{dst});
}
void SPV(sp_fft_large_inv_cf32_k2)(const float* src, float* dst, int64_t g, int64_t groups, const float* tw) {
  stage4<true>(src, 4 * g * groups, g, tw, ToQuad{dst});
}
void SPV(sp_fft_large_fwd_cf32_k3)(float* data, int64_t g, int64_t groups, const float* tw) {
  stage8<false>(data, 8 * g * groups, g, tw, ToQuad{data});
}
void SPV(sp_fft_large_inv_cf32_k3)(float* data, int64_t g, int64_t groups, const float* tw) {
  stage8<true>(data, 8 * g * groups, g, tw, ToQuad{data});
}
void SPV(sp_fft_radix4_fwd_split_f32)(float* re, float* im, int32_t n, const float* tw, uint8_t* work) {
  radix4_split<false>(re, im, n, tw, work);
}
void SPV(sp_fft_radix4_inv_split_f32)(float* re, float* im, int32_t n, const float* tw, uint8_t* work) {
  radix4_split<true>(re, im, n, tw, work);
}

void SPV(sp_fft_real_post_f32)(sp_cf32* data, int32_t m, int32_t, const float* table) { real_post(data, m, table); }
void SPV(sp_fft_real_pre_f32)(const sp_cf32* src, sp_cf32* dst, int32_t m, int32_t, const float* table) {
  real_pre(src, dst, m, table);
}

void SPV(sp_scale_f32)(float* data, int64_t count, float factor) {
  const __m128 f = _mm_set1_ps(factor);
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) _mm_storeu_ps(data + i, _mm_mul_ps(_mm_loadu_ps(data + i), f));
  for (; i < count; ++i) data[i] *= factor;
}

// Two points a step (one 16-byte vector), the odd last one alone; every
// product and sum is the baseline's, in its operand order.
void SPV(sp_fft_mul_cf32)(const sp_cf32* a, const sp_cf32* b, sp_cf32* dst, int64_t count) {
  const float* pa = &a[0].re;
  const float* pb = &b[0].re;
  float* pd = &dst[0].re;
  int64_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const __m128 va = _mm_loadu_ps(pa + 2 * i), vb = _mm_loadu_ps(pb + 2 * i);
    const __m128 ar = _mm_shuffle_ps(va, va, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 ai = _mm_shuffle_ps(va, va, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 bx = _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128 p = _mm_mul_ps(ar, vb);  // ar br, ar bi
    const __m128 q = _mm_mul_ps(ai, bx);  // ai bi, ai br
    _mm_storeu_ps(pd + 2 * i, re_im(_mm_sub_ps(p, q), _mm_add_ps(p, q)));
  }
  if (i < count) {
    const float re = a[i].re * b[i].re - a[i].im * b[i].im;
    const float im = a[i].re * b[i].im + a[i].im * b[i].re;
    dst[i].re = re;
    dst[i].im = im;
  }
}

// The imaginary parts are subtracted from zero, not sign-flipped: 0 - x
// rounds (zero's sign under rounding down, DAZ and FTZ) as the baseline.
void SPV(sp_fft_conj_cf32)(const sp_cf32* src, sp_cf32* dst, int64_t count) {
  const float* ps = &src[0].re;
  float* pd = &dst[0].re;
  const __m128 zero = _mm_setzero_ps();
  int64_t i = 0;
  for (; i + 2 <= count; i += 2) {
    const __m128 v = _mm_loadu_ps(ps + 2 * i);
    _mm_storeu_ps(pd + 2 * i, re_im(v, _mm_sub_ps(zero, v)));
  }
  if (i < count) {
    dst[i].re = src[i].re;
    dst[i].im = 0.0f - src[i].im;
  }
}

void SPV(sp_fft_zero_cf32)(sp_cf32* dst, int64_t count) {
  float* pd = &dst[0].re;
  const __m128 zero = _mm_setzero_ps();
  int64_t i = 0;
  for (; i + 2 <= count; i += 2) _mm_storeu_ps(pd + 2 * i, zero);
  if (i < count) dst[i].re = dst[i].im = 0.0f;
}

}  // extern "C"
