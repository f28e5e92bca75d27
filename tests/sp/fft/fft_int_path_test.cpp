// Integer path of the 16-bit transforms: tables, kernels and the whole path
// compared bit for bit with a plain reference model of its arithmetic, and
// with a long-double DFT within the error Q14 twiddles allow.
#include "sp/fft/fft_int_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/dft_oracle.h"
#include "common/test_data.h"
#include "sp/fft/fft_i16.h"

namespace {

// ---- Reference model ---------------------------------------------------------
// Values are held in int64; every step that wraps in 32 bits goes through w().
// Shifts are floor divisions; twiddles come straight from long-double trig.
namespace ref {

// Keeps the low 32 bits and reads them as two's complement, so the model wraps the way 32-bit
// integer sums do. For example, w(0x80000000) gives -2147483648 and w(2^32 + 5) gives 5.
int64_t w(int64_t v) {
  const uint64_t u = static_cast<uint64_t>(v) & 0xFFFFFFFFull;
  return u >= 0x80000000ull ? static_cast<int64_t>(u) - 0x100000000ll : static_cast<int64_t>(u);
}
// C++ division truncates toward zero, so a negative quotient that is not exact is stepped down by
// one. For example, fdiv(-3, 2) starts as -1 with remainder -1 and becomes -2.
int64_t fdiv(int64_t v, int64_t d) {  // floor(v / d), d > 0
  int64_t q = v / d;
  if ((v % d) != 0 && v < 0) --q;
  return q;
}
// hi is the signed upper half of a value. lo2 is the lower 16 bits, which lie in [0, 65535],
// halved by truncation to [0, 32767]. For v = -1, hi is -1, the lower half is 65535 and lo2 is
// 32767.
int64_t hi(int64_t v) { return fdiv(v, 65536); }
int64_t lo2(int64_t v) { return (v - hi(v) * 65536) / 2; }

const long double kTwoPi = 6.283185307179586476925286766559L;
// The angle is k/n of a full turn, and the result is rounded to nearest in Q14 (halves away from
// zero). For example, q14cos(1, 8) = llround(16384 * 0.7071...) = 11585.
int64_t q14cos(int64_t k, int64_t n) { return std::llround(16384.0L * std::cos(kTwoPi * k / n)); }
int64_t q14sin(int64_t k, int64_t n) { return std::llround(16384.0L * std::sin(kTwoPi * k / n)); }

// Computes a*c1 + b*c2 with Q14 coefficients, one half at a time. A high half stands for hi *
// 65536, and 65536 / 16384 is 4, so that part is exact. A halved low half is divided by 8192, with
// 4096 added before the floor so it rounds. For a = 65536, c1 = 16384 and b = 0, this gives 4 *
// 16384 + fdiv(4096, 8192) = 65536.
int64_t prod(int64_t a, int64_t c1, int64_t b, int64_t c2) {
  return w(4 * (hi(a) * c1 + hi(b) * c2) + fdiv(lo2(a) * c1 + lo2(b) * c2 + 4096, 8192));
}
// (a + sign*b) / sqrt 2, with the high and low halves of a and b combined separately before the
// add. 46340 is 4 * 11585, so the high halves use the same Q14 constant as the low halves.
int64_t rs2(int64_t a, int64_t b, int sign) {
  return w((hi(a) + sign * hi(b)) * 46340 + fdiv((lo2(a) + sign * lo2(b)) * 11585 + 4096, 8192));
}

// A complex pair held wide, so the model can add freely and wrap only through w().
struct C {
  int64_t re = 0, im = 0;
};

// y (cos t - i sin t) at angle index k of n.
C rot(C y, int64_t k, int64_t n) {
  // Multiplies by the conjugate twiddle: re = re*c + im*s and im = im*c - re*s, each through
  // prod's Q14 rounding.
  const int64_t c = q14cos(k, n), s = q14sin(k, n);
  return {prod(y.re, c, y.im, s), prod(y.re, -s, y.im, c)};
}

// Decimation in frequency on x[off .. off+len), result in bit-reversed order.
void dif(std::vector<C>& x, size_t off, size_t len) {
  // Lengths 0 and 1 are left as they are, and length 2 is a plain sum-and-difference butterfly. A
  // power-of-two length reaches 2 or 1 through the quarters. For example, 8 splits into four
  // blocks of 2, and 16 into four blocks of 4 and then of 1.
  if (len < 2) return;
  if (len == 2) {
    const C a = x[off], b = x[off + 1];
    x[off] = {w(a.re + b.re), w(a.im + b.im)};
    x[off + 1] = {w(a.re - b.re), w(a.im - b.im)};
    return;
  }
  // Each k combines four inputs spaced q apart. a and b are the differences across half the block.
  // y1 = a - i*b and y3 = a + i*b, written as a swap of b's parts with a sign change.
  const size_t q = len / 4;
  for (size_t k = 0; k < q; ++k) {
    const C x0 = x[off + k], x1 = x[off + k + q], x2 = x[off + k + 2 * q], x3 = x[off + k + 3 * q];
    const C a = {w(x0.re - x2.re), w(x0.im - x2.im)}, b = {w(x1.re - x3.re), w(x1.im - x3.im)};
    const C s02 = {w(x0.re + x2.re), w(x0.im + x2.im)}, s13 = {w(x1.re + x3.re), w(x1.im + x3.im)};
    const C y2 = {w(s02.re - s13.re), w(s02.im - s13.im)};
    const C y1 = {w(a.re + b.im), w(a.im - b.re)};
    const C y3 = {w(a.re - b.im), w(a.im + b.re)};
    x[off + k] = {w(s02.re + s13.re), w(s02.im + s13.im)};
    // Writing y2 at +q and y1 at +2q puts the sub-blocks in bit-reversed order: blocks 0, 1, 2 and
    // 3 end up holding bins 4j, 4j+2, 4j+1 and 4j+3. When k is 0 every twiddle is 1, so nothing is
    // rotated or rounded.
    if (k == 0) {
      x[off + k + q] = y2, x[off + k + 2 * q] = y1, x[off + k + 3 * q] = y3;
    } else if (8 * k == len) {
      const int64_t p1 = w(a.im + b.im), q1 = w(a.re - b.re), r1 = w(a.im - b.im), s1 = w(-a.re - b.re);
      x[off + k + q] = {y2.im, w(-y2.re)};
      x[off + k + 2 * q] = {rs2(p1, q1, 1), rs2(r1, s1, 1)};
      x[off + k + 3 * q] = {rs2(p1, q1, -1), rs2(s1, r1, -1)};
    } else {
      // The general case uses angle indices 2k, k and 3k of len, which match the bins the three
      // blocks hold.
      x[off + k + q] = rot(y2, 2 * k, static_cast<int64_t>(len));
      x[off + k + 2 * q] = rot(y1, k, static_cast<int64_t>(len));
      x[off + k + 3 * q] = rot(y3, 3 * k, static_cast<int64_t>(len));
    }
  }
  // Each quarter is then transformed in place. The quarters are independent, so their order does
  // not matter.
  for (size_t b = 0; b < 4; ++b) dif(x, off + b * q, q);
}

void kernel(std::vector<C>& x, int dir) {
  const size_t n = x.size();
  // Reversing indices 1..n-1 (x[k] takes x[n-k]) turns the forward transform into the inverse one
  // without any scaling. At n = 2 the reversal changes nothing, which is why the two-point kernel
  // ignores direction.
  if (dir < 0 && n > 2) {
    std::vector<C> r(n);
    r[0] = x[0];
    for (size_t k = 1; k < n; ++k) r[k] = x[n - k];
    x = r;
  }
  dif(x, 0, n);
}

// Reverses the low bits of i. With 3 bits, 1 becomes 4 and 6 (binary 110) becomes 3 (binary 011).
size_t bitrev(size_t i, int bits) {
  size_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
  return r;
}
std::vector<C> permute(const std::vector<C>& x) {
  int bits = 0;
  while ((size_t{1} << bits) < x.size()) ++bits;
  std::vector<C> y(x.size());
  // Bit reversal is its own inverse, so scattering element i to bitrev(i) turns the bit-reversed
  // kernel output into natural order. A size of 1 gives bits = 0 and a plain copy.
  for (size_t i = 0; i < x.size(); ++i) y[bitrev(i, bits)] = x[i];
  return y;
}

// z holds the natural-order DFT of m packed pairs of a real signal of length n = 2m. Each step
// reads bins k and m-k together and writes both back, so the pairs never overlap. The halvings
// through fdiv are the factors of 1/2 in the even and odd parts.
void split(std::vector<C>& z) {
  const int64_t m = static_cast<int64_t>(z.size()), n = 2 * m;
  for (int64_t k = 1; k < m / 2; ++k) {
    const int64_t g = z[k].re, h = z[k].im, e = z[m - k].re, f = z[m - k].im;
    const int64_t c = q14cos(k, n), s = q14sin(k, n);
    const int64_t u1 = fdiv(w(g - e), 2), v1 = -fdiv(w(f + h), 2);
    const int64_t t = prod(u1, s, v1, c), q = prod(u1, c, v1, -s);
    const int64_t sm = fdiv(w(e + g), 2), u = fdiv(w(h - f), 2);
    z[k] = {w(sm - t), w(u - q)};
    z[m - k] = {w(sm + t), w(-q - u)};
  }
  // For bin m/2, the twiddle of angle m/2 of 2m is -i, which reduces the result to the conjugate.
  // With m = 1, m/2 would be bin 0, and bin 0 is packed separately.
  if (m >= 2) z[m / 2].im = w(-z[m / 2].im);
}

// Rebuilds packed-pair bins from a spectrum for the inverse real transform, again pair by pair
// with Q14 twiddles of 2m. Unlike split, nothing is halved here.
void merge(std::vector<C>& x) {
  const int64_t m = static_cast<int64_t>(x.size()), n = 2 * m;
  for (int64_t k = 1; k < m / 2; ++k) {
    const int64_t f = x[k].re, h = x[k].im, g = x[m - k].re, l = x[m - k].im;
    const int64_t c = q14cos(k, n), s = q14sin(k, n);
    const int64_t t = w(f - g), r = w(h + l);
    const int64_t u = prod(w(-t), s, w(-r), c), v = prod(t, c, r, -s);
    x[k] = {w(f + g - u), w(v - w(h - l))};
    x[m - k] = {w(f + g + u), w(w(h - l) + v)};
  }
  // The middle bin is conjugated and doubled. This matches the unhalved sum and difference that
  // real_inv puts into bin 0.
  if (m >= 2) x[m / 2] = {w(2 * x[m / 2].re), w(-2 * x[m / 2].im)};
}

// Computes v * 23170 / 32768 without overflow. The high half contributes hi * 65536 * 23170 /
// 32768 = 2 * hi * 23170 exactly, and the low half is floored. For example, 65536 gives 46340.
int64_t rsqrt2(int64_t v) { return w(2 * hi(v) * 23170 + fdiv((v - hi(v) * 65536) * 23170, 32768)); }

// Narrowing: v / 2^s rounded half up (s > 0) or v * 2^-s, then saturated.
int16_t narrow(int64_t v, int64_t s) {
  // The work is done in 128 bits, so v + d/2 and large left shifts cannot overflow.
  __int128 r;
  if (s > 0) {
    // Above a shift of 100, v + 2^100 lies strictly between 0 and 2^101 for any int64 v, so the
    // floor is always 0.
    if (s > 100) return 0;
    const __int128 d = static_cast<__int128>(1) << s;
    // Adding half the divisor and then taking the floor rounds half up. -3 >> 1 gives floor(-2 /
    // 2) = -1, and 3 >> 1 gives 4 / 2 = 2.
    __int128 num = static_cast<__int128>(v) + d / 2;
    r = num / d;
    if (num % d != 0 && num < 0) --r;
  } else {
    // Past 2^48 every nonzero value has saturated; a larger factor could
    // overflow 128 bits.
    r = static_cast<__int128>(v) * (static_cast<__int128>(1) << (-s > 48 ? 48 : -s));
  }
  return static_cast<int16_t>(r > 32767 ? 32767 : (r < -32768 ? -32768 : r));
}

// Right shifts are applied on the forward and inverse directions, and odd requests one extra
// 1/sqrt 2 step.
struct Scaling {
  int fwd, inv, odd;
};
// Flag 1 divides the forward transform by N = 2^order, and flag 2 divides the inverse. Flag 4
// splits sqrt N across both directions. Order 5 gives shifts of 2 and 2 plus the 1/sqrt 2 step, so
// each direction is scaled by 4*sqrt 2 = sqrt 32. Any other flag, such as 8, leaves both
// directions unscaled.
Scaling scaling(int flag, int order) {
  switch (flag) {
    case 1: return {order, 0, 0};
    case 2: return {0, order, 0};
    case 4: return {order / 2, order / 2, order & 1};
    default: return {0, 0, 0};
  }
}

// count pairs of in, widened by 2^g.
std::vector<C> widen_pairs(const std::vector<int16_t>& in, size_t count, int g) {
  // Reads 2*count values from in. Multiplying by 2^g, rather than shifting, keeps negative inputs
  // well defined.
  std::vector<C> x(count);
  for (size_t i = 0; i < count; ++i) x[i] = {w(int64_t{in[2 * i]} * (1 << g)), w(int64_t{in[2 * i + 1]} * (1 << g))};
  return x;
}

// Every pair narrowed by s, interleaved.
std::vector<int16_t> narrow_pairs(const std::vector<C>& x, int64_t s) {
  std::vector<int16_t> out(2 * x.size());
  for (size_t i = 0; i < x.size(); ++i) out[2 * i] = narrow(x[i].re, s), out[2 * i + 1] = narrow(x[i].im, s);
  return out;
}

// The 1/sqrt 2 step of an odd order under flag 4.
void scale_odd(std::vector<C>& x, const Scaling& sc) {
  // This step acts on each element separately, so it gives the same result before or after
  // permute.
  if (sc.odd)
    for (auto& c : x) c = {rsqrt2(c.re), rsqrt2(c.im)};
}

// Complex transform of n = 2^order interleaved int16 pairs.
std::vector<int16_t> complex_xform(const std::vector<int16_t>& in, int order, int flag, int dir, int32_t sf) {
  // g = 15 - order leaves room for growth. A full-scale input of 2^15 becomes 2^(30-order), and
  // N-fold growth brings it to at most 2^30.
  const size_t n = size_t{1} << order;
  const int g = 15 - order;
  std::vector<C> x = widen_pairs(in, n, g);
  kernel(x, dir);
  const Scaling sc = scaling(flag, order);
  scale_odd(x, sc);
  x = permute(x);
  // The final shift removes the widening g together with the scaling and sf. For order 3, flag 1,
  // sf 0 and dir 1, that is 12 + 3 = 15.
  return narrow_pairs(x, int64_t{sf} + (dir > 0 ? sc.fwd : sc.inv) + g);
}

// Real forward transform to pk2.
std::vector<int16_t> real_fwd(const std::vector<int16_t>& in, int order, int flag, int32_t sf) {
  // N reals are read as m = N/2 complex pairs. g = 16 - order equals 15 - log2 m, so the m-point
  // kernel has the same headroom as the complex path.
  const size_t m = (size_t{1} << order) / 2;
  const int g = 16 - order;
  std::vector<C> z = widen_pairs(in, m, g);
  if (m > 1) {
    kernel(z, 1);
    z = permute(z);
    split(z);
  }
  // The real parts give X(0) = Z0.re + Z0.im and X(N/2) = Z0.re - Z0.im. Both are real and share
  // the first pair. For order 1 (m = 1) this is the entire transform.
  z[0] = {w(z[0].re + z[0].im), w(z[0].re - z[0].im)};
  const Scaling sc = scaling(flag, order);
  scale_odd(z, sc);
  return narrow_pairs(z, int64_t{sf} + sc.fwd + g);
}

// Real inverse transform from pk2.
std::vector<int16_t> real_inv(const std::vector<int16_t>& in, int order, int flag, int32_t sf) {
  const size_t m = (size_t{1} << order) / 2;
  const int g = 16 - order;
  std::vector<C> x = widen_pairs(in, m, g);
  // Undoes the bin-0 packing before merge. Without halving, this is twice the first packed pair.
  x[0] = {w(x[0].re + x[0].im), w(x[0].re - x[0].im)};
  if (m > 1) {
    merge(x);
    // The kernel runs in the forward direction here, without index reversal. The result is
    // permuted to natural order only after the 1/sqrt 2 step.
    kernel(x, 1);
  }
  const Scaling sc = scaling(flag, order);
  scale_odd(x, sc);
  x = permute(x);
  return narrow_pairs(x, int64_t{sf} + sc.inv + g);
}

}  // namespace ref

std::vector<int16_t> random_i16(td::Rng& r, size_t n) { return td::random_vector<int16_t>(r, n, 0.25); }

// Inputs that push the 32-bit sums to their limits: full-scale constants,
// alternating extremes, and a chirp of extremes.
std::vector<std::vector<int16_t>> extreme_inputs(size_t n) {
  // Each vector has n scalars; for complex inputs these are n/2 interleaved pairs. The last
  // pattern keeps even positions at -32768 and flips odd positions every pair. For n = 8 it reads
  // -32768, -32768, -32768, 32767, -32768, -32768, -32768, 32767.
  std::vector<std::vector<int16_t>> v;
  v.push_back(std::vector<int16_t>(n, -32768));
  v.push_back(std::vector<int16_t>(n, 32767));
  std::vector<int16_t> alt(n), quad(n), pairs(n);
  for (size_t i = 0; i < n; ++i) {
    alt[i] = (i & 1) ? -32768 : 32767;
    quad[i] = ((i / 2) & 1) ? -32768 : 32767;
    pairs[i] = (i & 1) ? static_cast<int16_t>(((i / 2) & 1) ? 32767 : -32768) : -32768;
  }
  v.push_back(alt);
  v.push_back(quad);
  v.push_back(pairs);
  return v;
}

// ---- Tables ------------------------------------------------------------------

TEST(FftIntTables, SineQ14TableIsRoundedSine) {
  // The table holds 256 entries, the first quarter of a 1024-point sine in Q14. Entry 255 already
  // rounds to 16384.
  for (int k = 0; k < 256; ++k)
    ASSERT_EQ(SpSineQ14Table[k], std::llround(16384.0L * std::sin(ref::kTwoPi * k / 1024))) << k;
  EXPECT_EQ(SpSineQ14Table[1], 101);
  EXPECT_EQ(SpSineQ14Table[128], 11585);
  EXPECT_EQ(SpSineQ14Table[255], 16384);
}

TEST(FftIntTables, SineTableOfOrderSamplesTheQ14Table) {
  // For order 8 (N = 256) the table takes every fourth entry of the 1024-point quarter, 64 of
  // them, plus the endpoint sin(pi/2) at index 64. The returned end is rounded up to a 16-byte
  // boundary. For orders 2..10 this buffer holds up to 257 entries.
  alignas(16) int16_t t[300];
  uint8_t* end = sp_fft_sine_table_i16(8, t);
  for (int k = 0; k < 64; ++k) ASSERT_EQ(t[k], SpSineQ14Table[4 * k]);
  EXPECT_EQ(t[64], 16384);
  EXPECT_EQ(end, reinterpret_cast<uint8_t*>(t) + 144);  // 65 entries, 130 bytes, up to 16
  for (int order = 2; order <= 10; ++order) {
    sp_fft_sine_table_i16(order, t);
    const int q = (1 << order) / 4;
    for (int k = 0; k <= q; ++k) ASSERT_EQ(t[k], ref::q14sin(k, 1 << order)) << order << " " << k;
  }
}

TEST(FftIntTables, TwiddlesAreQ14CosSin) {
  alignas(16) int16_t sine[80];
  alignas(16) int16_t tw[4 * 256 + 8];
  sp_fft_sine_table_i16(2, sine);
  sp_fft_twiddles_init_i16(2, sine, 2, tw);
  // Each angle k gets four entries, c, s, -s and c. For order 2, k = 1 is a quarter turn, so its
  // entries are 0, 16384, -16384 and 0.
  const int16_t order2[16] = {16384, 0, 0, 16384, 0, 16384, -16384, 0, -16384, 0, 0, -16384, 0, -16384, 16384, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(tw[i], order2[i]) << i;
  // Every order read from a finer sine table, as the real spec does.
  for (int n = 2; n <= 8; ++n) {
    sp_fft_sine_table_i16(n, sine);
    // Each order m is built from an order-n sine table with m at most n. The end pointer advances
    // by 8 bytes (four int16 entries) per angle.
    for (int m = n - 1; m <= n; ++m) {
      if (m < 2) continue;
      uint8_t* end = sp_fft_twiddles_init_i16(m, sine, n, tw);
      EXPECT_EQ(end, reinterpret_cast<uint8_t*>(tw) + 8 * (1 << m));
      for (int k = 0; k < (1 << m); ++k) {
        const int64_t c = ref::q14cos(k, 1 << m), s = ref::q14sin(k, 1 << m);
        ASSERT_EQ(tw[4 * k], c) << n << " " << m << " " << k;
        ASSERT_EQ(tw[4 * k + 1], s);
        ASSERT_EQ(tw[4 * k + 2], -s);
        ASSERT_EQ(tw[4 * k + 3], c);
      }
    }
  }
  // Orders 0 and 1 hold zeros rather than copies of unwritten entries.
  for (int i = 0; i < 8; ++i) tw[i] = 0x5555;
  // The prefill 0x5555 shows whether order 1 writes all 8 entries, and every one must be 0.
  sp_fft_twiddles_init_i16(1, sine, 8, tw);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tw[i], 0);
}

// ---- Element-wise steps --------------------------------------------------------

TEST(FftIntSteps, NarrowRoundsHalfUpAndSaturates) {
  struct Case {
    int32_t v, shift;
    int16_t want;
  };
  // A negative shift is a left shift followed by saturation, so even INT32_MIN as a shift only
  // saturates nonzero values and leaves 0 at 0. As a check of the rounding, INT32_MAX >> 17 is
  // floor((2^31 - 1 + 2^16) / 2^17) = 16384, and INT32_MIN >> 31 is floor(-0.5) = -1.
  const Case cases[] = {
      {3, 1, 2},          {-3, 1, -1},        {65535, 1, 32767},  {1, 1, 1},           {-1, 1, 0},
      {20000, -1, 32767}, {-20000, -1, -32768}, {-1, -15, -32768}, {1, -15, 32767},     {-16384, -1, -32768},
      {0, -40, 0},        {-1, -16, -32768},  {1, INT32_MIN, 32767}, {-5, INT32_MIN, -32768},
      // The 32-bit form of the rounding would wrap here and flip the sign.
      {INT32_MAX, 1, 32767}, {INT32_MAX, 16, 32767}, {INT32_MAX, 17, 16384},
      {INT32_MIN, 31, -1}, {INT32_MAX, 31, 1}, {INT32_MAX, 32, 0}, {INT32_MIN, 32, 0},
      {INT32_MIN, INT32_MAX, 0}, {-32768, 0, -32768}, {40000, 0, 32767}};
  for (const Case& c : cases) {
    // The prefill shows whether the output was written at all.
    int16_t out = 0x5555;
    sp_narrow_shift_i32_i16(&c.v, &out, 1, c.shift);
    EXPECT_EQ(out, c.want) << c.v << " >> " << c.shift;
  }
  td::Rng r(11);
  for (int i = 0; i < 20000; ++i) {
    const int32_t v = td::random_scalar<int32_t>(r);
    // Shifts from -40 to 70 cover left saturation, normal rounding, and shifts past 32 where any
    // int32 rounds to 0.
    const int32_t s = static_cast<int32_t>(r.range(-40, 70));
    int16_t out;
    sp_narrow_shift_i32_i16(&v, &out, 1, s);
    ASSERT_EQ(out, ref::narrow(v, s)) << v << " " << s;
  }
}

TEST(FftIntSteps, Rsqrt2AndWideningAndInterleave) {
  // 65536 splits into a high half of 1 and a low half of 0, so the result is exactly 2 * 23170.
  int32_t v = 65536;
  sp_scale_rsqrt2_i32(&v, 1);
  EXPECT_EQ(v, 46340);
  td::Rng r(12);
  for (int i = 0; i < 20000; ++i) {
    const int32_t x = td::random_scalar<int32_t>(r);
    int32_t y = x;
    sp_scale_rsqrt2_i32(&y, 1);
    ASSERT_EQ(y, ref::rsqrt2(x)) << x;
    // 23170/32768 is 1/sqrt(2) to 1.5e-5.
    ASSERT_NEAR(static_cast<double>(y), x / std::sqrt(2.0), std::fabs(x) * 2e-5 + 2) << x;
  }
  const int16_t src[4] = {-32768, 32767, -1, 1};
  int32_t wide[4];
  // A widening shift of 15 puts -32768 at -2^30, the far end of the range the kernels assume.
  sp_widen_shift_i16_i32(src, wide, 4, 15);
  EXPECT_EQ(wide[0], -(1 << 30));
  EXPECT_EQ(wide[1], 32767 << 15);
  EXPECT_EQ(wide[2], -(1 << 15));
  EXPECT_EQ(wide[3], 1 << 15);

  const std::vector<int16_t> re = random_i16(r, 8), im = random_i16(r, 8);
  int16_t pairs[16], re2[8], im2[8];
  // A count argument of 3 covers the 8 pairs the loops check.
  sp_interleave_i16(pairs, re.data(), im.data(), 3);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(pairs[2 * i] == re[i] && pairs[2 * i + 1] == im[i]);
  sp_deinterleave_i16(pairs, re2, im2, 3);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(re2[i] == re[i] && im2[i] == im[i]);
}

// ---- Kernels -------------------------------------------------------------------

struct Tables {
  // The sizes fit order 8. Its sine table takes 65 entries rounded up to 72, and its twiddles take
  // 4 * 256 entries.
  alignas(16) int16_t sine[80];
  alignas(16) int16_t tw[4 * 256];
  alignas(16) int16_t split[4 * 256];
};
// The kernel twiddles are of order m and the split twiddles of order n. Both read the same order-n
// sine table, so m must not exceed n.
void make_tables(Tables& t, int m, int n) {
  sp_fft_sine_table_i16(n, t.sine);
  sp_fft_twiddles_init_i16(m, t.sine, n, t.tw);
  sp_fft_twiddles_init_i16(n, t.sine, n, t.split);
}

std::vector<ref::C> to_ref(const std::vector<int32_t>& v) {
  std::vector<ref::C> c(v.size() / 2);
  for (size_t i = 0; i < c.size(); ++i) c[i] = {v[2 * i], v[2 * i + 1]};
  return c;
}
::testing::AssertionResult same(const std::vector<int32_t>& got, const std::vector<ref::C>& want) {
  // Stops at the first differing pair and reports both values. Only want.size() pairs are
  // compared.
  for (size_t i = 0; i < want.size(); ++i)
    if (got[2 * i] != want[i].re || got[2 * i + 1] != want[i].im)
      return ::testing::AssertionFailure() << "pair " << i << ": (" << got[2 * i] << ", " << got[2 * i + 1]
                                           << ") want (" << want[i].re << ", " << want[i].im << ")";
  return ::testing::AssertionSuccess();
}

TEST(FftIntKernel, MatchesReferenceBitForBit) {
  td::Rng r(21);
  Tables t;
  for (int m = 1; m <= 8; ++m) {
    const size_t n = size_t{1} << m;
    make_tables(t, m, m);
    for (int dir : {1, -1}) {
      for (int trial = 0; trial < 6; ++trial) {
        std::vector<int32_t> x(2 * n);
        // Small values, full-range values (wrapping), and extremes.
        for (auto& v : x) {
          // The first two trials stay within ±2^20, where nothing wraps. Full-range values make
          // the 32-bit sums wrap, and the reference follows them through w().
          v = trial < 2 ? static_cast<int32_t>(r.range(-(1 << 20), 1 << 20)) : td::random_scalar<int32_t>(r);
        }
        std::vector<ref::C> want = to_ref(x);
        ref::kernel(want, dir);
        // The kernel works in place and leaves bit-reversed order, which is compared directly with
        // the reference's own dif order.
        sp_fft_radix4_i16(x.data(), static_cast<int32_t>(n), dir, t.tw);
        ASSERT_TRUE(same(x, want)) << "M " << n << " dir " << dir << " trial " << trial;
      }
    }
  }
}

TEST(FftIntKernel, TwoPointsIgnoreDirection) {
  int32_t a[4] = {5, -7, 100, 3}, b[4] = {5, -7, 100, 3};
  // A two-point kernel needs no twiddles. (5, -7) and (100, 3) give the sum (105, -4) and the
  // difference (-95, -10) in either direction.
  sp_fft_radix4_i16(a, 2, 1, nullptr);
  sp_fft_radix4_i16(b, 2, -1, nullptr);
  const int32_t want[4] = {105, -4, -95, -10};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(a[i] == want[i] && b[i] == want[i]) << i;
}

// The kernel is a DFT: bit-reverse its result and compare with the oracle.
TEST(FftIntKernel, ComputesTheDft) {
  td::Rng r(22);
  Tables t;
  for (int m = 2; m <= 8; ++m) {
    const size_t n = size_t{1} << m;
    make_tables(t, m, m);
    for (int dir : {1, -1}) {
      std::vector<int32_t> x(2 * n);
      // Inputs are widened by 2^(15-m) as in the full path, so nothing wraps and the comparison
      // measures only rounding.
      for (auto& v : x) v = static_cast<int32_t>(r.range(-32768, 32767)) * (1 << (15 - m));
      // The kernel's direction dir corresponds to the oracle's exponent sign -dir.
      const auto want = oracle::interleave(oracle::dft(oracle::from_interleaved(x.data(), n), -dir));
      sp_fft_radix4_i16(x.data(), static_cast<int32_t>(n), dir, t.tw);
      const auto nat = ref::permute(to_ref(x));
      std::vector<int32_t> got(2 * n);
      for (size_t i = 0; i < n; ++i) got[2 * i] = static_cast<int32_t>(nat[i].re), got[2 * i + 1] = static_cast<int32_t>(nat[i].im);
      // Q14 twiddles: about 2^-14 relative per stage.
      EXPECT_LT(oracle::rel_error(got.data(), want), 2e-4 * m) << "M " << n << " dir " << dir;
    }
  }
}

TEST(FftIntKernel, SplitAndMergeMatchReference) {
  td::Rng r(23);
  Tables t;
  for (int n = 2; n <= 8; ++n) {
    const size_t m = size_t{1} << (n - 1);
    // Split and merge on m pairs use twiddles of 2m = 2^n, while the kernel tables are of order
    // n-1. Split is called with 1 and merge with -1.
    make_tables(t, n - 1, n);
    for (int trial = 0; trial < 4; ++trial) {
      std::vector<int32_t> x(2 * m);
      for (auto& v : x) v = td::random_scalar<int32_t>(r);
      std::vector<ref::C> want = to_ref(x);
      ref::split(want);
      std::vector<int32_t> y = x;
      sp_fft_real_split_i16(y.data(), static_cast<int32_t>(m), 1, t.split);
      ASSERT_TRUE(same(y, want)) << "split N " << 2 * m;
      want = to_ref(x);
      ref::merge(want);
      y = x;
      sp_fft_real_merge_i16(y.data(), static_cast<int32_t>(m), -1, t.split);
      ASSERT_TRUE(same(y, want)) << "merge N " << 2 * m;
    }
  }
}

// ---- The whole integer path through the 16-bit transforms ------------------------

struct IntSpec {
  SpFftSpecI16* spec = nullptr;
  std::vector<uint8_t> work;
  // The split kind is created with a fast hint and the others with none. float_path must come out
  // 0 either way, so the integer path is the one tested.
  IntSpec(int kind, int order, int flag) {
    SpStatus st = kind == SP_FFT_KIND_CI16        ? sp_fft_init_alloc_ci16(&spec, order, flag, SP_HINT_NONE)
                  : kind == SP_FFT_KIND_SPLIT_I16 ? sp_fft_init_alloc_split_i16(&spec, order, flag, SP_HINT_FAST)
                                                  : sp_fft_init_alloc_real_i16(&spec, order, flag, SP_HINT_NONE);
    EXPECT_EQ(st, SP_OK);
    int32_t bytes = 0;
    // The ci16 size query runs for every kind, and the split and real queries then overwrite bytes
    // for their own kinds.
    sp_fft_get_bufsize_ci16(spec, &bytes);
    if (kind == SP_FFT_KIND_SPLIT_I16) sp_fft_get_bufsize_split_i16(spec, &bytes);
    if (kind == SP_FFT_KIND_REAL_I16) sp_fft_get_bufsize_real_i16(spec, &bytes);
    // One extra byte lets w() point one past the start and still have bytes usable bytes.
    work.assign(static_cast<size_t>(bytes) + 1, 0);
    EXPECT_EQ(spec->float_path, 0);
  }
  ~IntSpec() {
    if (spec == nullptr) return;
    // A spec must be freed by the routine that matches its kind.
    if (spec->kind == SP_FFT_KIND_CI16) sp_fft_free_ci16(spec);
    else if (spec->kind == SP_FFT_KIND_SPLIT_I16) sp_fft_free_split_i16(spec);
    else sp_fft_free_real_i16(spec);
  }
  uint8_t* w() { return work.data() + 1; }  // deliberately misaligned
};

// Each call returns five extreme vectors and four random ones, all of the given length.
std::vector<std::vector<int16_t>> inputs_for(td::Rng& r, size_t scalars) {
  auto v = extreme_inputs(scalars);
  for (int i = 0; i < 4; ++i) v.push_back(random_i16(r, scalars));
  return v;
}

TEST(FftIntPath, ComplexAndSplitMatchReference) {
  td::Rng r(31);
  for (int order = 1; order <= 8; ++order) {
    const size_t n = size_t{1} << order;
    for (int flag : {1, 2, 4, 8}) {
      IntSpec c(SP_FFT_KIND_CI16, order, flag), s(SP_FFT_KIND_SPLIT_I16, order, flag);
      for (const auto& in : inputs_for(r, 2 * n)) {
        for (int dir : {1, -1}) {
          // sf from -3 to 3 adds left and right shifts on top of the flag's scaling.
          const int32_t sf = static_cast<int32_t>(r.range(-3, 3));
          const auto want = ref::complex_xform(in, order, flag, dir, sf);
          std::vector<int16_t> got(2 * n);
          const sp_ci16* src = reinterpret_cast<const sp_ci16*>(in.data());
          sp_ci16* dst = reinterpret_cast<sp_ci16*>(got.data());
          ASSERT_EQ(dir > 0 ? sp_fft_fwd_ci16_sfs(src, dst, c.spec, sf, c.w()) : sp_fft_inv_ci16_sfs(src, dst, c.spec, sf, c.w()),
                    SP_OK);
          ASSERT_EQ(td::first_difference(got, want), -1) << "complex order " << order << " flag " << flag << " dir " << dir;

          std::vector<int16_t> re(n), im(n);
          for (size_t i = 0; i < n; ++i) re[i] = in[2 * i], im[i] = in[2 * i + 1];
          // The split inverse is given no work buffer, so both the supplied and the absent buffer
          // are exercised. Both split directions must match the interleaved complex result.
          ASSERT_EQ(dir > 0 ? sp_fft_fwd_split_i16_ip_sfs(re.data(), im.data(), s.spec, sf, s.w())
                            : sp_fft_inv_split_i16_ip_sfs(re.data(), im.data(), s.spec, sf, nullptr),
                    SP_OK);
          for (size_t i = 0; i < n; ++i)
            ASSERT_TRUE(re[i] == want[2 * i] && im[i] == want[2 * i + 1]) << "split order " << order << " at " << i;
        }
      }
    }
  }
}

TEST(FftIntPath, RealMatchesReferenceInEveryLayout) {
  td::Rng r(32);
  for (int order = 1; order <= 8; ++order) {
    const size_t n = size_t{1} << order;
    for (int flag : {1, 2, 4, 8}) {
      IntSpec s(SP_FFT_KIND_REAL_I16, order, flag);
      for (const auto& in : inputs_for(r, n)) {
        const int32_t sf = static_cast<int32_t>(r.range(-2, 3));
        const auto pk2 = ref::real_fwd(in, order, flag, sf);
        // got has two extra slots filled with 0x5555. Only the first n values are compared with
        // the pk2 reference.
        std::vector<int16_t> got(n + 2, 0x5555);
        ASSERT_EQ(sp_fft_fwd_pk2_i16_sfs(in.data(), got.data(), s.spec, sf, s.w()), SP_OK);
        ASSERT_EQ(td::first_difference(std::vector<int16_t>(got.begin(), got.begin() + n), pk2), -1)
            << "fwd order " << order << " flag " << flag;
        // pkn and half hold the same values in their places.
        std::vector<int16_t> pkn(in), half(n + 2);
        std::copy(in.begin(), in.end(), half.begin());
        ASSERT_EQ(sp_fft_fwd_pkn_i16_ip_sfs(pkn.data(), s.spec, sf, nullptr), SP_OK);
        ASSERT_EQ(sp_fft_fwd_half_i16_ip_sfs(half.data(), s.spec, sf, s.w()), SP_OK);
        const auto spec_pkn = oracle::pack_real(oracle::unpack_real(pk2.data(), n, oracle::Layout::Pk2), oracle::Layout::Pkn);
        const auto spec_half = oracle::pack_real(oracle::unpack_real(pk2.data(), n, oracle::Layout::Pk2), oracle::Layout::Half);
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(pkn[i], spec_pkn[i]) << "pkn " << i;
        for (size_t i = 0; i < n + 2; ++i) ASSERT_EQ(half[i], spec_half[i]) << "half " << i;

        // Inverse from each layout of the same spectrum (the input read as one).
        const auto inv = ref::real_inv(in, order, flag, sf);
        std::vector<int16_t> a(n), b(n), c(n + 2);
        const auto in_pkn = oracle::pack_real(oracle::unpack_real(in.data(), n, oracle::Layout::Pk2), oracle::Layout::Pkn);
        auto in_half = oracle::pack_real(oracle::unpack_real(in.data(), n, oracle::Layout::Pk2), oracle::Layout::Half);
        // These two slots sit at the imaginary parts of X(0) and X(N/2) in the half layout.
        // Filling them with arbitrary values checks that the inverse does not read them.
        in_half[1] = 1234;  // imaginary parts of X(0) and X(N/2) are ignored
        in_half[n + 1] = -77;
        std::vector<int16_t> src_pkn(in_pkn.begin(), in_pkn.end()), src_half(in_half.begin(), in_half.end());
        ASSERT_EQ(sp_fft_inv_pk2_i16_sfs(in.data(), a.data(), s.spec, sf, s.w()), SP_OK);
        ASSERT_EQ(sp_fft_inv_pkn_i16_sfs(src_pkn.data(), b.data(), s.spec, sf, s.w()), SP_OK);
        // The half inverse runs in place, and its signal lands in the first n slots.
        ASSERT_EQ(sp_fft_inv_half_i16_ip_sfs(src_half.data(), s.spec, sf, nullptr), SP_OK);
        ASSERT_EQ(td::first_difference(a, inv), -1) << "inv pk2 order " << order << " flag " << flag;
        ASSERT_EQ(td::first_difference(b, inv), -1) << "inv pkn order " << order;
        ASSERT_EQ(td::first_difference(std::vector<int16_t>(src_half.begin(), src_half.begin() + n), inv), -1)
            << "inv half order " << order;
      }
    }
  }
}

// Within Q14 accuracy the integer path is the transform itself, scaled by the
// flag and by 2^-sf.
TEST(FftIntPath, AgreesWithDft) {
  td::Rng r(33);
  for (int order = 2; order <= 8; ++order) {
    const size_t n = size_t{1} << order;
    // Flag 1 divides the forward transform by N, which is why the complex reference is scaled by
    // 1/N.
    IntSpec c(SP_FFT_KIND_CI16, order, 1), s(SP_FFT_KIND_REAL_I16, order, 1);
    std::vector<int16_t> in(2 * n);
    for (auto& v : in) v = static_cast<int16_t>(r.range(-20000, 20000));
    std::vector<int16_t> got(2 * n);
    ASSERT_EQ(sp_fft_fwd_ci16_sfs(reinterpret_cast<const sp_ci16*>(in.data()), reinterpret_cast<sp_ci16*>(got.data()),
                                  c.spec, 0, nullptr),
              SP_OK);
    const auto want = oracle::scaled(oracle::interleave(oracle::dft(oracle::from_interleaved(in.data(), n), -1)),
                                     1.0L / n);
    EXPECT_LT(oracle::rel_error(got.data(), want), 1e-3) << order;
    // sf = -2 multiplies by 2^2, so the real forward transform is compared with 4/N times the DFT.
    ASSERT_EQ(sp_fft_fwd_pk2_i16_sfs(in.data(), got.data(), s.spec, -2, nullptr), SP_OK);
    const auto rwant = oracle::scaled(oracle::pack_real(oracle::dft(oracle::from_real(in.data(), n), -1), oracle::Layout::Pk2),
                                      4.0L / n);
    EXPECT_LT(oracle::rel_error(got.data(), rwant), 1e-3) << order;
  }
}

// Forward with 1/N then inverse returns the input up to rounding.
TEST(FftIntPath, RoundTrip) {
  td::Rng r(34);
  for (int order = 1; order <= 8; ++order) {
    const size_t n = size_t{1} << order;
    for (int flag : {1, 4}) {
      IntSpec s(SP_FFT_KIND_REAL_I16, order, flag), c(SP_FFT_KIND_CI16, order, flag);
      std::vector<int16_t> x(2 * n);
      // Inputs of magnitude up to 16000 stay inside int16 after the inverse adds its rounding
      // errors.
      for (auto& v : x) v = static_cast<int16_t>(r.range(-16000, 16000));
      std::vector<int16_t> y(x.begin(), x.begin() + n);
      ASSERT_EQ(sp_fft_fwd_pk2_i16_ip_sfs(y.data(), s.spec, 0, s.w()), SP_OK);
      ASSERT_EQ(sp_fft_inv_pk2_i16_ip_sfs(y.data(), s.spec, 0, s.w()), SP_OK);
      std::vector<int16_t> z(x);
      sp_ci16* zc = reinterpret_cast<sp_ci16*>(z.data());
      ASSERT_EQ(sp_fft_fwd_ci16_ip_sfs(zc, c.spec, 0, c.w()), SP_OK);
      ASSERT_EQ(sp_fft_inv_ci16_ip_sfs(zc, c.spec, 0, c.w()), SP_OK);
      // The forward result is rounded to integers; with flag 1 the inverse
      // sums N such errors (about sqrt(N) / 3 each way, a few sigma at most),
      // with flag 4 it scales them back down by sqrt(N).
      const double tol = flag == 1 ? 2 + 2 * std::sqrt(static_cast<double>(n)) : 3;
      for (size_t i = 0; i < n; ++i) ASSERT_NEAR(y[i], x[i], tol) << "real order " << order << " flag " << flag;
      for (size_t i = 0; i < 2 * n; ++i) ASSERT_NEAR(z[i], x[i], tol) << "complex order " << order << " flag " << flag;
    }
  }
}

}  // namespace
