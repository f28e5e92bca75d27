// Case bodies shared by the variant tests of the reduction families (dot
// products, sums, minimum and maximum, norms): run the baseline and a variant
// on the same guarded sources and compare their single results, check the
// argument errors against the baseline's, and rerun on exact-size heap
// copies so the sanitizer build sees any read past a source's end.
#ifndef TESTS_SP_V1_REDUCE_CASES_H
#define TESTS_SP_V1_REDUCE_CASES_H

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "sp/sp.h"
#include "tests/common/test_data.h"
#include "tests/common/variant_bench.h"

namespace rc {

// VB_PICK for a family member without a dispatch row (its baseline has no
// _v0 suffix).
#define RC_PICK(name, v) ((v) == 1 ? &name##_v1 : (v) == 2 ? &name##_v2 : &name)

// The results of a baseline and a variant call: same status, same result
// bits (a NaN matches any NaN when nan_any), nothing written around them.
template <class O>
std::string same_result(SpStatus s0, SpStatus s1, const td::Guarded<O>& want, const td::Guarded<O>& got,
                        bool nan_any = false) {
  if (s0 != s1) return "status: baseline " + std::to_string(s0) + ", variant " + std::to_string(s1);
  if (!got.guards_intact()) return "variant wrote outside its result";
  if (!want.guards_intact()) return "baseline wrote outside its result";
  const O w = want.values()[0], g = got.values()[0];
  if (nan_any ? td::same_value(w, g) : td::same_bits(w, g)) return "";
  return "result: baseline " + td::to_text(w) + ", variant " + td::to_text(g);
}

// Sources placed at the case's offsets 1 and 2, results at offset 0.
// call(v, a, b, len, out) runs variant v (0 is the baseline).
template <class A, class B, class O, class Call>
std::string two_sources(const vb::Case& c, const std::vector<A>& a, const std::vector<B>& b, Call call,
                        bool nan_any = false) {
  td::Guarded<A> ga(a.size(), 0xA5, c.off[1]);
  td::Guarded<B> gb(b.size(), 0xA5, c.off[2]);
  ga.load(a);
  gb.load(b);
  td::Guarded<O> want(1, 0x5A, c.off[0]), got(1, 0x5A, c.off[0]);
  const int32_t n = static_cast<int32_t>(a.size());
  const SpStatus s0 = call(0, ga.data(), gb.data(), n, want.data());
  const SpStatus s1 = call(c.variant, ga.data(), gb.data(), n, got.data());
  if (!ga.unchanged() || !gb.unchanged()) return "a source changed";
  return same_result(s0, s1, want, got, nan_any);
}

template <class A, class O, class Call>
std::string one_source(const vb::Case& c, const std::vector<A>& a, Call call, bool nan_any = false) {
  td::Guarded<A> ga(a.size(), 0xA5, c.off[1]);
  ga.load(a);
  td::Guarded<O> want(1, 0x5A, c.off[0]), got(1, 0x5A, c.off[0]);
  const int32_t n = static_cast<int32_t>(a.size());
  const SpStatus s0 = call(0, ga.data(), n, want.data());
  const SpStatus s1 = call(c.variant, ga.data(), n, got.data());
  if (!ga.unchanged()) return "the source changed";
  return same_result(s0, s1, want, got, nan_any);
}

// A placement for one result and sources of the given element sizes.
inline std::vector<vb::Offsets> result_and(std::initializer_list<size_t> src_sizes) {
  // Sources step through their element offsets against each other; the
  // result stays at offset 0 (its placement does not reach the kernels).
  std::vector<vb::Offsets> offs;
  std::vector<std::vector<size_t>> per;
  for (size_t s : src_sizes) {
    std::vector<size_t> p;
    for (size_t off = 0; off < 16; off += s) p.push_back(off);
    per.push_back(p);
  }
  size_t rounds = 0;
  for (auto& p : per) rounds = p.size() > rounds ? p.size() : rounds;
  for (size_t r = 0; r < rounds; ++r) {
    for (size_t shift = 0; shift < (per.size() > 1 ? rounds : 1); ++shift) {
      vb::Offsets o{};
      for (size_t k = 0; k < per.size(); ++k) o[k + 1] = per[k][(r + shift * k) % per[k].size()];
      offs.push_back(o);
    }
  }
  std::sort(offs.begin(), offs.end());
  offs.erase(std::unique(offs.begin(), offs.end()), offs.end());
  return offs;
}

// One status per argument slot made null, then len 0 and -1: the variant
// returns what the baseline returns and writes nothing. call(v, null_slot,
// len) runs variant v with argument null_slot (1-based, 0 for none) null.
template <class Call>
std::string same_errors(int variant, int slots, Call call) {
  for (int32_t len : {5, 0, -1}) {
    for (int slot = 0; slot <= slots; ++slot) {
      if (len == 5 && slot == 0) continue;
      const SpStatus s0 = call(0, slot, len);
      const SpStatus s1 = call(variant, slot, len);
      if (s0 != s1) {
        return "len " + std::to_string(len) + " null slot " + std::to_string(slot) + ": baseline " +
               std::to_string(s0) + ", variant " + std::to_string(s1);
      }
    }
  }
  return "";
}

// The same data in exact-size heap blocks: a read past the end is a heap
// overflow under the sanitizers. Compares as two_sources does.
template <class A, class B, class O, class Call>
std::string two_sources_exact(int variant, const std::vector<A>& a, const std::vector<B>& b, Call call) {
  std::vector<A> ha(a);
  std::vector<B> hb(b);
  O want{}, got{};
  const int32_t n = static_cast<int32_t>(a.size());
  const SpStatus s0 = call(0, ha.data(), hb.data(), n, &want);
  const SpStatus s1 = call(variant, ha.data(), hb.data(), n, &got);
  if (s0 != s1) return "status differs";
  if (!td::same_bits(want, got)) return "result: baseline " + td::to_text(want) + ", variant " + td::to_text(got);
  return "";
}

}  // namespace rc

#endif  // TESTS_SP_V1_REDUCE_CASES_H
