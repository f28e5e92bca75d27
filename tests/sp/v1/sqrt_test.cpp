// Square-root variants 1 and 2 against the baseline, bit for bit: every
// 16-bit input at every scale factor from -20 to 12, every u8 and u16 input;
// the wide-integer and complex 16-bit members at the inputs where their
// results turn or tie, at every scale factor of their cases and the int32
// extremes (complex ones in every processor state); every member on random
// data (float specials included) at every length up to 40, every offset and
// processor state, in place and out of place, with the argument errors in
// the baseline's order.
#include <emmintrin.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/sp.h"
#include "sp/v1/sqrt.h"
#include "sp/vector/sqrt.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"

namespace {

#define PICK(name, v) ((v) == 1 ? &name##_v1 : (v) == 2 ? &name##_v2 : &name)

// ---- Exhaustive integer roots ------------------------------------------------------

// Variant against baseline on the given inputs at each sf, statuses
// included: out of place, and in place where the member has that form (ip
// not null). out(v, src, dst, len, sf), ip(v, srcdst, len, sf); v 0 is the
// baseline.
template <class S, class D, class Out, class Ip>
std::string same_as_baseline(const std::vector<S>& in, const std::vector<int32_t>& sfs, Out out, Ip ip) {
  const int32_t n = static_cast<int32_t>(in.size());
  auto text = [](const auto& e) {
    if constexpr (std::is_same_v<std::decay_t<decltype(e)>, sp_ci16>) {
      return std::to_string(e.re) + (e.im < 0 ? " - " : " + ") + std::to_string(std::abs(e.im)) + "i";
    } else {
      return std::to_string(e);
    }
  };
  for (int32_t sf : sfs) {
    std::vector<D> want(in.size());
    const SpStatus st0 = out(0, in.data(), want.data(), n, sf);
    for (int v : vb::variants()) {
      std::vector<D> got(in.size());
      std::vector<S> inplace(in);
      const SpStatus st1 = out(v, in.data(), got.data(), n, sf);
      SpStatus st2 = st0;
      if constexpr (!std::is_same_v<Ip, std::nullptr_t>) st2 = ip(v, inplace.data(), n, sf);
      const std::string where = "v" + std::to_string(v) + " sf " + std::to_string(sf);
      if (st1 != st0 || st2 != st0) return where + ": status " + std::to_string(st1) + "/" + std::to_string(st2);
      for (size_t i = 0; i < in.size(); ++i) {
        bool same = std::memcmp(&got[i], &want[i], sizeof(D)) == 0;
        if constexpr (std::is_same_v<S, D>) {
          if constexpr (!std::is_same_v<Ip, std::nullptr_t>) same = same && std::memcmp(&inplace[i], &want[i], sizeof(D)) == 0;
        }
        if (!same) {
          return where + " x " + text(in[i]) + ": baseline " + text(want[i]) + ", variant " + text(got[i]);
        }
      }
    }
  }
  return "";
}

// Every value of T, in place and out of place, at each sf from sf_lo to sf_hi.
template <class T, class Out, class Ip>
std::string every_input(int32_t sf_lo, int32_t sf_hi, Out out, Ip ip) {
  std::vector<T> all;
  for (int64_t x = std::numeric_limits<T>::min(); x <= std::numeric_limits<T>::max(); ++x) {
    all.push_back(static_cast<T>(x));
  }
  std::vector<int32_t> sfs;
  for (int32_t sf = sf_lo; sf <= sf_hi; ++sf) sfs.push_back(sf);
  return same_as_baseline<T, T>(all, sfs, out, ip);
}

TEST(SqrtVariantsExhaustive, I16EveryInputSfMinus20To12) {
  EXPECT_EQ((every_input<int16_t>(
                -20, 12,
                [](int v, const int16_t* s, int16_t* d, int32_t n, int32_t sf) {
                  return PICK(sp_sqrt_i16_sfs, v)(s, d, n, sf);
                },
                [](int v, int16_t* d, int32_t n, int32_t sf) { return VB_PICK(sp_sqrt_i16_ip_sfs, v)(d, n, sf); })),
            "");
}

TEST(SqrtVariantsExhaustive, U16EveryInput) {
  EXPECT_EQ((every_input<uint16_t>(
                -18, 10,
                [](int v, const uint16_t* s, uint16_t* d, int32_t n, int32_t sf) {
                  return PICK(sp_sqrt_u16_sfs, v)(s, d, n, sf);
                },
                [](int v, uint16_t* d, int32_t n, int32_t sf) { return PICK(sp_sqrt_u16_ip_sfs, v)(d, n, sf); })),
            "");
}

TEST(SqrtVariantsExhaustive, U8EveryInput) {
  EXPECT_EQ((every_input<uint8_t>(
                -10, 8,
                [](int v, const uint8_t* s, uint8_t* d, int32_t n, int32_t sf) {
                  return PICK(sp_sqrt_u8_sfs, v)(s, d, n, sf);
                },
                [](int v, uint8_t* d, int32_t n, int32_t sf) { return PICK(sp_sqrt_u8_ip_sfs, v)(d, n, sf); })),
            "");
}

// ---- Wide and complex 16-bit members: where the results turn ------------------------

using u128 = unsigned __int128;

// Scale factors lo..hi and the far ones (int32 extremes included).
std::vector<int32_t> sf_span(int32_t lo, int32_t hi) {
  std::vector<int32_t> v = {INT32_MIN, INT32_MIN + 1, -1000, -100, 1000, INT32_MAX};
  for (int32_t sf = lo; sf <= hi; ++sf) v.push_back(sf);
  return v;
}

// Integers where a root scaled by 2^-sf turns or ties: around every rounding
// point ((2k + 1) 2^(sf-1))^2 and every square (k 2^sf)^2, for all small k
// and log-uniform larger k up to kmax; plus the extremes of S and
// log-uniform random values, a few of them negative.
template <class S>
std::vector<S> turning_inputs(int32_t sf, u128 kmax, td::Rng& r) {
  std::vector<S> v = td::int_extremes<S>();
  const u128 top = static_cast<u128>(std::numeric_limits<S>::max());
  // floor(n 2^e) - 1 .. + 2, within [0, top].
  auto near = [&](u128 n, int32_t e) {
    if (e >= 0 && (e >= 126 || (n >> (126 - e)) != 0)) return;
    const u128 x = e >= 0 ? n << e : (-e >= 127 ? 0 : n >> -e);
    for (u128 d = 0; d < 4; ++d) {
      if (x + d >= 1 && x + d - 1 <= top) v.push_back(static_cast<S>(x + d - 1));
    }
  };
  std::vector<u128> ks;
  for (u128 k = 0; k < 512 && k <= kmax; ++k) ks.push_back(k);
  for (int i = 0; i < 512; ++i) {
    const int bits = static_cast<int>(r.range(1, 63));
    const u128 k = static_cast<u128>(r.bits()) & ((u128{1} << bits) - 1);
    if (k <= kmax) ks.push_back(k);
  }
  for (u128 k : ks) {
    near((2 * k + 1) * (2 * k + 1), 2 * sf - 2);
    near(k * k, 2 * sf);
  }
  for (int i = 0; i < 1024; ++i) {
    const int bits = static_cast<int>(r.range(1, std::numeric_limits<S>::digits));
    const S x = static_cast<S>(r.bits() & ((uint64_t{1} << bits) - 1));
    v.push_back(r.chance(0.05) ? static_cast<S>(-x) : x);
  }
  return v;
}

// Complex elements where the root parts turn at sf: the extremes of both
// parts, elements near the axes (cancellation in |z| - |re|), exact moduli
// from Pythagorean pairs, random ones; at sf 1 to 8 also elements whose
// real or imaginary root part is exactly k + 1/2 after scaling (|z| + re =
// 2^(2sf-1) (2k + 1)^2 with im = 2^(2sf-1) (2k + 1) j), a few thousand of
// them.
std::vector<sp_ci16> complex_turning(int32_t sf, td::Rng& r) {
  std::vector<sp_ci16> v, ties;
  auto put = [](std::vector<sp_ci16>& to, int64_t re, int64_t im) {
    for (int64_t a : {re, -re}) {
      for (int64_t b : {im, -im}) {
        if (a >= -32768 && a <= 32767 && b >= -32768 && b <= 32767) {
          to.push_back({static_cast<int16_t>(a), static_cast<int16_t>(b)});
          to.push_back({static_cast<int16_t>(b), static_cast<int16_t>(a)});
        }
      }
    }
  };
  if (sf >= 1 && sf <= 8) {
    const int64_t q = int64_t{1} << (2 * sf - 2);
    for (int64_t o = 1; q * o * o <= 65536; o += 2) {
      for (int64_t j = 0; q * (o * o + j * j) <= 65536; ++j) put(ties, q * (o * o - j * j), 2 * q * o * j);
    }
    for (size_t i = 0; i < 3000 && i < ties.size(); ++i) {
      std::swap(ties[i], ties[i + static_cast<size_t>(r.range(0, static_cast<int64_t>(ties.size() - i - 1)))]);
      v.push_back(ties[i]);
    }
  }
  for (int i = 0; i < 100; ++i) {
    const int64_t a = r.range(1, 180), b = r.range(0, a - 1), c = r.range(1, 4);
    put(v, c * (a * a - b * b), c * 2 * a * b);
  }
  const int64_t edge[] = {-32768, -32767, -16388, -16386, -8194, -4, -3, -2, -1, 0,
                          1,      2,      3,      4,      8,     16386, 16388, 32766, 32767};
  for (int64_t a : edge) {
    for (int64_t b : edge) v.push_back({static_cast<int16_t>(a), static_cast<int16_t>(b)});
  }
  for (int i = 0; i < 300; ++i) {
    v.push_back({static_cast<int16_t>(r.bits()), static_cast<int16_t>(r.range(-3, 3))});
    v.push_back({static_cast<int16_t>(r.bits()), static_cast<int16_t>(r.bits())});
    v.push_back({static_cast<int16_t>(r.range(-300, 300)), static_cast<int16_t>(r.range(-300, 300))});
  }
  return v;
}

// Under every processor state: the variants' double-precision roots take the
// caller's rounding where the baseline's do and are exact where it is.
TEST(SqrtVariantsComplex16, MatchBaselineAtTurningPointsInEveryState) {
  std::vector<vb::FpMode> modes = vb::fp_modes();
  if (vb::quick_sweeps()) modes = {modes.front(), modes.back()};
  for (int32_t sf : sf_span(-70, 10)) {
    td::Rng r(static_cast<uint64_t>(sf));
    const std::vector<sp_ci16> in = complex_turning(sf, r);
    for (const vb::FpMode& m : modes) {
      EXPECT_EQ(vb::under_mode(m,
                               [&] {
                                 return same_as_baseline<sp_ci16, sp_ci16>(
                                     in, {sf},
                                     [](int v, const sp_ci16* s, sp_ci16* d, int32_t n, int32_t f) {
                                       return PICK(sp_sqrt_ci16_sfs, v)(s, d, n, f);
                                     },
                                     [](int v, sp_ci16* d, int32_t n, int32_t f) {
                                       return PICK(sp_sqrt_ci16_ip_sfs, v)(d, n, f);
                                     });
                               }),
                "");
    }
  }
}

// Figures the roots must reproduce, in both variants and the baseline.
TEST(SqrtVariantFigures, WideAndComplexEdges) {
  struct Wide {
    int32_t sf;
    int64_t x, want;
  };
  const Wide i32[] = {{0, 1073676289, 32767}, {0, INT32_MAX, 32767}, {1, 9, 2},          {1, INT32_MAX, 23170},
                      {16, 1 << 30, 0},       {16, (1 << 30) + 1, 1}, {-1, 268435455, 32767}, {-14, 1, 16384},
                      {-14, 4, 32767},        {1, INT32_MIN, 0},     {17, 5, 0}};
  const int64_t t16 = (int64_t{4001} << 15) * (int64_t{4001} << 15) + 1;
  const Wide i64[] = {{32, int64_t{1} << 62, 0}, {32, (int64_t{1} << 62) + 1, 1}, {32, INT64_MAX, 1},
                      {1, INT64_MAX, 32767},     {16, t16, 2001},                 {-15, INT64_MAX, 32767}};
  const Wide w64[] = {{0, INT64_MAX, 3037000500}, {-62, 1, int64_t{1} << 62}, {-63, 1, INT64_MAX}, {33, INT64_MAX, 0}};
  for (int v = 0; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    for (const Wide& f : i32) {
      const auto x = static_cast<int32_t>(f.x);
      int16_t y = -1;
      EXPECT_EQ(PICK(sp_sqrt_i32_i16_sfs, v)(&x, &y, 1, f.sf), x < 0 ? SP_WARN_SQRT_NEGATIVE : SP_OK);
      EXPECT_EQ(y, f.want) << "v" << v << " i32 " << f.x << " sf " << f.sf;
    }
    for (const Wide& f : i64) {
      int16_t y = -1;
      EXPECT_EQ(PICK(sp_sqrt_i64_i16_sfs, v)(&f.x, &y, 1, f.sf), SP_OK);
      EXPECT_EQ(y, f.want) << "v" << v << " i64 " << f.x << " sf " << f.sf;
    }
    for (const Wide& f : w64) {
      int64_t y = f.x;
      EXPECT_EQ(PICK(sp_sqrt_i64_ip_sfs, v)(&y, 1, f.sf), SP_OK);
      EXPECT_EQ(y, f.want) << "v" << v << " i64 root " << f.x << " sf " << f.sf;
    }
    // Past the zero threshold the status still reports a negative element anywhere.
    const int32_t neg[3] = {4, 9, -1};
    int16_t out[3] = {1, 1, 1};
    EXPECT_EQ(PICK(sp_sqrt_i32_i16_sfs, v)(neg, out, 3, 17), SP_WARN_SQRT_NEGATIVE);
    EXPECT_EQ(out[0] | out[1] | out[2], 0);

    struct C {
      int32_t sf;
      sp_ci16 z, want;
    };
    const C cs[] = {{0, {0, 0}, {0, 0}},          {0, {-4, 0}, {0, 2}},           {0, {3, 4}, {2, 1}},
                    {0, {0, -8}, {2, -2}},        {0, {-32768, -32768}, {82, -199}}, {1, {3, 4}, {1, 0}},
                    {9, {3, 4}, {0, 0}},          {-7, {32767, 0}, {23170, 0}},   {-7, {-32768, 0}, {0, 23170}},
                    {-24, {1, 0}, {32767, 0}},    {-24, {-1, 0}, {0, 32767}},     {-24, {0, -1}, {32767, -32768}},
                    {-24, {0, 0}, {0, 0}},        {-20, {-16388, 1}, {4096, 32767}}, {-21, {16386, 1}, {32767, 8192}}};
    for (const C& c : cs) {
      sp_ci16 z = c.z;
      EXPECT_EQ(PICK(sp_sqrt_ci16_ip_sfs, v)(&z, 1, c.sf), SP_OK);
      EXPECT_TRUE(z.re == c.want.re && z.im == c.want.im)
          << "v" << v << " sf " << c.sf << " " << c.z.re << "," << c.z.im << ": " << z.re << "," << z.im;
    }
  }
}

// ---- Every member on the differential bench -----------------------------------------

const std::vector<int32_t> kSf16 = {INT32_MIN, -1000, -17, -16, -15, -14, -9, -8, -4, -3, -2, -1, 0,
                                    1, 2, 7, 8, 9, 16, 17, 32, 33, 1000, INT32_MAX};
const std::vector<int32_t> kNoSf = {0};

// One member: source and destination types, whether it has an in-place
// form (then d holds the source and a is unused), its scale factors, and a
// call through variant v (0 the baseline).
template <class S_, class D_, bool Ip, const std::vector<int32_t>* Sfs>
struct Member {
  using S = S_;
  using D = D_;
  static constexpr bool kIp = Ip;
  static const std::vector<int32_t>& sfs() { return *Sfs; }
};

#define MEMBER(id, S, D, ip, sfs, call)                                         \
  struct id : Member<S, D, ip, &sfs> {                                          \
    [[maybe_unused]] static constexpr const char* kName = #id;                  \
    static SpStatus run(int v, const S* a, D* d, int32_t n, int32_t sf) {     \
      (void)a, (void)sf;                                                        \
      return call;                                                              \
    }                                                                           \
  };

MEMBER(SqrtI16Ip, int16_t, int16_t, true, kSf16, VB_PICK(sp_sqrt_i16_ip_sfs, v)(d, n, sf))
MEMBER(SqrtI16, int16_t, int16_t, false, kSf16, PICK(sp_sqrt_i16_sfs, v)(a, d, n, sf))
MEMBER(SqrtU16Ip, uint16_t, uint16_t, true, kSf16, PICK(sp_sqrt_u16_ip_sfs, v)(d, n, sf))
MEMBER(SqrtU16, uint16_t, uint16_t, false, kSf16, PICK(sp_sqrt_u16_sfs, v)(a, d, n, sf))
MEMBER(SqrtU8Ip, uint8_t, uint8_t, true, kSf16, PICK(sp_sqrt_u8_ip_sfs, v)(d, n, sf))
MEMBER(SqrtU8, uint8_t, uint8_t, false, kSf16, PICK(sp_sqrt_u8_sfs, v)(a, d, n, sf))
MEMBER(SqrtF32Ip, float, float, true, kNoSf, PICK(sp_sqrt_f32_ip, v)(d, n))
MEMBER(SqrtF32, float, float, false, kNoSf, PICK(sp_sqrt_f32, v)(a, d, n))
MEMBER(SqrtF64Ip, double, double, true, kNoSf, PICK(sp_sqrt_f64_ip, v)(d, n))
MEMBER(SqrtF64, double, double, false, kNoSf, PICK(sp_sqrt_f64, v)(a, d, n))
MEMBER(SqrtCf32Ip, sp_cf32, sp_cf32, true, kNoSf, PICK(sp_sqrt_cf32_ip, v)(d, n))
MEMBER(SqrtCf32, sp_cf32, sp_cf32, false, kNoSf, PICK(sp_sqrt_cf32, v)(a, d, n))
MEMBER(SqrtCf64Ip, sp_cf64, sp_cf64, true, kNoSf, PICK(sp_sqrt_cf64_ip, v)(d, n))
MEMBER(SqrtCf64, sp_cf64, sp_cf64, false, kNoSf, PICK(sp_sqrt_cf64, v)(a, d, n))
MEMBER(SqrtCi16Ip, sp_ci16, sp_ci16, true, kSf16, PICK(sp_sqrt_ci16_ip_sfs, v)(d, n, sf))
MEMBER(SqrtCi16, sp_ci16, sp_ci16, false, kSf16, PICK(sp_sqrt_ci16_sfs, v)(a, d, n, sf))
MEMBER(SqrtI64Ip, int64_t, int64_t, true, kSf16, PICK(sp_sqrt_i64_ip_sfs, v)(d, n, sf))
MEMBER(SqrtI64, int64_t, int64_t, false, kSf16, PICK(sp_sqrt_i64_sfs, v)(a, d, n, sf))
MEMBER(SqrtI32I16, int32_t, int16_t, false, kSf16, PICK(sp_sqrt_i32_i16_sfs, v)(a, d, n, sf))
MEMBER(SqrtI64I16, int64_t, int16_t, false, kSf16, PICK(sp_sqrt_i64_i16_sfs, v)(a, d, n, sf))

// Member M (and its in-place form Ip, when given) against the baseline at
// the turning points of every sf from sf_lo to sf_hi and the far ones.
template <class M, class Ip = void>
std::string wide_turning(int32_t sf_lo, int32_t sf_hi, u128 kmax) {
  using S = typename M::S;
  td::Rng r(static_cast<uint64_t>(sf_hi) * 977 + sizeof(S));
  const auto out = [](int v, const S* a, typename M::D* d, int32_t n, int32_t sf) { return M::run(v, a, d, n, sf); };
  for (int32_t sf : sf_span(sf_lo, sf_hi)) {
    const std::vector<S> in = turning_inputs<S>(std::clamp(sf, -70, 70), kmax, r);
    std::string bad;
    if constexpr (std::is_void_v<Ip>) {
      bad = same_as_baseline<S, typename M::D>(in, {sf}, out, nullptr);
    } else {
      bad = same_as_baseline<S, typename M::D>(in, {sf}, out, [](int v, S* d, int32_t n, int32_t f) {
        return Ip::run(v, nullptr, d, n, f);
      });
    }
    if (!bad.empty()) return M::kName + std::string(": ") + bad;
  }
  return "";
}

TEST(SqrtVariantsWide, MatchBaselineAtTurningPoints) {
  EXPECT_EQ(wide_turning<SqrtI32I16>(-20, 20, 40000), "");
  EXPECT_EQ(wide_turning<SqrtI64I16>(-20, 36, 40000), "");
  EXPECT_EQ((wide_turning<SqrtI64, SqrtI64Ip>(-66, 36, u128{1} << 63)), "");
}

// One case: random data with extremes and float specials, the baseline on
// aligned buffers, the variant at the case's offsets, four scale factors
// rotating through the member's list with the seed.
template <class M>
std::string diff_case(const vb::Case& c) {
  using S = typename M::S;
  using D = typename M::D;
  td::Rng r(c.seed);
  const size_t n = static_cast<size_t>(c.len);
  const auto a = td::random_vector<S>(r, n, 0.25, true);
  const auto& sfs = M::sfs();
  for (size_t k = 0; k < 4 && k < sfs.size(); ++k) {
    const int32_t sf = sfs[(c.seed * 4 + k) % sfs.size()];
    td::Guarded<S> a0(n), a1(n, 0xA5, c.off[1]);
    td::Guarded<D> want(n), got(n, 0xA5, c.off[0]);
    a0.load(a), a1.load(a);
    if constexpr (M::kIp) want.load(a), got.load(a);
    const SpStatus st0 = M::run(0, a0.data(), want.data(), c.len, sf);
    const SpStatus st1 = M::run(c.variant, a1.data(), got.data(), c.len, sf);
    std::string bad;
    if (st0 != st1) bad = "status " + std::to_string(st1) + ", baseline " + std::to_string(st0);
    if (bad.empty()) bad = vb::same_dest(want, got);
    if (bad.empty() && !a1.unchanged()) bad = "the source changed";
    if (!bad.empty()) return "sf " + std::to_string(sf) + ": " + bad;
  }
  return "";
}

template <class M, int V>
SpStatus arg_call(const td::ArgArena& a, int32_t len) {
  return M::run(V, a.p<typename M::S>(1), a.p<typename M::D>(0), len, 0);
}

struct Entry {
  const char* name;
  std::function<std::string(const vb::Case&)> body;
  size_t dst_size, src_size;
  bool ip;
  std::vector<int> modes;  // which of vb::fp_modes()
  td::ArgCase args[3];
};

// Processor states: all eight for float members, four for integer members
// whose kernels compute in floating point (fp_inside), two for the others.
template <class M>
Entry entry(const char* name, bool fp_inside = false) {
  const int pointers = M::kIp ? 1 : 2;
  return {name,
          diff_case<M>,
          sizeof(typename M::D),
          sizeof(typename M::S),
          M::kIp,
          std::is_floating_point_v<td::scalar_t<typename M::S>> ? std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}
          : fp_inside                                            ? std::vector<int>{0, 1, 6, 7}
                                                                 : std::vector<int>{0, 7},
          {{name, pointers, [](const td::ArgArena& a, int32_t len) {
              // In-place members take the destination only.
              return M::kIp ? M::run(0, nullptr, a.p<typename M::D>(0), len, 0) : arg_call<M, 0>(a, len);
            }},
           {name, pointers, [](const td::ArgArena& a, int32_t len) {
              return M::kIp ? M::run(1, nullptr, a.p<typename M::D>(0), len, 0) : arg_call<M, 1>(a, len);
            }},
           {name, pointers, [](const td::ArgArena& a, int32_t len) {
              return M::kIp ? M::run(2, nullptr, a.p<typename M::D>(0), len, 0) : arg_call<M, 2>(a, len);
            }}}};
}

