/* Public interface of the signal-processing primitive library.
 *
 * Status codes, element types, the processor runtime, aligned memory and the
 * 51 dispatched entries. Every entry forwards to the implementation of the
 * variant the process selected (baseline, variant 1 or variant 2); all three
 * take the same arguments, check them in the same order and return the same
 * codes. Callable from C. */
#ifndef SP_SP_H
#define SP_SP_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define SP_BEGIN_DECLS extern "C" {
#define SP_END_DECLS }
#else
#define SP_BEGIN_DECLS
#define SP_END_DECLS
#endif

SP_BEGIN_DECLS

/* ---- Status codes: 0 success, negative errors, positive warnings. ---- */
typedef int32_t SpStatus;

#define SP_OK 0
#define SP_WARN_SQRT_NEGATIVE 3  /* a square root met a negative input */
#define SP_WARN_OTHER_VENDOR 20  /* variant set, but no cpuid or another vendor */
#define SP_ERR_CPU_CODE 21       /* positive, yet it means "refused": sp_set_variant
                                    did not know the code and changed nothing */
#define SP_ERR_SIZE (-6)         /* a length below 1 */
#define SP_ERR_NULL (-8)         /* a null pointer argument */
#define SP_ERR_NO_MEMORY (-9)    /* an allocation failed */
#define SP_ERR_FFT_ORDER (-15)   /* transform order outside 0..30 */
#define SP_ERR_FFT_FLAG (-16)    /* scaling flag other than 1, 2, 4, 8 */
#define SP_ERR_SPEC_KIND (-17)   /* a transform spec of another kind */
#define SP_ERR_SHIFT (-32)       /* a negative shift count */

/* ---- Element types ---- */
typedef uint16_t sp_f16; /* half-precision bit pattern */
typedef struct { int8_t re, im; } sp_ci8;
typedef struct { int16_t re, im; } sp_ci16;
typedef struct { int32_t re, im; } sp_ci32;
typedef struct { int64_t re, im; } sp_ci64;
typedef struct { float re, im; } sp_cf32;
typedef struct { double re, im; } sp_cf64;

typedef int32_t SpScaleFactor;
typedef int32_t SpAlgHint;
#define SP_HINT_NONE 0
#define SP_HINT_FAST 1
#define SP_HINT_ACCURATE 2

typedef int32_t SpRoundMode;
#define SP_RND_ZERO 0
#define SP_RND_NEAR 1

/* Transform scaling flags. */
#define SP_FFT_DIV_FWD_BY_N 1
#define SP_FFT_DIV_INV_BY_N 2
#define SP_FFT_DIV_BY_SQRTN 4
#define SP_FFT_NODIV_BY_ANY 8

/* Opaque transform specs; their layouts live in sp/fft. A spec records the
 * processor variant it was made under and is used with that variant only:
 * after a change of variant every transform, work-size query and release
 * refuses it with SP_ERR_SPEC_KIND (the variants lay out their tables
 * differently), so specs are made after the variant is selected. */
typedef struct SpFftSpecI16 SpFftSpecI16;
typedef struct SpFftSpecI32 SpFftSpecI32;
typedef struct SpFftSpecF32 SpFftSpecF32;
typedef struct SpFftSpecF64 SpFftSpecF64;

/* ---- Processor detection and variant selection ---- */
typedef int32_t SpVariant;
#define SP_VARIANT_BASELINE 0
#define SP_VARIANT_SSE3 1
#define SP_VARIANT_SSSE3 2

typedef int32_t SpCpuType;
#define SP_CPU_NONE 0
#define SP_CPU_X64 0x20
#define SP_CPU_SSSE3 0x21
#define SP_CPU_SSSE3_ALT 0x22
#define SP_CPU_X86_SSE 0x40
#define SP_CPU_X86_SSE2 0x41
#define SP_CPU_X86_SSE3 0x42
#define SP_CPU_X64_OTHER 0x43
#define SP_CPU_DEFAULT (-1)

