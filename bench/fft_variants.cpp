// The transforms under variants 0, 1 and 2 side by side, each variant's
// functions called directly, with FFTW's plans (FFTW_MEASURE) in the same run:
//   Engine16: the engine's 16-bit real pk2 transforms in place (orders 6 and
//     8, flag 8, accurate hint, the engine's scale factors), FFTW's real plan
//     of the same length on floats beside them;
//   Float32: single-precision complex and real forward transforms of orders
//     6..16, out of place with a work buffer;
//   Float32LastRadix4: variants 1 and 2 at the orders whose last stage is
//     radix 4 in both (6, 9, 12, 15), complex and split, into a destination
//     on a 16-byte boundary (variant 2: two lane-blocks a step in that
//     stage) or 4 bytes off it (one a step, unaligned stores);
//   Engine32: the engine's 32-bit real inverse pk2 transform in place (order
//     8, flag 8, accurate hint, scale factor 8), FFTW's double c2r beside it;
//   Float64: double-precision complex and real forward transforms of orders
//     6..16, out of place with a work buffer.
// Compare variant v against 0 and against FFTW by the arg "v" (0, 1, 2; 9 is
// FFTW).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "sp/fft/fft_f32.h"
#include "sp/fft/fft_f64.h"
#include "sp/fft/fft_i16.h"
#include "sp/fft/fft_i32.h"
#include "sp/v1/fft_f32.h"
#include "sp/v1/fft_f64.h"
#include "sp/v1/fft_i16.h"
#include "sp/v1/fft_i32.h"

#ifdef KELVRAD_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

// An argument value outside 0..2. Every benchmark tests for it and returns before indexing a
// variant table, so kI16[9] and the like are never read.
constexpr int kFftw = 9;

// A fixed-seed linear congruential sequence. s >> 16 is 0..65535; subtracting 32768 gives
// -32768..32767, and the truncating division by 4 gives -8192..8191, a quarter of the 16-bit
// range.
std::vector<int16_t> signal16(size_t n) {
  std::vector<int16_t> v(n);
  uint32_t s = 12345;
  for (auto& e : v) {
    s = s * 1103515245u + 12345u;
    e = static_cast<int16_t>((static_cast<int32_t>(s >> 16) - 32768) / 4);
  }
  return v;
}

// s >> 8 keeps 24 bits (0..16777215). Subtracting 2^23 and dividing by 2^23 gives values from -1
// up to 1 - 2^-23, each exactly representable in a float.
std::vector<float> signal32(size_t n) {
  std::vector<float> v(n);
  uint32_t s = 777;
  for (auto& e : v) {
    s = s * 1103515245u + 12345u;
    e = static_cast<float>(static_cast<int32_t>(s >> 8) - (1 << 23)) / static_cast<float>(1 << 23);
  }
  return v;
}

// One variant's 16-bit real transform entry points. The decltype expressions fix the pointer
// types, so every function placed in kI16 must have exactly these signatures, and fwd and inv
// share one.
struct I16Fns {
  decltype(&sp_fft_init_alloc_ci16) alloc_real;
  decltype(&sp_fft_get_bufsize_ci16) bufsize_real;
  decltype(&sp_fft_free_ci16) free_real;
  decltype(&sp_fft_fwd_pk2_i16_ip_sfs_v0) fwd, inv;
};
// Indexed by variant: 0 the _v0 functions, 1 the _v1 and 2 the _v2.
const I16Fns kI16[3] = {
    {sp_fft_init_alloc_real_i16_v0, sp_fft_get_bufsize_real_i16_v0, sp_fft_free_real_i16_v0,
     sp_fft_fwd_pk2_i16_ip_sfs_v0, sp_fft_inv_pk2_i16_ip_sfs_v0},
    {sp_fft_init_alloc_real_i16_v1, sp_fft_get_bufsize_real_i16_v1, sp_fft_free_real_i16_v1,
     sp_fft_fwd_pk2_i16_ip_sfs_v1, sp_fft_inv_pk2_i16_ip_sfs_v1},
    {sp_fft_init_alloc_real_i16_v2, sp_fft_get_bufsize_real_i16_v2, sp_fft_free_real_i16_v2,
     sp_fft_fwd_pk2_i16_ip_sfs_v2, sp_fft_inv_pk2_i16_ip_sfs_v2},
};