const Entry kEntries[] = {
    entry<SqrtI16Ip>("SqrtI16Ip"),   entry<SqrtI16>("SqrtI16"),     entry<SqrtU16Ip>("SqrtU16Ip"),
    entry<SqrtU16>("SqrtU16"),       entry<SqrtU8Ip>("SqrtU8Ip"),   entry<SqrtU8>("SqrtU8"),
    entry<SqrtF32Ip>("SqrtF32Ip"),   entry<SqrtF32>("SqrtF32"),     entry<SqrtF64Ip>("SqrtF64Ip"),
    entry<SqrtF64>("SqrtF64"),       entry<SqrtCf32Ip>("SqrtCf32Ip"), entry<SqrtCf32>("SqrtCf32"),
    entry<SqrtCf64Ip>("SqrtCf64Ip"), entry<SqrtCf64>("SqrtCf64"),   entry<SqrtCi16Ip>("SqrtCi16Ip", true),
    entry<SqrtCi16>("SqrtCi16", true), entry<SqrtI64Ip>("SqrtI64Ip"), entry<SqrtI64>("SqrtI64"),
    entry<SqrtI32I16>("SqrtI32I16", true), entry<SqrtI64I16>("SqrtI64I16", true),
};

class SqrtVariants : public testing::TestWithParam<size_t> {};

