// Shifts against a 64-bit reference (multiply and mask, floor division) for
// every count 0..40 and far counts; the three check orders table-driven.
#include "sp/vector/shift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "sp/core/sp_dispatch.h"
#include "tests/common/test_data.h"

namespace {

enum class Kind { Left, LogicalRight, ArithRight };

// Reference: left shifts keep the low bits of x * 2^sh; logical right shifts
// divide the unsigned value; arithmetic ones floor-divide by 2^min(sh, w-1).
template <class T>
T ref_shift(T x, int32_t sh, Kind k) {
  constexpr int w = sizeof(T) * 8;
  using U = std::make_unsigned_t<T>;
  if (k == Kind::Left) {
    if (sh >= w) return 0;
    const uint64_t v = static_cast<uint64_t>(static_cast<U>(x)) * (uint64_t{1} << sh);
    return static_cast<T>(static_cast<U>(v));
  }
  if (k == Kind::LogicalRight) return sh >= w ? T(0) : static_cast<T>(static_cast<U>(x) / (uint64_t{1} << sh));
  const int s = sh >= w ? w - 1 : sh;
  const int64_t d = int64_t{1} << s;
  const int64_t v = x;
  return static_cast<T>(v >= 0 ? v / d : -((-v + d - 1) / d));
}

std::vector<int32_t> counts() {
  std::vector<int32_t> c;
  for (int32_t s = 0; s <= 40; ++s) c.push_back(s);
  for (int32_t s : {63, 64, 100, INT32_MAX}) c.push_back(s);
  return c;
}

template <class T>
void check_member(const char* name, Kind k, SpStatus (*ip)(int32_t, T*, int32_t),
                  SpStatus (*oop)(const T*, int32_t, T*, int32_t), uint64_t seed) {
  td::Rng r(seed);
  for (int32_t n : td::boundary_lengths(false)) {
    const std::vector<T> src = td::random_vector<T>(r, static_cast<size_t>(n), 0.25);
    for (int32_t sh : counts()) {
      std::vector<T> want(src.size());
      for (size_t i = 0; i < src.size(); ++i) want[i] = ref_shift<T>(src[i], sh, k);
      if (ip != nullptr) {
        td::Guarded<T> g(src.size());
        g.load(src);
        ASSERT_EQ(ip(sh, g.data(), n), SP_OK) << name << " sh " << sh;
        ASSERT_EQ(td::first_difference(g.values(), want), -1) << name << "_ip sh " << sh << " n " << n;
        ASSERT_TRUE(g.guards_intact());
      }
      if (oop != nullptr) {
        td::Guarded<T> g(src.size());
        ASSERT_EQ(oop(src.data(), sh, g.data(), n), SP_OK) << name << " sh " << sh;
        ASSERT_EQ(td::first_difference(g.values(), want), -1) << name << " sh " << sh << " n " << n;
        ASSERT_TRUE(g.guards_intact());
      }
    }
  }
}

}  // namespace

TEST(Shift, EveryMemberMatchesReference) {
  check_member<uint8_t>("lshift_u8", Kind::Left, sp_lshift_u8_ip, sp_lshift_u8, 1);
  check_member<uint16_t>("lshift_u16", Kind::Left, sp_lshift_u16_ip, sp_lshift_u16, 2);
  check_member<int16_t>("lshift_i16", Kind::Left, sp_lshift_i16_ip_v0, sp_lshift_i16_v0, 3);
  check_member<int32_t>("lshift_i32_ip", Kind::Left, sp_lshift_i32_ip_v0, sp_lshift_i32, 4);
  check_member<uint8_t>("rshift_u8", Kind::LogicalRight, sp_rshift_u8_ip, sp_rshift_u8, 5);
  check_member<uint16_t>("rshift_u16", Kind::LogicalRight, sp_rshift_u16_ip, sp_rshift_u16, 6);
  check_member<int16_t>("rshift_i16", Kind::ArithRight, sp_rshift_i16_ip_v0, sp_rshift_i16_v0, 7);
  check_member<int32_t>("rshift_i32", Kind::ArithRight, sp_rshift_i32_ip_v0, sp_rshift_i32_v0, 8);
}

