// Engine API: version, configuration check, sizing, initialisation,
// statistics, run-time changes, read-back and release.
#include "engine/kelvra_api.h"

#include "engine/conditioning.h"
#include "engine/diag.h"
#include "engine/dsp.h"
#include "engine/ec_instance.h"
#include "engine/fx.h"
#include "sp/core/sp_exact.h"

#include <cstring>

namespace {

constexpr char kVersionText[] = "KELVRA-01.04.00-PR";
static_assert(sizeof(kVersionText) == 19);

constexpr uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }

// lo..hi tested as unsigned numbers, so a negative value fails.
constexpr bool InRangeU(int32_t v, uint32_t lo, uint32_t hi) { return u32(v) - lo <= hi - lo; }

// Off, or a target the limiter has thresholds for; any other target would
// give it zero thresholds.
bool IsLevelTarget(int32_t target) {
  if (target == EC_LEVEL_TARGET_OFF) return true;
  int16_t peak = 0;
  int32_t energy = 0;
  LevelLimitThresholds(target, &peak, &energy);
  return peak != 0;
}

}  // namespace

extern "C" KelvraStatus KelvraApiVersionGet(char* text) {
  if (text == nullptr) return KELVRA_EC_ERR_NULL_ARGUMENT;
  std::memcpy(text, kVersionText, sizeof(kVersionText));
  text[19] = 0;
  return KELVRA_EC_OK;
}

extern "C" KelvraStatus EcChannelConfigCheck(const EcChannelConfig* c, int32_t runtimeOnly) {
  if (c == nullptr) return KELVRA_EC_ERR_NULL_ARGUMENT;
  if (runtimeOnly == 0) {
    if (!InRangeU(c->BandMode, 0, 1)) return KELVRA_EC_ERR_BAND_MODE;
    // Signed 64-bit sum: a negative length or offset cannot wrap its way in.
    const int64_t span = static_cast<int64_t>(c->TailLength) + c->TailOffset;
    if (span > (c->BandMode == 0 ? 256 : 128)) return KELVRA_EC_ERR_TAIL_LENGTH;
    if (c->TailLength % 16 != 0) return KELVRA_EC_ERR_TAIL_LENGTH;
    if (c->TailLength < 32) return KELVRA_EC_ERR_TAIL_LENGTH;
    if (u32(c->TailOffset) % 16 != 0 || u32(c->TailOffset) > 112) return KELVRA_EC_ERR_TAIL_OFFSET;
    const uint32_t dm = u32(c->DiagMode);
    if (dm != 0 && dm != 1 && dm != 2 && dm != 4) return KELVRA_EC_ERR_DIAG_MODE;
    // Process counts the samples as int16, so the count must fit one.
    const uint32_t spc = u32(c->SamplesPerCall);
    if (spc == 0 || (spc != 1 && spc % 4 != 0) || spc > 32767) return KELVRA_EC_ERR_SAMPLES_PER_CALL;
  }
  if (!InRangeU(c->NlpEnable, 0, 1)) return KELVRA_EC_ERR_NLP_ENABLE;
  if (!InRangeU(c->SoutAnrEnable, 0, 1)) return KELVRA_EC_ERR_SOUT_ANR_ENABLE;
  if (!InRangeU(c->SoutAnrRatio, 1, 4)) return KELVRA_EC_ERR_SOUT_ANR_RATIO;
  if (!InRangeU(c->SoutAnrSegregation, 1, 30)) return KELVRA_EC_ERR_SOUT_ANR_SEGREGATION;
  if (c->DefaultErl < -21 || c->DefaultErl > 21 || c->DefaultErl % 3 != 0) return KELVRA_EC_ERR_DEFAULT_ERL;
  if (!InRangeU(c->CnEnable, 0, 1)) return KELVRA_EC_ERR_CN_ENABLE;
  if (!InRangeU(c->EcMode, 0, 3)) return KELVRA_EC_ERR_EC_MODE;
  if (!InRangeU(c->ToneDetectEnable, 0, 1)) return KELVRA_EC_ERR_TONE_DETECT_ENABLE;
  // The instance keeps these in a few bits or bytes: an out-of-range value
  // would be cut to another setting rather than refused.
  if (!InRangeU(c->RinNlpEnable, 0, 1)) return KELVRA_EC_ERR_RIN_NLP_ENABLE;
  if (!InRangeU(c->RinAnrEnable, 0, 1)) return KELVRA_EC_ERR_RIN_ANR_ENABLE;
  if (!InRangeU(c->RinAnrRatio, 1, 4)) return KELVRA_EC_ERR_RIN_ANR_RATIO;
  if (!InRangeU(c->RinAnrSegregation, 1, 30)) return KELVRA_EC_ERR_RIN_ANR_SEGREGATION;
  if (!InRangeU(c->ReservedDb, 0, 765) || c->ReservedDb % 3 != 0) return KELVRA_EC_ERR_RESERVED_DB;
  if (!InRangeU(c->RinDcRemoval, 0, 1)) return KELVRA_EC_ERR_RIN_DC_REMOVAL;
  if (!InRangeU(c->SinDcRemoval, 0, 1)) return KELVRA_EC_ERR_SIN_DC_REMOVAL;
  if (!IsLevelTarget(c->RinLevelTarget)) return KELVRA_EC_ERR_RIN_LEVEL_TARGET;
  if (!IsLevelTarget(c->SoutLevelTarget)) return KELVRA_EC_ERR_SOUT_LEVEL_TARGET;
  // GainDbToQ8 would take any other gain silently as 0 dB.
  if (!IsGainDb(c->RinGainDb)) return KELVRA_EC_ERR_RIN_GAIN_DB;
  if (!IsGainDb(c->SinGainDb)) return KELVRA_EC_ERR_SIN_GAIN_DB;
  if (!IsGainDb(c->RoutGainDb)) return KELVRA_EC_ERR_ROUT_GAIN_DB;
  if (!IsGainDb(c->SoutGainDb)) return KELVRA_EC_ERR_SOUT_GAIN_DB;
  return KELVRA_EC_OK;
}