// Every length to 40 and a few long ones; every placement of the
// destination (odd ones too) against the source; the entry's processor states.
TEST_P(SqrtVariants, MatchBaselineBitForBit) {
  const Entry& e = kEntries[GetParam()];
  vb::Sweep s;
  s.lens = vb::lengths({15, 31}, 40, {100, 257, 1000});
  s.offs = e.ip ? vb::placements({e.dst_size}, true) : vb::placements({e.dst_size, e.src_size}, true);
  s.all_placements_upto = 40;
  s.modes.clear();
  for (int m : e.modes) s.modes.push_back(vb::fp_modes()[static_cast<size_t>(m)]);
  EXPECT_EQ(vb::run_cases(s, e.body), "") << e.name;
}

TEST_P(SqrtVariants, ArgumentErrorsMatchBaseline) {
  const Entry& e = kEntries[GetParam()];
  // args[v] calls variant v; a processor model without its instructions
  // leaves it out (the final good call runs the kernel).
  for (int v = 0; v < 3; ++v) {
    if (!vb::cpu_runs(v)) continue;
    EXPECT_EQ(td::check_arg_errors(e.args[v]), "") << e.name << " v" << v;
  }
}

INSTANTIATE_TEST_SUITE_P(All, SqrtVariants, testing::Range<size_t>(0, std::size(kEntries)),
                         [](const testing::TestParamInfo<size_t>& i) { return kEntries[i.param].name; });

