// Sub-band analysis: 33 logarithmic band levels per 128-sample frame, the
// per-frame far-end / near-end / receive-path analysis and the keypad-pair
// (dual-tone) monitors.
//
// Held in EcInstance as member `Sb`.
#ifndef ENGINE_SB_ANALYSIS_H
#define ENGINE_SB_ANALYSIS_H

#include <array>
#include <cstdint>

struct EcInstance;

// Band layout of a 256-point transform of 128 samples padded with zeros:
// band 0 DC, band 32 Nyquist, band b (1..31) the 7 bins 4b-3 .. 4b+3.
inline constexpr int kSbBands = 33;
// Level code of an empty band.
inline constexpr int16_t kSbEmptyLevel = -32767;

struct SbAnalysisState {
  // Spectra kept from frame to frame (pk2 layout, at the scale of the signal).
  int16_t FarSpectrum[256];
  int16_t NearSpectrum[256];
  int16_t ErrorSpectrum[256];
  int16_t PrevSpectrum[256];
  // The near spectrum before it was brought back to the signal's scale:
  // NearSpectrumFine / 2^NearSpectrumShift, so quiet frames keep their
  // precision in the echo search.
  int16_t NearSpectrumFine[256];
  int16_t NearSpectrumShift;
  int16_t Pad2;

  int16_t DualToneCheck;   // 1: run the dual-tone test in the next analysis
  int16_t DualToneHold;    // frames left since the far end last held a dual tone
  int16_t DualToneBypass;  // blocks for which the send-path suppression is bypassed
  int16_t MonitorBlock[32];  // conditioned Sin block of the last even phase

  int16_t EchoLevel[33];     // far-end band maximum, then expected echo level
  int8_t RinLevelEntry[33];  // level codes of the last receive-path frame
  uint8_t Pad0;
  int16_t RinLevel[32];      // bands 0..31 of RinLevelEntry, widened
  int16_t RinEchoLevel[33];  // expected echo level of the receive path
  int16_t Pad1;
};

// buf (256) = x (128 samples) shifted left until its largest value reaches
// bit 14, then zeros; returns the shift.
int16_t SbScaleFrame(const int16_t* x, int16_t* buf);
// Normalise x (128 samples), transform (zero-padded to 256) into buf and
// reduce to 33 level codes in out. Leaves buf at the scale of x; when fine is
// given it receives the transform before that (at 2^LastAnalysisShift times
// the scale of x).
void SbAnalyzeBlock(EcInstance* inst, const int16_t* x, int16_t* buf, int8_t* out, int16_t* fine = nullptr);
// The 33 level codes of x (128 samples) as SbAnalyzeBlock gives them, with
// no other effect; the frame is first multiplied by window (Q15, 128
// values) when one is given.
void SbFrameLevels(EcInstance* inst, const int16_t* x, const int16_t* window, int8_t* out);
// Once per frame (block phase 3), before SbNearEndNoiseFloor.
void SbFarEndAnalysis(EcInstance* inst);
// Odd block phases: dual-tone test on MonitorBlock + the current Sin block
// (NearFrame slot of the current BlockPhase).
void SbNarrowbandMonitor(EcInstance* inst);
// 1 when the 128-value power spectrum holds a keypad tone pair, else 0.
int16_t SbIsNarrowband(EcInstance* inst, const int32_t* power);

// Welch windows (Q15): w[0] = 0, w[k] = (4n^2/N^2) k (N - k) - 1, peak 32767.
template <int N>
constexpr std::array<int16_t, N> SbMakeWelch() {
  std::array<int16_t, N> w{};
  for (int k = 1; k < N; ++k) w[k] = static_cast<int16_t>((32768 * 4 / (N * N)) * k * (N - k) - 1);
  return w;
}
inline constexpr std::array<int16_t, 128> kSbWelch128 = SbMakeWelch<128>();
inline constexpr std::array<int16_t, 64> kSbWelch64 = SbMakeWelch<64>();
static_assert(kSbWelch128[64] == 32767 && kSbWelch64[32] == 32767 && kSbWelch128[1] == 1015);

#endif  // ENGINE_SB_ANALYSIS_H
