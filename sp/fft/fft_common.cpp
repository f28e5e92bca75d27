// Work areas of the float and integer transforms.
#include "sp/core/sp_dispatch.h"
#include "sp/fft/fft_spec.h"

namespace sp::fft {

namespace {
struct BaselineMemory {
  static uint8_t* alloc(int32_t bytes) { return sp_malloc_u8_v0(bytes); }
  static void release(void* p) { sp_free_aligned_v0(p); }
};
}  // namespace

int32_t work_acquire(int32_t work_bytes, uint8_t* given, WorkArea* w) {
  return acquire<BaselineMemory>(work_bytes, given, w);
}

void work_release(WorkArea* w) { release_work<BaselineMemory>(w); }

}  // namespace sp::fft
