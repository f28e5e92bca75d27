// Single-precision kernels of both processor variants, called by name: the
// radix-4 kernels on bit-reversed input (both layouts) and the split kernels
// give the fused kernel's bits, whatever the alignment of the arrays (an
// aligned output takes each variant's own last pass); the two variants agree
// where their stage plans do; and the vector steps (product, conjugate, zero
// fill, scaling) give the baseline's bits under every rounding and DAZ/FTZ
// state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/fft_float_api.h"
#include "common/variant_bench.h"
#include "sp/fft/fft_f32.h"
#include "sp/v1/fft_f32.h"
#include "sp/v1/fft_f32_kernels.h"

namespace {

using fftapi::bit_reversed;
using fftapi::Guarded;
using fftapi::random_vec;
using fftapi::same_bits;
using C = sp_cf32;

struct KApi {
  int variant;
  decltype(&sp_fft_init_alloc_cf32_v1) alloc;
  decltype(&sp_fft_free_cf32_v1) release;
  decltype(&sp_fft_fused_fwd_cf32_v1) fused[2];
  decltype(&sp_fft_radix4_fwd_cf32_v1) radix4[2];
  decltype(&sp_fft_fused_fwd_split_f32_v1) fused_split[2];
  decltype(&sp_fft_radix4_fwd_split_f32_v1) radix4_split[2];
};

#define KAPI(V, NUM)                                                                                         \
  KApi {                                                                                                     \
    NUM, sp_fft_init_alloc_cf32##V, sp_fft_free_cf32##V, {sp_fft_fused_fwd_cf32##V, sp_fft_fused_inv_cf32##V}, \
        {sp_fft_radix4_fwd_cf32##V, sp_fft_radix4_inv_cf32##V},                                              \
        {sp_fft_fused_fwd_split_f32##V, sp_fft_fused_inv_split_f32##V},                                      \
        {sp_fft_radix4_fwd_split_f32##V, sp_fft_radix4_inv_split_f32##V},                                    \
  }

const KApi kV1 = KAPI(_v1, 1);
const KApi kV2 = KAPI(_v2, 2);
const KApi* const kVariants[] = {&kV1, &kV2};

// Interleaved points from the quad-split layout.
std::vector<float> from_quads(const float* q, size_t points) {
  std::vector<float> v(2 * points);
  for (size_t p = 0; p < points; ++p) {
    v[2 * p] = q[8 * (p / 4) + p % 4];
    v[2 * p + 1] = q[8 * (p / 4) + 4 + p % 4];
  }
  return v;
}

bool same(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && same_bits(a.data(), b.data(), a.size());
}

// Interleaved points from two arrays, and back.
std::vector<float> join(const float* re, const float* im, size_t points) {
  std::vector<float> v(2 * points);
  for (size_t p = 0; p < points; ++p) v[2 * p] = re[p], v[2 * p + 1] = im[p];
  return v;
}
void split(const std::vector<float>& x, float* re, float* im) {
  for (size_t p = 0; p < x.size() / 2; ++p) re[p] = x[2 * p], im[p] = x[2 * p + 1];
}

// A spec's tables of complex order n, for calling the kernels directly.
struct Tables {
  const KApi& a;
  SpFftSpecF32* spec = nullptr;
  Tables(const KApi& api, int32_t n) : a(api) { EXPECT_EQ(a.alloc(&spec, n, 8, 0), SP_OK); }
  ~Tables() { a.release(spec); }
  const float* tw() const { return &spec->twiddles[0].re; }
  const int32_t* rev() const { return spec->bitrev; }
};

// The fused kernel from a 16-byte aligned source into an aligned
// destination: the reference of the order, variant and direction.
std::vector<float> fused_aligned(const KApi& a, const Tables& t, const std::vector<float>& x, int32_t n, int inv) {
  const size_t pts = size_t{1} << n;
  Guarded<float> src(2 * pts), dst(2 * pts);
  Guarded<uint8_t> work(8 * pts);
  std::copy(x.begin(), x.end(), src.data());
  a.fused[inv](reinterpret_cast<const C*>(src.data()), reinterpret_cast<C*>(dst.data()), static_cast<int32_t>(pts),
               t.tw(), t.rev(), work.data());
  return dst.values();
}

class VariantFft32Kernels : public ::testing::TestWithParam<const KApi*> {};

std::string variant_name(const ::testing::TestParamInfo<const KApi*>& info) {
  return "v" + std::to_string(info.param->variant);
}

// Every order whose last stage is radix 4 (6, 9, 12 in both variants; 8 and
// 10 in variant 1) and the orders around: the radix-4 kernels on permuted
// data, interleaved and quad-split, the fused split kernel and the in-place
// split kernel, each with its arrays at a 16-byte boundary and 4 or 8 bytes
// off it, give the bits of the fused kernel into an aligned destination;
// nothing is written outside the arrays or the work area. Sixteen and
// thirty-two points: the fused kernels only.
TEST_P(VariantFft32Kernels, EveryKernelAndAlignmentGivesTheFusedBits) {
  const KApi& a = *GetParam();
  if (!vb::cpu_runs(a.variant)) GTEST_SKIP() << "this processor lacks the variant's instructions";
  for (int32_t n = 4; n <= 12; ++n) {
    const size_t pts = size_t{1} << n;
    const int32_t np = static_cast<int32_t>(pts);
    const Tables t(a, n);
    const std::vector<float> x = random_vec<float>(2 * pts, 900 + n), xr = bit_reversed(x, n);
    for (int inv = 0; inv < 2; ++inv) {
      SCOPED_TRACE("order " + std::to_string(n) + (inv ? " inverse" : " forward"));
      const std::vector<float> want = fused_aligned(a, t, x, n, inv);
      for (size_t off : {0u, 4u, 8u}) {
        SCOPED_TRACE(off);
        Guarded<uint8_t> work(8 * pts);
        // Fused, out of place (aligned source, destination off) and in place.
        Guarded<float> src(2 * pts), dst(2 * pts, off), ip(2 * pts, off);
        std::copy(x.begin(), x.end(), src.data());
        std::copy(x.begin(), x.end(), ip.data());
        a.fused[inv](reinterpret_cast<const C*>(src.data()), reinterpret_cast<C*>(dst.data()), np, t.tw(), t.rev(),
                     work.data());
        a.fused[inv](reinterpret_cast<const C*>(ip.data()), reinterpret_cast<C*>(ip.data()), np, t.tw(), t.rev(),
                     work.data());
        EXPECT_TRUE(same(dst.values(), want) && dst.intact()) << "fused";
        EXPECT_TRUE(same(ip.values(), want) && ip.intact()) << "fused in place";
        // Split arrays, both off by the same amount.
        Guarded<float> sre(pts, off), sim(pts, off), dre(pts, off), dim(pts, off);
        split(x, sre.data(), sim.data());
        a.fused_split[inv](sre.data(), sim.data(), dre.data(), dim.data(), np, t.tw(), t.rev(), work.data());
        EXPECT_TRUE(same(join(dre.data(), dim.data(), pts), want) && dre.intact() && dim.intact()) << "fused split";
        EXPECT_TRUE(work.intact());
        if (n < 6) continue;  // the radix-4 kernels start at 64 points
        Guarded<float> d1(2 * pts, off), d0(2 * pts, off), rre(pts, off), rim(pts, off);
        std::copy(xr.begin(), xr.end(), d1.data());
        std::copy(xr.begin(), xr.end(), d0.data());
        split(xr, rre.data(), rim.data());
        a.radix4[inv](reinterpret_cast<C*>(d1.data()), np, t.tw(), work.data(), 1);
        a.radix4[inv](reinterpret_cast<C*>(d0.data()), np, t.tw(), work.data(), 0);
        a.radix4_split[inv](rre.data(), rim.data(), np, t.tw(), work.data());
        EXPECT_TRUE(same(d1.values(), want) && d1.intact()) << "radix-4 interleaved";
        EXPECT_TRUE(same(from_quads(d0.data(), pts), want) && d0.intact()) << "radix-4 quad-split";
        EXPECT_TRUE(same(join(rre.data(), rim.data(), pts), want) && rre.intact() && rim.intact()) << "radix-4 split";
        EXPECT_TRUE(work.intact());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, VariantFft32Kernels, ::testing::ValuesIn(kVariants), variant_name);

// Where the stage plans agree (not at orders 7, 8, 10), variant 2's last
// stage into an aligned output (two lane-blocks a step) gives variant 1's
// bits (one a step).
TEST(VariantFft32Plans, AlignedLastStagesAgree) {
  if (!vb::cpu_runs(1) || !vb::cpu_runs(2)) GTEST_SKIP() << "this processor lacks a variant's instructions";
  for (int32_t n : {4, 5, 6, 9, 11, 12}) {
    const std::vector<float> x = random_vec<float>(size_t{2} << n, 950 + n);
    const Tables t1(kV1, n), t2(kV2, n);
    for (int inv = 0; inv < 2; ++inv)
      EXPECT_TRUE(same(fused_aligned(kV1, t1, x, n, inv), fused_aligned(kV2, t2, x, n, inv))) << n << " inv " << inv;
  }
}

// ---- Vector steps ----

// The four steps of one build: 0 the baseline, 1 and 2 the variants.
struct Steps {
  std::function<void(const C*, const C*, C*, int32_t)> mul;
  std::function<void(const C*, C*, int32_t)> conj;
  std::function<void(C*, int32_t)> zero;
  std::function<void(float*, int32_t, float)> scale;
};

#define STEPS(V)                                                                      \
  Steps {                                                                             \
    [](const C* a, const C* b, C* d, int32_t n) { sp_fft_mul_cf32##V(a, b, d, n); },  \
        [](const C* a, C* d, int32_t n) { sp_fft_conj_cf32##V(a, d, n); },           \
        [](C* d, int32_t n) { sp_fft_zero_cf32##V(d, n); },                           \
        [](float* d, int32_t n, float f) { sp_scale_f32##V(d, n, f); }                \
  }

const Steps& steps_of(int v) {
  static const Steps kSteps[3] = {STEPS(), STEPS(_v1), STEPS(_v2)};
  return kSteps[v];
}

// One step run by the baseline and by the variant, each into its own
// guarded destination that starts as init: the same bits, nothing written
// outside. Where two NaNs meet in a product or sum (nan_meet), either's
// payload may come out: the operand order of a commutative operation is the
// compiler's.
template <class Run>
std::string same_step(const char* what, const vb::Case& c, const std::vector<C>& init, bool nan_meet,
                      const Run& run) {
  const size_t n = static_cast<size_t>(c.len);
  td::Guarded<C> want(n, 0x5A, c.off[0]), got(n, 0x5A, c.off[0]);
  want.load(init);
  got.load(init);
  run(steps_of(0), want.data());
  run(steps_of(c.variant), got.data());
  const std::string bad =
      nan_meet ? vb::same_dest_allowing(want, got, {vb::any_nan_payload<C>()}) : vb::same_dest(want, got);
  return bad.empty() ? "" : std::string(what) + ": " + bad;
}

// Complex product, conjugate, zero fill and scaling against the baseline,
// out of place and in place, at every count around the two-point step and
// every 4-byte placement of destination and sources, under the four
// rounding modes with DAZ/FTZ off and on. The data mix signed zeros,
// infinities, NaNs, subnormals and magnitudes whose products overflow or
// underflow, so the processor state shows in the results.
TEST(VariantFft32VectorSteps, BaselineBitsUnderEveryMode) {
  vb::Sweep s;
  s.lens = vb::lengths({}, 12, {33, 331});
  s.offs = vb::placements({4, 4, 4});
  const std::string bad = vb::run_cases(s, [](const vb::Case& c) -> std::string {
    td::Rng r(c.seed);
    const size_t n = static_cast<size_t>(c.len);
    const int32_t len = c.len;
    td::Guarded<C> a(n, 0xA5, c.off[1]), b(n, 0xA5, c.off[2]);
    const std::vector<C> av = td::random_vector<C>(r, n, 0.3, true, 70);
    a.load(av);
    b.load(td::random_vector<C>(r, n, 0.3, true, 70));
    const std::vector<C> init = td::random_vector<C>(r, n, 0.3, true, 70);
    const float factor = td::random_scalar<float>(r, 0.3, true, 70);
    const std::string found[] = {
        same_step("mul", c, init, true, [&](const Steps& f, C* d) { f.mul(a.data(), b.data(), d, len); }),
        same_step("mul in place", c, av, true, [&](const Steps& f, C* d) { f.mul(d, b.data(), d, len); }),
        same_step("conj", c, init, false, [&](const Steps& f, C* d) { f.conj(a.data(), d, len); }),
        same_step("conj in place", c, av, false, [&](const Steps& f, C* d) { f.conj(d, d, len); }),
        same_step("zero", c, init, false, [&](const Steps& f, C* d) { f.zero(d, len); }),
        same_step("scale", c, init, true, [&](const Steps& f, C* d) { f.scale(&d->re, 2 * len, factor); }),
    };
    for (const std::string& f : found) {
      if (!f.empty()) return f;
    }
    return a.unchanged() && b.unchanged() ? "" : "a source changed";
  });
  EXPECT_EQ(bad, "");
}

// A count of 0 (or below) writes nothing.
TEST(VariantFft32VectorSteps, NoCountNoWrite) {
  const std::vector<C> x = {{1.0f, 2.0f}, {3.0f, 4.0f}};
  for (int v : vb::variants()) {
    const Steps& f = steps_of(v);
    for (int32_t count : {0, -3}) {
      td::Guarded<C> d(2);
      f.mul(x.data(), x.data(), d.data(), count);
      f.conj(x.data(), d.data(), count);
      f.zero(d.data(), count);
      f.scale(&d.data()->re, count, 9.0f);
      EXPECT_TRUE(d.unchanged()) << "v" << v << " count " << count;
    }
  }
}

}  // namespace
