// Multiplication variants against the baseline, bit for bit, for every
// member: every placement and length around the step sizes under every
// MXCSR mode, scale factors around each case boundary, constants with the
// shortcut values, and sources mixing each type's extremes. Three members
// answer otherwise by design and meet a reference of their own rule in the
// baseline's place: sp_mul_i16_f32 (the exact product converted, so a zero
// is +0.0) and sp_mulc_f32_i16 / sp_mulc_f32_i16_sfs (halves to even).
//
// Allow-list (departures the variants are permitted): in the float families
// (real and complex, single and double precision) a result that is a NaN
// may carry another NaN's payload than the baseline's when two NaNs meet,
// because the order of the operands of a sum or product is not the
// baseline's in every path. Such results compare as equal when both are
// NaNs; every other bit must match.
#include "sp/v1/mul.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/vector/mul.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"

namespace {

// The constants of one case, one per element type.
struct Consts {
  uint8_t u8;
  int16_t i16;
  int32_t i32;
  float f32;
  double f64;
  sp_ci16 ci16;
  sp_ci32 ci32;
  sp_cf32 cf32;
  sp_cf64 cf64;
};

Consts random_consts(td::Rng& r) {
  // Shortcut values (0, 1, NaN) come up often enough to be met every sweep.
  const int64_t pick = r.range(0, 7);
  Consts k{};
  k.u8 = pick == 0 ? 0 : pick == 1 ? 1 : td::random_scalar<uint8_t>(r, 0.3);
  k.i16 = pick == 0 ? 0 : pick == 1 ? 1 : td::random_scalar<int16_t>(r, 0.3);
  k.i32 = pick == 0 ? 0 : pick == 1 ? 1 : pick == 2 ? static_cast<int32_t>(r.range(-(1 << 21), 1 << 21))
                                                    : td::random_scalar<int32_t>(r, 0.3);
  k.f32 = pick == 0 ? 0.0f : pick == 1 ? 1.0f : td::random_scalar<float>(r, 0.3, true);
  k.f64 = pick == 0 ? -0.0 : pick == 1 ? 1.0 : td::random_scalar<double>(r, 0.3, true);
  k.ci16 = td::random_vector<sp_ci16>(r, 1, 0.4)[0];
  k.ci32 = td::random_vector<sp_ci32>(r, 1, 0.4)[0];
  k.cf32 = td::random_vector<sp_cf32>(r, 1, 0.3, true)[0];
  k.cf64 = td::random_vector<sp_cf64>(r, 1, 0.3, true)[0];
  return k;
}

// A member under test, uniformly: variant v on sources a, b (b unused by
// one-source members) and destination d, which in-place members also read.
template <class A, class B, class D>
using Fn = std::function<SpStatus(int v, const A*, const B*, D*, int32_t, int32_t, const Consts&)>;

// The baseline runs on the same placement, or on an element-aligned
// destination where the variant's is not (the baseline's element accesses
// need the alignment); fixed constants replace the random ones when given.
template <class A, class B, class D>
std::string compare(const vb::Case& c, const Fn<A, B, D>& f, int32_t sf, bool nan_payload_free,
                    const Consts* fixed = nullptr) {
  td::Rng r(c.seed);
  const size_t n = static_cast<size_t>(c.len);
  const Consts k = fixed ? *fixed : random_consts(r);
  td::Guarded<A> a(n, 0xA5, c.off[1]);
  td::Guarded<B> b(n, 0xA5, c.off[2]);
  a.load(td::random_vector<A>(r, n, 0.3, true));
  b.load(td::random_vector<B>(r, n, 0.3, true));
  const std::vector<D> init = td::random_vector<D>(r, n, 0.3, true);
  td::Guarded<D> want(n, 0x5A, c.off[0] - c.off[0] % sizeof(D)), got(n, 0x5A, c.off[0]);
  want.load(init);
  got.load(init);
  const SpStatus s0 = f(0, a.data(), b.data(), want.data(), c.len, sf, k);
  const SpStatus s1 = f(c.variant, a.data(), b.data(), got.data(), c.len, sf, k);
  const std::string at = " (sf " + std::to_string(sf) + ")";
  if (s0 != s1) return "status " + std::to_string(s1) + ", baseline " + std::to_string(s0) + at;
  if (!a.unchanged() || !b.unchanged()) return "a source changed" + at;
  if (!got.guards_intact()) return "variant wrote outside its destination" + at;
  const std::vector<D> w = want.values(), g = got.values();
  for (size_t i = 0; i < n; ++i) {
    const bool same = nan_payload_free ? td::same_value(w[i], g[i]) : td::same_bits(w[i], g[i]);
    if (!same) {
      return "element " + std::to_string(i) + ": baseline " + td::to_text(w[i]) + ", variant " + td::to_text(g[i]) + at;
    }
  }
  return "";
}

// Scale factors: every case boundary of the families and the far ends.
const std::vector<int32_t>& scale_factors() {
  static const std::vector<int32_t> v = td::sf_around({1, 2, 8, 15, 16, 17, 30, 31, 32, 62, 63, 64, -7, -8, -15,
                                                       -16, -30, -31, -32, 21, 24, 40});
  return v;
}

// Every length up to 24 with every placement of the three arrays, the
// lengths around the steps with three placements, under three MXCSR modes
// (nearest; toward zero; down with DAZ and FTZ), the scale factor rotating
// with the case; then long vectors under the default mode with every scale
// factor.
template <class A, class B, class D>
void sweep(const Fn<A, B, D>& f, bool scaled, bool nan_payload_free = false) {
  const std::vector<int32_t>& sfs = scaled ? scale_factors() : std::vector<int32_t>{0};
  vb::Sweep s;
  s.lens = vb::lengths({16, 32, 39, 48}, 24);
  s.offs = vb::placements({sizeof(D), sizeof(A), sizeof(B)});
  s.all_placements_upto = 24;
  const std::vector<vb::FpMode> modes = vb::fp_modes();
  s.modes = {modes[0], modes[3], modes[5]};
  std::string bad = vb::run_cases(s, [&](const vb::Case& c) {
    return compare<A, B, D>(c, f, sfs[c.seed % sfs.size()], nan_payload_free);
  });
  ASSERT_EQ(bad, "");
  vb::Sweep l;
  l.lens = {331};
  l.offs = {{0, 0, 0, 0}, {16 - sizeof(D), sizeof(A), 0, 0}};
  l.modes = vb::fp_default_only();
  for (int32_t sf : sfs) {
    bad = vb::run_cases(l, [&](const vb::Case& c) { return compare<A, B, D>(c, f, sf, nan_payload_free); });
    ASSERT_EQ(bad, "");
  }
}

// ---- References of the members that do not keep the baseline's bits ----

// Keeps the compiler from moving a value's computation across a change of
// the rounding mode.
template <class T>
T pinned(T x) {
  __asm__ volatile("" : "+x"(x));
  return x;
}

// The exact int16 product converted once, by the rounding control in force.
SpStatus mul_i16_f32_ref(const int16_t* a, const int16_t* b, float* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = static_cast<float>(static_cast<int32_t>(a[i]) * b[i]);
  return SP_OK;
}

// A product clamped to the int16 range (a NaN to 32767), then converted by
// the rounding control in force.
int16_t to_i16(float x) {
  x = x < 32767.0f ? x : 32767.0f;
  x = x > -32768.0f ? x : -32768.0f;
  return static_cast<int16_t>(_mm_cvtss_si32(_mm_set_ss(x)));
}
int16_t to_i16(double x) {
  x = x < 32767.0 ? x : 32767.0;
  x = x > -32768.0 ? x : -32768.0;
  return static_cast<int16_t>(_mm_cvtsd_si32(_mm_set_sd(x)));
}

SpStatus mulc_f32_i16_ref(const float* a, float val, int16_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = to_i16(a[i] * val);
  return SP_OK;
}

// val 2^-sf formed once in the caller's mode (as an exact double where 2^-sf
// is no normal float, or where that float product is no normal float while
// val is not zero), then the products converted at nearest; the caller's
// rounding comes back.
SpStatus mulc_f32_i16_sfs_ref(const float* a, float val, int16_t* d, int32_t n, int32_t sf) {
  const uint32_t csr = _mm_getcsr();
  const auto exponent = [](float x) { return (std::bit_cast<uint32_t>(x) >> 23) & 0xFFu; };
  if (sf >= -127 && sf <= 126) {
    const float m = pinned(sf == 0 ? val : val * std::ldexp(1.0f, -sf));
    if ((exponent(m) != 0 && exponent(m) != 0xFF) || (std::bit_cast<uint32_t>(val) << 1) == 0) {
      _mm_setcsr(csr & ~0x6000u);
      for (int32_t i = 0; i < n; ++i) d[i] = to_i16(a[i] * m);
      _mm_setcsr(csr);
      return SP_OK;
    }
  }
  const double m = pinned(static_cast<double>(val) * std::ldexp(1.0, -std::clamp(sf, -600, 600)));
  _mm_setcsr(csr & ~0x6000u);
  for (int32_t i = 0; i < n; ++i) d[i] = to_i16(static_cast<double>(a[i]) * m);
  _mm_setcsr(csr);
  return SP_OK;
}

#define PICK(name, v) ((v) == 0 ? &name : (v) == 1 ? &name##_v1 : &name##_v2)
#define ROW_PICK(name, v) VB_PICK(name, v)

#define VV_SFS(name) [](int v, auto a, auto b, auto d, int32_t n, int32_t sf, const Consts&) { return PICK(name, v)(a, b, d, n, sf); }
#define VV(name) [](int v, auto a, auto b, auto d, int32_t n, int32_t, const Consts&) { return PICK(name, v)(a, b, d, n); }
#define IP_SFS(name) [](int v, auto a, auto, auto d, int32_t n, int32_t sf, const Consts&) { return PICK(name, v)(a, d, n, sf); }
#define IP(name) [](int v, auto a, auto, auto d, int32_t n, int32_t, const Consts&) { return PICK(name, v)(a, d, n); }

// sp_mul_i16_f32 with its reference in the baseline's place.
#define MUL_I16_F32                                                                      \
  [](int v, const int16_t* a, const int16_t* b, float* d, int32_t n, int32_t, const Consts&) { \
    return v == 0 ? mul_i16_f32_ref(a, b, d, n) : PICK(sp_mul_i16_f32, v)(a, b, d, n);  \
  }

TEST(MulVariants, Unsigned8) {
  sweep<uint8_t, uint8_t, uint8_t>(
      [](int v, const uint8_t* a, const uint8_t*, uint8_t* d, int32_t n, int32_t sf, const Consts& k) {
        return PICK(sp_mulc_u8_sfs, v)(a, k.u8, d, n, sf);
      },
      true);
  sweep<uint8_t, uint8_t, uint8_t>(
      [](int v, const uint8_t*, const uint8_t*, uint8_t* d, int32_t n, int32_t sf, const Consts& k) {
        return PICK(sp_mulc_u8_ip_sfs, v)(k.u8, d, n, sf);
      },
      true);
  sweep<uint8_t, uint8_t, uint8_t>(IP_SFS(sp_mul_u8_ip_sfs), true);
  sweep<uint8_t, uint8_t, uint8_t>(VV_SFS(sp_mul_u8_sfs), true);
  sweep<uint8_t, uint8_t, int16_t>(VV(sp_mul_u8_i16), false);
}

TEST(MulVariants, Signed16Rows) {
  // Rows 48 and 25, also with the destination the same array as a source.
  sweep<int16_t, int16_t, int16_t>(
      [](int v, const int16_t* a, const int16_t* b, int16_t* d, int32_t n, int32_t sf, const Consts&) {
        return ROW_PICK(sp_mul_i16_sfs, v)(a, b, d, n, sf);
      },
      true);
  sweep<int16_t, int16_t, int16_t>(
      [](int v, const int16_t*, const int16_t* b, int16_t* d, int32_t n, int32_t sf, const Consts&) {
        return ROW_PICK(sp_mul_i16_sfs, v)(d, b, d, n, sf);
      },
      true);
  sweep<int16_t, int16_t, int16_t>(
      [](int v, const int16_t* a, const int16_t*, int16_t* d, int32_t n, int32_t sf, const Consts& k) {
        return ROW_PICK(sp_mulc_i16_sfs, v)(a, k.i16, d, n, sf);
      },
      true);
  sweep<int16_t, int16_t, int16_t>(
      [](int v, const int16_t*, const int16_t*, int16_t* d, int32_t n, int32_t sf, const Consts& k) {
        return ROW_PICK(sp_mulc_i16_sfs, v)(d, k.i16, d, n, sf);
      },
      true);
}

TEST(MulVariants, Signed16Members) {
  sweep<int16_t, int16_t, int16_t>(
      [](int v, const int16_t*, const int16_t*, int16_t* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_i16_ip, v)(k.i16, d, n);
      },
      false);
  sweep<int16_t, int16_t, int16_t>(
      [](int v, const int16_t*, const int16_t*, int16_t* d, int32_t n, int32_t sf, const Consts& k) {
        return PICK(sp_mulc_i16_ip_sfs, v)(k.i16, d, n, sf);
      },
      true);
  sweep<int16_t, int16_t, int16_t>(IP(sp_mul_i16_ip), false);
  sweep<int16_t, int16_t, int16_t>(IP_SFS(sp_mul_i16_ip_sfs), true);
  sweep<int16_t, int16_t, int16_t>(VV(sp_mul_i16), false);
  sweep<int16_t, int16_t, float>(MUL_I16_F32, false);
  sweep<int16_t, int16_t, int32_t>(VV_SFS(sp_mul_i16_i32_sfs), true);
  sweep<uint16_t, int16_t, int16_t>(VV_SFS(sp_mul_u16_i16_sfs), true);
}

