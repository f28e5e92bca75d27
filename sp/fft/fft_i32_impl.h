// The 32-bit integer transforms (and the 16-to-32-bit half kind) written once
// over a layer record L: the baseline (fft_i32.cpp) and each processor
// variant (sp/v1/fft_i32.cpp) instantiate them with their own L, which gives
// the memory and conversion functions and the floating-point operations of
// the same build. Everything here has internal linkage, so no build can hand
// another its instantiation. Internal to sp.
#ifndef SP_FFT_FFT_I32_IMPL_H
#define SP_FFT_FFT_I32_IMPL_H

#include <cstring>

#include "sp/fft/fft_i32.h"
#include "sp/fft/fft_spec.h"

namespace sp::fft::i32 {
namespace {

using sp::fft::align16;
using sp::fft::fits_i32;

// Tag 0, and the block freed when the spec owns it.
template <typename L>
void spec_release(SpFftSpecI32* spec) {
  spec->tag = 0;
  if (spec->owned == 1) L::release(spec);
}

// Header plus the slack for aligning a caller's buffer.
constexpr int64_t kSpecExtra = SP_FFT_SPEC_I32_HEADER + 16;

// Conversion area of a tag for N points: N complex doubles (or N + N split
// doubles), N + 2 doubles, or N + 2 floats.
int64_t conversion_bytes(int32_t tag, int64_t n) {
  switch (tag) {
    case SP_FFT_TAG_CI32:
    case SP_FFT_TAG_SPLIT_I32: return 16 * n;
    case SP_FFT_TAG_REAL_I32: return 8 * n + 16;
    default: return 4 * n + 8;
  }
}

struct Sizes {
  int64_t spec = 0;  // what the embedded spec's size query reports
  int64_t init = 0;
  int64_t work = 0;  // embedded work query plus the conversion area
};

template <typename L>
SpStatus embedded_size(int32_t tag, int32_t order, int32_t flag, int32_t* s, int32_t* i, int32_t* w) {
  switch (tag) {
    case SP_FFT_TAG_CI32:
    case SP_FFT_TAG_SPLIT_I32: return L::get_size_cx64(order, flag, SP_HINT_NONE, s, i, w);
    case SP_FFT_TAG_REAL_I32: return L::get_size_real64(order, flag, SP_HINT_NONE, s, i, w);
    default: return L::get_size_real32(order, flag, SP_HINT_NONE, s, i, w);
  }
}

// Internal sizes; the order is already known to be valid. Every size the
// queries and constructors derive from them is checked to fit int32.
template <typename L>
SpStatus tag_sizes(int32_t tag, int32_t order, int32_t flag, Sizes* z) {
  int32_t s = 0, i = 0, w = 0;
  const SpStatus st = embedded_size<L>(tag, order, flag, &s, &i, &w);
  if (st != SP_OK) return st;
  z->spec = s;
  z->init = i;
  z->work = w + conversion_bytes(tag, int64_t{1} << order);
  if (!fits_i32(z->spec + kSpecExtra) || !fits_i32(z->init + 16) || !fits_i32(z->work + 16)) return SP_ERR_NO_MEMORY;
  return SP_OK;
}

template <typename L>
SpStatus public_size(int32_t tag, int32_t order, int32_t flag, int32_t* spec_bytes, int32_t* init_bytes,
                     int32_t* work_bytes) {
  if (!sp::fft::order_valid(order)) return SP_ERR_FFT_ORDER;
  if (spec_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr) return SP_ERR_NULL;
  Sizes z;
  const SpStatus st = tag_sizes<L>(tag, order, flag, &z);
  if (st != SP_OK) return st;
  *spec_bytes = static_cast<int32_t>(z.spec + kSpecExtra);
  *init_bytes = static_cast<int32_t>(z.init == 0 ? 0 : z.init + 16);
  *work_bytes = static_cast<int32_t>(z.work == 0 ? 0 : z.work + 16);
  return SP_OK;
}

template <typename L>
SpStatus internal_sizes(int32_t tag, int32_t order, int32_t flag, int32_t* table_bytes, int32_t* init_bytes,
                        int32_t* work_bytes) {
  if (!sp::fft::order_valid(order)) return SP_ERR_FFT_ORDER;
  if (table_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr) return SP_ERR_NULL;
  Sizes z;
  const SpStatus st = tag_sizes<L>(tag, order, flag, &z);
  if (st != SP_OK) return st;
  *table_bytes = static_cast<int32_t>(z.spec);
  *init_bytes = static_cast<int32_t>(z.init);
  *work_bytes = static_cast<int32_t>(z.work);
  return SP_OK;
}

// Builds the embedded spec right after the header and records the work bytes.
template <typename L>
SpStatus build(SpFftSpecI32* spec, int32_t flag, uint8_t* scratch) {
  uint8_t* buf = reinterpret_cast<uint8_t*>(spec) + SP_FFT_SPEC_I32_HEADER;
  const int32_t order = spec->order;
  int32_t wq = 0;
  SpStatus st;
  switch (spec->tag) {
    case SP_FFT_TAG_CI32:
      st = L::init_cx64(&spec->embedded.f64, order, flag, SP_HINT_NONE, buf, scratch);
      if (st == SP_OK) st = L::bufsize_cx64(spec->embedded.f64, &wq);
      break;
    case SP_FFT_TAG_SPLIT_I32:
      st = L::init_split64(&spec->embedded.f64, order, flag, SP_HINT_NONE, buf, scratch);
      if (st == SP_OK) st = L::bufsize_split64(spec->embedded.f64, &wq);
      break;
    case SP_FFT_TAG_REAL_I32:
      st = L::init_real64(&spec->embedded.f64, order, flag, SP_HINT_NONE, buf, scratch);
      if (st == SP_OK) st = L::bufsize_real64(spec->embedded.f64, &wq);
      break;
    default:
      st = L::init_real32(&spec->embedded.f32, order, flag, SP_HINT_NONE, buf, scratch);
      if (st == SP_OK) st = L::bufsize_real32(spec->embedded.f32, &wq);
      break;
  }
  if (st != SP_OK) return st;
  const int64_t work = wq + conversion_bytes(spec->tag, int64_t{1} << order);
  if (!fits_i32(work)) return SP_ERR_NO_MEMORY;
  spec->work_bytes = static_cast<int32_t>(work);
  return SP_OK;
}

template <typename L>
void header_init(SpFftSpecI32* spec, int32_t tag, int32_t order, SpAlgHint hint, int32_t owned) {
  std::memset(spec, 0, sizeof *spec);
  spec->tag = tag;
  spec->order = order;
  spec->hint = hint;
  spec->owned = owned;
  spec->variant = L::kVariant;
}

template <typename L>
SpStatus init_alloc(int32_t tag, SpFftSpecI32** out, int32_t order, int32_t flag, SpAlgHint hint) {
  if (out == nullptr) return SP_ERR_NULL;
  if (!sp::fft::order_valid(order)) return SP_ERR_FFT_ORDER;
  Sizes z;
  SpStatus st = tag_sizes<L>(tag, order, flag, &z);
  if (st != SP_OK) return st;
  uint8_t* block = L::alloc(static_cast<int32_t>(z.spec + SP_FFT_SPEC_I32_HEADER));
  if (block == nullptr) return SP_ERR_NO_MEMORY;
  SpFftSpecI32* spec = reinterpret_cast<SpFftSpecI32*>(block);
  header_init<L>(spec, tag, order, hint, 1);
  // The flag is the embedded constructor's to check, after the scratch.
  uint8_t* scratch = nullptr;
  if (z.init > 0) {
    scratch = L::alloc(static_cast<int32_t>(z.init));
    if (scratch == nullptr) {
      L::release(block);
      return SP_ERR_NO_MEMORY;
    }
  }
  st = build<L>(spec, flag, scratch);
  L::release(scratch);
  if (st != SP_OK) {
    spec_release<L>(spec);
    return st;
  }
  *out = spec;
  return SP_OK;
}

template <typename L>
SpStatus init_buffer(int32_t tag, SpFftSpecI32** out, int32_t order, int32_t flag, SpAlgHint hint,
                     uint8_t* spec_buf, uint8_t* init_buf) {
  if (out == nullptr) return SP_ERR_NULL;
  if (!sp::fft::order_valid(order)) return SP_ERR_FFT_ORDER;
  if (spec_buf == nullptr) return SP_ERR_NULL;
  SpFftSpecI32* spec = reinterpret_cast<SpFftSpecI32*>(align16(spec_buf));
  header_init<L>(spec, tag, order, hint, 0);
  // The embedded constructor checks the flag and the init buffer.
  Sizes z;
  SpStatus st = tag_sizes<L>(tag, order, flag, &z);
  if (st == SP_OK) st = build<L>(spec, flag, init_buf);
  if (st != SP_OK) {
    spec->tag = 0;
    return st;
  }
  *out = spec;
  return SP_OK;
}

template <typename L>
SpStatus bufsize(int32_t tag, const SpFftSpecI32* spec, int32_t* out) {
  if (spec == nullptr || out == nullptr) return SP_ERR_NULL;
  if (spec->tag != tag || spec->variant != L::kVariant) return SP_ERR_SPEC_KIND;
  *out = spec->work_bytes <= 0 ? 0 : spec->work_bytes + 16;
  return SP_OK;
}

template <typename L>
SpStatus release(int32_t tag, SpFftSpecI32* spec) {
  if (spec == nullptr) return SP_ERR_NULL;
  if (spec->tag != tag) return SP_ERR_SPEC_KIND;  // any build's: one allocator, no table read
  spec_release<L>(spec);
  return SP_OK;
}

// ---- Transforms -------------------------------------------------------------

enum Op { kCxFwd, kCxInv, kSplitFwd, kSplitInv, kPk2Fwd, kPknFwd, kHalfFwd, kPk2Inv, kPknInv, kHalfInv };

// The forward half layout from pk2 in the destination: X(N/2) moves from
// position 1 to N, positions 1 and N + 1 become 0 (N = 1: only position 1).
template <class T>
void pk2_to_half(T* dst, int32_t n) {
  if (n > 1) {
    dst[n] = dst[1];
    dst[n + 1] = 0;
  }
  dst[1] = 0;
}

// Complex, split and real int32 data through the double-precision spec.
template <typename L>
SpStatus run_f64(Op op, const int32_t* s0, const int32_t* s1, int32_t* d0, int32_t* d1, const SpFftSpecI32* spec,
                 int32_t sf, uint8_t* area) {
  const int32_t n = 1 << spec->order;
  const SpFftSpecF64* e = spec->embedded.f64;
  double* f = reinterpret_cast<double*>(area);
  SpStatus st;
  switch (op) {
    case kCxFwd:
    case kCxInv: {
      L::i32_to_f64(s0, f, 2 * n);
      sp_cf64* c = reinterpret_cast<sp_cf64*>(f);
      uint8_t* inner = area + 16 * static_cast<int64_t>(n);
      st = op == kCxFwd ? L::fwd_cx(c, c, e, inner) : L::inv_cx(c, c, e, inner);
      if (st == SP_OK) L::f64_to_i32(f, d0, 2 * n, SP_RND_NEAR, sf);
      return st;
    }
    case kSplitFwd:
    case kSplitInv: {
      L::i32_to_f64(s0, f, n);
      L::i32_to_f64(s1, f + n, n);
      uint8_t* inner = area + 16 * static_cast<int64_t>(n);
      st = op == kSplitFwd ? L::fwd_split(f, f + n, f, f + n, e, inner)
                           : L::inv_split(f, f + n, f, f + n, e, inner);
      if (st == SP_OK) {
        L::f64_to_i32(f, d0, n, SP_RND_NEAR, sf);
        L::f64_to_i32(f + n, d1, n, SP_RND_NEAR, sf);
      }
      return st;
    }
    case kHalfInv: {
      // The imaginary part of X(N/2) is never read.
      L::i32_to_f64(s0, f, n + 1);
      st = L::inv_half(f, f, e, area + 8 * (static_cast<int64_t>(n) + 2));
      if (st == SP_OK) L::f64_to_i32(f, d0, n, SP_RND_NEAR, sf);
      return st;
    }
    default: {
      L::i32_to_f64(s0, f, n);
      uint8_t* inner = area + 8 * static_cast<int64_t>(n);
      switch (op) {
        case kPknFwd: st = L::fwd_pkn(f, f, e, inner); break;
        case kPk2Inv: st = L::inv_pk2(f, f, e, inner); break;
        case kPknInv: st = L::inv_pkn(f, f, e, inner); break;
        default: st = L::fwd_pk2(f, f, e, inner); break;  // pk2 and half
      }
      if (st != SP_OK) return st;
      L::f64_to_i32(f, d0, n, SP_RND_NEAR, sf);
      if (op == kHalfFwd) pk2_to_half(d0, n);
      return SP_OK;
    }
  }
}

int32_t tag_of(Op op) {
  if (op <= kCxInv) return SP_FFT_TAG_CI32;
  if (op <= kSplitInv) return SP_FFT_TAG_SPLIT_I32;
  return SP_FFT_TAG_REAL_I32;
}

template <typename L>
SpStatus xform_i32(Op op, const int32_t* s0, const int32_t* s1, int32_t* d0, int32_t* d1, const SpFftSpecI32* spec,
                   int32_t sf, uint8_t* work) {
  if (spec == nullptr) return SP_ERR_NULL;
  if (spec->tag != tag_of(op) || spec->variant != L::kVariant) return SP_ERR_SPEC_KIND;
  const bool split = op == kSplitFwd || op == kSplitInv;
  if (s0 == nullptr || (split && s1 == nullptr) || d0 == nullptr || (split && d1 == nullptr)) return SP_ERR_NULL;
  sp::fft::WorkArea w{};
  SpStatus st = sp::fft::acquire<L>(spec->work_bytes, work, &w);
  if (st != SP_OK) return st;
  st = run_f64<L>(op, s0, s1, d0, d1, spec, sf, w.area);
  sp::fft::release_work<L>(&w);
  return st;
}


template <typename L>
SpStatus half_fwd(const int16_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf,
                                     uint8_t* work) {
  if (spec == nullptr) return SP_ERR_NULL;
  if (spec->tag != SP_FFT_TAG_HALF_I16_I32 || spec->variant != L::kVariant) return SP_ERR_SPEC_KIND;
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  sp::fft::WorkArea w{};
  SpStatus st = sp::fft::acquire<L>(spec->work_bytes, work, &w);
  if (st != SP_OK) return st;
  const int32_t n = 1 << spec->order;
  float* f = reinterpret_cast<float*>(w.area);
  L::i16_to_f32(src, f, n);
  st = L::fwd_pk2_32(f, f, spec->embedded.f32, w.area + 4 * static_cast<int64_t>(n));
  if (st == SP_OK) {
    L::f32_to_i32(f, dst, n, SP_RND_NEAR, sf);
    pk2_to_half(dst, n);
  }
  sp::fft::release_work<L>(&w);
  return st;
}

template <typename L>
SpStatus half_inv(const int32_t* src, int16_t* dst, const SpFftSpecI32* spec, int32_t sf,
                                     uint8_t* work) {
  if (spec == nullptr) return SP_ERR_NULL;
  if (spec->tag != SP_FFT_TAG_HALF_I16_I32 || spec->variant != L::kVariant) return SP_ERR_SPEC_KIND;
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  sp::fft::WorkArea w{};
  SpStatus st = sp::fft::acquire<L>(spec->work_bytes, work, &w);
  if (st != SP_OK) return st;
  const int32_t n = 1 << spec->order;
  float* f = reinterpret_cast<float*>(w.area);
  L::i32_to_f32(src, f, n + 1);
  st = L::inv_half_32(f, f, spec->embedded.f32, w.area + 4 * (static_cast<int64_t>(n) + 2));
  if (st == SP_OK) L::f32_to_i16(f, dst, n, SP_RND_NEAR, sf);
  sp::fft::release_work<L>(&w);
  return st;
}
}  // namespace
}  // namespace sp::fft::i32

