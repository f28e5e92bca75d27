// Diagnostic records. Not written yet: a block writes no record (0 bytes).
#include "engine/diag.h"

int32_t DiagWriteRecord(EcInstance*, const EcChannelProcessParams* rec, uint32_t) {
  *rec->DiagBytes = 0;
  return 0;
}
