// Which kernel serves which case: for each case of an entry (scale factor,
// constant), the entry's output equals that of the named kernel, or of the
// copy or zero it hands the case to, called directly on the same data. A
// kernel put in another case's role gives other bytes on this data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sp/v1/add.h"
#include "sp/v1/copy.h"
#include "sp/v1/mul.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"

namespace {

#define PICK(name, v) ((v) == 1 ? &name##_v1 : &name##_v2)

// A vector run of every kernel: blocks, a head and a tail.
constexpr int32_t kLen = 101;

// Runs `entry` and `expected` on copies of the same arrays: a, b sources, d
// the destination, which in-place forms read (it starts as b there).
template <class A, class D, class E, class K>
std::string same_output(bool in_place, const std::vector<A>& a, const std::vector<A>& b, E entry, K expected) {
  std::vector<D> got(a.size());
  if (in_place) {
    for (size_t i = 0; i < a.size(); ++i) got[i] = static_cast<D>(b[i]);
  } else {
    std::memset(static_cast<void*>(got.data()), 0x5A, sizeof(D) * got.size());
  }
  std::vector<D> want = got;
  entry(a.data(), b.data(), got.data());
  expected(a.data(), b.data(), want.data());
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&got[i], &want[i], sizeof(D)) != 0) return "element " + std::to_string(i);
  }
  return "";
}

template <class T>
std::vector<T> with_zeros(td::Rng& r) {
  std::vector<T> v = td::random_vector<T>(r, kLen, 0.2);
  for (T& x : v) x = r.chance(0.2) ? T{} : x;
  return v;
}

// What serves one case, called as (variant, a, b, d, n, sf).
template <class T>
using Kernel = void (*)(int v, const T* a, const T* b, T* d, int32_t n, int32_t sf);
#define KERNEL(T, call) \
  [](int v, const T* a, const T* b, T* d, int32_t n, int32_t sf) { (void)v, (void)a, (void)b, (void)d, (void)n, (void)sf; call; }
#define U8K(call) KERNEL(uint8_t, call)

// A case of an entry (scale factor, constant) and what serves it in place
// and into a destination.
template <class T>
struct Case {
  int32_t sf;
  T val;
  Kernel<T> in_place;
  Kernel<T> to_dst;
};

// entry(v, in_place, case, a, b, d) runs the entry of the case; `planted`
// values lead both sources (the inputs that tell two kernels apart).
template <class T, class Entry>
void check_cases(const char* family, const std::vector<Case<T>>& cases, Entry entry, const std::vector<T>& planted = {}) {
  td::Rng r(39);
  std::vector<T> a = with_zeros<T>(r), b = with_zeros<T>(r);
  std::copy(planted.begin(), planted.end(), a.begin());
  std::copy(planted.begin(), planted.end(), b.begin());
  for (int v : vb::variants()) {
    if (v == 0) continue;
    for (const Case<T>& c : cases) {
      for (bool ip : {true, false}) {
        const std::string bad = same_output<T, T>(
            ip, a, b, [&](const T* x, const T* y, T* d) { entry(v, ip, c, x, y, d); },
            [&](const T* x, const T* y, T* d) { (ip ? c.in_place : c.to_dst)(v, x, y, d, kLen, c.sf); });
        EXPECT_EQ(bad, "") << family << " v" << v << (ip ? " in place" : "") << " sf " << c.sf << " val " << td::to_text(c.val);
      }
    }
  }
}