TEST(Shift, KnownValues) {
  int16_t a = 0x4001;
  sp_lshift_i16_ip_v0(1, &a, 1);
  EXPECT_EQ(a, -32766);
  int16_t b[2] = {-5, 5};
  sp_rshift_i16_ip_v0(20, b, 2);
  EXPECT_EQ(b[0], -1);
  EXPECT_EQ(b[1], 0);
  int32_t c[2] = {INT32_MIN, 3};
  sp_rshift_i32_ip_v0(40, c, 1);
  EXPECT_EQ(c[0], -1);
  sp_lshift_i32_ip_v0(31, c + 1, 1);
  EXPECT_EQ(c[1], INT32_MIN);
}

// ---- Check orders ----
//
// Zeroing in-place forms: a large count goes to the zero operation first;
// zeroing out-of-place forms: sh 0 goes to copy, a large count checks src and
// goes to zero; arithmetic forms check pointers, length, count.

namespace {

enum class Pattern { ZeroIp, ZeroOop, ArithIp, ArithOop };

struct Member {
  const char* name;
  Pattern pattern;
  int32_t width;
  size_t elem;
  std::function<SpStatus(const void* src, int32_t sh, void* dst, int32_t len)> call;
};

#define IPM(fn, T, pat, w) {#fn, pat, w, sizeof(T), [](const void*, int32_t sh, void* d, int32_t n) { return fn(sh, static_cast<T*>(d), n); }}
#define OOP(fn, T, pat, w) {#fn, pat, w, sizeof(T), [](const void* s, int32_t sh, void* d, int32_t n) { return fn(static_cast<const T*>(s), sh, static_cast<T*>(d), n); }}

const Member kMembers[] = {
    IPM(sp_lshift_u8_ip, uint8_t, Pattern::ZeroIp, 8),       OOP(sp_lshift_u8, uint8_t, Pattern::ZeroOop, 8),
    IPM(sp_lshift_u16_ip, uint16_t, Pattern::ZeroIp, 16),    OOP(sp_lshift_u16, uint16_t, Pattern::ZeroOop, 16),
    IPM(sp_lshift_i16_ip_v0, int16_t, Pattern::ZeroIp, 16),  OOP(sp_lshift_i16_v0, int16_t, Pattern::ZeroOop, 16),
    IPM(sp_lshift_i32_ip_v0, int32_t, Pattern::ZeroIp, 32),  OOP(sp_lshift_i32, int32_t, Pattern::ZeroOop, 32),
    IPM(sp_rshift_u8_ip, uint8_t, Pattern::ZeroIp, 8),       OOP(sp_rshift_u8, uint8_t, Pattern::ZeroOop, 8),
    IPM(sp_rshift_u16_ip, uint16_t, Pattern::ZeroIp, 16),    OOP(sp_rshift_u16, uint16_t, Pattern::ZeroOop, 16),
    IPM(sp_rshift_i16_ip_v0, int16_t, Pattern::ArithIp, 16), OOP(sp_rshift_i16_v0, int16_t, Pattern::ArithOop, 16),
    IPM(sp_rshift_i32_ip_v0, int32_t, Pattern::ArithIp, 32), OOP(sp_rshift_i32_v0, int32_t, Pattern::ArithOop, 32),
};
#undef IPM
#undef OOP

// sh classes: 'n' negative, '0' zero, 'w' at the width, 'W' far above it,
// 'm' a middle count.
struct Case {
  char sh;
  bool null_src, null_dst;
  int32_t len;
  // Expected status per pattern (ZeroIp, ZeroOop, ArithIp, ArithOop); the
  // in-place members have no src, so null_src cases are skipped for them.
  SpStatus want[4];
  // What the destination holds after a success: 'u' unchanged, 'z' zeros,
  // 'c' a copy of src, 's' shifted by the reference.
  char effect[4];
};

const Case kCases[] = {
    // A negative count loses to every pointer and length check.
    {'n', true, false, 4, {0, SP_ERR_NULL, 0, SP_ERR_NULL}, {}},
    {'n', false, true, 4, {SP_ERR_NULL, SP_ERR_NULL, SP_ERR_NULL, SP_ERR_NULL}, {}},
    {'n', false, false, 0, {SP_ERR_SIZE, SP_ERR_SIZE, SP_ERR_SIZE, SP_ERR_SIZE}, {}},
    {'n', false, false, 4, {SP_ERR_SHIFT, SP_ERR_SHIFT, SP_ERR_SHIFT, SP_ERR_SHIFT}, {}},
    // Count 0: copies (out-of-place) or leaves the data.
    {'0', false, false, 4, {SP_OK, SP_OK, SP_OK, SP_OK}, {'u', 'c', 'u', 'c'}},
    {'0', true, false, 4, {0, SP_ERR_NULL, 0, SP_ERR_NULL}, {}},
    {'0', false, false, 0, {SP_ERR_SIZE, SP_ERR_SIZE, SP_ERR_SIZE, SP_ERR_SIZE}, {}},
    {'0', false, false, -3, {SP_ERR_SIZE, SP_ERR_SIZE, SP_ERR_SIZE, SP_ERR_SIZE}, {}},
    // Counts at and far above the width.
    {'w', false, true, 4, {SP_ERR_NULL, SP_ERR_NULL, SP_ERR_NULL, SP_ERR_NULL}, {}},
    {'w', true, true, 0, {0, SP_ERR_NULL, 0, SP_ERR_NULL}, {}},
    {'w', false, false, 0, {SP_ERR_SIZE, SP_ERR_SIZE, SP_ERR_SIZE, SP_ERR_SIZE}, {}},
    {'w', false, false, 4, {SP_OK, SP_OK, SP_OK, SP_OK}, {'z', 'z', 's', 's'}},
    {'W', false, false, 4, {SP_OK, SP_OK, SP_OK, SP_OK}, {'z', 'z', 's', 's'}},
    {'W', true, false, 4, {0, SP_ERR_NULL, 0, SP_ERR_NULL}, {}},
    {'m', true, false, 4, {0, SP_ERR_NULL, 0, SP_ERR_NULL}, {}},
    {'m', false, false, 0, {SP_ERR_SIZE, SP_ERR_SIZE, SP_ERR_SIZE, SP_ERR_SIZE}, {}},
};

}  // namespace