TEST(MulVariants, Complex16) {
  sweep<sp_ci16, sp_ci16, sp_ci16>(
      [](int v, const sp_ci16* a, const sp_ci16*, sp_ci16* d, int32_t n, int32_t sf, const Consts& k) {
        return PICK(sp_mulc_ci16_sfs, v)(a, k.ci16, d, n, sf);
      },
      true);
  sweep<sp_ci16, sp_ci16, sp_ci16>(
      [](int v, const sp_ci16*, const sp_ci16*, sp_ci16* d, int32_t n, int32_t sf, const Consts& k) {
        return PICK(sp_mulc_ci16_ip_sfs, v)(k.ci16, d, n, sf);
      },
      true);
  sweep<sp_ci16, sp_ci16, sp_ci16>(IP_SFS(sp_mul_ci16_ip_sfs), true);
  sweep<sp_ci16, sp_ci16, sp_ci16>(VV_SFS(sp_mul_ci16_sfs), true);
}

// (-32768, -32768) squared: re 0 and im 2^31, the one sum past int32, which
// random data and constants rarely meet; every element of every form (in
// place and not, by a constant and element-wise) at each scale case.
TEST(MulVariants, Complex16SumOf2To31) {
  const sp_ci16 edge{-32768, -32768};
  const struct {
    int32_t sf;
    int16_t im;
  } cases[] = {{0, 32767}, {1, 32767}, {16, 32767}, {17, 16384}, {30, 2},
               {31, 1},    {-1, 32767}, {-15, 32767}, {-16, 32767}, {-20, 32767}};
  constexpr int32_t kN = 13;
  const std::vector<sp_ci16> x(kN, edge);
  for (int v : {0, 1, 2}) {
    if (v != 0 && !vb::cpu_runs(v)) continue;
    for (const auto& c : cases) {
      std::vector<sp_ci16> d[4] = {x, x, x, x};
      PICK(sp_mulc_ci16_ip_sfs, v)(edge, d[0].data(), kN, c.sf);
      PICK(sp_mulc_ci16_sfs, v)(x.data(), edge, d[1].data(), kN, c.sf);
      PICK(sp_mul_ci16_ip_sfs, v)(x.data(), d[2].data(), kN, c.sf);
      PICK(sp_mul_ci16_sfs, v)(x.data(), x.data(), d[3].data(), kN, c.sf);
      for (int f = 0; f < 4; ++f) {
        for (const sp_ci16& e : d[f]) {
          ASSERT_TRUE(e.re == 0 && e.im == c.im)
              << "v" << v << " form " << f << " sf " << c.sf << ": " << td::to_text(e) << ", want (0, " << c.im << ")";
        }
      }
    }
  }
}