TEST(SqrtVariantRows, DispatchColumnsHoldTheVariants) {
  EXPECT_EQ(sp_dispatch_table[40].impl[1], reinterpret_cast<SpFnPtr>(&sp_sqrt_i16_ip_sfs_v1));
  EXPECT_EQ(sp_dispatch_table[40].impl[2], reinterpret_cast<SpFnPtr>(&sp_sqrt_i16_ip_sfs_v2));
}

// Figures the roots must reproduce (ties to even at positive sf, saturation).
TEST(SqrtVariantFigures, I16AndU16Edges) {
  struct Fig {
    int32_t sf;
    int32_t x, want;
    bool unsig;
  };
  const Fig figs[] = {{0, 32767, 181, false}, {0, 32761, 181, false}, {1, 9, 2, false},   {1, 25, 2, false},
                      {1, 49, 4, false},      {8, 16384, 0, false},   {8, 16385, 1, false}, {-3, 32767, 1448, false},
                      {-8, 16383, 32767, false}, {-14, 2, 23170, false}, {-14, 4, 32767, false},
                      {0, 65535, 256, true},  {0, 65280, 255, true},  {1, 65025, 128, true}, {-9, 16383, 65534, true},
                      {-9, 16384, 65535, true}, {-16, 1, 65535, true}};
  for (const Fig& f : figs) {
    for (int v : {1, 2}) {
      if (f.unsig) {
        uint16_t x = static_cast<uint16_t>(f.x);
        EXPECT_EQ(PICK(sp_sqrt_u16_ip_sfs, v)(&x, 1, f.sf), SP_OK);
        EXPECT_EQ(x, f.want) << "u16 " << f.x << " sf " << f.sf;
      } else {
        int16_t x = static_cast<int16_t>(f.x);
        EXPECT_EQ(VB_PICK(sp_sqrt_i16_ip_sfs, v)(&x, 1, f.sf), SP_OK);
        EXPECT_EQ(x, f.want) << "i16 " << f.x << " sf " << f.sf;
      }
    }
  }
}

}  // namespace

