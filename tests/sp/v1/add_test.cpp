// Addition variants 1 and 2 against the baseline, bit for bit: every member,
// every scale-factor case, lengths around each kernel's threshold and the
// streaming sizes, every destination and source offset (odd destinations
// too), in place with the source aliasing the destination, and the argument
// errors in the baseline's order.
//
// The one departure allowed: where both inputs of a float addition are NaN,
// which of the two NaNs the result carries (the operand order inside an
// addition is free), so float results compare with any two NaNs equal.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/sp.h"
#include "sp/v1/add.h"
#include "sp/vector/add.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"

namespace {

// name, name_v1 or name_v2 for members without a dispatch row.
#define PICK(name, v) ((v) == 1 ? &name##_v1 : (v) == 2 ? &name##_v2 : &name)

std::vector<int32_t> span(int32_t lo, int32_t hi, std::vector<int32_t> extra = {}) {
  for (int32_t s = lo; s <= hi; ++s) extra.push_back(s);
  return extra;
}
const std::vector<int32_t> kFar = {INT32_MIN, INT32_MIN + 1, -1000, 1000, INT32_MAX};
// Every case of each width: zero above 9 / 16 / 32, sign saturation below
// -7 / -15 / -30, and the kernels in between.
const std::vector<int32_t> kSfU8 = span(-10, 12, kFar);
const std::vector<int32_t> kSfI16 = span(-18, 19, kFar);
const std::vector<int32_t> kSfI32 = span(-2, 5, {INT32_MIN, -1000, -33, -32, -31, -30, -29, -17, -16, -15, 15, 16,
                                                  17, 30, 31, 32, 33, 34, 1000, INT32_MAX});
const std::vector<int32_t> kNoSf = {0};

// Shapes of the members: two arrays, or an array and a constant; out of
// place or in place (the destination holds the second operand).
enum Form { kVv, kVvIp, kVc, kVcIp };

// One member: its element types, form, scale factors and a call through
// variant v (0 the baseline) with arrays a, b (b[0] is the constant of the
// constant forms) and destination d.
template <class S1_, class S2_, class D_, Form F, const std::vector<int32_t>* Sfs, bool LenFirst = false>
struct Member {
  using S1 = S1_;
  using S2 = S2_;
  using D = D_;
  static constexpr Form kForm = F;
  static constexpr bool kLenFirst = LenFirst;
  static const std::vector<int32_t>& sfs() { return *Sfs; }
};

#define MEMBER(id, S1, S2, D, form, sfs, call, ...)                                       \
  struct id : Member<S1, S2, D, form, &sfs __VA_OPT__(, ) __VA_ARGS__> {                   \
    static SpStatus run(int v, const S1* a, const S2* b, D* d, int32_t n, int32_t sf) { \
      (void)a, (void)b, (void)d, (void)sf;                                                 \
      return call;                                                                         \
    }                                                                                      \
  };

using u8 = uint8_t;
using i16 = int16_t;
using i32 = int32_t;
using u16 = uint16_t;
using u32 = uint32_t;
using f32 = float;
using f64 = double;
using ci16 = sp_ci16;
using ci32 = sp_ci32;
using cf32 = sp_cf32;
using cf64 = sp_cf64;

MEMBER(AddcU8IpSfs, u8, u8, u8, kVcIp, kSfU8, PICK(sp_addc_u8_ip_sfs, v)(b[0], d, n, sf))
MEMBER(AddcU8Sfs, u8, u8, u8, kVc, kSfU8, PICK(sp_addc_u8_sfs, v)(a, b[0], d, n, sf))
MEMBER(AddU8IpSfs, u8, u8, u8, kVvIp, kSfU8, PICK(sp_add_u8_ip_sfs, v)(a, d, n, sf))
MEMBER(AddU8Sfs, u8, u8, u8, kVv, kSfU8, PICK(sp_add_u8_sfs, v)(a, b, d, n, sf))
MEMBER(AddU8I16, u8, u8, i16, kVv, kNoSf, PICK(sp_add_u8_i16, v)(a, b, d, n))
MEMBER(AddU16, u16, u16, u16, kVv, kNoSf, PICK(sp_add_u16, v)(a, b, d, n))
MEMBER(AddcI16Ip, i16, i16, i16, kVcIp, kNoSf, PICK(sp_addc_i16_ip, v)(b[0], d, n))
MEMBER(AddcI16IpSfs, i16, i16, i16, kVcIp, kSfI16, PICK(sp_addc_i16_ip_sfs, v)(b[0], d, n, sf))
MEMBER(AddcI16Sfs, i16, i16, i16, kVc, kSfI16, PICK(sp_addc_i16_sfs, v)(a, b[0], d, n, sf))
MEMBER(AddcCi16IpSfs, ci16, ci16, ci16, kVcIp, kSfI16, PICK(sp_addc_ci16_ip_sfs, v)(b[0], d, n, sf))
MEMBER(AddcCi16Sfs, ci16, ci16, ci16, kVc, kSfI16, PICK(sp_addc_ci16_sfs, v)(a, b[0], d, n, sf))
MEMBER(AddCi16IpSfs, ci16, ci16, ci16, kVvIp, kSfI16, PICK(sp_add_ci16_ip_sfs, v)(a, d, n, sf), true)
MEMBER(AddI16Ip, i16, i16, i16, kVvIp, kNoSf, VB_PICK(sp_add_i16_ip, v)(a, d, n))
MEMBER(AddI16IpSfs, i16, i16, i16, kVvIp, kSfI16, PICK(sp_add_i16_ip_sfs, v)(a, d, n, sf))
MEMBER(AddI16, i16, i16, i16, kVv, kNoSf, PICK(sp_add_i16, v)(a, b, d, n))
MEMBER(AddI16I32Ip, i16, i16, i32, kVvIp, kNoSf, PICK(sp_add_i16_i32_ip, v)(a, d, n))
MEMBER(AddI16F32, i16, i16, f32, kVv, kNoSf, PICK(sp_add_i16_f32, v)(a, b, d, n))
MEMBER(AddCi16Sfs, ci16, ci16, ci16, kVv, kSfI16, PICK(sp_add_ci16_sfs, v)(a, b, d, n, sf), true)
MEMBER(AddI16Sfs, i16, i16, i16, kVv, kSfI16, PICK(sp_add_i16_sfs, v)(a, b, d, n, sf))
MEMBER(AddU32, u32, u32, u32, kVv, kNoSf, PICK(sp_add_u32, v)(a, b, d, n))
MEMBER(AddcI32IpSfs, i32, i32, i32, kVcIp, kSfI32, PICK(sp_addc_i32_ip_sfs, v)(b[0], d, n, sf))
MEMBER(AddcI32Sfs, i32, i32, i32, kVc, kSfI32, PICK(sp_addc_i32_sfs, v)(a, b[0], d, n, sf))
MEMBER(AddcCi32IpSfs, ci32, ci32, ci32, kVcIp, kSfI32, PICK(sp_addc_ci32_ip_sfs, v)(b[0], d, n, sf))
MEMBER(AddcCi32Sfs, ci32, ci32, ci32, kVc, kSfI32, PICK(sp_addc_ci32_sfs, v)(a, b[0], d, n, sf))
MEMBER(AddCi32IpSfs, ci32, ci32, ci32, kVvIp, kSfI32, PICK(sp_add_ci32_ip_sfs, v)(a, d, n, sf), true)
MEMBER(AddI32IpSfs, i32, i32, i32, kVvIp, kSfI32, VB_PICK(sp_add_i32_ip_sfs, v)(a, d, n, sf))
MEMBER(AddCi32Sfs, ci32, ci32, ci32, kVv, kSfI32, PICK(sp_add_ci32_sfs, v)(a, b, d, n, sf), true)
MEMBER(AddI32Sfs, i32, i32, i32, kVv, kSfI32, PICK(sp_add_i32_sfs, v)(a, b, d, n, sf))
MEMBER(AddcF32Ip, f32, f32, f32, kVcIp, kNoSf, PICK(sp_addc_f32_ip, v)(b[0], d, n))
MEMBER(AddcF32, f32, f32, f32, kVc, kNoSf, PICK(sp_addc_f32, v)(a, b[0], d, n))
MEMBER(AddcCf32Ip, cf32, cf32, cf32, kVcIp, kNoSf, PICK(sp_addc_cf32_ip, v)(b[0], d, n))
MEMBER(AddcCf32, cf32, cf32, cf32, kVc, kNoSf, PICK(sp_addc_cf32, v)(a, b[0], d, n))
MEMBER(AddCf32Ip, cf32, cf32, cf32, kVvIp, kNoSf, PICK(sp_add_cf32_ip, v)(a, d, n), true)
MEMBER(AddCf32, cf32, cf32, cf32, kVv, kNoSf, PICK(sp_add_cf32, v)(a, b, d, n), true)
MEMBER(AddF32Ip, f32, f32, f32, kVvIp, kNoSf, PICK(sp_add_f32_ip, v)(a, d, n))
MEMBER(AddF32, f32, f32, f32, kVv, kNoSf, PICK(sp_add_f32, v)(a, b, d, n))
MEMBER(AddcF64Ip, f64, f64, f64, kVcIp, kNoSf, PICK(sp_addc_f64_ip, v)(b[0], d, n))
MEMBER(AddcF64, f64, f64, f64, kVc, kNoSf, PICK(sp_addc_f64, v)(a, b[0], d, n))
MEMBER(AddcCf64Ip, cf64, cf64, cf64, kVcIp, kNoSf, PICK(sp_addc_cf64_ip, v)(b[0], d, n))
MEMBER(AddcCf64, cf64, cf64, cf64, kVc, kNoSf, PICK(sp_addc_cf64, v)(a, b[0], d, n))
MEMBER(AddCf64Ip, cf64, cf64, cf64, kVvIp, kNoSf, PICK(sp_add_cf64_ip, v)(a, d, n), true)
MEMBER(AddCf64, cf64, cf64, cf64, kVv, kNoSf, PICK(sp_add_cf64, v)(a, b, d, n), true)
MEMBER(AddF64Ip, f64, f64, f64, kVvIp, kNoSf, PICK(sp_add_f64_ip, v)(a, d, n))
MEMBER(AddF64, f64, f64, f64, kVv, kNoSf, PICK(sp_add_f64, v)(a, b, d, n))

template <class T>
constexpr bool kFloat = std::is_floating_point_v<td::scalar_t<T>>;

template <class T>
std::string compare(const td::Guarded<T>& want, const td::Guarded<T>& got) {
  if (!got.guards_intact()) return "variant wrote outside its destination";
  const auto w = want.values(), g = got.values();
  for (size_t i = 0; i < w.size(); ++i) {
    if (!td::same_value(w[i], g[i])) {
      return "element " + std::to_string(i) + ": baseline " + td::to_text(w[i]) + ", variant " + td::to_text(g[i]);
    }
  }
  return "";
}

// One case: random data with extremes (float specials included), the
// baseline on aligned buffers and the variant at the case's offsets, for a
// few scale factors rotating through the member's list with the case seed.
// In-place members also run with the source aliasing the destination.
template <class M>
std::string diff_case(const vb::Case& c) {
  using S1 = typename M::S1;
  using S2 = typename M::S2;
  using D = typename M::D;
  constexpr bool kConst = M::kForm == kVc || M::kForm == kVcIp;
  constexpr bool kIp = M::kForm == kVvIp || M::kForm == kVcIp;
  td::Rng r(c.seed);
  const size_t n = static_cast<size_t>(c.len);
  const auto a = td::random_vector<S1>(r, n, 0.25, true);
  auto b = td::random_vector<S2>(r, kConst ? 1 : n, 0.25, true);
  if (kConst && r.chance(0.25)) b[0] = S2{};  // the zero-constant shortcuts
  const auto d0 = td::random_vector<D>(r, n, 0.25, true);
  const auto& sfs = M::sfs();
  for (size_t k = 0; k < 4 && k < sfs.size(); ++k) {
    const int32_t sf = sfs[(c.seed * 4 + k) % sfs.size()];
    for (bool alias : {false, true}) {
      if (alias && !(kIp && !kConst && std::is_same_v<S1, D>)) continue;
      td::Guarded<S1> a0(n), a1(n, 0xA5, c.off[1]);
      td::Guarded<S2> b0(b.size()), b1(b.size(), 0xA5, c.off[2]);
      td::Guarded<D> want(n), got(n, 0xA5, c.off[0]);
      a0.load(a), a1.load(a), b0.load(b), b1.load(b), want.load(d0), got.load(d0);
      if constexpr (std::is_same_v<S1, D>) {
        if (alias) want.load(a), got.load(a);
      }
      const S1* pa0 = alias ? reinterpret_cast<const S1*>(want.data()) : a0.data();
      const S1* pa1 = alias ? reinterpret_cast<const S1*>(got.data()) : a1.data();
      const SpStatus st0 = M::run(0, pa0, b0.data(), want.data(), c.len, sf);
      const SpStatus st1 = M::run(c.variant, pa1, b1.data(), got.data(), c.len, sf);
      std::string bad;
      if (st0 != st1) bad = "status " + std::to_string(st1) + ", baseline " + std::to_string(st0);
      if (bad.empty()) bad = compare(want, got);
      if (bad.empty() && !(a1.unchanged() && b1.unchanged())) bad = "a source changed";
      if (!bad.empty()) return "sf " + std::to_string(sf) + (alias ? " aliased: " : ": ") + bad;
    }
  }
  return "";
}

// Argument errors: the same statuses as the baseline, in its order, nothing
// written.
template <class M, int V>
SpStatus arg_call(const td::ArgArena& a, int32_t len) {
  using S2 = typename M::S2;
  static const S2 k[1] = {};
  switch (M::kForm) {
    case kVv: return M::run(V, a.p<typename M::S1>(0), a.p<S2>(1), a.p<typename M::D>(2), len, 0);
    case kVvIp: return M::run(V, a.p<typename M::S1>(0), nullptr, a.p<typename M::D>(1), len, 0);
    case kVc: return M::run(V, a.p<typename M::S1>(0), k, a.p<typename M::D>(1), len, 0);
    case kVcIp: return M::run(V, nullptr, k, a.p<typename M::D>(0), len, 0);
  }
  return SP_OK;
}
template <class M>
constexpr int kPointers = M::kForm == kVv ? 3 : (M::kForm == kVcIp ? 1 : 2);

struct Entry {
  const char* name;
  std::function<std::string(const vb::Case&)> body;
  std::vector<size_t> elem_sizes;  // destination first
  std::vector<int32_t> thresholds;
  std::vector<int32_t> long_lengths;  // streaming and prefetch sizes
  bool fp;                            // float data: every rounding mode
  td::ArgCase args[3];
};

template <class M>
Entry entry(const char* name, std::vector<int32_t> thresholds, std::vector<int32_t> long_lengths = {}) {
  const size_t ed = sizeof(typename M::D), e1 = sizeof(typename M::S1), e2 = sizeof(typename M::S2);
  std::vector<size_t> sizes = {ed};
  if (M::kForm == kVv || M::kForm == kVc || M::kForm == kVvIp) sizes.push_back(e1);
  if (M::kForm == kVv) sizes.push_back(e2);
  return {name,
          diff_case<M>,
          sizes,
          std::move(thresholds),
          std::move(long_lengths),
          kFloat<typename M::D>,
          {{name, kPointers<M>, arg_call<M, 0>, M::kLenFirst},
           {name, kPointers<M>, arg_call<M, 1>, M::kLenFirst},
           {name, kPointers<M>, arg_call<M, 2>, M::kLenFirst}}};
}

// Thresholds T of the kernels (block plus the longest head) and, for the
// float members, the lengths around their streaming and prefetch sizes.
const std::vector<int32_t> kTu8 = {31, 47, 79};
const std::vector<int32_t> kTi16 = {15, 23};
const std::vector<int32_t> kT32 = {11};
const std::vector<int32_t> kTc = {5, 7, 11};

const Entry kEntries[] = {
    entry<AddcU8IpSfs>("AddcU8IpSfs", kTu8),
    entry<AddcU8Sfs>("AddcU8Sfs", kTu8),
    entry<AddU8IpSfs>("AddU8IpSfs", kTu8),
    entry<AddU8Sfs>("AddU8Sfs", kTu8),
    entry<AddU8I16>("AddU8I16", {39}),
    entry<AddU16>("AddU16", kTi16),
    entry<AddcI16Ip>("AddcI16Ip", kTi16),
    entry<AddcI16IpSfs>("AddcI16IpSfs", kTi16),
    entry<AddcI16Sfs>("AddcI16Sfs", kTi16),
    entry<AddcCi16IpSfs>("AddcCi16IpSfs", kTc),
    entry<AddcCi16Sfs>("AddcCi16Sfs", kTc),
    entry<AddCi16IpSfs>("AddCi16IpSfs", {8, 12}),
    entry<AddI16Ip>("AddI16Ip", kTi16),
    entry<AddI16IpSfs>("AddI16IpSfs", kTi16),
    entry<AddI16>("AddI16", kTi16),
    entry<AddI16I32Ip>("AddI16I32Ip", kT32),
    entry<AddI16F32>("AddI16F32", kT32, {262144 + 7, 262144 + 8}),
    entry<AddCi16Sfs>("AddCi16Sfs", {8, 12}),
    entry<AddI16Sfs>("AddI16Sfs", kTi16),
    entry<AddU32>("AddU32", {}),
    entry<AddcI32IpSfs>("AddcI32IpSfs", kT32),
    entry<AddcI32Sfs>("AddcI32Sfs", kT32),
    entry<AddcCi32IpSfs>("AddcCi32IpSfs", {5}),
    entry<AddcCi32Sfs>("AddcCi32Sfs", {5}),
    entry<AddCi32IpSfs>("AddCi32IpSfs", {5, 6}),
    entry<AddI32IpSfs>("AddI32IpSfs", kT32),
    entry<AddCi32Sfs>("AddCi32Sfs", {5, 6}),
    entry<AddI32Sfs>("AddI32Sfs", kT32),
    entry<AddcF32Ip>("AddcF32Ip", kT32, {262144 + 7, 262144 + 8}),
    entry<AddcF32>("AddcF32", kT32),
    entry<AddcCf32Ip>("AddcCf32Ip", {5}, {131072 + 3, 131072 + 4}),
    entry<AddcCf32>("AddcCf32", {5}),
    entry<AddCf32Ip>("AddCf32Ip", {5, 6}),
    entry<AddCf32>("AddCf32", {5, 6}, {43688 + 3, 43688 + 4}),
    entry<AddF32Ip>("AddF32Ip", kT32),
    entry<AddF32>("AddF32", kT32, {87376 + 7, 87376 + 8}),
    entry<AddcF64Ip>("AddcF64Ip", {5}, {131072 + 3, 131072 + 4}),
    entry<AddcF64>("AddcF64", {5}),
    entry<AddcCf64Ip>("AddcCf64Ip", {2}, {65536 + 1, 65536 + 2}),
    entry<AddcCf64>("AddcCf64", {2}, {32768 + 1, 32768 + 2}),
    entry<AddCf64Ip>("AddCf64Ip", {2, 3}),
    entry<AddCf64>("AddCf64", {2, 3}, {21844 + 1, 21844 + 2}),
    entry<AddF64Ip>("AddF64Ip", {5}),
    entry<AddF64>("AddF64", {5}, {43688 + 3, 43688 + 4}),
};

class AddVariants : public testing::TestWithParam<size_t> {};

// Every length to 48 and around each threshold at every placement; the
// long lengths at three placements. Integer members under two processor
// states (the result cannot depend on them; MXCSR must come back whole),
// float members under all eight.
TEST_P(AddVariants, MatchBaselineBitForBit) {
  const Entry& e = kEntries[GetParam()];
  vb::Sweep s;
  s.lens = vb::lengths({}, 48, {100, 257, 1000});
  for (int32_t t : e.thresholds) {
    for (int32_t n : {t - 1, t, t + 1, t + 16, t + 17}) s.lens.push_back(n);
  }
  const std::vector<size_t>& es = e.elem_sizes;
  if (es.size() == 1) s.offs = vb::placements({es[0]}, true);
  if (es.size() == 2) s.offs = vb::placements({es[0], es[1]}, true);
  if (es.size() == 3) s.offs = vb::placements({es[0], es[1], es[2]}, true);
  if (es[0] == 1) {
    // Bytes: every destination offset, a quarter of the source pairings.
    std::vector<vb::Offsets> some;
    for (size_t i = 0; i < s.offs.size(); i += 4) some.push_back(s.offs[i]);
    s.offs = some;
  }
  if (!e.fp) s.modes = {vb::fp_modes()[0], vb::fp_modes()[7]};
  s.all_placements_upto = 80;
  EXPECT_EQ(vb::run_cases(s, e.body), "") << e.name;
  if (e.long_lengths.empty()) return;
  s.lens = e.long_lengths;
  s.offs = {s.offs.front()};  // all aligned: the streaming and prefetching loops
  s.modes = vb::fp_default_only();
  EXPECT_EQ(vb::run_cases(s, e.body, 99), "") << e.name;
}

TEST_P(AddVariants, ArgumentErrorsMatchBaseline) {
  const Entry& e = kEntries[GetParam()];
  for (const td::ArgCase& c : e.args) EXPECT_EQ(td::check_arg_errors(c), "") << e.name;
}

INSTANTIATE_TEST_SUITE_P(All, AddVariants, testing::Range<size_t>(0, std::size(kEntries)),
                         [](const testing::TestParamInfo<size_t>& i) { return kEntries[i.param].name; });

// The engine's rows reach the variants through the dispatch table.
TEST(AddVariantRows, DispatchColumnsHoldTheVariants) {
  EXPECT_EQ(sp_dispatch_table[1].impl[1], reinterpret_cast<SpFnPtr>(&sp_add_i32_ip_sfs_v1));
  EXPECT_EQ(sp_dispatch_table[1].impl[2], reinterpret_cast<SpFnPtr>(&sp_add_i32_ip_sfs_v2));
  EXPECT_EQ(sp_dispatch_table[32].impl[1], reinterpret_cast<SpFnPtr>(&sp_add_i16_ip_v1));
  EXPECT_EQ(sp_dispatch_table[32].impl[2], reinterpret_cast<SpFnPtr>(&sp_add_i16_ip_v2));
}

// The u8 non-zero kernels shared with the multiplications: 255 exactly where
// the source byte is non-zero, nothing outside the destination.
TEST(AddVariantKernels, U8NonZeroKernels) {
  td::Rng r(7);
  for (int32_t n : {1, 15, 16, 63, 64, 78, 79, 80, 143, 200}) {
    for (size_t off : {0, 1, 7, 15}) {
      std::vector<uint8_t> src(static_cast<size_t>(n));
      for (auto& x : src) x = r.chance(0.5) ? 0 : static_cast<uint8_t>(r.range(1, 255));
      std::vector<uint8_t> want(src.size());
      for (size_t i = 0; i < src.size(); ++i) want[i] = src[i] ? 255 : 0;
      for (int v : {1, 2}) {
        td::Guarded<uint8_t> s(src.size(), 0xA5, (off + 3) % 16), d(src.size(), 0xA5, off), ip(src.size(), 0xA5, off);
        s.load(src), ip.load(src);
        (v == 1 ? sp_addc_u8_sfs_k4_v1 : sp_addc_u8_sfs_k4_v2)(s.data(), d.data(), n);
        (v == 1 ? sp_addc_u8_ip_sfs_k4_v1 : sp_addc_u8_ip_sfs_k4_v2)(ip.data(), n);
        EXPECT_TRUE(d.guards_intact() && ip.guards_intact());
        EXPECT_EQ(d.values(), want) << "v" << v << " len " << n << " off " << off;
        EXPECT_EQ(ip.values(), want) << "v" << v << " len " << n << " off " << off;
      }
    }
  }
}

}  // namespace
