// 16-bit transforms: sizes, construction, check order, the float path against
// a long-double DFT, the exact identities between paths and calling forms,
// and the engine's own transforms through the dispatch entries.
#include "sp/fft/fft_i16.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/dft_oracle.h"
#include "common/fft_float_api.h"
#include "common/test_data.h"

namespace {

// MatchesDft indexes its specs array with kind_of(op) - 1 in the order complex, split, real, so
// these kinds must be 1, 2 and 3.
constexpr int kCi16 = SP_FFT_KIND_CI16, kSplit = SP_FFT_KIND_SPLIT_I16, kReal = SP_FFT_KIND_REAL_I16;

// Each helper dispatches on kind, with any kind other than complex or split going to the real
// function; the size query always passes flag 8.
SpStatus get_size(int kind, int order, int hint, int32_t* s, int32_t* i, int32_t* w) {
  if (kind == kCi16) return sp_fft_get_size_ci16(order, 8, hint, s, i, w);
  if (kind == kSplit) return sp_fft_get_size_split_i16(order, 8, hint, s, i, w);
  return sp_fft_get_size_real_i16(order, 8, hint, s, i, w);
}
SpStatus init_alloc(int kind, SpFftSpecI16** out, int order, int flag, int hint) {
  if (kind == kCi16) return sp_fft_init_alloc_ci16(out, order, flag, hint);
  if (kind == kSplit) return sp_fft_init_alloc_split_i16(out, order, flag, hint);
  return sp_fft_init_alloc_real_i16(out, order, flag, hint);
}
// sb receives the spec and ib is the init scratch, both supplied by the caller.
SpStatus init_buf(int kind, SpFftSpecI16** out, int order, int flag, int hint, uint8_t* sb, uint8_t* ib) {
  if (kind == kCi16) return sp_fft_init_ci16(out, order, flag, hint, sb, ib);
  if (kind == kSplit) return sp_fft_init_split_i16(out, order, flag, hint, sb, ib);
  return sp_fft_init_real_i16(out, order, flag, hint, sb, ib);
}
SpStatus bufsize(int kind, const SpFftSpecI16* spec, int32_t* out) {
  if (kind == kCi16) return sp_fft_get_bufsize_ci16(spec, out);
  if (kind == kSplit) return sp_fft_get_bufsize_split_i16(spec, out);
  return sp_fft_get_bufsize_real_i16(spec, out);
}
SpStatus release(int kind, SpFftSpecI16* spec) {
  if (kind == kCi16) return sp_fft_free_ci16(spec);
  if (kind == kSplit) return sp_fft_free_split_i16(spec);
  return sp_fft_free_real_i16(spec);
}

// One transform call of any kind, layout and direction on int16 buffers:
// complex data interleaved in `in`, split data as re then im halves.
enum class Op { CxFwd, CxInv, SplitFwd, SplitInv, Pk2Fwd, PknFwd, HalfFwd, Pk2Inv, PknInv, HalfInv };
// All ten operations in enum order; kind_of depends on complex ops coming first, then split, then
// real.
constexpr Op kAllOps[] = {Op::CxFwd, Op::CxInv, Op::SplitFwd, Op::SplitInv, Op::Pk2Fwd,
                          Op::PknFwd, Op::HalfFwd, Op::Pk2Inv, Op::PknInv, Op::HalfInv};
int kind_of(Op op) { return op <= Op::CxInv ? kCi16 : (op <= Op::SplitInv ? kSplit : kReal); }
bool inverse(Op op) {
  return op == Op::CxInv || op == Op::SplitInv || op == Op::Pk2Inv || op == Op::PknInv || op == Op::HalfInv;
}
oracle::Layout layout(Op op) {
  return (op == Op::PknFwd || op == Op::PknInv) ? oracle::Layout::Pkn
         : (op == Op::HalfFwd || op == Op::HalfInv) ? oracle::Layout::Half
                                                     : oracle::Layout::Pk2;
}
// Complex and split data take 2n values; a real inverse from the Half layout reads n + 2, for
// example 10 values when n is 8, and every other real operation reads n.
size_t in_len(Op op, size_t n) {
  if (kind_of(op) != kReal) return 2 * n;
  return (inverse(op) && layout(op) == oracle::Layout::Half) ? n + 2 : n;
}
// The mirror of in_len: only a real forward into the Half layout writes n + 2 values.
size_t out_len(Op op, size_t n) {
  if (kind_of(op) != kReal) return 2 * n;
  return (!inverse(op) && layout(op) == oracle::Layout::Half) ? n + 2 : n;
}

SpStatus run(Op op, const int16_t* in, int16_t* out, size_t n, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {
  // Complex buffers are read as interleaved sp_ci16 pairs, so n complex values span 2n int16
  // values.
  const auto* ci = reinterpret_cast<const sp_ci16*>(in);
  auto* co = reinterpret_cast<sp_ci16*>(out);
  // Imaginary halves; a null array stays null (no offset on a null pointer).
  auto half = [n](auto* p) { return p == nullptr ? p : p + n; };
  switch (op) {
    case Op::CxFwd: return sp_fft_fwd_ci16_sfs(ci, co, spec, sf, work);
    case Op::CxInv: return sp_fft_inv_ci16_sfs(ci, co, spec, sf, work);
    // Split arrays are taken as re at the start of the buffer and im n values further on.
    case Op::SplitFwd: return sp_fft_fwd_split_i16_sfs(in, half(in), out, half(out), spec, sf, work);
    case Op::SplitInv: return sp_fft_inv_split_i16_sfs(in, half(in), out, half(out), spec, sf, work);
    case Op::Pk2Fwd: return sp_fft_fwd_pk2_i16_sfs(in, out, spec, sf, work);
    case Op::PknFwd: return sp_fft_fwd_pkn_i16_sfs(in, out, spec, sf, work);
    case Op::HalfFwd: return sp_fft_fwd_half_i16_sfs(in, out, spec, sf, work);
    case Op::Pk2Inv: return sp_fft_inv_pk2_i16_sfs(in, out, spec, sf, work);
    case Op::PknInv: return sp_fft_inv_pkn_i16_sfs(in, out, spec, sf, work);
    case Op::HalfInv: return sp_fft_inv_half_i16_sfs(in, out, spec, sf, work);
  }
  // Reached only by a value outside the enum.
  return SP_OK;
}
SpStatus run_ip(Op op, int16_t* data, size_t n, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {
  auto* c = reinterpret_cast<sp_ci16*>(data);
  switch (op) {
    case Op::CxFwd: return sp_fft_fwd_ci16_ip_sfs(c, spec, sf, work);
    case Op::CxInv: return sp_fft_inv_ci16_ip_sfs(c, spec, sf, work);
    // In place the split halves are data and data + n, the same layout run uses.
    case Op::SplitFwd: return sp_fft_fwd_split_i16_ip_sfs(data, data + n, spec, sf, work);
    case Op::SplitInv: return sp_fft_inv_split_i16_ip_sfs(data, data + n, spec, sf, work);
    case Op::Pk2Fwd: return sp_fft_fwd_pk2_i16_ip_sfs(data, spec, sf, work);
    case Op::PknFwd: return sp_fft_fwd_pkn_i16_ip_sfs(data, spec, sf, work);
    case Op::HalfFwd: return sp_fft_fwd_half_i16_ip_sfs(data, spec, sf, work);
    case Op::Pk2Inv: return sp_fft_inv_pk2_i16_ip_sfs(data, spec, sf, work);
    case Op::PknInv: return sp_fft_inv_pkn_i16_ip_sfs(data, spec, sf, work);
    case Op::HalfInv: return sp_fft_inv_half_i16_ip_sfs(data, spec, sf, work);
  }
  return SP_OK;
}

// The exact expected result before rounding: the transform of the input,
// times the flag's factor and 2^-sf, in the output layout.
std::vector<long double> expected(Op op, const std::vector<int16_t>& in, size_t n, int flag, int32_t sf) {
  const bool inv = inverse(op);
  // f starts as 2^-sf; for example n = 16, flag 4 and sf 2 give 1/4 / 4 = 1/16, while flag 8
  // leaves just 2^-sf.
  long double f = std::ldexp(1.0L, -sf);
  // Flag 1 divides the forward by n and flag 2 divides the inverse by n; flag 4 divides both by
  // sqrt(n).
  if ((flag == 1 && !inv) || (flag == 2 && inv)) f /= static_cast<long double>(n);
  if (flag == 4) f /= std::sqrt(static_cast<long double>(n));
  // Forward transforms use the negative exponent, inverses the positive one.
  const int sign = inv ? 1 : -1;
  switch (kind_of(op)) {
    case kCi16: return oracle::scaled(oracle::interleave(oracle::dft(oracle::from_interleaved(in.data(), n), sign)), f);
    case kSplit: {
      const auto v = oracle::dft(oracle::from_split(in.data(), in.data() + n, n), sign);
      std::vector<long double> out(2 * n);
      // Split results are laid out as the n real parts followed by the n imaginary parts, matching
      // run.
      for (size_t i = 0; i < n; ++i) out[i] = v[i].re * f, out[n + i] = v[i].im * f;
      return out;
    }
    default:
      // A real forward packs the DFT of the reals into the op's layout; a real inverse unpacks the
      // layout to a full spectrum and keeps only the real parts.
      if (!inv) return oracle::scaled(oracle::pack_real(oracle::dft(oracle::from_real(in.data(), n), -1), layout(op)), f);
      return oracle::scaled(oracle::reals(oracle::dft(oracle::unpack_real(in.data(), n, layout(op)), 1)), f);
  }
}

// A spec with its work area, released at the end of the scope.
struct Spec {
  int kind;
  SpFftSpecI16* spec = nullptr;
  std::vector<uint8_t> work;
  // The constructor uses EXPECT, so a failed build is recorded and spec stays null; callers that
  // need it test it with ASSERT_NE.
  Spec(int k, int order, int flag, int hint) : kind(k) {
    EXPECT_EQ(init_alloc(kind, &spec, order, flag, hint), SP_OK);
    int32_t bytes = 0;
    EXPECT_EQ(bufsize(kind, spec, &bytes), SP_OK);
    // Three spare bytes let w() hand out a work area offset three bytes into the allocation but
    // still the full reported size.
    work.assign(static_cast<size_t>(bytes) + 3, 0);
  }
  ~Spec() {
    // Only a spec that was actually built is released, and the release must succeed.
    if (spec) {
      EXPECT_EQ(release(kind, spec), SP_OK);
    }
  }
  uint8_t* w() { return work.data() + 3; }
};

// Random input of an operation; spectra of real inverses are consistent
// with some real signal only up to X(0) and X(N/2), which is all they need.
std::vector<int16_t> random_input(td::Rng& r, Op op, size_t n, int16_t amp) {
  // The length comes from in_len, so a Half inverse gets its n + 2 values.
  std::vector<int16_t> v(in_len(op, n));
  for (auto& e : v) e = static_cast<int16_t>(r.range(-amp, amp));
  return v;
}

// ---- Sizes -------------------------------------------------------------------

TEST(FftI16Sizes, ReportedBytes) {
  struct Case {
    int kind, order, hint;
    int32_t spec, init, work;
  };
  const Case cases[] = {
      // The engine's specs (float path).
      {kReal, 8, 2, 2448, 304, 1048},
      {kReal, 6, 2, 816, 112, 280},
      // Order 0 has neither path.
      {kCi16, 0, 0, 88, 0, 0},
      {kSplit, 0, 2, 88, 0, 0},
      {kReal, 0, 1, 88, 0, 0},
      // Integer path: tables 8N + 4(N/4+1) (real: 8M + 4(M/4+1) + 8N),
      // sine scratch 2(N/4+1), work 8N, 12N or 4N + 8; each rounded to 16.
      {kCi16, 8, 0, 2048 + 272 + 96, 144 + 16, 2048 + 16},
      {kSplit, 8, 1, 2048 + 272 + 96, 144 + 16, 3072 + 16},
      {kReal, 8, 0, 1024 + 144 + 2048 + 96, 144 + 16, 1032 + 16},
      {kCi16, 1, 0, 16 + 16 + 96, 16 + 16, 16 + 16},
      {kReal, 1, 1, 16 + 16 + 16 + 96, 16 + 16, 16 + 16},
      {kReal, 3, 0, 32 + 16 + 64 + 96, 16 + 16, 40 + 16},
  };
  // Outputs start at -1 so that an unwritten output shows up as a mismatch.
  for (const Case& c : cases) {
    int32_t s = -1, i = -1, w = -1;
    ASSERT_EQ(get_size(c.kind, c.order, c.hint, &s, &i, &w), SP_OK);
    EXPECT_EQ(s, c.spec) << c.kind << " order " << c.order << " hint " << c.hint;
    EXPECT_EQ(i, c.init) << c.kind << " order " << c.order;
    EXPECT_EQ(w, c.work) << c.kind << " order " << c.order;
  }
}

// Hint 2 for split and hint 9 for real put these specs on the float path, whose sizes are the
// float sizes plus fixed overheads.
TEST(FftI16Sizes, FloatPathAddsTheConversionArea) {
  for (int order = 1; order <= 10; ++order) {
    const int32_t n = 1 << order;
    int32_t s, i, w, fs, fi, fw;
    ASSERT_EQ(sp_fft_get_size_cf32(order, 8, 0, &fs, &fi, &fw), SP_OK);
    ASSERT_EQ(sp_fft_get_size_split_i16(order, 8, 2, &s, &i, &w), SP_OK);
    // The spec grows by 96 bytes and the init scratch by 16.
    EXPECT_EQ(s, fs + 96);
    EXPECT_EQ(i, fi + 16);
    // The split work adds 8n bytes plus 16; at order 3 that is fw + 64 + 16.
    EXPECT_EQ(w, fw + 8 * n + 16);
    ASSERT_EQ(sp_fft_get_size_real_f32(order, 8, 0, &fs, &fi, &fw), SP_OK);
    ASSERT_EQ(sp_fft_get_size_real_i16(order, 8, 9, &s, &i, &w), SP_OK);
    EXPECT_EQ(s, fs + 96);
    EXPECT_EQ(i, fi + 16);
    // The real work adds 4n + 8 bytes plus 16.
    EXPECT_EQ(w, fw + 4 * n + 8 + 16);
  }
}

TEST(FftI16Sizes, WorkQueriesAndPathChoice) {
  struct Case {
    int kind, order, hint;
    int32_t work;
    // Records whether the built spec took the float path, 1, or the integer path, 0.
    int32_t float_path;
  };
  const Case cases[] = {
      {kReal, 8, 2, 1048, 1},  {kReal, 6, 2, 280, 1},  {kSplit, 8, 2, 2064, 1}, {kSplit, 6, 2, 528, 1},
      {kReal, 8, 0, 1048, 0},  {kReal, 8, 1, 1048, 0}, {kReal, 9, 1, 0, 1},     {kCi16, 8, -1, 0, 1},
      {kCi16, 1, 2, 0, 1},     {kReal, 0, 2, 0, 0},    {kSplit, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Spec s(c.kind, c.order, SP_FFT_NO_DIV, c.hint);
    ASSERT_NE(s.spec, nullptr);
    EXPECT_EQ(s.spec->float_path, c.float_path) << c.kind << " " << c.order << " " << c.hint;
    int32_t w = -1;
    ASSERT_EQ(bufsize(c.kind, s.spec, &w), SP_OK);
    // A work of 0 in the table means the value goes unchecked, except at order 0, where 0 is the
    // real figure.
    if (c.work != 0 || c.order == 0) {
      EXPECT_EQ(w, c.work) << c.kind << " " << c.order << " " << c.hint;
    }
    int32_t ps, pi, pw;
    ASSERT_EQ(get_size(c.kind, c.order, c.hint, &ps, &pi, &pw), SP_OK);
    EXPECT_EQ(w, pw);  // the size query and the built spec agree
  }
}

// Sizes are worked out in 64 bits: an order whose sizes do not fit the 32-bit
// results is refused with the memory status, and nothing is written.
TEST(FftI16Sizes, OrdersTooLargeAreRefused) {
  for (int kind : {kCi16, kSplit, kReal}) {
    // 31 means no order was refused.
    int refused_from = 31;
    for (int order = 0; order <= 30; ++order) {
      int32_t s = -1, i = -1, w = -1;
      const SpStatus st = get_size(kind, order, 2, &s, &i, &w);
      if (st == SP_ERR_NO_MEMORY) {
        // A refused query must leave all three outputs as they were.
        EXPECT_TRUE(s == -1 && i == -1 && w == -1) << order;
        refused_from = std::min(refused_from, order);
        continue;
      }
      ASSERT_EQ(st, SP_OK) << order;
      // Once an order is refused, any higher order that succeeds fails here, so refused orders
      // form one run at the top.
      EXPECT_LT(order, refused_from) << "sizes fit again above a refused order";
      EXPECT_TRUE(s > 0 && i >= 0 && w >= 0) << order;
    }
    // At least order 30 must be refused for every kind.
    EXPECT_LE(refused_from, 30);
    SpFftSpecI16* spec = nullptr;
    // Construction applies the same refusal and leaves the spec pointer null.
    EXPECT_EQ(init_alloc(kind, &spec, 30, 8, 2), SP_ERR_NO_MEMORY);
    EXPECT_EQ(spec, nullptr);
  }
}

// ---- Construction and checks -----------------------------------------------------

TEST(FftI16Checks, SizeQueryAndConstruction) {
  int32_t s, i, w;
  SpFftSpecI16* spec = nullptr;
  for (int kind : {kCi16, kSplit, kReal}) {
    // Order 31 is refused even with null outputs, so the order is checked before the pointers.
    EXPECT_EQ(get_size(kind, 31, 0, nullptr, nullptr, nullptr), SP_ERR_FFT_ORDER);
    EXPECT_EQ(get_size(kind, -1, 0, &s, &i, &w), SP_ERR_FFT_ORDER);
    EXPECT_EQ(get_size(kind, 3, 0, &s, nullptr, &w), SP_ERR_NULL);
    // A null destination for the spec is refused before the bad order is looked at.
    EXPECT_EQ(init_alloc(kind, nullptr, 31, 3, 0), SP_ERR_NULL);
    EXPECT_EQ(init_alloc(kind, &spec, 31, 3, 0), SP_ERR_FFT_ORDER);
    for (int hint : {0, 2}) EXPECT_EQ(init_alloc(kind, &spec, 4, 3, hint), SP_ERR_FFT_FLAG);  // nothing leaks
    // Flag 3 is refused on both hints, and no spec pointer is handed back.
    EXPECT_EQ(spec, nullptr);

    std::vector<uint8_t> sb(4096), ib(1024);
    // The checks come in order: spec destination, order, spec buffer, flag, then init scratch,
    // which is tested only once the flag is valid.
    EXPECT_EQ(init_buf(kind, nullptr, -1, 3, 0, nullptr, nullptr), SP_ERR_NULL);
    EXPECT_EQ(init_buf(kind, &spec, -1, 3, 0, nullptr, nullptr), SP_ERR_FFT_ORDER);
    EXPECT_EQ(init_buf(kind, &spec, 4, 3, 0, nullptr, nullptr), SP_ERR_NULL);
    EXPECT_EQ(init_buf(kind, &spec, 4, 3, 0, sb.data(), nullptr), SP_ERR_FFT_FLAG);
    EXPECT_EQ(init_buf(kind, &spec, 4, 8, 0, sb.data(), nullptr), SP_ERR_NULL);  // integer path needs scratch
    EXPECT_EQ(spec, nullptr);
    // Order 0 needs no scratch on either path.
    EXPECT_EQ(init_buf(kind, &spec, 0, 8, 0, sb.data(), nullptr), SP_OK);
    // The spec is placed at a 16-byte boundary inside sb, and owned is 0 because the memory is the
    // caller's.
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(spec) % 16, 0u);
    EXPECT_EQ(spec->owned, 0);
    // The release marks the spec in sb, so later calls on it are refused by kind.
    EXPECT_EQ(release(kind, spec), SP_OK);
    // Released in a caller's buffer: every later use is refused by kind.
    EXPECT_EQ(release(kind, spec), SP_ERR_SPEC_KIND);
    EXPECT_EQ(bufsize(kind, spec, &w), SP_ERR_SPEC_KIND);
    int16_t d[4] = {1, 2, 3, 4};
    // One call of this kind's forward with n = 1, reading and writing d.
    EXPECT_EQ(run(kind == kCi16 ? Op::CxFwd : kind == kSplit ? Op::SplitFwd : Op::Pk2Fwd, d, d, 1, spec, 0, nullptr),
              SP_ERR_SPEC_KIND);
    // The pointer is reset so the next kind's refused calls are checked against null again.
    spec = nullptr;
  }
}

// A refused flag in a caller's buffer leaves kind 0 there.
TEST(FftI16Checks, RefusedFlagLeavesKindZero) {
  // sb is filled with 0xFF so that a kind of 0 must have been written there.
  std::vector<uint8_t> sb(4096, 0xFF), ib(1024);
  SpFftSpecI16* spec = nullptr;
  // Flag 7 is refused after the spec has been placed in sb.
  ASSERT_EQ(sp_fft_init_real_i16(&spec, 5, 7, 2, sb.data(), ib.data()), SP_ERR_FFT_FLAG);
  // The spec sits at the start of sb rounded up to 16 bytes.
  auto* placed = reinterpret_cast<SpFftSpecI16*>(sp::fft::align16(sb.data()));
  EXPECT_EQ(placed->kind, 0);
  EXPECT_EQ(spec, nullptr);
}

TEST(FftI16Checks, QueriesAndTransformsCheckSpecFirst) {
  // The real spec uses hint 0 and the complex spec hint 2.
  Spec real(kReal, 4, 8, 0), cx(kCi16, 4, 8, 2);
  int32_t w;
  EXPECT_EQ(sp_fft_get_bufsize_real_i16(nullptr, &w), SP_ERR_NULL);
  EXPECT_EQ(sp_fft_get_bufsize_real_i16(real.spec, nullptr), SP_ERR_NULL);
  EXPECT_EQ(sp_fft_get_bufsize_split_i16(real.spec, &w), SP_ERR_SPEC_KIND);
  EXPECT_EQ(sp_fft_free_real_i16(nullptr), SP_ERR_NULL);
  EXPECT_EQ(sp_fft_free_split_i16(real.spec), SP_ERR_SPEC_KIND);
  EXPECT_EQ(sp_fft_free_ci16(real.spec), SP_ERR_SPEC_KIND);

  fftapi::Guarded<int16_t> out(40);
  std::vector<int16_t> in(40, 100);
  for (Op op : kAllOps) {
    // Split ops get no right spec here, so for them only the null and wrong-kind checks run.
    const SpFftSpecI16* right = kind_of(op) == kReal ? real.spec : (kind_of(op) == kCi16 ? cx.spec : nullptr);
    const SpFftSpecI16* wrong = kind_of(op) == kReal ? cx.spec : real.spec;
    // A null spec is refused as null, before the null data is looked at.
    EXPECT_EQ(run(op, nullptr, nullptr, 16, nullptr, 0, nullptr), SP_ERR_NULL);
    EXPECT_EQ(run(op, nullptr, nullptr, 16, wrong, 0, nullptr), SP_ERR_SPEC_KIND);  // kind before data
    if (right) {
      // With the right kind, a null input or a null output is refused.
      EXPECT_EQ(run(op, nullptr, out.data(), 16, right, 0, nullptr), SP_ERR_NULL);
      EXPECT_EQ(run(op, in.data(), nullptr, 16, right, 0, nullptr), SP_ERR_NULL);
    }
  }
  // Each split array is checked.
  Spec split(kSplit, 4, 8, 0);
  int16_t a[16] = {};
  // A null imaginary input in the forward and a null imaginary output in the inverse are each
  // refused.
  EXPECT_EQ(sp_fft_fwd_split_i16_sfs(a, nullptr, a, a, split.spec, 0, nullptr), SP_ERR_NULL);
  EXPECT_EQ(sp_fft_inv_split_i16_sfs(a, a, a, nullptr, split.spec, 0, nullptr), SP_ERR_NULL);
  // The refused calls never touched out: the guard holds and each element's low byte is still the
  // fill byte.
  EXPECT_TRUE(out.intact());
  for (size_t i = 0; i < 40; ++i) ASSERT_EQ(static_cast<uint8_t>(out.data()[i]), fftapi::Guarded<int16_t>::kFill);
}

// ---- Results -------------------------------------------------------------------

// Every operation on the float path against the DFT: the result is the exact
// value rounded to integers, up to single-precision error.
TEST(FftI16Float, MatchesDft) {
  td::Rng r(41);
  for (int order = 0; order <= 10; ++order) {
    const size_t n = size_t{1} << order;
    for (int flag : {1, 2, 4, 8}) {
      // One spec per kind for this order and flag, reused by every op of that kind.
      Spec specs[3] = {Spec(kCi16, order, flag, 2), Spec(kSplit, order, flag, 2), Spec(kReal, order, flag, 7)};
      for (Op op : kAllOps) {
        const Spec& s = specs[kind_of(op) - 1];
        // sf keeps an unscaled result of full-scale input inside int16.
        const bool scaled = (flag == 1 && !inverse(op)) || (flag == 2 && inverse(op));
        // sf keeps unscaled sums inside int16: 0 when the flag already divides by n, ceil(order/2)
        // for the sqrt(n) flag, such as 3 at order 5, and order otherwise.
        const int32_t sf = scaled ? 0 : (flag == 4 ? (order + 1) / 2 : order);
        const auto in = random_input(r, op, n, 32767);
        // At order 0, n is 1, so every flag's factor is 1; the expectation is built as flag 8.
        const auto want = expected(op, in, n, order == 0 ? 8 : flag, sf);
        // Two sentinel values of 0x1234 sit past the output; the first must survive.
        std::vector<int16_t> got(out_len(op, n) + 2, 0x1234);
        ASSERT_EQ(run(op, in.data(), got.data(), n, s.spec, sf, nullptr), SP_OK);
        EXPECT_EQ(got[out_len(op, n)], 0x1234) << "wrote past the end";
        long double maxref = 0;
        for (auto v : want) maxref = std::fmax(maxref, std::fabs(v));
        // Half a unit for the final rounding plus 1e-5 of the largest magnitude for
        // single-precision error.
        const long double tol = 0.5L + maxref * 1e-5L;
        // Expected values are clamped to the int16 range because results saturate.
        for (size_t i = 0; i < want.size(); ++i)
          ASSERT_NEAR(got[i], std::fmax(-32768.0L, std::fmin(32767.0L, want[i])), tol) << "op " << static_cast<int>(op) << " order " << order << " flag " << flag << " at " << i;
      }
    }
  }
}

// Above the direct orders the embedded spec takes its large-order path.
TEST(FftI16Float, LargeOrders) {
  td::Rng r(45);
  for (int order : {11, 13}) {
    const size_t n = size_t{1} << order;
    // The complex spec divides the forward by n (flag 1); the real spec is unscaled (flag 8).
    Spec c(kCi16, order, 1, 2), re(kReal, order, 8, 2);
    std::vector<int16_t> x(2 * n), y(2 * n);
    for (auto& v : x) v = static_cast<int16_t>(r.range(-32768, 32767));
    // sf -4 scales up by 16, so the expected bins are X times 16 / n.
    ASSERT_EQ(sp_fft_fwd_ci16_sfs(reinterpret_cast<const sp_ci16*>(x.data()), reinterpret_cast<sp_ci16*>(y.data()), c.spec,
                                  -4, c.w()),
              SP_OK);
    auto want = oracle::scaled(oracle::interleave(oracle::fft(oracle::from_interleaved(x.data(), n), -1)), 16.0L / n);
    for (size_t i = 0; i < 2 * n; ++i) ASSERT_NEAR(y[i], want[i], 0.5 + 0.05) << "complex order " << order << " at " << i;
    // x's first n values are read as a Pk2 spectrum, and sf = order divides the unscaled inverse
    // by n.
    ASSERT_EQ(sp_fft_inv_pk2_i16_sfs(x.data(), y.data(), re.spec, order, nullptr), SP_OK);
    want = oracle::scaled(oracle::reals(oracle::fft(oracle::unpack_real(x.data(), n, oracle::Layout::Pk2), 1)),
                          std::ldexp(1.0L, -order));
    for (size_t i = 0; i < n; ++i) ASSERT_NEAR(y[i], want[i], 0.5 + 0.05) << "real order " << order << " at " << i;
  }
}

// The float path converts back with rounding to nearest, ties to even; the
// integer path rounds half up. X = (1, 1) halved tells them apart.
TEST(FftI16Float, RoundingDistinguishesThePaths) {
  Spec ip(kReal, 1, 8, 0), fp(kReal, 1, 8, 2);
  const int16_t x[2] = {1, 0};
  int16_t a[2], b[2];
  // At order 1, x = (1, 0) gives X = (1, 1); sf 1 halves it to (0.5, 0.5), which the integer path
  // rounds up to 1 and the float path rounds to even, 0.
  ASSERT_EQ(sp_fft_fwd_pk2_i16_sfs(x, a, ip.spec, 1, nullptr), SP_OK);
  ASSERT_EQ(sp_fft_fwd_pk2_i16_sfs(x, b, fp.spec, 1, nullptr), SP_OK);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], 1);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0);
  // Order 0 narrows on both paths alike: rounding half up, whatever the flag.
  for (int hint : {0, 2}) {
    Spec s(kReal, 0, 1, hint);
    struct Case {
      int16_t v;
      int32_t sf;
      int16_t want;
    };
    // 1/2 rounds to 1, -1/2 to 0, 3/2 to 2, -3/2 to -1, 5/4 to 1 and -6/4 to -1; sf -6 multiplies
    // 1000 by 64 and saturates; INT32_MIN saturates -1 to -32768; INT32_MAX shifts 32767 to 0.
    const Case cases[] = {{1, 1, 1}, {-1, 1, 0}, {3, 1, 2}, {-3, 1, -1}, {5, 2, 1}, {-6, 2, -1}, {1000, -6, 32767},
                          {-1000, -6, -32768}, {-1, INT32_MIN, -32768}, {32767, INT32_MAX, 0}};
    for (const Case& c : cases) {
      // The single bin is real, so out[1] must be 0, and out[2] must stay 7.
      int16_t out[3] = {7, 7, 7};
      ASSERT_EQ(sp_fft_fwd_half_i16_sfs(&c.v, out, s.spec, c.sf, nullptr), SP_OK);
      EXPECT_EQ(out[0], c.want) << c.v << " sf " << c.sf;
      EXPECT_EQ(out[1], 0);
      EXPECT_EQ(out[2], 7);
      // The Pk2 inverse of order 0 narrows the same way.
      ASSERT_EQ(sp_fft_inv_pk2_i16_sfs(&c.v, out, s.spec, c.sf, nullptr), SP_OK);
      EXPECT_EQ(out[0], c.want);
    }
  }
}

