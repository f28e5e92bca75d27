// Spec records of the 16-bit and 32-bit integer transforms and the internal
// size and release helpers both families (and the processor variants) use.
#ifndef SP_FFT_FFT_INT_SPEC_H
#define SP_FFT_FFT_INT_SPEC_H

#include <stdint.h>

#include "sp/fft/fft_spec.h"
#include "sp/sp.h"

SP_BEGIN_DECLS

/* 16-bit spec (kinds 1 complex, 2 split, 3 real): a 72-byte header. On the
 * integer path the bit-reversal table follows the header directly and each
 * further table starts on the next 16-byte boundary; on the float path the
 * embedded single-precision spec starts at offset 80. */
struct SpFftSpecI16 {
  int32_t kind;        /* 1, 2 or 3; 0 after release */
  int32_t order;       /* 0..30 */
  int32_t fwd_shift;   /* integer path: right shift after a forward transform */
  int32_t inv_shift;   /* integer path: right shift after an inverse transform */
  int32_t odd_order;   /* 1: flag 4 with an odd order, extra 1/sqrt(2) both ways */
  int32_t hint;        /* as given at construction */
  int32_t work_bytes;  /* work area a transform needs (no alignment slack) */
  int32_t float_path;  /* 1: computes through the embedded spec */
  int32_t owned;       /* 1: built by init-alloc, owns its single block */
  int32_t variant;     /* processor variant that built it (tables differ) */
  int32_t* bitrev;     /* SpBitrevTable of the complex length (integer path) */
  int16_t* twiddles;   /* Q14 twiddles of the complex length (integer path) */
  int16_t* real_split; /* Q14 twiddles of the real split and merge (kind 3) */
  SpFftSpecF32* embedded; /* float path */
};

/* 32-bit spec (the four tags): a 32-byte header followed in the same block by
 * the embedded spec that does the arithmetic; the embedded spec owns nothing. */
struct SpFftSpecI32 {
  int32_t tag;        /* one of SP_FFT_TAG_*; 0 after release */
  int32_t order;      /* 0..30 */
  int32_t hint;       /* stored, never consulted */
  int32_t work_bytes; /* embedded work query plus the conversion area */
  int32_t owned;      /* 1: built by init-alloc */
  int32_t variant;    /* processor variant that built it (tables differ) */
  union {
    SpFftSpecF64* f64; /* tags CI32, SPLIT_I32, REAL_I32 */
    SpFftSpecF32* f32; /* tag HALF_I16_I32 */
  } embedded;
};

/* Internal sizes of a kind (flag not read): table bytes (what follows the
 * header), construction scratch bytes and transform work bytes, none of them
 * with alignment slack. -15 for a bad order, -8 for a null out pointer, -9
 * when a size does not fit in 32 bits. */
SpStatus sp_fft_sizes_complex_i16(int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes);
SpStatus sp_fft_sizes_real_i16(int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes,
                               int32_t* init_bytes, int32_t* work_bytes);
SpStatus sp_fft_sizes_complex_i32(int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes);
SpStatus sp_fft_sizes_real_i32(int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes,
                               int32_t* init_bytes, int32_t* work_bytes);
SpStatus sp_fft_sizes_half_i16_i32(int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes,
                                   int32_t* init_bytes, int32_t* work_bytes);

/* Release of a spec whose kind or tag was already checked: the kind or tag
 * becomes 0 and an owned block is freed. */
void sp_fft_spec_release_i16(SpFftSpecI16* spec);
void sp_fft_spec_release_i32(SpFftSpecI32* spec);

SP_END_DECLS

#ifdef __cplusplus
static_assert(sizeof(SpFftSpecI16) == SP_FFT_SPEC_I16_HEADER, "16-bit spec header");
static_assert(sizeof(SpFftSpecI32) == SP_FFT_SPEC_I32_HEADER, "32-bit spec header");
#endif

#endif  // SP_FFT_FFT_INT_SPEC_H
