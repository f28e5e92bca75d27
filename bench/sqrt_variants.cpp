// Square roots under variants 0, 1 and 2 side by side: the engine's row 40
// (sp_sqrt_i16_ip_sfs, called with sf 0) and two other scale-factor cases,
// at 32, 128, 256 and 65536 elements. Arguments: variant, length. Every call
// starts from the same non-negative inputs (the in-place root would
// otherwise shrink them towards 1): each iteration copies them in first, and
// BM_copy_i16 times that copy alone, to be subtracted.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/sp.h"

namespace {

template <int32_t kSf>
void BM_row40_sqrt_i16_ip_sfs(benchmark::State& s) {
  const int v = static_cast<int>(s.range(0));
  const int32_t n = static_cast<int32_t>(s.range(1));
  int16_t* x = sp_malloc_i16(n);
  int16_t* in = sp_malloc_i16(n);
  std::mt19937 g(7);
  for (int32_t i = 0; i < n; ++i) in[i] = static_cast<int16_t>(g() & 0x7fff);
  auto fn = v == 1 ? &sp_sqrt_i16_ip_sfs_v1 : v == 2 ? &sp_sqrt_i16_ip_sfs_v2 : &sp_sqrt_i16_ip_sfs_v0;
  for (auto _ : s) {
    sp_copy_i16_v0(in, x, n);
    benchmark::DoNotOptimize(fn(x, n, kSf));
    benchmark::ClobberMemory();
  }
  s.SetItemsProcessed(s.iterations() * n);
  sp_free_aligned(x);
  sp_free_aligned(in);
}

void BM_copy_i16(benchmark::State& s) {
  const int32_t n = static_cast<int32_t>(s.range(1));
  int16_t* x = sp_malloc_i16(n);
  int16_t* in = sp_malloc_i16(n);
  for (int32_t i = 0; i < n; ++i) in[i] = static_cast<int16_t>(i);
  for (auto _ : s) {
    benchmark::DoNotOptimize(sp_copy_i16_v0(in, x, n));
    benchmark::ClobberMemory();
  }
  sp_free_aligned(x);
  sp_free_aligned(in);
}

void Args(benchmark::internal::Benchmark* b) {
  for (int64_t n : {32, 128, 256, 65536}) {
    for (int64_t v : {0, 1, 2}) b->Args({v, n});
  }
  b->ArgNames({"variant", "len"});
}

BENCHMARK(BM_copy_i16)->Args({0, 32})->Args({0, 128})->Args({0, 256})->Args({0, 65536});
BENCHMARK(BM_row40_sqrt_i16_ip_sfs<0>)->Apply(Args);
BENCHMARK(BM_row40_sqrt_i16_ip_sfs<2>)->Apply(Args);
BENCHMARK(BM_row40_sqrt_i16_ip_sfs<-3>)->Apply(Args);

}  // namespace
