// Time per call of the dispatched copy/zero/fill, addition, multiplication,
// dot-product and sum entries the engine uses, at the engine's block sizes
// (32, 128 and 256 elements). Run with the variant index at its default
// (baseline) to get the reference figures for the processor variants.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_run.h"
#include "sp/sp.h"

namespace {

// Inputs for every row, n elements each. The mt19937 seed is fixed, so each run and each length
// times the same values.
struct Data {
  std::vector<int16_t> a16, b16, d16;
  std::vector<int32_t> a32, b32, d32;
  std::vector<uint8_t> d8;
  // The d vectors start value-initialised to zero and are written only by the timed calls; the a
  // and b vectors get random draws.
  explicit Data(size_t n) : a16(n), b16(n), d16(n), a32(n), b32(n), d32(n), d8(n) {
    std::mt19937 g(7);
    for (size_t i = 0; i < n; ++i) {
      // Each 32-bit draw is converted to the element type, so the inputs cover the whole signed
      // range of that type.
      a16[i] = static_cast<int16_t>(g());
      b16[i] = static_cast<int16_t>(g());
      a32[i] = static_cast<int32_t>(g());
      b32[i] = static_cast<int32_t>(g());
    }
  }
};


// Defines BM_name, hands bench_run a capture-free lambda whose parameters are d and n and whose
// result is expr, and registers it at 32, 128 and 256 elements.
#define SP_BENCH(name, expr)                                                        \
  void BM_##name(benchmark::State& s) {                                            \
    bench_run<Data>(s, [](Data& d, int32_t n) { return expr; });                              \
  }                                                                                \
  BENCHMARK(BM_##name)->Arg(32)->Arg(128)->Arg(256)

SP_BENCH(copy_i16, sp_copy_i16(d.a16.data(), d.d16.data(), n));
SP_BENCH(copy_i32, sp_copy_i32(d.a32.data(), d.d32.data(), n));
SP_BENCH(zero_u8, sp_zero_u8(d.d8.data(), n));
SP_BENCH(zero_i16, sp_zero_i16(d.d16.data(), n));
SP_BENCH(zero_i32, sp_zero_i32(d.d32.data(), n));
SP_BENCH(set_i16, sp_set_i16(1234, d.d16.data(), n));
SP_BENCH(add_i16_ip, sp_add_i16_ip(d.a16.data(), d.d16.data(), n));
// Pairs of rows time one entry at two scale factors, here 15 and 0; the mulc_i32 pair below uses
// 16 and -2.
SP_BENCH(mul_i16_sfs_sf15, sp_mul_i16_sfs(d.a16.data(), d.b16.data(), d.d16.data(), n, 15));
SP_BENCH(mul_i16_sfs_sf0, sp_mul_i16_sfs(d.a16.data(), d.b16.data(), d.d16.data(), n, 0));
SP_BENCH(mulc_i16_sfs_sf14, sp_mulc_i16_sfs(d.a16.data(), 12345, d.d16.data(), n, 14));
SP_BENCH(mulc_i32_ip_sfs_sf16, sp_mulc_i32_ip_sfs(40000, d.d32.data(), n, 16));
SP_BENCH(mulc_i32_ip_sfs_sfm2, sp_mulc_i32_ip_sfs(3, d.d32.data(), n, -2));
// The immediately invoked lambda declares the output, calls the entry and returns its status plus
// that output, so the value handed back depends on both.
SP_BENCH(dot_i16_i32_sfs, [&] { int32_t o; return sp_dot_i16_i32_sfs(d.a16.data(), d.b16.data(), n, &o, 8) + o; }());
SP_BENCH(dot_i16_sfs, [&] { int16_t o; return sp_dot_i16_sfs(d.a16.data(), d.b16.data(), n, &o, 20) + o; }());
SP_BENCH(dot_i16_i64, [&] { int64_t o; return sp_dot_i16_i64(d.a16.data(), d.b16.data(), n, &o) + o; }());
SP_BENCH(sum_i16_i32_sfs, [&] { int32_t o; return sp_sum_i16_i32_sfs(d.a16.data(), n, &o, 2) + o; }());
SP_BENCH(sum_i32_sfs, [&] { int32_t o; return sp_sum_i32_sfs(d.a32.data(), n, &o, 5) + o; }());

}  // namespace
