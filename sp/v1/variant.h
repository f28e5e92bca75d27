// What every processor-variant source includes first: its variant number and
// the naming that gives each variant its own symbols.
//
// A family's code is written once, in sp/v1/NAME.cpp, with every exported
// name spelled SPV(name). sp/v1/NAME.cpp compiles it as variant 1
// (name_v1); sp/v2/NAME.cpp defines SP_VARIANT 2 and includes the same file
// (name_v2). Helpers that are not exported go in an unnamed namespace (or
// are static), so the two builds never share a symbol and the linker can
// never hand one variant a copy compiled for the other.
//
// Instruction sets: both variants are compiled with -msse3 (SSE, SSE2,
// SSE3). Variant 2 may use one more instruction, PALIGNR, and only inside a
// function marked SP_SSSE3_FN. No MMX registers, SSE4, AVX or FMA anywhere.
#ifndef SP_V1_VARIANT_H
#define SP_V1_VARIANT_H

#ifndef SP_VARIANT
#define SP_VARIANT 1
#endif

#define SP_VCAT2_(a, b) a##_v##b
#define SP_VCAT2(a, b) SP_VCAT2_(a, b)
// SPV(sp_add_i16_k1) is sp_add_i16_k1_v1 or sp_add_i16_k1_v2.
#define SPV(name) SP_VCAT2(name, SP_VARIANT)

// A function that uses PALIGNR (variant 2 only).
#define SP_SSSE3_FN __attribute__((target("ssse3")))

// Declares name_v1 and name_v2 (headers under sp/v1 declare both variants).
#define SP_VARIANT_DECL(ret, name, params) \
  ret name##_v1 params;                    \
  ret name##_v2 params;

#endif  // SP_V1_VARIANT_H
