#include "sp/v1/variant.h"
// Small-order kernels of the processor variants: the shared list of
// sp/fft/fft_small.h under this variant's names, and its tables of them.
#include "sp/v1/fft_small.h"

namespace {

// Keeps this variant's instantiations of the shared templates apart.
struct Tag {};

}  // namespace

extern "C" {

SP_FFT_SMALL_KERNELS(SPV, float, sp_cf32, cf32, f32, Tag)
SP_FFT_SMALL_KERNELS(SPV, double, sp_cf64, cf64, f64, Tag)

const SpFftSmallEntry32 SPV(SpFftSmallKernels32)[48] = SP_FFT_SMALL_NAMED_TABLE(SPV, cf32, f32);
const SpFftSmallEntry64 SPV(SpFftSmallKernels64)[48] = SP_FFT_SMALL_NAMED_TABLE(SPV, cf64, f64);

}  // extern "C"
