// Float transforms: time per forward and inverse call, complex and real,
// single and double precision, over the direct orders and the large orders
// 12, 16 and 20. In place, with a preallocated work area.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "tests/common/fft_float_api.h"

namespace {

// Data stays bounded: forward and inverse calls carry flag 4 (each divides by
// sqrt(N)), so repeated calls neither grow nor shrink it.
template <typename T, bool Real, bool Inv>
void BM_Fft(benchmark::State& state) {
  using F = fftapi::Api<T>;
  const int32_t order = static_cast<int32_t>(state.range(0));
  const size_t n = size_t{1} << order;
  typename F::Spec* spec = nullptr;
  if ((Real ? F::alloc_real : F::alloc_cx)(&spec, order, 4, 0) != SP_OK) {
    state.SkipWithError("spec construction failed");
    return;
  }
  int32_t wb = 0;
  (Real ? F::bufsize_real : F::bufsize_cx)(spec, &wb);
  std::vector<uint8_t> work(static_cast<size_t>(wb) + 1);
  std::vector<T> data(Real ? n : 2 * n);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<T>(std::sin(0.37 * static_cast<double>(i)));
  for (auto _ : state) {
    if constexpr (Real)
      (Inv ? F::inv_real_ip[0] : F::fwd_real_ip[0])(data.data(), spec, work.data());
    else
      (Inv ? F::inv_cx_ip : F::fwd_cx_ip)(reinterpret_cast<typename F::C*>(data.data()), spec, work.data());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
  (Real ? F::free_real : F::free_cx)(spec);
}

void direct_f32(benchmark::internal::Benchmark* b) { b->DenseRange(4, 10)->Arg(12)->Arg(16)->Arg(20); }
void direct_f32_real(benchmark::internal::Benchmark* b) { b->DenseRange(4, 11)->Arg(12)->Arg(16)->Arg(20); }
void direct_f64(benchmark::internal::Benchmark* b) { b->DenseRange(4, 9)->Arg(12)->Arg(16)->Arg(20); }
void direct_f64_real(benchmark::internal::Benchmark* b) { b->DenseRange(4, 10)->Arg(12)->Arg(16)->Arg(20); }

}  // namespace

BENCHMARK(BM_Fft<float, false, false>)->Name("fwd_cf32")->Apply(direct_f32);
BENCHMARK(BM_Fft<float, false, true>)->Name("inv_cf32")->Apply(direct_f32);
BENCHMARK(BM_Fft<float, true, false>)->Name("fwd_pk2_f32")->Apply(direct_f32_real);
BENCHMARK(BM_Fft<float, true, true>)->Name("inv_pk2_f32")->Apply(direct_f32_real);
BENCHMARK(BM_Fft<double, false, false>)->Name("fwd_cf64")->Apply(direct_f64);
BENCHMARK(BM_Fft<double, false, true>)->Name("inv_cf64")->Apply(direct_f64);
BENCHMARK(BM_Fft<double, true, false>)->Name("fwd_pk2_f64")->Apply(direct_f64_real);
BENCHMARK(BM_Fft<double, true, true>)->Name("inv_pk2_f64")->Apply(direct_f64_real);
