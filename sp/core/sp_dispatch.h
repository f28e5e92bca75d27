// Dispatch table, variant index and the names of every implementation behind
// the 51 public entries. Internal to the library.
#ifndef SP_CORE_SP_DISPATCH_H
#define SP_CORE_SP_DISPATCH_H

#include <atomic>

#include "sp/sp.h"

extern "C" {

// Every implementation of a row: name_v0 (baseline), name_v1, name_v2.
#define SP_DECLARE_IMPLS(row, ret, name, params, args) \
  ret name##_v0 params;                                \
  ret name##_v1 params;                                \
  ret name##_v2 params;
SP_DISPATCH_LIST(SP_DECLARE_IMPLS)
#undef SP_DECLARE_IMPLS

typedef void (*SpFnPtr)(void);

// Three implementation addresses of one public entry: variants 0, 1, 2.
typedef struct SpDispatchRow {
  SpFnPtr impl[3];
} SpDispatchRow;

extern const SpDispatchRow sp_dispatch_table[SP_DISPATCH_ROWS];

}  // extern "C"

// The process-wide variant index. Every channel thread's engine
// initialisation writes it (always with the same value), so it is a relaxed
// atomic: the same single load and store as a plain int, without a data race.
extern std::atomic<int32_t> sp_variant_index;

#endif  // SP_CORE_SP_DISPATCH_H
