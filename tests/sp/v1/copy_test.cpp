// Copy, zero and fill variants against the baseline: every entry, byte
// offsets 0..15 of source and destination, lengths around each kernel's
// path changes and its streaming thresholds (under a played processor that
// names a cache, the real one and one that names none), argument errors in
// the baseline's order; and the cache-size lookup's rules.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/sp.h"
#include "sp/v1/copy.h"
#include "sp/vector/copy.h"
#include "sp/vector/vector_kernels.h"
#include "tests/common/fake_cpuid.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"

namespace {

// Byte lengths where a kernel changes path: short-copy pieces, the 16-byte
// head, the 64-byte rounds, the 80 bytes of the joined-block loop. Every
// element count up to kEveryLen runs too (past 64 bytes for each element
// size, so every tail after whole rounds is met).
constexpr std::initializer_list<int32_t> kByteEdges = {4, 8, 16, 32, 48, 64, 80, 96, 128, 144, 160, 256};

constexpr int32_t kEveryLen = 80;
constexpr int32_t kV1Stream = 524288;   // variant 1 copy and every zero/fill consider streaming
constexpr int32_t kV2Stream = 1048576;  // variant 2 copy considers streaming
constexpr int32_t kBlock = 262144;      // streaming block of the copies

// The processors the long sweeps run under: one naming a 256 KiB cache (the
// streaming paths run from their thresholds) and one of another vendor
// (never streams, so the ordinary loops run at the same sizes).
std::vector<fc::Processor> played() {
  fc::Processor other = fc::with_descriptor(0x7A);
  other.genuine = false;
  return {fc::with_descriptor(0x7A), other};
}

// Placements of the long sweeps. Copies: aligned, a source 4 or 12 bytes off
// (joined loads), one byte off, the same misalignment, a destination head
// that leaves the source 4 off. Stores: aligned and half of each element
// size off (an odd address takes the element path at any length).
const std::vector<vb::Offsets> kLongCopyOffs = {{0, 0, 0, 0}, {0, 4, 0, 0}, {0, 12, 0, 0}, {0, 1, 0, 0},
                                                {3, 3, 0, 0}, {4, 8, 0, 0}};
const std::vector<vb::Offsets> kLongStoreOffs = {{0, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0}};

vb::Sweep short_sweep(int32_t elem, std::vector<vb::Offsets> offs, std::vector<vb::FpMode> modes = vb::fp_default_only()) {
  std::vector<int32_t> edges;
  for (int32_t b : kByteEdges) edges.push_back(b / elem > 0 ? b / elem : 1);
  vb::Sweep s;
  s.lens = vb::lengths({}, kEveryLen);
  for (int32_t t : edges) {
    for (int32_t n : {t - 1, t, t + 1}) {
      if (n >= 1) s.lens.push_back(n);
    }
  }
  s.offs = std::move(offs);
  s.modes = std::move(modes);
  return s;
}

vb::Sweep long_sweep(std::vector<int32_t> lens, const std::vector<vb::Offsets>& offs = kLongStoreOffs) {
  vb::Sweep s;
  s.lens = std::move(lens);
  s.offs = offs;
  s.modes = vb::fp_default_only();
  return s;
}

// Random elements: the extremes-rich generator for short vectors, plain
// random bits (cheap) for the long ones, where only the bytes matter.
template <class T>
std::vector<T> data_for(td::Rng& r, size_t n) {
  if (n <= 4096) return td::random_vector<T>(r, n, 0.25, true);
  std::vector<T> v(n);
  uint64_t x = r.bits();
  auto* p = reinterpret_cast<unsigned char*>(v.data());
  for (size_t i = 0; i + 8 <= n * sizeof(T); i += 8) {
    x += 0x9E3779B97F4A7C15ull;  // splitmix64
    uint64_t z = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    std::memcpy(p + i, &z, 8);
  }
  for (size_t i = (n * sizeof(T)) & ~size_t{7}; i < n * sizeof(T); ++i) p[i] = static_cast<unsigned char>(r.bits());
  return v;
}

// Runs body under each played processor.
template <class Body>
std::string on_every_processor(Body&& body) {
  for (const fc::Processor& p : played()) {
    fc::FakeCpuid fake(p);
    const std::string bad = body();
    if (!bad.empty()) return std::string(p.genuine ? "[256 KiB cache] " : "[other vendor] ") + bad;
  }
  return "";
}

// ---- Copy ----

template <class T>
using CopyFn = SpStatus (*)(const T*, T*, int32_t);

template <class T>
struct CopyEntry {
  const char* name;
  std::array<CopyFn<T>, 3> f;
};

template <class T>
std::string sweep_copy(const CopyEntry<T>& e, const vb::Sweep& sweep) {
  const std::string bad = vb::run_cases(sweep, [&](const vb::Case& c) -> std::string {
    const auto n = static_cast<size_t>(c.len);
    td::Rng r(c.seed);
    td::Guarded<T> src(n, 0x5A, c.off[1]);
    src.load(data_for<T>(r, n));
    const auto init = data_for<T>(r, n);
    td::Guarded<T> want(n, 0xA5, c.off[0]), got(n, 0xA5, c.off[0]);
    want.load(init);
    got.load(init);
    const SpStatus s0 = e.f[0](src.data(), want.data(), c.len);
    const SpStatus s1 = e.f[c.variant](src.data(), got.data(), c.len);
    if (s0 != s1) return "status " + std::to_string(s1) + ", baseline " + std::to_string(s0);
    if (!src.unchanged()) return "source written";
    return vb::same_dest(want, got);
  });
  return bad.empty() ? "" : std::string(e.name) + " " + bad;
}

#define COPY_ENTRY(T, name) CopyEntry<T>{#name, {&name, &name##_v1, &name##_v2}}
#define COPY_ROW(T, name) CopyEntry<T>{#name, {&name##_v0, &name##_v1, &name##_v2}}

// Every byte offset pair of source and destination on the byte copy; the
// typed entries at their element offsets.
TEST(CopyVariants, EveryEntryMatchesBaselineAtEveryOffset) {
  EXPECT_EQ(sweep_copy(COPY_ENTRY(uint8_t, sp_copy_u8), short_sweep(1, vb::placements({1, 1}))), "");
  EXPECT_EQ(sweep_copy(COPY_ROW(int16_t, sp_copy_i16), short_sweep(2, vb::placements({2, 2}, true))), "");
  EXPECT_EQ(sweep_copy(COPY_ENTRY(sp_ci16, sp_copy_ci16), short_sweep(4, vb::placements({4, 4}))), "");
  EXPECT_EQ(sweep_copy(COPY_ENTRY(float, sp_copy_f32), short_sweep(4, vb::placements({4, 4}))), "");
  EXPECT_EQ(sweep_copy(COPY_ROW(int32_t, sp_copy_i32), short_sweep(4, vb::placements({4, 4}, true))), "");
  EXPECT_EQ(sweep_copy(COPY_ENTRY(sp_cf32, sp_copy_cf32), short_sweep(8, vb::placements({8, 4}))), "");
  EXPECT_EQ(sweep_copy(COPY_ENTRY(double, sp_copy_f64), short_sweep(8, vb::placements({8, 8}))), "");
  EXPECT_EQ(sweep_copy(COPY_ENTRY(sp_ci32, sp_copy_ci32), short_sweep(8, vb::placements({8, 8}))), "");
  EXPECT_EQ(sweep_copy(COPY_ENTRY(int64_t, sp_copy_i64), short_sweep(8, vb::placements({8, 8}))), "");
  EXPECT_EQ(sweep_copy(COPY_ENTRY(sp_cf64, sp_copy_cf64), short_sweep(16, vb::placements({8, 8}))), "");
  EXPECT_EQ(sweep_copy(COPY_ENTRY(sp_ci64, sp_copy_ci64), short_sweep(16, vb::placements({4, 4}))), "");
}

TEST(CopyVariants, LeaveTheProcessorStateAsFound) {
  vb::Sweep s = short_sweep(1, vb::placements({4, 4}), vb::fp_modes());
  s.lens = {1, 7, 15, 63, 64, 65, 200};
  EXPECT_EQ(sweep_copy(COPY_ENTRY(uint8_t, sp_copy_u8), s), "");
}

TEST(CopyVariants, StreamingSizesMatchBaselineOnEveryProcessor) {
  const vb::Sweep s = long_sweep({kV1Stream + 17, kV2Stream + kBlock + 77}, kLongCopyOffs);
  EXPECT_EQ(on_every_processor([&] { return sweep_copy(COPY_ENTRY(uint8_t, sp_copy_u8), s); }), "");
}

// Variant 2 copies aligned blocks forward or backward by the page offsets;
// both directions (and the edges between them) copy the same bytes.
TEST(CopyVariants, AlignedCopyInEitherDirection) {
  if (!vb::cpu_runs(2)) GTEST_SKIP() << "no SSSE3";
  std::vector<uint8_t> area(3 * 4096 + 1024 + 64);
  uint8_t* page = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(area.data()) + 4095) & ~uintptr_t{4095});
  td::Rng r(77);
  for (int32_t delta : {0, 16, 160, 176, 4000 - 4096, -3936, -3952, 2048, -16}) {
    for (int32_t n : {64, 100, 127, 1000, 4096 + 63}) {
      uint8_t* dst = page + 4096 + 1024;            // page offset 1024
      const uint8_t* src = page + 1024 + delta;     // page offset 1024 + delta
      if (delta < 0) src += 4096;
      std::vector<uint8_t> want(static_cast<size_t>(n));
      for (auto& b : want) b = static_cast<uint8_t>(r.bits());
      std::memcpy(const_cast<uint8_t*>(src), want.data(), want.size());
      if (src + n > dst && dst + n > src) continue;  // overlap is outside the contract
      std::memset(dst - 16, 0xEE, static_cast<size_t>(n) + 32);
      ASSERT_EQ(sp_copy_u8_v2(src, dst, n), SP_OK);
      EXPECT_EQ(std::memcmp(dst, want.data(), want.size()), 0) << "delta " << delta << " len " << n;
      EXPECT_EQ(dst[-1], 0xEE);
      EXPECT_EQ(dst[n], 0xEE);
    }
  }
}