// In place equals out of place, a null work pointer equals a supplied one, a
// spec in a caller's buffer equals an allocated one: bit for bit on both
// paths. The caller's buffers are exactly the reported sizes, misaligned, and
// nothing outside them is written.
TEST(FftI16Identities, CallingFormsAgree) {
  td::Rng r(42);
  for (int order : {0, 1, 2, 3, 5, 8, 9}) {
    const size_t n = size_t{1} << order;
    for (int hint : {0, 2}) {
      for (int flag : {4, 8}) {
        for (Op op : kAllOps) {
          const int kind = kind_of(op);
          int32_t sbytes, ibytes, wbytes;
          ASSERT_EQ(get_size(kind, order, hint, &sbytes, &ibytes, &wbytes), SP_OK);
          // Buffers of exactly the reported sizes whose guards catch any write outside them.
          fftapi::Guarded<uint8_t> sb(static_cast<size_t>(sbytes), 1), ib(static_cast<size_t>(ibytes), 15),
              wb(static_cast<size_t>(wbytes), 9);
          SpFftSpecI16* own = nullptr;
          ASSERT_EQ(init_buf(kind, &own, order, flag, hint, sb.bytes(), ib.bytes()), SP_OK);
          // Construction into the caller's buffers must stay inside them.
          ASSERT_TRUE(sb.intact() && ib.intact()) << order << " " << hint;
          Spec alloc(kind, order, flag, hint);

          const auto in = random_input(r, op, n, 32767);
          // A random sf from 0 up to about order + 1, the same for all three calling forms.
          const int32_t sf = static_cast<int32_t>(r.range(0, order + 1));
          std::vector<int16_t> ref(out_len(op, n));
          // The reference uses the allocated spec with a null work pointer.
          ASSERT_EQ(run(op, in.data(), ref.data(), n, alloc.spec, sf, nullptr), SP_OK);
          std::vector<int16_t> got(out_len(op, n));
          // The caller's spec with the caller's work area must reproduce the reference bit for
          // bit.
          ASSERT_EQ(run(op, in.data(), got.data(), n, own, sf, wb.bytes()), SP_OK);
          ASSERT_TRUE(wb.intact()) << "work area overrun, order " << order << " op " << static_cast<int>(op);
          EXPECT_EQ(got, ref) << "caller's buffers, order " << order << " op " << static_cast<int>(op);
          // The in-place buffer holds the larger of the input and output lengths, since a Half
          // layout is two values longer on one side.
          std::vector<int16_t> ip(std::max(in.size(), got.size()));
          std::copy(in.begin(), in.end(), ip.begin());
          ASSERT_EQ(run_ip(op, ip.data(), n, alloc.spec, sf, alloc.w()), SP_OK);
          // Trimmed to the output length before comparison.
          ip.resize(got.size());
          EXPECT_EQ(ip, ref) << "in place, order " << order << " op " << static_cast<int>(op);
          // The spec in sb is released by hand; Spec alloc releases itself at the end of the
          // iteration.
          ASSERT_EQ(release(kind, own), SP_OK);
        }
      }
    }
  }
}

