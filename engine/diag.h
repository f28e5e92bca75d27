// Diagnostic records: one per processed block while DiagMode is not 0.
#ifndef ENGINE_DIAG_H
#define ENGINE_DIAG_H

#include <cstdint>

#include "engine/kelvra_api.h"

struct EcInstance;

// Appends the block's record at rec->DiagBuffer (never more than capacity
// bytes) and stores its length in *rec->DiagBytes. Returns 0.
int32_t DiagWriteRecord(EcInstance* inst, const EcChannelProcessParams* rec, uint32_t capacity);

#endif  // ENGINE_DIAG_H