// ---- Zero ----

template <class T>
using ZeroFn = SpStatus (*)(T*, int32_t);

template <class T>
struct ZeroEntry {
  const char* name;
  std::array<ZeroFn<T>, 3> f;
};

template <class T>
std::string sweep_zero(const ZeroEntry<T>& e, const vb::Sweep& sweep) {
  const std::string bad = vb::run_cases(sweep, [&](const vb::Case& c) -> std::string {
    const auto n = static_cast<size_t>(c.len);
    td::Rng r(c.seed);
    const auto init = data_for<T>(r, n);
    td::Guarded<T> want(n, 0xA5, c.off[0]), got(n, 0xA5, c.off[0]);
    want.load(init);
    got.load(init);
    const SpStatus s0 = e.f[0](want.data(), c.len);
    const SpStatus s1 = e.f[c.variant](got.data(), c.len);
    if (s0 != s1) return "status " + std::to_string(s1) + ", baseline " + std::to_string(s0);
    return vb::same_dest(want, got);
  });
  return bad.empty() ? "" : std::string(e.name) + " " + bad;
}

#define ZERO_ENTRY(T, name) ZeroEntry<T>{#name, {&name, &name##_v1, &name##_v2}}
#define ZERO_ROW(T, name) ZeroEntry<T>{#name, {&name##_v0, &name##_v1, &name##_v2}}

