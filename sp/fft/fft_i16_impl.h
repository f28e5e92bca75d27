// The 16-bit transforms written once over a layer record L: the baseline
// (fft_i16.cpp) and each processor variant (sp/v1/fft_i16.cpp) instantiate
// them with their own L, which gives the integer-path limit, the memory and
// conversion functions, the swap-pair bit-reversal table and permutations,
// the integer path's pieces and the single-precision operations of the same
// build. Everything here has
// internal linkage, so no build can hand another its instantiation. Internal
// to sp.
#ifndef SP_FFT_FFT_I16_IMPL_H
#define SP_FFT_FFT_I16_IMPL_H

#include <cstring>

#include "sp/core/sp_exact.h"
#include "sp/fft/fft_i16.h"
#include "sp/fft/fft_spec.h"

namespace sp::fft::i16 {
namespace {

using sp::fft::align16;
using sp::fft::fits_i32;
using sp::fft::round_up16;

// Header rounded up to 16: where the embedded spec starts.
constexpr int64_t kHeaderArea = 80;
// Public spec bytes: tables + header area + 16 bytes of slack for aligning the
// caller's buffer; order 0 has the bare header plus slack.
constexpr int64_t kSpecExtra = kHeaderArea + 16;
constexpr int32_t kOrder0SpecBytes = SP_FFT_SPEC_I16_HEADER + 16;

enum Layout { kPk2, kPkn, kHalf };

// Kind 0, and the block freed when the spec owns it.
template <typename L>
void spec_release(SpFftSpecI16* spec) {
  spec->kind = 0;
  if (spec->owned == 1) L::release(spec);
}


template <typename L>
bool on_int_path(int32_t order, SpAlgHint hint) {
  return order >= 1 && order <= L::kIntMax && (hint == SP_HINT_NONE || hint == SP_HINT_FAST);
}

struct Sizes {
  int64_t tables = 0;
  int64_t init = 0;
  int64_t work = 0;
};

// Internal sizes of a kind; the order is already known to be valid.
template <typename L>
SpStatus kind_sizes(int32_t kind, int32_t order, int32_t flag, SpAlgHint hint, Sizes* s) {
  *s = Sizes{};
  if (order == 0) return SP_OK;
  const int64_t n = int64_t{1} << order;
  if (on_int_path<L>(order, hint)) {
    s->init = round_up16(2 * (n / 4 + 1));
    if (kind == SP_FFT_KIND_REAL_I16) {
      const int64_t m = n / 2;
      s->tables = round_up16(8 * m) + round_up16(4 * (m / 4 + 1)) + round_up16(8 * n);
      s->work = 4 * n + 8;
    } else {
      s->tables = round_up16(8 * n) + round_up16(4 * (n / 4 + 1));
      s->work = kind == SP_FFT_KIND_CI16 ? 8 * n : 12 * n;
    }
    return SP_OK;
  }
  int32_t sb = 0, ib = 0, wb = 0;
  const SpStatus st = kind == SP_FFT_KIND_REAL_I16 ? L::get_size_real(order, flag, SP_HINT_NONE, &sb, &ib, &wb)
                                                   : L::get_size_cx(order, flag, SP_HINT_NONE, &sb, &ib, &wb);
  if (st != SP_OK) return st;
  s->tables = sb;
  s->init = ib;
  s->work = wb + (kind == SP_FFT_KIND_REAL_I16 ? 4 * n + 8 : 8 * n);
  return SP_OK;
}

// Every size the public query and the constructors derive must fit int32.
bool sizes_fit(const Sizes& s) {
  return fits_i32(s.tables + kSpecExtra) && fits_i32(s.init + 16) && fits_i32(s.work + 16);
}

template <typename L>
SpStatus public_size(int32_t kind, int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,
                     int32_t* init_bytes, int32_t* work_bytes) {
  if (!sp::fft::order_valid(order)) return SP_ERR_FFT_ORDER;
  if (spec_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr) return SP_ERR_NULL;
  if (order == 0) {
    *spec_bytes = kOrder0SpecBytes;
    *init_bytes = 0;
    *work_bytes = 0;
    return SP_OK;
  }
  Sizes s;
  const SpStatus st = kind_sizes<L>(kind, order, flag, hint, &s);
  if (st != SP_OK) return st;
  if (!sizes_fit(s)) return SP_ERR_NO_MEMORY;
  *spec_bytes = static_cast<int32_t>(s.tables + kSpecExtra);
  *init_bytes = static_cast<int32_t>(s.init + 16);
  *work_bytes = static_cast<int32_t>(s.work + 16);
  return SP_OK;
}

template <typename L>
SpStatus internal_sizes(int32_t kind, int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes,
                        int32_t* init_bytes, int32_t* work_bytes) {
  if (!sp::fft::order_valid(order)) return SP_ERR_FFT_ORDER;
  if (table_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr) return SP_ERR_NULL;
  Sizes s;
  const SpStatus st = kind_sizes<L>(kind, order, flag, hint, &s);
  if (st != SP_OK) return st;
  if (!sizes_fit(s)) return SP_ERR_NO_MEMORY;
  *table_bytes = static_cast<int32_t>(s.tables);
  *init_bytes = static_cast<int32_t>(s.init);
  *work_bytes = static_cast<int32_t>(s.work);
  return SP_OK;
}

// Zeroes the header and stores what every spec holds; the flag is decoded
// into shifts only when it is valid (false otherwise, kind left 0).
template <typename L>
bool header_init(SpFftSpecI16* spec, int32_t kind, int32_t order, int32_t flag, SpAlgHint hint, int32_t owned) {
  std::memset(spec, 0, sizeof *spec);
  spec->order = order;
  spec->hint = hint;
  spec->owned = owned;
  spec->variant = L::kVariant;
  if (!sp::fft::flag_valid(flag)) return false;
  switch (flag) {
    case SP_FFT_DIV_FWD_BY_N: spec->fwd_shift = order; break;
    case SP_FFT_DIV_INV_BY_N: spec->inv_shift = order; break;
    case SP_FFT_DIV_BY_SQRTN:
      spec->fwd_shift = order / 2;
      spec->inv_shift = order / 2;
      spec->odd_order = order & 1;
      break;
    default: break;
  }
  spec->kind = kind;
  return true;
}

// Tables (integer path) or the embedded spec (float path), with the scratch
// given; the header is filled. On failure the caller releases the spec.
template <typename L>
SpStatus build(SpFftSpecI16* spec, int32_t flag, const Sizes& s, uint8_t* scratch) {
  const int32_t order = spec->order;
  if (order == 0) return SP_OK;
  const int64_t n = int64_t{1} << order;
  uint8_t* area = reinterpret_cast<uint8_t*>(spec) + SP_FFT_SPEC_I16_HEADER;
  if (on_int_path<L>(order, spec->hint)) {
    int16_t* sine = reinterpret_cast<int16_t*>(scratch);
    L::sine_i16(order, sine);
    if (spec->kind == SP_FFT_KIND_REAL_I16) {
      uint8_t* end = L::tables_init(spec, order - 1, sine, order, area, L::bitrev_init);
      spec->real_split = reinterpret_cast<int16_t*>(end);
      L::twiddles_init(order, sine, order, spec->real_split);
    } else {
      L::tables_init(spec, order, sine, order, area, L::bitrev_init);
    }
    spec->work_bytes = static_cast<int32_t>(s.work);
    return SP_OK;
  }
  spec->float_path = 1;
  uint8_t* emb_buf = reinterpret_cast<uint8_t*>(spec) + kHeaderArea;
  SpFftSpecF32* emb = nullptr;
  SpStatus st;
  int32_t wq = 0;
  switch (spec->kind) {
    case SP_FFT_KIND_CI16:
      st = L::init_cx(&emb, order, flag, SP_HINT_NONE, emb_buf, scratch);
      if (st == SP_OK) st = L::bufsize_cx(emb, &wq);
      break;
    case SP_FFT_KIND_SPLIT_I16:
      // A split embedded spec, so the split transform accepts it.
      st = L::init_split(&emb, order, flag, SP_HINT_NONE, emb_buf, scratch);
      if (st == SP_OK) st = L::bufsize_split(emb, &wq);
      break;
    default:
      st = L::init_real(&emb, order, flag, SP_HINT_NONE, emb_buf, scratch);
      if (st == SP_OK) st = L::bufsize_real(emb, &wq);
      break;
  }
  if (st != SP_OK) return st;
  spec->embedded = emb;
  const int64_t conv = spec->kind == SP_FFT_KIND_REAL_I16 ? 4 * n + 8 : 8 * n;
  if (!fits_i32(wq + conv)) return SP_ERR_NO_MEMORY;
  spec->work_bytes = static_cast<int32_t>(wq + conv);
  return SP_OK;
}

template <typename L>
SpStatus init_alloc(int32_t kind, SpFftSpecI16** out, int32_t order, int32_t flag, SpAlgHint hint) {
  if (out == nullptr) return SP_ERR_NULL;
  if (!sp::fft::order_valid(order)) return SP_ERR_FFT_ORDER;
  Sizes s;
  SpStatus st = kind_sizes<L>(kind, order, flag, hint, &s);
  if (st != SP_OK) return st;
  if (!sizes_fit(s)) return SP_ERR_NO_MEMORY;
  uint8_t* block = L::alloc(static_cast<int32_t>(s.tables + kHeaderArea));
  if (block == nullptr) return SP_ERR_NO_MEMORY;
  SpFftSpecI16* spec = reinterpret_cast<SpFftSpecI16*>(block);
  if (!header_init<L>(spec, kind, order, flag, hint, 1)) {
    L::release(block);
    return SP_ERR_FFT_FLAG;
  }
  uint8_t* scratch = nullptr;
  if (order > 0 && s.init > 0) {
    scratch = L::alloc(static_cast<int32_t>(s.init));
    if (scratch == nullptr) {
      L::release(block);
      return SP_ERR_NO_MEMORY;
    }
  }
  st = build<L>(spec, flag, s, scratch);
  L::release(scratch);
  if (st != SP_OK) {
    spec_release<L>(spec);
    return st;
  }
  *out = spec;
  return SP_OK;
}

template <typename L>
SpStatus init_buffer(int32_t kind, SpFftSpecI16** out, int32_t order, int32_t flag, SpAlgHint hint,
                     uint8_t* spec_buf, uint8_t* init_buf) {
  if (out == nullptr) return SP_ERR_NULL;
  if (!sp::fft::order_valid(order)) return SP_ERR_FFT_ORDER;
  if (spec_buf == nullptr) return SP_ERR_NULL;
  SpFftSpecI16* spec = reinterpret_cast<SpFftSpecI16*>(align16(spec_buf));
  if (!header_init<L>(spec, kind, order, flag, hint, 0)) return SP_ERR_FFT_FLAG;
  Sizes s;
  SpStatus st = kind_sizes<L>(kind, order, flag, hint, &s);
  if (st == SP_OK && !sizes_fit(s)) st = SP_ERR_NO_MEMORY;
  // The integer path always needs its sine scratch; the embedded constructor
  // checks its own.
  if (st == SP_OK && on_int_path<L>(order, hint) && init_buf == nullptr) st = SP_ERR_NULL;
  if (st == SP_OK) st = build<L>(spec, flag, s, align16(init_buf));
  if (st != SP_OK) {
    spec->kind = 0;
    return st;
  }
  *out = spec;
  return SP_OK;
}

template <typename L>
SpStatus bufsize(int32_t kind, const SpFftSpecI16* spec, int32_t* out) {
  if (spec == nullptr || out == nullptr) return SP_ERR_NULL;
  if (spec->kind != kind || spec->variant != L::kVariant) return SP_ERR_SPEC_KIND;
  *out = spec->work_bytes <= 0 ? 0 : spec->work_bytes + 16;
  return SP_OK;
}

template <typename L>
SpStatus release(int32_t kind, SpFftSpecI16* spec) {
  if (spec == nullptr) return SP_ERR_NULL;
  if (spec->kind != kind) return SP_ERR_SPEC_KIND;  // any build's: one allocator, no table read
  spec_release<L>(spec);
  return SP_OK;
}

// ---- Transforms -----------------------------------------------------------

// The narrowing shift sf + direction shift + widening shift, for any sf; past
// +-64 every result is already decided, so the count is clamped there.
int32_t narrow_shift(int32_t sf, int32_t dirshift, int32_t widen) {
  const int64_t s = static_cast<int64_t>(sf) + dirshift + widen;
  return static_cast<int32_t>(s > 64 ? 64 : (s < -64 ? -64 : s));
}

int32_t min15(int32_t order) { return order < 15 ? order : 15; }

// Kind 1 and kind 2 share the interleaved integer kernel.
template <typename L>
void int_complex(const SpFftSpecI16* spec, int32_t* buf, int32_t dir) {
  const int32_t n = 1 << spec->order;
  L::radix4(buf, n, dir, spec->twiddles);
  if (spec->odd_order) L::rsqrt2(buf, 2 * n);
}

// The bodies below run with the work area taken; order is 1 or more.

template <typename L>
SpStatus complex_run(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* area,
                     bool inverse) {
  const int32_t order = spec->order;
  const int32_t n = 1 << order;
  if (spec->float_path) {
    float* f = reinterpret_cast<float*>(area);
    L::to_float(src, f, 2 * n);
    sp_cf32* c = reinterpret_cast<sp_cf32*>(f);
    uint8_t* inner = area + 8 * static_cast<int64_t>(n);
    const SpStatus st = inverse ? L::inv_cx(c, c, spec->embedded, inner) : L::fwd_cx(c, c, spec->embedded, inner);
    if (st != SP_OK) return st;
    L::to_i16(f, dst, 2 * n, SP_RND_NEAR, sf);
    return SP_OK;
  }
  const int32_t g = 15 - min15(order);
  int32_t* buf = reinterpret_cast<int32_t*>(area);
  L::widen(src, buf, 2 * n, g);
  int_complex<L>(spec, buf, inverse ? -1 : 1);
  L::bitrev_e8(buf, n, spec->bitrev);
  L::narrow(buf, dst, 2 * n, narrow_shift(sf, inverse ? spec->inv_shift : spec->fwd_shift, g));
  return SP_OK;
}

template <typename L>
SpStatus split_run(const int16_t* sre, const int16_t* sim, int16_t* dre, int16_t* dim, const SpFftSpecI16* spec,
                   int32_t sf, uint8_t* area, bool inverse) {
  const int32_t order = spec->order;
  const int32_t n = 1 << order;
  if (spec->float_path) {
    float* fre = reinterpret_cast<float*>(area);
    float* fim = fre + n;
    L::to_float(sre, fre, n);
    L::to_float(sim, fim, n);
    uint8_t* inner = area + 8 * static_cast<int64_t>(n);
    const SpStatus st = inverse ? L::inv_split(fre, fim, fre, fim, spec->embedded, inner)
                                : L::fwd_split(fre, fim, fre, fim, spec->embedded, inner);
    if (st != SP_OK) return st;
    L::to_i16(fre, dre, n, SP_RND_NEAR, sf);
    L::to_i16(fim, dim, n, SP_RND_NEAR, sf);
    return SP_OK;
  }
  const int32_t g = 15 - min15(order);
  int32_t* buf = reinterpret_cast<int32_t*>(area);
  int16_t* pairs = reinterpret_cast<int16_t*>(area + 8 * static_cast<int64_t>(n));
  L::interleave(pairs, sre, sim, order);
  L::widen(pairs, buf, 2 * n, g);
  int_complex<L>(spec, buf, inverse ? -1 : 1);
  L::narrow(buf, pairs, 2 * n, narrow_shift(sf, inverse ? spec->inv_shift : spec->fwd_shift, g));
  L::bitrev_e4(pairs, n, spec->bitrev);
  L::deinterleave(pairs, dre, dim, order);
  return SP_OK;
}

template <typename L>
SpStatus real_fwd_run(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* area,
                      Layout lay) {
  const int32_t order = spec->order;
  const int32_t n = 1 << order;
  const int32_t m = n / 2;
  if (spec->float_path) {
    float* f = reinterpret_cast<float*>(area);
    L::to_float(src, f, n);
    uint8_t* inner = area + 4 * static_cast<int64_t>(lay == kHalf ? n + 2 : n);
    SpStatus st;
    switch (lay) {
      case kPk2: st = L::fwd_pk2(f, f, spec->embedded, inner); break;
      case kPkn: st = L::fwd_pkn(f, f, spec->embedded, inner); break;
      default: st = L::fwd_half(f, f, spec->embedded, inner); break;
    }
    if (st != SP_OK) return st;
    L::to_i16(f, dst, lay == kHalf ? n + 2 : n, SP_RND_NEAR, sf);
    return SP_OK;
  }
  const int32_t g = 16 - min15(order);
  int32_t* buf = reinterpret_cast<int32_t*>(area);
  L::widen(src, buf, n, g);
  if (m > 1) {
    L::radix4(buf, m, 1, spec->twiddles);
    L::bitrev_e8(buf, m, spec->bitrev);
    L::real_split(buf, m, 1, spec->real_split);
  }
  const int32_t zr = buf[0], zi = buf[1];
  buf[0] = sp::add32w(zr, zi);
  buf[1] = sp::sub32w(zr, zi);
  if (spec->odd_order) L::rsqrt2(buf, n);
  L::narrow(buf, dst, n, narrow_shift(sf, spec->fwd_shift, g));
  if (lay == kPkn && n > 2) {
    const int16_t nyq = dst[1];
    std::memmove(dst + 1, dst + 2, sizeof(int16_t) * static_cast<size_t>(n - 2));
    dst[n - 1] = nyq;
  } else if (lay == kHalf) {
    dst[n] = dst[1];
    dst[1] = 0;
    dst[n + 1] = 0;
  }
  return SP_OK;
}

template <typename L>
SpStatus real_inv_run(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* area,
                      Layout lay) {
  const int32_t order = spec->order;
  const int32_t n = 1 << order;
  const int32_t m = n / 2;
  if (spec->float_path) {
    float* f = reinterpret_cast<float*>(area);
    // The imaginary part of X(N/2) in the half layout is never read.
    L::to_float(src, f, lay == kHalf ? n + 1 : n);
    uint8_t* inner = area + 4 * static_cast<int64_t>(lay == kHalf ? n + 2 : n);
    SpStatus st;
    switch (lay) {
      case kPk2: st = L::inv_pk2(f, f, spec->embedded, inner); break;
      case kPkn: st = L::inv_pkn(f, f, spec->embedded, inner); break;
      default: st = L::inv_half(f, f, spec->embedded, inner); break;
    }
    if (st != SP_OK) return st;
    L::to_i16(f, dst, n, SP_RND_NEAR, sf);
    return SP_OK;
  }
  const int32_t g = 16 - min15(order);
  int32_t* buf = reinterpret_cast<int32_t*>(area);
  if (lay == kPk2) {
    L::widen(src, buf, n, g);
  } else if (lay == kPkn) {
    // pk2 order inside the destination, from the top so in place is safe.
    const int16_t nyq = src[n - 1];
    for (int32_t i = n - 1; i >= 2; --i) dst[i] = src[i - 1];
    dst[0] = src[0];
    dst[1] = nyq;
    L::widen(dst, buf, n, g);
  } else {
    L::widen(src, buf, n + 1, g);
    buf[1] = buf[n];
  }
  const int32_t x0 = buf[0], xh = buf[1];
  buf[0] = sp::add32w(x0, xh);
  buf[1] = sp::sub32w(x0, xh);
  if (m > 1) {
    L::real_merge(buf, m, -1, spec->real_split);
    L::radix4(buf, m, 1, spec->twiddles);
  }
  if (spec->odd_order) L::rsqrt2(buf, n);
  L::bitrev_e8(buf, m, spec->bitrev);
  L::narrow(buf, dst, n, narrow_shift(sf, spec->inv_shift, g));
  return SP_OK;
}

// Order 0 narrows each value by sf, whatever the flag.
template <typename L>
void order0(const int16_t* src, int16_t* dst, int32_t count, int32_t sf) {
  const int32_t v[2] = {src[0], count > 1 ? src[1] : 0};
  L::narrow(v, dst, count, sf);
}

template <typename L>
SpStatus xform_complex(const sp_ci16* src, sp_ci16* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work,
                       bool inverse) {
  if (spec == nullptr) return SP_ERR_NULL;
  if (spec->kind != SP_FFT_KIND_CI16 || spec->variant != L::kVariant) return SP_ERR_SPEC_KIND;
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  const int16_t* s16 = reinterpret_cast<const int16_t*>(src);
  int16_t* d16 = reinterpret_cast<int16_t*>(dst);
  if (spec->order == 0) {
    order0<L>(s16, d16, 2, sf);
    return SP_OK;
  }
  sp::fft::WorkArea w{};
  SpStatus st = sp::fft::acquire<L>(spec->work_bytes, work, &w);
  if (st != SP_OK) return st;
  st = complex_run<L>(s16, d16, spec, sf, w.area, inverse);
  sp::fft::release_work<L>(&w);
  return st;
}

template <typename L>
SpStatus xform_split(const int16_t* sre, const int16_t* sim, int16_t* dre, int16_t* dim, const SpFftSpecI16* spec,
                     int32_t sf, uint8_t* work, bool inverse) {
  if (spec == nullptr) return SP_ERR_NULL;
  if (spec->kind != SP_FFT_KIND_SPLIT_I16 || spec->variant != L::kVariant) return SP_ERR_SPEC_KIND;
  if (sre == nullptr || sim == nullptr || dre == nullptr || dim == nullptr) return SP_ERR_NULL;
  if (spec->order == 0) {
    order0<L>(sre, dre, 1, sf);
    order0<L>(sim, dim, 1, sf);
    return SP_OK;
  }
  sp::fft::WorkArea w{};
  SpStatus st = sp::fft::acquire<L>(spec->work_bytes, work, &w);
  if (st != SP_OK) return st;
  st = split_run<L>(sre, sim, dre, dim, spec, sf, w.area, inverse);
  sp::fft::release_work<L>(&w);
  return st;
}

template <typename L>
SpStatus xform_real(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work,
                    Layout lay, bool inverse) {
  if (spec == nullptr) return SP_ERR_NULL;
  if (spec->kind != SP_FFT_KIND_REAL_I16 || spec->variant != L::kVariant) return SP_ERR_SPEC_KIND;
  if (src == nullptr || dst == nullptr) return SP_ERR_NULL;
  if (spec->order == 0) {
    order0<L>(src, dst, 1, sf);
    if (!inverse && lay == kHalf) dst[1] = 0;
    return SP_OK;
  }
  sp::fft::WorkArea w{};
  SpStatus st = sp::fft::acquire<L>(spec->work_bytes, work, &w);
  if (st != SP_OK) return st;
  st = inverse ? real_inv_run<L>(src, dst, spec, sf, w.area, lay) : real_fwd_run<L>(src, dst, spec, sf, w.area, lay);
  sp::fft::release_work<L>(&w);
  return st;
}


}  // namespace
}  // namespace sp::fft::i16

