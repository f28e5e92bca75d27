// The engine's integer transforms, ns per call through the dispatch entries:
// 16-bit real pk2 in place of order 8 (forward and inverse) and order 6
// (inverse) with flag 8 and hint 2, and the 32-bit real inverse of order 8.
// The 16-bit integer path (hint 0) of the same orders for comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sp/fft/fft_i16.h"
#include "sp/fft/fft_i32.h"

namespace {

std::vector<int16_t> signal16(int n) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  uint32_t s = 12345;
  for (auto& e : v) {
    s = s * 1103515245u + 12345u;
    e = static_cast<int16_t>(static_cast<int32_t>(s >> 16) - 32768) / 4;
  }
  return v;
}

// args: order, forward (1) or inverse (0), hint
void BM_Real16(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const bool fwd = state.range(1) != 0;
  const int hint = static_cast<int>(state.range(2));
  SpFftSpecI16* spec = nullptr;
  if (sp_fft_init_alloc_real_i16(&spec, order, SP_FFT_NO_DIV, hint) != SP_OK) {
    state.SkipWithError("spec");
    return;
  }
  int32_t bytes = 0;
  sp_fft_get_bufsize_real_i16(spec, &bytes);
  uint8_t* work = static_cast<uint8_t*>(sp_malloc(bytes));
  const std::vector<int16_t> src = signal16(1 << order);
  // Scaled by 2^-order, repeated calls keep the values bounded.
  std::vector<int16_t> data(src);
  for (auto _ : state) {
    benchmark::DoNotOptimize(fwd ? sp_fft_fwd_pk2_i16_ip_sfs(data.data(), spec, order, work)
                                 : sp_fft_inv_pk2_i16_ip_sfs(data.data(), spec, order, work));
    benchmark::ClobberMemory();
  }
  sp_free(work);
  sp_fft_free_real_i16(spec);
}
BENCHMARK(BM_Real16)
    ->ArgNames({"order", "fwd", "hint"})
    ->Args({8, 1, 2})
    ->Args({8, 0, 2})
    ->Args({6, 0, 2})
    ->Args({8, 1, 0})
    ->Args({8, 0, 0})
    ->Args({6, 0, 0});

void BM_Real32Inverse(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  SpFftSpecI32* spec = nullptr;
  if (sp_fft_init_alloc_real_i32(&spec, order, SP_FFT_NO_DIV, SP_HINT_ACCURATE) != SP_OK) {
    state.SkipWithError("spec");
    return;
  }
  int32_t bytes = 0;
  sp_fft_get_bufsize_real_i32(spec, &bytes);
  uint8_t* work = static_cast<uint8_t*>(sp_malloc(bytes));
  const std::vector<int16_t> s16 = signal16(1 << order);
  const std::vector<int32_t> src(s16.begin(), s16.end());
  std::vector<int32_t> data(src);
  for (auto _ : state) {
    benchmark::DoNotOptimize(sp_fft_inv_pk2_i32_ip_sfs(data.data(), spec, 8, work));
    benchmark::ClobberMemory();
  }
  sp_free(work);
  sp_fft_free_real_i32(spec);
}
BENCHMARK(BM_Real32Inverse)->ArgName("order")->Arg(8);

}  // namespace
