// Bit-reversal tables and permutations of both processor variants. The index
// table's entries, and every block member (in place and copying, 4-, 8- and
// 16-byte elements) against the plain definition result[i] = x[rev(i)], on
// aligned and unaligned arrays, on both sides of the copies' traversal limit.
// The swap-pair table and its members against the baseline's, bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/test_data.h"
#include "common/variant_bench.h"
#include "sp/fft/bitrev.h"
#include "sp/v1/bitrev.h"

namespace {

using Inplace = void (*)(void*, int32_t, const int32_t*);
using Copy = void (*)(const void*, void*, int32_t, const int32_t*);

struct Member {
  const char* name;
  size_t elem;
  Inplace inplace[2];
  Copy copy[2];
};

const Member kMembers[] = {
    {"e4_copy2", 4, {sp_bitrev_inplace_e4_copy2_v1, sp_bitrev_inplace_e4_copy2_v2},
     {sp_bitrev_copy_e4_copy2_v1, sp_bitrev_copy_e4_copy2_v2}},
    {"e8_copy2", 8, {sp_bitrev_inplace_e8_copy2_v1, sp_bitrev_inplace_e8_copy2_v2},
     {sp_bitrev_copy_e8_copy2_v1, sp_bitrev_copy_e8_copy2_v2}},
    {"e8_copy3", 8, {sp_bitrev_inplace_e8_copy3_v1, sp_bitrev_inplace_e8_copy3_v2},
     {sp_bitrev_copy_e8_copy3_v1, sp_bitrev_copy_e8_copy3_v2}},
    {"e16", 16, {sp_bitrev_inplace_e16_v1, sp_bitrev_inplace_e16_v2}, {sp_bitrev_copy_e16_v1, sp_bitrev_copy_e16_v2}},
};

decltype(&sp_bitrev_index_table_init_v1) const kTableInit[2] = {sp_bitrev_index_table_init_v1,
                                                                 sp_bitrev_index_table_init_v2};

uint64_t rev_bits(uint64_t i, int bits) {
  uint64_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
  return r;
}

std::vector<int32_t> index_table(int v, int order) {
  std::vector<int32_t> t(((size_t{1} << order) / 4 + 1) + 8, -7);
  kTableInit[v](order, t.data());
  return t;
}

TEST(VariantBitrevTable, Entries) {
  const struct {
    int order;
    std::vector<int32_t> want;
  } cases[] = {{2, {0, 0}}, {3, {0, 2, 0}}, {4, {0, 4, 2, 6, 0}}, {5, {0, 8, 4, 12, 2, 10, 6, 14, 0}}};
  for (int v = 0; v < 2; ++v) {
    for (const auto& c : cases) {
      const auto t = index_table(v, c.order);
      EXPECT_EQ(std::vector<int32_t>(t.begin(), t.begin() + static_cast<long>(c.want.size())), c.want) << c.order;
    }
    // Entry i = 2 rev(i) over n - 2 bits for a larger order; the end is 16-aligned.
    const int order = 12;
    std::vector<int32_t> t((1 << order) / 4 + 8);
    const uint8_t* end = kTableInit[v](order, t.data());
    for (uint64_t i = 1; i < (1u << order) / 4; ++i) ASSERT_EQ(t[i], static_cast<int32_t>(2 * rev_bits(i, order - 2)));
    EXPECT_EQ(t[(1 << order) / 4], 0);
    EXPECT_EQ(end, reinterpret_cast<const uint8_t*>(t.data()) + 4 * ((1 << order) / 4 + 1) + 12);
  }
}

// Elements numbered by their index (distinct bytes in every position).
std::vector<uint8_t> numbered(size_t n, size_t elem) {
  std::vector<uint8_t> x(n * elem);
  for (size_t i = 0; i < n; ++i)
    for (size_t b = 0; b < elem; ++b) x[i * elem + b] = static_cast<uint8_t>((i * 131 + b * 7 + (i >> 8) * 17) & 0xff);
  return x;
}

std::vector<uint8_t> reversed(const std::vector<uint8_t>& x, size_t n, size_t elem, int order) {
  std::vector<uint8_t> r(x.size());
  for (size_t i = 0; i < n; ++i) std::memcpy(&r[i * elem], &x[rev_bits(i, order) * elem], elem);
  return r;
}

TEST(VariantBitrevPermute, EveryMemberIsTheBitReversal) {
  for (int v = 0; v < 2; ++v) {
    if (!vb::cpu_runs(v + 1)) continue;
    for (const Member& m : kMembers) {
      // 2^16 and 2^17 elements lie on both sides of the copies' limits.
      for (int order = 3; order <= 18; ++order) {
        if (order > 10 && order < 16 && order != 13) continue;
        if (order == 18 && m.elem != 4) continue;  // past every limit but the 4-byte one already
        if (order > 12 && vb::quick_sweeps()) continue;
        SCOPED_TRACE(testing::Message() << "v" << v + 1 << " " << m.name << " order " << order);
        const size_t n = size_t{1} << order;
        const auto t = index_table(v, order);
        const auto x = numbered(n, m.elem);
        const auto want = reversed(x, n, m.elem, order);
        for (size_t off : {size_t{0}, size_t{4}, size_t{8}}) {
          if (order > 13 && off == 4) continue;
          td::Guarded<uint8_t> a(x.size(), 0xA5, off);
          std::memcpy(a.data(), x.data(), x.size());
          m.inplace[v](a.data(), static_cast<int32_t>(n), t.data());
          EXPECT_EQ(std::memcmp(a.data(), want.data(), want.size()), 0) << "in place, offset " << off;
          EXPECT_TRUE(a.guards_intact());
          td::Guarded<uint8_t> src(x.size(), 0xA5, off), dst(x.size(), 0xA5, off == 0 ? 0 : 12 - off);
          std::memcpy(src.data(), x.data(), x.size());
          m.copy[v](src.data(), dst.data(), static_cast<int32_t>(n), t.data());
          EXPECT_EQ(std::memcmp(dst.data(), want.data(), want.size()), 0) << "copy, offset " << off;
          EXPECT_EQ(std::memcmp(src.data(), x.data(), x.size()), 0) << "the copy's source changed";
          EXPECT_TRUE(dst.guards_intact() && src.guards_intact());
        }
      }
    }
  }
}

// ---- Swap-pair table members ---------------------------------------------------

TEST(VariantBitrevSwapTable, IsTheBaselines) {
  for (int v = 1; v <= 2; ++v) {
    if (!vb::cpu_runs(v)) continue;
    const auto init = VB_PICK_PLAIN(sp_bitrev_table_init, v);
    for (int order = 0; order <= 20; ++order) {
      const size_t room = (size_t{1} << order) / 4 + 8;
      std::vector<int32_t> want(room, 0x5a5a5a5a), got(room, 0x5a5a5a5a);
      const uint8_t* want_end = sp_bitrev_table_init(order, want.data());
      const uint8_t* got_end = init(order, got.data());
      EXPECT_EQ(got_end - reinterpret_cast<const uint8_t*>(got.data()),
                want_end - reinterpret_cast<const uint8_t*>(want.data()))
          << "v" << v << " order " << order;
      EXPECT_EQ(got, want) << "v" << v << " order " << order;
    }
  }
}

// Each member of each variant runs, with its variant's own table, on the
// data the baseline member permutes with the baseline's table: every order
// from 0 to 16 (to 12 under emulation), in place and copying, on every
// placement of source and destination and under every rounding and DAZ/FTZ
// state (the data hold subnormals, infinities and NaNs).
template <class T>
std::string sweep_swap_members(Inplace base_inplace, Copy base_copy, const Inplace inplace[2], const Copy copy[2]) {
  const int top = vb::quick_sweeps() ? 12 : 16;
  vb::Sweep s;
  for (int order = 0; order <= top; ++order) s.lens.push_back(int32_t{1} << order);
  s.offs = vb::placements({sizeof(T), sizeof(T)});
  s.all_placements_upto = 1 << 10;
  td::Rng rng(30);
  const std::vector<T> x = td::random_vector<T>(rng, size_t{1} << top, 0.25, true);
  return vb::run_cases(s, [&](const vb::Case& c) -> std::string {
    const int32_t n = c.len;
    int order = 0;
    while ((int32_t{1} << order) < n) ++order;
    std::vector<int32_t> table(static_cast<size_t>(n) / 4 + 1), own(table.size());
    sp_bitrev_table_init(order, table.data());
    VB_PICK_PLAIN(sp_bitrev_table_init, c.variant)(order, own.data());
    const std::vector<T> data(x.begin(), x.begin() + n);

    td::Guarded<T> want(static_cast<size_t>(n), 0xA5, c.off[0]), got(static_cast<size_t>(n), 0xA5, c.off[0]);
    want.load(data);
    got.load(data);
    base_inplace(want.data(), n, table.data());
    inplace[c.variant - 1](got.data(), n, own.data());
    std::string bad = vb::same_dest(want, got);
    if (!bad.empty()) return "in place: " + bad;

    td::Guarded<T> src(static_cast<size_t>(n), 0xA5, c.off[1]);
    src.load(data);
    td::Guarded<T> want_dst(static_cast<size_t>(n), 0x5A, c.off[0]), got_dst(static_cast<size_t>(n), 0x5A, c.off[0]);
    base_copy(src.data(), want_dst.data(), n, table.data());
    copy[c.variant - 1](src.data(), got_dst.data(), n, own.data());
    if (!src.unchanged()) return "copy: the source changed";
    bad = vb::same_dest(want_dst, got_dst);
    return bad.empty() ? "" : "copy: " + bad;
  });
}

TEST(VariantBitrevSwapTable, MembersMatchTheBaselineBitForBit) {
  const Inplace ip4[2] = {sp_bitrev_inplace_e4_v1, sp_bitrev_inplace_e4_v2};
  const Copy cp4[2] = {sp_bitrev_copy_e4_v1, sp_bitrev_copy_e4_v2};
  EXPECT_EQ(sweep_swap_members<float>(sp_bitrev_inplace_e4, sp_bitrev_copy_e4, ip4, cp4), "") << "e4";
  const Inplace ip8[2] = {sp_bitrev_inplace_e8_v1, sp_bitrev_inplace_e8_v2};
  const Copy cp8[2] = {sp_bitrev_copy_e8_v1, sp_bitrev_copy_e8_v2};
  EXPECT_EQ(sweep_swap_members<sp_cf32>(sp_bitrev_inplace_e8, sp_bitrev_copy_e8, ip8, cp8), "") << "e8";
}

}  // namespace