// The public entries over layer L; ROW(name) names an entry that is a
// dispatch-row implementation, NAME(name) any other.
#define SP_FFT_I16_ENTRIES(L, ROW, NAME) \
SpStatus NAME(sp_fft_sizes_complex_i16)(int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes,            \
                                  int32_t* init_bytes, int32_t* work_bytes) {                                         \
  return sp::fft::i16::internal_sizes<L>(SP_FFT_KIND_CI16, order, flag, hint, table_bytes, init_bytes, work_bytes);   \
}                                                                                                                     \
SpStatus NAME(sp_fft_sizes_real_i16)(int32_t order, int32_t flag, SpAlgHint hint, int32_t* table_bytes,               \
                               int32_t* init_bytes, int32_t* work_bytes) {                                            \
  return sp::fft::i16::internal_sizes<L>(SP_FFT_KIND_REAL_I16, order, flag, hint, table_bytes, init_bytes, work_bytes);\
}                                                                                                                     \
                                                                                                                      \
void NAME(sp_fft_spec_release_i16)(SpFftSpecI16* spec) {                                                              \
  sp::fft::i16::spec_release<L>(spec);                                                                                \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_get_size_ci16)(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,                 \
                              int32_t* init_bytes, int32_t* work_bytes) {                                             \
  return sp::fft::i16::public_size<L>(SP_FFT_KIND_CI16, order, flag, hint, spec_bytes, init_bytes, work_bytes);       \
}                                                                                                                     \
SpStatus NAME(sp_fft_get_size_split_i16)(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,            \
                                   int32_t* init_bytes, int32_t* work_bytes) {                                        \
  return sp::fft::i16::public_size<L>(SP_FFT_KIND_SPLIT_I16, order, flag, hint, spec_bytes, init_bytes, work_bytes);  \
}                                                                                                                     \
SpStatus NAME(sp_fft_get_size_real_i16)(int32_t order, int32_t flag, SpAlgHint hint, int32_t* spec_bytes,             \
                                  int32_t* init_bytes, int32_t* work_bytes) {                                         \
  return sp::fft::i16::public_size<L>(SP_FFT_KIND_REAL_I16, order, flag, hint, spec_bytes, init_bytes, work_bytes);   \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_init_ci16)(SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint, uint8_t* spec_buf,\
                          uint8_t* init_buf) {                                                                        \
  return sp::fft::i16::init_buffer<L>(SP_FFT_KIND_CI16, out_spec, order, flag, hint, spec_buf, init_buf);             \
}                                                                                                                     \
SpStatus NAME(sp_fft_init_split_i16)(SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint,            \
                               uint8_t* spec_buf, uint8_t* init_buf) {                                                \
  return sp::fft::i16::init_buffer<L>(SP_FFT_KIND_SPLIT_I16, out_spec, order, flag, hint, spec_buf, init_buf);        \
}                                                                                                                     \
SpStatus NAME(sp_fft_init_real_i16)(SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint,             \
                              uint8_t* spec_buf, uint8_t* init_buf) {                                                 \
  return sp::fft::i16::init_buffer<L>(SP_FFT_KIND_REAL_I16, out_spec, order, flag, hint, spec_buf, init_buf);         \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_init_alloc_ci16)(SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint) {         \
  return sp::fft::i16::init_alloc<L>(SP_FFT_KIND_CI16, out_spec, order, flag, hint);                                  \
}                                                                                                                     \
SpStatus ROW(sp_fft_init_alloc_split_i16)(SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint) {     \
  return sp::fft::i16::init_alloc<L>(SP_FFT_KIND_SPLIT_I16, out_spec, order, flag, hint);                             \
}                                                                                                                     \
SpStatus ROW(sp_fft_init_alloc_real_i16)(SpFftSpecI16** out_spec, int32_t order, int32_t flag, SpAlgHint hint) {      \
  return sp::fft::i16::init_alloc<L>(SP_FFT_KIND_REAL_I16, out_spec, order, flag, hint);                              \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_get_bufsize_ci16)(const SpFftSpecI16* spec, int32_t* out_size) {                                 \
  return sp::fft::i16::bufsize<L>(SP_FFT_KIND_CI16, spec, out_size);                                                  \
}                                                                                                                     \
SpStatus ROW(sp_fft_get_bufsize_split_i16)(const SpFftSpecI16* spec, int32_t* out_size) {                             \
  return sp::fft::i16::bufsize<L>(SP_FFT_KIND_SPLIT_I16, spec, out_size);                                             \
}                                                                                                                     \
SpStatus ROW(sp_fft_get_bufsize_real_i16)(const SpFftSpecI16* spec, int32_t* out_size) {                              \
  return sp::fft::i16::bufsize<L>(SP_FFT_KIND_REAL_I16, spec, out_size);                                              \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_free_ci16)(SpFftSpecI16* spec) { return sp::fft::i16::release<L>(SP_FFT_KIND_CI16, spec); }      \