TEST(MulVariants, Signed32) {
  sweep<int32_t, int32_t, int32_t>(
      [](int v, const int32_t*, const int32_t*, int32_t* d, int32_t n, int32_t sf, const Consts& k) {
        return ROW_PICK(sp_mulc_i32_ip_sfs, v)(k.i32, d, n, sf);
      },
      true);
  sweep<int32_t, int32_t, int32_t>(
      [](int v, const int32_t* a, const int32_t*, int32_t* d, int32_t n, int32_t sf, const Consts& k) {
        return PICK(sp_mulc_i32_sfs, v)(a, k.i32, d, n, sf);
      },
      true);
  sweep<int32_t, int32_t, int32_t>(IP_SFS(sp_mul_i32_ip_sfs), true);
  sweep<int32_t, int32_t, int32_t>(VV_SFS(sp_mul_i32_sfs), true);
  sweep<int32_t, sp_ci32, sp_ci32>(IP_SFS(sp_mul_i32_ci32_ip_sfs), true);
  sweep<int32_t, sp_ci32, sp_ci32>(VV_SFS(sp_mul_i32_ci32_sfs), true);
  sweep<sp_ci32, sp_ci32, sp_ci32>(IP_SFS(sp_mul_ci32_ip_sfs), true);
  sweep<sp_ci32, sp_ci32, sp_ci32>(VV_SFS(sp_mul_ci32_sfs), true);
  sweep<sp_ci32, sp_ci32, sp_ci32>(
      [](int v, const sp_ci32* a, const sp_ci32*, sp_ci32* d, int32_t n, int32_t sf, const Consts& k) {
        return PICK(sp_mulc_ci32_sfs, v)(a, k.ci32, d, n, sf);
      },
      true);
  sweep<sp_ci32, sp_ci32, sp_ci32>(
      [](int v, const sp_ci32*, const sp_ci32*, sp_ci32* d, int32_t n, int32_t sf, const Consts& k) {
        return PICK(sp_mulc_ci32_ip_sfs, v)(k.ci32, d, n, sf);
      },
      true);
}

