// The dispatch table and the 51 public entries.
//
// An entry loads the variant index, loads the row's address for that column
// and tail-calls it with its arguments untouched: at -O2 each entry compiles
// to two loads and an indirect jump.
#include "sp/core/sp_dispatch.h"
#include "sp/core/sp_variant_rows.h"

std::atomic<int32_t> sp_variant_index{0};

extern "C" {

// Columns 1 and 2 hold a row's processor variants once sp_variant_rows.h
// switches the row on, the baseline until then.
#define SP_COLUMN_0(name, v) reinterpret_cast<SpFnPtr>(&name##_v0)
#define SP_COLUMN_1(name, v) reinterpret_cast<SpFnPtr>(&name##_v##v)
#define SP_COLUMN_(flag, name, v) SP_COLUMN_##flag(name, v)
#define SP_COLUMN(flag, name, v) SP_COLUMN_(flag, name, v)
#define SP_TABLE_ROW(row, ret, name, params, args)                                   \
  {{reinterpret_cast<SpFnPtr>(&name##_v0), SP_COLUMN(SP_ROW_VARIANTS_##row, name, 1), \
    SP_COLUMN(SP_ROW_VARIANTS_##row, name, 2)}},
const SpDispatchRow sp_dispatch_table[SP_DISPATCH_ROWS] = {SP_DISPATCH_LIST(SP_TABLE_ROW)};
#undef SP_TABLE_ROW
#undef SP_COLUMN
#undef SP_COLUMN_
#undef SP_COLUMN_1
#undef SP_COLUMN_0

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