TEST(ZeroVariants, EveryEntryMatchesBaselineAtEveryOffset) {
  const auto bytes = vb::placements({1});
  EXPECT_EQ(sweep_zero(ZERO_ROW(uint8_t, sp_zero_u8), short_sweep(1, bytes, vb::fp_modes())), "");
  EXPECT_EQ(sweep_zero(ZERO_ROW(int16_t, sp_zero_i16), short_sweep(2, bytes)), "");
  EXPECT_EQ(sweep_zero(ZERO_ENTRY(sp_ci16, sp_zero_ci16), short_sweep(4, bytes)), "");
  EXPECT_EQ(sweep_zero(ZERO_ENTRY(float, sp_zero_f32), short_sweep(4, bytes)), "");
  EXPECT_EQ(sweep_zero(ZERO_ROW(int32_t, sp_zero_i32), short_sweep(4, bytes)), "");
  EXPECT_EQ(sweep_zero(ZERO_ENTRY(sp_cf32, sp_zero_cf32), short_sweep(8, bytes)), "");
  EXPECT_EQ(sweep_zero(ZERO_ENTRY(double, sp_zero_f64), short_sweep(8, bytes)), "");
  EXPECT_EQ(sweep_zero(ZERO_ENTRY(sp_ci32, sp_zero_ci32), short_sweep(8, bytes)), "");
  EXPECT_EQ(sweep_zero(ZERO_ENTRY(int64_t, sp_zero_i64), short_sweep(8, bytes)), "");
  EXPECT_EQ(sweep_zero(ZERO_ENTRY(sp_cf64, sp_zero_cf64), short_sweep(16, bytes)), "");
  EXPECT_EQ(sweep_zero(ZERO_ENTRY(sp_ci64, sp_zero_ci64), short_sweep(16, bytes)), "");
}