template <class F, class C>
void float_family(F Consts::*real, C Consts::*cplx) {
  using FA = F;
  sweep<FA, FA, FA>(
      [real](int v, const FA* a, const FA*, FA* d, int32_t n, int32_t, const Consts& k) {
        if constexpr (std::is_same_v<F, float>) return PICK(sp_mulc_f32, v)(a, k.*real, d, n);
        else return PICK(sp_mulc_f64, v)(a, k.*real, d, n);
      },
      false, true);
  sweep<FA, FA, FA>(
      [real](int v, const FA*, const FA*, FA* d, int32_t n, int32_t, const Consts& k) {
        if constexpr (std::is_same_v<F, float>) return PICK(sp_mulc_f32_ip, v)(k.*real, d, n);
        else return PICK(sp_mulc_f64_ip, v)(k.*real, d, n);
      },
      false, true);
  sweep<C, C, C>(
      [cplx](int v, const C* a, const C*, C* d, int32_t n, int32_t, const Consts& k) {
        if constexpr (std::is_same_v<F, float>) return PICK(sp_mulc_cf32, v)(a, k.*cplx, d, n);
        else return PICK(sp_mulc_cf64, v)(a, k.*cplx, d, n);
      },
      false, true);
  sweep<C, C, C>(
      [cplx](int v, const C*, const C*, C* d, int32_t n, int32_t, const Consts& k) {
        if constexpr (std::is_same_v<F, float>) return PICK(sp_mulc_cf32_ip, v)(k.*cplx, d, n);
        else return PICK(sp_mulc_cf64_ip, v)(k.*cplx, d, n);
      },
      false, true);
}

TEST(MulVariants, Float32) {
  float_family(&Consts::f32, &Consts::cf32);
  sweep<float, float, float>(IP(sp_mul_f32_ip), false, true);
  sweep<float, float, float>(VV(sp_mul_f32), false, true);
  sweep<sp_cf32, sp_cf32, sp_cf32>(IP(sp_mul_cf32_ip), false, true);
  sweep<sp_cf32, sp_cf32, sp_cf32>(VV(sp_mul_cf32), false, true);
}

TEST(MulVariants, Float64) {
  float_family(&Consts::f64, &Consts::cf64);
  sweep<double, double, double>(IP(sp_mul_f64_ip), false, true);
  sweep<double, double, double>(VV(sp_mul_f64), false, true);
  sweep<sp_cf64, sp_cf64, sp_cf64>(IP(sp_mul_cf64_ip), false, true);
  sweep<sp_cf64, sp_cf64, sp_cf64>(VV(sp_mul_cf64), false, true);
}

// A destination off its element's alignment (an odd address for int16)
// takes no head and stores every block unaligned. The members on the
// element-wise frame, at every length around their thresholds and block
// sizes, with constants and scale factors that reach their kernels (the
// shortcuts' copy and zero need an aligned destination).
template <class A, class B, class D>
void misaligned_dst(const Fn<A, B, D>& f, std::vector<int32_t> sfs = {0}) {
  static const Consts k{3, -300, 5, 1.5f, -2.5, {3, -4}, {5, -6}, {1.5f, -0.5f}, {-2.5, 0.25}};
  vb::Sweep s;
  s.lens = vb::lengths({331}, 48);
  for (const vb::Offsets& o : vb::placements({sizeof(D), sizeof(A), sizeof(B)}, true)) {
    if (o[0] % sizeof(D) != 0) s.offs.push_back(o);
  }
  s.modes = vb::fp_default_only();
  ASSERT_EQ(vb::run_cases(s, [&](const vb::Case& c) { return compare<A, B, D>(c, f, sfs[c.seed % sfs.size()], true, &k); }),
            "");
}