TEST(MulKernelCases, Unsigned8ByConstant) {
  const Kernel<uint8_t> zero = U8K(PICK(sp_zero_u8, v)(d, n));
  check_cases<uint8_t>(
      "mulc_u8",
      {
          {0, 0, zero, zero},
          {-20, 0, zero, zero},
          {0, 1, U8K(), U8K(PICK(sp_copy_u8, v)(a, d, n))},
          {0, 3, U8K(PICK(sp_mulc_u8_ip_sfs_k1, v)(3, d, n)), U8K(PICK(sp_mulc_u8_sfs_k1, v)(a, 3, d, n))},
          {-8, 3, U8K(PICK(sp_addc_u8_ip_sfs_k4, v)(d, n)), U8K(PICK(sp_addc_u8_sfs_k4, v)(a, d, n))},
          {-300, 1, U8K(PICK(sp_addc_u8_ip_sfs_k4, v)(d, n)), U8K(PICK(sp_addc_u8_sfs_k4, v)(a, d, n))},
          {-1, 200, U8K(PICK(sp_mulc_u8_ip_sfs_k4, v)(200, d, n, 1)), U8K(PICK(sp_mulc_u8_sfs_k4, v)(a, 200, d, n, 1))},
          {-7, 1, U8K(PICK(sp_mulc_u8_ip_sfs_k4, v)(1, d, n, 7)), U8K(PICK(sp_mulc_u8_sfs_k4, v)(a, 1, d, n, 7))},
          {1, 7, U8K(PICK(sp_mulc_u8_ip_sfs_k2, v)(7, d, n)), U8K(PICK(sp_mulc_u8_sfs_k2, v)(a, 7, d, n))},
          {2, 7, U8K(PICK(sp_mulc_u8_ip_sfs_k3, v)(7, d, n, 2)), U8K(PICK(sp_mulc_u8_sfs_k3, v)(a, 7, d, n, 2))},
          {16, 255, U8K(PICK(sp_mulc_u8_ip_sfs_k3, v)(255, d, n, 16)),
           U8K(PICK(sp_mulc_u8_sfs_k3, v)(a, 255, d, n, 16))},
          {17, 255, zero, zero},
      },
      [](int v, bool ip, const Case<uint8_t>& c, const uint8_t* a, const uint8_t*, uint8_t* d) {
        ip ? PICK(sp_mulc_u8_ip_sfs, v)(c.val, d, kLen, c.sf) : PICK(sp_mulc_u8_sfs, v)(a, c.val, d, kLen, c.sf);
      });
}

TEST(MulKernelCases, Unsigned8ElementWise) {
  const Kernel<uint8_t> zero = U8K(PICK(sp_zero_u8, v)(d, n));
  check_cases<uint8_t>(
      "mul_u8",
      {
          {0, 0, U8K(PICK(sp_mul_u8_ip_sfs_k1, v)(a, d, n)), U8K(PICK(sp_mul_u8_sfs_k1, v)(a, b, d, n))},
          {1, 0, U8K(PICK(sp_mul_u8_ip_sfs_k2, v)(a, d, n)), U8K(PICK(sp_mul_u8_sfs_k2, v)(a, b, d, n))},
          {2, 0, U8K(PICK(sp_mul_u8_ip_sfs_k3, v)(a, d, n, 2)), U8K(PICK(sp_mul_u8_sfs_k3, v)(a, b, d, n, 2))},
          {16, 0, U8K(PICK(sp_mul_u8_ip_sfs_k3, v)(a, d, n, 16)), U8K(PICK(sp_mul_u8_sfs_k3, v)(a, b, d, n, 16))},
          {17, 0, zero, zero},
          {-8, 0, U8K(PICK(sp_mul_u8_ip_sfs_k4, v)(a, d, n)), U8K(PICK(sp_mul_u8_sfs_k4, v)(a, b, d, n))},
          {-100, 0, U8K(PICK(sp_mul_u8_ip_sfs_k4, v)(a, d, n)), U8K(PICK(sp_mul_u8_sfs_k4, v)(a, b, d, n))},
          {-1, 0, U8K(PICK(sp_mul_u8_ip_sfs_k5, v)(a, d, n, 1)), U8K(PICK(sp_mul_u8_sfs_k5, v)(a, b, d, n, 1))},
          {-7, 0, U8K(PICK(sp_mul_u8_ip_sfs_k5, v)(a, d, n, 7)), U8K(PICK(sp_mul_u8_sfs_k5, v)(a, b, d, n, 7))},
      },
      [](int v, bool ip, const Case<uint8_t>& c, const uint8_t* a, const uint8_t* b, uint8_t* d) {
        ip ? PICK(sp_mul_u8_ip_sfs, v)(a, d, kLen, c.sf) : PICK(sp_mul_u8_sfs, v)(a, b, d, kLen, c.sf);
      });
}

