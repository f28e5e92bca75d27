// Shift variants against the baseline: every entry, every count class (1,
// width - 1, counts between, and the counts the entries settle themselves:
// 0, the width and above, negative), lengths around the kernels' steps,
// byte offsets of source and destination, argument errors in the
// baseline's order.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "sp/sp.h"
#include "sp/v1/shift.h"
#include "sp/vector/shift.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"

namespace {

// Bit width of T as a signed int32_t, so it can be compared with the signed counts and go into
// arithmetic on them: 8 for uint8_t, 16 for the 16-bit types, 32 for int32_t.
template <class T>
constexpr int32_t kWidth = static_cast<int32_t>(sizeof(T) * 8);

// Counts the kernels get, three per case: 1, width - 1 and one between.
template <class T>
std::vector<int32_t> kernel_counts(uint64_t seed) {
  // The third count is 2 + seed % (width - 3), which falls in 2..width - 2. For 16-bit types with
  // seed 20, 20 % 13 = 7 gives a count of 9. For bytes it ranges over 2..6. So every kernel count
  // stays within 1..width - 1.
  return {1, kWidth<T> - 1, 2 + static_cast<int32_t>(seed % static_cast<uint64_t>(kWidth<T> - 3))};
}
// Counts the entries settle without a kernel (copy, zero, sign, error).
template <class T>
std::vector<int32_t> entry_counts(uint64_t) {
  // The seed is ignored, so every case gets the same seven counts. Both 40 and INT32_MAX are at or
  // above the width of every type here, and -1 and INT32_MIN are negative.
  return {0, -1, kWidth<T>, kWidth<T> + 1, 40, INT32_MAX, INT32_MIN};
}

// Lengths around the kernels' steps: the 16-byte head, 64-byte rounds, the
// 32-, 16-, 8- and 4-byte steps, and a long vector.
template <class T>
vb::Sweep sweep_for(std::vector<vb::Offsets> offs, std::vector<vb::FpMode> modes = vb::fp_default_only()) {
  // The byte steps are divided by the element size so they become lengths in elements. For int32_t
  // the listed lengths are 16, 20, 24, 28 and 32.
  const int32_t e = static_cast<int32_t>(sizeof(T));
  vb::Sweep s;
  s.lens = vb::lengths({64 / e, 80 / e, 96 / e, 112 / e, 128 / e}, 40, {1000, 65536 + 7});
  s.offs = std::move(offs);
  s.modes = std::move(modes);
  s.all_placements_upto = 200;
  return s;
}

// In-place form takes (count, buffer, length). The out-of-place form below takes (source, count,
// destination, length).
template <class T>
using IpFn = SpStatus (*)(int32_t, T*, int32_t);
template <class T>
using OpFn = SpStatus (*)(const T*, int32_t, T*, int32_t);

// f[0] is always called as the baseline. The case's variant index chooses which entry of f is
// compared with it.
template <class T>
struct IpEntry {
  const char* name;
  std::array<IpFn<T>, 3> f;
};
template <class T>
struct OpEntry {
  const char* name;
  std::array<OpFn<T>, 3> f;
};

template <class T, class Counts>
std::string sweep_ip(const IpEntry<T>& e, const vb::Sweep& sweep, Counts counts) {
  // Returns the first mismatch of any case and count, or "" if none. The entry's name is prefixed
  // only when there is a failure.
  const std::string bad = vb::run_cases(sweep, [&](const vb::Case& c) -> std::string {
    const auto n = static_cast<size_t>(c.len);
    td::Rng r(c.seed);
    // The data is drawn once per case from the seed, so every count of that case shifts the same
    // input.
    const auto data = td::random_vector<T>(r, n, 0.25);
    for (int32_t sh : counts(c.seed)) {
      // Fresh buffers for each count, with the same fill byte and the same offset for both. The
      // two runs therefore differ only in the function that writes them.
      td::Guarded<T> want(n, 0xA5, c.off[0]), got(n, 0xA5, c.off[0]);
      want.load(data);
      got.load(data);
      const SpStatus s0 = e.f[0](sh, want.data(), c.len);
      const SpStatus s1 = e.f[c.variant](sh, got.data(), c.len);
      // Status is compared before contents, so a variant that rejects a count the baseline accepts
      // is reported as a status mismatch.
      if (s0 != s1) return "sh " + std::to_string(sh) + ": status " + std::to_string(s1) + ", baseline " + std::to_string(s0);
      const std::string d = vb::same_dest(want, got);
      if (!d.empty()) return "sh " + std::to_string(sh) + ": " + d;
    }
    return "";
  });
  return bad.empty() ? "" : std::string(e.name) + " " + bad;
}

template <class T, class Counts>
std::string sweep_op(const OpEntry<T>& e, const vb::Sweep& sweep, Counts counts) {
  const std::string bad = vb::run_cases(sweep, [&](const vb::Case& c) -> std::string {
    const auto n = static_cast<size_t>(c.len);
    td::Rng r(c.seed);
    // The source sits at the case's second offset, separate from the destination's. This lets
    // source and destination alignments vary independently.
    td::Guarded<T> src(n, 0x5A, c.off[1]);
    src.load(td::random_vector<T>(r, n, 0.25));
    // The destination starts from random values rather than from the source, so a variant that
    // skips writing an element differs from the baseline.
    const auto init = td::random_vector<T>(r, n);
    for (int32_t sh : counts(c.seed)) {
      td::Guarded<T> want(n, 0xA5, c.off[0]), got(n, 0xA5, c.off[0]);
      want.load(init);
      got.load(init);
      const SpStatus s0 = e.f[0](src.data(), sh, want.data(), c.len);
      const SpStatus s1 = e.f[c.variant](src.data(), sh, got.data(), c.len);
      if (s0 != s1) return "sh " + std::to_string(sh) + ": status " + std::to_string(s1) + ", baseline " + std::to_string(s0);
      // Each count also checks that the source was left untouched.
      if (!src.unchanged()) return "sh " + std::to_string(sh) + ": source written";
      const std::string d = vb::same_dest(want, got);
      if (!d.empty()) return "sh " + std::to_string(sh) + ": " + d;
    }
    return "";
  });
  return bad.empty() ? "" : std::string(e.name) + " " + bad;
}

// #name gives the entry's label and ## builds the variant names. For example, IP_ENTRY(uint8_t,
// sp_lshift_u8_ip) expands to {"sp_lshift_u8_ip", {&sp_lshift_u8_ip, &sp_lshift_u8_ip_v1,
// &sp_lshift_u8_ip_v2}}. The _ENTRY macros use the plain name as baseline, and the _ROW macros use
// name_v0.
#define IP_ENTRY(T, name) IpEntry<T>{#name, {&name, &name##_v1, &name##_v2}}
#define IP_ROW(T, name) IpEntry<T>{#name, {&name##_v0, &name##_v1, &name##_v2}}
#define OP_ENTRY(T, name) OpEntry<T>{#name, {&name, &name##_v1, &name##_v2}}
#define OP_ROW(T, name) OpEntry<T>{#name, {&name##_v0, &name##_v1, &name##_v2}}

// Every byte offset of the buffer (odd and half-element addresses take the
// 8-byte path of the 16- and 32-bit kernels).
TEST(ShiftVariants, InPlaceEntriesMatchBaseline) {
  const auto offs = vb::placements({1});
  EXPECT_EQ(sweep_ip(IP_ENTRY(uint8_t, sp_lshift_u8_ip), sweep_for<uint8_t>(offs), kernel_counts<uint8_t>), "");
  EXPECT_EQ(sweep_ip(IP_ENTRY(uint8_t, sp_rshift_u8_ip), sweep_for<uint8_t>(offs), kernel_counts<uint8_t>), "");
  EXPECT_EQ(sweep_ip(IP_ENTRY(uint16_t, sp_lshift_u16_ip), sweep_for<uint16_t>(offs), kernel_counts<uint16_t>), "");
  EXPECT_EQ(sweep_ip(IP_ENTRY(uint16_t, sp_rshift_u16_ip), sweep_for<uint16_t>(offs), kernel_counts<uint16_t>), "");
  EXPECT_EQ(sweep_ip(IP_ROW(int16_t, sp_lshift_i16_ip), sweep_for<int16_t>(offs), kernel_counts<int16_t>), "");
  EXPECT_EQ(sweep_ip(IP_ROW(int16_t, sp_rshift_i16_ip), sweep_for<int16_t>(offs), kernel_counts<int16_t>), "");
  EXPECT_EQ(sweep_ip(IP_ROW(int32_t, sp_lshift_i32_ip), sweep_for<int32_t>(offs), kernel_counts<int32_t>), "");
  EXPECT_EQ(sweep_ip(IP_ROW(int32_t, sp_rshift_i32_ip), sweep_for<int32_t>(offs), kernel_counts<int32_t>), "");
}

// Destination and source offsets paired: all pairs for one byte kernel (the
// kernels share one plan), 2-byte steps plus odd destinations for the rest.
TEST(ShiftVariants, OutOfPlaceEntriesMatchBaseline) {
  const auto bytes = vb::placements({1, 1});
  const auto wide = vb::placements({2, 2}, true);
  EXPECT_EQ(sweep_op(OP_ENTRY(uint8_t, sp_lshift_u8), sweep_for<uint8_t>(bytes), kernel_counts<uint8_t>), "");
  EXPECT_EQ(sweep_op(OP_ENTRY(uint8_t, sp_rshift_u8), sweep_for<uint8_t>(wide), kernel_counts<uint8_t>), "");
  EXPECT_EQ(sweep_op(OP_ENTRY(uint16_t, sp_lshift_u16), sweep_for<uint16_t>(wide), kernel_counts<uint16_t>), "");
  EXPECT_EQ(sweep_op(OP_ENTRY(uint16_t, sp_rshift_u16), sweep_for<uint16_t>(wide), kernel_counts<uint16_t>), "");
  EXPECT_EQ(sweep_op(OP_ROW(int16_t, sp_lshift_i16), sweep_for<int16_t>(wide), kernel_counts<int16_t>), "");
  EXPECT_EQ(sweep_op(OP_ROW(int16_t, sp_rshift_i16), sweep_for<int16_t>(wide), kernel_counts<int16_t>), "");
  EXPECT_EQ(sweep_op(OP_ENTRY(int32_t, sp_lshift_i32), sweep_for<int32_t>(wide), kernel_counts<int32_t>), "");
  EXPECT_EQ(sweep_op(OP_ROW(int32_t, sp_rshift_i32), sweep_for<int32_t>(wide), kernel_counts<int32_t>), "");
}

// The counts the entries settle themselves, on a few lengths and
// placements; and every count under every rounding mode on short vectors.
TEST(ShiftVariants, EntryCountsAndProcessorState) {
  // One int16_t sweep serves every type here. Its lengths are then replaced by a few short and
  // medium ones.
  vb::Sweep few = sweep_for<int16_t>(vb::placements({2, 2}, true));
  few.lens = {1, 7, 33, 200};
  EXPECT_EQ(sweep_ip(IP_ENTRY(uint8_t, sp_lshift_u8_ip), few, entry_counts<uint8_t>), "");
  EXPECT_EQ(sweep_ip(IP_ENTRY(uint8_t, sp_rshift_u8_ip), few, entry_counts<uint8_t>), "");
  EXPECT_EQ(sweep_ip(IP_ENTRY(uint16_t, sp_rshift_u16_ip), few, entry_counts<uint16_t>), "");
  EXPECT_EQ(sweep_ip(IP_ROW(int16_t, sp_lshift_i16_ip), few, entry_counts<int16_t>), "");
  EXPECT_EQ(sweep_ip(IP_ROW(int16_t, sp_rshift_i16_ip), few, entry_counts<int16_t>), "");
  EXPECT_EQ(sweep_ip(IP_ROW(int32_t, sp_lshift_i32_ip), few, entry_counts<int32_t>), "");
  EXPECT_EQ(sweep_ip(IP_ROW(int32_t, sp_rshift_i32_ip), few, entry_counts<int32_t>), "");
  EXPECT_EQ(sweep_op(OP_ENTRY(uint8_t, sp_lshift_u8), few, entry_counts<uint8_t>), "");
  EXPECT_EQ(sweep_op(OP_ENTRY(uint8_t, sp_rshift_u8), few, entry_counts<uint8_t>), "");
  EXPECT_EQ(sweep_op(OP_ENTRY(uint16_t, sp_rshift_u16), few, entry_counts<uint16_t>), "");
  EXPECT_EQ(sweep_op(OP_ROW(int16_t, sp_lshift_i16), few, entry_counts<int16_t>), "");
  EXPECT_EQ(sweep_op(OP_ROW(int16_t, sp_rshift_i16), few, entry_counts<int16_t>), "");
  EXPECT_EQ(sweep_op(OP_ENTRY(int32_t, sp_lshift_i32), few, entry_counts<int32_t>), "");
  EXPECT_EQ(sweep_op(OP_ROW(int32_t, sp_rshift_i32), few, entry_counts<int32_t>), "");

  // Same placements, now under every mode from vb::fp_modes(), using the kernel counts on short
  // vectors.
  vb::Sweep modes = sweep_for<int16_t>(vb::placements({2, 2}, true), vb::fp_modes());
  modes.lens = {1, 9, 40, 77};
  EXPECT_EQ(sweep_op(OP_ROW(int16_t, sp_rshift_i16), modes, kernel_counts<int16_t>), "");
  EXPECT_EQ(sweep_ip(IP_ROW(int32_t, sp_lshift_i32_ip), modes, kernel_counts<int32_t>), "");
}

// Null pointers, bad lengths and negative counts together, in every
// combination: each entry returns the baseline's code and writes nothing.
TEST(ShiftVariants, ArgumentErrorsInBaselineOrder) {
  // Zeroed and checked again after every call, so any write on an error path is caught.
  alignas(16) int32_t buf[8] = {};
  const int32_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Args {
    bool null_src, null_dst;
    int32_t len, sh;
  };
  // 2 × 2 × 3 × 5 = 60 combinations. The four with both pointers present, length 4 and a count of
  // at least zero are skipped, leaving 56 error cases.
  std::vector<Args> cases;
  for (bool ns : {false, true}) {
    for (bool nd : {false, true}) {
      for (int32_t len : {4, 0, -2}) {
        for (int32_t sh : {-1, 0, 3, 16, 40}) {
          if (!ns && !nd && len > 0 && sh >= 0) continue;  // valid: not an error case
          cases.push_back({ns, nd, len, sh});
        }
      }
    }
  }
  for (const Args& a : cases) {
    for (int v : vb::variants()) {
      // The same two arrays are reinterpreted for each width. A length of 4 needs at most 16
      // bytes, within the 32 of each array.
      const auto* s = a.null_src ? nullptr : src;
      auto* d = a.null_dst ? nullptr : buf;
      const std::string at = "src " + std::to_string(!a.null_src) + " dst " + std::to_string(!a.null_dst) + " len " +
                             std::to_string(a.len) + " sh " + std::to_string(a.sh) + " v" + std::to_string(v);
      const auto* s8 = reinterpret_cast<const uint8_t*>(s);
      auto* d8 = reinterpret_cast<uint8_t*>(d);
      const auto* s16 = reinterpret_cast<const int16_t*>(s);
      auto* d16 = reinterpret_cast<int16_t*>(d);
      // The right-hand side of each check is the baseline for the same arguments. Only the status
      // codes are compared here.
      EXPECT_EQ(VB_PICK_PLAIN(sp_lshift_u8_ip, v)(a.sh, d8, a.len), sp_lshift_u8_ip(a.sh, d8, a.len)) << at;
      EXPECT_EQ(VB_PICK_PLAIN(sp_rshift_u8, v)(s8, a.sh, d8, a.len), sp_rshift_u8(s8, a.sh, d8, a.len)) << at;
      EXPECT_EQ(VB_PICK(sp_lshift_i16_ip, v)(a.sh, d16, a.len), sp_lshift_i16_ip_v0(a.sh, d16, a.len)) << at;
      EXPECT_EQ(VB_PICK(sp_lshift_i16, v)(s16, a.sh, d16, a.len), sp_lshift_i16_v0(s16, a.sh, d16, a.len)) << at;
      EXPECT_EQ(VB_PICK(sp_rshift_i16_ip, v)(a.sh, d16, a.len), sp_rshift_i16_ip_v0(a.sh, d16, a.len)) << at;
      EXPECT_EQ(VB_PICK(sp_rshift_i16, v)(s16, a.sh, d16, a.len), sp_rshift_i16_v0(s16, a.sh, d16, a.len)) << at;
      EXPECT_EQ(VB_PICK(sp_lshift_i32_ip, v)(a.sh, d, a.len), sp_lshift_i32_ip_v0(a.sh, d, a.len)) << at;
      EXPECT_EQ(VB_PICK_PLAIN(sp_lshift_i32, v)(s, a.sh, d, a.len), sp_lshift_i32(s, a.sh, d, a.len)) << at;
      EXPECT_EQ(VB_PICK(sp_rshift_i32_ip, v)(a.sh, d, a.len), sp_rshift_i32_ip_v0(a.sh, d, a.len)) << at;
      EXPECT_EQ(VB_PICK(sp_rshift_i32, v)(s, a.sh, d, a.len), sp_rshift_i32_v0(s, a.sh, d, a.len)) << at;
      // ASSERT stops at the first written element, so one stray write is not reported again for
      // every later case.
      for (int32_t x : buf) ASSERT_EQ(x, 0) << at;
    }
  }
}

// The figures a reader can check by hand.
TEST(ShiftVariants, KnownValues) {
  for (int v : vb::variants()) {
    // 255 << 3 = 2040, whose low byte is 0xF8. 0x81 << 3 = 0x408 keeps 0x08, and 1 << 3 = 8.
    uint8_t b[3] = {255, 0x81, 1};
    ASSERT_EQ(VB_PICK_PLAIN(sp_lshift_u8_ip, v)(3, b, 3), SP_OK);
    EXPECT_EQ(b[0], 0xF8);
    EXPECT_EQ(b[1], 0x08);
    EXPECT_EQ(b[2], 0x08);
    int16_t h[2] = {-32768, 3};
    // Arithmetic shift of -32768 by 15 fills with the sign bit, giving -1. Length 1 leaves h[1]
    // for the next call.
    ASSERT_EQ(VB_PICK(sp_rshift_i16_ip, v)(15, h, 1), SP_OK);
    EXPECT_EQ(h[0], -1);
    // 3 << 15 = 98304. Its low 16 bits are 0x8000, read as -32768.
    ASSERT_EQ(VB_PICK(sp_lshift_i16_ip, v)(15, h + 1, 1), SP_OK);
    EXPECT_EQ(h[1], -32768);
    int32_t w[3] = {-2147483647 - 1, 2147483647, 1};
    // A count of 40 is above the width, so the result is the sign fill: -1 for INT32_MIN and 0 for
    // INT32_MAX. Length 2 stops before w[2].
    ASSERT_EQ(VB_PICK(sp_rshift_i32_ip, v)(40, w, 2), SP_OK);
    EXPECT_EQ(w[0], -1);
    EXPECT_EQ(w[1], 0);
    // 1 << 31 sets only the sign bit, giving INT32_MIN.
    ASSERT_EQ(VB_PICK(sp_lshift_i32_ip, v)(31, w + 2, 1), SP_OK);
    EXPECT_EQ(w[2], -2147483647 - 1);
  }
}

}  // namespace
