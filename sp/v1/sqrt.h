// Processor variants of the square-root family: every member of
// sp/vector/sqrt.h as name_v1 and name_v2, with the baseline's arguments,
// checks and status codes. The dispatched member (sp_sqrt_i16_ip_sfs_v1/_v2,
// row 40) is declared in sp/core/sp_dispatch.h.
#ifndef SP_V1_SQRT_H
#define SP_V1_SQRT_H

#include <emmintrin.h>

#include "sp/sp.h"
#include "sp/v1/variant.h"

SP_BEGIN_DECLS

SP_VARIANT_DECL(SpStatus, sp_sqrt_f32_ip, (float* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_f32, (const float* src, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_f64_ip, (double* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_f64, (const double* src, double* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_cf32_ip, (sp_cf32* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_cf32, (const sp_cf32* src, sp_cf32* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_cf64_ip, (sp_cf64* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_cf64, (const sp_cf64* src, sp_cf64* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_sqrt_i16_sfs, (const int16_t* src, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_ci16_ip_sfs, (sp_ci16* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_ci16_sfs, (const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_u8_ip_sfs, (uint8_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_u8_sfs, (const uint8_t* src, uint8_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_u16_ip_sfs, (uint16_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_u16_sfs, (const uint16_t* src, uint16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_i64_ip_sfs, (int64_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_i64_sfs, (const int64_t* src, int64_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_i32_i16_sfs, (const int32_t* src, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_sqrt_i64_i16_sfs, (const int64_t* src, int16_t* dst, int32_t len, int32_t sf))

// Kernels: unchecked, called with valid arrays and len >= 1 (src may equal
// dst). Those returning int32_t return nonzero when they met a negative
// element. Lane kernels take their elements and constants in registers.

// Signed 16-bit roots. k1 in place, k2 by sf: itself beyond -14..8, else
// the driver k9, which runs one lane kernel over eight elements at a time
// (k3 sf 0, k4 sf 1, k5 sf 2..8, k6 sf -1..-2, k7 sf -3..-14) and the
// partial step k8 over heads and tails of 1 to 7 elements. scale is 4^-sf
// (k5) or 2^-sf (k6, k7) in every lane, sh the shift sf - 1 (k5) or -2 sf.
SP_VARIANT_DECL(int32_t, sp_sqrt_i16_ip_sfs_k1, (int16_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(int32_t, sp_sqrt_i16_ip_sfs_k2, (const int16_t* src, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(__m128i, sp_sqrt_i16_ip_sfs_k3, (__m128i x))
SP_VARIANT_DECL(__m128i, sp_sqrt_i16_ip_sfs_k4, (__m128i x))
SP_VARIANT_DECL(__m128i, sp_sqrt_i16_ip_sfs_k5, (__m128i x, __m128 scale, __m128i sh))
SP_VARIANT_DECL(__m128i, sp_sqrt_i16_ip_sfs_k6, (__m128i x, __m128 scale, __m128i sh))
SP_VARIANT_DECL(__m128i, sp_sqrt_i16_ip_sfs_k7, (__m128i x, __m128 scale, __m128i sh))
SP_VARIANT_DECL(int32_t, sp_sqrt_i16_ip_sfs_k8, (const int16_t* src, int16_t* dst, int32_t n, int32_t sf))
SP_VARIANT_DECL(int32_t, sp_sqrt_i16_ip_sfs_k9, (const int16_t* src, int16_t* dst, int32_t len, int32_t sf))

// Wide sources into 16-bit roots, sf -14..16 (int32) or -14..32 (int64):
// the drivers k1 and their lane kernels, eight sources (two or four vectors)
// into eight packed roots. int32: k2 sf 0, k3 sf 1..16 (f = 2^(-sf-1), sh =
// sf - 1), k4 sf -1..-14 (sh = -2 sf, bound = (2^31 - 1) >> -2 sf). int64:
// k2 sf 0, k3 sf 1..32 (sh = 2 sf, quarter = 4^(sf-1) in 64-bit lanes), k4
// sf -1..-8 and k5 sf -9..-14 (sh, bound as k4 of int32).
SP_VARIANT_DECL(int32_t, sp_sqrt_i32_i16_sfs_k1, (const int32_t* src, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(__m128i, sp_sqrt_i32_i16_sfs_k2, (__m128i a, __m128i b))
SP_VARIANT_DECL(__m128i, sp_sqrt_i32_i16_sfs_k3, (__m128i a, __m128i b, __m128 f, __m128i sh))
SP_VARIANT_DECL(__m128i, sp_sqrt_i32_i16_sfs_k4, (__m128i a, __m128i b, __m128i sh, __m128i bound))
SP_VARIANT_DECL(int32_t, sp_sqrt_i64_i16_sfs_k1, (const int64_t* src, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(__m128i, sp_sqrt_i64_i16_sfs_k2, (__m128i a, __m128i b, __m128i c, __m128i d))
SP_VARIANT_DECL(__m128i, sp_sqrt_i64_i16_sfs_k3,
                (__m128i a, __m128i b, __m128i c, __m128i d, __m128i sh, __m128i quarter))
SP_VARIANT_DECL(__m128i, sp_sqrt_i64_i16_sfs_k4,
                (__m128i a, __m128i b, __m128i c, __m128i d, __m128i sh, __m128i bound))
SP_VARIANT_DECL(__m128i, sp_sqrt_i64_i16_sfs_k5,
                (__m128i a, __m128i b, __m128i c, __m128i d, __m128i sh, __m128i bound))
SP_VARIANT_DECL(int32_t, sp_sqrt_i64_ip_sfs_k1, (const int64_t* src, int64_t* dst, int32_t len, int32_t sf))

// Unsigned roots. The 8-bit kernel takes sf 0..-4 from the variant's own
// tables (sp_sqrt_u8_tables: eight pointers, table m = -sf holding
// min(255, round(sqrt(x) 2^m))) through the lookup loop k1.
SP_VARIANT_DECL(void, sp_sqrt_kernel_u8, (const uint8_t* src, uint8_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_sqrt_kernel_u8_k1, (const uint8_t* src, uint8_t* dst, int32_t len, const uint8_t* table))
SP_VARIANT_DECL(const uint8_t* const*, sp_sqrt_u8_tables, (void))
SP_VARIANT_DECL(void, sp_sqrt_kernel_u16, (const uint16_t* src, uint16_t* dst, int32_t len, int32_t sf))

// Float roots: k1 in place over the kernel k2 (single precision); the
// double kernel k1.
SP_VARIANT_DECL(int32_t, sp_sqrt_f32_ip_k1, (float* srcdst, int32_t len))
SP_VARIANT_DECL(int32_t, sp_sqrt_f32_ip_k2, (const float* src, float* dst, int32_t len))
SP_VARIANT_DECL(int32_t, sp_sqrt_f64_ip_k1, (const double* src, double* dst, int32_t len))

// Complex 16-bit roots. k1 in place, k2 by sf: sf 0 the driver k4 over the
// lane kernel k3; sf above 8 zeros; sf 1..8 and -23..-1 the driver k5 (lane
// kernel k6 at sf 1..8, k8 below 0); sf below -23 the driver k7 over k8.
// The lane kernels take four elements; s = 2^(-2 sf - 1) in both lanes.
SP_VARIANT_DECL(void, sp_sqrt_ci16_ip_sfs_k1, (sp_ci16* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_sqrt_ci16_ip_sfs_k2, (const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(__m128i, sp_sqrt_ci16_ip_sfs_k3, (__m128i z))
SP_VARIANT_DECL(void, sp_sqrt_ci16_ip_sfs_k4, (const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_sqrt_ci16_ip_sfs_k5, (const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(__m128i, sp_sqrt_ci16_ip_sfs_k6, (__m128i z, __m128d s))
SP_VARIANT_DECL(void, sp_sqrt_ci16_ip_sfs_k7, (const sp_ci16* src, sp_ci16* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(__m128i, sp_sqrt_ci16_ip_sfs_k8, (__m128i z, __m128d s))

// Complex float roots: k1 in place over the driver k3, whose lane kernel k2
// takes four elements in two vectors and gives their four real and four
// imaginary parts; the double kernel k1.
typedef struct {
  __m128 re;
  __m128 im;
} SpSqrtCf32Parts;
SP_VARIANT_DECL(void, sp_sqrt_cf32_ip_k1, (sp_cf32* srcdst, int32_t len))
SP_VARIANT_DECL(SpSqrtCf32Parts, sp_sqrt_cf32_ip_k2, (__m128 v0, __m128 v1))
SP_VARIANT_DECL(void, sp_sqrt_cf32_ip_k3, (const sp_cf32* src, sp_cf32* dst, int32_t len))
SP_VARIANT_DECL(void, sp_sqrt_cf64_ip_k1, (const sp_cf64* src, sp_cf64* dst, int32_t len))

SP_END_DECLS

#endif  // SP_V1_SQRT_H