TEST(ZeroVariants, StreamingSizesMatchBaselineOnEveryProcessor) {
  const vb::Sweep s = long_sweep({kV1Stream + 1, kV1Stream + 31});
  EXPECT_EQ(on_every_processor([&] { return sweep_zero(ZERO_ROW(uint8_t, sp_zero_u8), s); }), "");
}

// ---- Fill ----

template <class T, class V>
using SetFn = SpStatus (*)(V, T*, int32_t);

template <class T, class V>
struct SetEntry {
  const char* name;
  std::array<SetFn<T, V>, 3> f;
};

template <class T, class V>
std::string sweep_set(const SetEntry<T, V>& e, const vb::Sweep& sweep) {
  const std::string bad = vb::run_cases(sweep, [&](const vb::Case& c) -> std::string {
    const auto n = static_cast<size_t>(c.len);
    td::Rng r(c.seed);
    const V val = td::random_vector<V>(r, 1, 0.25, true)[0];
    const auto init = data_for<T>(r, n);
    td::Guarded<T> want(n, 0xA5, c.off[0]), got(n, 0xA5, c.off[0]);
    want.load(init);
    got.load(init);
    const SpStatus s0 = e.f[0](val, want.data(), c.len);
    const SpStatus s1 = e.f[c.variant](val, got.data(), c.len);
    if (s0 != s1) return "status " + std::to_string(s1) + ", baseline " + std::to_string(s0);
    return vb::same_dest(want, got);
  });
  return bad.empty() ? "" : std::string(e.name) + " " + bad;
}

#define SET_ENTRY(T, V, name) SetEntry<T, V>{#name, {&name, &name##_v1, &name##_v2}}
#define SET_ROW(T, V, name) SetEntry<T, V>{#name, {&name##_v0, &name##_v1, &name##_v2}}

