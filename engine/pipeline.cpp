// Block pipeline: the sample loop through the rings and the per-block chain.
#include "engine/pipeline.h"

#include "engine/diag.h"
#include "engine/dsp.h"
#include "engine/ec_instance.h"

namespace {

EcInstance* AsInstance(EcChannelInstance* inst) { return reinterpret_cast<EcInstance*>(inst); }

// g = low 16 bits of ((limiter gain >> 6) x Q8 gain) >> 8.
int16_t CombinedGain(int16_t limiterGain, int16_t q8) {
  return static_cast<int16_t>(static_cast<uint32_t>(((limiterGain >> 6) * static_cast<int32_t>(q8)) >> 8));
}

}  // namespace

KelvraStatus EcProcessBlock(EcInstance* inst, const EcChannelProcessParams* rec, uint32_t capacity) {
  // 1. Checks: the sample pointers are the instance's rings (the caller's
  // were checked by Process); the diagnostic buffer is the caller's.
  if (inst->Cfg.DiagMode != 0 && rec->DiagBuffer == nullptr) return KELVRA_EC_ERR_DIAG_BUFFER;
  *rec->DiagBytes = 0;

  EcPackedConfig& cfg = inst->Cfg;
  const int16_t* rin = rec->RinSamples;
  const int16_t* sin = rec->SinSamples;
  int16_t* rout = rec->RoutSamples;
  int16_t* sout = rec->SoutSamples;
  const int p = inst->BlockPhase;
  const int slot = p * kEcBlock;
  const uint8_t mode = cfg.EcMode;

  // 2. Tone detectors on the blocks as received, in every mode.
  if (cfg.ToneActive == 1) {
    ToneDetProcess(&inst->SinToneDetector, sin);
    ToneDetProcess(&inst->RinToneDetector, rin);
  }

  // 3. POWERDOWN: pass both paths through; nothing advances.
  if (mode == EC_MODE_POWERDOWN) {
    DspCopyI16(rin, kEcBlock, rout);
    DspCopyI16(sin, kEcBlock, sout);
    if (cfg.DiagMode != 0) DiagWriteRecord(inst, rec, capacity);
    NlpEstimatorReset(inst);
    return KELVRA_EC_OK;
  }

  // 4. Receive-path limiter and input gains.
  if (cfg.RinLevelTarget == EC_LEVEL_TARGET_OFF) {
    inst->RinLimiter.Gain = kLimiterUnity;
  } else {
    LevelLimit(inst, 0, rin);
  }
  DspScaleI16(CombinedGain(inst->RinLimiter.Gain, cfg.RinGainQ8), rin, kEcBlock, 8, inst->RinWork);
  DspScaleI16(cfg.SinGainQ8, sin, kEcBlock, 8, inst->SinWork);

  // 5. DC removal: from here Rout is the conditioned far end, Sout the
  // conditioned near end.
  if (EcCfgRinDc(inst)) {
    DcRemove(inst->RinWork, rout, &inst->RinDc.PrevInput, &inst->RinDc.PrevOutput, &inst->RinDc.Residue);
  } else {
    DspCopyI16(inst->RinWork, kEcBlock, rout);
  }
  if (EcCfgSinDc(inst)) {
    DcRemove(inst->SinWork, sout, &inst->SinDc.PrevInput, &inst->SinDc.PrevOutput, &inst->SinDc.Residue);
  } else {
    DspCopyI16(inst->SinWork, kEcBlock, sout);
  }

  // 6. Near-end frame.
  int16_t* nearFrame = EcNearFrame(inst);
  DspCopyI16(sout, kEcBlock, nearFrame + slot);
  if (p == 3) DspCopyI16(nearFrame + kEcFrame - kEcFrameHistory, kEcFrameHistory, inst->NearFrameBuf);

  // 7. Receive-path frame.
  int16_t* rinFrame = EcRinFrame(inst);
  DspCopyI16(rout, kEcBlock, rinFrame + slot);

  // 8. Receive-path noise reduction.
  if (EcCfgRinAnr(inst)) {
    BandGainState& bg = inst->Bg;
    if (p == 3) SbRinGainsStep(inst);
    SbApplySuppression(inst, bg.RinFilterSlots[bg.RinFilterSelect], bg.RinFilterSlots[1 - bg.RinFilterSelect],
                       bg.RinCnBlock, rinFrame + slot, &bg.RinFilterAge, rout);
  }

  // 9. Far-end frame and its tracker.
  DspCopyI16(rout, kEcBlock, inst->FarFrame + slot);
  EnergyTrack(inst, inst->FarFrame + slot, kEcBlock, 5, &inst->FarTracker);

  // 10-11. Far-end history and the echo filter: the error block.
  int16_t* errorFrame = EcErrorFrame(inst);
  EcFilterPath(inst, rout, sout, errorFrame + slot);

  // 12. Narrowband monitor.
  if (p % 2 == 0) {
    DspCopyI16(nearFrame + slot, kEcBlock, inst->Sb.MonitorBlock);
  } else {
    SbNarrowbandMonitor(inst);
  }

  // 13. Frame work.
  if (p == 3) {
    SbFarEndAnalysis(inst);
    SbNearEndNoiseFloor(inst);
    EcSearchAdvanceFrame(inst);
    if (mode == EC_MODE_ACTIVE) EcAccumulateCrossSpectrum(inst);
  }

  // 14. Echo canceller control.
  if (mode == EC_MODE_ACTIVE) EcSearchControl(inst);

  // 15. Residual-echo estimation and the restart history.
  if (p == 3) {
    NlpEstimatorStep(inst);
    if (mode == EC_MODE_ACTIVE) {
      const uint16_t updates = NlpDiagFrameUpdates(inst);
      if (updates != inst->LastFrameUpdates) {
        inst->LastFrameUpdates = updates;
        EcUpdateRestartHistory(inst);
      }
    }
  }

  // 16. Send-path band gains; the frames keep their last 16 samples as history.
  if (p == 3) {
    SbSendGainsStep(inst);
    DspCopyI16(errorFrame + kEcFrame - kEcFrameHistory, kEcFrameHistory, inst->ErrorFrameBuf);
    DspCopyI16(rinFrame + kEcFrame - kEcFrameHistory, kEcFrameHistory, inst->RinFrameBuf);
  }

  // 17. Near-end (error) tracker.
  EnergyTrack(inst, errorFrame + slot, kEcBlock, 5, &inst->NearTracker);

  // 18. Comfort noise at phases 1 and 3.
  BandGainState& bg = inst->Bg;
  if (p == 1 || p == 3) CnGenerate(inst, bg.SendCnLevels, &bg.SendCnShift);

  // 19. Dual-tone bypass: pass-through filter, no comfort noise.
  if (inst->Sb.DualToneBypass > 0) {
    int16_t* f = bg.SendFilterSlots[bg.SendFilterSelect];
    DspZeroI16(f, 16);
    f[8] = kBgUnityTap;
    DspZeroI16(bg.CnBlock, 64);
  }

  // 20. Send-path suppression and comfort noise.
  SbApplySuppression(inst, bg.SendFilterSlots[bg.SendFilterSelect], bg.SendFilterSlots[1 - bg.SendFilterSelect],
                     bg.CnBlock, errorFrame + slot, &bg.SendFilterAge, sout);

  // 21. Output limiter and gains, then the echo canceller's commit step.
  if (cfg.SoutLevelTarget == EC_LEVEL_TARGET_OFF) {
    inst->SoutLimiter.Gain = kLimiterUnity;
  } else {
    LevelLimit(inst, 1, sout);
  }
  DspScaleI16(cfg.RoutGainQ8, rout, kEcBlock, 8, rout);
  DspScaleI16(CombinedGain(inst->SoutLimiter.Gain, cfg.SoutGainQ8), sout, kEcBlock, 8, sout);
  if (mode == EC_MODE_ACTIVE) EcSearchCommit(inst);

  // 22. Diagnostic record.
  if (cfg.DiagMode != 0) DiagWriteRecord(inst, rec, capacity);

  // 23. Counters.
  inst->SampleCount += kEcBlock;
  inst->BlockPhase = static_cast<int16_t>((inst->BlockPhase + 1) % 4);
  if (inst->BlockPhase == 3) inst->FrameCount = static_cast<uint16_t>((inst->FrameCount + 1) % 32768);
  return KELVRA_EC_OK;
}

