// Dispatch rows 8, 25 and 48 (the engine's multiplications), baseline (v0)
// against processor variants 1 and 2, side by side, at the engine's block
// sizes and 64 Ki elements, with the engine's scale factors (and one more
// each). Aligned buffers as the engine's. Then the family's long-vector
// memory policies.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_run.h"
#include "sp/core/sp_dispatch.h"
#include "sp/v1/mul.h"
#include "sp/vector/mul.h"

namespace {

struct Data {
  std::vector<int16_t> a16, b16, d16;
  std::vector<int32_t> d32;
  explicit Data(size_t n) : a16(n), b16(n), d16(n), d32(n) {
    std::mt19937 g(7);
    for (size_t i = 0; i < n; ++i) {
      a16[i] = static_cast<int16_t>(g());
      b16[i] = static_cast<int16_t>(g());
      d32[i] = static_cast<int32_t>(g()) >> 12;
    }
  }
};

#define ROW_BENCH(name, fn, args) BENCH_VARIANTS(Data, name, fn##_v0 args, fn##_v1 args, fn##_v2 args)

// Row 48: Q15 windows (sf 15), in place on the first source as the engine does.
ROW_BENCH(mul_i16_sfs_sf15, sp_mul_i16_sfs, (d.d16.data(), d.b16.data(), d.d16.data(), n, 15));
ROW_BENCH(mul_i16_sfs_sf0, sp_mul_i16_sfs, (d.a16.data(), d.b16.data(), d.d16.data(), n, 0));
// Row 25: Q8 gains (sf 8) and the sf 0 call site.
ROW_BENCH(mulc_i16_sfs_sf8, sp_mulc_i16_sfs, (d.a16.data(), 300, d.d16.data(), n, 8));
ROW_BENCH(mulc_i16_sfs_sf0, sp_mulc_i16_sfs, (d.a16.data(), 3, d.d16.data(), n, 0));
// Row 8: the engine's sf 0, and scaled forms.
ROW_BENCH(mulc_i32_ip_sfs_sf0, sp_mulc_i32_ip_sfs, (40000, d.d32.data(), n, 0));
ROW_BENCH(mulc_i32_ip_sfs_sf16, sp_mulc_i32_ip_sfs, (40000, d.d32.data(), n, 16));
ROW_BENCH(mulc_i32_ip_sfs_sfm2, sp_mulc_i32_ip_sfs, (3, d.d32.data(), n, -2));

// The family's long-vector memory policies (members without a dispatch
// row): 1 Mi elements, past every switch, all arrays 16-byte aligned, and
// once with the source one element off (sp_mulc_f32 then streams its
// results whatever the length).
struct Long {
  std::vector<float> a, b, d;
  std::vector<double> a64, b64, d64;
  std::vector<int16_t> a16, b16;
  explicit Long(size_t n) : a(n + 1), b(n), d(n), a64(n), b64(n), d64(n), a16(n), b16(n) {
    std::mt19937 g(11);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    for (size_t i = 0; i < n; ++i) {
      // In-place products keep their magnitude: factors of +-1, complex
      // factors (+-1, 0).
      a[i] = u(g), b[i] = (g() & 1) ? 1.0f : -1.0f;
      a64[i] = i % 2 ? 0.0 : b[i], b64[i] = u(g);
      a16[i] = static_cast<int16_t>(g()), b16[i] = static_cast<int16_t>(g());
    }
  }
};

#define POLICY_BENCH(name, fn, args)                                                                  \
  void BM_##name##_v0(benchmark::State& s) { bench_run<Long>(s, [](Long& d, int32_t n) { return fn args; }); } \
  void BM_##name##_v1(benchmark::State& s) {                                                         \
    bench_run<Long>(s, [](Long& d, int32_t n) { return fn##_v1 args; });                             \
  }                                                                                                  \
  void BM_##name##_v2(benchmark::State& s) {                                                         \
    bench_run<Long>(s, [](Long& d, int32_t n) { return fn##_v2 args; });                             \
  }                                                                                                  \
  BENCHMARK(BM_##name##_v0)->Arg(1 << 20);                                                           \
  BENCHMARK(BM_##name##_v1)->Arg(1 << 20);                                                           \
  BENCHMARK(BM_##name##_v2)->Arg(1 << 20)

POLICY_BENCH(mulc_f32_long, sp_mulc_f32, (d.a.data(), 1.5f, d.d.data(), n));
POLICY_BENCH(mulc_f32_long_src_off, sp_mulc_f32, (d.a.data() + 1, 1.5f, d.d.data(), n));
POLICY_BENCH(mulc_f32_ip_long, sp_mulc_f32_ip, (1.0000001f, d.d.data(), n));
POLICY_BENCH(mul_f32_ip_long, sp_mul_f32_ip, (d.b.data(), d.d.data(), n));
POLICY_BENCH(mul_f64_long, sp_mul_f64, (d.a64.data(), d.b64.data(), d.d64.data(), n));
POLICY_BENCH(mul_cf64_ip_long, sp_mul_cf64_ip,
             (reinterpret_cast<const sp_cf64*>(d.a64.data()), reinterpret_cast<sp_cf64*>(d.d64.data()), n / 2));
POLICY_BENCH(mul_i16_f32_long, sp_mul_i16_f32, (d.a16.data(), d.b16.data(), d.d.data(), n));

}  // namespace