// Every byte offset: the odd, half-element and aligned cases of each fill.
TEST(SetVariants, EveryEntryMatchesBaselineAtEveryOffset) {
  const auto bytes = vb::placements({1});
  EXPECT_EQ(sweep_set(SET_ENTRY(uint8_t, int32_t, sp_set_u8), short_sweep(1, bytes, vb::fp_modes())), "");
  EXPECT_EQ(sweep_set(SET_ROW(int16_t, int16_t, sp_set_i16), short_sweep(2, bytes, vb::fp_modes())), "");
  EXPECT_EQ(sweep_set(SET_ENTRY(sp_ci16, sp_ci16, sp_set_ci16), short_sweep(4, bytes)), "");
  EXPECT_EQ(sweep_set(SET_ENTRY(int32_t, int32_t, sp_set_i32), short_sweep(4, bytes)), "");
  EXPECT_EQ(sweep_set(SET_ENTRY(float, float, sp_set_f32), short_sweep(4, bytes, vb::fp_modes())), "");
  EXPECT_EQ(sweep_set(SET_ENTRY(sp_cf32, sp_cf32, sp_set_cf32), short_sweep(8, bytes)), "");
  EXPECT_EQ(sweep_set(SET_ENTRY(sp_ci32, sp_ci32, sp_set_ci32), short_sweep(8, bytes)), "");
  EXPECT_EQ(sweep_set(SET_ENTRY(int64_t, int64_t, sp_set_i64), short_sweep(8, bytes)), "");
  EXPECT_EQ(sweep_set(SET_ENTRY(double, double, sp_set_f64), short_sweep(8, bytes, vb::fp_modes())), "");
  EXPECT_EQ(sweep_set(SET_ENTRY(sp_ci64, sp_ci64, sp_set_ci64), short_sweep(16, bytes)), "");
  EXPECT_EQ(sweep_set(SET_ENTRY(sp_cf64, sp_cf64, sp_set_cf64), short_sweep(16, bytes)), "");
}

// Around each fill's large-count bound (1 MiB of data) and its streaming
// bound under a 256 KiB cache.
TEST(SetVariants, StreamingSizesMatchBaselineOnEveryProcessor) {
  EXPECT_EQ(on_every_processor([&] {
              return sweep_set(SET_ENTRY(uint8_t, int32_t, sp_set_u8), long_sweep({kV1Stream + 23}));
            }),
            "");
  EXPECT_EQ(on_every_processor([&] {
              return sweep_set(SET_ROW(int16_t, int16_t, sp_set_i16), long_sweep({524295}));
            }),
            "");
  EXPECT_EQ(on_every_processor([&] {
              return sweep_set(SET_ENTRY(int32_t, int32_t, sp_set_i32), long_sweep({262150}));
            }),
            "");
  EXPECT_EQ(on_every_processor([&] {
              return sweep_set(SET_ENTRY(double, double, sp_set_f64), long_sweep({131075}));
            }),
            "");
  EXPECT_EQ(on_every_processor([&] {
              return sweep_set(SET_ENTRY(sp_cf64, sp_cf64, sp_set_cf64), long_sweep({65539}));
            }),
            "");
}

// ---- Kernels called by address ----

