// Copy, zero and fill: exact bytes for every member and length, nothing
// outside the destination, argument errors in check order.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "sp/sp.h"
#include "sp/vector/copy.h"
#include "sp/vector/vector_kernels.h"
#include "tests/common/test_data.h"

namespace {

using td::Guarded;

// ---- Copy ----

template <class T>
std::string check_copy(SpStatus (*fn)(const T*, T*, int32_t)) {
  // The seed depends only on the element size, so every run is reproducible. Types of the same
  // width share a stream: for 4-byte types the seed is 4*7919 = 31676.
  td::Rng r(sizeof(T) * 7919);
  for (int32_t n : td::boundary_lengths()) {
    // A fresh source is drawn for each boundary length, so a kernel that gets one length right
    // cannot pass another by chance.
    const auto src = td::random_vector<T>(r, static_cast<size_t>(n), 0.25, true);
    Guarded<T> dst(static_cast<size_t>(n));
    // Status, then guard bytes, then contents are checked in that order. The first failure comes
    // back as text naming the length, and the empty string means every length passed.
    if (fn(src.data(), dst.data(), n) != SP_OK) return "status";
    if (!dst.guards_intact()) return "wrote outside, len " + std::to_string(n);
    // first_difference gives -1 only when every element of dst matches src.
    if (td::first_difference(dst.values(), src) != -1) return "differs, len " + std::to_string(n);
  }
  return "";
}

// Every copy member is run through check_copy, including the i16 and i32 entries that go through
// dispatch.
TEST(Copy, EveryMemberCopiesExactBytes) {
  EXPECT_EQ(check_copy(sp_copy_u8), "");
  EXPECT_EQ(check_copy(sp_copy_i16), "");  // dispatched entry
  EXPECT_EQ(check_copy(sp_copy_ci16), "");
  EXPECT_EQ(check_copy(sp_copy_f32), "");
  EXPECT_EQ(check_copy(sp_copy_i32), "");  // dispatched entry
  EXPECT_EQ(check_copy(sp_copy_cf32), "");
  EXPECT_EQ(check_copy(sp_copy_f64), "");
  EXPECT_EQ(check_copy(sp_copy_ci32), "");
  EXPECT_EQ(check_copy(sp_copy_i64), "");
  EXPECT_EQ(check_copy(sp_copy_cf64), "");
  EXPECT_EQ(check_copy(sp_copy_ci64), "");
}

// The kernel behind the members copies front to back. Here it copies b[0..9] onto b[1..10], so
// each store reads a byte that was just written: b[1]=7, then b[2]=b[1]=7, and so on up to b[10].
// b[11] lies past the 10 bytes written and keeps 12.
TEST(Copy, ByteKernelRunsInAscendingOrder) {
  // Overlap is outside the members' contract, but the kernel copies in
  // ascending order: copying forward onto the next byte repeats the first byte.
  unsigned char b[12] = {7, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12};
  sp_copy_bytes(b, b + 1, 10);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(b[i], 7) << i;
  EXPECT_EQ(b[11], 12);
}

// ---- Zero ----

template <class T>
std::string check_zero(SpStatus (*fn)(T*, int32_t)) {
  // The destination starts out filled with 0xC3 bytes, so an element the kernel skips cannot look
  // zero by accident.
  for (int32_t n : td::boundary_lengths()) {
    Guarded<T> dst(static_cast<size_t>(n), 0xC3);
    if (fn(dst.data(), n) != SP_OK) return "status";
    if (!dst.guards_intact()) return "wrote outside, len " + std::to_string(n);
    for (const T& e : dst.values()) {
      // The reference zero is built with memset, so it is all-bits-zero for every type. same_bits
      // then rejects -0.0 and any partly cleared complex pair, which a value compare would accept.
      T zero;
      std::memset(&zero, 0, sizeof zero);
      if (!td::same_bits(e, zero)) return "not zero, len " + std::to_string(n);
    }
  }
  return "";
}

TEST(Zero, EveryMemberClearsExactlyItsElements) {
  EXPECT_EQ(check_zero(sp_zero_u8), "");
  EXPECT_EQ(check_zero(sp_zero_i16), "");
  EXPECT_EQ(check_zero(sp_zero_ci16), "");
  EXPECT_EQ(check_zero(sp_zero_f32), "");
  EXPECT_EQ(check_zero(sp_zero_i32), "");
  EXPECT_EQ(check_zero(sp_zero_cf32), "");
  EXPECT_EQ(check_zero(sp_zero_f64), "");
  EXPECT_EQ(check_zero(sp_zero_ci32), "");
  EXPECT_EQ(check_zero(sp_zero_i64), "");
  EXPECT_EQ(check_zero(sp_zero_cf64), "");
  EXPECT_EQ(check_zero(sp_zero_ci64), "");
}

// Start offsets 0 to 7 put the destination at every alignment within 8 bytes. The length 35 is
// odd, so any write past the end by a wide store would show in the 0xEE border.
TEST(Zero, OddAddressClearsExactlyLenBytes) {
  for (int offset = 0; offset < 8; ++offset) {
    unsigned char b[64];
    std::memset(b, 0xEE, sizeof b);
    ASSERT_EQ(sp_zero_u8(b + offset, 35), SP_OK);
    // Only bytes in [offset, offset+35) may be zero. For offset 3 that is b[3]..b[37], and b[0..2]
    // and b[38..63] must stay 0xEE.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(b[i], (i >= offset && i < offset + 35) ? 0 : 0xEE) << offset << " " << i;
  }
}

// ---- Fill ----

template <class T, class Fill>
std::string check_fill(Fill fill, const T& want) {
  // The fill value is bound inside the callable, so one helper serves every member and every
  // signature. Results are compared bitwise against want.
  for (int32_t n : td::boundary_lengths()) {
    Guarded<T> dst(static_cast<size_t>(n));
    if (fill(dst.data(), n) != SP_OK) return "status";
    if (!dst.guards_intact()) return "wrote outside, len " + std::to_string(n);
    const auto got = dst.values();
    for (size_t i = 0; i < got.size(); ++i) {
      // The failure text gives the length, the index and the stored value, so a lane or tail fault
      // can be located.
      if (!td::same_bits(got[i], want)) return "len " + std::to_string(n) + " [" + std::to_string(i) + "] = " + td::to_text(got[i]);
    }
  }
  return "";
}

// NaN payloads and -0.0 compare wrongly under ==, so only a bitwise check shows that the kernels
// store the exact bits they were given.
TEST(Fill, EveryMemberStoresTheValueBits) {
  const float snan = std::bit_cast<float>(0x7F800123u);  // signalling NaN with a payload
  const double neg_nan = std::bit_cast<double>(0xFFF8000000000ABCull);
  // The expected 0xC7 requires that only the low byte of 0x1C7 reaches memory.
  EXPECT_EQ(check_fill<uint8_t>([](uint8_t* d, int32_t n) { return sp_set_u8(0x1C7, d, n); }, 0xC7), "");
  // The cast keeps the low 16 bits, 0x12345 -> 0x2345, so the expected value is 0x2345.
  EXPECT_EQ(check_fill<int16_t>([](int16_t* d, int32_t n) { return sp_set_i16(static_cast<int16_t>(0x12345), d, n); },
                                0x2345), "");
  EXPECT_EQ(check_fill<int16_t>([](int16_t* d, int32_t n) { return sp_set_i16(-32768, d, n); }, -32768), "");
  EXPECT_EQ(check_fill<sp_ci16>([](sp_ci16* d, int32_t n) { return sp_set_ci16({-3, 32767}, d, n); },
                                sp_ci16{-3, 32767}), "");
  EXPECT_EQ(check_fill<int32_t>([](int32_t* d, int32_t n) { return sp_set_i32(INT32_MIN + 5, d, n); }, INT32_MIN + 5),
            "");
  // The lambda captures snan by reference. The kernel must store it without any float operation
  // that could quiet it.
  EXPECT_EQ(check_fill<float>([&](float* d, int32_t n) { return sp_set_f32(snan, d, n); }, snan), "");
  EXPECT_EQ(check_fill<float>([](float* d, int32_t n) { return sp_set_f32(-0.0f, d, n); }, -0.0f), "");
  EXPECT_EQ(check_fill<sp_cf32>([](sp_cf32* d, int32_t n) { return sp_set_cf32({1.0f, -2.0f}, d, n); },
                                sp_cf32{1.0f, -2.0f}), "");
  EXPECT_EQ(check_fill<sp_ci32>([](sp_ci32* d, int32_t n) { return sp_set_ci32({INT32_MAX, -9}, d, n); },
                                sp_ci32{INT32_MAX, -9}), "");
  EXPECT_EQ(check_fill<int64_t>([](int64_t* d, int32_t n) { return sp_set_i64(INT64_MIN + 77, d, n); }, INT64_MIN + 77),
            "");
  EXPECT_EQ(check_fill<double>([&](double* d, int32_t n) { return sp_set_f64(neg_nan, d, n); }, neg_nan), "");
  EXPECT_EQ(check_fill<sp_ci64>([](sp_ci64* d, int32_t n) { return sp_set_ci64({-1, INT64_MAX}, d, n); },
                                sp_ci64{-1, INT64_MAX}), "");
  // The two halves of a pair differ in sign and NaN payload, so a swap or a partial store shows
  // up.
  EXPECT_EQ(check_fill<sp_cf64>([&](sp_cf64* d, int32_t n) { return sp_set_cf64({-0.0, neg_nan}, d, n); },
                                sp_cf64{-0.0, neg_nan}), "");
}

// b holds 4 pad bytes, 9 sixteen-byte pairs and 4 tail bytes, 152 bytes in total. Because b is
// 16-aligned, b + 4 is 4-aligned but not 8-aligned.
TEST(Fill, WideKernelsOnFourByteAlignedDestination) {
  // The 64-bit and pair fills accept destinations aligned to 4 bytes only.
  alignas(16) unsigned char b[4 + 16 * 9 + 4];
  std::memset(b, 0x11, sizeof b);
  // The kernel is called directly with the real part, the imaginary part, the destination and the
  // count. Argument checks are not part of this test.
  sp_set_kernel_ci64(0x0102030405060708LL, -2, b + 4, 9);
  for (int i = 0; i < 9; ++i) {
    int64_t re, im;
    // Each part is read with memcpy, because the pair sits at an address that is not 8-aligned.
    std::memcpy(&re, b + 4 + 16 * i, 8);
    std::memcpy(&im, b + 12 + 16 * i, 8);
    EXPECT_EQ(re, 0x0102030405060708LL);
    EXPECT_EQ(im, -2);
  }
  // b[3] is the last pad byte before the destination, and b[sizeof b - 4] = b[148] is the first
  // byte after the 9th pair at 4 + 144.
  EXPECT_EQ(b[3], 0x11);
  EXPECT_EQ(b[sizeof b - 4], 0x11);
}

// ---- Argument errors ----

const td::ArgCase kArgCases[] = {
    {"copy_u8", 2, [](const td::ArgArena& a, int32_t n) { return sp_copy_u8(a.p<uint8_t>(0), a.p<uint8_t>(1), n); }},
    {"copy_i16", 2, [](const td::ArgArena& a, int32_t n) { return sp_copy_i16(a.p<int16_t>(0), a.p<int16_t>(1), n); }},
    {"copy_i32", 2, [](const td::ArgArena& a, int32_t n) { return sp_copy_i32(a.p<int32_t>(0), a.p<int32_t>(1), n); }},
    {"copy_ci64", 2, [](const td::ArgArena& a, int32_t n) { return sp_copy_ci64(a.p<sp_ci64>(0), a.p<sp_ci64>(1), n); }},
    {"zero_u8", 1, [](const td::ArgArena& a, int32_t n) { return sp_zero_u8(a.p<uint8_t>(0), n); }},
    {"zero_i16", 1, [](const td::ArgArena& a, int32_t n) { return sp_zero_i16(a.p<int16_t>(0), n); }},
    {"zero_i32", 1, [](const td::ArgArena& a, int32_t n) { return sp_zero_i32(a.p<int32_t>(0), n); }},
    {"zero_cf64", 1, [](const td::ArgArena& a, int32_t n) { return sp_zero_cf64(a.p<sp_cf64>(0), n); }},
    {"set_u8", 1, [](const td::ArgArena& a, int32_t n) { return sp_set_u8(1, a.p<uint8_t>(0), n); }},
    {"set_i16", 1, [](const td::ArgArena& a, int32_t n) { return sp_set_i16(1, a.p<int16_t>(0), n); }},
    {"set_ci16", 1, [](const td::ArgArena& a, int32_t n) { return sp_set_ci16({1, 2}, a.p<sp_ci16>(0), n); }},
    {"set_i32", 1, [](const td::ArgArena& a, int32_t n) { return sp_set_i32(1, a.p<int32_t>(0), n); }},
    {"set_f32", 1, [](const td::ArgArena& a, int32_t n) { return sp_set_f32(1, a.p<float>(0), n); }},
    {"set_cf32", 1, [](const td::ArgArena& a, int32_t n) { return sp_set_cf32({1, 2}, a.p<sp_cf32>(0), n); }},
    {"set_ci32", 1, [](const td::ArgArena& a, int32_t n) { return sp_set_ci32({1, 2}, a.p<sp_ci32>(0), n); }},
    {"set_i64", 1, [](const td::ArgArena& a, int32_t n) { return sp_set_i64(1, a.p<int64_t>(0), n); }},
    {"set_f64", 1, [](const td::ArgArena& a, int32_t n) { return sp_set_f64(1, a.p<double>(0), n); }},
    {"set_ci64", 1, [](const td::ArgArena& a, int32_t n) { return sp_set_ci64({1, 2}, a.p<sp_ci64>(0), n); }},
    {"set_cf64", 1, [](const td::ArgArena& a, int32_t n) { return sp_set_cf64({1, 2}, a.p<sp_cf64>(0), n); }},
};

TEST(CopyZeroFill, ArgumentErrorsWriteNothing) {
  // Each case gives a name, the count of pointer arguments (2 for copy, 1 for zero and set) and a
  // call that draws its pointers from the arena. check_arg_errors returns the empty string when
  // that member passes.
  for (const auto& c : kArgCases) EXPECT_EQ(td::check_arg_errors(c), "");
}

}  // namespace