// The public entries over layer L; ROW(name) names an entry that is a
// dispatch-row implementation, NAME(name) any other.
#define SP_FFT_I32_ENTRIES(L, ROW, NAME) \
SpStatus NAME(sp_fft_sizes_complex_i32)(int32_t order, int32_t flag, SpAlgHint /*hint*/, int32_t* table_bytes,        \
                                  int32_t* init_bytes, int32_t* work_bytes) {                                         \
  return sp::fft::i32::internal_sizes<L>(SP_FFT_TAG_CI32, order, flag, table_bytes, init_bytes, work_bytes);          \
}                                                                                                                     \
SpStatus NAME(sp_fft_sizes_real_i32)(int32_t order, int32_t flag, SpAlgHint /*hint*/, int32_t* table_bytes,           \
                               int32_t* init_bytes, int32_t* work_bytes) {                                            \
  return sp::fft::i32::internal_sizes<L>(SP_FFT_TAG_REAL_I32, order, flag, table_bytes, init_bytes, work_bytes);      \
}                                                                                                                     \
SpStatus NAME(sp_fft_sizes_half_i16_i32)(int32_t order, int32_t flag, SpAlgHint /*hint*/, int32_t* table_bytes,       \
                                   int32_t* init_bytes, int32_t* work_bytes) {                                        \
  return sp::fft::i32::internal_sizes<L>(SP_FFT_TAG_HALF_I16_I32, order, flag, table_bytes, init_bytes, work_bytes);  \
}                                                                                                                     \
                                                                                                                      \
