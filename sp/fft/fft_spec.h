// Transform spec records of the float transforms, the kind/tag/flag constants
// every transform family shares, and the small size, alignment, work-area and
// release helpers the families (and the processor variants) build on.
#ifndef SP_FFT_FFT_SPEC_H
#define SP_FFT_FFT_SPEC_H

#include <stdint.h>
#include <string.h>

#include "sp/sp.h"

SP_BEGIN_DECLS

/* ---- Kinds (first word of every spec; 0 after release) ---- */
typedef int32_t SpFftKind;
#define SP_FFT_KIND_CI16 1
#define SP_FFT_KIND_SPLIT_I16 2
#define SP_FFT_KIND_REAL_I16 3
#define SP_FFT_KIND_CF32 4
#define SP_FFT_KIND_SPLIT_F32 5
#define SP_FFT_KIND_REAL_F32 6
#define SP_FFT_KIND_CF64 7
#define SP_FFT_KIND_SPLIT_F64 8
#define SP_FFT_KIND_REAL_F64 9
/* Tags of the 32-bit integer specs. */
#define SP_FFT_TAG_CI32 0x4c4d5364
#define SP_FFT_TAG_SPLIT_I32 0x4c4d5365
#define SP_FFT_TAG_REAL_I32 0x4c4d5366
#define SP_FFT_TAG_HALF_I16_I32 0x4c4d5367

/* ---- Flags (sp.h has the first three and the "none" value) ---- */
typedef int32_t SpFftFlag;
#ifndef SP_FFT_NO_DIV
#define SP_FFT_NO_DIV SP_FFT_NODIV_BY_ANY
#endif

#define SP_FFT_ORDER_MIN 0
#define SP_FFT_ORDER_MAX 30

/* ---- Header sizes ---- */
#define SP_FFT_SPEC_F32_HEADER 128
#define SP_FFT_SPEC_F64_HEADER 136
#define SP_FFT_SPEC_I16_HEADER 72
#define SP_FFT_SPEC_I32_HEADER 32

/* Levels of the four-step large-order path that a spec can hold. */
#define SP_FFT_LEVELS 3

/* Single-precision spec (kinds 4, 5, 6): a 128-byte header, 16-byte aligned,
 * zeroed before it is filled. A spec built in a caller's buffer has its tables
 * after the header in that buffer; an init-alloc spec has one block per table. */
struct SpFftSpecF32 {
  int32_t kind;
  int32_t order;
  int32_t fwd_scaled;  /* 1: forward results are multiplied by factor */
  int32_t inv_scaled;  /* 1: inverse results are multiplied by factor */
  float factor;        /* 1/N (flags 1, 2), 1/sqrt(N) (flag 4), 0 (flag 8) */
  int32_t hint;        /* stored, never consulted */
  int32_t work_bytes;  /* work area a transform needs (no alignment slack) */
  int32_t owned;       /* 1 when built by init-alloc */
  int32_t* bitrev;     /* SpBitrevTable of the complex length */
  sp_cf32* twiddles;   /* radix-4 twiddles (direct path, or the large path's leaf) */
  sp_cf32* large;      /* pass twiddles of the blocked large-order method */
  sp_cf32* real_fwd;   /* split-step table of the real kind */
  sp_cf32* real_inv;   /* merge-step table of the real kind */
  sp_cf32* level_kernel[SP_FFT_LEVELS];  /* four-step column twiddles per depth */
  sp_cf32* level_twiddle[SP_FFT_LEVELS]; /* four-step inter-step twiddles per depth */
  int32_t variant;     /* processor variant that built it (tables differ) */
  uint8_t reserved[4];
};

/* Double-precision spec (kinds 7, 8, 9): a 136-byte header, 16-byte aligned,
 * zeroed before it is filled. Kind 8 is kind 7 relabelled. */
struct SpFftSpecF64 {
  int32_t kind;
  int32_t order;
  int32_t fwd_scaled;
  int32_t inv_scaled;
  double factor;       /* 1/N (flags 1, 2), 1/sqrt(N) (flag 4), 0 (flag 8) */
  int32_t hint;
  int32_t work_bytes;
  int32_t owned;
  int32_t pad0;
  int32_t* bitrev;
  sp_cf64* twiddles;   /* radix-4 twiddles (direct path, or the large path's leaf) */
  sp_cf64* large;      /* pass twiddles of the blocked large-order method */
  sp_cf64* real_fwd;
  sp_cf64* real_inv;
  sp_cf64* level_kernel[SP_FFT_LEVELS];
  sp_cf64* level_twiddle[SP_FFT_LEVELS];
  int32_t variant;     /* processor variant that built it (tables differ) */
  uint8_t reserved[4];
};

/* Release of a float spec whose kind was already checked: kind becomes 0 and,
 * when owned, every table block and then the header are freed. */
void sp_fft_spec_release_f32(SpFftSpecF32* spec);
void sp_fft_spec_release_f64(SpFftSpecF64* spec);

SP_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(SpFftSpecF32) == SP_FFT_SPEC_F32_HEADER, "single-precision spec header");
static_assert(sizeof(SpFftSpecF64) == SP_FFT_SPEC_F64_HEADER, "double-precision spec header");

namespace sp::fft {

// Byte counts are worked out in 64 bits; a public query reports them in 32.
inline int64_t round_up16(int64_t n) { return (n + 15) & ~static_cast<int64_t>(15); }
inline int64_t round_down16(int64_t n) { return n & ~static_cast<int64_t>(15); }
inline bool fits_i32(int64_t n) { return n >= 0 && n <= INT32_MAX; }

inline uint8_t* align16(void* p) {
  const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + 15u) & ~static_cast<uintptr_t>(15);
  return reinterpret_cast<uint8_t*>(a);
}
inline bool order_valid(int32_t order) { return order >= SP_FFT_ORDER_MIN && order <= SP_FFT_ORDER_MAX; }
inline bool flag_valid(int32_t flag) { return flag == 1 || flag == 2 || flag == 4 || flag == 8; }

// The work area of one transform call: the caller's pointer rounded up to 16,
// or a block of its own (released by work_release) when the caller passed
// null. No area at all when the spec needs none.
struct WorkArea {
  uint8_t* area;
  uint8_t* own;
};
// SP_OK, or SP_ERR_NO_MEMORY when the own block could not be had.
int32_t work_acquire(int32_t work_bytes, uint8_t* given, WorkArea* w);
void work_release(WorkArea* w);

// The caller's work pointer from its next multiple of 16, or a block of the
// family's own allocation when the caller gave none.
template <typename F>
int32_t acquire(int32_t work_bytes, uint8_t* given, WorkArea* w) {
  w->area = nullptr;
  w->own = nullptr;
  if (work_bytes < 1) return SP_OK;
  if (given != nullptr) {
    w->area = align16(given);
    return SP_OK;
  }
  w->own = F::alloc(work_bytes);
  if (w->own == nullptr) return SP_ERR_NO_MEMORY;
  w->area = w->own;
  return SP_OK;
}

template <typename F>
void release_work(WorkArea* w) {
  F::release(w->own);
  w->own = nullptr;
  w->area = nullptr;
}

}  // namespace sp::fft
#endif

#endif  // SP_FFT_FFT_SPEC_H
