// Recompiles sp/v1/fft_small.cpp unchanged, with SP_VARIANT set to 2 first.
#define SP_VARIANT 2
#include "sp/v1/fft_small.cpp"
