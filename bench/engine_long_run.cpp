// An hour of busy call audio through the engine at full speed, as a check
// that long runs stay sound (run it under the sanitizers too: the frame and
// sample counters wrap several times in an hour).
//
// The call is one busy minute after another (each with new talkers and
// echo paths: echo, a path change, double talk, line noise, tones). Three
// channels take it: A and B with every optional stage on and full
// diagnostics, C with the service's default configuration. Checked every
// block: each call's status, diagnostic byte counts within the buffer, A and
// B giving identical audio and records; every minute: the statistics call.
// Any fault ends the run with an error. Behaviour, on channel C (A and B see an
// echo made from Rin, not from their limited and noise-reduced Rout):
// the echo suppressed while only the far end talks (Sin over Sout level from
// the minute's 5th to 12th second, just after the echo path changed at the
// minute's start) and the near end coming through double talk (the same
// from the 18th to the 27th second). Counters: the worst and the median
// minute, and the minutes whose far-end-only figure stays under 20 dB; a
// checksum of all output to compare runs and builds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/kelvra_api.h"
#include "tests/common/signals.h"
#include "tests/engine/engine_test_util.h"

namespace {

constexpr size_t kMinute = static_cast<size_t>(60) * sig::kRate;
constexpr size_t kLag = 39;  // Sout behind Sin: one block and the suppression filter

EcChannelConfig EverythingOn() {
  EcChannelConfig c = et::DefaultConfig();
  c.SoutAnrEnable = 1;
  c.RinAnrEnable = 1;
  c.RinNlpEnable = 1;
  c.RinLevelTarget = -9;
  c.SoutLevelTarget = -9;
  c.DiagMode = EC_DIAG_TDM_FULL;
  return c;
}

// 10 log10 of the Sin over the Sout power for Sin samples [from, to) (well
// inside the minute, so Sout's lag stays in it).
double InOverOutDb(const std::vector<int16_t>& sin, const std::vector<int16_t>& sout, size_t from, size_t to) {
  double pi = 0, po = 0;
  for (size_t i = from; i < to; ++i) {
    pi += static_cast<double>(sin[i]) * sin[i];
    po += static_cast<double>(sout[i + kLag]) * sout[i + kLag];
  }
  return 10.0 * std::log10((pi + 1.0) / (po + 1.0));
}

bool StatsSane(et::Channel& ch) {
  EcChannelStats s{};
  if (KelvraApiEcChannelStatsGet(ch.inst(), &s) != KELVRA_EC_OK) return false;
  for (const int32_t v : {s.NearLevel, s.FarLevel, s.NearAverage, s.FarAverage}) {
    if (v < -100 || v > 10) return false;
  }
  return true;
}

void BM_LongRun(benchmark::State& state) {
  const size_t minutes = static_cast<size_t>(state.range(0));
  std::vector<double> echoDb, talkDb;
  uint32_t checksum = 2166136261u;  // FNV-1a over every output sample of A and C
  uint64_t blocks = 0;
  const char* fault = nullptr;
  for (auto _ : state) {
    et::Channel a(EverythingOn()), b(EverythingOn()), c(et::DefaultConfig());
    if (a.initStatus != KELVRA_EC_OK || b.initStatus != KELVRA_EC_OK || c.initStatus != KELVRA_EC_OK) {
      state.SkipWithError("initialisation failed");
      return;
    }
    std::vector<int16_t> routA(kMinute), routB(kMinute), routC(kMinute);
    std::vector<int16_t> soutA(kMinute), soutB(kMinute), soutC(kMinute);
    sig::Call call = sig::BusyCall(kMinute, 1000);
    for (size_t m = 0; m < minutes && fault == nullptr; ++m) {
      state.PauseTiming();
      const sig::Call next = sig::BusyCall(kMinute, 1001 + static_cast<uint32_t>(m));
      state.ResumeTiming();
      for (size_t i = 0; i < kMinute && fault == nullptr; i += 32) {
        uint32_t bytesA = 0, bytesB = 0;
        const KelvraStatus sa = a.Process(&call.rin[i], &call.sin[i], &routA[i], &soutA[i], &bytesA);
        const KelvraStatus sb = b.Process(&call.rin[i], &call.sin[i], &routB[i], &soutB[i], &bytesB);
        const KelvraStatus sc = c.Process(&call.rin[i], &call.sin[i], &routC[i], &soutC[i]);
        if (sa != KELVRA_EC_OK || sb != KELVRA_EC_OK || sc != KELVRA_EC_OK) {
          fault = "process failed";
        } else if (bytesA > a.diag.size() || bytesA != bytesB ||
                   std::memcmp(a.diag.data(), b.diag.data(), bytesA) != 0) {
          fault = "diagnostic records differ or overrun";
        } else if (std::memcmp(&routA[i], &routB[i], 64) != 0 || std::memcmp(&soutA[i], &soutB[i], 64) != 0) {
          fault = "identical channels gave different audio";
        }
        for (size_t k = i; k < i + 32; ++k) {
          for (const int16_t v : {routA[k], soutA[k], routC[k], soutC[k]}) {
            checksum = (checksum ^ static_cast<uint16_t>(v)) * 16777619u;
          }
        }
        ++blocks;
      }
      if (fault == nullptr && (!StatsSane(a) || !StatsSane(c))) fault = "statistics out of range";
      if (fault == nullptr) {
        const size_t s = sig::kRate;
        echoDb.push_back(InOverOutDb(call.sin, soutC, 5 * s, 12 * s));
        talkDb.push_back(InOverOutDb(call.sin, soutC, 18 * s, 27 * s));
      }
      call = next;
    }
  }
  if (fault != nullptr) {
    state.SkipWithError(fault);
    return;
  }
  state.SetItemsProcessed(static_cast<int64_t>(blocks));
  state.counters["audio_minutes"] = static_cast<double>(minutes);
  // Equal in every build and run of the same engine.
  char label[40];
  std::snprintf(label, sizeof label, "output checksum %08x", checksum);
  state.SetLabel(label);
  const size_t under20 =
      static_cast<size_t>(std::count_if(echoDb.begin(), echoDb.end(), [](double d) { return d < 20.0; }));
  std::sort(echoDb.begin(), echoDb.end());
  std::sort(talkDb.begin(), talkDb.end());
  state.counters["far_only_erle_db_worst"] = echoDb.front();
  state.counters["far_only_erle_db_median"] = echoDb[echoDb.size() / 2];
  state.counters["far_only_minutes_under_20db"] = static_cast<double>(under20);
  state.counters["double_talk_in_over_out_db_worst"] = talkDb.back();
  state.counters["double_talk_in_over_out_db_median"] = talkDb[talkDb.size() / 2];
}
BENCHMARK(BM_LongRun)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
