// Work areas of the float and integer transforms.
#include "sp/core/sp_dispatch.h"
#include "sp/fft/fft_spec.h"

namespace sp::fft {

int32_t work_acquire(int32_t work_bytes, uint8_t* given, WorkArea* w) {
  w->area = nullptr;
  w->own = nullptr;
  if (work_bytes < 1) return SP_OK;
  if (given != nullptr) {
    w->area = align16(given);
    return SP_OK;
  }
  w->own = sp_malloc_u8_v0(work_bytes);
  if (w->own == nullptr) return SP_ERR_NO_MEMORY;
  w->area = w->own;
  return SP_OK;
}

void work_release(WorkArea* w) {
  if (w->own != nullptr) sp_free_aligned_v0(w->own);
  w->own = nullptr;
  w->area = nullptr;
}

}  // namespace sp::fft
