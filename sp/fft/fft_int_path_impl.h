// The integer path's pieces written once: sp/fft/fft_int_path.cpp gives
// them the baseline's names and sp/v1/fft_int_path.cpp each variant's (that
// file adds the vector loops of widening and narrowing around the scalar
// ones here). Everything has internal linkage, so no build can hand another
// its copy. Internal to sp.
#ifndef SP_FFT_FFT_INT_PATH_IMPL_H
#define SP_FFT_FFT_INT_PATH_IMPL_H

#include <stdint.h>

#include "sp/core/sp_exact.h"
#include "sp/fft/fft_int_spec.h"
#include "sp/fft/fft_spec.h"

// 16384 sin(2 pi k / 1024) rounded to nearest, k = 0..255: the initialiser of
// every build's copy of the Q14 sine table.
#define SP_SINE_Q14_VALUES \
  0, 101, 201, 302, 402, 503, 603, 704, 804, 904, 1005, 1105, 1205, 1306, 1406, 1506, \
  1606, 1706, 1806, 1906, 2006, 2105, 2205, 2305, 2404, 2503, 2603, 2702, 2801, 2900, 2999, 3098, \
  3196, 3295, 3393, 3492, 3590, 3688, 3786, 3883, 3981, 4078, 4176, 4273, 4370, 4467, 4563, 4660, \
  4756, 4852, 4948, 5044, 5139, 5235, 5330, 5425, 5520, 5614, 5708, 5803, 5897, 5990, 6084, 6177, \
  6270, 6363, 6455, 6547, 6639, 6731, 6823, 6914, 7005, 7096, 7186, 7276, 7366, 7456, 7545, 7635, \
  7723, 7812, 7900, 7988, 8076, 8163, 8250, 8337, 8423, 8509, 8595, 8680, 8765, 8850, 8935, 9019, \
  9102, 9186, 9269, 9352, 9434, 9516, 9598, 9679, 9760, 9841, 9921, 10001, 10080, 10159, 10238, 10316, \
  10394, 10471, 10549, 10625, 10702, 10778, 10853, 10928, 11003, 11077, 11151, 11224, 11297, 11370, 11442, 11514, \
  11585, 11656, 11727, 11797, 11866, 11935, 12004, 12072, 12140, 12207, 12274, 12340, 12406, 12472, 12537, 12601, \
  12665, 12729, 12792, 12854, 12916, 12978, 13039, 13100, 13160, 13219, 13279, 13337, 13395, 13453, 13510, 13567, \
  13623, 13678, 13733, 13788, 13842, 13896, 13949, 14001, 14053, 14104, 14155, 14206, 14256, 14305, 14354, 14402, \
  14449, 14497, 14543, 14589, 14635, 14680, 14724, 14768, 14811, 14854, 14896, 14937, 14978, 15019, 15059, 15098, \
  15137, 15175, 15213, 15250, 15286, 15322, 15357, 15392, 15426, 15460, 15493, 15525, 15557, 15588, 15619, 15649, \
  15679, 15707, 15736, 15763, 15791, 15817, 15843, 15868, 15893, 15917, 15941, 15964, 15986, 16008, 16029, 16049, \
  16069, 16088, 16107, 16125, 16143, 16160, 16176, 16192, 16207, 16221, 16235, 16248, 16261, 16273, 16284, 16295, \
  16305, 16315, 16324, 16332, 16340, 16347, 16353, 16359, 16364, 16369, 16373, 16376, 16379, 16381, 16383, 16384,