TEST(MulKernelCases, Unsigned8Widening) {
  td::Rng r(40);
  const std::vector<uint8_t> a = with_zeros<uint8_t>(r), b = with_zeros<uint8_t>(r);
  for (int v : vb::variants()) {
    if (v == 0) continue;
    EXPECT_EQ((same_output<uint8_t, int16_t>(
                  false, a, b, [&](const uint8_t* x, const uint8_t* y, int16_t* d) { PICK(sp_mul_u8_i16, v)(x, y, d, kLen); },
                  [&](const uint8_t* x, const uint8_t* y, int16_t* d) { PICK(sp_mul_u8_i16_k1, v)(x, y, d, kLen); })),
              "")
        << "v" << v;
  }
}

// The 32-bit element-wise products: k1 at sf 0, k2 from -31 to 62 but 0,
// zero above; below -31 the entry itself gives each product's sign, which
// the exact product decides (the reference below).
TEST(MulKernelCases, Signed32ElementWise) {
#define I32K(call) KERNEL(int32_t, call)
  const Kernel<int32_t> sign = I32K(for (int32_t i = 0; i < n; ++i) {
    const int64_t p = static_cast<int64_t>(a[i]) * b[i];
    d[i] = p > 0 ? INT32_MAX : (p < 0 ? INT32_MIN : 0);
  });
  const Kernel<int32_t> k2_ip = I32K(PICK(sp_mul_i32_ip_sfs_k2, v)(a, d, n, sf));
  const Kernel<int32_t> k2 = I32K(PICK(sp_mul_i32_sfs_k2, v)(a, b, d, n, sf));
  const Kernel<int32_t> zero = I32K(PICK(sp_zero_i32, v)(d, n));
  check_cases<int32_t>(
      "mul_i32",
      {
          {0, 0, I32K(PICK(sp_mul_i32_ip_sfs_k1, v)(a, d, n)), I32K(PICK(sp_mul_i32_sfs_k1, v)(a, b, d, n))},
          {1, 0, k2_ip, k2},
          {31, 0, k2_ip, k2},
          {62, 0, k2_ip, k2},
          {63, 0, zero, zero},
          {-1, 0, k2_ip, k2},
          {-31, 0, k2_ip, k2},
          {-32, 0, sign, sign},
          {-1000, 0, sign, sign},
      },
      [](int v, bool ip, const Case<int32_t>& c, const int32_t* a, const int32_t* b, int32_t* d) {
        ip ? PICK(sp_mul_i32_ip_sfs, v)(a, d, kLen, c.sf) : PICK(sp_mul_i32_sfs, v)(a, b, d, kLen, c.sf);
      });
#undef I32K
}

