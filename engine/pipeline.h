// The block pipeline behind KelvraApiEcChannelProcess: 32-sample rings in and
// out, and the fixed chain of steps run on every completed block.
#ifndef ENGINE_PIPELINE_H
#define ENGINE_PIPELINE_H

#include <cstdint>

#include "engine/kelvra_api.h"

struct EcInstance;

// Runs the chain on the block held in the input rings; rec holds the ring
// pointers, the block's diagnostic byte count and the diagnostic position.
// capacity: diagnostic bytes still free at rec->DiagBuffer.
KelvraStatus EcProcessBlock(EcInstance* inst, const EcChannelProcessParams* rec, uint32_t capacity);

#endif  // ENGINE_PIPELINE_H