TEST(MulVariants, MisalignedDestinations) {
  const std::vector<int32_t> i16_sfs = {0, 1, 2, 15, 30, -1, -15, -16, -40};
  misaligned_dst<int16_t, int16_t, int16_t>(VV_SFS(sp_mul_i16_sfs), i16_sfs);
  misaligned_dst<int16_t, int16_t, int16_t>(VV(sp_mul_i16));
  misaligned_dst<int16_t, int16_t, int16_t>(IP(sp_mul_i16_ip));
  misaligned_dst<int16_t, int16_t, int16_t>(IP_SFS(sp_mul_i16_ip_sfs), i16_sfs);
  misaligned_dst<int16_t, int16_t, int16_t>(
      [](int v, const int16_t* a, const int16_t*, int16_t* d, int32_t n, int32_t sf, const Consts& k) {
        return ROW_PICK(sp_mulc_i16_sfs, v)(a, k.i16, d, n, sf);
      },
      i16_sfs);
  misaligned_dst<int16_t, int16_t, int16_t>(
      [](int v, const int16_t*, const int16_t*, int16_t* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_i16_ip, v)(k.i16, d, n);
      });
  misaligned_dst<int16_t, int16_t, int16_t>(
      [](int v, const int16_t*, const int16_t*, int16_t* d, int32_t n, int32_t sf, const Consts& k) {
        return PICK(sp_mulc_i16_ip_sfs, v)(k.i16, d, n, sf);
      },
      i16_sfs);
  misaligned_dst<int16_t, int16_t, int32_t>(VV_SFS(sp_mul_i16_i32_sfs), {0, 1, 2, 30});
  misaligned_dst<int16_t, int16_t, float>(MUL_I16_F32);
  misaligned_dst<float, float, float>(
      [](int v, const float* a, const float*, float* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_f32, v)(a, k.f32, d, n);
      });
  misaligned_dst<float, float, float>(
      [](int v, const float*, const float*, float* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_f32_ip, v)(k.f32, d, n);
      });
  misaligned_dst<float, float, float>(VV(sp_mul_f32));
  misaligned_dst<float, float, float>(IP(sp_mul_f32_ip));
  misaligned_dst<sp_cf32, sp_cf32, sp_cf32>(
      [](int v, const sp_cf32* a, const sp_cf32*, sp_cf32* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_cf32, v)(a, k.cf32, d, n);
      });
  misaligned_dst<sp_cf32, sp_cf32, sp_cf32>(
      [](int v, const sp_cf32*, const sp_cf32*, sp_cf32* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_cf32_ip, v)(k.cf32, d, n);
      });
  misaligned_dst<sp_cf32, sp_cf32, sp_cf32>(VV(sp_mul_cf32));
  misaligned_dst<sp_cf32, sp_cf32, sp_cf32>(IP(sp_mul_cf32_ip));
  misaligned_dst<double, double, double>(
      [](int v, const double* a, const double*, double* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_f64, v)(a, k.f64, d, n);
      });
  misaligned_dst<double, double, double>(
      [](int v, const double*, const double*, double* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_f64_ip, v)(k.f64, d, n);
      });
  misaligned_dst<double, double, double>(VV(sp_mul_f64));
  misaligned_dst<double, double, double>(IP(sp_mul_f64_ip));
  misaligned_dst<sp_cf64, sp_cf64, sp_cf64>(
      [](int v, const sp_cf64* a, const sp_cf64*, sp_cf64* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_cf64, v)(a, k.cf64, d, n);
      });
  misaligned_dst<sp_cf64, sp_cf64, sp_cf64>(
      [](int v, const sp_cf64*, const sp_cf64*, sp_cf64* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_cf64_ip, v)(k.cf64, d, n);
      });
  misaligned_dst<sp_cf64, sp_cf64, sp_cf64>(VV(sp_mul_cf64));
  misaligned_dst<sp_cf64, sp_cf64, sp_cf64>(IP(sp_mul_cf64_ip));
}

TEST(MulVariants, FloatToInt16) {
  sweep<float, float, int16_t>(
      [](int v, const float* a, const float*, int16_t* d, int32_t n, int32_t, const Consts& k) {
        return v == 0 ? mulc_f32_i16_ref(a, k.f32, d, n) : PICK(sp_mulc_f32_i16, v)(a, k.f32, d, n);
      },
      false);
  const Fn<float, float, int16_t> scaled =
      [](int v, const float* a, const float*, int16_t* d, int32_t n, int32_t sf, const Consts& k) {
        return v == 0 ? mulc_f32_i16_sfs_ref(a, k.f32, d, n, sf) : PICK(sp_mulc_f32_i16_sfs, v)(a, k.f32, d, n, sf);
      };
  sweep<float, float, int16_t>(scaled, true);
  // Around the normal powers 2^-sf of single precision and where a product
  // of two floats leaves them twice over.
  vb::Sweep s;
  s.lens = vb::lengths({16}, 3, {331});
  s.offs = {{0, 0, 0, 0}, {2, 4, 0, 0}};
  for (int32_t sf : {126, 127, -127, -128, 252, 253, -254, -255, 600, 601, -600, -601}) {
    ASSERT_EQ(vb::run_cases(s, [&](const vb::Case& c) { return compare<float, float, int16_t>(c, scaled, sf, false); }),
              "")
        << "sf " << sf;
  }
}