// One precision's transform operations of a variant (or the baseline).
template <typename Spec, typename C, typename T>
struct FloatFns {
  // Spec construction from the order, a flag and a hint, as the calls below pass SP_FFT_NO_DIV and
  // a hint.
  SpStatus (*alloc_cx)(Spec**, int32_t, int32_t, SpAlgHint);
  SpStatus (*alloc_real)(Spec**, int32_t, int32_t, SpAlgHint);
  SpStatus (*bufsize_cx)(const Spec*, int32_t*);
  SpStatus (*bufsize_real)(const Spec*, int32_t*);
  SpStatus (*free_cx)(Spec*);
  SpStatus (*free_real)(Spec*);
  // Forward transforms out of place: source, destination, spec and a caller-supplied work buffer.
  SpStatus (*fwd_cx)(const C*, C*, const Spec*, uint8_t*);
  SpStatus (*fwd_real)(const T*, T*, const Spec*, uint8_t*);
};
// CSFX: the complex suffix (cf32), SFX: the real one (f32), V: the variant's.
#define FLOATFNS(CSFX, SFX, V)                                                                                 \
  {                                                                                                            \
    sp_fft_init_alloc_##CSFX##V, sp_fft_init_alloc_real_##SFX##V, sp_fft_get_bufsize_##CSFX##V,                \
        sp_fft_get_bufsize_real_##SFX##V, sp_fft_free_##CSFX##V, sp_fft_free_real_##SFX##V,                    \
        sp_fft_fwd_##CSFX##V, sp_fft_fwd_pk2_##SFX##V                                                          \
  }
using F32Fns = FloatFns<SpFftSpecF32, sp_cf32, float>;
// The empty third argument gives variant 0 the unsuffixed names.
const F32Fns kF32[3] = {FLOATFNS(cf32, f32, ), FLOATFNS(cf32, f32, _v1), FLOATFNS(cf32, f32, _v2)};

// args: order, forward (1) or inverse (0), variant (9: FFTW)
void BM_Engine16(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const bool fwd = state.range(1) != 0;
  const int v = static_cast<int>(state.range(2));
  const size_t n = size_t{1} << order;
  // The engine's scale factors: 8 forward, 8 (order 8) or 6 (order 6) inverse.
  const int32_t sf = fwd || order == 8 ? 8 : 6;
  // The FFTW branch runs only when built with KELVRAD_BENCH_FFTW; otherwise the benchmark is
  // reported as skipped.
  if (v == kFftw) {
#ifdef KELVRAD_BENCH_FFTW
    // in holds n + 2 floats and out n/2 + 1 complex values, the r2c output length and the c2r
    // input length.
    float* in = fftwf_alloc_real(n + 2);
    fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan p = fwd ? fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_MEASURE)
                       : fftwf_plan_dft_c2r_1d(static_cast<int>(n), out, in, FFTW_MEASURE);
    // FFTW_MEASURE planning overwrites the arrays, so they are filled only after the plan exists.
    // For order 8, in takes 256 floats and out 129 complex values, which is 258 floats, the whole
    // of x.
    const std::vector<float> x = signal32(n + 2);
    std::memcpy(in, x.data(), n * sizeof(float));
    std::memcpy(out, x.data(), (n / 2 + 1) * sizeof(fftwf_complex));
    for (auto _ : state) {
      fftwf_execute(p);
      benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(p);
    fftwf_free(in);
    fftwf_free(out);
#else
    state.SkipWithError("built without FFTW");
#endif
    return;
  }
  // v is 0, 1 or 2 here, since kFftw has already returned.
  const I16Fns& f = kI16[v];
  SpFftSpecI16* spec = nullptr;
  if (f.alloc_real(&spec, order, SP_FFT_NO_DIV, SP_HINT_ACCURATE) != SP_OK) {
    state.SkipWithError("spec");
    return;
  }
  int32_t bytes = 0;
  f.bufsize_real(spec, &bytes);
  std::vector<uint8_t> work(static_cast<size_t>(bytes));
  // The in-place transform runs over the same buffer in every iteration, so each call after the
  // first transforms the previous call's output.
  std::vector<int16_t> data = signal16(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize((fwd ? f.fwd : f.inv)(data.data(), spec, sf, work.data()));
    benchmark::ClobberMemory();
  }
  f.free_real(spec);
}
// 2 orders × 2 directions × 4 variant values: 16 runs.
BENCHMARK(BM_Engine16)->ArgNames({"order", "fwd", "v"})->ArgsProduct({{6, 8}, {1, 0}, {0, 1, 2, kFftw}});

