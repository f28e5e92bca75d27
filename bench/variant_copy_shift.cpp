// The engine's copy, zero, fill and shift rows, baseline (v0) against
// processor variants 1 and 2, side by side at 32, 128, 256 and 65536
// elements. Buffers are 16-byte aligned (malloc), as the engine's are; the
// copy rows also run with the destination one element off, as the engine's
// ring copies can be.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_run.h"
#include "sp/core/sp_dispatch.h"
#include "sp/sp.h"
#include "sp/v1/copy.h"
#include "sp/v1/shift.h"

namespace {

// Each integer vector has 8 spare elements and the byte vector 16, so the off-by-one destination
// and the n-element writes stay in bounds. Only a16 and a32 are filled (seed 11); the constructor
// leaves b16, b32 and u8 zeroed.
struct Data {
  std::vector<int16_t> a16, b16;
  std::vector<int32_t> a32, b32;
  std::vector<uint8_t> u8;
  explicit Data(size_t n) : a16(n + 8), b16(n + 8), a32(n + 8), b32(n + 8), u8(n + 16) {
    std::mt19937 g(11);
    for (size_t i = 0; i < n; ++i) {
      a16[i] = static_cast<int16_t>(g());
      a32[i] = static_cast<int32_t>(g());
    }
  }
};

// Expands one row into v0, v1 and v2 functions that pass the args expression, which uses d and n,
// to bench_run<Data>, and registers each at 32, 128, 256 and 65536.
#define ROW_BENCH(name, fn, args)                                                                  \
  void BM_##name##_v0(benchmark::State& s) {                                                       \
    bench_run<Data>(s, [](Data& d, int32_t n) { return fn##_v0 args; });                           \
  }                                                                                                \
  void BM_##name##_v1(benchmark::State& s) {                                                       \
    bench_run<Data>(s, [](Data& d, int32_t n) { return fn##_v1 args; });                           \
  }                                                                                                \
  void BM_##name##_v2(benchmark::State& s) {                                                       \
    bench_run<Data>(s, [](Data& d, int32_t n) { return fn##_v2 args; });                           \
  }                                                                                                \
  BENCHMARK(BM_##name##_v0)->Arg(32)->Arg(128)->Arg(256)->Arg(65536);                              \
  BENCHMARK(BM_##name##_v1)->Arg(32)->Arg(128)->Arg(256)->Arg(65536);                              \
  BENCHMARK(BM_##name##_v2)->Arg(32)->Arg(128)->Arg(256)->Arg(65536)

// Copy, zero, fill (rows 27, 28, 19, 9, 13, 31).
ROW_BENCH(copy_i16, sp_copy_i16, (d.a16.data(), d.b16.data(), n));
// Writing to elements 1..n still fits inside the n + 8 destination.
ROW_BENCH(copy_i16_dst_off1, sp_copy_i16, (d.a16.data(), d.b16.data() + 1, n));
ROW_BENCH(copy_i32, sp_copy_i32, (d.a32.data(), d.b32.data(), n));
// Writes n bytes into the n + 16 byte buffer.
ROW_BENCH(zero_u8, sp_zero_u8, (d.u8.data(), n));
ROW_BENCH(zero_i16, sp_zero_i16, (d.b16.data(), n));
ROW_BENCH(zero_i32, sp_zero_i32, (d.b32.data(), n));
// The cast makes the fill value an int16_t.
ROW_BENCH(set_i16, sp_set_i16, (static_cast<int16_t>(-3), d.b16.data(), n));
// Shifts (rows 4, 20, 22, 37, 38, 39, 46).
ROW_BENCH(rshift_i32, sp_rshift_i32, (d.a32.data(), 5, d.b32.data(), n));
// In-place rows read and write the same b16 or b32 on every call, without refilling it.
ROW_BENCH(rshift_i16_ip, sp_rshift_i16_ip, (1, d.b16.data(), n));
ROW_BENCH(rshift_i16, sp_rshift_i16, (d.a16.data(), 3, d.b16.data(), n));
ROW_BENCH(lshift_i16_ip, sp_lshift_i16_ip, (1, d.b16.data(), n));
ROW_BENCH(rshift_i32_ip, sp_rshift_i32_ip, (1, d.b32.data(), n));
ROW_BENCH(lshift_i16, sp_lshift_i16, (d.a16.data(), 2, d.b16.data(), n));
ROW_BENCH(lshift_i32_ip, sp_lshift_i32_ip, (1, d.b32.data(), n));

}  // namespace
