// The baseline's named small-order kernels, from the list every build shares.
#include "sp/fft/fft_small.h"

#define SP_FFT_SMALL_SAME_NAME(name) name

extern "C" {

SP_FFT_SMALL_KERNELS(SP_FFT_SMALL_SAME_NAME, float, sp_cf32, cf32, f32, void)
SP_FFT_SMALL_KERNELS(SP_FFT_SMALL_SAME_NAME, double, sp_cf64, cf64, f64, void)

}  // extern "C"
