// A whole channel instance made through the public API, for tests of the
// per-frame modules (band analysis, floors, estimator, gains). Initialisation
// lays the instance out and sets its starting values even when the transform
// workspace cannot be made; `ok` tells whether it could.
#ifndef TESTS_COMMON_ENGINE_INSTANCE_H
#define TESTS_COMMON_ENGINE_INSTANCE_H

#include <cstdint>
#include <vector>

#include "engine/ec_instance.h"
#include "engine/kelvra_api.h"

inline EcChannelConfig EngineTestConfig() {
  EcChannelConfig c{};
  c.EcMode = EC_MODE_ACTIVE;
  c.NlpEnable = 1;
  c.RinNlpEnable = 0;
  c.SoutAnrEnable = 0;
  c.SoutAnrRatio = 1;
  c.SoutAnrSegregation = 10;
  c.RinAnrEnable = 0;
  c.RinAnrRatio = 1;
  c.RinAnrSegregation = 10;
  c.DefaultErl = 6;
  c.ReservedDb = 0;
  c.CnEnable = 1;
  c.TailLength = 64;
  c.TailOffset = 0;
  c.SamplesPerCall = 32;
  c.DiagMode = EC_DIAG_NONE;
  c.RinDcRemoval = 0;
  c.SinDcRemoval = 0;
  c.RinLevelTarget = EC_LEVEL_TARGET_OFF;
  c.SoutLevelTarget = EC_LEVEL_TARGET_OFF;
  c.BandMode = 0;
  c.ToneDetectEnable = 0;
  return c;
}

struct EngineInstance {
  std::vector<uint64_t> mem;
  EcInstance* inst = nullptr;
  KelvraStatus status = 0;
  bool ok = false;        // initialised with a workspace
  bool laidOut = false;   // laid out and given its starting values

  explicit EngineInstance(const EcChannelConfig& c = EngineTestConfig()) {
    EcChannelSizeParams sp{};
    sp.Config = c;
    if (KelvraApiEcChannelGetInstanceSize(&sp) != KELVRA_EC_OK) return;
    mem.assign(sp.InstanceSize / 8 + 1, 0);
    inst = reinterpret_cast<EcInstance*>(mem.data());
    status = KelvraApiEcChannelInitialize(reinterpret_cast<EcChannelInstance*>(inst), &c);
    ok = status == KELVRA_EC_OK;
    laidOut = ok || status == KELVRA_EC_ERR_TRANSFORM_SPEC || status == KELVRA_EC_ERR_TRANSFORM_ALLOC;
  }
  ~EngineInstance() {
    if (ok) KelvraApiEcChannelRelease(reinterpret_cast<EcChannelInstance*>(inst));
  }
  EngineInstance(const EngineInstance&) = delete;
  EngineInstance& operator=(const EngineInstance&) = delete;
  EcInstance* operator->() const { return inst; }
};

#endif  // TESTS_COMMON_ENGINE_INSTANCE_H