// The kernels the entries inline are also members of their own; each one
// against the baseline kernel, every count up to kEveryLen elements (and a
// few past the rounds) at every destination offset (copies: every source
// offset too), in a guarded buffer: same bytes inside, nothing written
// outside.
TEST(CopyVariants, KernelsMatchBaselineKernels) {
  struct Kernel {
    const char* name;
    int32_t elem;  // bytes per counted unit
    // variant 0 (baseline), 1 or 2; src may be unused
    std::function<void(int, const uint8_t* src, uint8_t* dst, int64_t count)> run;
  };
  const Kernel kernels[] = {
      {"copy_bytes", 1,
       [](int v, const uint8_t* s, uint8_t* d, int64_t n) {
         if (v == 0) sp_copy_bytes(s, d, n);
         else (v == 1 ? sp_copy_bytes_v1 : sp_copy_bytes_v2)(s, d, n);
       }},
      {"zero_bytes", 1,
       [](int v, const uint8_t*, uint8_t* d, int64_t n) {
         if (v == 0) sp_zero_bytes(d, n);
         else (v == 1 ? sp_zero_bytes_v1 : sp_zero_bytes_v2)(d, n);
       }},
      {"set_bytes", 1,
       [](int v, const uint8_t*, uint8_t* d, int64_t n) {
         (v == 0 ? sp_set_bytes : v == 1 ? sp_set_bytes_v1 : sp_set_bytes_v2)(0x1C3, d, n);
       }},
      {"set_kernel_i16", 2,
       [](int v, const uint8_t*, uint8_t* d, int64_t n) {
         (v == 0 ? sp_set_kernel_i16 : v == 1 ? sp_set_kernel_i16_v1 : sp_set_kernel_i16_v2)(-12345, d, n);
       }},
      {"set_kernel_i32", 4,
       [](int v, const uint8_t*, uint8_t* d, int64_t n) {
         (v == 0 ? sp_set_kernel_i32 : v == 1 ? sp_set_kernel_i32_v1 : sp_set_kernel_i32_v2)(0x12345678, d, n);
       }},
      {"set_kernel_i64", 8,
       [](int v, const uint8_t*, uint8_t* d, int64_t n) {
         (v == 0 ? sp_set_kernel_i64 : v == 1 ? sp_set_kernel_i64_v1 : sp_set_kernel_i64_v2)(
             0x0102030405060708, d, n);
       }},
      {"set_kernel_ci64", 16,
       [](int v, const uint8_t*, uint8_t* d, int64_t n) {
         (v == 0 ? sp_set_kernel_ci64 : v == 1 ? sp_set_kernel_ci64_v1 : sp_set_kernel_ci64_v2)(
             0x1112131415161718, -2, d, n);
       }},
  };
  std::vector<int64_t> counts;
  for (int64_t n = 1; n <= kEveryLen; ++n) counts.push_back(n);
  for (int64_t n : {127, 128, 129, 300, 1000}) counts.push_back(n);
  td::Rng r(31);
  for (const Kernel& k : kernels) {
    const bool copy = std::string(k.name) == "copy_bytes";
    for (int v : vb::variants()) {
      for (int64_t n : counts) {
        const size_t bytes = static_cast<size_t>(n * k.elem);
        std::vector<uint8_t> src_area(bytes + 64), want_area(bytes + 64), got_area(bytes + 64);
        for (auto& b : src_area) b = static_cast<uint8_t>(r.bits());
        uint8_t* src0 = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(src_area.data()) + 15) & ~uintptr_t{15});
        for (int doff = 0; doff < 16; ++doff) {
          for (int soff = 0; soff < (copy ? 16 : 1); ++soff) {
            std::fill(want_area.begin(), want_area.end(), uint8_t{0xA5});
            std::fill(got_area.begin(), got_area.end(), uint8_t{0xA5});
            const auto at = [&](std::vector<uint8_t>& a) {
              return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(a.data()) + 15) & ~uintptr_t{15}) + doff;
            };
            k.run(0, src0 + soff, at(want_area), n);
            k.run(v, src0 + soff, at(got_area), n);
            ASSERT_EQ(got_area, want_area) << k.name << " v" << v << " count " << n << " dst +" << doff
                                           << " src +" << soff;
          }
        }
      }
    }
  }
}

// ---- Argument errors ----