void NAME(sp_fft_spec_release_i32)(SpFftSpecI32* spec) {                                                              \
  sp::fft::i32::spec_release<L>(spec);                                                                                \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_get_size_ci32)(int32_t order, int32_t flag, SpAlgHint /*hint*/, int32_t* spec_bytes,             \
                              int32_t* init_bytes, int32_t* work_bytes) {                                             \
  return sp::fft::i32::public_size<L>(SP_FFT_TAG_CI32, order, flag, spec_bytes, init_bytes, work_bytes);              \
}                                                                                                                     \
SpStatus NAME(sp_fft_get_size_split_i32)(int32_t order, int32_t flag, SpAlgHint /*hint*/, int32_t* spec_bytes,        \
                                   int32_t* init_bytes, int32_t* work_bytes) {                                        \
  return sp::fft::i32::public_size<L>(SP_FFT_TAG_SPLIT_I32, order, flag, spec_bytes, init_bytes, work_bytes);         \
}                                                                                                                     \
SpStatus NAME(sp_fft_get_size_real_i32)(int32_t order, int32_t flag, SpAlgHint /*hint*/, int32_t* spec_bytes,         \
                                  int32_t* init_bytes, int32_t* work_bytes) {                                         \
  return sp::fft::i32::public_size<L>(SP_FFT_TAG_REAL_I32, order, flag, spec_bytes, init_bytes, work_bytes);          \
}                                                                                                                     \
SpStatus NAME(sp_fft_get_size_half_i16_i32)(int32_t order, int32_t flag, SpAlgHint /*hint*/, int32_t* spec_bytes,     \
                                      int32_t* init_bytes, int32_t* work_bytes) {                                     \
  return sp::fft::i32::public_size<L>(SP_FFT_TAG_HALF_I16_I32, order, flag, spec_bytes, init_bytes, work_bytes);      \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_init_ci32)(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf,\
                          uint8_t* init_buf) {                                                                        \
  return sp::fft::i32::init_buffer<L>(SP_FFT_TAG_CI32, out_spec, order, flag, hint, spec_buf, init_buf);              \
}                                                                                                                     \
SpStatus NAME(sp_fft_init_split_i32)(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint,            \
                               uint8_t* spec_buf, uint8_t* init_buf) {                                                \
  return sp::fft::i32::init_buffer<L>(SP_FFT_TAG_SPLIT_I32, out_spec, order, flag, hint, spec_buf, init_buf);         \
}                                                                                                                     \
SpStatus NAME(sp_fft_init_real_i32)(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint,             \
                              uint8_t* spec_buf, uint8_t* init_buf) {                                                 \
  return sp::fft::i32::init_buffer<L>(SP_FFT_TAG_REAL_I32, out_spec, order, flag, hint, spec_buf, init_buf);          \
}                                                                                                                     \
SpStatus NAME(sp_fft_init_half_i16_i32)(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint,         \
                                  uint8_t* spec_buf, uint8_t* init_buf) {                                             \
  return sp::fft::i32::init_buffer<L>(SP_FFT_TAG_HALF_I16_I32, out_spec, order, flag, hint, spec_buf, init_buf);      \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_init_alloc_ci32)(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint) {         \
  return sp::fft::i32::init_alloc<L>(SP_FFT_TAG_CI32, out_spec, order, flag, hint);                                   \
}                                                                                                                     \
SpStatus ROW(sp_fft_init_alloc_split_i32)(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint) {     \
  return sp::fft::i32::init_alloc<L>(SP_FFT_TAG_SPLIT_I32, out_spec, order, flag, hint);                              \
}                                                                                                                     \
SpStatus ROW(sp_fft_init_alloc_real_i32)(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint) {      \
  return sp::fft::i32::init_alloc<L>(SP_FFT_TAG_REAL_I32, out_spec, order, flag, hint);                               \
}                                                                                                                     \
SpStatus NAME(sp_fft_init_alloc_half_i16_i32)(SpFftSpecI32** out_spec, int32_t order, int32_t flag, SpAlgHint hint) { \
  return sp::fft::i32::init_alloc<L>(SP_FFT_TAG_HALF_I16_I32, out_spec, order, flag, hint);                           \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_get_bufsize_ci32)(const SpFftSpecI32* spec, int32_t* out_size) {                                 \
  return sp::fft::i32::bufsize<L>(SP_FFT_TAG_CI32, spec, out_size);                                                   \
}                                                                                                                     \
SpStatus ROW(sp_fft_get_bufsize_split_i32)(const SpFftSpecI32* spec, int32_t* out_size) {                             \
  return sp::fft::i32::bufsize<L>(SP_FFT_TAG_SPLIT_I32, spec, out_size);                                              \
}                                                                                                                     \
SpStatus ROW(sp_fft_get_bufsize_real_i32)(const SpFftSpecI32* spec, int32_t* out_size) {                              \
  return sp::fft::i32::bufsize<L>(SP_FFT_TAG_REAL_I32, spec, out_size);                                               \
}                                                                                                                     \
SpStatus NAME(sp_fft_get_bufsize_half_i16_i32)(const SpFftSpecI32* spec, int32_t* out_size) {                         \
  return sp::fft::i32::bufsize<L>(SP_FFT_TAG_HALF_I16_I32, spec, out_size);                                           \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_free_ci32)(SpFftSpecI32* spec) { return sp::fft::i32::release<L>(SP_FFT_TAG_CI32, spec); }       \
