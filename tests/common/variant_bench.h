// Differential bench for the processor variants: runs a variant function and
// its baseline on the same data and compares the results bit for bit.
//
// What it sweeps, per call of run_cases():
//   - lengths: every length up to a small bound plus each kernel threshold
//     t - 1, t, t + 1 (and any long lengths the caller adds);
//   - placements: every byte offset 0..15 of the destination (in steps of
//     the element size, plus odd offsets when the caller asks) and of each
//     source, rotating the source offsets against the destination's so all
//     pairs are met without the full cross product;
//   - processor state: the four rounding modes, each with DAZ/FTZ off and on;
//     every call checks that the caller's MXCSR comes back unchanged (the
//     sticky exception flags excepted: arithmetic may raise them).
// The case body builds its guarded buffers at the offsets it is given, runs
// the baseline and the variant, and returns "" or what differed: bit for
// bit (same_dest), or through an explicit allow-list of the departures a
// variant is allowed, each with its reason (same_dest_allowing).
// Which variants run follows the processor (cpu_runs); KELVRAD_QUICK_SWEEPS
// cuts placements and processor states for emulated runs, and the
// instrumented build (KELVRAD_TEST_SANITIZED) runs two processor states and
// all placements only at short lengths.
// Header-only, test code only.
#ifndef TESTS_COMMON_VARIANT_BENCH_H
#define TESTS_COMMON_VARIANT_BENCH_H

#include <malloc.h>
#include <xmmintrin.h>

#include <cstdlib>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "sp/sp.h"
#include "tests/common/test_data.h"

#ifndef KELVRAD_TEST_SANITIZED
#define KELVRAD_TEST_SANITIZED 0
#endif

namespace vb {

// Long sweeps allocate and free buffers of megabytes case after case: keep
// them in the heap rather than mapping fresh pages every time (the page
// faults would cost more than the cases).
inline const bool kHeapKeepsLargeBlocks = [] {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  return true;
}();

// ---- Which variants run here, and how much of each sweep ------------------------

// Variant 1 needs SSE3, variant 2 SSSE3 as well. On a processor without them
// (a qemu processor model in CI) the sweeps leave those variants out, and a
// test that calls a variant by name asks first.
inline bool cpu_runs(int variant) {
  __builtin_cpu_init();
  if (variant == 2) return __builtin_cpu_supports("ssse3");
  if (variant == 1) return __builtin_cpu_supports("sse3");
  return true;
}
inline std::vector<int> variants() {
  std::vector<int> v;
  for (int k : {1, 2}) {
    if (cpu_runs(k)) v.push_back(k);
  }
  return v;
}

// KELVRAD_QUICK_SWEEPS set (the emulated CI runs): every sweep keeps its
// lengths but runs at most four placements and two processor states per
// length, so a run under emulation stays within minutes.
inline bool quick_sweeps() {
  static const bool quick = std::getenv("KELVRAD_QUICK_SWEEPS") != nullptr;
  return quick;
}

// ---- Processor state ------------------------------------------------------------

constexpr uint32_t kMxcsrFlags = 0x3F;      // sticky exception flags
constexpr uint32_t kMxcsrMasks = 0x1F80;    // every exception masked
constexpr uint32_t kMxcsrDaz = 0x0040;
constexpr uint32_t kMxcsrFtz = 0x8000;

struct FpMode {
  uint32_t csr;
  const char* name;
};

// Round to nearest, down, up and toward zero, each with DAZ/FTZ off and on.
inline std::vector<FpMode> fp_modes() {
  static const char* names[8] = {"nearest", "down", "up", "zero",
                                 "nearest+daz+ftz", "down+daz+ftz", "up+daz+ftz", "zero+daz+ftz"};
  std::vector<FpMode> m;
  for (uint32_t ftz = 0; ftz < 2; ++ftz) {
    for (uint32_t rc = 0; rc < 4; ++rc) {
      const uint32_t csr = kMxcsrMasks | (rc << 13) | (ftz ? kMxcsrDaz | kMxcsrFtz : 0);
      m.push_back({csr, names[ftz * 4 + rc]});
    }
  }
  return m;
}

// Only round-to-nearest with DAZ/FTZ off, for the slow sweeps.
inline std::vector<FpMode> fp_default_only() { return {fp_modes()[0]}; }

// Runs body() under csr and reports whether the MXCSR came back unchanged.
// The caller's own MXCSR is restored afterwards whatever happened.
template <class Body>
std::string under_mode(const FpMode& mode, Body&& body) {
  const uint32_t saved = _mm_getcsr();
  _mm_setcsr(mode.csr);
  std::string bad = body();
  const uint32_t after = _mm_getcsr();
  _mm_setcsr(saved);
  if (bad.empty() && (after & ~kMxcsrFlags) != (mode.csr & ~kMxcsrFlags)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "MXCSR changed: 0x%04x -> 0x%04x", mode.csr, after);
    bad = buf;
  }
  if (!bad.empty()) bad = std::string("[") + mode.name + "] " + bad;
  return bad;
}

