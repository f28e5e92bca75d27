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

// Registers BM_name_v0, BM_name_v1 and BM_name_v2, timing the expressions
// e0, e1, e2 (in the Data record d and the length n) side by side at the
// engine's block sizes 32, 128, 256 and at 64 Ki elements.
#define BENCH_VARIANTS(Data, name, e0, e1, e2)                                      \
  void BM_##name##_v0(benchmark::State& s) {                                        \
    bench_run<Data>(s, [](Data& d, int32_t n) { return e0; });                      \
  }                                                                                 \
  void BM_##name##_v1(benchmark::State& s) {                                        \
    bench_run<Data>(s, [](Data& d, int32_t n) { return e1; });                      \
  }                                                                                 \
  void BM_##name##_v2(benchmark::State& s) {                                        \
    bench_run<Data>(s, [](Data& d, int32_t n) { return e2; });                      \
  }                                                                                 \
  BENCHMARK(BM_##name##_v0)->Arg(32)->Arg(128)->Arg(256)->Arg(65536);               \
  BENCHMARK(BM_##name##_v1)->Arg(32)->Arg(128)->Arg(256)->Arg(65536);               \
  BENCHMARK(BM_##name##_v2)->Arg(32)->Arg(128)->Arg(256)->Arg(65536)

#endif  // BENCH_BENCH_RUN_H