// args: order, variant (9: FFTW), real (1) or complex (0)
void BM_Float32(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const int v = static_cast<int>(state.range(1));
  const bool real = state.range(2) != 0;
  const size_t n = size_t{1} << order;
  // 2n + 2 floats cover n complex inputs (2n floats). The real transform reads the first n, and
  // the FFTW branch copies all of them.
  const std::vector<float> x = signal32(2 * n + 2);
  if (v == kFftw) {
#ifdef KELVRAD_BENCH_FFTW
    float* in = fftwf_alloc_real(2 * n + 2);
    // n + 1 complex outputs hold both the complex plan's n and the r2c plan's n/2 + 1.
    fftwf_complex* out = fftwf_alloc_complex(n + 1);
    fftwf_plan p = real ? fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_MEASURE)
                        : fftwf_plan_dft_1d(static_cast<int>(n), reinterpret_cast<fftwf_complex*>(in), out,
                                            FFTW_FORWARD, FFTW_MEASURE);
    std::memcpy(in, x.data(), x.size() * sizeof(float));
    for (auto _ : state) {
      fftwf_execute(p);
      benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(p);
    fftwf_free(in);
    fftwf_free(out);
#else
    state.SkipWithError("built without FFTW");
#endif
    return;
  }
  const F32Fns& f = kF32[v];
  SpFftSpecF32* spec = nullptr;
  if ((real ? f.alloc_real : f.alloc_cx)(&spec, order, SP_FFT_NO_DIV, SP_HINT_NONE) != SP_OK) {
    state.SkipWithError("spec");
    return;
  }
  int32_t bytes = 0;
  (real ? f.bufsize_real : f.bufsize_cx)(spec, &bytes);
  std::vector<uint8_t> work(static_cast<size_t>(bytes) + 16);
  // Room for n complex outputs plus two more floats.
  std::vector<float> dst(2 * n + 2);
  for (auto _ : state) {
    if (real)
      benchmark::DoNotOptimize(f.fwd_real(x.data(), dst.data(), spec, work.data()));
    else
      benchmark::DoNotOptimize(f.fwd_cx(reinterpret_cast<const sp_cf32*>(x.data()),
                                        reinterpret_cast<sp_cf32*>(dst.data()), spec, work.data()));
    benchmark::ClobberMemory();
  }
  (real ? f.free_real : f.free_cx)(spec);
}
// 11 orders × 4 variant values × 2 kinds: 88 runs.
BENCHMARK(BM_Float32)
    ->ArgNames({"order", "v", "real"})
    ->ArgsProduct({{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {0, 1, 2, kFftw}, {0, 1}});

// args: order, variant, split (1) or complex (0), destination offset in bytes
void BM_Float32LastRadix4(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const int v = static_cast<int>(state.range(1));
  const bool split = state.range(2) != 0;
  // The offset arrives in bytes and is turned into floats: 4 bytes moves the destination one
  // float.
  const size_t off = static_cast<size_t>(state.range(3)) / sizeof(float);
  const size_t n = size_t{1} << order;
  const F32Fns& f = kF32[v];
  // Only variants 1 and 2 are registered here. Any v other than 1 selects the _v2 split functions,
  // while f comes from kF32[v].
  const auto alloc_split = v == 1 ? sp_fft_init_alloc_split_f32_v1 : sp_fft_init_alloc_split_f32_v2;
  const auto bufsize_split = v == 1 ? sp_fft_get_bufsize_split_f32_v1 : sp_fft_get_bufsize_split_f32_v2;
  const auto free_split = v == 1 ? sp_fft_free_split_f32_v1 : sp_fft_free_split_f32_v2;
  const auto split_fwd = v == 1 ? sp_fft_fwd_split_f32_v1 : sp_fft_fwd_split_f32_v2;
  SpFftSpecF32* spec = nullptr;
  if ((split ? alloc_split : f.alloc_cx)(&spec, order, SP_FFT_NO_DIV, SP_HINT_NONE) != SP_OK) {
    state.SkipWithError("spec");
    return;
  }
  int32_t bytes = 0;
  (split ? bufsize_split : f.bufsize_cx)(spec, &bytes);
  std::vector<uint8_t> work(static_cast<size_t>(bytes) + 16);
  // The split transform takes the first n floats as real parts and the next n as imaginary parts.
  const std::vector<float> x = signal32(2 * n);
  // 32-byte aligned storage, the destination then moved by off.
  std::vector<float> dst_store(2 * n + 16);
  // Adding 31 and clearing the low five bits rounds up to a multiple of 32. For example, 0x1004
  // becomes 0x1023 and then 0x1020. That can skip up to 7 floats, and off adds 1 more, so the 16
  // spare floats leave 2n for the output.
  float* dst = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(dst_store.data()) + 31) & ~uintptr_t{31}) + off;
  auto run = [&] {
    // The split destination is dst and dst + n, so its imaginary half starts n floats after the
    // possibly shifted real half.
    return split ? split_fwd(x.data(), x.data() + n, dst, dst + n, spec, work.data())
                 : f.fwd_cx(reinterpret_cast<const sp_cf32*>(x.data()), reinterpret_cast<sp_cf32*>(dst), spec,
                            work.data());
  };
  // One untimed call checks the status first. If it fails, the benchmark is skipped and the timed
  // loop runs no iteration.
  if (run() != SP_OK) state.SkipWithError("transform");
  for (auto _ : state) {
    benchmark::DoNotOptimize(run());
    benchmark::ClobberMemory();
  }
  (split ? free_split : f.free_cx)(spec);
}
// 4 orders × 2 variants × 2 layouts × 2 offsets: 32 runs.
BENCHMARK(BM_Float32LastRadix4)
    ->ArgNames({"order", "v", "split", "off"})
    ->ArgsProduct({{6, 9, 12, 15}, {1, 2}, {0, 1}, {0, 4}});

