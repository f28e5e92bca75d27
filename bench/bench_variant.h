// Runs a benchmark body on a chosen processor variant: the detection
// override makes every engine initialisation in its scope select that
// variant (and build its transform specs with it), as on such a processor.
#ifndef BENCH_BENCH_VARIANT_H
#define BENCH_BENCH_VARIANT_H

#include <cstdint>
#include <string>

#include "sp/core/sp_cpu.h"
#include "sp/sp.h"

namespace bv {

// A processor code that selects variant v (0, 1 or 2).
inline SpCpuType code_for_variant(int64_t v) {
  return v == 2 ? SP_CPU_SSSE3 : v == 1 ? SP_CPU_X64 : SP_CPU_X64_OTHER;
}

struct ForcedVariant {
  explicit ForcedVariant(int64_t v) {
    sp_cpu_set_override(code_for_variant(v));
    sp_select_variant();
  }
  ~ForcedVariant() {
    sp_cpu_set_override(SP_CPU_DEFAULT);
    sp_select_variant();
  }
  ForcedVariant(const ForcedVariant&) = delete;
  ForcedVariant& operator=(const ForcedVariant&) = delete;
};

inline std::string label(int64_t v) { return "variant " + std::to_string(v); }

}  // namespace bv

#endif  // BENCH_BENCH_VARIANT_H
