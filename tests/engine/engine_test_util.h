// Test helpers for the engine API: the service's default channel
// configuration and a channel that owns its instance and diagnostic buffer.
#ifndef TESTS_ENGINE_ENGINE_TEST_UTIL_H
#define TESTS_ENGINE_ENGINE_TEST_UTIL_H

#include <cstdint>
#include <vector>

#include "engine/kelvra_api.h"

struct EcInstance;

namespace et {

// What the service configures for a channel with its defaults.
inline EcChannelConfig DefaultConfig() {
  EcChannelConfig c{};
  c.EcMode = EC_MODE_ACTIVE;
  c.NlpEnable = 1;
  c.RinNlpEnable = 0;
  c.SoutAnrEnable = 0;
  c.SoutAnrRatio = 2;
  c.SoutAnrSegregation = 18;
  c.RinAnrEnable = 0;
  c.RinAnrRatio = 2;
  c.RinAnrSegregation = 18;
  c.DefaultErl = 9;
  c.ReservedDb = 6;
  c.CnEnable = 1;
  c.TailLength = 64;
  c.TailOffset = 0;
  c.SamplesPerCall = 32;
  c.DiagMode = EC_DIAG_NONE;
  c.RinDcRemoval = 1;
  c.SinDcRemoval = 1;
  c.RinLevelTarget = EC_LEVEL_TARGET_OFF;
  c.SoutLevelTarget = EC_LEVEL_TARGET_OFF;
  c.BandMode = 0;
  c.ToneDetectEnable = 1;
  return c;
}

// One channel: sized, allocated and initialised through the API.
struct Channel {
  EcChannelConfig config{};
  std::vector<uint64_t> memory;  // 8-byte aligned instance block
  std::vector<uint8_t> diag;
  uint32_t instanceSize = 0;
  KelvraStatus initStatus = 0xffffffffu;

  explicit Channel(const EcChannelConfig& c) : config(c) {
    EcChannelSizeParams p{};
    p.Config = c;
    if (KelvraApiEcChannelGetInstanceSize(&p) != KELVRA_EC_OK) return;
    instanceSize = p.InstanceSize;
    memory.assign((p.InstanceSize + 7) / 8, 0x5a5a5a5a5a5a5a5aull);
    diag.assign(p.DiagBufferSize, 0);
    initStatus = KelvraApiEcChannelInitialize(inst(), &c);
  }
  ~Channel() { KelvraApiEcChannelRelease(inst()); }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  EcChannelInstance* inst() { return reinterpret_cast<EcChannelInstance*>(memory.data()); }
  // The engine's own view of the instance (include engine/ec_instance.h to use it).
  EcInstance* state() { return reinterpret_cast<EcInstance*>(memory.data()); }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(memory.data()); }

  // One Process call of SamplesPerCall samples.
  KelvraStatus Process(const int16_t* rin, const int16_t* sin, int16_t* rout, int16_t* sout,
                       uint32_t* diagBytes = nullptr) {
    EcChannelProcessParams p{rin, sin, rout, sout, diagBytes, diag.empty() ? nullptr : diag.data()};
    return KelvraApiEcChannelProcess(inst(), &p);
  }

  // Runs whole streams through the channel, SamplesPerCall samples a call.
  KelvraStatus Run(const std::vector<int16_t>& rin, const std::vector<int16_t>& sin, std::vector<int16_t>& rout,
                   std::vector<int16_t>& sout) {
    const size_t n = static_cast<size_t>(config.SamplesPerCall);
    rout.assign(rin.size(), 0);
    sout.assign(sin.size(), 0);
    for (size_t i = 0; i + n <= rin.size(); i += n) {
      const KelvraStatus st = Process(&rin[i], &sin[i], &rout[i], &sout[i]);
      if (st != KELVRA_EC_OK) return st;
    }
    return KELVRA_EC_OK;
  }
};

}  // namespace et

#endif  // TESTS_ENGINE_ENGINE_TEST_UTIL_H