namespace {

constexpr uint32_t kFixedPartBytes = kEcFixedPartBytes;
constexpr uint64_t r4(uint64_t x) { return (x + 3) & ~uint64_t{3}; }

// Largest record of one block per DiagMode: the mode's sample sections plus
// every event section.
uint32_t DiagMaxRecord(uint32_t mode) {
  constexpr uint32_t events = (2 + kDiagSparePayload) + (2 + kDiagStatePayload) + (2 + kDiagCountersPayload) +
                              (2 + kDiagEnergiesPayload) + (2 + kDiagNlpPayload) + (2 + kDiagTonePayload);
  constexpr uint32_t sout = 2 + kDiagSoutPayload, stream = 2 + kDiagStreamPayload;
  static_assert(kDiagHeaderBytes + sout + stream + events == kDiagMaxRecordBytes);
  switch (mode) {
    case 1: return kDiagHeaderBytes + sout + events;
    case 2: return kDiagHeaderBytes + sout + stream + events;
    default: return kDiagHeaderBytes + events;
  }
}

uint32_t gcd32(uint32_t a, uint32_t b) {
  while (b != 0) {
    const uint32_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

}  // namespace

extern "C" KelvraStatus KelvraApiEcChannelGetInstanceSize(EcChannelSizeParams* p) {
  if (p == nullptr) return KELVRA_EC_ERR_NULL_ARGUMENT;
  const EcChannelConfig& c = p->Config;
  uint32_t d;
  if (c.BandMode == 0) {
    d = 16;
  } else if (c.BandMode == 1) {
    d = 8;
  } else {
    return KELVRA_EC_ERR_BAND_MODE;
  }
  p->InstanceSize = kFixedPartBytes;
  // Negative tails would size nonsense; they never pass the check either.
  if (c.TailLength < 0 || c.TailOffset < 0 || u32(c.TailLength) % d != 0) return KELVRA_EC_ERR_TAIL_LENGTH;
  if (c.SamplesPerCall == 0) return KELVRA_EC_ERR_SAMPLES_PER_CALL;
  uint32_t wsBytes = 0;
  EcWorkspaceSize(&wsBytes);
  const uint64_t n = u32(c.TailLength) / d;
  const uint64_t o = u32(c.TailOffset) / d;
  const uint64_t l = (o + 2 * n + 1) % 65536;
  const uint64_t q = (static_cast<uint64_t>(u32(c.TailLength)) + u32(c.TailOffset)) / d;
  const uint64_t size = kFixedPartBytes + 4 * r4(33 * l) + 3 * r4(l) + 3 * r4(3 * ((l + 16) % 65536)) + 1536 +
                        768 * q + 1028 * n + r4(wsBytes);
  if (size > UINT32_MAX) return KELVRA_EC_ERR_TAIL_LENGTH;
  p->InstanceSize = static_cast<uint32_t>(size);

  const uint32_t mode = u32(c.DiagMode);
  if (mode == 0) {
    p->DiagBufferSize = 0;
    return KELVRA_EC_OK;
  }
  if (mode != 1 && mode != 2 && mode != 4) return KELVRA_EC_ERR_DIAG_MODE;
  const uint32_t spc = u32(c.SamplesPerCall);
  const uint32_t w = static_cast<uint16_t>(spc / 32 + 1);
  const uint64_t per = mode == 1 ? 123 : mode == 2 ? 381 : 57;
  const uint64_t formula = per * w + 1298;
  // A call completes at most (spc + 32 - gcd(spc, 32)) / 32 blocks, each with a
  // record of up to DiagMaxRecord bytes; the buffer holds them all.
  const uint64_t blocks = (static_cast<uint64_t>(spc) + 32 - gcd32(spc, 32)) / 32;
  const uint64_t needed = blocks * DiagMaxRecord(mode);
  const uint64_t diag = formula > needed ? formula : needed;
  if (diag > UINT32_MAX) return KELVRA_EC_ERR_SAMPLES_PER_CALL;
  p->DiagBufferSize = static_cast<uint32_t>(diag);
  return KELVRA_EC_OK;
}

namespace {
EcInstance* AsInstance(EcChannelInstance* inst) { return reinterpret_cast<EcInstance*>(inst); }

// Frees the workspace of a valid instance and marks the instance unusable.
void Retire(EcInstance* inst) {
  if (!EcInstanceValid(inst)) return;
  EcWorkspaceRelease(inst->Workspace);
  inst->Workspace = nullptr;
  EcInstanceInvalidate(inst);
}
}  // namespace

extern "C" KelvraStatus KelvraApiEcChannelInitialize(EcChannelInstance* handle, const EcChannelConfig* config) {
  if (handle == nullptr) return KELVRA_EC_ERR_NULL_INSTANCE;
  // No configuration: the instance is left as it is.
  if (config == nullptr) return KELVRA_EC_ERR_NULL_ARGUMENT;
  EcInstance* inst = AsInstance(handle);
  // Starting over: the workspace of the previous initialisation goes first,
  // and the instance stays refused unless this initialisation succeeds.
  Retire(inst);
  EcInstanceInvalidate(inst);
  KelvraStatus st = EcChannelConfigCheck(config, 0);
  if (st != KELVRA_EC_OK) return st;
  EcChannelSizeParams size{};
  size.Config = *config;
  st = KelvraApiEcChannelGetInstanceSize(&size);
  if (st != KELVRA_EC_OK) return st;
  st = EcInstanceInit(inst, config, size.InstanceSize);
  if (st != KELVRA_EC_OK) return st;
  inst->DiagBufferSize = size.DiagBufferSize;
  return KELVRA_EC_OK;
}

extern "C" KelvraStatus KelvraApiEcChannelStatsGet(EcChannelInstance* handle, EcChannelStats* stats) {
  if (handle == nullptr || !EcInstanceValid(AsInstance(handle))) return KELVRA_EC_ERR_NULL_INSTANCE;
  if (stats == nullptr) return KELVRA_EC_ERR_NULL_ARGUMENT;
  const EcInstance* inst = AsInstance(handle);
  const NlpLevelRings& r = inst->Rings;
  const int32_t L = r.RingLength;
  int32_t values[4];
  // Exponent averages of the last L frames: 2^k with k the mean exponent.
  int16_t farSum = 0;
  int16_t nearSum = 0;
  for (int32_t i = 0; i < L; ++i) {
    farSum = sp::add16w(farSum, r.FarExpRing0[i] + r.FarExpRing1[i]);
    nearSum = sp::add16w(nearSum, r.NearExpRing[i]);
  }
  const int32_t kFar = L > 0 ? farSum / (2 * L) : 0;
  const int32_t kNear = L > 0 ? nearSum / L : 0;
  values[0] = sp::shl32w(1, sp::mod_pos<int32_t>(kFar, 32));
  values[1] = sp::shl32w(1, sp::mod_pos<int32_t>(kNear, 32));
  DspEnergyI16(inst->FarFrame, kEcFrame, 7, &values[2]);
  DspEnergyI16(EcNearFrame(inst), kEcFrame, 7, &values[3]);
  int32_t levels[4];
  FxLevel90(values, 4, levels);
  stats->FarAverage = levels[0] + 1;
  stats->NearAverage = levels[1] + 1;
  stats->FarLevel = levels[2] + 1;
  stats->NearLevel = levels[3] + 1;
  if (stats->ResetLevels == 1) {
    stats->FarAverage = stats->NearAverage = stats->FarLevel = stats->NearLevel = -100;
  }
  return KELVRA_EC_OK;
}

extern "C" KelvraStatus KelvraApiEcChannelModify(EcChannelInstance* handle, const EcChannelConfig* config) {
  if (handle == nullptr || !EcInstanceValid(AsInstance(handle))) return KELVRA_EC_ERR_NULL_INSTANCE;
  if (config == nullptr) return KELVRA_EC_ERR_NULL_ARGUMENT;
  EcInstance* inst = AsInstance(handle);
  const KelvraStatus st = EcChannelConfigCheck(config, 1);
  if (st != KELVRA_EC_OK) return st;
  EcPackRuntimeConfig(inst, config);
  EcSetToneDetection(inst, config->ToneDetectEnable);
  return KELVRA_EC_OK;
}

extern "C" KelvraStatus KelvraApiEcChannelConfigGet(EcChannelInstance* handle, EcChannelConfig* c) {
  if (handle == nullptr || !EcInstanceValid(AsInstance(handle))) return KELVRA_EC_ERR_NULL_INSTANCE;
  if (c == nullptr) return KELVRA_EC_ERR_NULL_ARGUMENT;
  const EcInstance* inst = AsInstance(handle);
  const EcPackedConfig& p = inst->Cfg;
  c->EcMode = p.EcMode;
  c->NlpEnable = EcCfgNlp(inst) ? 1 : 0;
  c->RinNlpEnable = EcCfgRinNlp(inst) ? 1 : 0;
  c->SoutAnrEnable = EcCfgSoutAnr(inst) ? 1 : 0;
  c->SoutAnrRatio = EcCfgSoutAnrRatio(inst);
  c->SoutAnrSegregation = EcCfgSoutAnrSegregation(inst);
  c->RinAnrEnable = EcCfgRinAnr(inst) ? 1 : 0;
  c->RinAnrRatio = EcCfgRinAnrRatio(inst);
  c->RinAnrSegregation = EcCfgRinAnrSegregation(inst);
  c->DefaultErl = p.DefaultErlSteps * 3;
  c->ReservedDb = p.ReservedSteps * 3;
  c->CnEnable = static_cast<int32_t>(EcCfgCn(inst));
  const int32_t d = EcBlockDivisor(inst);
  c->TailLength = p.PartitionCount * d;
  c->TailOffset = p.PartitionOffset * d;
  c->SamplesPerCall = p.SamplesPerCall;
  c->DiagMode = p.DiagMode;
  c->RinDcRemoval = EcCfgRinDc(inst) ? 1 : 0;
  c->SinDcRemoval = EcCfgSinDc(inst) ? 1 : 0;
  c->RinLevelTarget = p.RinLevelTarget;
  c->SoutLevelTarget = p.SoutLevelTarget;
  c->RinGainDb = p.RinGainDb;
  c->SinGainDb = p.SinGainDb;
  c->RoutGainDb = p.RoutGainDb;
  c->SoutGainDb = p.SoutGainDb;
  // From the packed sizing bits: Modify rewrites the copy unchecked, while
  // the block divisor keeps following initialisation.
  c->BandMode = EcCfgBandMode(inst);
  c->ToneDetectEnable = p.ToneActive;
  return KELVRA_EC_OK;
}

extern "C" KelvraStatus KelvraApiEcChannelRelease(EcChannelInstance* handle) {
  if (handle == nullptr) return KELVRA_EC_ERR_NULL_INSTANCE;
  Retire(AsInstance(handle));
  return KELVRA_EC_OK;
}