typedef struct SpCpuInfo {
  int32_t family;
  int32_t stepping;
  int32_t model;
  int32_t features;
  int32_t cache_desc_eax;
  int32_t cache_desc_edx;
  int32_t mmx;
  int32_t sse;
  int32_t sse2;
  int32_t htt;
  int32_t sse3;
  int32_t long_mode;
  int32_t ssse3;
  int32_t cores;
} SpCpuInfo;

SpCpuType sp_cpu_detect(void);
SpStatus sp_select_variant(void);
/* Returns 0, or SP_ERR_CPU_CODE (+21) when the code is refused; the index is
 * then unchanged. */
SpStatus sp_set_variant(SpCpuType code);
/* The variant index every dispatch entry reads (0, 1 or 2). */
SpVariant sp_get_variant(void);

int32_t sp_cpuid_available(void);
int32_t sp_cpuid_leaf0(void);
int32_t sp_cpu_has_tsc(void);
int32_t sp_cpu_has_mmx(void);
int32_t sp_cpu_has_sse(void);
int32_t sp_cpu_has_sse2(void);
int32_t sp_cpu_has_htt(void);
int32_t sp_cpu_has_sse3(void);
int32_t sp_cpu_has_ssse3(void);
int32_t sp_cpu_has_long_mode(void);
int32_t sp_cpu_cores_leaf4(void);
int32_t sp_cpu_cores(void);
void sp_cpu_info_read(SpCpuInfo* info);
int32_t sp_cpu_is_genuine_vendor(void);
uint64_t sp_rdtsc(void);
uint64_t sp_cpu_clocks(void);
uint32_t sp_mxcsr_read(void);
uint32_t sp_mxcsr_set_default(void);
uint32_t sp_mxcsr_update(uint32_t value, uint32_t mask);
uint32_t sp_mxcsr_set_rounding(uint32_t bits);
void sp_mxcsr_load(uint32_t value);
int32_t sp_cpu_has_daz(void);
uint32_t sp_x87_cw_update(uint32_t value, uint32_t mask);
uint32_t sp_x87_cw_update_if_changed(uint32_t value, uint32_t mask);
void sp_x87_cw_load(uint32_t value);
uint32_t sp_x87_cw_zero(void);
uint32_t sp_x87_sw_read(void);
uint32_t sp_x87_sw_read_clear(void);
uint32_t sp_fp_control(uint32_t value, uint32_t mask);
uint32_t sp_fp_status(void);
uint32_t sp_fp_status_clear(void);
int32_t sp_isnan_f64(double x);
int32_t sp_isfinite_f64(double x);
double sp_fabs_f64(double x);
int32_t sp_cpu_cache_lookup(const int32_t* table);
int32_t sp_rt_return_one(void);
int32_t sp_rt_set_one(int32_t* p);

/* ---- Aligned memory: 32-byte aligned; release only with sp_free or
 * sp_free_aligned, whichever allocator made the block. ---- */
void* sp_malloc(int32_t n);
void sp_free(void* p);
int8_t* sp_malloc_i8(int32_t n);
uint16_t* sp_malloc_u16(int32_t n);
int16_t* sp_malloc_i16(int32_t n);
sp_ci8* sp_malloc_ci8(int32_t n);
uint32_t* sp_malloc_u32(int32_t n);
int32_t* sp_malloc_i32(int32_t n);
float* sp_malloc_f32(int32_t n);
sp_ci16* sp_malloc_ci16(int32_t n);
int64_t* sp_malloc_i64(int32_t n);
double* sp_malloc_f64(int32_t n);
sp_ci32* sp_malloc_ci32(int32_t n);
sp_cf32* sp_malloc_cf32(int32_t n);
sp_ci64* sp_malloc_ci64(int32_t n);
sp_cf64* sp_malloc_cf64(int32_t n);

/* ---- The 51 dispatched entries, in dispatch-table row order. ---- */
#define SP_DISPATCH_ROWS 51

/* X-macro of the rows: X(row, return type, name, parameter list, argument list).
 * The dispatch table, the entries and the implementation declarations are all
 * generated from this one list. */