// Statuses, and nothing written, for null pointers and lengths below 1, also
// both at once (pointers are checked first).
TEST(CopyVariants, ArgumentErrorsInBaselineOrder) {
  alignas(16) uint8_t buf[64] = {};
  const uint8_t src[64] = {1};
  struct Args {
    const uint8_t* src;
    uint8_t* dst;
    int32_t len;
  };
  const Args copies[] = {{nullptr, buf, 4}, {src, nullptr, 4}, {nullptr, nullptr, 0}, {src, buf, 0},
                         {src, buf, -3},    {nullptr, buf, -1}};
  const Args stores[] = {{nullptr, nullptr, 4}, {nullptr, nullptr, 0}, {nullptr, buf, 0}, {nullptr, buf, -3}};
  for (int v : vb::variants()) {
    for (const Args& a : copies) {
      EXPECT_EQ(VB_PICK_PLAIN(sp_copy_u8, v)(a.src, a.dst, a.len), sp_copy_u8(a.src, a.dst, a.len));
      EXPECT_EQ(VB_PICK(sp_copy_i32, v)(reinterpret_cast<const int32_t*>(a.src), reinterpret_cast<int32_t*>(a.dst), a.len),
                sp_copy_i32_v0(reinterpret_cast<const int32_t*>(a.src), reinterpret_cast<int32_t*>(a.dst), a.len));
    }
    for (const Args& a : stores) {
      EXPECT_EQ(VB_PICK(sp_zero_i16, v)(reinterpret_cast<int16_t*>(a.dst), a.len),
                sp_zero_i16_v0(reinterpret_cast<int16_t*>(a.dst), a.len));
      EXPECT_EQ(VB_PICK(sp_set_i16, v)(7, reinterpret_cast<int16_t*>(a.dst), a.len),
                sp_set_i16_v0(7, reinterpret_cast<int16_t*>(a.dst), a.len));
      EXPECT_EQ(VB_PICK_PLAIN(sp_set_cf64, v)(sp_cf64{1.0, 2.0}, reinterpret_cast<sp_cf64*>(a.dst), a.len),
                sp_set_cf64(sp_cf64{1.0, 2.0}, reinterpret_cast<sp_cf64*>(a.dst), a.len));
    }
    for (uint8_t b : buf) EXPECT_EQ(b, 0);
  }
}

// ---- Cache-size lookup and the decisions that consult it ----

struct LookupCase {
  const char* what;
  fc::Processor cpu;
  uint64_t want;           // whole size
  uint64_t want_per_core;  // variant 1's copy
};

fc::Processor regs(uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx, uint32_t cores = 1) {
  fc::Processor p;
  p.l2[0] = eax;
  p.l2[1] = ebx;
  p.l2[2] = ecx;
  p.l2[3] = edx;
  p.cores = cores;
  return p;
}

TEST(CacheSizeLookup, FollowsTheDescriptorTable) {
  fc::Processor other = fc::with_descriptor(0x47);
  other.genuine = false;
  fc::Processor old_leaf = fc::with_descriptor(0x47, 4);
  old_leaf.max_leaf = 3;  // no leaf 4: one core
  const LookupCase cases[] = {
      {"8 MiB", fc::with_descriptor(0x47), 8u << 20, 8u << 20},
      {"256 KiB", fc::with_descriptor(0x42), 256u << 10, 256u << 10},
      {"first-level only", fc::with_descriptor(0x2C), 0, 0},
      {"no descriptor", fc::with_descriptor(0), 0, 0},
      {"another vendor", other, 0, 0},
      {"leaf 2 twice", regs(0x00004702u, 0x80000000u, 0x80000000u, 0x80000000u), 0, 0},
      {"table order wins over register order", regs(0x00004201u, 0x80000000u, 0x00000022u, 0x80000000u),
       512u << 10, 512u << 10},
      {"a register with bit 31 holds nothing", regs(0x00004201u, 0x80000047u, 0x80000000u, 0x80000000u),
       256u << 10, 256u << 10},
      {"every byte of ebx, ecx, edx", regs(0x00000001u, 0x00000000u, 0x00000000u, 0x49000000u), 4u << 20,
       4u << 20},
      {"four cores share it", fc::with_descriptor(0x44, 4), 1u << 20, 256u << 10},
      {"no leaf 4", old_leaf, 8u << 20, 8u << 20},
  };
  for (const LookupCase& c : cases) {
    fc::FakeCpuid fake(c.cpu);
    for (int v : vb::variants()) {
      EXPECT_EQ((v == 1 ? sp_cache_size_bytes_v1 : sp_cache_size_bytes_v2)(0), c.want) << c.what << " v" << v;
    }
    if (vb::cpu_runs(1)) {
      EXPECT_EQ(sp_cache_size_bytes_v1(1), c.want_per_core) << c.what;
    }
  }
}