extern "C" KelvraStatus KelvraApiEcChannelProcess(EcChannelInstance* handle, const EcChannelProcessParams* params) {
  if (handle == nullptr || !EcInstanceValid(AsInstance(handle))) return KELVRA_EC_ERR_NULL_INSTANCE;
  EcInstance* inst = AsInstance(handle);
  KelvraStatus st = KELVRA_EC_OK;
  if (params == nullptr || params->RinSamples == nullptr) {
    st = KELVRA_EC_ERR_RIN_BLOCK;
  } else if (params->SinSamples == nullptr) {
    st = KELVRA_EC_ERR_SIN_BLOCK;
  } else if (params->RoutSamples == nullptr) {
    st = KELVRA_EC_ERR_ROUT_BLOCK;
  } else if (params->SoutSamples == nullptr) {
    st = KELVRA_EC_ERR_SOUT_BLOCK;
  }
  if (st != KELVRA_EC_OK) {
    inst->RingFill = 0;
    return st;
  }

  const int16_t count = static_cast<int16_t>(inst->Cfg.SamplesPerCall);
  uint32_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t slot = inst->RingFill;
    inst->RinInRing[slot] = params->RinSamples[i];
    inst->SinInRing[slot] = params->SinSamples[i];
    params->RoutSamples[i] = inst->RoutOutRing[slot];
    params->SoutSamples[i] = inst->SoutOutRing[slot];
    inst->RingFill = static_cast<int16_t>(slot + 1);
    if (inst->RingFill == kEcBlock) {
      uint32_t blockBytes = 0;
      const uint32_t capacity = inst->DiagBufferSize > total ? inst->DiagBufferSize - total : 0;
      const EcChannelProcessParams rec = {inst->RinInRing,
                                          inst->SinInRing,
                                          inst->RoutOutRing,
                                          inst->SoutOutRing,
                                          &blockBytes,
                                          params->DiagBuffer == nullptr ? nullptr : params->DiagBuffer + total};
      st = EcProcessBlock(inst, &rec, capacity);
      if (st != KELVRA_EC_OK) {
        inst->RingFill = 0;
        return st;
      }
      total += blockBytes;
      inst->RingFill = 0;
    }
  }
  if (params->DiagBytes != nullptr) *params->DiagBytes = total;
  return KELVRA_EC_OK;
}