// The embedded spec of a split 16-bit spec is a split spec, so split
// transforms on the float path work.
TEST(FftI16Float, SplitEmbeddedSpecIsSplit) {
  Spec s(kSplit, 8, 8, 2);
  ASSERT_NE(s.spec->embedded, nullptr);
  EXPECT_EQ(s.spec->embedded->kind, SP_FFT_KIND_SPLIT_F32);
  // Constant input has only bin 0: 256 * 10 shifted by sf 8 gives exactly 10 and -3, and every
  // other bin is 0.
  std::vector<int16_t> re(256, 10), im(256, -3);
  ASSERT_EQ(sp_fft_fwd_split_i16_ip_sfs(re.data(), im.data(), s.spec, 8, s.w()), SP_OK);
  EXPECT_EQ(re[0], 10);
  EXPECT_EQ(im[0], -3);
  for (int i = 1; i < 256; ++i) ASSERT_TRUE(re[i] == 0 && im[i] == 0);
}

TEST(FftI16Float, RoundTrip) {
  td::Rng r(43);
  for (int order = 1; order <= 10; ++order) {
    const size_t n = size_t{1} << order;
    // The complex spec divides the inverse by n (flag 2); the real spec divides both directions by
    // sqrt(n) (flag 4).
    Spec c(kCi16, order, 2, 2), re(kReal, order, 4, 2);
    std::vector<int16_t> x(2 * n);
    for (auto& v : x) v = static_cast<int16_t>(r.range(-30000, 30000));
    std::vector<int16_t> y(x);
    auto* yc = reinterpret_cast<sp_ci16*>(y.data());
    // Forward unscaled (down by sf), inverse by 1/N (up by -sf): exact but for roundings.
    ASSERT_EQ(sp_fft_fwd_ci16_ip_sfs(yc, c.spec, order, c.w()), SP_OK);
    ASSERT_EQ(sp_fft_inv_ci16_ip_sfs(yc, c.spec, -order, c.w()), SP_OK);
    std::vector<int16_t> z(x.begin(), x.begin() + n);
    // Real round trip: two sqrt(n) divisions cancel the factor of n, and sf 1 then -1 cancel each
    // other.
    ASSERT_EQ(sp_fft_fwd_pk2_i16_ip_sfs(z.data(), re.spec, 1, re.w()), SP_OK);
    ASSERT_EQ(sp_fft_inv_pk2_i16_ip_sfs(z.data(), re.spec, -1, re.w()), SP_OK);
    // The complex tolerance grows with sqrt(n) as rounding errors accumulate over bins.
    const double tol_c = 1 + std::sqrt(static_cast<double>(n)) * 1.5;
    for (size_t i = 0; i < 2 * n; ++i) ASSERT_NEAR(y[i], x[i], tol_c) << "complex order " << order;
    for (size_t i = 0; i < n; ++i) ASSERT_NEAR(z[i], x[i], 4) << "real order " << order;
  }
}

