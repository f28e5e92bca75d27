// 32-bit integer transforms and the 16-to-32-bit real transform: sizes,
// construction, check order, results against a long-double DFT, the exact
// identities between calling forms, and the engine's transforms through the
// dispatch entries.
#include "sp/fft/fft_i32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/dft_oracle.h"
#include "common/fft_float_api.h"
#include "common/test_data.h"

namespace {

// The four spec kinds that the size, construction and check tests loop over; each helper below
// maps a tag to that kind's entry point, and its default branch serves the mixed 16/32-bit kind,
// so any tag other than the first three is handled as that kind.
constexpr int32_t kTags[] = {SP_FFT_TAG_CI32, SP_FFT_TAG_SPLIT_I32, SP_FFT_TAG_REAL_I32, SP_FFT_TAG_HALF_I16_I32};

// Reports the spec, init-scratch and work byte counts for one kind at the given order, always
// passing the same fixed arguments 8 and 2 for every kind.
SpStatus get_size(int32_t tag, int order, int32_t* s, int32_t* i, int32_t* w) {
  switch (tag) {
    case SP_FFT_TAG_CI32: return sp_fft_get_size_ci32(order, 8, 2, s, i, w);
    case SP_FFT_TAG_SPLIT_I32: return sp_fft_get_size_split_i32(order, 8, 2, s, i, w);
    case SP_FFT_TAG_REAL_I32: return sp_fft_get_size_real_i32(order, 8, 2, s, i, w);
    default: return sp_fft_get_size_half_i16_i32(order, 8, 2, s, i, w);
  }
}
// Builds a library-allocated spec, with the hint fixed at 2; on refusal the tests expect *out to
// stay null.
SpStatus init_alloc(int32_t tag, SpFftSpecI32** out, int order, int flag) {
  switch (tag) {
    case SP_FFT_TAG_CI32: return sp_fft_init_alloc_ci32(out, order, flag, 2);
    case SP_FFT_TAG_SPLIT_I32: return sp_fft_init_alloc_split_i32(out, order, flag, 2);
    case SP_FFT_TAG_REAL_I32: return sp_fft_init_alloc_real_i32(out, order, flag, 2);
    default: return sp_fft_init_alloc_half_i16_i32(out, order, flag, 2);
  }
}
// Builds a spec inside caller memory: sb receives the spec and ib is init scratch. The hint is
// fixed at 0 here.
SpStatus init_buf(int32_t tag, SpFftSpecI32** out, int order, int flag, uint8_t* sb, uint8_t* ib) {
  switch (tag) {
    case SP_FFT_TAG_CI32: return sp_fft_init_ci32(out, order, flag, 0, sb, ib);
    case SP_FFT_TAG_SPLIT_I32: return sp_fft_init_split_i32(out, order, flag, 0, sb, ib);
    case SP_FFT_TAG_REAL_I32: return sp_fft_init_real_i32(out, order, flag, 0, sb, ib);
    default: return sp_fft_init_half_i16_i32(out, order, flag, 0, sb, ib);
  }
}
// Reports the work-area bytes that a built spec needs for its transforms; the sizes test checks
// this against get_size.
SpStatus bufsize(int32_t tag, const SpFftSpecI32* spec, int32_t* out) {
  switch (tag) {
    case SP_FFT_TAG_CI32: return sp_fft_get_bufsize_ci32(spec, out);
    case SP_FFT_TAG_SPLIT_I32: return sp_fft_get_bufsize_split_i32(spec, out);
    case SP_FFT_TAG_REAL_I32: return sp_fft_get_bufsize_real_i32(spec, out);
    default: return sp_fft_get_bufsize_half_i16_i32(spec, out);
  }
}
// Releases a spec of either origin; a second release of the same caller-buffer spec is expected to
// fail with SP_ERR_SPEC_KIND.
SpStatus release(int32_t tag, SpFftSpecI32* spec) {
  switch (tag) {
    case SP_FFT_TAG_CI32: return sp_fft_free_ci32(spec);
    case SP_FFT_TAG_SPLIT_I32: return sp_fft_free_split_i32(spec);
    case SP_FFT_TAG_REAL_I32: return sp_fft_free_real_i32(spec);
    default: return sp_fft_free_half_i16_i32(spec);
  }
}

// Every transform as one call on int32 buffers (the mixed kind's int16 side
// travels in the low halves: each int32 element holds one int16 value).
enum class Op { CxFwd, CxInv, SplitFwd, SplitInv, Pk2Fwd, PknFwd, HalfFwd, Pk2Inv, PknInv, HalfInv, MixFwd, MixInv };
// Every operation, in enumerator order; the check and result tests iterate this to cover all
// twelve calling forms.
constexpr Op kAllOps[] = {Op::CxFwd,  Op::CxInv,  Op::SplitFwd, Op::SplitInv, Op::Pk2Fwd, Op::PknFwd,
                          Op::HalfFwd, Op::Pk2Inv, Op::PknInv,   Op::HalfInv,  Op::MixFwd, Op::MixInv};
// Relies on the enumerator order, which groups operations by kind: complex, then split, then the
// three real layouts, then mixed. A new Op must sit inside its kind's group, or these <=
// comparisons and complex_op will route it to the wrong spec kind.
int32_t tag_of(Op op) {
  if (op <= Op::CxInv) return SP_FFT_TAG_CI32;
  if (op <= Op::SplitInv) return SP_FFT_TAG_SPLIT_I32;
  if (op <= Op::HalfInv) return SP_FFT_TAG_REAL_I32;
  return SP_FFT_TAG_HALF_I16_I32;
}
bool inverse(Op op) {
  return op == Op::CxInv || op == Op::SplitInv || op == Op::Pk2Inv || op == Op::PknInv || op == Op::HalfInv ||
         op == Op::MixInv;
}
// Complex and split operations also fall through to Pk2, but in_len, out_len and expected only
// consult the layout for the real kinds.
oracle::Layout layout(Op op) {
  if (op == Op::PknFwd || op == Op::PknInv) return oracle::Layout::Pkn;
  if (op == Op::HalfFwd || op == Op::HalfInv || op == Op::MixFwd || op == Op::MixInv) return oracle::Layout::Half;
  return oracle::Layout::Pk2;
}
bool complex_op(Op op) { return op <= Op::SplitInv; }
// Counts int32 elements. Complex kinds need 2n (interleaved pairs, or the real half followed by
// the imaginary half). Only a half-layout inverse reads n + 2, because the half layout holds n/2 +
// 1 complex bins; for n = 8, HalfInv reads 10 and writes 8, while PknInv reads and writes 8.
size_t in_len(Op op, size_t n) {
  if (complex_op(op)) return 2 * n;
  return (inverse(op) && layout(op) == oracle::Layout::Half) ? n + 2 : n;
}
// The mirror of in_len: a half-layout forward writes n + 2 elements, and the mixed forward counts
// as half layout too.
size_t out_len(Op op, size_t n) {
  if (complex_op(op)) return 2 * n;
  return (!inverse(op) && layout(op) == oracle::Layout::Half) ? n + 2 : n;
}

// Forwards in and out unchanged, nulls included, so the check tests reach the library's own null
// checks. The cast reads 2n int32 values as n complex pairs.
SpStatus run(Op op, const int32_t* in, int32_t* out, size_t n, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {
  const auto* ci = reinterpret_cast<const sp_ci32*>(in);
  auto* co = reinterpret_cast<sp_ci32*>(out);
  // Imaginary halves; a null array stays null (no offset on a null pointer).
  auto half = [n](auto* p) { return p == nullptr ? p : p + n; };
  switch (op) {
    case Op::CxFwd: return sp_fft_fwd_ci32_sfs(ci, co, spec, sf, work);
    case Op::CxInv: return sp_fft_inv_ci32_sfs(ci, co, spec, sf, work);
    // Split data keeps the real parts in the first n elements and the imaginary parts in the next
    // n, for both input and output.
    case Op::SplitFwd: return sp_fft_fwd_split_i32_sfs(in, half(in), out, half(out), spec, sf, work);
    case Op::SplitInv: return sp_fft_inv_split_i32_sfs(in, half(in), out, half(out), spec, sf, work);
    case Op::Pk2Fwd: return sp_fft_fwd_pk2_i32_sfs(in, out, spec, sf, work);
    case Op::PknFwd: return sp_fft_fwd_pkn_i32_sfs(in, out, spec, sf, work);
    case Op::HalfFwd: return sp_fft_fwd_half_i32_sfs(in, out, spec, sf, work);
    case Op::Pk2Inv: return sp_fft_inv_pk2_i32_sfs(in, out, spec, sf, work);
    case Op::PknInv: return sp_fft_inv_pkn_i32_sfs(in, out, spec, sf, work);
    case Op::HalfInv: return sp_fft_inv_half_i32_sfs(in, out, spec, sf, work);
    // Narrows the int32 values into an int16 array for the 16-bit input. A null input yields an
    // empty copy and is passed on as null.
    case Op::MixFwd: {
      std::vector<int16_t> s(in, in + (in ? n : 0));
      return sp_fft_fwd_half_i16_i32_sfs(in ? s.data() : nullptr, out, spec, sf, work);
    }
    // The library writes int16 into a temporary, which is widened into out only on success, so a
    // refused call leaves out untouched. A null out is passed on as null.
    case Op::MixInv: {
      std::vector<int16_t> d(out ? n : 0);
      const SpStatus st = sp_fft_inv_half_i32_i16_sfs(in, out ? d.data() : nullptr, spec, sf, work);
      if (st == SP_OK)
        for (size_t i = 0; i < n; ++i) out[i] = d[i];
      return st;
    }
  }
  // Reached only by an Op value outside the enumerators.
  return SP_OK;
}
// In-place counterpart of run. The buffer must hold max(in_len, out_len) elements, since a
// half-layout forward grows n samples into n + 2 values.
SpStatus run_ip(Op op, int32_t* d, size_t n, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {
  auto* c = reinterpret_cast<sp_ci32*>(d);
  switch (op) {
    case Op::CxFwd: return sp_fft_fwd_ci32_ip_sfs(c, spec, sf, work);
    case Op::CxInv: return sp_fft_inv_ci32_ip_sfs(c, spec, sf, work);
    case Op::SplitFwd: return sp_fft_fwd_split_i32_ip_sfs(d, d + n, spec, sf, work);
    case Op::SplitInv: return sp_fft_inv_split_i32_ip_sfs(d, d + n, spec, sf, work);
    case Op::Pk2Fwd: return sp_fft_fwd_pk2_i32_ip_sfs(d, spec, sf, work);
    case Op::PknFwd: return sp_fft_fwd_pkn_i32_ip_sfs(d, spec, sf, work);
    case Op::HalfFwd: return sp_fft_fwd_half_i32_ip_sfs(d, spec, sf, work);
    case Op::Pk2Inv: return sp_fft_inv_pk2_i32_ip_sfs(d, spec, sf, work);
    case Op::PknInv: return sp_fft_inv_pkn_i32_ip_sfs(d, spec, sf, work);
    case Op::HalfInv: return sp_fft_inv_half_i32_ip_sfs(d, spec, sf, work);
    // The mixed kind passes the same buffer as input and output. run copies the input before the
    // call and writes out only afterwards, so the overlap does no harm.
    default: return run(op, d, d, n, spec, sf, work);  // the mixed kind has no in-place form
  }
}

// Builds the exact result in long double. The factor is 2^-sf, further divided by n for flag 1 on
// forward or flag 2 on inverse, and by sqrt(n) for flag 4 in both directions; flag 8 divides by
// nothing. For example, n = 8, flag 1, forward, sf = 2 gives f = 1/4/8 = 1/32. Forward uses sign
// -1 and inverse +1.
std::vector<long double> expected(Op op, const std::vector<int32_t>& in, size_t n, int flag, int32_t sf) {
  const bool inv = inverse(op);
  long double f = std::ldexp(1.0L, -sf);
  if ((flag == 1 && !inv) || (flag == 2 && inv)) f /= static_cast<long double>(n);
  if (flag == 4) f /= std::sqrt(static_cast<long double>(n));
  const int sign = inv ? 1 : -1;
  if (op <= Op::CxInv)
    return oracle::scaled(oracle::interleave(oracle::dft(oracle::from_interleaved(in.data(), n), sign)), f);
  // Split results are laid out like split inputs: real parts first, then imaginary parts.
  if (op <= Op::SplitInv) {
    const auto v = oracle::dft(oracle::from_split(in.data(), in.data() + n, n), sign);
    std::vector<long double> out(2 * n);
    for (size_t i = 0; i < n; ++i) out[i] = v[i].re * f, out[n + i] = v[i].im * f;
    return out;
  }
  // A real forward packs the transform into the operation's layout. A real inverse unpacks the
  // spectrum to full length and keeps only the real parts.
  if (!inv) return oracle::scaled(oracle::pack_real(oracle::dft(oracle::from_real(in.data(), n), -1), layout(op)), f);
  return oracle::scaled(oracle::reals(oracle::dft(oracle::unpack_real(in.data(), n, layout(op)), 1)), f);
}

// Owns an allocated spec and a work area of the queried size. w() starts 5 bytes into the vector,
// so transforms receive a work pointer off the allocation's alignment. The constructor uses
// EXPECT, so a failed init leaves spec null and the destructor skips release.
struct Spec {
  int32_t tag;
  SpFftSpecI32* spec = nullptr;
  std::vector<uint8_t> work;
  Spec(int32_t t, int order, int flag) : tag(t) {
    EXPECT_EQ(init_alloc(tag, &spec, order, flag), SP_OK);
    int32_t bytes = 0;
    EXPECT_EQ(bufsize(tag, spec, &bytes), SP_OK);
    work.assign(static_cast<size_t>(bytes) + 5, 0);
  }
  ~Spec() {
    if (spec) {
      EXPECT_EQ(release(tag, spec), SP_OK);
    }
  }
  uint8_t* w() { return work.data() + 5; }
};

// Sized by in_len, so half-layout inverse inputs get their n + 2 elements and complex kinds get
// 2n.
std::vector<int32_t> random_input(td::Rng& r, Op op, size_t n, int32_t amp) {
  std::vector<int32_t> v(in_len(op, n));
  for (auto& e : v) e = static_cast<int32_t>(r.range(-amp, amp));
  return v;
}

// ---- Sizes and construction -------------------------------------------------------

TEST(FftI32Sizes, EmbeddedSizesPlusHeaderAndConversionArea) {
  // For each order 0..9 and kind, the integer sizes must equal those of the floating-point kind
  // they embed, plus fixed additions.
  for (int order = 0; order <= 9; ++order) {
    const int32_t n = 1 << order;
    for (int32_t tag : kTags) {
      int32_t es, ei, ew;
      // The embedded kind is the real f64 transform for REAL_I32, real f32 for the mixed kind, and
      // complex f64 for both complex and split, each queried with hint 0.
      const SpStatus est = tag == SP_FFT_TAG_REAL_I32        ? sp_fft_get_size_real_f64(order, 8, 0, &es, &ei, &ew)
                           : tag == SP_FFT_TAG_HALF_I16_I32 ? sp_fft_get_size_real_f32(order, 8, 0, &es, &ei, &ew)
                                                            : sp_fft_get_size_cf64(order, 8, 0, &es, &ei, &ew);
      ASSERT_EQ(est, SP_OK);
      // Extra work bytes per kind, on top of the embedded work and 16 more: for order 3 (n = 8)
      // these are 80 for REAL_I32, 40 for mixed and 128 for complex or split.
      const int32_t conv = tag == SP_FFT_TAG_REAL_I32 ? 8 * n + 16 : (tag == SP_FFT_TAG_HALF_I16_I32 ? 4 * n + 8 : 16 * n);
      int32_t s, i, w;
      ASSERT_EQ(get_size(tag, order, &s, &i, &w), SP_OK);
      // The spec grows by 48. Init scratch grows by 16 only when the embedded kind needs any, and
      // stays 0 otherwise.
      EXPECT_EQ(s, es + 48) << tag << " " << order;
      EXPECT_EQ(i, ei == 0 ? 0 : ei + 16) << tag << " " << order;
      EXPECT_EQ(w, ew + conv + 16) << tag << " " << order;
      // The built spec's work query reports the same.
      Spec sp(tag, order, 8);
      int32_t q;
      ASSERT_EQ(bufsize(tag, sp.spec, &q), SP_OK);
      EXPECT_EQ(q, w);
    }
  }
  // The engine's specs.
  Spec real(SP_FFT_TAG_REAL_I32, 8, 8), split(SP_FFT_TAG_SPLIT_I32, 8, 8);
  int32_t q;
  ASSERT_EQ(sp_fft_get_bufsize_real_i32(real.spec, &q), SP_OK);
  EXPECT_EQ(q, 2080);
  ASSERT_EQ(sp_fft_get_bufsize_split_i32(split.spec, &q), SP_OK);
  EXPECT_EQ(q, 4112);
}

// For each kind, once get_size refuses an order with SP_ERR_NO_MEMORY, it must leave the outputs
// untouched, and every larger order must be refused as well; EXPECT_LT fails if a later order
// succeeds. At least one order up to 30 must be refused, and init_alloc at 30 must leave spec
// null.
TEST(FftI32Sizes, OrdersTooLargeAreRefused) {
  for (int32_t tag : kTags) {
    int refused_from = 31;
    for (int order = 0; order <= 30; ++order) {
      int32_t s = -1, i = -1, w = -1;
      const SpStatus st = get_size(tag, order, &s, &i, &w);
      if (st == SP_ERR_NO_MEMORY) {
        EXPECT_TRUE(s == -1 && i == -1 && w == -1) << order;
        refused_from = std::min(refused_from, order);
        continue;
      }
      ASSERT_EQ(st, SP_OK) << order;
      EXPECT_LT(order, refused_from);
      EXPECT_TRUE(s > 0 && i >= 0 && w > 0) << order;
    }
    EXPECT_LE(refused_from, 30);
    SpFftSpecI32* spec = nullptr;
    EXPECT_EQ(init_alloc(tag, &spec, 30, 8), SP_ERR_NO_MEMORY);
    EXPECT_EQ(spec, nullptr);
  }
}

TEST(FftI32Checks, ConstructionQueriesAndRelease) {
  int32_t s, i, w;
  SpFftSpecI32* spec = nullptr;
  for (int32_t tag : kTags) {
    // The order is checked before the output pointers: order 31 with all outputs null still
    // reports SP_ERR_FFT_ORDER.
    EXPECT_EQ(get_size(tag, 31, nullptr, nullptr, nullptr), SP_ERR_FFT_ORDER);
    EXPECT_EQ(get_size(tag, -1, &s, &i, &w), SP_ERR_FFT_ORDER);
    EXPECT_EQ(get_size(tag, 2, &s, &i, nullptr), SP_ERR_NULL);
    // For init_alloc the null destination is reported before an invalid order, and the order
    // before an invalid flag. Flags 5 and 3 are both refused.
    EXPECT_EQ(init_alloc(tag, nullptr, 99, 5), SP_ERR_NULL);
    EXPECT_EQ(init_alloc(tag, &spec, 99, 5), SP_ERR_FFT_ORDER);
    EXPECT_EQ(init_alloc(tag, &spec, 8, 5), SP_ERR_FFT_FLAG);  // nothing is left allocated
    EXPECT_EQ(init_alloc(tag, &spec, 0, 3), SP_ERR_FFT_FLAG);
    EXPECT_EQ(spec, nullptr);

    // sb is filled with 0xEE so the check at 256 can see what the refused init wrote.
    std::vector<uint8_t> sb(8192, 0xEE), ib(4096);
    // init_buf checks in this order: the destination pointer, the order, the spec buffer, the
    // flag, then the init scratch.
    EXPECT_EQ(init_buf(tag, nullptr, 31, 5, nullptr, nullptr), SP_ERR_NULL);
    EXPECT_EQ(init_buf(tag, &spec, 31, 5, nullptr, nullptr), SP_ERR_FFT_ORDER);
    EXPECT_EQ(init_buf(tag, &spec, 6, 5, nullptr, nullptr), SP_ERR_NULL);
    EXPECT_EQ(init_buf(tag, &spec, 6, 5, sb.data(), nullptr), SP_ERR_FFT_FLAG);
    // A refused flag still leaves the tag field at the 16-byte-aligned start of sb reading 0,
    // where the fill was 0xEE.
    EXPECT_EQ(reinterpret_cast<SpFftSpecI32*>(sp::fft::align16(sb.data()))->tag, 0);
    EXPECT_EQ(init_buf(tag, &spec, 6, 8, sb.data(), nullptr), SP_ERR_NULL);  // order 6 needs scratch
    EXPECT_EQ(spec, nullptr);
    // A spec buffer starting 3 bytes off still yields a 16-byte-aligned spec that the library does
    // not own.
    ASSERT_EQ(init_buf(tag, &spec, 6, 8, sb.data() + 3, ib.data()), SP_OK);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(spec) % 16, 0u);
    EXPECT_EQ(spec->owned, 0);
    EXPECT_EQ(bufsize(tag, nullptr, &w), SP_ERR_NULL);
    EXPECT_EQ(bufsize(tag, spec, nullptr), SP_ERR_NULL);
    // After one release, the spec still sits in caller memory, and both a second release and a
    // bufsize query are refused as the wrong kind.
    EXPECT_EQ(release(tag, spec), SP_OK);
    EXPECT_EQ(release(tag, spec), SP_ERR_SPEC_KIND);
    EXPECT_EQ(bufsize(tag, spec, &w), SP_ERR_SPEC_KIND);
    EXPECT_EQ(release(tag, nullptr), SP_ERR_NULL);
    // Reset so the null check at 249 holds for the next kind.
    spec = nullptr;
  }
}

// For every operation, a null spec is reported first, even with all data null. Then a spec of any
// other kind is reported as SP_ERR_SPEC_KIND, even with null data. Only then are null input or
// output arrays refused.
TEST(FftI32Checks, TransformsCheckSpecThenTagThenData) {
  Spec specs[4] = {Spec(SP_FFT_TAG_CI32, 3, 8), Spec(SP_FFT_TAG_SPLIT_I32, 3, 8), Spec(SP_FFT_TAG_REAL_I32, 3, 8),
                   Spec(SP_FFT_TAG_HALF_I16_I32, 3, 8)};
  fftapi::Guarded<int32_t> out(16);
  std::vector<int32_t> in(16, 7);
  for (Op op : kAllOps) {
    // Index into specs matching the order in which they are built above.
    const int idx = tag_of(op) == SP_FFT_TAG_CI32 ? 0 : tag_of(op) == SP_FFT_TAG_SPLIT_I32 ? 1 : tag_of(op) == SP_FFT_TAG_REAL_I32 ? 2 : 3;
    EXPECT_EQ(run(op, nullptr, nullptr, 8, nullptr, 0, nullptr), SP_ERR_NULL);
    for (int other = 0; other < 4; ++other) {
      if (other != idx) {
        EXPECT_EQ(run(op, nullptr, nullptr, 8, specs[other].spec, 0, nullptr), SP_ERR_SPEC_KIND);
      }
    }
    EXPECT_EQ(run(op, nullptr, out.data(), 8, specs[idx].spec, 0, nullptr), SP_ERR_NULL);
    EXPECT_EQ(run(op, in.data(), nullptr, 8, specs[idx].spec, 0, nullptr), SP_ERR_NULL);
  }
  int32_t a[8] = {};
  // For split transforms, a single null imaginary array, on the input side or the output side, is
  // refused.
  EXPECT_EQ(sp_fft_fwd_split_i32_sfs(a, nullptr, a, a, specs[1].spec, 0, nullptr), SP_ERR_NULL);
  EXPECT_EQ(sp_fft_inv_split_i32_sfs(a, a, a, nullptr, specs[1].spec, 0, nullptr), SP_ERR_NULL);
  // The engine's entry refuses a split spec.
  EXPECT_EQ(sp_fft_inv_pk2_i32_ip_sfs(a, specs[1].spec, 0, nullptr), SP_ERR_SPEC_KIND);
  // None of the refused calls wrote to out: its guards are intact and every element still holds
  // 0xA5A5A5A5.
  EXPECT_TRUE(out.intact());
  for (int i = 0; i < 16; ++i) ASSERT_EQ(static_cast<uint32_t>(out.data()[i]), 0xA5A5A5A5u);
}

// ---- Results --------------------------------------------------------------------

// Every operation against the DFT. Double precision leaves the result the
// exact value rounded to nearest (up to values within 1e-9 of a tie); the
// mixed kind computes in single precision.
TEST(FftI32Results, MatchDft) {
  // Fresh specs are built for each order 0..9 and each flag, and every operation runs on its own
  // kind's spec with a null work pointer.
  td::Rng r(51);
  for (int order = 0; order <= 9; ++order) {
    const size_t n = size_t{1} << order;
    for (int flag : {1, 2, 4, 8}) {
      Spec specs[4] = {Spec(SP_FFT_TAG_CI32, order, flag), Spec(SP_FFT_TAG_SPLIT_I32, order, flag),
                       Spec(SP_FFT_TAG_REAL_I32, order, flag), Spec(SP_FFT_TAG_HALF_I16_I32, order, flag)};
      for (Op op : kAllOps) {
        const int32_t tag = tag_of(op);
        const Spec& s = specs[tag == SP_FFT_TAG_CI32 ? 0 : tag == SP_FFT_TAG_SPLIT_I32 ? 1 : tag == SP_FFT_TAG_REAL_I32 ? 2 : 3];
        const bool mixed = tag == SP_FFT_TAG_HALF_I16_I32;
        // Inputs that keep every result inside the integer range.
        const int32_t amp = (mixed && op == Op::MixFwd) ? 32767 : ((1 << 26) >> order);
        // The mixed inverse writes int16, so 16 is added to sf; this brings results of up to about
        // 2^28 into the int16 range.
        const int32_t sf = static_cast<int32_t>(r.range(-2, 4)) + (mixed && op == Op::MixInv ? 16 : 0);
        const auto in = random_input(r, op, n, amp);
        const auto want = expected(op, in, n, flag, sf);
        // One sentinel element past out_len catches writes beyond the output.
        std::vector<int32_t> got(out_len(op, n) + 1, 0x7777);
        ASSERT_EQ(run(op, in.data(), got.data(), n, s.spec, sf, nullptr), SP_OK);
        EXPECT_EQ(got[out_len(op, n)], 0x7777) << "wrote past the end";
        long double maxref = 0;
        for (auto v : want) maxref = std::fmax(maxref, std::fabs(v));
        // The exact values are clamped to the output range first, so saturated results still
        // match. The tolerance is half a unit plus a relative term sized for double precision, or
        // for single precision on the mixed kind.
        const long double lim = mixed && op == Op::MixInv ? 32767.0L : 2147483647.0L;
        const long double tol = 0.5L + maxref * (mixed ? 1e-5L : 1e-12L);
        for (size_t i = 0; i < want.size(); ++i)
          ASSERT_NEAR(got[i], std::fmax(-lim - 1, std::fmin(lim, want[i])), tol)
              << "op " << static_cast<int>(op) << " order " << order << " flag " << flag << " sf " << sf << " at " << i;
      }
    }
  }
}

// Each operation is computed three ways and must agree exactly: on an allocated spec with null
// work, on a spec built in guarded caller buffers with a guarded caller work area of the queried
// size, and in place on the allocated spec's offset work area.
TEST(FftI32Results, CallingFormsAgreeBitForBit) {
  td::Rng r(52);
  for (int order : {0, 1, 2, 4, 7}) {
    const size_t n = size_t{1} << order;
    for (Op op : kAllOps) {
      const int32_t tag = tag_of(op);
      int32_t sbytes, ibytes, wbytes;
      ASSERT_EQ(get_size(tag, order, &sbytes, &ibytes, &wbytes), SP_OK);
      fftapi::Guarded<uint8_t> sb(static_cast<size_t>(sbytes), 5), ib(static_cast<size_t>(ibytes), 11),
          wb(static_cast<size_t>(wbytes), 1);
      SpFftSpecI32* own = nullptr;
      // When get_size reports no init scratch, null is passed for it.
      ASSERT_EQ(init_buf(tag, &own, order, 4, sb.bytes(), ibytes ? ib.bytes() : nullptr), SP_OK);
      // Building the spec must stay within the sizes get_size reported.
      ASSERT_TRUE(sb.intact() && ib.intact());
      Spec alloc(tag, order, 4);
      const auto in = random_input(r, op, n, op == Op::MixFwd ? 32767 : 1 << 24);
      const int32_t sf = op == Op::MixInv ? 12 : 0;
      std::vector<int32_t> ref(out_len(op, n)), got(out_len(op, n));
      ASSERT_EQ(run(op, in.data(), ref.data(), n, alloc.spec, sf, nullptr), SP_OK);
      ASSERT_EQ(run(op, in.data(), got.data(), n, own, sf, wb.bytes()), SP_OK);
      ASSERT_TRUE(wb.intact()) << "work area overrun, order " << order << " op " << static_cast<int>(op);
      EXPECT_EQ(got, ref) << "order " << order << " op " << static_cast<int>(op);
      // Sized for the larger of input and output, since half-layout forms change the length
      // between n and n + 2; it is truncated to the output length before comparing.
      std::vector<int32_t> ip(std::max(in.size(), got.size()));
      std::copy(in.begin(), in.end(), ip.begin());
      ASSERT_EQ(run_ip(op, ip.data(), n, alloc.spec, sf, alloc.w()), SP_OK);
      ip.resize(got.size());
      EXPECT_EQ(ip, ref) << "in place, order " << order << " op " << static_cast<int>(op);
      ASSERT_EQ(release(tag, own), SP_OK);
    }
  }
}

// Above the direct orders the embedded specs take their large-order paths.
TEST(FftI32Results, LargeOrders) {
  // Orders 10 and 12. The mixed spec is built at order 12 in both passes.
  td::Rng r(55);
  for (int order : {10, 12}) {
    const size_t n = size_t{1} << order;
    // The real spec uses flag 1 and the complex spec flag 8. With sf = -3, the real result is
    // scaled by 8 / n, which is 1/128 at order 10.
    Spec re(SP_FFT_TAG_REAL_I32, order, 1), cx(SP_FFT_TAG_CI32, order, 8), mix(SP_FFT_TAG_HALF_I16_I32, 12, 8);
    std::vector<int32_t> x(2 * n), y(2 * n + 2);
    for (auto& v : x) v = static_cast<int32_t>(r.range(-(1 << 30), 1 << 30));
    // The real transform reads only the first n of the 2n random values.
    ASSERT_EQ(sp_fft_fwd_pkn_i32_sfs(x.data(), y.data(), re.spec, -3, re.w()), SP_OK);
    auto want = oracle::scaled(oracle::pack_real(oracle::fft(oracle::from_real(x.data(), n), -1), oracle::Layout::Pkn),
                               8.0L / n);
    for (size_t i = 0; i < n; ++i) ASSERT_NEAR(y[i], want[i], 0.5 + 1e-3) << "real order " << order << " at " << i;
    // With flag 8 and sf = order + 1, each output part is at most 2n · 2^30 = 2^(order+31) before
    // scaling, so at most 2^30 after.
    ASSERT_EQ(sp_fft_inv_ci32_sfs(reinterpret_cast<const sp_ci32*>(x.data()), reinterpret_cast<sp_ci32*>(y.data()),
                                  cx.spec, order + 1, nullptr),
              SP_OK);
    want = oracle::scaled(oracle::interleave(oracle::fft(oracle::from_interleaved(x.data(), n), 1)), std::ldexp(1.0L, -order - 1));
    for (size_t i = 0; i < 2 * n; ++i) ASSERT_NEAR(y[i], want[i], 0.5 + 1e-3) << "complex order " << order << " at " << i;
    // 4096 int16 samples, forward unscaled: each bin part is at most 4096 · 32768 = 2^27, so the
    // results fit in int32.
    std::vector<int16_t> s(4096);
    for (auto& v : s) v = static_cast<int16_t>(r.range(-32768, 32767));
    std::vector<int32_t> h(4098);
    ASSERT_EQ(sp_fft_fwd_half_i16_i32_sfs(s.data(), h.data(), mix.spec, 0, nullptr), SP_OK);
    want = oracle::pack_real(oracle::fft(oracle::from_real(s.data(), 4096), -1), oracle::Layout::Half);
    long double maxref = 0;
    for (auto v : want) maxref = std::fmax(maxref, std::fabs(v));
    for (size_t i = 0; i < 4098; ++i) ASSERT_NEAR(h[i], want[i], 0.5 + maxref * 1e-5L) << "mixed at " << i;
  }
}

TEST(FftI32Results, HalfLayoutEdgesAndRoundTrip) {
  // N = 1: the sample at 0, a zero at 1, nothing beyond.
  Spec one(SP_FFT_TAG_REAL_I32, 0, 8), mix1(SP_FFT_TAG_HALF_I16_I32, 0, 8);
  int32_t x = -12345, out[3] = {9, 9, 9};
  ASSERT_EQ(sp_fft_fwd_half_i32_sfs(&x, out, one.spec, 0, nullptr), SP_OK);
  // out[2] keeping its 9 shows that an order-0 half-layout forward writes exactly two values.
  EXPECT_TRUE(out[0] == -12345 && out[1] == 0 && out[2] == 9);
  const int16_t x16 = 300;
  out[0] = out[1] = out[2] = 9;
  ASSERT_EQ(sp_fft_fwd_half_i16_i32_sfs(&x16, out, mix1.spec, 0, nullptr), SP_OK);
  EXPECT_TRUE(out[0] == 300 && out[1] == 0 && out[2] == 9);

  // Forward unscaled, inverse by 1/N: the input back, for int32 and int16 data.
  td::Rng r(53);
  // Values up to 2^21 keep every forward sum within 2^30 at order 9. Flag 2 divides only the
  // inverse by n, so the round trip returns the input exactly for int32.
  for (int order = 1; order <= 9; ++order) {
    const size_t n = size_t{1} << order;
    Spec re(SP_FFT_TAG_REAL_I32, order, 2), mix(SP_FFT_TAG_HALF_I16_I32, order, 2);
    std::vector<int32_t> v(n + 2);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int32_t>(r.range(-(1 << 21), 1 << 21));
    std::vector<int32_t> y(v);
    ASSERT_EQ(sp_fft_fwd_half_i32_ip_sfs(y.data(), re.spec, 0, re.w()), SP_OK);
    ASSERT_EQ(sp_fft_inv_half_i32_ip_sfs(y.data(), re.spec, 0, re.w()), SP_OK);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(y[i], v[i]) << "int32 order " << order;
    std::vector<int16_t> s(n), back(n);
    for (auto& e : s) e = static_cast<int16_t>(r.range(-32768, 32767));
    std::vector<int32_t> spec(n + 2);
    ASSERT_EQ(sp_fft_fwd_half_i16_i32_sfs(s.data(), spec.data(), mix.spec, 0, mix.w()), SP_OK);
    spec[1] = 555;  // ignored imaginary parts
    spec[n + 1] = -555;
    ASSERT_EQ(sp_fft_inv_half_i32_i16_sfs(spec.data(), back.data(), mix.spec, 0, nullptr), SP_OK);
    // The mixed kind computes in single precision, so each int16 sample may come back one unit
    // off.
    for (size_t i = 0; i < n; ++i) ASSERT_NEAR(back[i], s[i], 1) << "int16 order " << order;
  }
}

TEST(FftI32Results, ScaleFactorExtremesSaturate) {
  Spec s(SP_FFT_TAG_CI32, 3, 8);
  // An impulse of 1 - i: every X(k) is 1 - i.
  std::vector<int32_t> x(16, 0), y(16, 5);
  x[0] = 1;
  x[1] = -1;
  const auto* src = reinterpret_cast<const sp_ci32*>(x.data());
  auto* dst = reinterpret_cast<sp_ci32*>(y.data());
  // sf = INT32_MIN asks for an enormous upscale, and every part saturates to the int32 limits
  // rather than wrapping.
  ASSERT_EQ(sp_fft_fwd_ci32_sfs(src, dst, s.spec, INT32_MIN, nullptr), SP_OK);
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(y[2 * k] == INT32_MAX && y[2 * k + 1] == INT32_MIN) << k;
  // Scaling 1 by 2^31 already overflows, while 2^30 at sf = -30 is exact.
  ASSERT_EQ(sp_fft_fwd_ci32_sfs(src, dst, s.spec, -31, nullptr), SP_OK);
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(y[2 * k] == INT32_MAX && y[2 * k + 1] == INT32_MIN) << k;
  ASSERT_EQ(sp_fft_fwd_ci32_sfs(src, dst, s.spec, -30, nullptr), SP_OK);
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(y[2 * k] == (1 << 30) && y[2 * k + 1] == -(1 << 30)) << k;
  // The largest downshift rounds every part to 0.
  ASSERT_EQ(sp_fft_fwd_ci32_sfs(src, dst, s.spec, INT32_MAX, nullptr), SP_OK);
  for (int32_t v : y) EXPECT_EQ(v, 0);
}

// ---- The engine's transforms through the dispatch entries ---------------------------

TEST(FftI32Engine, InverseRealOfOrder8InPlace) {
  SpFftSpecI32* real = nullptr;
  SpFftSpecI32* split = nullptr;
  ASSERT_EQ(sp_fft_init_alloc_real_i32(&real, 8, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
  ASSERT_EQ(sp_fft_init_alloc_split_i32(&split, 8, SP_FFT_NO_DIV, SP_HINT_ACCURATE), SP_OK);
  int32_t wr = 0, ws = 0;
  ASSERT_EQ(sp_fft_get_bufsize_real_i32(real, &wr), SP_OK);
  ASSERT_EQ(sp_fft_get_bufsize_split_i32(split, &ws), SP_OK);
  EXPECT_EQ(wr, 2080);
  EXPECT_EQ(ws, 4112);
  uint8_t* work = static_cast<uint8_t*>(sp_malloc(wr));

  std::vector<int32_t> x(256, 0);
  // A lone DC value of 256 in Pk2 layout: the unscaled inverse gives 256 at every sample, and sf 8
  // divides each by 256 to give 1.
  x[0] = 256;
  ASSERT_EQ(sp_fft_inv_pk2_i32_ip_sfs(x.data(), real, 0, work), SP_OK);
  for (int32_t v : x) ASSERT_EQ(v, 256);
  x.assign(256, 0);
  x[0] = 256;
  ASSERT_EQ(sp_fft_inv_pk2_i32_ip_sfs(x.data(), real, 8, work), SP_OK);
  for (int32_t v : x) ASSERT_EQ(v, 1);

  // Random spectra of magnitude up to 2^22 give samples within 256 · 2^22 = 2^30, so neither sf 8
  // nor sf 0 saturates. These calls pass null work instead of the sp_malloc area used above.
  td::Rng r(54);
  for (int32_t sf : {8, 0}) {
    std::vector<int32_t> spec(256);
    for (auto& v : spec) v = static_cast<int32_t>(r.range(-(1 << 22), 1 << 22));
    std::vector<int32_t> y(spec);
    ASSERT_EQ(sp_fft_inv_pk2_i32_ip_sfs(y.data(), real, sf, nullptr), SP_OK);
    const auto want = oracle::scaled(oracle::reals(oracle::dft(oracle::unpack_real(spec.data(), 256, oracle::Layout::Pk2), 1)),
                                     std::ldexp(1.0L, -sf));
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(y[i], want[i], 0.5 + 1e-6) << "sf " << sf << " at " << i;
  }
  sp_free(work);
  EXPECT_EQ(sp_fft_free_split_i32(split), SP_OK);
  EXPECT_EQ(sp_fft_free_real_i32(real), SP_OK);
}

}  // namespace