#define SP_DISPATCH_LIST(X) \
  X(0, SpStatus, sp_dot_i16_i32_i32_sfs, (const int16_t* src_i16, const int32_t* src_i32, int32_t len, int32_t* out, int32_t sf), (src_i16, src_i32, len, out, sf)) \
  X(1, SpStatus, sp_add_i32_ip_sfs, (const int32_t* src, int32_t* srcdst, int32_t len, int32_t sf), (src, srcdst, len, sf)) \
  X(2, SpStatus, sp_fft_free_real_i16, (SpFftSpecI16* spec), (spec)) \
  X(3, SpStatus, sp_min_i16, (const int16_t* src, int32_t len, int16_t* out_min), (src, len, out_min)) \
  X(4, SpStatus, sp_rshift_i32, (const int32_t* src, int32_t sh, int32_t* dst, int32_t len), (src, sh, dst, len)) \
  X(5, SpStatus, sp_min_every_i16_ip, (const int16_t* src, int16_t* srcdst, int32_t len), (src, srcdst, len)) \
  X(6, SpStatus, sp_max_i16, (const int16_t* src, int32_t len, int16_t* out_max), (src, len, out_max)) \
  X(7, SpStatus, sp_fft_init_alloc_real_i32, (SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint), (out_spec, order, flag, hint)) \
  X(8, SpStatus, sp_mulc_i32_ip_sfs, (int32_t val, int32_t* srcdst, int32_t len, int32_t sf), (val, srcdst, len, sf)) \
  X(9, SpStatus, sp_zero_i16, (int16_t* dst, int32_t len), (dst, len)) \
  X(10, SpStatus, sp_fft_init_alloc_split_i16, (SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint), (out_spec, order, flag, hint)) \
  X(11, SpStatus, sp_max_abs_i16, (const int16_t* src, int32_t len, int16_t* out), (src, len, out)) \
  X(12, SpStatus, sp_fft_fwd_pk2_i16_ip_sfs, (int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work), (srcdst, spec, sf, work)) \
  X(13, SpStatus, sp_zero_i32, (int32_t* dst, int32_t len), (dst, len)) \
  X(14, SpStatus, sp_sum_i16_i32_sfs, (const int16_t* src, int32_t len, int32_t* out, int32_t sf), (src, len, out, sf)) \
  X(15, SpStatus, sp_fft_inv_pk2_i16_ip_sfs, (int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work), (srcdst, spec, sf, work)) \
  X(16, SpStatus, sp_fft_init_alloc_real_i16, (SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint), (out_spec, order, flag, hint)) \
  X(17, SpStatus, sp_fft_get_bufsize_split_i16, (const SpFftSpecI16* spec, int32_t* out_size), (spec, out_size)) \
  X(18, SpStatus, sp_norm_l2sqr_i16_i64_sfs, (const int16_t* src, int32_t len, int64_t* out, int32_t sf), (src, len, out, sf)) \
  X(19, SpStatus, sp_zero_u8, (uint8_t* dst, int32_t len), (dst, len)) \
  X(20, SpStatus, sp_rshift_i16_ip, (int32_t sh, int16_t* srcdst, int32_t len), (sh, srcdst, len)) \
  X(21, SpStatus, sp_fft_free_split_i16, (SpFftSpecI16* spec), (spec)) \
  X(22, SpStatus, sp_rshift_i16, (const int16_t* src, int32_t sh, int16_t* dst, int32_t len), (src, sh, dst, len)) \
  X(23, void, sp_free_aligned, (void* ptr), (ptr)) \
  X(24, SpStatus, sp_dot_i16_sfs, (const int16_t* src1, const int16_t* src2, int32_t len, int16_t* out, int32_t sf), (src1, src2, len, out, sf)) \
  X(25, SpStatus, sp_mulc_i16_sfs, (const int16_t* src, int16_t val, int16_t* dst, int32_t len, int32_t sf), (src, val, dst, len, sf)) \
  X(26, SpStatus, sp_fft_get_bufsize_real_i32, (const SpFftSpecI32* spec, int32_t* out_size), (spec, out_size)) \
  X(27, SpStatus, sp_copy_i16, (const int16_t* src, int16_t* dst, int32_t len), (src, dst, len)) \
  X(28, SpStatus, sp_copy_i32, (const int32_t* src, int32_t* dst, int32_t len), (src, dst, len)) \
  X(29, SpStatus, sp_fft_free_split_i32, (SpFftSpecI32* spec), (spec)) \
  X(30, SpStatus, sp_fft_get_bufsize_real_i16, (const SpFftSpecI16* spec, int32_t* out_size), (spec, out_size)) \
  X(31, SpStatus, sp_set_i16, (int16_t val, int16_t* dst, int32_t len), (val, dst, len)) \
  X(32, SpStatus, sp_add_i16_ip, (const int16_t* src, int16_t* srcdst, int32_t len), (src, srcdst, len)) \
  X(33, SpStatus, sp_dot_i32_sfs, (const int32_t* src1, const int32_t* src2, int32_t len, int32_t* out, int32_t sf), (src1, src2, len, out, sf)) \
  X(34, SpStatus, sp_sum_i32_sfs, (const int32_t* src, int32_t len, int32_t* out, int32_t sf), (src, len, out, sf)) \
  X(35, SpStatus, sp_fft_inv_pk2_i32_ip_sfs, (int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work), (srcdst, spec, sf, work)) \
  X(36, SpStatus, sp_max_abs_i32, (const int32_t* src, int32_t len, int32_t* out), (src, len, out)) \
  X(37, SpStatus, sp_lshift_i16_ip, (int32_t sh, int16_t* srcdst, int32_t len), (sh, srcdst, len)) \
  X(38, SpStatus, sp_rshift_i32_ip, (int32_t sh, int32_t* srcdst, int32_t len), (sh, srcdst, len)) \
  X(39, SpStatus, sp_lshift_i16, (const int16_t* src, int32_t sh, int16_t* dst, int32_t len), (src, sh, dst, len)) \
  X(40, SpStatus, sp_sqrt_i16_ip_sfs, (int16_t* srcdst, int32_t len, int32_t sf), (srcdst, len, sf)) \
  X(41, uint8_t*, sp_malloc_u8, (int32_t len), (len)) \
  X(42, SpStatus, sp_max_index_i32, (const int32_t* src, int32_t len, int32_t* out_max, int32_t* out_index), (src, len, out_max, out_index)) \
  X(43, SpStatus, sp_fft_free_real_i32, (SpFftSpecI32* spec), (spec)) \
  X(44, SpStatus, sp_dot_i16_i32_sfs, (const int16_t* src1, const int16_t* src2, int32_t len, int32_t* out, int32_t sf), (src1, src2, len, out, sf)) \
  X(45, SpStatus, sp_fft_get_bufsize_split_i32, (const SpFftSpecI32* spec, int32_t* out_size), (spec, out_size)) \
  X(46, SpStatus, sp_lshift_i32_ip, (int32_t sh, int32_t* srcdst, int32_t len), (sh, srcdst, len)) \
  X(47, SpStatus, sp_max_i32, (const int32_t* src, int32_t len, int32_t* out_max), (src, len, out_max)) \
  X(48, SpStatus, sp_mul_i16_sfs, (const int16_t* src1, const int16_t* src2, int16_t* dst, int32_t len, int32_t sf), (src1, src2, dst, len, sf)) \
  X(49, SpStatus, sp_dot_i16_i64, (const int16_t* src1, const int16_t* src2, int32_t len, int64_t* out), (src1, src2, len, out)) \
  X(50, SpStatus, sp_fft_init_alloc_split_i32, (SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint), (out_spec, order, flag, hint))

#define SP_DECLARE_ENTRY(row, ret, name, params, args) ret name params;
SP_DISPATCH_LIST(SP_DECLARE_ENTRY)
#undef SP_DECLARE_ENTRY

SP_END_DECLS

#endif /* SP_SP_H */
