// Dispatch rows 8, 25 and 48 (the engine's multiplications), baseline (v0)
// against processor variants 1 and 2, side by side, at the engine's block
// sizes and 64 Ki elements, with the engine's scale factors (and one more
// each). Aligned buffers as the engine's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_run.h"
#include "sp/core/sp_dispatch.h"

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

}  // namespace
