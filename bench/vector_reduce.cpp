// Baseline cost of the minimum/maximum, norm, shift, square-root and
// conversion operations the engine and the transforms use, at the engine's
// block (32), frame (128) and transform (256) lengths: ns per call, so the
// processor variants can be measured against them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/vector/convert.h"

namespace {

// Random 16-bit input of n elements. The seed is fixed (1 here, 2 in data32), so every run and
// length sees the same values, and the two widths draw different streams.
std::vector<int16_t> data16(int64_t n) {
  std::mt19937 g(1);
  std::vector<int16_t> v(static_cast<size_t>(n));
  for (auto& x : v) x = static_cast<int16_t>(g());
  return v;
}
std::vector<int32_t> data32(int64_t n) {
  std::mt19937 g(2);
  std::vector<int32_t> v(static_cast<size_t>(n));
  for (auto& x : v) x = static_cast<int32_t>(g());
  return v;
}

// Appended after ->, so each registration below runs at the three lengths.
#define LENGTHS Arg(32)->Arg(128)->Arg(256)

// Reductions of 16-bit data: (src, len, out).
template <SpStatus (*F)(const int16_t*, int32_t, int16_t*)>
void BM_Reduce16(benchmark::State& st) {
  // The input is built before the timing loop, so only the calls are timed.
  const auto v = data16(st.range(0));
  int16_t out;
  for (auto _ : st) {
    // Both the status and the written output go through DoNotOptimize, so neither the call nor its
    // store can be dropped.
    benchmark::DoNotOptimize(F(v.data(), static_cast<int32_t>(v.size()), &out));
    benchmark::DoNotOptimize(out);
  }
}
// Each instantiation binds the baseline _v0 entry directly, so no dispatch choice is involved;
// Name sets the label in the report.
BENCHMARK(BM_Reduce16<sp_min_i16_v0>)->Name("min_i16")->LENGTHS;
BENCHMARK(BM_Reduce16<sp_max_i16_v0>)->Name("max_i16")->LENGTHS;
BENCHMARK(BM_Reduce16<sp_max_abs_i16_v0>)->Name("max_abs_i16")->LENGTHS;

void BM_MaxAbsI32(benchmark::State& st) {
  const auto v = data32(st.range(0));
  int32_t out;
  for (auto _ : st) {
    benchmark::DoNotOptimize(sp_max_abs_i32_v0(v.data(), static_cast<int32_t>(v.size()), &out));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MaxAbsI32)->Name("max_abs_i32")->LENGTHS;

void BM_MaxIndexI32(benchmark::State& st) {
  const auto v = data32(st.range(0));
  int32_t out, idx;
  for (auto _ : st) {
    // Only the index is kept live here; the maximum written to out is not passed to DoNotOptimize.
    benchmark::DoNotOptimize(sp_max_index_i32_v0(v.data(), static_cast<int32_t>(v.size()), &out, &idx));
    benchmark::DoNotOptimize(idx);
  }
}
BENCHMARK(BM_MaxIndexI32)->Name("max_index_i32")->LENGTHS;

void BM_MinEveryI16(benchmark::State& st) {
  const auto a = data16(st.range(0));
  // b is not const because the entry writes its result into it, so each call after the first
  // starts from what the previous call left.
  auto b = data16(st.range(0));
  for (auto _ : st) {
    benchmark::DoNotOptimize(sp_min_every_i16_ip_v0(a.data(), b.data(), static_cast<int32_t>(a.size())));
    // ClobberMemory makes the in-place writes count as observed, so they are not optimised away.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MinEveryI16)->Name("min_every_i16_ip")->LENGTHS;

void BM_NormL2Sqr(benchmark::State& st) {
  const auto v = data16(st.range(0));
  int64_t out;
  for (auto _ : st) {
    benchmark::DoNotOptimize(sp_norm_l2sqr_i16_i64_sfs_v0(v.data(), static_cast<int32_t>(v.size()), &out, 0));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_NormL2Sqr)->Name("norm_l2sqr_i16_i64_sfs")->LENGTHS;

// In-place shifts by a middle count: (sh, srcdst, len).
template <class T, SpStatus (*F)(int32_t, T*, int32_t)>
void BM_ShiftIp(benchmark::State& st) {
  // A constant fill of 0x1234 rather than random data, shifted by 3 on each call. The buffer is
  // never restored, so later calls shift whatever earlier ones left.
  std::vector<T> v(static_cast<size_t>(st.range(0)), static_cast<T>(0x1234));
  for (auto _ : st) {
    benchmark::DoNotOptimize(F(3, v.data(), static_cast<int32_t>(v.size())));
    benchmark::ClobberMemory();
  }
}
// The element type and the in-place _v0 entry are template arguments, giving one instantiation per
// width and direction.
BENCHMARK(BM_ShiftIp<int16_t, sp_rshift_i16_ip_v0>)->Name("rshift_i16_ip")->LENGTHS;
BENCHMARK(BM_ShiftIp<int16_t, sp_lshift_i16_ip_v0>)->Name("lshift_i16_ip")->LENGTHS;
BENCHMARK(BM_ShiftIp<int32_t, sp_rshift_i32_ip_v0>)->Name("rshift_i32_ip")->LENGTHS;
BENCHMARK(BM_ShiftIp<int32_t, sp_lshift_i32_ip_v0>)->Name("lshift_i32_ip")->LENGTHS;

void BM_LshiftI16(benchmark::State& st) {
  const auto a = data16(st.range(0));
  // A separate destination leaves the source unchanged, so every call shifts the same input.
  std::vector<int16_t> d(a.size());
  for (auto _ : st) {
    benchmark::DoNotOptimize(sp_lshift_i16_v0(a.data(), 3, d.data(), static_cast<int32_t>(a.size())));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LshiftI16)->Name("lshift_i16")->LENGTHS;

void BM_SqrtI16(benchmark::State& st) {
  auto base = data16(st.range(0));
  // Clearing the sign bit makes every input non-negative.
  for (auto& x : base) x = static_cast<int16_t>(x & 0x7fff);
  std::vector<int16_t> v(base.size());
  // Each call starts from the same data; the refill (a short memcpy) is timed too.
  for (auto _ : st) {
    std::memcpy(v.data(), base.data(), base.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(sp_sqrt_i16_ip_sfs_v0(v.data(), static_cast<int32_t>(v.size()), 0));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SqrtI16)->Name("sqrt_i16_ip_sfs")->LENGTHS;

// The conversions around the 16- and 32-bit transforms.
void BM_ConvertI16F32(benchmark::State& st) {
  const auto a = data16(st.range(0));
  std::vector<float> f(a.size());
  for (auto _ : st) {
    // The conversions are called by their plain names from convert.h, not as _v0 rows.
    benchmark::DoNotOptimize(sp_convert_i16_f32(a.data(), f.data(), static_cast<int32_t>(a.size())));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertI16F32)->Name("convert_i16_f32")->LENGTHS;

void BM_ConvertF32I16(benchmark::State& st) {
  const auto a = data16(st.range(0));
  // The floats are the 16-bit inputs converted exactly, so each is a whole number within the int16
  // range; they are converted back with rounding to nearest and scale factor 8.
  std::vector<float> f(a.begin(), a.end());
  std::vector<int16_t> d(a.size());
  for (auto _ : st) {
    benchmark::DoNotOptimize(sp_convert_f32_i16_sfs(f.data(), d.data(), static_cast<int32_t>(d.size()), SP_RND_NEAR, 8));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertF32I16)->Name("convert_f32_i16_sfs")->LENGTHS;

void BM_ConvertF64I32(benchmark::State& st) {
  const auto a = data32(st.range(0));
  // Every int32 value is exact as a double, so the input is whole numbers; the row uses the same
  // rounding and scale factor as the float row.
  std::vector<double> f(a.begin(), a.end());
  std::vector<int32_t> d(a.size());
  for (auto _ : st) {
    benchmark::DoNotOptimize(sp_convert_f64_i32_sfs(f.data(), d.data(), static_cast<int32_t>(d.size()), SP_RND_NEAR, 8));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertF64I32)->Name("convert_f64_i32_sfs")->LENGTHS;

}  // namespace