// Unsigned-by-signed products, the unsigned source passed as the bits of
// the int16 data; "in place" here writes over the signed source.
TEST(MulKernelCases, UnsignedBySigned16) {
#define U16K(call) KERNEL(int16_t, const uint16_t* u = reinterpret_cast<const uint16_t*>(a); (void)u; call)
#define U16_BOTH(kernel, ...) U16K(PICK(kernel, v)(u, d, d, n __VA_ARGS__)), U16K(PICK(kernel, v)(u, b, d, n __VA_ARGS__))
  const Kernel<int16_t> zero = U16K(PICK(sp_zero_i16, v)(d, n));
  check_cases<int16_t>(
      "mul_u16_i16",
      {
          {0, 0, U16_BOTH(sp_mul_u16_i16_sfs_k1)},
          {1, 0, U16_BOTH(sp_mul_u16_i16_sfs_k2)},
          {2, 0, U16_BOTH(sp_mul_u16_i16_sfs_k3, , 2)},
          {31, 0, U16_BOTH(sp_mul_u16_i16_sfs_k3, , 31)},
          {32, 0, zero, zero},
          {-1, 0, U16_BOTH(sp_mul_u16_i16_sfs_k4, , 1)},
          {-14, 0, U16_BOTH(sp_mul_u16_i16_sfs_k4, , 14)},
          {-15, 0, U16_BOTH(sp_mul_u16_i16_sfs_k5)},
          {-1000, 0, U16_BOTH(sp_mul_u16_i16_sfs_k5)},
      },
      [](int v, bool ip, const Case<int16_t>& c, const int16_t* a, const int16_t* b, int16_t* d) {
        PICK(sp_mul_u16_i16_sfs, v)(reinterpret_cast<const uint16_t*>(a), ip ? d : b, d, kLen, c.sf);
      });
#undef U16_BOTH
#undef U16K
}

#define CI16K(call) KERNEL(sp_ci16, call)

// Complex int16 element-wise products, in place and into a destination.
TEST(MulKernelCases, Complex16ElementWise) {
  const Kernel<sp_ci16> zero = CI16K(PICK(sp_zero_ci16, v)(d, n));
  check_cases<sp_ci16>(
      "mul_ci16",
      {
          {0, {}, CI16K(PICK(sp_mul_ci16_ip_sfs_k1, v)(a, d, n)), CI16K(PICK(sp_mul_ci16_sfs_k2, v)(a, b, d, n))},
          {1, {}, CI16K(PICK(sp_mul_ci16_ip_sfs_k3, v)(a, d, n)), CI16K(PICK(sp_mul_ci16_sfs_k4, v)(a, b, d, n))},
          {2, {}, CI16K(PICK(sp_mul_ci16_ip_sfs_k2, v)(a, d, n, 2)), CI16K(PICK(sp_mul_ci16_sfs_k3, v)(a, b, d, n, 2))},
          {31, {}, CI16K(PICK(sp_mul_ci16_ip_sfs_k2, v)(a, d, n, 31)), CI16K(PICK(sp_mul_ci16_sfs_k3, v)(a, b, d, n, 31))},
          {32, {}, zero, zero},
          {-1, {}, CI16K(PICK(sp_mul_ci16_ip_sfs_k5, v)(a, d, n, 1)), CI16K(PICK(sp_mul_ci16_sfs_k1, v)(a, b, d, n, 1))},
          {-15, {}, CI16K(PICK(sp_mul_ci16_ip_sfs_k5, v)(a, d, n, 15)), CI16K(PICK(sp_mul_ci16_sfs_k1, v)(a, b, d, n, 15))},
          {-16, {}, CI16K(PICK(sp_mul_ci16_ip_sfs_k4, v)(a, d, n)), CI16K(PICK(sp_mul_ci16_sfs_k5, v)(a, b, d, n))},
          {-1000, {}, CI16K(PICK(sp_mul_ci16_ip_sfs_k4, v)(a, d, n)), CI16K(PICK(sp_mul_ci16_sfs_k5, v)(a, b, d, n))},
      },
      [](int v, bool ip, const Case<sp_ci16>& c, const sp_ci16* a, const sp_ci16* b, sp_ci16* d) {
        ip ? PICK(sp_mul_ci16_ip_sfs, v)(a, d, kLen, c.sf) : PICK(sp_mul_ci16_sfs, v)(a, b, d, kLen, c.sf);
      },
      {{-32768, -32768}, {-32768, 32767}});
}

