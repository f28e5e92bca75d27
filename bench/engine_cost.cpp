// Per-channel cost of the engine (engine_process times the Process loop on
// a plain echo call; this times each block of a busy one).
//
// BM_BlockCost (configuration, processor variant): every KelvraApiEcChannelProcess call of 32 samples (4 ms of
// audio) over a long busy call (echo through two paths, double talk, line
// noise, tones) is timed on its own; counters give the mean, the 99.9th
// percentile and the worst block in microseconds (the percentile and the
// worst over each block's least time of the runs; block_worst_raw_us with
// preemption included), the CPU time per second of audio, and the channels one core carries in real time at
// 8 kHz on the mean (channels_per_core) and if every block cost the worst
// (channels_per_core_worst). block_cpu_us and cpu_ms_per_audio_s_least take
// the thread's CPU time of the least costly run instead of the wall clock:
// on a shared machine they move much less than the mean.
// BM_ChannelMemory: bytes per channel: the caller's instance block, the
// transform workspace the engine allocates outside it, and the diagnostic
// buffer when diagnostics are on; the timed loop is Initialize + Release.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "bench/bench_variant.h"
#include "engine/kelvra_api.h"
#include "tests/common/signals.h"
#include "tests/engine/engine_test_util.h"

namespace {

constexpr double kBlockMicros = 4000.0;  // 32 samples at 8 kHz

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Configurations: 0 the service's default channel; 1 its long-tail channel
// with noise reduction (taillength=128, anr=yes); 2 the default channel with
// full diagnostics.
EcChannelConfig Config(int64_t which) {
  EcChannelConfig c = et::DefaultConfig();
  if (which == 1) {
    c.TailLength = 128;
    c.SoutAnrEnable = 1;
  } else if (which == 2) {
    c.DiagMode = EC_DIAG_TDM_FULL;
  }
  return c;
}

const sig::Call& LongCall() {
  static const sig::Call call = sig::BusyCall(static_cast<size_t>(120) * sig::kRate, 5);
  return call;
}

void BM_BlockCost(benchmark::State& state) {
  const EcChannelConfig cfg = Config(state.range(0));
  const bv::ForcedVariant forced(state.range(1));
  state.SetLabel(bv::label(state.range(1)));
  const sig::Call& call = LongCall();
  const size_t blocks = call.rin.size() / 32;
  std::vector<std::vector<double>> runs;  // microseconds per block, per run
  int16_t rout[32], sout[32];
  double leastCpu = 1e300;  // seconds of thread CPU time for the whole call
  for (auto _ : state) {
    state.PauseTiming();
    et::Channel ch(cfg);
    if (ch.initStatus != KELVRA_EC_OK) {
      state.SkipWithError("initialisation failed");
      return;
    }
    std::vector<double> micros(blocks);
    state.ResumeTiming();
    const double cpu0 = ThreadCpuSeconds();
    for (size_t b = 0; b < blocks; ++b) {
      const auto t0 = std::chrono::steady_clock::now();
      const KelvraStatus st = ch.Process(&call.rin[b * 32], &call.sin[b * 32], rout, sout);
      const auto t1 = std::chrono::steady_clock::now();
      if (st != KELVRA_EC_OK) {
        state.SkipWithError("process failed");
        return;
      }
      benchmark::DoNotOptimize(sout);
      micros[b] = std::chrono::duration<double, std::micro>(t1 - t0).count();
    }
    leastCpu = std::min(leastCpu, ThreadCpuSeconds() - cpu0);
    runs.push_back(std::move(micros));
  }
  // The engine does the same work on block b in every run: the least of a
  // block's times is its cost without preemption and cache theft by other
  // processes, which dominate the raw worst case on a shared machine.
  double sum = 0, rawWorst = 0;
  std::vector<double> least(blocks, 1e300);
  for (const std::vector<double>& r : runs) {
    for (size_t b = 0; b < blocks; ++b) {
      sum += r[b];
      rawWorst = std::max(rawWorst, r[b]);
      least[b] = std::min(least[b], r[b]);
    }
  }
  const double mean = sum / static_cast<double>(blocks * runs.size());
  std::sort(least.begin(), least.end());
  const double p999 = least[blocks * 999 / 1000];
  const double worst = least.back();
  state.SetItemsProcessed(static_cast<int64_t>(blocks * runs.size()));
  state.counters["block_mean_us"] = mean;
  state.counters["block_p999_us"] = p999;
  state.counters["block_worst_us"] = worst;
  state.counters["block_worst_raw_us"] = rawWorst;
  state.counters["cpu_ms_per_audio_s"] = mean / kBlockMicros * 1000.0;
  const double cpuBlock = leastCpu * 1e6 / static_cast<double>(blocks);
  state.counters["block_cpu_us"] = cpuBlock;
  state.counters["cpu_ms_per_audio_s_least"] = cpuBlock / kBlockMicros * 1000.0;
  state.counters["channels_per_core"] = kBlockMicros / mean;
  state.counters["channels_per_core_worst"] = kBlockMicros / worst;
}
BENCHMARK(BM_BlockCost)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)->Iterations(5);

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void BM_ChannelMemory(benchmark::State& state) {
  EcChannelConfig cfg = Config(state.range(1));
  cfg.TailLength = static_cast<int32_t>(state.range(0));
  EcChannelSizeParams sp{};
  sp.Config = cfg;
  if (KelvraApiEcChannelGetInstanceSize(&sp) != KELVRA_EC_OK) {
    state.SkipWithError("sizing failed");
    return;
  }
  std::vector<uint64_t> mem((sp.InstanceSize + 7) / 8);
  auto* inst = reinterpret_cast<EcChannelInstance*>(mem.data());
  size_t heap = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    if (KelvraApiEcChannelInitialize(inst, &cfg) != KELVRA_EC_OK) {
      state.SkipWithError("initialisation failed");
      return;
    }
    heap = HeapInUse() - before;
    KelvraApiEcChannelRelease(inst);
  }
  state.counters["instance_bytes"] = sp.InstanceSize;
  state.counters["workspace_heap_bytes"] = static_cast<double>(heap);
  state.counters["diag_buffer_bytes"] = sp.DiagBufferSize;
  state.counters["channel_bytes"] = static_cast<double>(sp.InstanceSize + heap + sp.DiagBufferSize);
}
// Tails of 32..128 ms (the service's range) and the longest the engine takes
// in 16 ms bands; then the default channel with full diagnostics.
BENCHMARK(BM_ChannelMemory)
    ->Args({32, 0})
    ->Args({64, 0})
    ->Args({128, 0})
    ->Args({256, 0})
    ->Args({64, 2})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
