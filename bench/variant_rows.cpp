// Every dispatch row the engine computes with, baseline (v0) against
// processor variants 1 and 2, interleaved in one process: for each row and
// length (the engine's block of 32, its transform of 256, and 64 Ki) the
// three variants take turns, batch after batch, so a busy machine slows all
// three alike. Times are the thread's CPU time per call, the least and the
// median over the rounds; the counters v1_speedup and v2_speedup are v0's
// least time over v1's and v2's (the _med ones the same from the medians).
// The first group is the engine's arithmetic rows, the second its shift,
// copy, zero and fill rows.
//
// In-place rows start every call from the same data: each call is preceded
// by a copy of the pristine input, and the copy timed alone (interleaved too)
// is subtracted. Buffers are 16-byte aligned, as the engine's are; the
// arguments are the engine's (scale factors, constants).
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "sp/core/sp_dispatch.h"

namespace {

double ThreadNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

struct Data {
  int16_t *a16, *b16, *d16, *p16;  // p: the pristine input of in-place rows
  int32_t *a32, *b32, *d32, *p32;
  uint8_t* d8;
  int16_t o16 = 0;
  int32_t o32 = 0, idx = 0;
  int64_t o64 = 0;
  explicit Data(int32_t n)
      : a16(sp_malloc_i16(n)), b16(sp_malloc_i16(n)), d16(sp_malloc_i16(n)), p16(sp_malloc_i16(n)),
        a32(sp_malloc_i32(n)), b32(sp_malloc_i32(n)), d32(sp_malloc_i32(n)), p32(sp_malloc_i32(n)),
        d8(sp_malloc_u8(n)) {
    std::mt19937 g(7);
    for (int32_t i = 0; i < n; ++i) {
      a16[i] = static_cast<int16_t>(g());
      b16[i] = static_cast<int16_t>(g());
      p16[i] = static_cast<int16_t>(g() & 0x7fff);  // non-negative: square roots
      a32[i] = static_cast<int32_t>(g()) >> 1;       // block-floating mantissas up to bit 30
      b32[i] = static_cast<int32_t>(g()) >> 12;
      p32[i] = static_cast<int32_t>(g()) >> 4;
    }
    std::memcpy(d16, p16, sizeof(int16_t) * static_cast<size_t>(n));
    std::memcpy(d32, p32, sizeof(int32_t) * static_cast<size_t>(n));
  }
  ~Data() {
    for (void* p : {static_cast<void*>(a16), static_cast<void*>(b16), static_cast<void*>(d16),
                    static_cast<void*>(p16), static_cast<void*>(a32), static_cast<void*>(b32),
                    static_cast<void*>(d32), static_cast<void*>(p32), static_cast<void*>(d8)}) {
      sp_free_aligned(p);
    }
  }
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
};

// What an in-place row refreshes before each call.
enum Refresh { kNone, kD16, kD32 };

inline void refresh(Data& d, Refresh r, int32_t n) {
  if (r == kD16) std::memcpy(d.d16, d.p16, sizeof(int16_t) * static_cast<size_t>(n));
  if (r == kD32) std::memcpy(d.d32, d.p32, sizeof(int32_t) * static_cast<size_t>(n));
}

// CPU ns of `calls` calls of variant V (V = 3: the refresh alone).
template <int V, class Call>
double Batch(Call call, Data& d, Refresh r, int32_t n, int64_t calls) {
  const double t0 = ThreadNs();
  for (int64_t k = 0; k < calls; ++k) {
    refresh(d, r, n);
    if constexpr (V < 3) benchmark::DoNotOptimize(call(std::integral_constant<int, V>{}, d, n));
    benchmark::ClobberMemory();
  }
  return ThreadNs() - t0;
}

double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

template <class Call>
void Interleaved(benchmark::State& state, Refresh r, Call call) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  Data d(n);
  // Batches of about 40 us of the baseline.
  Batch<0>(call, d, r, n, 8);
  const double one = std::max(Batch<0>(call, d, r, n, 64) / 64.0, 1.0);
  const int64_t calls = std::max<int64_t>(1, static_cast<int64_t>(40000.0 / one));
  constexpr int kRounds = 60;
  std::vector<double> t[4];
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      t[0].push_back(Batch<0>(call, d, r, n, calls));
      t[1].push_back(Batch<1>(call, d, r, n, calls));
      t[2].push_back(Batch<2>(call, d, r, n, calls));
      if (r != kNone) t[3].push_back(Batch<3>(call, d, r, n, calls));
    }
  }
  const double c = static_cast<double>(calls);
  const double copy_least = r != kNone ? Least(t[3]) / c : 0.0;
  const double copy_med = r != kNone ? Median(t[3]) / c : 0.0;
  double least[3], med[3];
  for (int v = 0; v < 3; ++v) {
    least[v] = std::max(Least(t[v]) / c - copy_least, 0.1);
    med[v] = std::max(Median(t[v]) / c - copy_med, 0.1);
    state.counters["v" + std::to_string(v) + "_ns"] = least[v];
  }
  state.counters["v1_speedup"] = least[0] / least[1];
  state.counters["v2_speedup"] = least[0] / least[2];
  state.counters["v1_speedup_med"] = med[0] / med[1];
  state.counters["v2_speedup_med"] = med[0] / med[2];
}