// Which calls reach the streaming decision (and so look the cache size up):
// told by the leaf-2 queries the played processor counts.
TEST(CacheSizeLookup, OnlyLargeCallsAskForIt) {
  const size_t big = 2u << 20;
  std::vector<uint8_t> a(big + 64), b(big + 64);
  uint8_t* src = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(a.data()) + 31) & ~uintptr_t{31});
  uint8_t* dst = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(b.data()) + 31) & ~uintptr_t{31});
  struct Call {
    const char* what;
    std::function<void()> run;
    int queries;
  };
  // Each call names the variant it runs in its first two characters.
  const Call calls[] = {
      {"v1 copy below 512 KiB", [&] { sp_copy_u8_v1(src, dst, kV1Stream - 1); }, 0},
      {"v1 copy of 512 KiB", [&] { sp_copy_u8_v1(src, dst, kV1Stream); }, 1},
      {"v1 copy, same misalignment", [&] { sp_copy_u8_v1(src + 3, dst + 3, kV1Stream * 2); }, 0},
      {"v1 copy, misaligned source", [&] { sp_copy_u8_v1(src + 3, dst, kV1Stream); }, 1},
      {"v2 copy below 1 MiB", [&] { sp_copy_u8_v2(src, dst, kV2Stream - 1); }, 0},
      {"v2 copy of 1 MiB", [&] { sp_copy_u8_v2(src + 4, dst, kV2Stream); }, 1},
      {"v2 copy, same misalignment", [&] { sp_copy_u8_v2(src + 5, dst + 5, kV2Stream + 100); }, 0},
      {"v1 zero of 512 KiB", [&] { sp_zero_u8_v1(dst, kV1Stream); }, 0},
      {"v2 zero of 512 KiB + 1", [&] { sp_zero_u8_v2(dst, kV1Stream + 1); }, 1},
      {"v1 zero of 512 KiB after an 11-byte head", [&] { sp_zero_u8_v1(dst + 5, kV1Stream + 11); }, 0},
      {"v2 zero of 512 KiB + 1 after the head", [&] { sp_zero_u8_v2(dst + 5, kV1Stream + 12); }, 1},
      {"v1 byte fill of 512 KiB + 1", [&] { sp_set_u8_v1(9, dst, kV1Stream + 1); }, 1},
      {"v1 i16 fill of 512 Ki elements", [&] { sp_set_i16_v1(9, reinterpret_cast<int16_t*>(dst), 524288); }, 0},
      {"v2 i16 fill above", [&] { sp_set_i16_v2(9, reinterpret_cast<int16_t*>(dst), 524289); }, 1},
      {"v1 i32 fill above, 2 mod 4", [&] { sp_set_i32_v1(9, reinterpret_cast<int32_t*>(dst + 2), 262146); }, 1},
      {"v2 i32 fill at 2 mod 4, at the bound after the exchange", [&] { sp_set_i32_v2(9, reinterpret_cast<int32_t*>(dst + 2), 262145); }, 0},
      {"v1 i64 fill above", [&] { sp_set_i64_v1(9, reinterpret_cast<int64_t*>(dst), 131073); }, 1},
      {"v1 i64 fill, odd address", [&] { sp_set_i64_v1(9, reinterpret_cast<int64_t*>(dst + 1), 200000); }, 0},
      {"v2 pair fill of 64 Ki", [&] { sp_set_ci64_v2(sp_ci64{1, 2}, reinterpret_cast<sp_ci64*>(dst), 65536); }, 0},
      {"v2 pair fill above", [&] { sp_set_ci64_v2(sp_ci64{1, 2}, reinterpret_cast<sp_ci64*>(dst), 65537); }, 1},
  };
  for (const Call& c : calls) {
    if (!vb::cpu_runs(c.what[1] - '0')) continue;
    fc::FakeCpuid fake(fc::with_descriptor(0x7A));
    c.run();
    EXPECT_EQ(fc::g_leaf2_queries, c.queries) << c.what;
  }
}

}  // namespace
