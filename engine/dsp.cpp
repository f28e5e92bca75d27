// Adapters over the primitive library's dispatch entries.
#include "engine/dsp.h"

#include <cstring>

#include "engine/ec_instance.h"
#include "engine/fx.h"
#include "sp/core/sp_exact.h"

namespace {
// Widens a uint16 count to the primitives' int32 argument; every value from 0 to 65535 fits
// unchanged.
constexpr int32_t Len(uint16_t count) { return static_cast<int32_t>(count); }
// Sign-extends a scale factor, so -1 stays -1; SfU below instead turns -1 into 65535.
constexpr int32_t Sf(int16_t sf) { return static_cast<int32_t>(sf); }
// Scale factors the engine passes only as non-negative values: zero-extended.
constexpr int32_t SfU(int16_t sf) { return static_cast<int32_t>(static_cast<uint16_t>(sf)); }
// Size of the int16 temporary in DspEnergyShiftedI32 and the largest count it handles.
constexpr int kEnergyShiftedMax = 262;
// Size of the int32 temporary in both pre-shifted dot products.
constexpr int kPreShiftMax = 256;
// Largest number of crossfade outputs and blended taps. The weight 2047 * i peaks at 2047 * 15 =
// 30705, which is below 32767.
constexpr int kFadeMax = 16;
constexpr uint32_t kFirMax = 32;  // outputs per pass of DspFir

// tmp = a >> preshift for at most kPreShiftMax values (a longer count is cut
// to what tmp holds); returns the number of values copied.
uint16_t PreShiftedCopy(const int32_t* a, int16_t preshift, uint16_t count, int32_t* tmp) {
  // A count of 300 becomes 256, so the caller's dot product covers only the first 256 pairs.
  const uint16_t n = count > kPreShiftMax ? kPreShiftMax : count;
  sp_copy_i32(a, tmp, Len(n));
  sp_rshift_i32_ip(preshift, tmp, Len(n));
  return n;
}
}  // namespace

// Energy is the dot product of x with itself, accumulated to int32 at scale factor sf.
SpStatus DspEnergyI16(const int16_t* x, uint16_t count, int16_t sf, int32_t* out) {
  return sp_dot_i16_i32_sfs(x, x, Len(count), out, Sf(sf));
}

SpStatus DspEnergyShiftedI32(const int32_t* x, uint16_t count, uint16_t shift, int16_t sf, int32_t* out) {
  // The int32 values are narrowed into int16 first, because the energy primitive takes int16
  // input.
  int16_t tmp[kEnergyShiftedMax];
  // The temporary holds 262 values; a longer count is cut to it.
  const uint16_t n = count > kEnergyShiftedMax ? kEnergyShiftedMax : count;
  // tmp receives the first n values of x, shifted and narrowed by FxShiftRightNarrowI32; the
  // energy is taken on these narrowed values.
  FxShiftRightNarrowI32(x, n, shift, tmp);
  return sp_dot_i16_i32_sfs(tmp, tmp, Len(n), out, Sf(sf));
}

SpStatus DspDotI16(const int16_t* a, const int16_t* b, uint16_t count, int16_t sf, int32_t* out) {
  return sp_dot_i16_i32_sfs(a, b, Len(count), out, Sf(sf));
}

SpStatus DspDotToI16(const int16_t* a, const int16_t* b, uint16_t count, int16_t sf, int16_t* out) {
  return sp_dot_i16_sfs(a, b, Len(count), out, Sf(sf));
}

SpStatus DspSqrtI16InPlace(int16_t* x, uint16_t count) { return sp_sqrt_i16_ip_sfs(x, Len(count), 0); }

SpStatus DspSumI16(const int16_t* x, uint16_t count, int32_t* out) {
  return sp_sum_i16_i32_sfs(x, Len(count), out, 0);
}

// Sf and SfU differ only for a negative sf. For sf -1, this call passes 65535, while DspSumI32Twin
// passes -1.
SpStatus DspSumI32(const int32_t* x, uint16_t count, int16_t sf, int32_t* out) {
  return sp_sum_i32_sfs(x, Len(count), out, SfU(sf));
}

