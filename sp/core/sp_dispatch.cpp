// The dispatch table and the 51 public entries.
//
// An entry loads the variant index, loads the row's address for that column
// and tail-calls it with its arguments untouched: at -O2 each entry compiles
// to two loads and an indirect jump.
#include "sp/core/sp_dispatch.h"

std::atomic<int32_t> sp_variant_index{0};

extern "C" {

// Columns 1 and 2 hold the baseline until the processor variants exist.
#define SP_TABLE_ROW(row, ret, name, params, args) \
  {{reinterpret_cast<SpFnPtr>(&name##_v0), reinterpret_cast<SpFnPtr>(&name##_v0), \
    reinterpret_cast<SpFnPtr>(&name##_v0)}},
const SpDispatchRow sp_dispatch_table[SP_DISPATCH_ROWS] = {SP_DISPATCH_LIST(SP_TABLE_ROW)};
#undef SP_TABLE_ROW

#define SP_DEFINE_ENTRY(row, ret, name, params, args)                                    \
  ret name params {                                                                      \
    using Fn = ret(*) params;                                                            \
    const int32_t v = sp_variant_index.load(std::memory_order_relaxed);                  \
    return reinterpret_cast<Fn>(sp_dispatch_table[row].impl[v]) args;                    \
  }
SP_DISPATCH_LIST(SP_DEFINE_ENTRY)
#undef SP_DEFINE_ENTRY

SpVariant sp_get_variant(void) { return sp_variant_index.load(std::memory_order_relaxed); }

}  // extern "C"