// ---- Lengths and placements ------------------------------------------------------

// 1..upto, then t - 1, t, t + 1 for every threshold, then the extras.
inline std::vector<int32_t> lengths(std::initializer_list<int32_t> thresholds, int32_t upto = 40,
                                    std::initializer_list<int32_t> extra = {}) {
  std::vector<int32_t> v;
  for (int32_t n = 1; n <= upto; ++n) v.push_back(n);
  for (int32_t t : thresholds) {
    for (int32_t n : {t - 1, t, t + 1}) {
      if (n >= 1) v.push_back(n);
    }
  }
  for (int32_t n : extra) v.push_back(n);
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// One placement: byte offsets from a 32-byte boundary of the destination
// (slot 0) and of up to three sources (slots 1..3).
using Offsets = std::array<size_t, 4>;

// The placements for arrays of the given element sizes (destination first):
// every offset 0..15 in the element's steps for the destination, each paired
// with a rotating offset for each source, so every source meets every
// offset; `odd` adds destinations that are not a multiple of the element.
inline std::vector<Offsets> placements(std::initializer_list<size_t> elem_sizes, bool odd = false) {
  std::vector<size_t> es(elem_sizes);
  std::vector<std::vector<size_t>> per(es.size());
  for (size_t a = 0; a < es.size(); ++a) {
    for (size_t off = 0; off < 16; off += es[a]) per[a].push_back(off);
    if (odd && a == 0 && es[a] > 1) {
      per[a].push_back(1);
      per[a].push_back(es[a] + 1);
    }
  }
  size_t rounds = 0;
  for (auto& p : per) rounds = std::max(rounds, p.size());
  std::vector<Offsets> out;
  // Each source steps through its offsets at its own stride against the
  // destination, so pairs (dst, src_k) cover the product over the rounds.
  for (size_t r = 0; r < rounds; ++r) {
    for (size_t shift = 0; shift < rounds; ++shift) {
      Offsets o{};
      o[0] = per[0][r % per[0].size()];
      for (size_t a = 1; a < es.size() && a < 4; ++a) o[a] = per[a][(r + shift * a) % per[a].size()];
      out.push_back(o);
      if (es.size() == 1) break;
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---- Comparing results ------------------------------------------------------------

// "" when a and b hold the same bits, else the first differing element.
template <class T>
std::string same_bits(const std::vector<T>& want, const std::vector<T>& got, const char* what = "element") {
  if (want.size() != got.size()) return std::string(what) + ": sizes differ";
  for (size_t i = 0; i < want.size(); ++i) {
    if (!td::same_bits(want[i], got[i])) {
      return std::string(what) + " " + std::to_string(i) + ": baseline " + td::to_text(want[i]) + ", variant " +
             td::to_text(got[i]);
    }
  }
  return "";
}

// Compares two guarded destinations: same payload bits, guards intact.
template <class T>
std::string same_dest(const td::Guarded<T>& want, const td::Guarded<T>& got) {
  if (!got.guards_intact()) return "variant wrote outside its destination";
  if (!want.guards_intact()) return "baseline wrote outside its destination";
  return same_bits(want.values(), got.values());
}

// ---- Departures a variant may show ------------------------------------------------

// One kind of difference a variant may show against the baseline, with the
// reason it is allowed. A test compares through the
// departures it names (its explicit allow-list); any other difference fails.
template <class T>
struct Departure {
  const char* reason;
  bool (*accepts)(const T& want, const T& got);
};

// Both results NaN (any sign or payload): which input's NaN an element
// carries when both of its inputs are NaN follows the operand order, which a
// variant may choose.
template <class T>
Departure<T> any_nan_payload() {
  return {"both NaN: which input's NaN is carried follows the operand order",
          [](const T& a, const T& b) { return td::same_value(a, b); }};
}

// same_bits(), except for element pairs that one of the allowed departures
// accepts.
template <class T>
std::string same_bits_allowing(const std::vector<T>& want, const std::vector<T>& got,
                               const std::vector<Departure<T>>& allowed, const char* what = "element") {
  if (want.size() != got.size()) return std::string(what) + ": sizes differ";
  for (size_t i = 0; i < want.size(); ++i) {
    if (td::same_bits(want[i], got[i])) continue;
    bool accepted = false;
    for (const Departure<T>& d : allowed) accepted = accepted || d.accepts(want[i], got[i]);
    if (!accepted) {
      return std::string(what) + " " + std::to_string(i) + ": baseline " + td::to_text(want[i]) + ", variant " +
             td::to_text(got[i]);
    }
  }
  return "";
}

template <class T>
std::string same_dest_allowing(const td::Guarded<T>& want, const td::Guarded<T>& got,
                               const std::vector<Departure<T>>& allowed) {
  if (!got.guards_intact()) return "variant wrote outside its destination";
  if (!want.guards_intact()) return "baseline wrote outside its destination";
  return same_bits_allowing(want.values(), got.values(), allowed);
}

// ---- Driving the sweep ------------------------------------------------------------

struct Case {
  int variant;      // 1 or 2
  int32_t len;
  Offsets off;      // destination, then sources
  FpMode mode;
  uint64_t seed;    // for the case's data
};

inline std::string describe(const Case& c) {
  char buf[128];
  // The mode is named by under_mode() in front of what differed.
  std::snprintf(buf, sizeof buf, "v%d len %d off {%zu,%zu,%zu,%zu} seed %llu: ", c.variant, c.len, c.off[0],
                c.off[1], c.off[2], c.off[3], static_cast<unsigned long long>(c.seed));
  return buf;
}

struct Sweep {
  std::vector<int32_t> lens;
  std::vector<Offsets> offs;
  std::vector<FpMode> modes = fp_modes();
  std::vector<int> variants = vb::variants();
  // Full placement sweep only up to this length; longer lengths run with the
  // first, an aligned and a misaligned placement (keeps long sweeps cheap).
  int32_t all_placements_upto = 1 << 30;
};

// The instrumented build meets every placement only at short lengths, where
// heads and tails of the kernels' loops differ most; longer ones run at four.
constexpr int32_t kSanitizedAllPlacementsUpto = 32;

// Calls body(case) for every variant, length, placement and mode of the
// sweep, under that mode; stops at the first failure and returns it
// described, or "".
template <class Body>
std::string run_cases(const Sweep& s, Body&& body, uint64_t seed = 1) {
  std::vector<FpMode> modes = s.modes;
  // The instrumented build looks for memory and undefined-behaviour faults,
  // which do not depend on the rounding mode: two processor states there
  // (the plain build sweeps all eight bit for bit).
  if ((quick_sweeps() || KELVRAD_TEST_SANITIZED) && modes.size() > 2) modes = {modes.front(), modes.back()};
  for (int v : s.variants) {
    if (!cpu_runs(v)) continue;
    for (int32_t n : s.lens) {
      std::vector<Offsets> offs = s.offs;
      if (n > s.all_placements_upto && offs.size() > 3) {
        offs = {s.offs.front(), s.offs[s.offs.size() / 2], s.offs.back()};
      } else if ((quick_sweeps() || (KELVRAD_TEST_SANITIZED && n > kSanitizedAllPlacementsUpto)) &&
                 offs.size() > 4) {
        offs = {s.offs.front(), s.offs[s.offs.size() / 3], s.offs[2 * s.offs.size() / 3], s.offs.back()};
      }
      for (const Offsets& o : offs) {
        for (const FpMode& m : modes) {
          const Case c{v, n, o, m, seed++};
          const std::string bad = under_mode(m, [&] { return body(c); });
          if (!bad.empty()) return describe(c) + bad;
        }
      }
    }
  }
  return "";
}

// Picks name_v0 / name_v1 / name_v2 by a variant number, for case bodies:
//   auto f = VB_PICK(sp_add_i16, c.variant);
#define VB_PICK(name, v) ((v) == 1 ? &name##_v1 : (v) == 2 ? &name##_v2 : &name##_v0)
// The same for family members without a dispatch row, whose baseline carries
// no suffix (sp_copy_u8, sp_copy_u8_v1, sp_copy_u8_v2).
#define VB_PICK_PLAIN(name, v) ((v) == 1 ? &name##_v1 : (v) == 2 ? &name##_v2 : &name)

}  // namespace vb

#endif  // TESTS_COMMON_VARIANT_BENCH_H
