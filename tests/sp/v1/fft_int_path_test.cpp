// Integer path of the 16-bit transforms in both processor variants: every
// member against the baseline's piece of the same name, bit for bit.
// Widening and narrowing at every length around their vector thresholds, on
// every placement, with the two arrays overlapping or apart and shift counts
// from the most negative to the largest; the tables at every order the
// baseline builds; the kernels at every order of the baseline's integer path.
#include "sp/v1/fft_int_path.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/test_data.h"
#include "common/variant_bench.h"
#include "sp/fft/bitrev.h"
#include "sp/fft/fft_int_path.h"
#include "sp/v1/bitrev.h"

namespace {

const std::vector<int32_t> kWidenShifts = {0,  1,   2,   15,  16, 17, 31, 32, 33, 64, INT32_MAX,
                                           -1, -16, -31, -32, INT32_MIN};
const std::vector<int32_t> kNarrowShifts = {0,  1,  2,   15,  16,  17,  31,  32,  33,  34, 64, INT32_MAX,
                                            -1, -2, -15, -16, -17, -31, -32, -64, INT32_MIN};

// Full-range values, values near the int16 limits at every shift, extremes.
std::vector<int32_t> narrow_data(td::Rng& r, size_t n) {
  std::vector<int32_t> v = td::random_vector<int32_t>(r, n);
  for (size_t i = 0; i < n; ++i) {
    if (i % 3 == 1) v[i] = static_cast<int32_t>(r.range(-70000, 70000));
    if (i % 3 == 2) v[i] = static_cast<int32_t>(r.range(-40, 40)) * (int32_t{1} << r.range(0, 16));
  }
  return v;
}

// ---- Widening and narrowing, arrays apart -----------------------------------

// Each variant's member against the baseline's on source data from make(),
// at every length and placement of the sweep, for every shift count.
template <class S, class D, class F, class Make>
std::string sweep_apart(F base, F (*pick)(int), const std::vector<int32_t>& lens, const std::vector<int32_t>& shifts,
                        Make make) {
  vb::Sweep s;
  s.lens = lens;
  s.offs = vb::placements({sizeof(D), sizeof(S)});
  s.modes = vb::fp_default_only();
  return vb::run_cases(s, [&](const vb::Case& c) -> std::string {
    const size_t n = static_cast<size_t>(c.len);
    td::Guarded<S> src(n, 0xA5, c.off[1]);
    src.load(make(n));
    for (int32_t shift : shifts) {
      td::Guarded<D> want(n, 0x5A, c.off[0]), got(n, 0x5A, c.off[0]);
      base(src.data(), want.data(), c.len, shift);
      pick(c.variant)(src.data(), got.data(), c.len, shift);
      if (!src.unchanged()) return "the source changed";
      const std::string bad = vb::same_dest(want, got);
      if (!bad.empty()) return "shift " + std::to_string(shift) + ": " + bad;
    }
    return "";
  });
}

using Widen = decltype(&sp_widen_shift_i16_i32);
using Narrow = decltype(&sp_narrow_shift_i32_i16);
Widen pick_widen(int v) { return VB_PICK_PLAIN(sp_widen_shift_i16_i32, v); }
Narrow pick_narrow(int v) { return VB_PICK_PLAIN(sp_narrow_shift_i32_i16, v); }

TEST(VariantIntPath, WidenMatchesTheBaselineBitForBit) {
  td::Rng rng(71);
  // Vector steps from 7 values; up to three single values before them.
  EXPECT_EQ((sweep_apart<int16_t, int32_t>(sp_widen_shift_i16_i32, pick_widen,
                                           vb::lengths({7, 11, 12}, 40, {63, 64, 65, 257}), kWidenShifts,
                                           [&](size_t n) { return td::random_vector<int16_t>(rng, n); })),
            "");
}

TEST(VariantIntPath, NarrowMatchesTheBaselineBitForBit) {
  td::Rng rng(72);
  // Vector steps (shift 0) from 15 values; up to seven single values first.
  EXPECT_EQ((sweep_apart<int32_t, int16_t>(sp_narrow_shift_i32_i16, pick_narrow,
                                           vb::lengths({15, 22, 23, 24}, 48, {63, 64, 65, 257}), kNarrowShifts,
                                           [&](size_t n) { return narrow_data(rng, n); })),
            "");
}

// ---- Widening and narrowing, arrays overlapping ------------------------------

// One buffer holds both arrays: the source at byte src_at, the destination at
// byte dst_at (each on its element's boundary). The baseline runs on a copy
// laid out the same way; the whole buffers must agree afterwards.
struct Overlap {
  int32_t len;
  size_t src_at, dst_at;
};

std::vector<Overlap> overlaps(size_t src_elem, size_t dst_elem) {
  std::vector<Overlap> v;
  for (int32_t len : vb::lengths({7, 15, 16}, 24, {33, 64})) {
    for (size_t s = 32; s < 64; s += src_elem) {
      for (size_t d = 0; d < 96; d += dst_elem) {
        const size_t s_end = s + src_elem * static_cast<size_t>(len), d_end = d + dst_elem * static_cast<size_t>(len);
        if (s < d_end && d < s_end) v.push_back({len, s, d});
      }
    }
  }
  return v;
}

template <class S, class D, class F>
std::string sweep_overlapping(F base, F (*pick)(int), const std::vector<int32_t>& shifts) {
  td::Rng rng(73);
  for (int variant : vb::variants()) {
    for (const Overlap& o : overlaps(sizeof(S), sizeof(D))) {
      const size_t bytes = 128 + sizeof(D) * static_cast<size_t>(o.len);
      td::Guarded<uint8_t> want(bytes, 0, 0), got(bytes, 0, 0);
      const std::vector<uint8_t> start = td::random_vector<uint8_t>(rng, bytes);
      for (int32_t shift : shifts) {
        want.load(start);
        got.load(start);
        base(reinterpret_cast<const S*>(want.data() + o.src_at), reinterpret_cast<D*>(want.data() + o.dst_at), o.len,
             shift);
        pick(variant)(reinterpret_cast<const S*>(got.data() + o.src_at), reinterpret_cast<D*>(got.data() + o.dst_at),
                      o.len, shift);
        const std::string bad = vb::same_dest(want, got);
        if (!bad.empty()) {
          return "v" + std::to_string(variant) + " len " + std::to_string(o.len) + " src at " +
                 std::to_string(o.src_at) + " dst at " + std::to_string(o.dst_at) + " shift " + std::to_string(shift) +
                 ": " + bad;
        }
      }
    }
  }
  return "";
}

TEST(VariantIntPath, OverlappingArraysGiveTheBaselinesResult) {
  const std::vector<int32_t> shifts = {0, 3, 16, 40, -2};
  EXPECT_EQ((sweep_overlapping<int16_t, int32_t>(sp_widen_shift_i16_i32, pick_widen, shifts)), "") << "widen";
  EXPECT_EQ((sweep_overlapping<int32_t, int16_t>(sp_narrow_shift_i32_i16, pick_narrow, shifts)), "") << "narrow";
}

// ---- Tables -------------------------------------------------------------------

TEST(VariantIntPath, SineQ14TablesAreTheBaselines) {
  EXPECT_EQ(std::memcmp(SpSineQ14Table_v1, SpSineQ14Table, sizeof SpSineQ14Table), 0);
  EXPECT_EQ(std::memcmp(SpSineQ14Table_v2, SpSineQ14Table, sizeof SpSineQ14Table), 0);
  for (int v = 1; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    for (int32_t order = 1; order <= 10; ++order) {
      const size_t room = (size_t{1} << order) / 4 + 16;
      std::vector<int16_t> want(room, 0x5a5a), got(room, 0x5a5a);
      const uint8_t* want_end = sp_fft_sine_table_i16(order, want.data());
      const uint8_t* got_end = VB_PICK_PLAIN(sp_fft_sine_table_i16, v)(order, got.data());
      EXPECT_EQ(got, want) << "v" << v << " order " << order;
      EXPECT_EQ(got_end - reinterpret_cast<const uint8_t*>(got.data()),
                want_end - reinterpret_cast<const uint8_t*>(want.data()))
          << "v" << v << " order " << order;
    }
  }
}

// Every twiddle order m read from every sine order n >= m, and the tables
// after a spec header as the transforms build them.
TEST(VariantIntPath, TwiddleTablesAreTheBaselines) {
  for (int v = 1; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    for (int32_t n = 1; n <= 10; ++n) {
      std::vector<int16_t> sine((size_t{1} << n) / 4 + 16);
      sp_fft_sine_table_i16(n, sine.data());
      for (int32_t m = 0; m <= n; ++m) {
        const size_t room = 4 * (size_t{1} << m) + 16;
        std::vector<int16_t> want(room, 0x5a5a), got(room, 0x5a5a);
        const uint8_t* want_end = sp_fft_twiddles_init_i16(m, sine.data(), n, want.data());
        const uint8_t* got_end = VB_PICK_PLAIN(sp_fft_twiddles_init_i16, v)(m, sine.data(), n, got.data());
        EXPECT_EQ(got, want) << "v" << v << " m " << m << " n " << n;
        EXPECT_EQ(got_end - reinterpret_cast<const uint8_t*>(got.data()),
                  want_end - reinterpret_cast<const uint8_t*>(want.data()));
      }
      // The transforms' layouts: order n for the complex kinds, n - 1 read
      // from the order-n sine table for the real kind.
      for (int32_t m : {n, n - 1}) {
        const size_t room = 4 * (size_t{1} << n) * sizeof(int32_t) + 256;
        std::vector<uint8_t> want(room, 0xA5), got(room, 0xA5);
        SpFftSpecI16 ws{}, gs{};
        const uint8_t* want_end = sp_fft_tables_init_i16(&ws, m, sine.data(), n, want.data(), sp_bitrev_table_init);
        const uint8_t* got_end = VB_PICK_PLAIN(sp_fft_tables_init_i16, v)(&gs, m, sine.data(), n, got.data(),
                                                                          VB_PICK_PLAIN(sp_bitrev_table_init, v));
        EXPECT_EQ(got, want) << "v" << v << " m " << m << " n " << n;
        EXPECT_EQ(got_end - got.data(), want_end - want.data());
        EXPECT_EQ(reinterpret_cast<uint8_t*>(gs.bitrev) - got.data(),
                  reinterpret_cast<uint8_t*>(ws.bitrev) - want.data());
        EXPECT_EQ(reinterpret_cast<uint8_t*>(gs.twiddles) - got.data(),
                  reinterpret_cast<uint8_t*>(ws.twiddles) - want.data());
      }
    }
  }
}

// ---- Kernels ------------------------------------------------------------------

// Complex int32 data: full-range values (where the 32-bit arithmetic wraps)
// and values of the magnitudes the transforms widen samples to.
std::vector<int32_t> kernel_data(td::Rng& r, size_t n, bool full_range) {
  std::vector<int32_t> v = td::random_vector<int32_t>(r, n);
  if (!full_range) {
    for (auto& e : v) e = static_cast<int32_t>(r.range(-(int64_t{1} << 29), int64_t{1} << 29));
  }
  return v;
}

// The radix-4 kernel in both directions and the real split and merge steps
// over every size of the baseline's integer path (M = 1 .. 256), with the
// baseline's tables.
TEST(VariantIntPath, KernelsMatchTheBaselineBitForBit) {
  td::Rng rng(74);
  for (int v = 1; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    for (int32_t order = 0; order <= 8; ++order) {
      const int32_t mp = int32_t{1} << order;
      // As a real transform of order n = order + 1 builds them: radix-4
      // twiddles of order n - 1 and the split table of order n, both from
      // the sine table of order n.
      const int32_t n = order + 1;
      std::vector<int16_t> sine(size_t{1} << n), tw(4 * size_t{1} << n), real(4 * size_t{1} << n);
      sp_fft_sine_table_i16(n, sine.data());
      sp_fft_twiddles_init_i16(order, sine.data(), n, tw.data());
      sp_fft_twiddles_init_i16(n, sine.data(), n, real.data());
      for (bool full : {false, true}) {
        const std::vector<int32_t> x = kernel_data(rng, 2 * static_cast<size_t>(mp), full);
        SCOPED_TRACE(testing::Message() << "v" << v << " M " << mp << (full ? " full range" : ""));
        for (int32_t dir : {1, -1}) {
          std::vector<int32_t> want = x, got = x;
          sp_fft_radix4_i16(want.data(), mp, dir, tw.data());
          VB_PICK_PLAIN(sp_fft_radix4_i16, v)(got.data(), mp, dir, tw.data());
          EXPECT_EQ(got, want) << "radix-4, direction " << dir;
        }
        if (order > 7) continue;  // real transforms of order 8 at most
        std::vector<int32_t> want = x, got = x;
        sp_fft_real_split_i16(want.data(), mp, 1, real.data());
        VB_PICK_PLAIN(sp_fft_real_split_i16, v)(got.data(), mp, 1, real.data());
        EXPECT_EQ(got, want) << "split";
        want = x;
        got = x;
        sp_fft_real_merge_i16(want.data(), mp, -1, real.data());
        VB_PICK_PLAIN(sp_fft_real_merge_i16, v)(got.data(), mp, -1, real.data());
        EXPECT_EQ(got, want) << "merge";
      }
    }
  }
}

TEST(VariantIntPath, RsqrtAndInterleavingMatchTheBaseline) {
  td::Rng rng(75);
  for (int v = 1; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    for (int32_t count : vb::lengths({8, 16}, 20, {64, 512})) {
      const std::vector<int32_t> x = kernel_data(rng, static_cast<size_t>(count), count % 2 == 0);
      std::vector<int32_t> want = x, got = x;
      sp_scale_rsqrt2_i32(want.data(), count);
      VB_PICK_PLAIN(sp_scale_rsqrt2_i32, v)(got.data(), count);
      EXPECT_EQ(got, want) << "v" << v << " rsqrt2, count " << count;
    }
    for (int32_t order = 0; order <= 8; ++order) {
      const size_t n = size_t{1} << order;
      const std::vector<int16_t> re = td::random_vector<int16_t>(rng, n), im = td::random_vector<int16_t>(rng, n);
      td::Guarded<int16_t> want(2 * n), got(2 * n);
      sp_interleave_i16(want.data(), re.data(), im.data(), order);
      VB_PICK_PLAIN(sp_interleave_i16, v)(got.data(), re.data(), im.data(), order);
      EXPECT_EQ(vb::same_dest(want, got), "") << "v" << v << " interleave, order " << order;
      td::Guarded<int16_t> wre(n), wim(n), gre(n), gim(n);
      sp_deinterleave_i16(want.data(), wre.data(), wim.data(), order);
      VB_PICK_PLAIN(sp_deinterleave_i16, v)(want.data(), gre.data(), gim.data(), order);
      EXPECT_EQ(vb::same_dest(wre, gre) + vb::same_dest(wim, gim), "") << "v" << v << " deinterleave, order " << order;
    }
  }
}

}  // namespace
