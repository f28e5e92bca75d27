#include <benchmark/benchmark.h>
#include "sp/sp.h"
static void BM_Nothing(benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(sp_rt_return_one()); }
BENCHMARK(BM_Nothing);
