// A whole channel instance made through the public API, for tests of the
// per-frame modules (band analysis, floors, estimator, gains). Initialisation
// lays the instance out and sets its starting values even when the transform
// workspace cannot be made; `ok` tells whether it could.
#ifndef TESTS_COMMON_ENGINE_INSTANCE_H
#define TESTS_COMMON_ENGINE_INSTANCE_H

#include <cstdint>

#include "engine/ec_instance.h"
#include "engine/kelvra_api.h"
#include "tests/engine/engine_test_util.h"

// The service's defaults with the module tests' baseline: a 6 dB assumed ERL,
// no reserve, ratio 1 and segregation 10 for noise reduction (still off), no
// DC removal and no tone detection.
inline EcChannelConfig EngineTestConfig(int32_t tailLength = 64, int32_t tailOffset = 0, int32_t bandMode = 0) {
  EcChannelConfig c = et::DefaultConfig();
  c.SoutAnrRatio = 1;
  c.SoutAnrSegregation = 10;
  c.RinAnrRatio = 1;
  c.RinAnrSegregation = 10;
  c.DefaultErl = 6;
  c.ReservedDb = 0;
  c.TailLength = tailLength;
  c.TailOffset = tailOffset;
  c.RinDcRemoval = 0;
  c.SinDcRemoval = 0;
  c.BandMode = bandMode;
  c.ToneDetectEnable = 0;
  return c;
}

struct EngineInstance {
  et::Channel channel;
  EcInstance* inst;
  KelvraStatus status;
  bool ok;       // initialised with a workspace
  bool laidOut;  // laid out and given its starting values

  explicit EngineInstance(const EcChannelConfig& c = EngineTestConfig())
      : channel(c),
        inst(channel.memory.empty() ? nullptr : channel.state()),
        status(channel.initStatus),
        ok(status == KELVRA_EC_OK),
        laidOut(ok || status == KELVRA_EC_ERR_TRANSFORM_SPEC || status == KELVRA_EC_ERR_TRANSFORM_ALLOC) {}
  EcInstance* operator->() const { return inst; }
};

#endif  // TESTS_COMMON_ENGINE_INSTANCE_H