SpStatus ROW(sp_fft_free_split_i32)(SpFftSpecI32* spec) { return sp::fft::i32::release<L>(SP_FFT_TAG_SPLIT_I32, spec); }\
SpStatus ROW(sp_fft_free_real_i32)(SpFftSpecI32* spec) { return sp::fft::i32::release<L>(SP_FFT_TAG_REAL_I32, spec); }\
SpStatus NAME(sp_fft_free_half_i16_i32)(SpFftSpecI32* spec) { return sp::fft::i32::release<L>(SP_FFT_TAG_HALF_I16_I32, spec); }\
                                                                                                                      \
SpStatus NAME(sp_fft_fwd_ci32_sfs)(const sp_ci32* src, sp_ci32* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {\
  return sp::fft::i32::xform_i32<L>(sp::fft::i32::kCxFwd, reinterpret_cast<const int32_t*>(src), nullptr, reinterpret_cast<int32_t*>(dst), nullptr,\
                   spec, sf, work);                                                                                   \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_ci32_sfs)(const sp_ci32* src, sp_ci32* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {\
  return sp::fft::i32::xform_i32<L>(sp::fft::i32::kCxInv, reinterpret_cast<const int32_t*>(src), nullptr, reinterpret_cast<int32_t*>(dst), nullptr,\
                   spec, sf, work);                                                                                   \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_ci32_ip_sfs)(sp_ci32* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {         \
  return NAME(sp_fft_fwd_ci32_sfs)(srcdst, srcdst, spec, sf, work);                                                   \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_ci32_ip_sfs)(sp_ci32* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {         \
  return NAME(sp_fft_inv_ci32_sfs)(srcdst, srcdst, spec, sf, work);                                                   \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_fwd_split_i32_sfs)(const int32_t* src_re, const int32_t* src_im, int32_t* dst_re, int32_t* dst_im,\
                                  const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {                              \
  return sp::fft::i32::xform_i32<L>(sp::fft::i32::kSplitFwd, src_re, src_im, dst_re, dst_im, spec, sf, work);         \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_split_i32_sfs)(const int32_t* src_re, const int32_t* src_im, int32_t* dst_re, int32_t* dst_im,\
                                  const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {                              \
  return sp::fft::i32::xform_i32<L>(sp::fft::i32::kSplitInv, src_re, src_im, dst_re, dst_im, spec, sf, work);         \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_split_i32_ip_sfs)(int32_t* re, int32_t* im, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {\
  return NAME(sp_fft_fwd_split_i32_sfs)(re, im, re, im, spec, sf, work);                                              \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_split_i32_ip_sfs)(int32_t* re, int32_t* im, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {\
  return NAME(sp_fft_inv_split_i32_sfs)(re, im, re, im, spec, sf, work);                                              \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_fwd_pk2_i32_sfs)(const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {\
  return sp::fft::i32::xform_i32<L>(sp::fft::i32::kPk2Fwd, src, nullptr, dst, nullptr, spec, sf, work);               \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_pkn_i32_sfs)(const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {\
  return sp::fft::i32::xform_i32<L>(sp::fft::i32::kPknFwd, src, nullptr, dst, nullptr, spec, sf, work);               \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_half_i32_sfs)(const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf,        \
                                 uint8_t* work) {                                                                     \
  return sp::fft::i32::xform_i32<L>(sp::fft::i32::kHalfFwd, src, nullptr, dst, nullptr, spec, sf, work);              \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_pk2_i32_sfs)(const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {\
  return sp::fft::i32::xform_i32<L>(sp::fft::i32::kPk2Inv, src, nullptr, dst, nullptr, spec, sf, work);               \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_pkn_i32_sfs)(const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {\
  return sp::fft::i32::xform_i32<L>(sp::fft::i32::kPknInv, src, nullptr, dst, nullptr, spec, sf, work);               \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_half_i32_sfs)(const int32_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf,        \
                                 uint8_t* work) {                                                                     \
  return sp::fft::i32::xform_i32<L>(sp::fft::i32::kHalfInv, src, nullptr, dst, nullptr, spec, sf, work);              \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_fwd_pk2_i32_ip_sfs)(int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {      \
  return NAME(sp_fft_fwd_pk2_i32_sfs)(srcdst, srcdst, spec, sf, work);                                                \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_pkn_i32_ip_sfs)(int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {      \
  return NAME(sp_fft_fwd_pkn_i32_sfs)(srcdst, srcdst, spec, sf, work);                                                \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_half_i32_ip_sfs)(int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {     \
  return NAME(sp_fft_fwd_half_i32_sfs)(srcdst, srcdst, spec, sf, work);                                               \
}                                                                                                                     \
SpStatus ROW(sp_fft_inv_pk2_i32_ip_sfs)(int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {       \
  return NAME(sp_fft_inv_pk2_i32_sfs)(srcdst, srcdst, spec, sf, work);                                                \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_pkn_i32_ip_sfs)(int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {      \
  return NAME(sp_fft_inv_pkn_i32_sfs)(srcdst, srcdst, spec, sf, work);                                                \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_half_i32_ip_sfs)(int32_t* srcdst, const SpFftSpecI32* spec, int32_t sf, uint8_t* work) {     \
  return NAME(sp_fft_inv_half_i32_sfs)(srcdst, srcdst, spec, sf, work);                                               \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_fwd_half_i16_i32_sfs)(const int16_t* src, int32_t* dst, const SpFftSpecI32* spec, int32_t sf,    \
                                     uint8_t* work) {                                                                 \
  return sp::fft::i32::half_fwd<L>(src, dst, spec, sf, work);                                                         \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_half_i32_i16_sfs)(const int32_t* src, int16_t* dst, const SpFftSpecI32* spec, int32_t sf,    \
                                     uint8_t* work) {                                                                 \
  return sp::fft::i32::half_inv<L>(src, dst, spec, sf, work);                                                         \
}                                                                                                                     

#endif  // SP_FFT_FFT_I32_IMPL_H