SpStatus DspSumI32Twin(const int32_t* x, uint16_t count, int16_t sf, int32_t* out) {
  return sp_sum_i32_sfs(x, Len(count), out, Sf(sf));
}

SpStatus DspSumSquaresI16(const int16_t* x, uint16_t count, int32_t* out) {
  // The exact sum the norm entry gives at scale factor 0 (its statuses kept),
  // without a call per band.
  *out = 0;
  // out is cleared before the checks, so a failing call still leaves 0 there.
  if (x == nullptr) return SP_ERR_NULL;
  if (count == 0) return SP_ERR_SIZE;
  uint64_t t = 0;
  // x[i] * x[i] is computed in int and is at most 32768^2 = 2^30. Over 65535 values the uint64
  // total stays below 2^47 before it saturates to INT32_MAX.
  for (uint32_t i = 0; i < count; ++i) t += static_cast<uint32_t>(x[i] * x[i]);
  *out = t > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t);
  return SP_OK;
}

SpStatus DspAddI16InPlace(const int16_t* src, uint16_t count, int16_t* srcdst) {
  return sp_add_i16_ip(src, srcdst, Len(count));
}

SpStatus DspAddI32InPlace(const int32_t* src, uint16_t count, int32_t* srcdst) {
  return sp_add_i32_ip_sfs(src, srcdst, Len(count), 0);
}

SpStatus DspMulI16(const int16_t* a, const int16_t* b, uint16_t count, int16_t sf, int16_t* dst) {
  return sp_mul_i16_sfs(a, b, dst, Len(count), Sf(sf));
}

SpStatus DspScaleI16(int16_t value, const int16_t* src, uint16_t count, int16_t sf, int16_t* dst) {
  // A gain of exactly 2^sf (unity, as the gains of 256 at sf 8 are) gives
  // the input back: a copy, or nothing in place.
  if (sf >= 0 && sf <= 14 && value == (1 << sf) && src != nullptr && dst != nullptr && count != 0)
    return src == dst ? SP_OK : DspCopyI16(src, count, dst);
  // The shortcut needs sf from 0 to 14 because 2^15 does not fit int16. Null pointers and a zero
  // count take this path, so they get the primitive's statuses.
  return sp_mulc_i16_sfs(src, value, dst, Len(count), SfU(sf));
}

SpStatus DspWidenScaleI16(int16_t value, const int16_t* src, uint16_t count, int32_t* dst) {
  // Each int16 is widened into dst, then dst is scaled in place at scale factor 0, so dst must
  // hold count int32 values.
  for (uint32_t i = 0; i < count; ++i) dst[i] = src[i];
  return sp_mulc_i32_ip_sfs(value, dst, Len(count), 0);
}

SpStatus DspShiftLeftI16(const int16_t* src, uint16_t count, uint16_t shift, int16_t* dst) {
  return sp_lshift_i16(src, static_cast<int32_t>(shift), dst, Len(count));
}

SpStatus DspShiftLeftI16InPlace(int16_t* x, uint16_t count, int16_t shift) {
  return sp_lshift_i16_ip(shift, x, Len(count));
}

SpStatus DspShiftRightI16InPlace(int16_t* x, uint16_t count, int16_t shift) {
  return sp_rshift_i16_ip(shift, x, Len(count));
}

SpStatus DspShiftLeftI32InPlace(int32_t* x, uint16_t count, int16_t shift) {
  return sp_lshift_i32_ip(shift, x, Len(count));
}

SpStatus DspShiftRightI32InPlace(int32_t* x, uint16_t count, int16_t shift) {
  return sp_rshift_i32_ip(shift, x, Len(count));
}

SpStatus DspShiftRightI16(const int16_t* src, uint16_t count, uint16_t shift, int16_t* dst) {
  return sp_rshift_i16(src, static_cast<int32_t>(shift), dst, Len(count));
}

SpStatus DspShiftRightI32(const int32_t* src, uint16_t count, int16_t shift, int32_t* dst) {
  return sp_rshift_i32(src, shift, dst, Len(count));
}