// The long-vector memory policies switch at a count of blocks after the
// head (some only where the sources are aligned too). Each kernel runs one
// block short of its switch (plus a tail of a block less one) and at it,
// with every array aligned and with the first source one element off:
// whichever loop a call takes, it must give every element the baseline's
// value, once. (The instrumented build, slow at these sizes, runs the
// aligned arrays only.)
template <class A, class B, class D>
void across_switch(const Fn<A, B, D>& f, int32_t block, int32_t blocks_on, int32_t sf = 0) {
  vb::Sweep l;
  l.lens = {(blocks_on - 1) * block + block - 1, blocks_on * block};
  l.offs = {{0, 0, 0, 0}};
  if (!KELVRAD_TEST_SANITIZED) l.offs.push_back({0, sizeof(A), 0, 0});
  l.modes = vb::fp_default_only();
  ASSERT_EQ(vb::run_cases(l, [&](const vb::Case& c) { return compare<A, B, D>(c, f, sf, true); }), "");
}

// A real constant that reaches the kernel (0, 1 and NaN are handled apart).
template <class F>
F to_kernel(F x) {
  return x == F(0) || x == F(1) || x != x ? F(3) : x;
}

TEST(MulVariants, LongVectorPolicySwitches) {
  // Non-temporal stores above 16384 blocks of 8 (below it too with an
  // unaligned source, which every short sweep meets).
  across_switch<float, float, float>(
      [](int v, const float* a, const float*, float* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_f32, v)(a, to_kernel(k.f32), d, n);
      },
      8, 16385);
  // PREFETCHNTA past 262144 floats / 131072 doubles covered by blocks.
  across_switch<float, float, float>(
      [](int v, const float*, const float*, float* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_f32_ip, v)(to_kernel(k.f32), d, n);
      },
      8, 32769);
  across_switch<double, double, double>(
      [](int v, const double*, const double*, double* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_f64_ip, v)(to_kernel(k.f64), d, n);
      },
      4, 32769);
  // Complex float: constant (aligned source) above 16384 blocks of 4, in
  // place above 65536 blocks of 2, element-wise (variant 1) above 10922.
  across_switch<sp_cf32, sp_cf32, sp_cf32>(
      [](int v, const sp_cf32* a, const sp_cf32*, sp_cf32* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_cf32, v)(a, k.cf32, d, n);
      },
      4, 16385);
  across_switch<sp_cf32, sp_cf32, sp_cf32>(
      [](int v, const sp_cf32*, const sp_cf32*, sp_cf32* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_cf32_ip, v)(k.cf32, d, n);
      },
      2, 65537);
  across_switch<sp_cf32, sp_cf32, sp_cf32>(VV(sp_mul_cf32), 4, 10923);
  // Double: from 10922 blocks of 4 (prefetch and non-temporal stores).
  across_switch<double, double, double>(VV(sp_mul_f64), 4, 10922);
  // Complex double: the constant in place past 65536 elements, element-wise
  // in place above 16384 blocks of 2, into a destination above 10922.
  across_switch<sp_cf64, sp_cf64, sp_cf64>(
      [](int v, const sp_cf64*, const sp_cf64*, sp_cf64* d, int32_t n, int32_t, const Consts& k) {
        return PICK(sp_mulc_cf64_ip, v)(k.cf64, d, n);
      },
      1, 65537);
  across_switch<sp_cf64, sp_cf64, sp_cf64>(IP(sp_mul_cf64_ip), 2, 16385);
  across_switch<sp_cf64, sp_cf64, sp_cf64>(VV(sp_mul_cf64), 2, 10923);
  // int16 products at full width above 32768 blocks of 8, every kernel.
  for (int32_t sf : {0, 1, 3}) across_switch<int16_t, int16_t, int32_t>(VV_SFS(sp_mul_i16_i32_sfs), 8, 32769, sf);
  across_switch<int16_t, int16_t, float>(MUL_I16_F32, 8, 32769);
}

// Values at the rounding points of the float-to-int16 products: halves and
// their neighbours, with the constant 1 and with a scale factor, under each
// rounding mode.
TEST(MulVariants, FloatToInt16Halves) {
  std::vector<float> x;
  for (int32_t i = -70000; i <= 70000; i += 7) {
    const float h = static_cast<float>(i) + 0.5f;
    x.insert(x.end(), {h, std::nextafter(h, 0.0f), std::nextafter(h, 1e9f), std::nextafter(h, -1e9f)});
  }
  const int32_t n = static_cast<int32_t>(x.size());
  std::vector<int16_t> want(x.size()), got(x.size());
  for (const vb::FpMode& m : vb::fp_modes()) {
    const std::string bad = vb::under_mode(m, [&] {
      for (int v : vb::variants()) {
        for (int32_t sf : {0, 1, -1, 200, -200}) {
          mulc_f32_i16_sfs_ref(x.data(), 1.0f, want.data(), n, sf);
          PICK(sp_mulc_f32_i16_sfs, v)(x.data(), 1.0f, got.data(), n, sf);
          const std::string b = vb::same_bits(want, got);
          if (!b.empty()) return "v" + std::to_string(v) + " sf " + std::to_string(sf) + ": " + b;
        }
        mulc_f32_i16_ref(x.data(), 1.0f, want.data(), n);
        PICK(sp_mulc_f32_i16, v)(x.data(), 1.0f, got.data(), n);
        const std::string b = vb::same_bits(want, got);
        if (!b.empty()) return "v" + std::to_string(v) + " unscaled: " + b;
      }
      return std::string();
    });
    EXPECT_EQ(bad, "");
  }
}

