// Stand-ins for baseline implementations that are not written yet.
// Each returns SP_STATUS_NOT_BUILT; a family deletes its rows here when it lands.
#include "sp/core/sp_dispatch.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

#define SP_PLACEHOLDER(row, name, params) \
  extern "C" SpStatus name##_v0 params { return SP_STATUS_NOT_BUILT; }

