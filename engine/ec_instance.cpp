// Instance initialisation: zeroing, packing the configuration, the starting
// values, carving the variable blocks and the transform workspace.
#include "engine/ec_instance.h"

#include "engine/dsp.h"
#include "engine/fx.h"

namespace {

// Mixes the fixed magic with the instance's own address by XOR. The same bytes copied to another
// address give a different marker there, so EcInstanceValid rejects the copy.
uint64_t MarkerFor(const EcInstance* inst) {
  return kEcValidMagic ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(inst));
}

// Points just past the 17,136-byte fixed part. The carving in EcInstanceInit puts the workspace
// lowest, so it lands here only when instanceSize equals the fixed part plus exactly the bytes
// carved.
EcWorkspace* WorkspaceSlot(EcInstance* inst) {
  return reinterpret_cast<EcWorkspace*>(reinterpret_cast<uint8_t*>(inst) + kEcFixedPartBytes);
}

// Rounds up to a multiple of 4, so each carved block keeps the next one 4-byte aligned; for
// example r4(33 * 37) = r4(1221) = 1224.
constexpr uint32_t r4(uint32_t x) { return (x + 3u) & ~3u; }

// Keeps the low `bits` bits of v. A negative value contributes its two's-complement bits, for
// example Low(-1, 2) = 3, so an out-of-range field cannot spill into its neighbours.
constexpr uint32_t Low(int32_t v, uint32_t bits) { return static_cast<uint32_t>(v) & ((1u << bits) - 1u); }

}  // namespace

// Both tests must pass: the marker is written only at the end of a successful init, and the
// workspace pointer must sit at its slot inside this same block.
bool EcInstanceValid(const EcInstance* inst) {
  return inst->ValidMarker == MarkerFor(inst) &&
         inst->Workspace == WorkspaceSlot(const_cast<EcInstance*>(inst));
}

// Only the marker is cleared; the workspace and its allocations are left as they are.
void EcInstanceInvalidate(EcInstance* inst) { inst->ValidMarker = 0; }

// Rebuilds ConfigFlags and ConfigModes from the configuration each time, so a switch left out of
// the new configuration ends up cleared. Only the init-time bits survive.
void EcPackRuntimeConfig(EcInstance* inst, const EcChannelConfig* c) {
  EcPackedConfig& p = inst->Cfg;
  // Bit 18 (low bit of EcMode) is written by initialisation only.
  uint32_t flags = p.ConfigFlags & kCfgFlagEcModeLow;
  flags |= Low(c->RinNlpEnable, 1) << 0;
  flags |= Low(c->NlpEnable, 1) << 1;
  // The comfort-noise field is 2 bits wide (bits 2-3); the other flags are single bits.
  flags |= Low(c->CnEnable, 2) << kCfgFlagCnShift;
  flags |= Low(c->RinDcRemoval, 1) << 19;
  flags |= Low(c->SinDcRemoval, 1) << 20;
  flags |= Low(c->RinAnrEnable, 1) << 30;
  flags |= Low(c->SoutAnrEnable, 1) << 31;
  p.ConfigFlags = flags;

  // Diagnostic mode and band mode bits are sizing fields: kept.
  const uint32_t keep = (((1u << kCfgModesDiagBits) - 1u) << kCfgModesDiagShift) |
                        (((1u << kCfgModesBandBits) - 1u) << kCfgModesBandShift);
  // Diagnostic and band bits size the variable blocks, so a run-time repack must not change them.
  uint32_t modes = p.ConfigModes & keep;
  modes |= Low(c->SoutAnrSegregation, kCfgModesSoutSegBits) << kCfgModesSoutSegShift;
  modes |= Low(c->SoutAnrRatio, kCfgModesSoutRatioBits) << kCfgModesSoutRatioShift;
  modes |= Low(c->RinAnrSegregation, kCfgModesRinSegBits) << kCfgModesRinSegShift;
  modes |= Low(c->RinAnrRatio, kCfgModesRinRatioBits) << kCfgModesRinRatioShift;
  p.ConfigModes = modes;

  // Integer division truncates toward zero, for example DefaultErl -10 gives -3 steps.
  p.DefaultErlSteps = static_cast<int8_t>(c->DefaultErl / 3);
  // ReservedDb is divided as unsigned, so only non-negative values give a small step count.
  p.ReservedSteps = static_cast<uint8_t>(static_cast<uint32_t>(c->ReservedDb) / 3u);
  p.EcMode = static_cast<uint8_t>(c->EcMode);
  p.RinGainDb = static_cast<int8_t>(c->RinGainDb);
  p.SinGainDb = static_cast<int8_t>(c->SinGainDb);
  p.RoutGainDb = static_cast<int8_t>(c->RoutGainDb);
  p.SoutGainDb = static_cast<int8_t>(c->SoutGainDb);
  p.RinGainQ8 = static_cast<int16_t>(GainDbToQ8(c->RinGainDb));
  p.SinGainQ8 = static_cast<int16_t>(GainDbToQ8(c->SinGainDb));
  p.RoutGainQ8 = static_cast<int16_t>(GainDbToQ8(c->RoutGainDb));
  p.SoutGainQ8 = static_cast<int16_t>(GainDbToQ8(c->SoutGainDb));
  p.BandModeCopy = static_cast<uint8_t>(c->BandMode);
  p.RinLevelTarget = static_cast<int16_t>(c->RinLevelTarget);
  p.SoutLevelTarget = static_cast<int16_t>(c->SoutLevelTarget);
}

