// The transform workspace's failure paths: a spec that cannot be made or
// sized, and a work buffer that cannot be allocated. The program is linked
// with the library's spec and memory calls wrapped (see tests/CMakeLists.txt),
// so a test can make any one of them fail and see what stays obtained.
#include <gtest/gtest.h>

#include <set>

#include "engine/ec_instance.h"
#include "engine/kelvra_api.h"
#include "sp/sp.h"
#include "tests/engine/engine_test_util.h"

namespace {

enum Call { kSpec, kSize, kAlloc, kCalls };

// Calls of each kind made by the engine so far, the one to fail (-1: none),
// and the specs and buffers it holds.
struct Ledger {
  int count[kCalls] = {};
  int fail[kCalls] = {-1, -1, -1};
  std::set<const void*> live;
  int inside = 0;  // within a wrapped library call: what it does itself is its own
};
Ledger g;

bool Fails(Call c) { return g.count[c]++ == g.fail[c]; }
void Obtained(const void* p) {
  if (p != nullptr) g.live.insert(p);
}
void Released(const void* p) { g.live.erase(p); }

}  // namespace

extern "C" {

#define SPEC_CALLS(NAME, SPEC)                                                                  \
  SpStatus __real_sp_fft_init_alloc_##NAME(SPEC** out, int32_t order, int32_t flag, SpAlgHint hint); \
  SpStatus __wrap_sp_fft_init_alloc_##NAME(SPEC** out, int32_t order, int32_t flag, SpAlgHint hint) { \
    if (g.inside == 0 && Fails(kSpec)) return SP_ERR_NO_MEMORY;                                 \
    ++g.inside;                                                                                 \
    const SpStatus st = __real_sp_fft_init_alloc_##NAME(out, order, flag, hint);                \
    --g.inside;                                                                                 \
    if (st == SP_OK && g.inside == 0) Obtained(*out);                                           \
    return st;                                                                                  \
  }                                                                                             \
  SpStatus __real_sp_fft_get_bufsize_##NAME(const SPEC* spec, int32_t* size);                   \
  SpStatus __wrap_sp_fft_get_bufsize_##NAME(const SPEC* spec, int32_t* size) {                  \
    if (g.inside == 0 && Fails(kSize)) return SP_ERR_SPEC_KIND;                                 \
    return __real_sp_fft_get_bufsize_##NAME(spec, size);                                        \
  }                                                                                             \
  SpStatus __real_sp_fft_free_##NAME(SPEC* spec);                                               \
  SpStatus __wrap_sp_fft_free_##NAME(SPEC* spec) {                                              \
    if (g.inside == 0) Released(spec);                                                          \
    ++g.inside;                                                                                 \
    const SpStatus st = __real_sp_fft_free_##NAME(spec);                                        \
    --g.inside;                                                                                 \
    return st;                                                                                  \
  }

SPEC_CALLS(real_i16, SpFftSpecI16)
SPEC_CALLS(real_i32, SpFftSpecI32)
SPEC_CALLS(split_i16, SpFftSpecI16)
SPEC_CALLS(split_i32, SpFftSpecI32)

#define ALLOC_CALLS(MALLOC, TYPE, FREE)                     \
  TYPE __real_##MALLOC(int32_t n);                          \
  TYPE __wrap_##MALLOC(int32_t n) {                         \
    if (g.inside != 0) return __real_##MALLOC(n);           \
    if (Fails(kAlloc)) return nullptr;                      \
    TYPE p = __real_##MALLOC(n);                            \
    Obtained(p);                                            \
    return p;                                               \
  }                                                         \
  void __real_##FREE(void* p);                              \
  void __wrap_##FREE(void* p) {                             \
    if (g.inside == 0) Released(p);                         \
    __real_##FREE(p);                                       \
  }

ALLOC_CALLS(sp_malloc, void*, sp_free)
ALLOC_CALLS(sp_malloc_u8, uint8_t*, sp_free_aligned)

}  // extern "C"

namespace {

void Arm(Call c, int at) {
  g = Ledger{};
  g.fail[c] = at;
}

// Each of the six specs, the six size queries and the six buffers failing
// in turn: the status of its kind, everything obtained before it released,
// the instance refused; a later initialisation of the same instance works.
TEST(WorkspaceFaults, EachFailureReleasesWhatWasObtained) {
  struct Kind {
    Call call;
    KelvraStatus status;
  } kinds[] = {{kSpec, KELVRA_EC_ERR_TRANSFORM_SPEC},
               {kSize, KELVRA_EC_ERR_TRANSFORM_SPEC},
               {kAlloc, KELVRA_EC_ERR_TRANSFORM_ALLOC}};
  for (const Kind& k : kinds) {
    for (int at = 0; at < 6; ++at) {
      SCOPED_TRACE(testing::Message() << "call kind " << k.call << ", failing call " << at);
      Arm(k.call, at);
      {
        et::Channel ch(et::DefaultConfig());
        EXPECT_EQ(ch.initStatus, k.status);
        EXPECT_TRUE(g.live.empty()) << g.live.size() << " objects kept";
        // Specs stop at the first failure; buffers are all asked for before
        // any is checked.
        EXPECT_EQ(g.count[kSpec], k.call == kSpec ? at + 1 : 6);
        EXPECT_EQ(g.count[kAlloc], k.call == kSize ? 0 : (k.call == kAlloc ? 6 : 0));
        EXPECT_EQ(ch.state()->Workspace, nullptr);
        int16_t in[32] = {}, out[32], out2[32];
        EXPECT_EQ(ch.Process(in, in, out, out2), KELVRA_EC_ERR_NULL_INSTANCE);
        EcChannelStats st{};
        EXPECT_EQ(KelvraApiEcChannelStatsGet(ch.inst(), &st), KELVRA_EC_ERR_NULL_INSTANCE);

        g.fail[k.call] = -1;
        ASSERT_EQ(KelvraApiEcChannelInitialize(ch.inst(), &ch.config), KELVRA_EC_OK);
        EXPECT_EQ(g.live.size(), 12u);
        EXPECT_EQ(ch.Process(in, in, out, out2), KELVRA_EC_OK);
      }
      EXPECT_TRUE(g.live.empty()) << "released with the instance";
    }
  }
}

// A re-initialisation whose workspace fails leaves nothing of the previous
// one behind either.
TEST(WorkspaceFaults, FailedReinitialisationKeepsNoOldWorkspace) {
  Arm(kAlloc, -1);
  et::Channel ch(et::DefaultConfig());
  ASSERT_EQ(ch.initStatus, KELVRA_EC_OK);
  EXPECT_EQ(g.live.size(), 12u);
  g.count[kAlloc] = 0;
  g.fail[kAlloc] = 5;
  EXPECT_EQ(KelvraApiEcChannelInitialize(ch.inst(), &ch.config), KELVRA_EC_ERR_TRANSFORM_ALLOC);
  EXPECT_TRUE(g.live.empty());
  KelvraApiEcChannelRelease(ch.inst());
  EXPECT_TRUE(g.live.empty());
}

}  // namespace