namespace {

// A model of the 16- and 8-bit roots' estimate and integer correction, fed
// with reciprocal-root estimates that are off by the documented worst case
// of the estimate instruction (relative error 1.5 x 2^-12, either way):
// every input at every scale factor that uses the estimate still gives the
// baseline's value, so no processor meeting the bound can give another.
int64_t model_root(int64_t x, int32_t sf, int64_t cap, double err) {
  auto rsqrt = [err](float v) { return static_cast<float>(1.0 / std::sqrt(static_cast<double>(v)) * (1.0 + err)); };
  const float tiny = 0x1p-119f;
  if (sf > 0) {
    const float v = std::max(static_cast<float>(x) * std::ldexp(1.0f, -2 * sf), tiny);
    const int64_t y0 = static_cast<int64_t>(v * rsqrt(v));
    const int64_t mid = (2 * y0 + 1) << (sf - 1);
    return y0 + (x + (y0 & 1) > mid * mid ? 1 : 0);
  }
  const int32_t m = -sf;
  const float v = std::max(static_cast<float>(x), tiny);
  const float r = rsqrt(v);
  float z = v * r;
  if (m >= 3) z = (z * 0.5f) * (3.0f - z * r);
  z = std::min(z * std::ldexp(1.0f, m), static_cast<float>(cap));
  const int64_t y0 = static_cast<int64_t>(z);
  return std::min(cap, y0 + ((x << (2 * m)) > y0 * (y0 + 1) ? 1 : 0));
}

template <class T>
std::string model_at_bound(int32_t sf_lo, int32_t sf_hi, SpStatus (*base)(const T*, T*, int32_t, int32_t)) {
  std::vector<T> all;
  for (int64_t x = 0; x <= std::numeric_limits<T>::max(); ++x) all.push_back(static_cast<T>(x));
  std::vector<T> want(all.size());
  for (int32_t sf = sf_lo; sf <= sf_hi; ++sf) {
    base(all.data(), want.data(), static_cast<int32_t>(all.size()), sf);
    for (double err : {-1.5 * 0x1p-12, 1.5 * 0x1p-12}) {
      for (size_t i = 0; i < all.size(); ++i) {
        const int64_t got = model_root(all[i], sf, std::numeric_limits<T>::max(), err);
        if (got != want[i]) {
          return "sf " + std::to_string(sf) + " x " + std::to_string(all[i]) + " err " + std::to_string(err) +
                 ": model " + std::to_string(got) + ", baseline " + std::to_string(want[i]);
        }
      }
    }
  }
  return "";
}

TEST(SqrtVariantEstimate, ExactAtTheDocumentedBound) {
  EXPECT_EQ(model_at_bound<int16_t>(-14, 8, &sp_sqrt_i16_sfs), "");
  EXPECT_EQ(model_at_bound<uint16_t>(-15, 8, &sp_sqrt_u16_sfs), "");
  EXPECT_EQ(model_at_bound<uint8_t>(-7, 4, &sp_sqrt_u8_sfs), "");
}

// Without the Newton step the correction would not hold at sf -3 on such a
// processor: the bound alone leaves inputs one off (why the kernels refine).
TEST(SqrtVariantEstimate, SfMinus3NeedsTheRefinementAtTheBound) {
  bool off = false;
  for (int64_t x = 29000; x <= 32767 && !off; ++x) {
    for (double err : {-1.5 * 0x1p-12, 1.5 * 0x1p-12}) {
      const float v = static_cast<float>(x);
      const float r = static_cast<float>(1.0 / std::sqrt(static_cast<double>(v)) * (1.0 + err));
      const int64_t y0 = static_cast<int64_t>(std::min(v * r * 8.0f, 32767.0f));
      const int64_t res = y0 + ((x << 6) > y0 * (y0 + 1) ? 1 : 0);
      off = off || res != static_cast<int64_t>(std::llround(std::sqrt(static_cast<double>(x) * 64.0)));
    }
  }
  EXPECT_TRUE(off);
}

// ---- Kernels in their roles ------------------------------------------------------------
// For each case of an entry's scale-factor table, the entry's results on a
// lane kernel's worth of elements equal those of the kernel named for the
// case, called directly with the case's constants.

// Kernels exist in the variants only.
#define KPICK(name, v) ((v) == 1 ? &name##_v1 : &name##_v2)

__m128i load_v(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// Compares `in` (a multiple of `per` elements) at sf through the entry
// out(v, src, dst, n, sf) and per chunk through lane(v, chunk, dst, sf),
// which writes the chunk's results; names the first mismatch.
template <class S, class D, class Out, class Lane>
std::string entry_runs_lane(const std::vector<S>& in, size_t per, int32_t sf, Out out, Lane lane) {
  const int32_t n = static_cast<int32_t>(in.size() / per * per);
  for (int v : vb::variants()) {
    std::vector<D> want(static_cast<size_t>(n)), got(static_cast<size_t>(n));
    out(v, in.data(), want.data(), n, sf);
    for (size_t i = 0; i < static_cast<size_t>(n); i += per) lane(v, &in[i], &got[i], sf);
    for (int32_t i = 0; i < n; ++i) {
      if (std::memcmp(&want[static_cast<size_t>(i)], &got[static_cast<size_t>(i)], sizeof(D)) != 0) {
        return "v" + std::to_string(v) + " sf " + std::to_string(sf) + " element " + std::to_string(i);
      }
    }
  }
  return "";
}

template <class T>
std::vector<T> padded(std::vector<T> v, size_t per) {
  while (v.size() % per != 0) v.push_back(v[v.size() % 7]);
  return v;
}

TEST(SqrtVariantKernels, I16CasesRunTheirLaneKernels) {
  std::vector<int16_t> all;
  for (int32_t x = -32768; x <= 32767; ++x) all.push_back(static_cast<int16_t>(x));
  auto store = [](int16_t* d, __m128i r) { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), r); };
  // sf 0, 1, 2..8, -1..-2, -3..-14.
  auto lane = [&](int v, const int16_t* s, int16_t* d, int32_t sf) {
    const __m128i x = load_v(s);
    if (sf == 0) return store(d, KPICK(sp_sqrt_i16_ip_sfs_k3, v)(x));
    if (sf == 1) return store(d, KPICK(sp_sqrt_i16_ip_sfs_k4, v)(x));
    if (sf > 1) {
      const __m128 scale = _mm_set1_ps(std::ldexp(1.0f, -2 * sf));
      return store(d, KPICK(sp_sqrt_i16_ip_sfs_k5, v)(x, scale, _mm_cvtsi32_si128(sf - 1)));
    }
    const __m128 scale = _mm_set1_ps(std::ldexp(1.0f, -sf));
    const __m128i sh = _mm_cvtsi32_si128(-2 * sf);
    if (sf > -3) return store(d, KPICK(sp_sqrt_i16_ip_sfs_k6, v)(x, scale, sh));
    store(d, KPICK(sp_sqrt_i16_ip_sfs_k7, v)(x, scale, sh));
  };
  auto out = [](int v, const int16_t* s, int16_t* d, int32_t n, int32_t sf) {
    return PICK(sp_sqrt_i16_sfs, v)(s, d, n, sf);
  };
  for (int32_t sf = -14; sf <= 8; ++sf) EXPECT_EQ((entry_runs_lane<int16_t, int16_t>(all, 8, sf, out, lane)), "");
}