// Scale factors anywhere in int32 are valid, on both paths.
TEST(FftI16Float, ExtremeScaleFactors) {
  for (int hint : {0, 2}) {
    Spec s(kReal, 8, 8, hint);
    std::vector<int16_t> x(256);
    // A repeating pattern from -3000 to 3000 in steps of 1000.
    for (int i = 0; i < 256; ++i) x[i] = static_cast<int16_t>((i % 7) * 1000 - 3000);
    std::vector<int16_t> y(256);
    // INT32_MAX shifts every bin to 0.
    ASSERT_EQ(sp_fft_fwd_pk2_i16_sfs(x.data(), y.data(), s.spec, INT32_MAX, nullptr), SP_OK);
    for (int16_t v : y) ASSERT_EQ(v, 0);
    // INT32_MIN scales up without bound: any bin whose exact value exceeds 0.5 must saturate to
    // 32767, any below -0.5 to -32768, and bins in between are not checked.
    ASSERT_EQ(sp_fft_fwd_pk2_i16_sfs(x.data(), y.data(), s.spec, INT32_MIN, nullptr), SP_OK);
    const auto want = oracle::pack_real(oracle::dft(oracle::from_real(x.data(), 256), -1), oracle::Layout::Pk2);
    for (int i = 0; i < 256; ++i) {
      const int16_t sat = want[i] > 0.5L ? 32767 : (want[i] < -0.5L ? -32768 : y[i]);
      ASSERT_EQ(y[i], sat) << "hint " << hint << " at " << i;
    }
  }
}

