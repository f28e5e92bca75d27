// Recompiles sp/v1/sine_table.cpp unchanged, with SP_VARIANT defined as 2 beforehand.
#define SP_VARIANT 2
#include "sp/v1/sine_table.cpp"
