// KelvraApiEcChannelProcess per 32-sample block with the service's default
// channel configuration (64 ms tail, NLP and comfort noise on, limiters off),
// on a call with a far end in bursts and its echo on the near end.
// Arguments: tail, diagnostic mode, processor variant.
// block_us: microseconds per block; audio_rate: seconds of audio processed
// per second; cpu_ms_per_audio_s its inverse in milliseconds; 16 channels in real time
// need well above 16; worst_us must stay well below the 4000 us of a block.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_variant.h"
#include "engine/kelvra_api.h"

namespace {

EcChannelConfig ServiceDefault() {
  EcChannelConfig c{};
  c.EcMode = EC_MODE_ACTIVE;
  c.NlpEnable = 1;
  c.SoutAnrRatio = 2;
  c.SoutAnrSegregation = 18;
  c.RinAnrRatio = 2;
  c.RinAnrSegregation = 18;
  c.DefaultErl = 9;
  c.ReservedDb = 6;
  c.CnEnable = 1;
  c.TailLength = 64;
  c.SamplesPerCall = 32;
  c.RinDcRemoval = 1;
  c.SinDcRemoval = 1;
  c.RinLevelTarget = 12;
  c.SoutLevelTarget = 12;
  c.ToneDetectEnable = 1;
  return c;
}

void MakeCall(size_t n, std::vector<int16_t>& rin, std::vector<int16_t>& sin) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(-1, 1);
  rin.assign(n, 0);
  sin.assign(n, 0);
  double lp = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool talk = (i / 8000) % 3 != 2;
    lp = 0.7 * lp + 0.3 * (talk ? 12000 * u(gen) : 0);
    rin[i] = static_cast<int16_t>(lp);
  }
  for (size_t i = 300; i < n; ++i) sin[i] = static_cast<int16_t>(0.25 * rin[i - 300] + 40 * u(gen));
}

void BM_ProcessBlock(benchmark::State& state) {
  EcChannelConfig cfg = ServiceDefault();
  cfg.TailLength = static_cast<int32_t>(state.range(0));
  cfg.DiagMode = static_cast<int32_t>(state.range(1));
  const bv::ForcedVariant forced(state.range(2));
  state.SetLabel(bv::label(state.range(2)));
  EcChannelSizeParams sp{};
  sp.Config = cfg;
  if (KelvraApiEcChannelGetInstanceSize(&sp) != KELVRA_EC_OK) {
    state.SkipWithError("sizing failed");
    return;
  }
  std::vector<uint64_t> mem((sp.InstanceSize + 7) / 8);
  std::vector<uint8_t> diag(sp.DiagBufferSize);
  auto* inst = reinterpret_cast<EcChannelInstance*>(mem.data());
  if (KelvraApiEcChannelInitialize(inst, &cfg) != KELVRA_EC_OK) {
    state.SkipWithError("initialisation failed");
    return;
  }
  std::vector<int16_t> rin, sin;
  const size_t n = 8000 * 20;
  MakeCall(n, rin, sin);
  int16_t rout[32], sout[32];
  uint32_t bytes = 0;
  size_t pos = 0;
  double worst = 0;
  for (auto _ : state) {
    EcChannelProcessParams p{&rin[pos], &sin[pos], rout, sout, &bytes, diag.empty() ? nullptr : diag.data()};
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(KelvraApiEcChannelProcess(inst, &p));
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    if (us > worst) worst = us;
    benchmark::DoNotOptimize(sout);
    pos += 32;
    if (pos + 32 > n) pos = 0;
  }
  // Worst block (frame work, estimation and refinement steps land on single
  // blocks) and the instance memory of the channel.
  state.counters["worst_us"] = worst;
  state.counters["instance_bytes"] = sp.InstanceSize;
  state.SetItemsProcessed(state.iterations());
  state.counters["block_us"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cpu_ms_per_audio_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.004 / 1000.0,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["audio_rate"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.004,
                                                    benchmark::Counter::kIsRate);
  KelvraApiEcChannelRelease(inst);
}
// Default service channel on each variant; then the longest tail and full
// diagnostics on the variant this processor selects.
BENCHMARK(BM_ProcessBlock)
    ->Args({64, 0, 0})
    ->Args({64, 0, 1})
    ->Args({64, 0, 2})
    ->Args({128, 0, 2})
    ->Args({256, 0, 2})
    ->Args({64, 2, 2});

}  // namespace