// The partial step of heads and tails: the entry's first n results, and a
// negative flag for its own n elements only.
TEST(SqrtVariantKernels, I16PartialStepFlagsOnlyItsElements) {
  const int16_t in[8] = {9, 0, 32767, 2, 16385, 1, 3, -4};
  for (int v : vb::variants()) {
    for (int32_t sf : {0, 1, 5, -2, -3, -14}) {
      int16_t want[8];
      PICK(sp_sqrt_i16_sfs, v)(in, want, 8, sf);
      for (int32_t n = 1; n <= 7; ++n) {
        int16_t got[8] = {};
        EXPECT_EQ(KPICK(sp_sqrt_i16_ip_sfs_k8, v)(in, got, n, sf), 0) << v << " " << sf << " " << n;
        EXPECT_EQ(std::memcmp(got, want, static_cast<size_t>(n) * 2), 0) << v << " " << sf << " " << n;
        EXPECT_EQ(got[n], 0) << "wrote past n: " << v << " " << sf << " " << n;
      }
      int16_t got[8];
      EXPECT_NE(KPICK(sp_sqrt_i16_ip_sfs_k8, v)(in + 1, got, 7, sf), 0) << v << " " << sf;
    }
  }
}

TEST(SqrtVariantKernels, WideCasesRunTheirLaneKernels) {
  auto store = [](int16_t* d, __m128i r) { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), r); };
  auto bound = [](int32_t sf) { return _mm_set1_epi32(INT32_MAX >> (-2 * sf)); };
  // int32: sf 0, 1..16, -1..-14.
  auto lane32 = [&](int v, const int32_t* s, int16_t* d, int32_t sf) {
    const __m128i a = load_v(s), b = load_v(s + 4);
    if (sf == 0) return store(d, KPICK(sp_sqrt_i32_i16_sfs_k2, v)(a, b));
    if (sf > 0) {
      const __m128 f = _mm_set1_ps(std::ldexp(1.0f, -sf - 1));
      return store(d, KPICK(sp_sqrt_i32_i16_sfs_k3, v)(a, b, f, _mm_cvtsi32_si128(sf - 1)));
    }
    store(d, KPICK(sp_sqrt_i32_i16_sfs_k4, v)(a, b, _mm_cvtsi32_si128(-2 * sf), bound(sf)));
  };
  // int64: sf 0, 1..32, -1..-8, -9..-14.
  auto lane64 = [&](int v, const int64_t* s, int16_t* d, int32_t sf) {
    const __m128i a = load_v(s), b = load_v(s + 2), c = load_v(s + 4), e = load_v(s + 6);
    if (sf == 0) return store(d, KPICK(sp_sqrt_i64_i16_sfs_k2, v)(a, b, c, e));
    if (sf > 0) {
      const __m128i q = _mm_set1_epi64x(int64_t{1} << (2 * sf - 2));
      return store(d, KPICK(sp_sqrt_i64_i16_sfs_k3, v)(a, b, c, e, _mm_cvtsi32_si128(2 * sf), q));
    }
    const __m128i sh = _mm_cvtsi32_si128(-2 * sf);
    if (sf >= -8) return store(d, KPICK(sp_sqrt_i64_i16_sfs_k4, v)(a, b, c, e, sh, bound(sf)));
    store(d, KPICK(sp_sqrt_i64_i16_sfs_k5, v)(a, b, c, e, sh, bound(sf)));
  };
  for (int32_t sf = -14; sf <= 32; ++sf) {
    td::Rng r(static_cast<uint64_t>(sf + 100));
    if (sf <= 16) {
      EXPECT_EQ((entry_runs_lane<int32_t, int16_t>(
                    padded(turning_inputs<int32_t>(sf, u128{1} << 20, r), 8), 8, sf,
                    [](int v, const int32_t* s, int16_t* d, int32_t n, int32_t f) {
                      return PICK(sp_sqrt_i32_i16_sfs, v)(s, d, n, f);
                    },
                    lane32)),
                "");
    }
    EXPECT_EQ((entry_runs_lane<int64_t, int16_t>(
                  padded(turning_inputs<int64_t>(sf, u128{1} << 20, r), 8), 8, sf,
                  [](int v, const int64_t* s, int16_t* d, int32_t n, int32_t f) {
                    return PICK(sp_sqrt_i64_i16_sfs, v)(s, d, n, f);
                  },
                  lane64)),
              "");
  }
}