// The stated results of the float-to-int16 products, each alone and as a
// vector of 40 (the vector loop), for both variants. Halves go to even
// (the baseline: 2.5 to 3, 0.49999997 to 1, -0.5 to -1); the unscaled form
// converts in the caller's mode, the scaled one at nearest; a NaN gives
// 32767 and infinities saturate. Past the normal powers 2^-sf (sf outside
// -127..126) the scale is the exact 2^-sf: 2^100 x 2^100 at sf 200 gives 1,
// where a scale held at 2^-126 would give 32767, and a zero stays 0 at
// sf -1000. So is the multiplier where val 2^-sf overflows the floats or
// falls below their normals: at sf -127 and val 2 a zero stays 0 (not
// 0 x infinity) and 3 x 2^-128 gives 3; at sf 126, 2^127 times val
// (1 + 2^-23) 2^-2 is just above one half (1, where the multiplier rounded
// to 2^-128 would give the tie 0), and -infinity times a val whose
// multiplier underflowed to 0 still gives -32768.
TEST(MulVariants, FloatToInt16StatedResults) {
  const float nan = std::nanf(""), inf = INFINITY;
  constexpr uint32_t kNear = 0x1F80, kZero = 0x7F80;
  struct Case {
    bool scaled;
    float val;
    int32_t sf;
    uint32_t csr;
    float x;
    int16_t want;
  };
  const Case cases[] = {
      {false, 1.0f, 0, kNear, 2.5f, 2},           {false, 1.0f, 0, kNear, 3.5f, 4},
      {false, 1.0f, 0, kNear, -2.5f, -2},         {false, 1.0f, 0, kNear, 0.49999997f, 0},
      {false, 1.0f, 0, kNear, 40000.0f, 32767},   {false, 1.0f, 0, kNear, -1.0e9f, -32768},
      {false, 1.0f, 0, kNear, 1.0e10f, 32767},    {false, 1.0f, 0, kZero, 2.7f, 2},
      {false, 0.0f, 0, kNear, -3.0e38f, 0},       {true, 1.0f, 0, kZero, 2.7f, 3},
      {true, 1.0f, 0, kNear, -0.5f, 0},           {true, 1.0f, 0, kNear, 2.5f, 2},
      {true, 1.0f, 1, kNear, 5.0f, 2},            {true, 1.0f, 1, kNear, 7.0f, 4},
      {true, 1.0f, -2, kNear, 3.0f, 12},          {true, 1.0f, 126, kNear, 1.0f, 0},
      {true, 1.0f, 200, kNear, 1.0f, 0},          {true, 1.0f, 1000, kNear, 1.0f, 0},
      {true, 1.0f, 0, kNear, nan, 32767},         {true, 1.0f, 0, kNear, inf, 32767},
      {true, 1.0f, 0, kNear, -inf, -32768},       {true, 1.0f, 1000, kNear, -inf, -32768},
      {true, 1.0f, -1000, kNear, 0.0f, 0},        {true, 1.0f, -1000, kNear, -inf, -32768},
      {true, 0.0f, 5, kNear, 3.0e38f, 0},         {true, 0x1p100f, 200, kNear, 0x1p100f, 1},
      {true, 0x1p-100f, -200, kZero, 0x1p-100f, 1}, {true, 0x1p10f, 130, kNear, 0x1p122f, 4},
      {true, 2.0f, -127, kNear, 0.0f, 0},         {true, 4.0f, -127, kNear, -0.0f, 0},
      {true, 2.0f, -127, kNear, 0x1p-140f, 0},    {true, 4.0f, -127, kNear, -0x1p-140f, 0},
      {true, 2.0f, -127, kNear, 0x1.8p-127f, 3},  {true, 4.0f, -127, kNear, 0x1.4p-128f, 2},
      {true, -2.0f, -127, kNear, 0x1p-114f, -16384}, {true, -2.0f, -127, kZero, 0x1p-114f, -16384},
      {true, 0x1.000002p-2f, 126, kNear, 0x1p127f, 1},
      {true, 0x1p-30f, 126, kNear, -inf, -32768}, {true, 0x1p-30f, 126, kNear, 0.0f, 0},
  };
  for (int v = 1; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    for (size_t k = 0; k < std::size(cases); ++k) {
      const Case& c = cases[k];
      for (int32_t n : {1, 40}) {
        const std::vector<float> x(static_cast<size_t>(n), c.x);
        std::vector<int16_t> d(static_cast<size_t>(n), 7);
        const std::string bad = vb::under_mode({c.csr, "case"}, [&] {
          const SpStatus st = c.scaled ? PICK(sp_mulc_f32_i16_sfs, v)(x.data(), c.val, d.data(), n, c.sf)
                                       : PICK(sp_mulc_f32_i16, v)(x.data(), c.val, d.data(), n);
          if (st != SP_OK) return std::string("status");
          for (int16_t e : d) {
            if (e != c.want) return "gave " + std::to_string(e);
          }
          return std::string();
        });
        EXPECT_EQ(bad, "") << "v" << v << " case " << k << " len " << n;
      }
    }
    // Null pointers before the length; nothing written, the mode untouched.
    int16_t d[2] = {7, 7};
    const float one[2] = {1.0f, 1.0f};
    const std::string bad = vb::under_mode({kZero, "toward zero"}, [&] {
      const SpStatus s[] = {PICK(sp_mulc_f32_i16_sfs, v)(nullptr, 1.0f, d, 0, 1),
                            PICK(sp_mulc_f32_i16_sfs, v)(one, 1.0f, nullptr, 2, 1),
                            PICK(sp_mulc_f32_i16_sfs, v)(one, 1.0f, d, 0, 1),
                            PICK(sp_mulc_f32_i16, v)(nullptr, 1.0f, d, 2),
                            PICK(sp_mulc_f32_i16, v)(one, 1.0f, d, -1)};
      const SpStatus w[] = {SP_ERR_NULL, SP_ERR_NULL, SP_ERR_SIZE, SP_ERR_NULL, SP_ERR_SIZE};
      for (size_t i = 0; i < std::size(s); ++i) {
        if (s[i] != w[i]) return "call " + std::to_string(i) + " status " + std::to_string(s[i]);
      }
      return d[0] == 7 && d[1] == 7 ? std::string() : std::string("written");
    });
    EXPECT_EQ(bad, "") << "v" << v;
  }
}

