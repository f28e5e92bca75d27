// Square roots under variants 0, 1 and 2 side by side: the engine's row 40
// (sp_sqrt_i16_ip_sfs, called with sf 0) and two other scale-factor cases,
// at 32, 128, 256 and 65536 elements. Arguments: variant, length. Every call
// starts from the same non-negative inputs (the in-place root would
// otherwise shrink them towards 1): each iteration copies them in first, and
// BM_copy_i16 times that copy alone, to be subtracted.
//
// The other members (no engine caller) in their out-of-place form at 256 and
// 65536 elements, one or more scale factors each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/sp.h"
#include "sp/v1/sqrt.h"
#include "sp/vector/sqrt.h"

namespace {

// kSf is the scale factor passed on every call; range(0) picks the variant and range(1) the
// length.
template <int32_t kSf>
void BM_row40_sqrt_i16_ip_sfs(benchmark::State& s) {
  const int v = static_cast<int>(s.range(0));
  const int32_t n = static_cast<int32_t>(s.range(1));
  int16_t* x = sp_malloc_i16(n);
  int16_t* in = sp_malloc_i16(n);
  std::mt19937 g(7);
  // Masking to 15 bits keeps every input between 0 and 32767, and the fixed seed gives all
  // variants the same data.
  for (int32_t i = 0; i < n; ++i) in[i] = static_cast<int16_t>(g() & 0x7fff);
  // Any variant number other than 1 or 2 runs v0.
  auto fn = v == 1 ? &sp_sqrt_i16_ip_sfs_v1 : v == 2 ? &sp_sqrt_i16_ip_sfs_v2 : &sp_sqrt_i16_ip_sfs_v0;
  for (auto _ : s) {
    // The copy is inside the timed loop, so the time reported includes it; BM_copy_i16 at the same
    // length measures that share.
    sp_copy_i16_v0(in, x, n);
    benchmark::DoNotOptimize(fn(x, n, kSf));
    benchmark::ClobberMemory();
  }
  // Counting n items per iteration makes the reported rate elements per second.
  s.SetItemsProcessed(s.iterations() * n);
  sp_free_aligned(x);
  sp_free_aligned(in);
}

// Reads the length from range(1), like the root runs, so its {0, n} arguments line up with theirs;
// the first argument is unused.
void BM_copy_i16(benchmark::State& s) {
  const int32_t n = static_cast<int32_t>(s.range(1));
  int16_t* x = sp_malloc_i16(n);
  int16_t* in = sp_malloc_i16(n);
  for (int32_t i = 0; i < n; ++i) in[i] = static_cast<int16_t>(i);
  for (auto _ : s) {
    benchmark::DoNotOptimize(sp_copy_i16_v0(in, x, n));
    benchmark::ClobberMemory();
  }
  sp_free_aligned(x);
  sp_free_aligned(in);
}

// Registers 12 runs per instantiation: four lengths, each with variants 0, 1 and 2.
void Args(benchmark::internal::Benchmark* b) {
  for (int64_t n : {32, 128, 256, 65536}) {
    for (int64_t v : {0, 1, 2}) b->Args({v, n});
  }
  b->ArgNames({"variant", "len"});
}

BENCHMARK(BM_copy_i16)->Args({0, 32})->Args({0, 128})->Args({0, 256})->Args({0, 65536});
BENCHMARK(BM_row40_sqrt_i16_ip_sfs<0>)->Apply(Args);
BENCHMARK(BM_row40_sqrt_i16_ip_sfs<2>)->Apply(Args);
BENCHMARK(BM_row40_sqrt_i16_ip_sfs<-3>)->Apply(Args);

// ---- The other members ------------------------------------------------------------

#define PICK(name, v) ((v) == 1 ? &name##_v1 : (v) == 2 ? &name##_v2 : &name)

// Non-negative values of up to `bits` bits (complex and float types: both
// parts, of either sign for complex ones).
template <class T>
T make(std::mt19937_64& g, int bits) {
  // Drops bit 0 of the draw, keeps the next bits − 1 bits as the magnitude, and uses bit 0 as the
  // sign only when sign is set. With bits 8 the mask is 0x7f, so values fall in 0..127 (or
  // −127..127).
  const auto part = [&](bool sign) {
    const uint64_t r = g();
    const int64_t v = static_cast<int64_t>((r >> 1) & ((uint64_t{1} << (bits - 1)) - 1));
    return sign && (r & 1) ? -v : v;
  };
  if constexpr (std::is_same_v<T, sp_ci16>) {
    return {static_cast<int16_t>(part(true)), static_cast<int16_t>(part(true))};
  } else if constexpr (std::is_same_v<T, sp_cf32>) {
    // Float parts are scaled by 2^-8; with 24 bits the magnitude stays below 2^23 × 2^-8 = 2^15.
    return {static_cast<float>(part(true)) * 0x1p-8f, static_cast<float>(part(true)) * 0x1p-8f};
  } else if constexpr (std::is_same_v<T, sp_cf64>) {
    return {static_cast<double>(part(true)) * 0x1p-8, static_cast<double>(part(true)) * 0x1p-8};
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(part(false)) * static_cast<T>(0x1p-8);
  } else {
    return static_cast<T>(part(false));
  }
}

// Inputs are filled once with seed 11; the call writes to a separate out buffer, so the inputs
// stay the same from one iteration to the next and need no copy.
template <class S, class D, int kBits, class Call>
void run_member(benchmark::State& s, Call call) {
  const int v = static_cast<int>(s.range(0));
  const int32_t n = static_cast<int32_t>(s.range(1));
  std::mt19937_64 g(11);
  std::vector<S> in(static_cast<size_t>(n));
  for (S& x : in) x = make<S>(g, kBits);
  std::vector<D> out(static_cast<size_t>(n));
  for (auto _ : s) {
    benchmark::DoNotOptimize(call(v, in.data(), out.data(), n));
    benchmark::ClobberMemory();
  }
  s.SetItemsProcessed(s.iterations() * n);
}

// Defines BM_id and registers it for variants 0, 1 and 2 at lengths 256 and 65536, six runs; call
// is an expression that sees v, a, d and n.
#define MEMBER_BENCH(id, S, D, bits, call)                                                                 \
  void BM_##id(benchmark::State& s) {                                                                       \
    run_member<S, D, bits>(s, [](int v, const S* a, D* d, int32_t n) { return call; });                    \
  }                                                                                                          \
  BENCHMARK(BM_##id)->ArgsProduct({{0, 1, 2}, {256, 65536}})->ArgNames({"variant", "len"});

// The fourth argument is the bit width for make: with 31 bits an int32_t input is below 2^30, and
// with 16 bits a complex part stays within −32767..32767.
MEMBER_BENCH(sqrt_i32_i16_sf0, int32_t, int16_t, 31, PICK(sp_sqrt_i32_i16_sfs, v)(a, d, n, 0))
MEMBER_BENCH(sqrt_i32_i16_sf4, int32_t, int16_t, 31, PICK(sp_sqrt_i32_i16_sfs, v)(a, d, n, 4))
MEMBER_BENCH(sqrt_i32_i16_sfm3, int32_t, int16_t, 24, PICK(sp_sqrt_i32_i16_sfs, v)(a, d, n, -3))
MEMBER_BENCH(sqrt_i64_i16_sf0, int64_t, int16_t, 31, PICK(sp_sqrt_i64_i16_sfs, v)(a, d, n, 0))
MEMBER_BENCH(sqrt_i64_i16_sf8, int64_t, int16_t, 46, PICK(sp_sqrt_i64_i16_sfs, v)(a, d, n, 8))
MEMBER_BENCH(sqrt_i64_sf0, int64_t, int64_t, 63, PICK(sp_sqrt_i64_sfs, v)(a, d, n, 0))
MEMBER_BENCH(sqrt_i64_sfm4, int64_t, int64_t, 63, PICK(sp_sqrt_i64_sfs, v)(a, d, n, -4))
MEMBER_BENCH(sqrt_ci16_sf0, sp_ci16, sp_ci16, 16, PICK(sp_sqrt_ci16_sfs, v)(a, d, n, 0))
MEMBER_BENCH(sqrt_ci16_sf1, sp_ci16, sp_ci16, 16, PICK(sp_sqrt_ci16_sfs, v)(a, d, n, 1))
MEMBER_BENCH(sqrt_ci16_sfm1, sp_ci16, sp_ci16, 16, PICK(sp_sqrt_ci16_sfs, v)(a, d, n, -1))
MEMBER_BENCH(sqrt_u8_sf0, uint8_t, uint8_t, 8, PICK(sp_sqrt_u8_sfs, v)(a, d, n, 0))
MEMBER_BENCH(sqrt_u8_sfm3, uint8_t, uint8_t, 8, PICK(sp_sqrt_u8_sfs, v)(a, d, n, -3))
MEMBER_BENCH(sqrt_f32, float, float, 24, PICK(sp_sqrt_f32, v)(a, d, n))
MEMBER_BENCH(sqrt_f64, double, double, 53, PICK(sp_sqrt_f64, v)(a, d, n))
MEMBER_BENCH(sqrt_cf32, sp_cf32, sp_cf32, 24, PICK(sp_sqrt_cf32, v)(a, d, n))
MEMBER_BENCH(sqrt_cf64, sp_cf64, sp_cf64, 53, PICK(sp_sqrt_cf64, v)(a, d, n))

}  // namespace
