// Pure halves of processor detection, so every branch can be tested with
// synthetic records.
#ifndef SP_CORE_SP_CPU_H
#define SP_CORE_SP_CPU_H

#include "sp/sp.h"

extern "C" {
// The processor code for what cpuid reported; reads only sse, sse2, sse3,
// long_mode and ssse3 of info.
SpCpuType sp_cpu_code_from_info(const SpCpuInfo* info, int32_t cpuid_available, int32_t genuine_vendor);
// The variant a detected code selects (0x20 -> 1, 0x21/0x22 -> 2, else 0).
SpVariant sp_variant_for_code(SpCpuType code);
// The flag layout of sp_fp_control from an x87 control word, and back.
uint32_t sp_fp_flags_from_cw(uint32_t cw);
uint32_t sp_fp_cw_from_flags(uint32_t flags);

// Test and benchmark seam: while a code is set, sp_cpu_detect answers it
// instead of asking the processor, so sp_select_variant (and every engine
// initialisation) picks that code's variant. SP_CPU_DEFAULT removes the
// override. Only a test or benchmark sets it, before any channel starts.
void sp_cpu_set_override(SpCpuType code);
}

#endif  // SP_CORE_SP_CPU_H
