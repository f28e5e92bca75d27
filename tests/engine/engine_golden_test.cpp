// Pinned outputs of the whole engine on each processor variant: a busy call
// through a set of configurations, every Rout and Sout sample, every
// diagnostic byte and the statistics folded into one hash per configuration
// and variant. Work that only makes the engine faster must leave every hash
// as it is; a change that is meant to alter the output updates the table
// and says why. KELVRAD_PRINT_GOLDEN=1 prints the table the code now gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/kelvra_api.h"
#include "sp/core/sp_cpu.h"
#include "tests/common/signals.h"
#include "tests/engine/engine_test_util.h"

namespace {

struct GoldenConfig {
  const char* name;
  EcChannelConfig config;
};

std::vector<GoldenConfig> Configs() {
  std::vector<GoldenConfig> v;
  EcChannelConfig c = et::DefaultConfig();
  v.push_back({"service_default", c});
  c.TailLength = 128;
  c.SoutAnrEnable = 1;
  v.push_back({"long_tail_anr", c});
  c = et::DefaultConfig();
  c.DiagMode = EC_DIAG_TDM_FULL;
  c.RinAnrEnable = 1;
  c.RinNlpEnable = 1;
  c.RinLevelTarget = -9;
  c.SoutLevelTarget = -9;
  v.push_back({"all_stages_diag", c});
  c = et::DefaultConfig();
  c.NlpEnable = 0;
  c.CnEnable = 0;
  c.TailLength = 32;
  c.BandMode = 1;
  v.push_back({"linear_band1", c});
  return v;
}

// FNV-1a over 16-bit words and bytes.
struct Fnv {
  uint32_t h = 2166136261u;
  void byte(uint8_t b) { h = (h ^ b) * 16777619u; }
  void word(int16_t w) {
    byte(static_cast<uint8_t>(static_cast<uint16_t>(w) & 0xff));
    byte(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
  }
};

uint32_t RunHash(const EcChannelConfig& cfg, int variant) {
  static const SpCpuType codes[3] = {SP_CPU_X64_OTHER, SP_CPU_X64, SP_CPU_SSSE3};
  sp_cpu_set_override(codes[variant]);
  const size_t n = static_cast<size_t>(6) * sig::kRate;
  static const sig::Call call = sig::BusyCall(n, 29);
  Fnv f;
  {
    et::Channel ch(cfg);
    sp_cpu_set_override(SP_CPU_DEFAULT);
    if (ch.initStatus != KELVRA_EC_OK) return 0;
    std::vector<int16_t> rout(32), sout(32);
    for (size_t i = 0; i + 32 <= n; i += 32) {
      uint32_t bytes = 0;
      if (ch.Process(&call.rin[i], &call.sin[i], rout.data(), sout.data(), &bytes) != KELVRA_EC_OK) return 0;
      for (int k = 0; k < 32; ++k) {
        f.word(rout[static_cast<size_t>(k)]);
        f.word(sout[static_cast<size_t>(k)]);
      }
      for (uint32_t b = 0; b < bytes; ++b) f.byte(ch.diag[b]);
      if (i % (32 * 250) == 0) {
        EcChannelStats st{};
        if (KelvraApiEcChannelStatsGet(ch.inst(), &st) != KELVRA_EC_OK) return 0;
        for (int32_t v : {st.NearLevel, st.FarLevel, st.NearAverage, st.FarAverage}) f.word(static_cast<int16_t>(v));
      }
    }
  }
  sp_select_variant();
  return f.h;
}

// Configuration name -> hash on variants 0, 1, 2.
struct Pinned {
  const char* name;
  uint32_t hash[3];
};
const Pinned kPinned[] = {
#include "tests/engine/engine_golden_hashes.inc"
};

TEST(EngineGolden, EveryVariantKeepsItsPinnedOutput) {
  const bool print = std::getenv("KELVRAD_PRINT_GOLDEN") != nullptr;
  for (const GoldenConfig& g : Configs()) {
    uint32_t got[3];
    for (int v = 0; v < 3; ++v) got[v] = RunHash(g.config, v);
    if (print) std::printf("    {\"%s\", {0x%08x, 0x%08x, 0x%08x}},\n", g.name, got[0], got[1], got[2]);
    const Pinned* pin = nullptr;
    for (const Pinned& p : kPinned) {
      if (std::string(p.name) == g.name) pin = &p;
    }
    if (pin == nullptr) {
      ADD_FAILURE() << g.name << " has no pinned hashes";
      continue;
    }
    for (int v = 0; v < 3; ++v) {
      EXPECT_NE(got[v], 0u) << g.name << " failed on variant " << v;
      EXPECT_EQ(got[v], pin->hash[v]) << g.name << " on variant " << v;
    }
  }
}

}  // namespace