// Complex int16 times a constant: the in-place kernels by scale factor and by
// whether the imaginary part is -32768 (only there can a sum reach 2^31: the
// planted (-32768, -32768) times kEdge tells the two columns apart). The
// form into a destination has no kernels and must equal the in-place kernel
// run on a copy of its source.
constexpr sp_ci16 kEdge{-32768, -32768};
constexpr sp_ci16 kPlain{-32768, 5};
#define MULC_CI16(val, kernel, ...)                                  \
  CI16K(PICK(kernel, v)(val, d, n __VA_ARGS__)), CI16K(std::memcpy(d, a, sizeof(sp_ci16) * static_cast<size_t>(n)); \
                                                       PICK(kernel, v)(val, d, n __VA_ARGS__))

TEST(MulKernelCases, Complex16ByConstant) {
  const Kernel<sp_ci16> zero = CI16K(PICK(sp_zero_ci16, v)(d, n));
  check_cases<sp_ci16>(
      "mulc_ci16",
      {
          {0, kPlain, MULC_CI16(kPlain, sp_mulc_ci16_ip_sfs_k1)},
          {0, kEdge, MULC_CI16(kEdge, sp_mulc_ci16_ip_sfs_k2)},
          {1, kPlain, MULC_CI16(kPlain, sp_mulc_ci16_ip_sfs_k5)},
          {1, kEdge, MULC_CI16(kEdge, sp_mulc_ci16_ip_sfs_k6)},
          {2, kPlain, MULC_CI16(kPlain, sp_mulc_ci16_ip_sfs_k3, , 2)},
          {31, kEdge, MULC_CI16(kEdge, sp_mulc_ci16_ip_sfs_k4, , 31)},
          {32, kEdge, zero, zero},
          {-1, kPlain, MULC_CI16(kPlain, sp_mulc_ci16_ip_sfs_k10, , 1)},
          {-15, kEdge, MULC_CI16(kEdge, sp_mulc_ci16_ip_sfs_k9, , 15)},
          {-16, kPlain, MULC_CI16(kPlain, sp_mulc_ci16_ip_sfs_k7)},
          {-1000, kEdge, MULC_CI16(kEdge, sp_mulc_ci16_ip_sfs_k8)},
      },
      [](int v, bool ip, const Case<sp_ci16>& c, const sp_ci16* a, const sp_ci16*, sp_ci16* d) {
        ip ? PICK(sp_mulc_ci16_ip_sfs, v)(c.val, d, kLen, c.sf) : PICK(sp_mulc_ci16_sfs, v)(a, c.val, d, kLen, c.sf);
      },
      {{-32768, -32768}, {-32768, 32767}});
}
#undef MULC_CI16
#undef CI16K

// Float times a constant into int16: one kernel each, every scale factor
// (the normal powers, past them, and a multiplier below the normals) to the
// scaled one.
TEST(MulKernelCases, FloatToInt16) {
  td::Rng r(42);
  std::vector<float> a(kLen);
  for (float& x : a) x = static_cast<float>(r.uniform(-40000.0, 40000.0));
  for (int v : vb::variants()) {
    if (v == 0) continue;
    EXPECT_EQ((same_output<float, int16_t>(
                  false, a, a, [&](const float* x, const float*, int16_t* d) { PICK(sp_mulc_f32_i16, v)(x, 0.75f, d, kLen); },
                  [&](const float* x, const float*, int16_t* d) { PICK(sp_mulc_f32_i16_k1, v)(x, d, kLen, 0.75f); })),
              "")
        << "v" << v;
    for (int32_t sf : {0, 3, -2, 126, 127, -128, 1000}) {
      const float val = sf == 126 ? 0.75f : 1.5f;
      EXPECT_EQ((same_output<float, int16_t>(
                    false, a, a,
                    [&](const float* x, const float*, int16_t* d) { PICK(sp_mulc_f32_i16_sfs, v)(x, val, d, kLen, sf); },
                    [&](const float* x, const float*, int16_t* d) { PICK(sp_mulc_f32_i16_sfs_k1, v)(x, d, kLen, sf, val); })),
                "")
          << "v" << v << " sf " << sf;
    }
  }
}

}  // namespace