// Steps run in this order: zero the block, derive the sizes, pack the configuration, set the
// starting values, carve the blocks, initialise the search, then create the workspace. The valid
// marker is written last, so any earlier failure leaves the instance invalid.
KelvraStatus EcInstanceInit(EcInstance* inst, const EcChannelConfig* c, uint32_t instanceSize) {
  DspZeroBytes(inst, static_cast<int32_t>(instanceSize));

  // Worked example: BandMode 1 gives d = 8. With TailLength 128 and TailOffset 32 this gives N =
  // 16, O = 4, S = 20 and L = 2*16 + 4 + 1 = 37. All divisions truncate.
  const int32_t d = c->BandMode == 1 ? 8 : 16;
  const int32_t N = c->TailLength / d;
  const int32_t O = c->TailOffset / d;
  const int32_t S = (c->TailLength + c->TailOffset) / d;
  const int32_t L = 2 * N + O + 1;

  // ---- packed configuration ----
  EcPackedConfig& p = inst->Cfg;
  p.ConfigFlags = Low(c->EcMode, 1) << 18;
  p.ConfigModes = (Low(c->DiagMode, kCfgModesDiagBits) << kCfgModesDiagShift) |
                  (Low(c->BandMode, kCfgModesBandBits) << kCfgModesBandShift);
  EcPackRuntimeConfig(inst, c);
  // Only the low 8 bits are stored, so a partition count above 255 wraps.
  p.PartitionCount = static_cast<uint16_t>(N & 0xff);
  p.PartitionOffset = static_cast<uint16_t>(O & 0xff);
  // Both floor pairs get the same mask and window bit: 127/128 for BandMode 1, 63/64 otherwise.
  const int16_t mask = c->BandMode == 1 ? 127 : 63;
  const int16_t bit = c->BandMode == 1 ? 128 : 64;
  p.FloorFrameMask0 = mask;
  p.FloorWindowBit0 = bit;
  p.FloorFrameMask1 = mask;
  p.FloorWindowBit1 = bit;
  p.DiagMode = static_cast<uint8_t>(c->DiagMode);
  p.SamplesPerCall = c->SamplesPerCall;

  // ---- starting values that differ from zero ----
  inst->Bg.CnSeed = 0x1234;
  inst->Rings.RingLength = static_cast<int16_t>(L);
  inst->Rings.TrackLength = static_cast<int8_t>(L + 16);
  for (int b = 0; b < kSbBands; ++b) inst->Bg.SendGains[b] = kBgUnityGain;
  inst->Bg.SendFilterSlots[0][8] = kBgUnityTap;
  inst->Bg.SendFilterSlots[1][8] = kBgUnityTap;
  DspFillI16(kBgNoComfortNoise, &inst->Nf.SendFloorSlotsA[0][0], 64);
  DspFillI16(kBgNoComfortNoise, &inst->Nf.RinFloorSlotsA[0][0], 64);
  LevelLimitInit(&inst->RinLimiter);
  LevelLimitInit(&inst->SoutLimiter);
  inst->FarTracker.HalfMin0 = kTrackerInitialMin;
  inst->FarTracker.HalfMin1 = kTrackerInitialMin;
  inst->NearTracker.HalfMin0 = kTrackerInitialMin;
  inst->NearTracker.HalfMin1 = kTrackerInitialMin;

  // ---- variable blocks, carved from the end downwards ----
  uint8_t* const base = reinterpret_cast<uint8_t*>(inst);
  uint32_t top = instanceSize;
  // Each call moves `top` down and returns the new bottom, so FarHistory sits at the very end and
  // the workspace lowest. Nothing checks against the fixed part; instanceSize must already cover
  // every block.
  auto carve = [&](uint32_t bytes) {
    top -= bytes;
    return base + top;
  };
  const uint32_t uS = static_cast<uint32_t>(S), uN = static_cast<uint32_t>(N);
  const uint32_t uL = static_cast<uint32_t>(L) % 65536u;
  // Each track holds 3 bytes per ring slot plus 16, rounded up; L = 37 gives 3 * 53 = 159, rounded
  // to 160.
  const uint32_t track = r4(3u * ((uL + 16u) % 65536u));
  // 256 bytes per S gives S rows of 128 int16 far-end samples.
  inst->Filter.FarHistory = reinterpret_cast<int16_t*>(carve(256u * uS));
  inst->Search.PartitionEnergies = reinterpret_cast<int32_t*>(carve(4u * uN));
  // 1024 bytes per partition is 256 int32 accumulators each.
  inst->Search.PartitionAccumulators = reinterpret_cast<int32_t*>(carve(1024u * uN));
  inst->Search.FarSpectrumHistory = reinterpret_cast<int16_t*>(carve(512u * uS));
  inst->Search.SearchEndFrame = reinterpret_cast<int16_t*>(carve(256));
  inst->Search.SearchStartFrame = reinterpret_cast<int16_t*>(carve(256));
  inst->Search.FarAutoAccumulator = reinterpret_cast<int32_t*>(carve(1024));
  // Each level ring holds 33 bytes per ring slot.
  inst->Rings.ErrorLevelRing = reinterpret_cast<int8_t*>(carve(r4(33u * uL)));
  inst->Rings.NearLevelRing = reinterpret_cast<int8_t*>(carve(r4(33u * uL)));
  inst->Rings.FarLevelRing = reinterpret_cast<int8_t*>(carve(r4(33u * uL)));
  inst->Rings.FarExpRing0 = reinterpret_cast<int8_t*>(carve(r4(uL)));
  inst->Rings.FarExpRing1 = reinterpret_cast<int8_t*>(carve(r4(uL)));
  inst->Rings.NearExpRing = reinterpret_cast<int8_t*>(carve(r4(uL)));
  inst->Rings.FarShiftLevelRing = reinterpret_cast<int8_t*>(carve(r4(33u * uL)));
  inst->Rings.FarTrack = reinterpret_cast<int8_t*>(carve(track));
  inst->Rings.FarShiftTrack = reinterpret_cast<int8_t*>(carve(track));
  inst->Rings.NearTrack = reinterpret_cast<int8_t*>(carve(track));
  uint32_t wsBytes = 0;
  EcWorkspaceSize(&wsBytes);
  EcWorkspace* ws = reinterpret_cast<EcWorkspace*>(carve(r4(wsBytes)));

  // The echo-path search's own starting values.
  EcSearchInit(inst, static_cast<int16_t>(N), static_cast<int16_t>(O));

  // ---- transform workspace ----
  const KelvraStatus st = EcWorkspaceCreate(ws);
  // On failure Workspace stays null from the zeroing and no marker is set.
  if (st != KELVRA_EC_OK) return st;
  inst->Workspace = ws;

  // ToneActive is still zero here, so enabling detection initialises both detectors.
  EcSetToneDetection(inst, c->ToneDetectEnable);
  inst->ValidMarker = MarkerFor(inst);
  return KELVRA_EC_OK;
}