// name##_v0, _v1 or _v2 by the compile-time variant.
#define VARIANT(name, v) (decltype(v)::value == 0 ? &name##_v0 : decltype(v)::value == 1 ? &name##_v1 : &name##_v2)

#define ROW(label, refresh_kind, fn, args)                                   \
  void BM_##label(benchmark::State& s) {                                    \
    Interleaved(s, refresh_kind, [](auto v, Data& d, int32_t n) {           \
      return VARIANT(fn, v) args;                                            \
    });                                                                      \
  }                                                                          \
  BENCHMARK(BM_##label)->Arg(32)->Arg(256)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond)

// ---- The engine's arithmetic rows ----
ROW(row00_dot_i16_i32_i32_sfs, kNone, sp_dot_i16_i32_i32_sfs, (d.a16, d.a32, n, &d.o32, 2));
ROW(row01_add_i32_ip_sfs, kD32, sp_add_i32_ip_sfs, (d.b32, d.d32, n, 0));
ROW(row03_min_i16, kNone, sp_min_i16, (d.a16, n, &d.o16));
ROW(row05_min_every_i16_ip, kD16, sp_min_every_i16_ip, (d.a16, d.d16, n));
ROW(row06_max_i16, kNone, sp_max_i16, (d.a16, n, &d.o16));
ROW(row08_mulc_i32_ip_sfs, kD32, sp_mulc_i32_ip_sfs, (40000, d.d32, n, 0));
ROW(row11_max_abs_i16, kNone, sp_max_abs_i16, (d.a16, n, &d.o16));
ROW(row14_sum_i16_i32_sfs, kNone, sp_sum_i16_i32_sfs, (d.a16, n, &d.o32, 0));
ROW(row24_dot_i16_sfs, kNone, sp_dot_i16_sfs, (d.a16, d.b16, n, &d.o16, 2));
ROW(row25_mulc_i16_sfs, kNone, sp_mulc_i16_sfs, (d.a16, 300, d.d16, n, 8));
ROW(row32_add_i16_ip, kD16, sp_add_i16_ip, (d.a16, d.d16, n));
ROW(row33_dot_i32_sfs, kNone, sp_dot_i32_sfs, (d.a32, d.b32, n, &d.o32, 2));
ROW(row34_sum_i32_sfs, kNone, sp_sum_i32_sfs, (d.a32, n, &d.o32, 0));
ROW(row36_max_abs_i32, kNone, sp_max_abs_i32, (d.a32, n, &d.o32));
ROW(row40_sqrt_i16_ip_sfs, kD16, sp_sqrt_i16_ip_sfs, (d.d16, n, 0));
ROW(row42_max_index_i32, kNone, sp_max_index_i32, (d.a32, n, &d.o32, &d.idx));
ROW(row44_dot_i16_i32_sfs, kNone, sp_dot_i16_i32_sfs, (d.a16, d.b16, n, &d.o32, 2));
ROW(row47_max_i32, kNone, sp_max_i32, (d.a32, n, &d.o32));
ROW(row48_mul_i16_sfs, kNone, sp_mul_i16_sfs, (d.a16, d.b16, d.d16, n, 15));

// ---- The engine's shift, copy, zero and fill rows ----
//
// Copy, zero and fill (rows 09, 13, 19, 27, 28, 31) cannot be faster than
// the baseline on a processor with 32-byte vectors: the baseline is the C
// library's memcpy/memset, which there moves 32 bytes per load and store
// (and uses `rep movsb` from a few KiB), while the variants are held to
// 16-byte SSE2/SSE3 moves, so from a few hundred bytes they need twice the
// stores for the same bytes; below that the call itself dominates and the
// variants' entries (which inline their kernels, the large-block paths out
// of line) are on a par or ahead. Measured on the development machine (v1/v0
// and v2/v0, least times; the machine is shared, so +-15%):
//
//   row           default C library                C library held to 16-byte moves
//                 32         256        64Ki       32         256        64Ki
//   09 zero_i16   1.44/1.30  0.76/0.77  0.78/0.78  1.56/1.40  1.03/1.03  1.00/1.00
//   13 zero_i32   1.26/1.19  0.68/0.68  0.79/0.78  1.36/1.30  1.02/1.01  1.00/1.00
//   19 zero_u8    0.99/1.14  1.22/1.22  0.78/0.78  1.00/1.14  1.13/1.13  1.00/1.00
//   27 copy_i16   1.55/1.11  0.55/0.58  0.77/0.79  1.67/1.19  1.04/1.08  1.00/1.03
//   28 copy_i32   1.23/0.92  0.55/0.60  0.77/0.84  1.52/1.14  1.04/1.15  1.00/1.11
//   31 set_i16    0.70/0.70  1.35/1.35  1.00/1.00  0.70/0.70  1.35/1.35  1.00/1.00
//
// The plain 16-byte loop (ref rows) reaches only 0.58-0.72 at 256 and about
// 0.8 at 64Ki against the default library for the same rows, so those
// figures are the cost of 16-byte moves, not of the kernels. The fill row
// (31) at 32 stays behind: its first 16 bytes go out unaligned before the
// aligned stores start at the next boundary, four stores and their tests
// for 64 bytes where the baseline's inlined pattern copy writes four with
// no test.
//
// The second block is the same binary run with the C library held to its
// SSE2 paths, which is what a processor of the variants' own class gets:
//   GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-AVX,-ERMS,-AVX512F,-Fast_Unaligned_Copy,-AVX_Fast_Unaligned_Load
//   build/bench/bench_variant_rows --benchmark_filter='row(09|13|19|27|28|31)|ref'
// (the first line as the environment of the second).
// The ref rows time, in the v1 and v2 columns, a plain 16-byte loop with no
// checks and no alignment steps (aligned buffers, whole 16-byte units):
// the ceiling of any 16-byte kernel against the same baseline.
ROW(row04_rshift_i32, kNone, sp_rshift_i32, (d.a32, 3, d.d32, n));
ROW(row20_rshift_i16_ip, kD16, sp_rshift_i16_ip, (3, d.d16, n));
ROW(row22_rshift_i16, kNone, sp_rshift_i16, (d.a16, 3, d.d16, n));
ROW(row37_lshift_i16_ip, kD16, sp_lshift_i16_ip, (1, d.d16, n));
ROW(row38_rshift_i32_ip, kD32, sp_rshift_i32_ip, (3, d.d32, n));
ROW(row39_lshift_i16, kNone, sp_lshift_i16, (d.a16, 1, d.d16, n));
ROW(row46_lshift_i32_ip, kD32, sp_lshift_i32_ip, (1, d.d32, n));
ROW(row09_zero_i16, kNone, sp_zero_i16, (d.d16, n));
ROW(row13_zero_i32, kNone, sp_zero_i32, (d.d32, n));
ROW(row19_zero_u8, kNone, sp_zero_u8, (d.d8, n));
ROW(row27_copy_i16, kNone, sp_copy_i16, (d.a16, d.d16, n));
ROW(row28_copy_i32, kNone, sp_copy_i32, (d.a32, d.d32, n));
ROW(row31_set_i16, kNone, sp_set_i16, (5, d.d16, n));

// The 16-byte ceiling: aligned 16-byte loads and stores, unrolled by four,
// nothing else (n * element size is a multiple of 16 at every length here).
[[gnu::noinline]] SpStatus sse2_copy(const void* src, void* dst, int64_t nbytes) {
  const auto* s = static_cast<const __m128i*>(src);
  auto* d = static_cast<__m128i*>(dst);
#pragma GCC unroll 4
  for (int64_t i = 0; i < nbytes / 16; ++i) _mm_store_si128(d + i, _mm_load_si128(s + i));
  return SP_OK;
}
[[gnu::noinline]] SpStatus sse2_fill(__m128i p, void* dst, int64_t nbytes) {
  auto* d = static_cast<__m128i*>(dst);
  asm("" : "+x"(p));  // keeps a zero pattern from becoming a memset call
#pragma GCC unroll 4
  for (int64_t i = 0; i < nbytes / 16; ++i) _mm_store_si128(d + i, p);
  return SP_OK;
}

// v0 the baseline row, v1 and v2 the ceiling loop.
#define REF_ROW(label, base, ref_call, args)                                            \
  void BM_##label(benchmark::State& s) {                                               \
    Interleaved(s, kNone, [](auto v, Data& d, int32_t n) {                             \
      if constexpr (decltype(v)::value == 0) return base##_v0 args;                    \
      else return ref_call;                                                            \
    });                                                                                \
  }                                                                                     \
  BENCHMARK(BM_##label)->Arg(32)->Arg(256)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond)

REF_ROW(ref09_zero_i16, sp_zero_i16, sse2_fill(_mm_setzero_si128(), d.d16, 2 * int64_t{n}), (d.d16, n));
REF_ROW(ref19_zero_u8, sp_zero_u8, sse2_fill(_mm_setzero_si128(), d.d8, n), (d.d8, n));
REF_ROW(ref27_copy_i16, sp_copy_i16, sse2_copy(d.a16, d.d16, 2 * int64_t{n}), (d.a16, d.d16, n));
REF_ROW(ref28_copy_i32, sp_copy_i32, sse2_copy(d.a32, d.d32, 4 * int64_t{n}), (d.a32, d.d32, n));
REF_ROW(ref31_set_i16, sp_set_i16, sse2_fill(_mm_set1_epi16(5), d.d16, 2 * int64_t{n}), (5, d.d16, n));

}  // namespace