namespace sp::fft::intpath {
namespace {

using sp::add32w;
using sp::asr32;
using sp::mul32w;
using sp::neg32w;
using sp::sub32w;

inline uint8_t* end16(const void* p) { return sp::fft::align16(const_cast<void*>(p)); }

// Low 16 bits of v as an unsigned value, halved: 0..32767.
inline int32_t low_half(int32_t v) { return static_cast<int32_t>((static_cast<uint32_t>(v) & 0xFFFFu) >> 1); }

// (a c1 + b c2) / 16384 with one rounding: high halves times the
// coefficients, scaled back by 4, plus the halved low halves rounded at bit 13.
inline int32_t qprod(int32_t a, int32_t c1, int32_t b, int32_t c2) {
  const int32_t hi = mul32w(add32w(mul32w(asr32(a, 16), c1), mul32w(asr32(b, 16), c2)), 4);
  const int32_t lo = asr32(add32w(add32w(mul32w(low_half(a), c1), mul32w(low_half(b), c2)), 4096), 13);
  return add32w(hi, lo);
}

// (a + sign b) / sqrt(2) with the exact constants 46340 (2^16 / sqrt 2) and
// 11585 (2^14 / sqrt 2); sign is +1 or -1.
inline int32_t rsqrt2_pair(int32_t a, int32_t b, int32_t sign) {
  const int32_t bh = sign > 0 ? asr32(b, 16) : neg32w(asr32(b, 16));
  const int32_t bl = sign > 0 ? low_half(b) : -low_half(b);
  const int32_t hi = mul32w(add32w(asr32(a, 16), bh), 46340);
  const int32_t lo = asr32(add32w(mul32w(add32w(low_half(a), bl), 11585), 4096), 13);
  return add32w(hi, lo);
}

// y times a twiddle entry (e0, e1, e2, e3) = (cos, sin, -sin, cos).
inline void twiddle_mul(int32_t yr, int32_t yi, const int16_t* e, int32_t* out) {
  out[0] = qprod(yr, e[0], yi, e[1]);
  out[1] = qprod(yr, e[2], yi, e[3]);
}

inline int32_t log2_exact(int32_t n) {
  int32_t k = 0;
  while ((1 << k) < n) ++k;
  return k;
}

// Q14 sine table of the order from q14, the build's own copy of the values.
inline uint8_t* sine_table(int32_t order, int16_t* out, const int16_t* q14) {
  const int32_t quarter = (1 << order) / 4;
  const int32_t stride = 1 << (10 - order);
  for (int32_t k = 0; k < quarter; ++k) out[k] = q14[k * stride];
  out[quarter] = 16384;
  return end16(out + quarter + 1);
}

inline uint8_t* twiddles_init(int32_t m, const int16_t* sine, int32_t n, int16_t* out) {
  const int32_t size = 1 << m;
  const int32_t q = size / 4;
  const int32_t s = 1 << (n - m);
  // Orders 0 and 1 would copy entries they never wrote: start from zeros.
  for (int32_t i = 0; i < 4 * size; ++i) out[i] = 0;
  for (int32_t k = 0; k < q; ++k) {
    const int16_t c = sine[s * (q - k)];
    const int16_t sn = sine[s * k];
    int16_t* e = out + 4 * k;
    e[0] = c;
    e[1] = sn;
    e[2] = static_cast<int16_t>(-sn);
    e[3] = c;
  }
  for (int32_t k = q; k < size / 2; ++k) {
    const int16_t* p = out + 4 * (k - q);
    int16_t* e = out + 4 * k;
    const int16_t c = p[0], sn = p[1];
    e[0] = static_cast<int16_t>(-sn);
    e[1] = c;
    e[2] = static_cast<int16_t>(-c);
    e[3] = static_cast<int16_t>(-sn);
  }
  for (int32_t k = size / 2; k < size; ++k) {
    const int16_t* p = out + 4 * (k - size / 2);
    int16_t* e = out + 4 * k;
    const int16_t c = p[0], sn = p[1];
    e[0] = static_cast<int16_t>(-c);
    e[1] = static_cast<int16_t>(-sn);
    e[2] = sn;
    e[3] = static_cast<int16_t>(-c);
  }
  return end16(out + 4 * size);
}

// The bit-reversal table at `where` (bitrev_init) and the twiddles of order m
// (twiddles_init) on the next 16-byte boundary; both builders are those of
// the calling build.
inline uint8_t* tables_init(SpFftSpecI16* spec, int32_t m, const int16_t* sine, int32_t n, uint8_t* where,
                            uint8_t* (*bitrev_init)(int32_t order, void* out),
                            uint8_t* (*twiddles_init)(int32_t m, const int16_t* sine, int32_t n, int16_t* out)) {
  spec->bitrev = reinterpret_cast<int32_t*>(where);
  uint8_t* tw = end16(bitrev_init(m, where));
  spec->twiddles = reinterpret_cast<int16_t*>(tw);
  return twiddles_init(m, sine, n, spec->twiddles);
}

inline void radix4(int32_t* d, int32_t mp, int32_t direction, const int16_t* tw) {
  if (mp < 2) return;
  if (mp == 2) {
    const int32_t r0 = d[0], i0 = d[1], r1 = d[2], i1 = d[3];
    d[0] = add32w(r0, r1);
    d[1] = add32w(i0, i1);
    d[2] = sub32w(r0, r1);
    d[3] = sub32w(i0, i1);
    return;
  }
  if (direction < 0) {
    // The forward transform of x(0), x(M-1), ..., x(1) is the inverse of x.
    for (int32_t k = 1, j = mp - 1; k < j; ++k, --j) {
      const int32_t r = d[2 * k], i = d[2 * k + 1];
      d[2 * k] = d[2 * j];
      d[2 * k + 1] = d[2 * j + 1];
      d[2 * j] = r;
      d[2 * j + 1] = i;
    }
  }
  for (int32_t span = mp; span > 2; span /= 4) {
    const int32_t f = mp / span;
    const int32_t q = span / 4;
    const int32_t eighth = span / 8;
    for (int32_t base = 0; base < mp; base += span) {
      for (int32_t k = 0; k < q; ++k) {
        int32_t* p0 = d + 2 * (base + k);
        int32_t* p1 = p0 + 2 * q;
        int32_t* p2 = p1 + 2 * q;
        int32_t* p3 = p2 + 2 * q;
        const int32_t s02r = add32w(p0[0], p2[0]), s02i = add32w(p0[1], p2[1]);
        const int32_t s13r = add32w(p1[0], p3[0]), s13i = add32w(p1[1], p3[1]);
        const int32_t ar = sub32w(p0[0], p2[0]), ai = sub32w(p0[1], p2[1]);
        const int32_t br = sub32w(p1[0], p3[0]), bi = sub32w(p1[1], p3[1]);
        const int32_t y2r = sub32w(s02r, s13r), y2i = sub32w(s02i, s13i);
        p0[0] = add32w(s02r, s13r);
        p0[1] = add32w(s02i, s13i);
        // y1 = a - i b, y3 = a + i b
        const int32_t y1r = add32w(ar, bi), y1i = sub32w(ai, br);
        const int32_t y3r = sub32w(ar, bi), y3i = add32w(ai, br);
        if (k == 0) {
          p1[0] = y2r;
          p1[1] = y2i;
          p2[0] = y1r;
          p2[1] = y1i;
          p3[0] = y3r;
          p3[1] = y3i;
        } else if (k == eighth) {
          // pi/4: y2 times -i; y1 and y3 by the exact 1/sqrt(2) constants.
          p1[0] = y2i;
          p1[1] = neg32w(y2r);
          const int32_t P1 = add32w(ai, bi), Q1 = sub32w(ar, br);
          const int32_t R1 = sub32w(ai, bi), S1 = sub32w(neg32w(ar), br);
          p2[0] = rsqrt2_pair(P1, Q1, +1);
          p2[1] = rsqrt2_pair(R1, S1, +1);
          p3[0] = rsqrt2_pair(P1, Q1, -1);
          p3[1] = rsqrt2_pair(S1, R1, -1);
        } else {
          int32_t t[2];
          twiddle_mul(y2r, y2i, tw + 4 * (2 * k * f), t);
          p1[0] = t[0];
          p1[1] = t[1];
          twiddle_mul(y1r, y1i, tw + 4 * (k * f), t);
          p2[0] = t[0];
          p2[1] = t[1];
          twiddle_mul(y3r, y3i, tw + 4 * (3 * k * f), t);
          p3[0] = t[0];
          p3[1] = t[1];
        }
      }
    }
  }
  if (log2_exact(mp) & 1) {
    for (int32_t k = 0; k < mp; k += 2) {
      int32_t* p = d + 2 * k;
      const int32_t r0 = p[0], i0 = p[1], r1 = p[2], i1 = p[3];
      p[0] = add32w(r0, r1);
      p[1] = add32w(i0, i1);
      p[2] = sub32w(r0, r1);
      p[3] = sub32w(i0, i1);
    }
  }
}

inline void real_split(int32_t* d, int32_t mp, const int16_t* table) {
  for (int32_t k = 1; k < mp / 2; ++k) {
    int32_t* zk = d + 2 * k;
    int32_t* zm = d + 2 * (mp - k);
    const int32_t g = zk[0], h = zk[1], e = zm[0], f = zm[1];
    const int16_t* w = table + 4 * k;  // (cos, sin, -sin, cos)
    const int32_t u_ = asr32(sub32w(g, e), 1);
    const int32_t v_ = neg32w(asr32(add32w(f, h), 1));
    const int32_t t = qprod(u_, w[1], v_, w[0]);
    const int32_t q = qprod(u_, w[0], v_, w[2]);
    const int32_t s = asr32(add32w(e, g), 1);
    const int32_t u = asr32(sub32w(h, f), 1);
    zk[0] = sub32w(s, t);
    zk[1] = sub32w(u, q);
    zm[0] = add32w(s, t);
    zm[1] = sub32w(neg32w(q), u);
  }
  if (mp >= 2) d[2 * (mp / 2) + 1] = neg32w(d[2 * (mp / 2) + 1]);
}

inline void real_merge(int32_t* d, int32_t mp, const int16_t* table) {
  for (int32_t k = 1; k < mp / 2; ++k) {
    int32_t* xk = d + 2 * k;
    int32_t* xm = d + 2 * (mp - k);
    const int32_t f = xk[0], h = xk[1], g = xm[0], l = xm[1];
    const int16_t* w = table + 4 * k;
    const int32_t T = sub32w(f, g), R = add32w(h, l);
    const int32_t U = qprod(neg32w(T), w[1], neg32w(R), w[0]);
    const int32_t V = qprod(T, w[0], R, w[2]);
    const int32_t sum = add32w(f, g), dif = sub32w(h, l);
    xk[0] = sub32w(sum, U);
    xk[1] = sub32w(V, dif);
    xm[0] = add32w(sum, U);
    xm[1] = add32w(dif, V);
  }
  if (mp >= 2) {
    int32_t* mid = d + 2 * (mp / 2);
    mid[0] = mul32w(mid[0], 2);
    mid[1] = mul32w(neg32w(mid[1]), 2);
  }
}

inline void widen_shift(const int16_t* src, int32_t* dst, int32_t count, int32_t shift) {
  for (int32_t i = 0; i < count; ++i) dst[i] = sp::shl32w(src[i], shift);
}

inline void narrow_shift(const int32_t* src, int16_t* dst, int32_t count, int32_t shift) {
  if (shift > 0) {
    // Exact in 64 bits: the 32-bit form would wrap for values near the top.
    // From 33 on every int32 rounds to 0.
    const int32_t s = shift > 33 ? 33 : shift;
    const int64_t half = static_cast<int64_t>(1) << (s - 1);
    for (int32_t i = 0; i < count; ++i) dst[i] = sp::sat16((static_cast<int64_t>(src[i]) + half) >> s);
  } else if (shift == 0) {
    for (int32_t i = 0; i < count; ++i) dst[i] = sp::sat16(src[i]);
  } else {
    // Any nonzero value shifted 16 or more places saturates.
    const int32_t t = shift < -16 ? 16 : -shift;
    for (int32_t i = 0; i < count; ++i) dst[i] = sp::sat16(static_cast<int64_t>(src[i]) * (int64_t{1} << t));
  }
}

inline void scale_rsqrt2(int32_t* data, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t v = data[i];
    const int32_t hi = mul32w(mul32w(asr32(v, 16), 23170), 2);
    const int32_t lo = static_cast<int32_t>(((static_cast<uint32_t>(v) & 0xFFFFu) * 23170u) >> 15);
    data[i] = add32w(hi, lo);
  }
}

inline void interleave(int16_t* dst, const int16_t* re, const int16_t* im, int32_t order) {
  const int32_t n = 1 << order;
  for (int32_t i = 0; i < n; ++i) {
    dst[2 * i] = re[i];
    dst[2 * i + 1] = im[i];
  }
}

inline void deinterleave(const int16_t* src, int16_t* re, int16_t* im, int32_t order) {
  const int32_t n = 1 << order;
  for (int32_t i = 0; i < n; ++i) {
    re[i] = src[2 * i];
    im[i] = src[2 * i + 1];
  }
}

}  // namespace
}  // namespace sp::fft::intpath

#endif  // SP_FFT_FFT_INT_PATH_IMPL_H