void EcSetToneDetection(EcInstance* inst, int32_t enable) {
  // Detectors are reset only when detection goes from off to 1. Staying on keeps their state, and
  // any value other than 1 is stored without an init.
  if (enable == 1 && inst->Cfg.ToneActive == 0) {
    ToneDetInit(&inst->RinToneDetector);
    ToneDetInit(&inst->SinToneDetector);
  }
  inst->Cfg.ToneActive = static_cast<uint8_t>(enable);
}

KelvraStatus EcWorkspaceCreate(EcWorkspace* ws) {
  sp_cpu_detect();
  const SpStatus v = sp_select_variant();
  // A warning about another CPU vendor is accepted; any other non-OK result aborts before anything
  // is allocated.
  if (v != SP_OK && v != SP_WARN_OTHER_VENDOR) return KELVRA_EC_ERR_CPU_VARIANT;

  const int32_t flag = SP_FFT_NODIV_BY_ANY;
  const SpAlgHint hint = SP_HINT_ACCURATE;
  if (sp_fft_init_alloc_real_i16(&ws->SpecReal16Order6, 6, flag, hint) != SP_OK ||
      sp_fft_init_alloc_real_i16(&ws->SpecReal16Order8, 8, flag, hint) != SP_OK ||
      sp_fft_init_alloc_real_i32(&ws->SpecReal32Order8, 8, flag, hint) != SP_OK ||
      sp_fft_init_alloc_split_i16(&ws->SpecSplit16Order6, 6, flag, hint) != SP_OK ||
      sp_fft_init_alloc_split_i16(&ws->SpecSplit16Order8, 8, flag, hint) != SP_OK ||
      sp_fft_init_alloc_split_i32(&ws->SpecSplit32Order8, 8, flag, hint) != SP_OK) {
    // Unallocated members are still null from the instance zeroing, so releasing after a partial
    // failure frees only what exists.
    EcWorkspaceRelease(ws);
    return KELVRA_EC_ERR_TRANSFORM_SPEC;
  }

  int32_t sizes[6] = {0, 0, 0, 0, 0, 0};
  if (sp_fft_get_bufsize_real_i16(ws->SpecReal16Order6, &sizes[0]) != SP_OK ||
      sp_fft_get_bufsize_real_i16(ws->SpecReal16Order8, &sizes[1]) != SP_OK ||
      sp_fft_get_bufsize_real_i32(ws->SpecReal32Order8, &sizes[2]) != SP_OK ||
      sp_fft_get_bufsize_split_i16(ws->SpecSplit16Order6, &sizes[3]) != SP_OK ||
      sp_fft_get_bufsize_split_i16(ws->SpecSplit16Order8, &sizes[4]) != SP_OK ||
      sp_fft_get_bufsize_split_i32(ws->SpecSplit32Order8, &sizes[5]) != SP_OK) {
    EcWorkspaceRelease(ws);
    return KELVRA_EC_ERR_TRANSFORM_SPEC;
  }
  ws->WorkReal16Order6 = sp_malloc(sizes[0]);
  ws->WorkReal16Order8 = sp_malloc(sizes[1]);
  ws->WorkReal32Order8 = sp_malloc(sizes[2]);
  ws->WorkSplit16Order6 = sp_malloc_u8(sizes[3]);
  ws->WorkSplit16Order8 = sp_malloc_u8(sizes[4]);
  ws->WorkSplit32Order8 = sp_malloc_u8(sizes[5]);
  // A spec that needs no work area (size 0) legitimately has no buffer.
  const void* bufs[6] = {ws->WorkReal16Order6,  ws->WorkReal16Order8,  ws->WorkReal32Order8,
                         ws->WorkSplit16Order6, ws->WorkSplit16Order8, ws->WorkSplit32Order8};
  for (int i = 0; i < 6; ++i) {
    // A missing buffer counts as failure only when its spec asked for a nonzero size.
    if (sizes[i] > 0 && bufs[i] == nullptr) {
      EcWorkspaceRelease(ws);
      return KELVRA_EC_ERR_TRANSFORM_ALLOC;
    }
  }
  return KELVRA_EC_OK;
}