struct I32Fns {
  decltype(&sp_fft_init_alloc_real_i32_v0) alloc_real;
  decltype(&sp_fft_get_bufsize_real_i32_v0) bufsize_real;
  decltype(&sp_fft_free_real_i32_v0) free_real;
  decltype(&sp_fft_inv_pk2_i32_ip_sfs_v0) inv;
};
// Variants 0 to 2 by their _v0, _v1 and _v2 names.
const I32Fns kI32[3] = {
    {sp_fft_init_alloc_real_i32_v0, sp_fft_get_bufsize_real_i32_v0, sp_fft_free_real_i32_v0,
     sp_fft_inv_pk2_i32_ip_sfs_v0},
    {sp_fft_init_alloc_real_i32_v1, sp_fft_get_bufsize_real_i32_v1, sp_fft_free_real_i32_v1,
     sp_fft_inv_pk2_i32_ip_sfs_v1},
    {sp_fft_init_alloc_real_i32_v2, sp_fft_get_bufsize_real_i32_v2, sp_fft_free_real_i32_v2,
     sp_fft_inv_pk2_i32_ip_sfs_v2},
};

// args: variant (9: FFTW)
void BM_Engine32(benchmark::State& state) {
  const int v = static_cast<int>(state.range(0));
  constexpr int order = 8;
  constexpr size_t n = size_t{1} << order;
  if (v == kFftw) {
#ifdef KELVRAD_BENCH_FFTW
    // For n = 256, out holds 258 doubles and in holds 129 complex values.
    double* out = fftw_alloc_real(n + 2);
    fftw_complex* in = fftw_alloc_complex(n / 2 + 1);
    fftw_plan p = fftw_plan_dft_c2r_1d(static_cast<int>(n), in, out, FFTW_MEASURE);
    const std::vector<float> x = signal32(n + 2);
    // The 258 samples, widened to double, fill in's 129 complex values exactly; this is done after
    // planning because FFTW_MEASURE planning overwrites the arrays.
    for (size_t k = 0; k < n + 2; ++k) reinterpret_cast<double*>(in)[k] = x[k];
    for (auto _ : state) {
      fftw_execute(p);
      benchmark::ClobberMemory();
    }
    fftw_destroy_plan(p);
    fftw_free(in);
    fftw_free(out);
#else
    state.SkipWithError("built without FFTW");
#endif
    return;
  }
  const I32Fns& f = kI32[v];
  SpFftSpecI32* spec = nullptr;
  if (f.alloc_real(&spec, order, SP_FFT_NO_DIV, SP_HINT_ACCURATE) != SP_OK) {
    state.SkipWithError("spec");
    return;
  }
  int32_t bytes = 0;
  f.bufsize_real(spec, &bytes);
  std::vector<uint8_t> work(static_cast<size_t>(bytes));
  // The 16-bit signal widened to 32 bits, so the values stay within -8192..8191.
  std::vector<int32_t> data(n);
  const std::vector<int16_t> x = signal16(n);
  for (size_t k = 0; k < n; ++k) data[k] = x[k];
  for (auto _ : state) {
    // The scale factor 8 is passed as a literal, equal to the fixed order.
    benchmark::DoNotOptimize(f.inv(data.data(), spec, 8, work.data()));
    benchmark::ClobberMemory();
  }
  f.free_real(spec);
}
// Four runs: variants 0, 1 and 2, then FFTW.
BENCHMARK(BM_Engine32)->ArgNames({"v"})->Args({0})->Args({1})->Args({2})->Args({kFftw});

