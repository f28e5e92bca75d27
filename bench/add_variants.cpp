// Additions under variants 0, 1 and 2 side by side: the engine's rows 1
// (sp_add_i32_ip_sfs, called with sf 0) and 32 (sp_add_i16_ip), and the other
// 16-bit additions, at 32, 128, 256 and 65536 elements. Arguments: variant,
// length. Buffers are 16-byte aligned, as the engine's are.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/sp.h"
#include "sp/v1/add.h"
#include "sp/vector/add.h"

namespace {

// Five buffers of n elements each from the engine's aligned allocators, filled once per benchmark
// run. The in-place calls write d16 and d32 and nothing resets them, so every iteration after the
// first adds into the previous results.
struct Data {
  int16_t* a16;
  int16_t* b16;
  int16_t* d16;
  int32_t* a32;
  int32_t* d32;
  explicit Data(int32_t n)
      : a16(sp_malloc_i16(n)), b16(sp_malloc_i16(n)), d16(sp_malloc_i16(n)), a32(sp_malloc_i32(n)),
        d32(sp_malloc_i32(n)) {
    // A fixed seed gives every variant and length the same inputs. Shifting the 32-bit output
    // right by 18 leaves 14 bits (0 to 16383), so a16 plus b16 is at most 32766. Shifting by 4
    // leaves 28 bits, so two 32-bit values sum to at most 536870910.
    std::mt19937 g(7);
    for (int32_t i = 0; i < n; ++i) {
      a16[i] = static_cast<int16_t>(g() >> 18);  // small: sums rarely saturate
      b16[i] = static_cast<int16_t>(g() >> 18);
      d16[i] = static_cast<int16_t>(g() >> 18);
      a32[i] = static_cast<int32_t>(g() >> 4);
      d32[i] = static_cast<int32_t>(g() >> 4);
    }
  }
  // Each buffer goes back through sp_free_aligned, the release paired with the sp_malloc_* calls
  // that made it.
  ~Data() {
    for (void* p : {static_cast<void*>(a16), static_cast<void*>(b16), static_cast<void*>(d16),
                    static_cast<void*>(a32), static_cast<void*>(d32)}) {
      sp_free_aligned(p);
    }
  }
};

template <class F>
void run(benchmark::State& s, F call) {
  const int v = static_cast<int>(s.range(0));
  const int32_t n = static_cast<int32_t>(s.range(1));
  Data d(n);
  for (auto _ : s) {
    // Handing the return value to DoNotOptimize and clobbering memory keep the compiler from
    // dropping the call or its stores.
    benchmark::DoNotOptimize(call(v, d, n));
    benchmark::ClobberMemory();
  }
  s.SetItemsProcessed(s.iterations() * n);
}

// Both macros send v == 1 and v == 2 to the _v1 and _v2 functions. Any other v takes the
// unsuffixed name under PICK and the _v0 name under VB.
#define PICK(name, v) ((v) == 1 ? &name##_v1 : (v) == 2 ? &name##_v2 : &name)
#define VB(name, v) ((v) == 1 ? &name##_v1 : (v) == 2 ? &name##_v2 : &name##_v0)

void Args(benchmark::internal::Benchmark* b) {
  // Twelve argument pairs: each length with variants 0, 1 and 2 in turn.
  for (int64_t n : {32, 128, 256, 65536}) {
    for (int64_t v : {0, 1, 2}) b->Args({v, n});
  }
  b->ArgNames({"variant", "len"});
}

// The lambda captures nothing, so expr may use only its parameters v, d and n.
#define ADD_BENCH(name, expr)                                                       \
  void BM_##name(benchmark::State& s) {                                            \
    run(s, [](int v, Data& d, int32_t n) { return expr; });                       \
  }                                                                                \
  BENCHMARK(BM_##name)->Apply(Args)

ADD_BENCH(row32_add_i16_ip, VB(sp_add_i16_ip, v)(d.a16, d.d16, n));
ADD_BENCH(row1_add_i32_ip_sfs_sf0, VB(sp_add_i32_ip_sfs, v)(d.a32, d.d32, n, 0));
ADD_BENCH(row1_add_i32_ip_sfs_sf3, VB(sp_add_i32_ip_sfs, v)(d.a32, d.d32, n, 3));
ADD_BENCH(add_i16, PICK(sp_add_i16, v)(d.a16, d.b16, d.d16, n));
ADD_BENCH(add_i16_sfs_sf1, PICK(sp_add_i16_sfs, v)(d.a16, d.b16, d.d16, n, 1));
ADD_BENCH(add_i16_ip_sfs_sf4, PICK(sp_add_i16_ip_sfs, v)(d.a16, d.d16, n, 4));
ADD_BENCH(add_i16_ip_sfs_sfm3, PICK(sp_add_i16_ip_sfs, v)(d.a16, d.d16, n, -3));
ADD_BENCH(addc_i16_ip, PICK(sp_addc_i16_ip, v)(7, d.d16, n));
ADD_BENCH(addc_i16_sfs_sf2, PICK(sp_addc_i16_sfs, v)(d.a16, 7, d.d16, n, 2));
// The signed buffers are reused as unsigned through reinterpret_cast, with their bits unchanged.
ADD_BENCH(add_u16, PICK(sp_add_u16, v)(reinterpret_cast<uint16_t*>(d.a16), reinterpret_cast<uint16_t*>(d.b16),
                                       reinterpret_cast<uint16_t*>(d.d16), n));

}  // namespace
