// The conversions the transforms run (integer to float before, float back to
// integer with a scale factor after), baseline (v0) against processor
// variants 1 and 2, side by side, on 16-byte aligned buffers as the
// transforms' work buffers are. Float to int16 with a scale factor is the
// one the engine's transforms run most.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_run.h"
#include "sp/sp.h"
#include "sp/v1/convert.h"
#include "sp/vector/convert.h"

namespace {

// std::vector storage is 16-byte aligned (malloc), like the work buffers.
struct Data {
  std::vector<int16_t> i16;
  std::vector<int32_t> i32;
  std::vector<float> f32;
  std::vector<double> f64;
  explicit Data(size_t n) : i16(n), i32(n), f32(n), f64(n) {
    std::mt19937 g(7);
    std::uniform_real_distribution<float> u(-70000.0f, 70000.0f);
    for (size_t i = 0; i < n; ++i) {
      i16[i] = static_cast<int16_t>(g());
      i32[i] = static_cast<int32_t>(g());
      f32[i] = u(g);
      f64[i] = static_cast<double>(u(g)) * 1000.0;
    }
  }
};


#define CONV_BENCH(name, fn, args) BENCH_VARIANTS(Data, name, fn args, fn##_v1 args, fn##_v2 args)

CONV_BENCH(f32_i16_sfs, sp_convert_f32_i16_sfs, (d.f32.data(), d.i16.data(), n, SP_RND_NEAR, 3));
CONV_BENCH(i16_f32, sp_convert_i16_f32, (d.i16.data(), d.f32.data(), n));
CONV_BENCH(i32_f64, sp_convert_i32_f64, (d.i32.data(), d.f64.data(), n));
CONV_BENCH(f64_i32_sfs, sp_convert_f64_i32_sfs, (d.f64.data(), d.i32.data(), n, SP_RND_NEAR, 3));
CONV_BENCH(i32_f32, sp_convert_i32_f32, (d.i32.data(), d.f32.data(), n));
CONV_BENCH(f32_i32_sfs, sp_convert_f32_i32_sfs, (d.f32.data(), d.i32.data(), n, SP_RND_NEAR, 3));

}  // namespace
