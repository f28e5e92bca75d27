// The swap-pair bit-reversal members under variants 0, 1 and 2, in place and
// copying, with 4- and 8-byte elements, at orders 3 (the variants' largest
// integer-path transform), 8 (the baseline's) and 16. Arg "v" picks the
// variant.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sp/fft/bitrev.h"
#include "sp/v1/bitrev.h"

namespace {

using Inplace = void (*)(void*, int32_t, const int32_t*);
using Copy = void (*)(const void*, void*, int32_t, const int32_t*);

struct Members {
  uint8_t* (*init)(int32_t, void*);
  Inplace inplace_e4, inplace_e8;
  Copy copy_e4, copy_e8;
};
const Members kMembers[3] = {
    {sp_bitrev_table_init, sp_bitrev_inplace_e4, sp_bitrev_inplace_e8, sp_bitrev_copy_e4, sp_bitrev_copy_e8},
    {sp_bitrev_table_init_v1, sp_bitrev_inplace_e4_v1, sp_bitrev_inplace_e8_v1, sp_bitrev_copy_e4_v1,
     sp_bitrev_copy_e8_v1},
    {sp_bitrev_table_init_v2, sp_bitrev_inplace_e4_v2, sp_bitrev_inplace_e8_v2, sp_bitrev_copy_e4_v2,
     sp_bitrev_copy_e8_v2},
};

// Args: order, element bytes (4 or 8), copy (0 in place, 1 copy), variant.
void BM_SwapPairBitrev(benchmark::State& state) {
  const auto order = static_cast<int32_t>(state.range(0));
  const auto elem = static_cast<size_t>(state.range(1));
  const bool copy = state.range(2) != 0;
  const Members& m = kMembers[state.range(3)];
  const int32_t n = int32_t{1} << order;
  std::vector<int32_t> table(static_cast<size_t>(n) / 4 + 8);
  m.init(order, table.data());
  // 16-byte aligned arrays, as the 16-bit transforms' work areas are.
  std::vector<uint64_t> src(static_cast<size_t>(n) * elem / 8 + 2, 0x0123456789abcdefULL), dst(src.size());
  for (auto _ : state) {
    if (copy) {
      (elem == 4 ? m.copy_e4 : m.copy_e8)(src.data(), dst.data(), n, table.data());
    } else {
      (elem == 4 ? m.inplace_e4 : m.inplace_e8)(src.data(), n, table.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n * static_cast<int64_t>(elem));
}
BENCHMARK(BM_SwapPairBitrev)
    ->ArgNames({"order", "elem", "copy", "v"})
    ->ArgsProduct({{3, 8, 16}, {4, 8}, {0, 1}, {0, 1, 2}});

}  // namespace
