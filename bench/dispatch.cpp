// Cost of a dispatched entry against a direct call of its baseline.
#include <benchmark/benchmark.h>

#include "sp/core/sp_dispatch.h"

namespace {

// Calls the dispatched entry on a length of 1. BM_ZeroU8_Direct calls the _v0 function on the same
// length, so the gap between the two is the entry's own cost.
void BM_ZeroU8_Entry(benchmark::State& state) {
  uint8_t buf[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(sp_zero_u8(buf, 1));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ZeroU8_Entry);

void BM_ZeroU8_Direct(benchmark::State& state) {
  uint8_t buf[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(sp_zero_u8_v0(buf, 1));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ZeroU8_Direct);

// DoNotOptimize on the pointer keeps the allocation and the free from being removed as unused.
void BM_MallocFree_Entry(benchmark::State& state) {
  for (auto _ : state) {
    uint8_t* p = sp_malloc_u8(64);
    benchmark::DoNotOptimize(p);
    sp_free_aligned(p);
  }
}
BENCHMARK(BM_MallocFree_Entry);

}  // namespace
