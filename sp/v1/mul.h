/* Processor variants 1 and 2 of the multiplications (sp/vector/mul.h): the
 * same arguments, checks, status codes and results as the baseline, but for
 * a zero from sp_mul_i16_f32 (always +0.0) and the rounding of
 * sp_mulc_f32_i16 and sp_mulc_f32_i16_sfs (see sp/v1/mul.cpp). The
 * three dispatched members (sp_mulc_i32_ip_sfs, sp_mulc_i16_sfs,
 * sp_mul_i16_sfs) are declared in sp/core/sp_dispatch.h. */
#ifndef SP_V1_MUL_H
#define SP_V1_MUL_H

#include "sp/sp.h"
#include "sp/v1/variant.h"

extern "C" {

SP_VARIANT_DECL(SpStatus, sp_mulc_u8_ip_sfs, (uint8_t val, uint8_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mulc_u8_sfs, (const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_u8_ip_sfs, (const uint8_t* src, uint8_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_u8_sfs,
                (const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_u8_i16, (const uint8_t* src1, const uint8_t* src2, int16_t* dst, int32_t len))

/* Their kernels (valid pointers, len >= 1): k1 sf 0, k2 sf 1, k3 sf 2..16;
 * the constant forms' k4 and the element-wise k5 a left shift by n = -sf
 * (1..7); the element-wise k4 sf < -7 (255 where both bytes are non-zero).
 * The constant forms at sf < -7 use sp_addc_u8_ip_sfs_k4, sp_addc_u8_sfs_k4. */
SP_VARIANT_DECL(void, sp_mulc_u8_ip_sfs_k1, (uint8_t val, uint8_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_u8_ip_sfs_k2, (uint8_t val, uint8_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_u8_ip_sfs_k3, (uint8_t val, uint8_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mulc_u8_ip_sfs_k4, (uint8_t val, uint8_t* srcdst, int32_t len, int32_t n))
SP_VARIANT_DECL(void, sp_mulc_u8_sfs_k1, (const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_u8_sfs_k2, (const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_u8_sfs_k3, (const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mulc_u8_sfs_k4, (const uint8_t* src, uint8_t val, uint8_t* dst, int32_t len, int32_t n))
SP_VARIANT_DECL(void, sp_mul_u8_ip_sfs_k1, (const uint8_t* src, uint8_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_u8_ip_sfs_k2, (const uint8_t* src, uint8_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_u8_ip_sfs_k3, (const uint8_t* src, uint8_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mul_u8_ip_sfs_k4, (const uint8_t* src, uint8_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_u8_ip_sfs_k5, (const uint8_t* src, uint8_t* srcdst, int32_t len, int32_t n))
SP_VARIANT_DECL(void, sp_mul_u8_sfs_k1, (const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_u8_sfs_k2, (const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_u8_sfs_k3,
                (const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mul_u8_sfs_k4, (const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_u8_sfs_k5,
                (const uint8_t* src1, const uint8_t* src2, uint8_t* dst, int32_t len, int32_t n))
SP_VARIANT_DECL(void, sp_mul_u8_i16_k1, (const uint8_t* src1, const uint8_t* src2, int16_t* dst, int32_t len))

SP_VARIANT_DECL(SpStatus, sp_mulc_i16_ip, (int16_t val, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_i16_ip_sfs, (int16_t val, int16_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mulc_ci16_ip_sfs, (sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mulc_ci16_sfs, (const sp_ci16* src, sp_ci16 val, sp_ci16* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_i16_ip, (const int16_t* src, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_i16_ip_sfs, (const int16_t* src, int16_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_ci16_ip_sfs, (const sp_ci16* src, sp_ci16* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_i16, (const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_i16_f32, (const int16_t* src1, const int16_t* src2, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_i16_i32_sfs,
                (const int16_t* src1, const int16_t* src2, int32_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_u16_i16_sfs,
                (const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_ci16_sfs,
                (const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len, int32_t sf))

SP_VARIANT_DECL(SpStatus, sp_mulc_i32_sfs, (const int32_t* src, int32_t val, int32_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mulc_ci32_ip_sfs, (sp_ci32 val, sp_ci32* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mulc_ci32_sfs, (const sp_ci32* src, sp_ci32 val, sp_ci32* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_i32_ci32_ip_sfs, (const int32_t* src, sp_ci32* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_i32_ci32_sfs,
                (const int32_t* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_i32_ip_sfs, (const int32_t* src, int32_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_i32_sfs,
                (const int32_t* src1, const int32_t* src2, int32_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_ci32_ip_sfs, (const sp_ci32* src, sp_ci32* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(SpStatus, sp_mul_ci32_sfs,
                (const sp_ci32* src1, const sp_ci32* src2, sp_ci32* dst, int32_t len, int32_t sf))

/* Kernels of sp_mul_i32_ip_sfs and sp_mul_i32_sfs: k1 sf 0, k2 sf -31..-1
 * and 1..62. */
SP_VARIANT_DECL(void, sp_mul_i32_ip_sfs_k1, (const int32_t* src, int32_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_i32_ip_sfs_k2, (const int32_t* src, int32_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mul_i32_sfs_k1, (const int32_t* src1, const int32_t* src2, int32_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_i32_sfs_k2,
                (const int32_t* src1, const int32_t* src2, int32_t* dst, int32_t len, int32_t sf))

SP_VARIANT_DECL(SpStatus, sp_mulc_f32_ip, (float val, float* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_f32, (const float* src, float val, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_cf32_ip, (sp_cf32 val, sp_cf32* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_cf32, (const sp_cf32* src, sp_cf32 val, sp_cf32* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_f32_ip, (const float* src, float* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_f32, (const float* src1, const float* src2, float* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_cf32_ip, (const sp_cf32* src, sp_cf32* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_cf32, (const sp_cf32* src1, const sp_cf32* src2, sp_cf32* dst, int32_t len))

SP_VARIANT_DECL(SpStatus, sp_mulc_f64_ip, (double val, double* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_f64, (const double* src, double val, double* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_cf64_ip, (sp_cf64 val, sp_cf64* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_cf64, (const sp_cf64* src, sp_cf64 val, sp_cf64* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_f64_ip, (const double* src, double* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_f64, (const double* src1, const double* src2, double* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_cf64_ip, (const sp_cf64* src, sp_cf64* srcdst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mul_cf64, (const sp_cf64* src1, const sp_cf64* src2, sp_cf64* dst, int32_t len))

/* The kernels behind the entries above: each serves one case, checks
 * nothing and is called with valid pointers and len >= 1. */

/* int16 products (the kernel's case by scale factor: k1 of sp_mul_i16 sf 0,
 * sfs_k1 sf 1, sfs_k2 sf 2..30, sfs_k3 sf <= -16, sfs_k4 a left shift by s). */
SP_VARIANT_DECL(void, sp_mul_i16_k1, (const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_i16_sfs_k1, (const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_i16_sfs_k2,
                (const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mul_i16_sfs_k3, (const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_i16_sfs_k4,
                (const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t s))
SP_VARIANT_DECL(void, sp_mul_i16_ip_k1, (const int16_t* src, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_i16_ip_sfs_k1, (const int16_t* src, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_i16_ip_sfs_k2, (const int16_t* src, int16_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mul_i16_ip_sfs_k3, (const int16_t* src, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_i16_ip_sfs_k4, (const int16_t* src, int16_t* srcdst, int32_t len, int32_t s))

/* int16 times a constant (sfs_k1 sf 0, k2 sf 1, k3 sf 1..30, k4 sf <= -16,
 * k5 a left shift; in place: ip_k1 sf 0, ip_sfs_k1 sf 2..30, k2 sf 1,
 * k3 sf <= -16, k4 a left shift). */
SP_VARIANT_DECL(void, sp_mulc_i16_sfs_k1, (const int16_t* src, int16_t val, int16_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_i16_sfs_k2, (const int16_t* src, int16_t val, int16_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_i16_sfs_k3, (const int16_t* src, int16_t val, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mulc_i16_sfs_k4, (const int16_t* src, int16_t val, int16_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_i16_sfs_k5, (const int16_t* src, int16_t val, int16_t* dst, int32_t len, int32_t s))
SP_VARIANT_DECL(void, sp_mulc_i16_ip_k1, (int16_t val, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_i16_ip_sfs_k1, (int16_t val, int16_t* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mulc_i16_ip_sfs_k2, (int16_t val, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_i16_ip_sfs_k3, (int16_t val, int16_t* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_i16_ip_sfs_k4, (int16_t val, int16_t* srcdst, int32_t len, int32_t s))

/* Unsigned-by-signed int16 products (k1 sf 0, k2 sf 1, k3 sf 2..31, k4 a
 * left shift by s = 1..14, k5 sf <= -15: the sign alone). */
SP_VARIANT_DECL(void, sp_mul_u16_i16_sfs_k1, (const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_u16_i16_sfs_k2, (const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_u16_i16_sfs_k3,
                (const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mul_u16_i16_sfs_k4,
                (const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t s))
SP_VARIANT_DECL(void, sp_mul_u16_i16_sfs_k5, (const uint16_t* src1, const int16_t* src2, int16_t* dst, int32_t len))

/* Complex int16 times a constant in place, by the constant's imaginary part
 * (other than -32768 | -32768, whose imaginary sum can reach 2^31): k1 | k2
 * sf 0, k5 | k6 sf 1, k3 | k4 sf 2..31, k10 | k9 a left shift by s = 1..15,
 * k7 | k8 sf <= -16. */
SP_VARIANT_DECL(void, sp_mulc_ci16_ip_sfs_k1, (sp_ci16 val, sp_ci16* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_ci16_ip_sfs_k2, (sp_ci16 val, sp_ci16* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_ci16_ip_sfs_k3, (sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mulc_ci16_ip_sfs_k4, (sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mulc_ci16_ip_sfs_k5, (sp_ci16 val, sp_ci16* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_ci16_ip_sfs_k6, (sp_ci16 val, sp_ci16* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_ci16_ip_sfs_k7, (sp_ci16 val, sp_ci16* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_ci16_ip_sfs_k8, (sp_ci16 val, sp_ci16* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_ci16_ip_sfs_k9, (sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t s))
SP_VARIANT_DECL(void, sp_mulc_ci16_ip_sfs_k10, (sp_ci16 val, sp_ci16* srcdst, int32_t len, int32_t s))

/* Complex int16 products (in place: k1 sf 0, k3 sf 1, k2 sf 2..31, k5 a left
 * shift by s = 1..15, k4 sf <= -16; into dst: k2 sf 0, k4 sf 1, k3 sf 2..31,
 * k1 a left shift, k5 sf <= -16). */
SP_VARIANT_DECL(void, sp_mul_ci16_ip_sfs_k1, (const sp_ci16* src, sp_ci16* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_ci16_ip_sfs_k2, (const sp_ci16* src, sp_ci16* srcdst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mul_ci16_ip_sfs_k3, (const sp_ci16* src, sp_ci16* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_ci16_ip_sfs_k4, (const sp_ci16* src, sp_ci16* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_ci16_ip_sfs_k5, (const sp_ci16* src, sp_ci16* srcdst, int32_t len, int32_t s))
SP_VARIANT_DECL(void, sp_mul_ci16_sfs_k1,
                (const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len, int32_t s))
SP_VARIANT_DECL(void, sp_mul_ci16_sfs_k2, (const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_ci16_sfs_k3,
                (const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mul_ci16_sfs_k4, (const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_ci16_sfs_k5, (const sp_ci16* src1, const sp_ci16* src2, sp_ci16* dst, int32_t len))

/* int16 products at full width (k1 sf 0, k2 sf 1, k3 sf 2..30). */
SP_VARIANT_DECL(void, sp_mul_i16_i32_sfs_k1, (const int16_t* src1, const int16_t* src2, int32_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_i16_i32_sfs_k2, (const int16_t* src1, const int16_t* src2, int32_t* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_i16_i32_sfs_k3,
                (const int16_t* src1, const int16_t* src2, int32_t* dst, int32_t len, int32_t sf))
SP_VARIANT_DECL(void, sp_mul_i16_f32_k1, (const int16_t* src1, const int16_t* src2, float* dst, int32_t len))

/* Floating point (the complex float products: variant 2 has its own). */
SP_VARIANT_DECL(void, sp_mulc_f32_ip_k1, (float* srcdst, int32_t len, float val))
SP_VARIANT_DECL(void, sp_mulc_f32_k1, (const float* src, float* dst, int32_t len, float val))
SP_VARIANT_DECL(void, sp_mulc_cf32_ip_k1, (sp_cf32* srcdst, int32_t len, sp_cf32 val))
SP_VARIANT_DECL(void, sp_mulc_cf32_k1, (const sp_cf32* src, sp_cf32* dst, int32_t len, sp_cf32 val))
SP_VARIANT_DECL(void, sp_mul_f32_ip_k1, (const float* src, float* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_f32_k1, (const float* src1, const float* src2, float* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_cf32_ip_k1, (const sp_cf32* src, sp_cf32* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_cf32_k1, (const sp_cf32* src1, const sp_cf32* src2, sp_cf32* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mulc_f64_ip_k1, (double* srcdst, int32_t len, double val))
SP_VARIANT_DECL(void, sp_mulc_f64_k1, (const double* src, double* dst, int32_t len, double val))
SP_VARIANT_DECL(void, sp_mulc_cf64_ip_k1, (sp_cf64* srcdst, int32_t len, sp_cf64 val))
SP_VARIANT_DECL(void, sp_mulc_cf64_k1, (const sp_cf64* src, sp_cf64* dst, int32_t len, sp_cf64 val))
SP_VARIANT_DECL(void, sp_mul_f64_ip_k1, (const double* src, double* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_f64_k1, (const double* src1, const double* src2, double* dst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_cf64_ip_k1, (const sp_cf64* src, sp_cf64* srcdst, int32_t len))
SP_VARIANT_DECL(void, sp_mul_cf64_k1, (const sp_cf64* src1, const sp_cf64* src2, sp_cf64* dst, int32_t len))

SP_VARIANT_DECL(SpStatus, sp_mulc_f32_i16, (const float* src, float val, int16_t* dst, int32_t len))
SP_VARIANT_DECL(SpStatus, sp_mulc_f32_i16_sfs, (const float* src, float val, int16_t* dst, int32_t len, int32_t sf))
/* Their kernels, one each (every sf goes to the scaled one). */
SP_VARIANT_DECL(void, sp_mulc_f32_i16_k1, (const float* src, int16_t* dst, int32_t len, float val))
SP_VARIANT_DECL(void, sp_mulc_f32_i16_sfs_k1, (const float* src, int16_t* dst, int32_t len, int32_t sf, float val))

}  // extern "C"

#endif /* SP_V1_MUL_H */