TEST(SqrtVariantKernels, Complex16CasesRunTheirLaneKernels) {
  auto store = [](sp_ci16* d, __m128i r) { _mm_storeu_si128(reinterpret_cast<__m128i*>(d), r); };
  // sf 0; 1..8 (k6) and -1..-23 (k8) through k5; below -23 through k7 (k8).
  auto lane = [&](int v, const sp_ci16* s, sp_ci16* d, int32_t sf) {
    const __m128i z = load_v(s);
    if (sf == 0) return store(d, KPICK(sp_sqrt_ci16_ip_sfs_k3, v)(z));
    const __m128d q = _mm_set1_pd(std::ldexp(1.0, -2 * std::max(sf, -64) - 1));
    if (sf > 0) return store(d, KPICK(sp_sqrt_ci16_ip_sfs_k6, v)(z, q));
    store(d, KPICK(sp_sqrt_ci16_ip_sfs_k8, v)(z, q));
  };
  for (int32_t sf : {0, 1, 2, 5, 8, -1, -7, -20, -23, -24, -30, -64, -70}) {
    td::Rng r(static_cast<uint64_t>(sf + 200));
    EXPECT_EQ((entry_runs_lane<sp_ci16, sp_ci16>(
                  padded(complex_turning(sf, r), 4), 4, sf,
                  [](int v, const sp_ci16* s, sp_ci16* d, int32_t n, int32_t f) {
                    return PICK(sp_sqrt_ci16_sfs, v)(s, d, n, f);
                  },
                  lane)),
              "");
  }
}