// ---- The engine's transforms, through the dispatch entries ----------------------

TEST(FftI16Engine, RealAndSplitSpecsOfTheWorkspace) {
  for (int order : {6, 8}) {
    SpFftSpecI16* real = nullptr;
    SpFftSpecI16* split = nullptr;
    ASSERT_EQ(sp_fft_init_alloc_real_i16(&real, order, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
    ASSERT_EQ(sp_fft_init_alloc_split_i16(&split, order, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
    int32_t wr = 0, ws = 0;
    ASSERT_EQ(sp_fft_get_bufsize_real_i16(real, &wr), SP_OK);
    ASSERT_EQ(sp_fft_get_bufsize_split_i16(split, &ws), SP_OK);
    // The same work figures as the ReportedBytes and WorkQueriesAndPathChoice tables.
    EXPECT_EQ(wr, order == 8 ? 1048 : 280);
    EXPECT_EQ(ws, order == 8 ? 2064 : 528);
    EXPECT_EQ(real->float_path, 1);
    EXPECT_EQ(sp_fft_free_split_i16(split), SP_OK);
    EXPECT_EQ(sp_fft_free_real_i16(real), SP_OK);
  }
}

TEST(FftI16Engine, ForwardAndInverseInPlace) {
  SpFftSpecI16* s8 = nullptr;
  SpFftSpecI16* s6 = nullptr;
  ASSERT_EQ(sp_fft_init_alloc_real_i16(&s8, 8, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
  ASSERT_EQ(sp_fft_init_alloc_real_i16(&s6, 6, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
  // 1048 is the order-8 real work figure; the order-6 spec, which reports 280, shares the same
  // area.
  uint8_t* work = static_cast<uint8_t*>(sp_malloc(1048));

  std::vector<int16_t> x(256, 100);
  // Constant 100 gives bin 0 = 25600, which sf 8 brings back to 100, and every other bin 0.
  ASSERT_EQ(sp_fft_fwd_pk2_i16_ip_sfs(x.data(), s8, 8, work), SP_OK);
  EXPECT_EQ(x[0], 100);
  for (int i = 1; i < 256; ++i) ASSERT_EQ(x[i], 0) << i;
  x.assign(256, 1000);
  // With sf 0, bin 0 = 256000 saturates to 32767.
  ASSERT_EQ(sp_fft_fwd_pk2_i16_ip_sfs(x.data(), s8, 0, work), SP_OK);
  EXPECT_EQ(x[0], 32767);

  td::Rng r(44);
  for (int trial = 0; trial < 4; ++trial) {
    std::vector<int16_t> in(256);
    for (auto& v : in) v = static_cast<int16_t>(r.range(-32768, 32767));
    // Forward of order 8 with sf 8: X(k) / 256 rounded to nearest.
    std::vector<int16_t> y(in);
    ASSERT_EQ(sp_fft_fwd_pk2_i16_ip_sfs(y.data(), s8, 8, work), SP_OK);
    auto want = oracle::scaled(oracle::pack_real(oracle::dft(oracle::from_real(in.data(), 256), -1), oracle::Layout::Pk2),
                               1.0L / 256);
    // Half a unit of rounding plus a small margin for float error.
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(y[i], want[i], 0.5 + 0.02) << "fwd at " << i;
    // Inverse of order 8 with sf 8 and of order 6 with sf 6: the unscaled
    // inverse sum over 2^order.
    for (int order : {8, 6}) {
      const int n = 1 << order;
      std::vector<int16_t> spec(in.begin(), in.begin() + n);
      for (auto& v : spec) v = static_cast<int16_t>(v / 16);  // keeps the sum in range
      std::vector<int16_t> z(spec);
      // The same work area serves both orders.
      ASSERT_EQ(sp_fft_inv_pk2_i16_ip_sfs(z.data(), order == 8 ? s8 : s6, order, work), SP_OK);
      want = oracle::scaled(oracle::reals(oracle::dft(oracle::unpack_real(spec.data(), n, oracle::Layout::Pk2), 1)),
                            1.0L / n);
      for (int i = 0; i < n; ++i) ASSERT_NEAR(z[i], want[i], 0.5 + 0.02) << "inv order " << order << " at " << i;
    }
  }
  sp_free(work);
  EXPECT_EQ(sp_fft_free_real_i16(s8), SP_OK);
  EXPECT_EQ(sp_fft_free_real_i16(s6), SP_OK);
}

}  // namespace
