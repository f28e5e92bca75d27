// Square-root variants 1 and 2 against the baseline, bit for bit: every
// 16-bit input at every scale factor from -20 to 12, every u8 and u16 input,
// and every member on random data (float specials included) at every
// length up to 40, every offset and processor state, in place and out of
// place, with the argument errors in the baseline's order.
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

// Every value of T, in place and out of place, at each sf: variant against
// baseline, statuses included. fn(v, src, dst, len, sf); v 0 is the
// baseline; ip(v, srcdst, len, sf).
template <class T, class Out, class Ip>
std::string every_input(int32_t sf_lo, int32_t sf_hi, Out out, Ip ip) {
  std::vector<T> all;
  for (int64_t x = std::numeric_limits<T>::min(); x <= std::numeric_limits<T>::max(); ++x) {
    all.push_back(static_cast<T>(x));
  }
  const int32_t n = static_cast<int32_t>(all.size());
  for (int32_t sf = sf_lo; sf <= sf_hi; ++sf) {
    std::vector<T> want(all.size());
    const SpStatus st0 = out(0, all.data(), want.data(), n, sf);
    for (int v : {1, 2}) {
      std::vector<T> got(all.size()), inplace(all);
      const SpStatus st1 = out(v, all.data(), got.data(), n, sf);
      const SpStatus st2 = ip(v, inplace.data(), n, sf);
      const std::string where = "v" + std::to_string(v) + " sf " + std::to_string(sf);
      if (st1 != st0 || st2 != st0) return where + ": status " + std::to_string(st1) + "/" + std::to_string(st2);
      for (size_t i = 0; i < all.size(); ++i) {
        if (got[i] != want[i] || inplace[i] != want[i]) {
          return where + " x " + std::to_string(all[i]) + ": baseline " + std::to_string(want[i]) + ", variant " +
                 std::to_string(got[i]) + " (in place " + std::to_string(inplace[i]) + ")";
        }
      }
    }
  }
  return "";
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
  bool ip, fp;
  bool odd;  // destinations that are not a multiple of the element size
  td::ArgCase args[3];
};

template <class M>
Entry entry(const char* name, bool odd = true) {
  const int pointers = M::kIp ? 1 : 2;
  return {name,
          diff_case<M>,
          sizeof(typename M::D),
          sizeof(typename M::S),
          M::kIp,
          std::is_floating_point_v<td::scalar_t<typename M::S>>,
          odd,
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
    entry<SqrtI16Ip>("SqrtI16Ip"),   entry<SqrtI16>("SqrtI16"),       entry<SqrtU16Ip>("SqrtU16Ip"),
    entry<SqrtU16>("SqrtU16"),       entry<SqrtU8Ip>("SqrtU8Ip"),     entry<SqrtU8>("SqrtU8"),
    entry<SqrtF32Ip>("SqrtF32Ip"),   entry<SqrtF32>("SqrtF32"),       entry<SqrtF64Ip>("SqrtF64Ip"),
    entry<SqrtF64>("SqrtF64"),       entry<SqrtCf32Ip>("SqrtCf32Ip"),        entry<SqrtCf32>("SqrtCf32"),
    entry<SqrtCf64Ip>("SqrtCf64Ip"),        entry<SqrtCf64>("SqrtCf64"),
    // Members that run the baseline's element loops need aligned elements.
    entry<SqrtCi16Ip>("SqrtCi16Ip", false), entry<SqrtCi16>("SqrtCi16", false),
    entry<SqrtI64Ip>("SqrtI64Ip", false),   entry<SqrtI64>("SqrtI64", false),
    entry<SqrtI32I16>("SqrtI32I16", false), entry<SqrtI64I16>("SqrtI64I16", false),
};

class SqrtVariants : public testing::TestWithParam<size_t> {};

// Every length to 40 and a few long ones; every placement of the
// destination (odd ones too) against the source; integer members under two
// processor states, float members under all eight.
TEST_P(SqrtVariants, MatchBaselineBitForBit) {
  const Entry& e = kEntries[GetParam()];
  vb::Sweep s;
  s.lens = vb::lengths({15, 31}, 40, {100, 257, 1000});
  s.offs = e.ip ? vb::placements({e.dst_size}, e.odd) : vb::placements({e.dst_size, e.src_size}, e.odd);
  s.all_placements_upto = 40;
  if (!e.fp) s.modes = {vb::fp_modes()[0], vb::fp_modes()[7]};
  EXPECT_EQ(vb::run_cases(s, e.body), "") << e.name;
}

TEST_P(SqrtVariants, ArgumentErrorsMatchBaseline) {
  const Entry& e = kEntries[GetParam()];
  for (const td::ArgCase& c : e.args) EXPECT_EQ(td::check_arg_errors(c), "") << e.name;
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

}  // namespace