// The stated products into float: the exact product rounded once, and a
// zero product +0.0 whatever the factors' signs (the baseline, multiplying
// floats, gives -0.0 for 0 x -5).
TEST(MulVariants, Int16ProductsIntoFloat) {
  const int16_t a[] = {32767, -32768, 3, 0, -5, 0, -32768};
  const int16_t b[] = {32767, -32768, -7, -5, 0, 0, 0};
  const float want[] = {1073676288.0f, 1073741824.0f, -21.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (int v = 1; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    for (const vb::FpMode& m : vb::fp_modes()) {
      const std::string bad = vb::under_mode(m, [&] {
        float d[std::size(a)];
        PICK(sp_mul_i16_f32, v)(a, b, d, static_cast<int32_t>(std::size(a)));
        // Rounding up, 32767 x 32767 = 1073676289 gives the next float.
        const bool up = (m.csr & 0x6000) == 0x4000;
        for (size_t i = 0; i < std::size(a); ++i) {
          const float w = i == 0 && up ? 1073676352.0f : want[i];
          if (!td::same_bits(d[i], w)) return "element " + std::to_string(i) + " gave " + td::to_text(d[i]);
        }
        return std::string();
      });
      EXPECT_EQ(bad, "") << "v" << v;
    }
  }
}

// The exact 32-bit products where double precision would round: a constant
// above 2^21 and factors near 2^31 at scale factors where the last bit
// counts.
TEST(MulVariants, Signed32LastBit) {
  const int32_t a[4] = {2147483647, -2147483647 - 1, 1073741823, -1073741825};
  for (int v = 1; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    for (int32_t sf = -33; sf <= 64; ++sf) {
      int32_t want[4], got[4], w2[4], g2[4];
      ASSERT_EQ(sp_mulc_i32_sfs(a, 1073741823, want, 4, sf), PICK(sp_mulc_i32_sfs, v)(a, 1073741823, got, 4, sf));
      ASSERT_EQ(sp_mul_i32_sfs(a, a, w2, 4, sf), PICK(sp_mul_i32_sfs, v)(a, a, g2, 4, sf));
      for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(want[i], got[i]) << "v" << v << " sf " << sf << " i " << i;
        ASSERT_EQ(w2[i], g2[i]) << "v" << v << " sf " << sf << " i " << i;
      }
    }
  }
}

// Null pointers and sizes give the baseline's status (pointers first, in
// argument order) and write nothing, for one member of each shape.
TEST(MulVariants, ArgumentErrors) {
  const int16_t one[4] = {1, 2, 3, 4};
  struct Row {
    const int16_t* a;
    const int16_t* b;
    bool dst;
    int32_t n;
  };
  const Row rows[] = {{nullptr, one, true, 4}, {one, nullptr, true, 4}, {one, one, false, 4},
                      {nullptr, nullptr, false, 0}, {one, one, true, 0}, {one, one, true, -3}};
  for (int v = 1; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    for (const Row& r : rows) {
      int16_t d[4];
      int32_t d32[4];
      // Runs the variant on fresh buffers: same status as the baseline, and
      // nothing written on an error.
      const auto same = [&](auto variant, auto baseline) {
        for (int i = 0; i < 4; ++i) d[i] = 7, d32[i] = 7;
        const SpStatus got = variant();
        bool untouched = true;
        for (int i = 0; i < 4; ++i) untouched = untouched && d[i] == 7 && d32[i] == 7;
        EXPECT_TRUE(got == SP_OK || untouched) << "v" << v;
        EXPECT_EQ(got, baseline()) << "v" << v;
      };
      int16_t* p = r.dst ? d : nullptr;
      int32_t* p32 = r.dst ? d32 : nullptr;
      same([&] { return VB_PICK(sp_mul_i16_sfs, v)(r.a, r.b, p, r.n, 15); },
           [&] { return sp_mul_i16_sfs_v0(r.a, r.b, p, r.n, 15); });
      same([&] { return VB_PICK(sp_mulc_i16_sfs, v)(r.a, 3, p, r.n, 8); },
           [&] { return sp_mulc_i16_sfs_v0(r.a, 3, p, r.n, 8); });
      same([&] { return VB_PICK(sp_mulc_i16_sfs, v)(r.a, 0, p, r.n, 8); },
           [&] { return sp_mulc_i16_sfs_v0(r.a, 0, p, r.n, 8); });
      same([&] { return PICK(sp_mul_i16_ip_sfs, v)(r.a, p, r.n, 40); },
           [&] { return sp_mul_i16_ip_sfs(r.a, p, r.n, 40); });
      same([&] { return PICK(sp_mulc_i16_ip, v)(1, p, r.n); }, [&] { return sp_mulc_i16_ip(1, p, r.n); });
      same([&] { return VB_PICK(sp_mulc_i32_ip_sfs, v)(1, p32, r.n, 0); },
           [&] { return sp_mulc_i32_ip_sfs_v0(1, p32, r.n, 0); });
      same([&] { return VB_PICK(sp_mulc_i32_ip_sfs, v)(0, p32, r.n, 0); },
           [&] { return sp_mulc_i32_ip_sfs_v0(0, p32, r.n, 0); });
    }
  }
}

}  // namespace