SpStatus DspCopyI16(const int16_t* src, uint16_t count, int16_t* dst) {
  // Most copies are one 32-sample block, where the entry's checks and
  // dispatch cost more than the copy: the same checks and statuses here.
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  if (count == 0) return SP_ERR_SIZE;
  // memmove is used so that overlapping src and dst give the same result as a copy through a
  // temporary.
  std::memmove(dst, src, static_cast<size_t>(count) * sizeof(int16_t));
  return SP_OK;
}

SpStatus DspCopyI32(const int32_t* src, uint16_t count, int32_t* dst) { return sp_copy_i32(src, dst, Len(count)); }

SpStatus DspMinPairI16(const int16_t* a, const int16_t* b, uint16_t count, int16_t* dst) {
  // dst is first set to b, then reduced in place against a, which leaves dst[i] = min(a[i], b[i]).
  sp_copy_i16(b, dst, Len(count));
  return sp_min_every_i16_ip(a, dst, Len(count));
}

SpStatus DspMinI16InPlace(const int16_t* src, uint16_t count, int16_t* srcdst) {
  return sp_min_every_i16_ip(src, srcdst, Len(count));
}

SpStatus DspFillI16(int16_t value, int16_t* dst, uint16_t count) { return sp_set_i16(value, dst, Len(count)); }

SpStatus DspZeroI16(int16_t* dst, uint16_t count) { return sp_zero_i16(dst, Len(count)); }

SpStatus DspZeroI32(int32_t* dst, uint16_t count) { return sp_zero_i32(dst, Len(count)); }

SpStatus DspZeroBytes(void* dst, int32_t bytes) { return sp_zero_u8(static_cast<uint8_t*>(dst), bytes); }

SpStatus DspMaxAbsI16(const int16_t* x, uint16_t count, int16_t* out) { return sp_max_abs_i16(x, Len(count), out); }

SpStatus DspMaxAbsI32(const int32_t* x, uint16_t count, int32_t* out) { return sp_max_abs_i32(x, Len(count), out); }

SpStatus DspMaxI16(const int16_t* x, uint16_t count, int16_t* out) { return sp_max_i16(x, Len(count), out); }

SpStatus DspMinI16(const int16_t* x, uint16_t count, int16_t* out) { return sp_min_i16(x, Len(count), out); }

SpStatus DspMaxI32(const int32_t* x, uint16_t count, int32_t* out) { return sp_max_i32(x, Len(count), out); }

SpStatus DspMaxIndexI32(const int32_t* x, uint16_t count, int16_t* index) {
  // The maximum value itself is discarded; only its index is kept.
  int32_t max = 0;
  int32_t idx = 0;
  const SpStatus st = sp_max_index_i32(x, Len(count), &max, &idx);
  *index = sp::wrap16(idx);
  return st;
}

SpStatus DspDotI32(const int32_t* a, const int32_t* b, uint16_t count, int16_t sf, int32_t* out) {
  return sp_dot_i32_sfs(a, b, Len(count), out, Sf(sf));
}

SpStatus DspDotI32PreShift(const int32_t* a, int16_t preshift, const int32_t* b, uint16_t count, int16_t sf,
                           int32_t* out) {
  // With no pre-shift there is no temporary, so neither the 256-value limit nor the copy applies.
  if (preshift == 0) return DspDotI32(a, b, count, sf, out);
  int32_t tmp[kPreShiftMax];
  const uint16_t n = PreShiftedCopy(a, preshift, count, tmp);
  // n may be less than count, and then only the first n values of b take part.
  return DspDotI32(tmp, b, n, sf, out);
}

SpStatus DspDotI16I32(const int32_t* a32, const int16_t* a16, uint16_t count, int16_t sf, int32_t* out) {
  // The primitive takes the int16 operand first, which is the reverse of this adapter's order.
  return sp_dot_i16_i32_i32_sfs(a16, a32, Len(count), out, Sf(sf));
}

SpStatus DspDotI16I32PreShift(const int32_t* a32, int16_t preshift, const int16_t* a16, uint16_t count, int16_t sf,
                              int32_t* out) {
  if (preshift == 0) return DspDotI16I32(a32, a16, count, sf, out);
  int32_t tmp[kPreShiftMax];
  const uint16_t n = PreShiftedCopy(a32, preshift, count, tmp);
  return DspDotI16I32(tmp, a16, n, sf, out);
}