// Each pointer is freed only when non-null and then nulled, so a second call does nothing. Work
// buffers go before their specs, and the result is always 0.
int32_t EcWorkspaceRelease(EcWorkspace* ws) {
  auto freeWork = [](void*& p) {
    if (p != nullptr) {
      sp_free(p);
      p = nullptr;
    }
  };
  auto freeAligned = [](uint8_t*& p) {
    if (p != nullptr) {
      sp_free_aligned(p);
      p = nullptr;
    }
  };
  freeWork(ws->WorkReal16Order6);
  freeWork(ws->WorkReal16Order8);
  freeWork(ws->WorkReal32Order8);
  freeAligned(ws->WorkSplit16Order6);
  freeAligned(ws->WorkSplit16Order8);
  freeAligned(ws->WorkSplit32Order8);
  if (ws->SpecReal16Order6 != nullptr) sp_fft_free_real_i16(ws->SpecReal16Order6), ws->SpecReal16Order6 = nullptr;
  if (ws->SpecReal16Order8 != nullptr) sp_fft_free_real_i16(ws->SpecReal16Order8), ws->SpecReal16Order8 = nullptr;
  if (ws->SpecReal32Order8 != nullptr) sp_fft_free_real_i32(ws->SpecReal32Order8), ws->SpecReal32Order8 = nullptr;
  if (ws->SpecSplit16Order6 != nullptr) sp_fft_free_split_i16(ws->SpecSplit16Order6), ws->SpecSplit16Order6 = nullptr;
  if (ws->SpecSplit16Order8 != nullptr) sp_fft_free_split_i16(ws->SpecSplit16Order8), ws->SpecSplit16Order8 = nullptr;
  if (ws->SpecSplit32Order8 != nullptr) sp_fft_free_split_i32(ws->SpecSplit32Order8), ws->SpecSplit32Order8 = nullptr;
  return 0;
}