using F64Fns = FloatFns<SpFftSpecF64, sp_cf64, double>;
const F64Fns kF64[3] = {FLOATFNS(cf64, f64, ), FLOATFNS(cf64, f64, _v1), FLOATFNS(cf64, f64, _v2)};

// args: order, variant (9: FFTW), real (1) or complex (0)
void BM_Float64(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const int v = static_cast<int>(state.range(1));
  const bool real = state.range(2) != 0;
  const size_t n = size_t{1} << order;
  // The float signal is widened to double, so single and double precision transform the same
  // samples.
  const std::vector<float> xf = signal32(2 * n + 2);
  std::vector<double> x(xf.begin(), xf.end());
  if (v == kFftw) {
#ifdef KELVRAD_BENCH_FFTW
    double* in = fftw_alloc_real(2 * n + 2);
    fftw_complex* out = fftw_alloc_complex(n + 1);
    fftw_plan p = real ? fftw_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_MEASURE)
                       : fftw_plan_dft_1d(static_cast<int>(n), reinterpret_cast<fftw_complex*>(in), out,
                                          FFTW_FORWARD, FFTW_MEASURE);
    // Copies all 2n + 2 doubles after planning, for the same reason as the float benchmarks.
    std::memcpy(in, x.data(), x.size() * sizeof(double));
    for (auto _ : state) {
      fftw_execute(p);
      benchmark::ClobberMemory();
    }
    fftw_destroy_plan(p);
    fftw_free(in);
    fftw_free(out);
#else
    state.SkipWithError("built without FFTW");
#endif
    return;
  }
  const F64Fns& f = kF64[v];
  SpFftSpecF64* spec = nullptr;
  if ((real ? f.alloc_real : f.alloc_cx)(&spec, order, SP_FFT_NO_DIV, SP_HINT_NONE) != SP_OK) {
    state.SkipWithError("spec");
    return;
  }
  int32_t bytes = 0;
  (real ? f.bufsize_real : f.bufsize_cx)(spec, &bytes);
  std::vector<uint8_t> work(static_cast<size_t>(bytes) + 16);
  std::vector<double> dst(2 * n + 2);
  for (auto _ : state) {
    if (real)
      benchmark::DoNotOptimize(f.fwd_real(x.data(), dst.data(), spec, work.data()));
    else
      benchmark::DoNotOptimize(f.fwd_cx(reinterpret_cast<const sp_cf64*>(x.data()),
                                        reinterpret_cast<sp_cf64*>(dst.data()), spec, work.data()));
    benchmark::ClobberMemory();
  }
  (real ? f.free_real : f.free_cx)(spec);
}
// 11 orders × 4 variant values × 2 kinds: 88 runs.
BENCHMARK(BM_Float64)
    ->ArgNames({"order", "v", "real"})
    ->ArgsProduct({{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {0, 1, 2, kFftw}, {0, 1}});

}  // namespace
