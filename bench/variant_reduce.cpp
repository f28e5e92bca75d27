// The engine's reduction rows (dot products, sums, minimum and maximum,
// norm) under variants 0, 1 and 2 side by side, at the engine's block (32),
// frame (128) and transform (256) lengths and at 64 Ki elements: ns per call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "sp/core/sp_dispatch.h"

namespace {

// Keeps the top bits bits of each signed 32-bit draw through the arithmetic shift. For example,
// bits 16 gives −32768..32767, and bits 32 shifts by 0 and keeps the full int32_t range.
template <class T>
std::vector<T> data(int64_t n, uint32_t seed, int bits) {
  std::mt19937 g(seed);
  std::vector<T> v(static_cast<size_t>(n));
  for (auto& x : v) x = static_cast<T>(static_cast<int32_t>(g()) >> (32 - bits));
  return v;
}

// Expands to the Arg chain, so each registration runs at 32, 128, 256 and 65536.
#define LENGTHS Arg(32)->Arg(128)->Arg(256)->Arg(65536)
// Pastes _v0, _v1 and _v2 onto the function name, instantiates BM with each and names the runs
// name/v0, name/v1 and name/v2.
#define THREE(BM, name, ...)                                      \
  BENCHMARK(BM<__VA_ARGS__##_v0>)->Name(#name "/v0")->LENGTHS;     \
  BENCHMARK(BM<__VA_ARGS__##_v1>)->Name(#name "/v1")->LENGTHS;     \
  BENCHMARK(BM<__VA_ARGS__##_v2>)->Name(#name "/v2")->LENGTHS;

// Two sources and a scale factor.
template <class A, class B, class O, SpStatus (*F)(const A*, const B*, int32_t, O*, int32_t)>
void BM_Dot(benchmark::State& st) {
  const auto a = data<A>(st.range(0), 1, 16);
  // A 2-byte second source gets 16-bit values and a 4-byte one gets 20-bit values.
  const auto b = data<B>(st.range(0), 2, sizeof(B) == 2 ? 16 : 20);
  O out;
  for (auto _ : st) {
    // Every dot product runs with scale factor 2; the second DoNotOptimize keeps the stored result
    // observable.
    benchmark::DoNotOptimize(F(a.data(), b.data(), static_cast<int32_t>(a.size()), &out, 2));
    benchmark::DoNotOptimize(out);
  }
}
// These wrappers fix the element types, so a single function name is enough to pick the template
// in THREE.
template <SpStatus (*F)(const int16_t*, const int16_t*, int32_t, int32_t*, int32_t)>
void BM_Dot44(benchmark::State& st) { BM_Dot<int16_t, int16_t, int32_t, F>(st); }
template <SpStatus (*F)(const int16_t*, const int16_t*, int32_t, int16_t*, int32_t)>
void BM_Dot24(benchmark::State& st) { BM_Dot<int16_t, int16_t, int16_t, F>(st); }
template <SpStatus (*F)(const int16_t*, const int32_t*, int32_t, int32_t*, int32_t)>
void BM_Dot0(benchmark::State& st) { BM_Dot<int16_t, int32_t, int32_t, F>(st); }
template <SpStatus (*F)(const int32_t*, const int32_t*, int32_t, int32_t*, int32_t)>
void BM_Dot33(benchmark::State& st) { BM_Dot<int32_t, int32_t, int32_t, F>(st); }

// This form has no scale factor and returns a 64-bit result.
template <SpStatus (*F)(const int16_t*, const int16_t*, int32_t, int64_t*)>
void BM_Dot49(benchmark::State& st) {
  const auto a = data<int16_t>(st.range(0), 1, 16);
  const auto b = data<int16_t>(st.range(0), 2, 16);
  int64_t out;
  for (auto _ : st) {
    benchmark::DoNotOptimize(F(a.data(), b.data(), static_cast<int32_t>(a.size()), &out));
    benchmark::DoNotOptimize(out);
  }
}

// One source and a scale factor.
template <class T, class O, SpStatus (*F)(const T*, int32_t, O*, int32_t)>
void BM_Scaled(benchmark::State& st) {
  // 2-byte sources get 16-bit values and 4-byte ones 24-bit values; every call uses scale factor
  // 0.
  const auto a = data<T>(st.range(0), 3, sizeof(T) == 2 ? 16 : 24);
  O out;
  for (auto _ : st) {
    benchmark::DoNotOptimize(F(a.data(), static_cast<int32_t>(a.size()), &out, 0));
    benchmark::DoNotOptimize(out);
  }
}
template <SpStatus (*F)(const int16_t*, int32_t, int64_t*, int32_t)>
void BM_Norm18(benchmark::State& st) { BM_Scaled<int16_t, int64_t, F>(st); }

template <SpStatus (*F)(const int16_t*, int32_t, int32_t*, int32_t)>
void BM_Sum14(benchmark::State& st) { BM_Scaled<int16_t, int32_t, F>(st); }
template <SpStatus (*F)(const int32_t*, int32_t, int32_t*, int32_t)>
void BM_Sum34(benchmark::State& st) { BM_Scaled<int32_t, int32_t, F>(st); }

// One source, one result.
template <class T, SpStatus (*F)(const T*, int32_t, T*)>
void BM_Extreme(benchmark::State& st) {
  // For int32_t the width is 32, so inputs cover the whole range, INT32_MIN included.
  const auto a = data<T>(st.range(0), 4, sizeof(T) == 2 ? 16 : 32);
  T out;
  for (auto _ : st) {
    benchmark::DoNotOptimize(F(a.data(), static_cast<int32_t>(a.size()), &out));
    benchmark::DoNotOptimize(out);
  }
}
template <SpStatus (*F)(const int16_t*, int32_t, int16_t*)>
void BM_Extreme16(benchmark::State& st) { BM_Extreme<int16_t, F>(st); }
template <SpStatus (*F)(const int32_t*, int32_t, int32_t*)>
void BM_Extreme32(benchmark::State& st) { BM_Extreme<int32_t, F>(st); }

template <SpStatus (*F)(const int32_t*, int32_t, int32_t*, int32_t*)>
void BM_MaxIndex42(benchmark::State& st) {
  const auto a = data<int32_t>(st.range(0), 5, 32);
  int32_t out, idx;
  for (auto _ : st) {
    benchmark::DoNotOptimize(F(a.data(), static_cast<int32_t>(a.size()), &out, &idx));
    benchmark::DoNotOptimize(idx);
  }
}

// d is filled once and then changed in place on every iteration without a refill; ClobberMemory
// makes those writes count as observable.
template <SpStatus (*F)(const int16_t*, int16_t*, int32_t)>
void BM_MinEvery5(benchmark::State& st) {
  const auto a = data<int16_t>(st.range(0), 6, 16);
  auto d = data<int16_t>(st.range(0), 7, 16);
  for (auto _ : st) {
    benchmark::DoNotOptimize(F(a.data(), d.data(), static_cast<int32_t>(a.size())));
    benchmark::ClobberMemory();
  }
}

// Each line registers 12 runs, three variants at four lengths; the 15 lines give 180 in all.
THREE(BM_Dot0, dot_i16_i32_i32_sfs_row0, sp_dot_i16_i32_i32_sfs)
THREE(BM_Dot24, dot_i16_sfs_row24, sp_dot_i16_sfs)
THREE(BM_Dot33, dot_i32_sfs_row33, sp_dot_i32_sfs)
THREE(BM_Dot44, dot_i16_i32_sfs_row44, sp_dot_i16_i32_sfs)
THREE(BM_Dot49, dot_i16_i64_row49, sp_dot_i16_i64)
THREE(BM_Norm18, norm_l2sqr_i16_i64_sfs_row18, sp_norm_l2sqr_i16_i64_sfs)
THREE(BM_Sum14, sum_i16_i32_sfs_row14, sp_sum_i16_i32_sfs)
THREE(BM_Sum34, sum_i32_sfs_row34, sp_sum_i32_sfs)
THREE(BM_Extreme16, min_i16_row3, sp_min_i16)
THREE(BM_MinEvery5, min_every_i16_ip_row5, sp_min_every_i16_ip)
THREE(BM_Extreme16, max_i16_row6, sp_max_i16)
THREE(BM_Extreme16, max_abs_i16_row11, sp_max_abs_i16)
THREE(BM_Extreme32, max_abs_i32_row36, sp_max_abs_i32)
THREE(BM_MaxIndex42, max_index_i32_row42, sp_max_index_i32)
THREE(BM_Extreme32, max_i32_row47, sp_max_i32)

}  // namespace