SpStatus ROW(sp_fft_free_split_i16)(SpFftSpecI16* spec) { return sp::fft::i16::release<L>(SP_FFT_KIND_SPLIT_I16, spec); }\
SpStatus ROW(sp_fft_free_real_i16)(SpFftSpecI16* spec) { return sp::fft::i16::release<L>(SP_FFT_KIND_REAL_I16, spec); }\
                                                                                                                      \
SpStatus NAME(sp_fft_fwd_ci16_sfs)(const sp_ci16* src, sp_ci16* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {\
  return sp::fft::i16::xform_complex<L>(src, dst, spec, sf, work, false);                                             \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_ci16_sfs)(const sp_ci16* src, sp_ci16* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {\
  return sp::fft::i16::xform_complex<L>(src, dst, spec, sf, work, true);                                              \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_ci16_ip_sfs)(sp_ci16* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {         \
  return NAME(sp_fft_fwd_ci16_sfs)(srcdst, srcdst, spec, sf, work);                                                   \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_ci16_ip_sfs)(sp_ci16* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {         \
  return NAME(sp_fft_inv_ci16_sfs)(srcdst, srcdst, spec, sf, work);                                                   \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_fwd_split_i16_sfs)(const int16_t* src_re, const int16_t* src_im, int16_t* dst_re, int16_t* dst_im,\
                                  const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {                              \
  return sp::fft::i16::xform_split<L>(src_re, src_im, dst_re, dst_im, spec, sf, work, false);                         \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_split_i16_sfs)(const int16_t* src_re, const int16_t* src_im, int16_t* dst_re, int16_t* dst_im,\
                                  const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {                              \
  return sp::fft::i16::xform_split<L>(src_re, src_im, dst_re, dst_im, spec, sf, work, true);                          \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_split_i16_ip_sfs)(int16_t* re, int16_t* im, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {\
  return NAME(sp_fft_fwd_split_i16_sfs)(re, im, re, im, spec, sf, work);                                              \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_split_i16_ip_sfs)(int16_t* re, int16_t* im, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {\
  return NAME(sp_fft_inv_split_i16_sfs)(re, im, re, im, spec, sf, work);                                              \
}                                                                                                                     \
                                                                                                                      \
SpStatus NAME(sp_fft_fwd_pk2_i16_sfs)(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {\
  return sp::fft::i16::xform_real<L>(src, dst, spec, sf, work, sp::fft::i16::kPk2, false);                            \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_pkn_i16_sfs)(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {\
  return sp::fft::i16::xform_real<L>(src, dst, spec, sf, work, sp::fft::i16::kPkn, false);                            \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_half_i16_sfs)(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf,        \
                                 uint8_t* work) {                                                                     \
  return sp::fft::i16::xform_real<L>(src, dst, spec, sf, work, sp::fft::i16::kHalf, false);                           \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_pk2_i16_sfs)(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {\
  return sp::fft::i16::xform_real<L>(src, dst, spec, sf, work, sp::fft::i16::kPk2, true);                             \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_pkn_i16_sfs)(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {\
  return sp::fft::i16::xform_real<L>(src, dst, spec, sf, work, sp::fft::i16::kPkn, true);                             \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_half_i16_sfs)(const int16_t* src, int16_t* dst, const SpFftSpecI16* spec, int32_t sf,        \
                                 uint8_t* work) {                                                                     \
  return sp::fft::i16::xform_real<L>(src, dst, spec, sf, work, sp::fft::i16::kHalf, true);                            \
}                                                                                                                     \
                                                                                                                      \
SpStatus ROW(sp_fft_fwd_pk2_i16_ip_sfs)(int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {       \
  return NAME(sp_fft_fwd_pk2_i16_sfs)(srcdst, srcdst, spec, sf, work);                                                \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_pkn_i16_ip_sfs)(int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {      \
  return NAME(sp_fft_fwd_pkn_i16_sfs)(srcdst, srcdst, spec, sf, work);                                                \
}                                                                                                                     \
SpStatus NAME(sp_fft_fwd_half_i16_ip_sfs)(int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {     \
  return NAME(sp_fft_fwd_half_i16_sfs)(srcdst, srcdst, spec, sf, work);                                               \
}                                                                                                                     \
SpStatus ROW(sp_fft_inv_pk2_i16_ip_sfs)(int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {       \
  return NAME(sp_fft_inv_pk2_i16_sfs)(srcdst, srcdst, spec, sf, work);                                                \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_pkn_i16_ip_sfs)(int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {      \
  return NAME(sp_fft_inv_pkn_i16_sfs)(srcdst, srcdst, spec, sf, work);                                                \
}                                                                                                                     \
SpStatus NAME(sp_fft_inv_half_i16_ip_sfs)(int16_t* srcdst, const SpFftSpecI16* spec, int32_t sf, uint8_t* work) {     \
  return NAME(sp_fft_inv_half_i16_sfs)(srcdst, srcdst, spec, sf, work);                                               \
}                                                                                                                     

#endif  // SP_FFT_FFT_I16_IMPL_H
