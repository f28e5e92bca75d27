// Bit-reversal tables and the table-driven permutations against a direct
// index reversal.
#include "sp/fft/bitrev.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reference reversal of the low `bits` bits, one bit at a time: with bits = 3, i = 1 (001) gives 4
// (100) and i = 6 (110) gives 3 (011).
uint32_t rev_bits(uint32_t i, int bits) {
  uint32_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
  return r;
}

// The 16-byte alignment lets the returned end pointer be checked against the table size rounded up
// to 16 bytes, counted from the buffer start.
struct alignas(16) Buf {
  int32_t v[64];
};

TEST(BitrevTable, SmallOrdersHaveTheExpectedEntries) {
  struct Case {
    int32_t order;
    std::vector<int32_t> want;
  };
  // Orders 2, 3 and 4 give tables of 2, 3 and 5 entries, so the end pointer moves by 16, 16 and 32
  // bytes; order 4 has 5 entries, 20 bytes, and rounds up to 32.
  const Case cases[] = {{2, {0, 0}}, {3, {0, 4, 0}}, {4, {4, 8, 0, 12, 0}}};
  for (const Case& c : cases) {
    Buf b;
    // The 0x7f fill turns any write past the expected entries into a changed 0x7f7f7f7f word.
    std::memset(&b, 0x7f, sizeof b);
    uint8_t* end = sp_bitrev_table_init(c.order, b.v);
    EXPECT_EQ(std::vector<int32_t>(b.v, b.v + c.want.size()), c.want) << c.order;
    EXPECT_EQ(b.v[c.want.size()], 0x7f7f7f7f) << "wrote past the table";
    EXPECT_EQ(end, reinterpret_cast<uint8_t*>(b.v) + ((4 * c.want.size() + 15) / 16) * 16);
  }
  Buf b;
  EXPECT_EQ(sp_bitrev_table_init(4, b.v), reinterpret_cast<uint8_t*>(b.v) + 32);
  // Orders 0 and 1 have no table: nothing written, the buffer returned.
  std::memset(&b, 0x7f, sizeof b);
  // The buffer was refilled just above, so an unchanged first word shows that orders 0 and 1 wrote
  // nothing.
  EXPECT_EQ(sp_bitrev_table_init(0, b.v), reinterpret_cast<uint8_t*>(b.v));
  EXPECT_EQ(sp_bitrev_table_init(1, b.v), reinterpret_cast<uint8_t*>(b.v));
  EXPECT_EQ(b.v[0], 0x7f7f7f7f);
  EXPECT_EQ(sp_bitrev_table_bytes(4), 32);
  EXPECT_EQ(sp_bitrev_table_bytes(10), 1040);
}

// Element k carries the value k in every byte group, so any permutation
// error shows.
template <size_t E>
void check_permutations(void (*inplace)(void*, int32_t, const int32_t*),
                        void (*copy)(const void*, void*, int32_t, const int32_t*)) {
  // Orders 0 to 12 cover 1 to 4096 elements, including the sizes of 4 or fewer that the copies
  // handle without a table.
  for (int32_t order = 0; order <= 12; ++order) {
    SCOPED_TRACE(order);
    const uint32_t n = 1u << order;
    // The table gets n / 4 + 2 entries prefilled with -1, for example 6 at order 4, where init
    // writes 5.
    std::vector<int32_t> table(n / 4 + 2, -1);
    sp_bitrev_table_init(order, table.data());
    std::vector<uint8_t> src(n * E), want(n * E);
    for (uint32_t i = 0; i < n; ++i)
      for (size_t b = 0; b < E; b += 4) std::memcpy(&src[i * E + b], &i, 4);
    // The expected output moves element i to its reversed index; at order 3 element 1 lands at 4.
    for (uint32_t i = 0; i < n; ++i) std::memcpy(&want[rev_bits(i, order) * E], &src[i * E], E);
    // Copy into a destination with guards.
    std::vector<uint8_t> dst(n * E + 64, 0xEE);
    // The destination starts 32 bytes into a 0xEE-filled buffer, so any write before or after the
    // n * E bytes changes a guard byte.
    copy(src.data(), dst.data() + 32, static_cast<int32_t>(n), table.data());
    EXPECT_EQ(std::memcmp(dst.data() + 32, want.data(), n * E), 0);
    for (size_t i = 0; i < 32; ++i) ASSERT_TRUE(dst[i] == 0xEE && dst[32 + n * E + i] == 0xEE);
    // In place, and in place twice restores the input.
    std::vector<uint8_t> ip = src;
    inplace(ip.data(), static_cast<int32_t>(n), table.data());
    EXPECT_EQ(std::memcmp(ip.data(), want.data(), n * E), 0);
    // Bit reversal is its own inverse, so a second in-place pass must give back the source bytes
    // exactly.
    inplace(ip.data(), static_cast<int32_t>(n), table.data());
    EXPECT_EQ(std::memcmp(ip.data(), src.data(), n * E), 0);
  }
}

TEST(BitrevPermute, FourByteElements) { check_permutations<4>(sp_bitrev_inplace_e4, sp_bitrev_copy_e4); }
TEST(BitrevPermute, EightByteElements) { check_permutations<8>(sp_bitrev_inplace_e8, sp_bitrev_copy_e8); }
TEST(BitrevPermute, SixteenByteElements) { check_permutations<16>(sp_bitrev_inplace_e16, sp_bitrev_copy_e16); }

// The copies of up to 4 elements read no table.
TEST(BitrevPermute, ShortCopiesNeedNoTable) {
  const int32_t src[4] = {10, 11, 12, 13};
  int32_t dst[4] = {0, 0, 0, 0};
  // The table is null here: 4 elements reversed over 2 bits swap the middle pair (1 becomes 2),
  // giving 10, 12, 11, 13.
  sp_bitrev_copy_e4(src, dst, 4, nullptr);
  EXPECT_EQ(std::vector<int32_t>(dst, dst + 4), (std::vector<int32_t>{10, 12, 11, 13}));
  int32_t d2[2] = {0, 0};
  // Two elements reversed over 1 bit keep their places, so the copy is plain.
  sp_bitrev_copy_e4(src, d2, 2, nullptr);
  EXPECT_EQ(std::vector<int32_t>(d2, d2 + 2), (std::vector<int32_t>{10, 11}));
  int32_t d1 = 0;
  sp_bitrev_copy_e4(src, &d1, 1, nullptr);
  EXPECT_EQ(d1, 10);
  // In place below 4 elements leaves the data alone.
  int32_t ip[2] = {5, 6};
  sp_bitrev_inplace_e4(ip, 2, nullptr);
  EXPECT_EQ(ip[0], 5);
  EXPECT_EQ(ip[1], 6);
}

}  // namespace
