// The timing loop the vector benchmarks share: builds the data record for
// the benchmark's length (its first argument) and times call(data, length).
#ifndef BENCH_BENCH_RUN_H
#define BENCH_BENCH_RUN_H

#include <benchmark/benchmark.h>

#include <cstdint>

template <class Data, class F>
void bench_run(benchmark::State& s, F call) {
  const int32_t n = static_cast<int32_t>(s.range(0));
  Data d(static_cast<size_t>(n));
  for (auto _ : s) {
    benchmark::DoNotOptimize(call(d, n));
    benchmark::ClobberMemory();
  }
  s.SetItemsProcessed(s.iterations() * n);
}

#endif  // BENCH_BENCH_RUN_H