TEST(SqrtVariantKernels, Cf32LaneKernelGivesTheEntrysParts) {
  td::Rng r(31);
  std::vector<sp_cf32> in = {{4, 0}, {-4, 0}, {-4, -0.0f}, {0, 8}, {0, -8}, {3, 4}, {0, 0}, {1e-30f, 0}, {1e20f, 0}};
  for (int i = 0; i < 400; ++i) {
    in.push_back({static_cast<float>(r.uniform(-1e6, 1e6)), static_cast<float>(r.uniform(-1e6, 1e6))});
  }
  auto lane = [](int v, const sp_cf32* s, sp_cf32* d, int32_t) {
    const float* f = reinterpret_cast<const float*>(s);
    const SpSqrtCf32Parts w = KPICK(sp_sqrt_cf32_ip_k2, v)(_mm_loadu_ps(f), _mm_loadu_ps(f + 4));
    float* o = reinterpret_cast<float*>(d);
    _mm_storeu_ps(o, _mm_unpacklo_ps(w.re, w.im));
    _mm_storeu_ps(o + 4, _mm_unpackhi_ps(w.re, w.im));
  };
  EXPECT_EQ((entry_runs_lane<sp_cf32, sp_cf32>(
                padded(in, 4), 4, 0,
                [](int v, const sp_cf32* s, sp_cf32* d, int32_t n, int32_t) { return PICK(sp_sqrt_cf32, v)(s, d, n); },
                lane)),
            "");
}

// The 8-bit tables of each variant: table m holds min(255, round(sqrt(x
// 4^m))) for x below 256, 64, 16 and 4 (m up to 4, then 5, 6, 7); the
// kernel looks sf 0..-4 up in table -sf.
TEST(SqrtVariantKernels, U8TablesAndTheirLookup) {
  const int32_t rows[8] = {256, 256, 256, 256, 256, 64, 16, 4};
  std::vector<uint8_t> all(256);
  for (int32_t x = 0; x < 256; ++x) all[static_cast<size_t>(x)] = static_cast<uint8_t>(x);
  for (int v : {1, 2}) {
    const uint8_t* const* t = KPICK(sp_sqrt_u8_tables, v)();
    for (int32_t m = 0; m < 8; ++m) {
      for (int32_t x = 0; x < rows[m]; ++x) {
        const long want = std::min(255L, std::lround(std::sqrt(std::ldexp(x, 2 * m))));
        ASSERT_EQ(t[m][x], want) << "v" << v << " table " << m << " x " << x;
      }
    }
  }
  EXPECT_NE(sp_sqrt_u8_tables_v1(), sp_sqrt_u8_tables_v2()) << "each variant reads its own tables";
  for (int32_t sf = -4; sf <= 0; ++sf) {
    EXPECT_EQ((entry_runs_lane<uint8_t, uint8_t>(
                  all, 256, sf,
                  [](int v, const uint8_t* s, uint8_t* d, int32_t n, int32_t f) {
                    return PICK(sp_sqrt_u8_sfs, v)(s, d, n, f);
                  },
                  [](int v, const uint8_t* s, uint8_t* d, int32_t f) {
                    KPICK(sp_sqrt_kernel_u8_k1, v)(s, d, 256, KPICK(sp_sqrt_u8_tables, v)()[-f]);
                  })),
              "");
  }
}

}  // namespace