TEST(Shift, CheckOrderPatterns) {
  alignas(8) const uint8_t src[16] = {0x81, 0x92, 0xa3, 0xb4, 0xc5, 0xd6, 0xe7, 0xf8,
                                      0x09, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0x6f, 0x70};
  for (const Member& m : kMembers) {
    const int p = static_cast<int>(m.pattern);
    const bool in_place = m.pattern == Pattern::ZeroIp || m.pattern == Pattern::ArithIp;
    for (const Case& c : kCases) {
      if (in_place && c.null_src) continue;
      const int32_t sh = c.sh == 'n' ? -1 : c.sh == '0' ? 0 : c.sh == 'w' ? m.width : c.sh == 'W' ? INT32_MAX : 3;
      td::Guarded<uint8_t> dst(16, 0x5a);
      if (in_place) dst.load(std::vector<uint8_t>(src, src + 16));
      const std::vector<uint8_t> before = dst.values();
      const SpStatus st = m.call(c.null_src ? nullptr : src, sh, c.null_dst ? nullptr : dst.data(), c.len);
      ASSERT_EQ(st, c.want[p]) << m.name << " sh " << sh << " len " << c.len << " null " << c.null_src << c.null_dst;
      EXPECT_TRUE(dst.guards_intact()) << m.name;
      const size_t nbytes = static_cast<size_t>(c.len > 0 ? c.len : 0) * m.elem;
      const std::vector<uint8_t> after = dst.values();
      if (st != SP_OK) {
        EXPECT_EQ(after, before) << m.name << " wrote on an error";
        continue;
      }
      switch (c.effect[p]) {
        case 'u':
          EXPECT_EQ(after, before) << m.name;
          break;
        case 'c':
          EXPECT_TRUE(std::equal(src, src + nbytes, after.begin())) << m.name;
          EXPECT_TRUE(std::equal(before.begin() + nbytes, before.end(), after.begin() + nbytes)) << m.name;
          break;
        case 'z':
          for (size_t i = 0; i < 16; ++i) EXPECT_EQ(after[i], i < nbytes ? 0 : before[i]) << m.name;
          break;
        case 's': {
          // Arithmetic shift by width-1: each element becomes 0 or -1 by sign.
          for (size_t e = 0; e < static_cast<size_t>(c.len); ++e) {
            const bool neg = (src[e * m.elem + m.elem - 1] & 0x80) != 0;
            for (size_t b = 0; b < m.elem; ++b) EXPECT_EQ(after[e * m.elem + b], neg ? 0xff : 0x00) << m.name;
          }
          break;
        }
      }
    }
  }
}
