// Background-noise floors of the send and receive paths (minimum statistics
// over two alternating windows) and the expected echo level per band.
//
// Held in EcInstance as member `Nf`.
#ifndef ENGINE_NOISE_FLOOR_H
#define ENGINE_NOISE_FLOOR_H

#include <cstdint>

struct EcInstance;

struct NoiseFloorState {
  int16_t ErrorLevel[32];  // bands 0..31 of the last error frame

  // Pairs of alternating minimum windows: [slot][band]. Initialisation sets
  // every entry of the A pairs to -1024; the B pairs start at 0.
  int16_t SendFloorSlotsA[2][32];
  int16_t SendFloorSlotsB[2][32];
  int16_t SendFloorA[32];
  int16_t SendFloorB[32];
  uint32_t SendFloorCount;

  int16_t RinFloorSlotsA[2][32];
  int16_t RinFloorSlotsB[2][32];
  int16_t RinFloorA[32];
  int16_t RinFloorB[32];
  uint32_t RinFloorCount;

  uint16_t EchoPathSettled;  // 1 once the echo path's start-up is over
  int16_t ClipCount;         // error samples beyond +-31000 in the last frame
  uint8_t SpeechHold;        // 1: the current send-path restart is skipped
  uint8_t ToneBand;          // band of a far-end tone left in the error, 255 none
  uint8_t NearTalkHold;      // frames left in which the near end counts as talking
  uint8_t NearTalkRun;       // successive frames that looked like near-end talk
  uint8_t StartTalkHold;     // frames left in which the near end talks before any filter runs
  uint8_t StartTalkRun;      // successive frames that looked like it
  int16_t NearFramePrev[128];
};

// Once per frame, right after SbFarEndAnalysis.
void SbNearEndNoiseFloor(EcInstance* inst);
// Sets SpeechHold to 1 when the near end looks periodic.
void SbSpeechLikely(EcInstance* inst);

#endif  // ENGINE_NOISE_FLOOR_H