SpStatus DspFwdReal256(const EcWorkspace* ws, int16_t* data) {
  // Order 8 is a 256-point real transform that uses the workspace's order-8 spec and work buffer.
  return sp_fft_fwd_pk2_i16_ip_sfs(data, ws->SpecReal16Order8, 8, static_cast<uint8_t*>(ws->WorkReal16Order8));
}

SpStatus DspInvReal256(const EcWorkspace* ws, int16_t* data) {
  return sp_fft_inv_pk2_i16_ip_sfs(data, ws->SpecReal16Order8, 8, static_cast<uint8_t*>(ws->WorkReal16Order8));
}

SpStatus DspInvReal64(const EcWorkspace* ws, int16_t* data) {
  // Order 6 is a 64-point transform that uses its own spec and work buffer.
  return sp_fft_inv_pk2_i16_ip_sfs(data, ws->SpecReal16Order6, 6, static_cast<uint8_t*>(ws->WorkReal16Order6));
}

SpStatus DspInvReal256I32(const EcWorkspace* ws, int32_t* data, int16_t mode) {
  // Mode 1 scales by 2^8 and any other mode scales by 1. EcEstimateResponse passes 1 when its
  // largest magnitude exceeds 4194302.
  return sp_fft_inv_pk2_i32_ip_sfs(data, ws->SpecReal32Order8, mode == 1 ? 8 : 0,
                                   static_cast<uint8_t*>(ws->WorkReal32Order8));
}

SpStatus DspFir(const int16_t* x, uint16_t count, const int16_t* h, uint16_t taps, int16_t* y) {
  // An empty request succeeds before any pointer is examined.
  if (count == 0) return SP_OK;
  // The statuses each output's dot product would give.
  if (h == nullptr || y == nullptr) return SP_ERR_NULL;
  if (taps == 0) return SP_ERR_SIZE;
  // Holds the wide sums of one pass of at most 32 outputs.
  int64_t v[kFirMax];
  // A count of 70 runs passes of 32, 32 and 6 outputs.
  for (uint32_t i = 0; i < count; i += kFirMax) {
    const uint16_t n = static_cast<uint16_t>(count - i < kFirMax ? count - i : kFirMax);
    // Output i + j reads x[i + j + 1] through x[i + j + taps], so x must hold count + taps
    // samples.
    FxSlidingDotI16(x + i + 1, h, taps, n, v);
    // Each sum is brought to int16 at scale factor 13 by scale_sfs64.
    for (uint32_t j = 0; j < n; ++j) y[i + j] = sp::scale_sfs64<int16_t>(v[j], 13);
  }
  return SP_OK;
}

SpStatus DspFirCrossfade(const int16_t* x, uint16_t count, const int16_t* oldTaps, const int16_t* newTaps,
                         int16_t* scratch, uint16_t taps, int16_t* y) {
  // The blend covers 16 taps and its weight must stay inside int16.
  const uint32_t n = count > kFadeMax ? kFadeMax : count;
  // Only the first t taps take part in each dot product, but all 16 scratch entries are blended.
  const uint16_t t = taps > kFadeMax ? kFadeMax : taps;
  if (n == 0) return SP_OK;
  if (y == nullptr) return SP_ERR_NULL;
  if (t == 0) return SP_ERR_SIZE;
  for (uint32_t i = 0; i < n; ++i) {
    // The weight grows from 0, where only the old taps count, up to 30705. The two weights always
    // sum to 32767.
    const int32_t w = 2047 * static_cast<int32_t>(i);
    // oldTaps, newTaps and scratch must each hold 16 values whatever taps is.
    for (int j = 0; j < kFadeMax; ++j)
      scratch[j] = sp::wrap16((newTaps[j] * w + oldTaps[j] * (32767 - w)) >> 16);
    int64_t v = 0;
    // One output per call, because the taps change for every output.
    FxSlidingDotI16(x + i + 1, scratch, t, 1, &v);
    // The blend followed by >> 16 leaves about half of each tap, since 32767 * tap >> 16 is about
    // tap / 2. Scale factor 12 instead of DspFir's 13 restores the factor of 2.
    y[i] = sp::scale_sfs64<int16_t>(v, 12);
  }
  return SP_OK;
}
