// Engine API: version, configuration check and instance sizing.
#include "engine/kelvra_api.h"

#include <cstring>

namespace {

constexpr char kVersionText[] = "KELVRA-01.04.00-PR";
static_assert(sizeof(kVersionText) == 19);

constexpr uint32_t u32(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

extern "C" KelvraStatus KelvraApiVersionGet(char* text) {
  std::memcpy(text, kVersionText, sizeof(kVersionText));
  text[19] = 0;
  return KELVRA_EC_OK;
}

extern "C" KelvraStatus EcChannelConfigCheck(const EcChannelConfig* c, int32_t runtimeOnly) {
  if (runtimeOnly == 0) {
    if (u32(c->BandMode) > 1) return KELVRA_EC_ERR_BAND_MODE;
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
  if (u32(c->NlpEnable) > 1) return KELVRA_EC_ERR_NLP_ENABLE;
  if (u32(c->SoutAnrEnable) > 1) return KELVRA_EC_ERR_SOUT_ANR_ENABLE;
  if (u32(c->SoutAnrRatio) - 1u > 3u) return KELVRA_EC_ERR_SOUT_ANR_RATIO;
  if (u32(c->SoutAnrSegregation) - 1u > 29u) return KELVRA_EC_ERR_SOUT_ANR_SEGREGATION;
  if (c->DefaultErl < -21 || c->DefaultErl > 21 || c->DefaultErl % 3 != 0) return KELVRA_EC_ERR_DEFAULT_ERL;
  if (u32(c->CnEnable) > 1) return KELVRA_EC_ERR_CN_ENABLE;
  if (u32(c->EcMode) > 3) return KELVRA_EC_ERR_EC_MODE;
  if (u32(c->ToneDetectEnable) > 1) return KELVRA_EC_ERR_TONE_DETECT_ENABLE;
  return KELVRA_EC_OK;
}

namespace {

constexpr uint32_t kFixedPartBytes = 17136;
constexpr uint32_t kWorkspaceBytes = 12 * sizeof(void*);
constexpr uint64_t r4(uint64_t x) { return (x + 3) & ~uint64_t{3}; }

// Largest record of one block per DiagMode: the mode's fixed sections plus
// every event section.
constexpr uint32_t kDiagEventBytes = 6 + 1006 + 18 + 39 + 255 + 76;
uint32_t DiagMaxRecord(uint32_t mode) {
  switch (mode) {
    case 1: return 78 + kDiagEventBytes;
    case 2: return 336 + kDiagEventBytes;
    default: return 12 + kDiagEventBytes;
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
  const uint64_t n = u32(c.TailLength) / d;
  const uint64_t o = u32(c.TailOffset) / d;
  const uint64_t l = (o + 2 * n + 1) % 65536;
  const uint64_t q = (static_cast<uint64_t>(u32(c.TailLength)) + u32(c.TailOffset)) / d;
  const uint64_t size = kFixedPartBytes + 4 * r4(33 * l) + 3 * r4(l) + 3 * r4(3 * ((l + 16) % 65536)) + 1536 +
                        768 * q + 1028 * n + r4(kWorkspaceBytes);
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

// Not wired yet: the instance is refused until initialisation lands.
extern "C" KelvraStatus KelvraApiEcChannelInitialize(EcChannelInstance* inst, const EcChannelConfig*) {
  (void)inst;
  return KELVRA_EC_ERR_NULL_INSTANCE;
}
extern "C" KelvraStatus KelvraApiEcChannelProcess(EcChannelInstance*, const EcChannelProcessParams*) {
  return KELVRA_EC_ERR_NULL_INSTANCE;
}
extern "C" KelvraStatus KelvraApiEcChannelStatsGet(EcChannelInstance*, EcChannelStats*) {
  return KELVRA_EC_ERR_NULL_INSTANCE;
}
extern "C" KelvraStatus KelvraApiEcChannelModify(EcChannelInstance*, const EcChannelConfig*) {
  return KELVRA_EC_ERR_NULL_INSTANCE;
}
extern "C" KelvraStatus KelvraApiEcChannelConfigGet(EcChannelInstance*, EcChannelConfig*) {
  return KELVRA_EC_ERR_NULL_INSTANCE;
}
extern "C" KelvraStatus KelvraApiEcChannelRelease(EcChannelInstance* inst) {
  return inst == nullptr ? KELVRA_EC_ERR_NULL_INSTANCE : KELVRA_EC_OK;
}
