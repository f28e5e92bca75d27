/* The channel thread when the engine, the memory or the diagnostic file
 * fails. This program is linked with the engine calls, calloc and write
 * wrapped (see tests/CMakeLists.txt): each stand-in below passes the call on
 * unless the running case has armed its failure. */
#include <gtest/gtest.h>
#include <stdio.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/service/channel_fixture.h"

using namespace svctest;

namespace {

/* What a case arms; the channel thread reads it. */
struct Armed {
  std::atomic<uint32_t> size_status{0};     /* GetInstanceSize returns it */
  std::atomic<int> init_fail_at{0};         /* the Nth Initialize fails */
  std::atomic<int> init_move_dir_at{0};     /* before the Nth Initialize, move_dir goes away */
  std::string move_dir;
  std::atomic<int> process_fail_at{0};      /* the Nth Process fails */
  std::atomic<int> stats_fail_at{0};        /* the Nth StatsGet fails */
  std::atomic<size_t> calloc_fail_bytes{0}; /* a calloc of this many bytes fails */
  std::atomic<int> diag_write_fail_at{0};   /* the Nth write to a diagnostic file fails */
  std::atomic<int> inits{0}, processes{0}, stats{0}, diag_writes{0};
};
std::atomic<Armed*> g_armed{nullptr};

constexpr KelvraStatus kInitStatus = KELVRA_EC_ERR_TRANSFORM_ALLOC;
constexpr KelvraStatus kProcessStatus = KELVRA_EC_ERR_DIAG_BUFFER;
constexpr KelvraStatus kStatsStatus = KELVRA_EC_ERR_NULL_INSTANCE;

bool nth(std::atomic<int>& count, const std::atomic<int>& at) { return ++count == at.load(); }

/* A descriptor open on a diagnostic file. */
bool is_diag_file(int fd) {
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return strstr(path, "/kelvra_diag_chan") != nullptr;
}

}  // namespace

extern "C" {

KelvraStatus __real_KelvraApiEcChannelGetInstanceSize(EcChannelSizeParams* p);
KelvraStatus __wrap_KelvraApiEcChannelGetInstanceSize(EcChannelSizeParams* p) {
  Armed* a = g_armed.load();
  if (a && a->size_status.load() != 0) return a->size_status.load();
  return __real_KelvraApiEcChannelGetInstanceSize(p);
}

KelvraStatus __real_KelvraApiEcChannelInitialize(EcChannelInstance* inst, const EcChannelConfig* cfg);
KelvraStatus __wrap_KelvraApiEcChannelInitialize(EcChannelInstance* inst, const EcChannelConfig* cfg) {
  if (Armed* a = g_armed.load()) {
    const int n = ++a->inits;
    if (n == a->init_move_dir_at.load()) rename(a->move_dir.c_str(), (a->move_dir + "-moved").c_str());
    if (n == a->init_fail_at.load()) return kInitStatus;
  }
  return __real_KelvraApiEcChannelInitialize(inst, cfg);
}

KelvraStatus __real_KelvraApiEcChannelProcess(EcChannelInstance* inst, const EcChannelProcessParams* p);
KelvraStatus __wrap_KelvraApiEcChannelProcess(EcChannelInstance* inst, const EcChannelProcessParams* p) {
  Armed* a = g_armed.load();
  if (a && nth(a->processes, a->process_fail_at)) return kProcessStatus;
  return __real_KelvraApiEcChannelProcess(inst, p);
}

KelvraStatus __real_KelvraApiEcChannelStatsGet(EcChannelInstance* inst, EcChannelStats* s);
KelvraStatus __wrap_KelvraApiEcChannelStatsGet(EcChannelInstance* inst, EcChannelStats* s) {
  Armed* a = g_armed.load();
  if (a && nth(a->stats, a->stats_fail_at)) return kStatsStatus;
  return __real_KelvraApiEcChannelStatsGet(inst, s);
}

void* __real_calloc(size_t n, size_t size);
void* __wrap_calloc(size_t n, size_t size) {
  Armed* a = g_armed.load();
  if (a && a->calloc_fail_bytes.load() != 0 && n * size == a->calloc_fail_bytes.load()) return nullptr;
  return __real_calloc(n, size);
}

ssize_t __real_write(int fd, const void* buf, size_t count);
ssize_t __wrap_write(int fd, const void* buf, size_t count) {
  Armed* a = g_armed.load();
  if (a && a->diag_write_fail_at.load() != 0 && is_diag_file(fd) && nth(a->diag_writes, a->diag_write_fail_at)) {
    errno = ENOSPC;
    return -1;
  }
  return __real_write(fd, buf, count);
}

}  // extern "C"

namespace {

class ChannelFaults : public ChannelThread {
 protected:
  void TearDown() override {
    g_armed.store(nullptr);
    ChannelThread::TearDown();
  }

  /* A fresh module, log and set of armed failures for the next case:
   * 160 pairs a read, 100 reads of audio. */
  Armed* next_case(int diag) {
    sim_ = std::make_unique<SimModule>();
    cfg_.read_pairs = 160;
    cfg_.seconds = 2.0;
    cfg_.fault_count = 0;
    svc_shutdown.store(0);
    svc_diag_mode.store(diag);
    ctx_->channel_records[0].thread_done.store(0);
    EXPECT_EQ(ftruncate(g_log_fd, 0), 0);
    g_armed.store(nullptr);
    armed_ = std::make_unique<Armed>();
    g_armed.store(armed_.get());
    return armed_.get();
  }

  /* The engine's sizes for channel 0 as the service configures it. */
  EcChannelSizeParams sizes() const {
    EcChannelSizeParams p{};
    p.Config = engine_config();
    __real_KelvraApiEcChannelGetInstanceSize(&p);
    return p;
  }

  static std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(dir + "/" + e->d_name);
      closedir(d);
    }
    return names;
  }

  /* The log is `head`, a diagnostic file name of this run, then `tail`. */
  void expect_log_with_diag_name(const std::string& head, const std::string& tail) {
    const std::string text = log();
    const std::string name_start = diag_dir_ + "/kelvra_diag_chan0_";
    EXPECT_EQ(text.rfind(head + name_start, 0), 0u) << text;
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    /* YYYYMMDD_HHhMMmSSs between them */
    EXPECT_EQ(text.size(), head.size() + name_start.size() + 18 + tail.size()) << text;
  }

  std::unique_ptr<Armed> armed_;
};

const std::string kExiting = "3|Channel 0 exiting due to initialization error(s)...\n";

/* A start that fails before the device: its message, then the line that
 * the channel gives up; the device is never opened, the engine never
 * initialised, and what was allocated is freed (the leak check of the
 * instrumented build sees it). */
TEST_F(ChannelFaults, StartUpFailuresAreNamedAndTheChannelGivesUp) {
  const EcChannelSizeParams size = sizes();
  svc_diag_mode.store(1);
  const EcChannelSizeParams diag_size = sizes();
  ASSERT_GT(diag_size.DiagBufferSize, 0u);
  struct Case {
    const char* name;
    int diag;
    std::function<void(Armed*)> arm;
    std::string message; /* "": the diagnostic file's message */
  } cases[] = {
      {"GetInstanceSize fails", 0, [](Armed* a) { a->size_status = KELVRA_EC_ERR_TAIL_LENGTH; },
       "3|ERROR - KelvraApiEcChannelGetInstanceSize: 0x0b001001\n"},
      {"instance allocation fails", 0, [&](Armed* a) { a->calloc_fail_bytes = size.InstanceSize; },
       "3|ERROR:  Channel instance allocation failed (Need " + std::to_string(size.InstanceSize / 1024) + " KB)\n"},
      {"diagnostic buffer allocation fails", 1, [&](Armed* a) { a->calloc_fail_bytes = diag_size.DiagBufferSize; },
       "3|ERROR:  Diagnostic buffer allocation failed (Need " + std::to_string(diag_size.DiagBufferSize / 1024) +
           " KB)\n"},
      {"diagnostic file cannot be made", 1, [&](Armed*) { rmdir(diag_dir_.c_str()); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arm(next_case(c.diag));
    run_channel();
    if (c.message.empty()) {
      expect_log_with_diag_name("3|ERROR:  Could not open diagnostic file ", ".sec\n" + kExiting);
      mkdir(diag_dir_.c_str(), 0750);
    } else {
      EXPECT_EQ(log(), c.message + kExiting);
    }
    EXPECT_EQ(sim_->channels[0].opened.load(), 0);
    EXPECT_EQ(armed_->inits.load(), 0);
    EXPECT_TRUE(files_in(diag_dir_).empty());
  }
}

/* A failure in the device loop: its message, what the channel still writes
 * back and reports for the read that failed, then the device is closed and
 * the channel stops. */
TEST_F(ChannelFaults, LoopFailuresStopTheChannelAfterTheirRead) {
  struct Case {
    const char* name;
    int diag;
    std::function<void(Armed*)> arm;
    int priority_at;      /* a POLLPRI before this read (0: none) */
    std::string message;  /* the text after "3|" ... */
    std::string tail;     /* ... and, with a diagnostic file name between them, this */
    uint64_t reads;
    int64_t answered;     /* Sout samples written back */
    size_t ioctls;        /* the six settings, and statistics at read 50 */
  } cases[] = {
      /* The third engine call of read 50: the 95 pairs before it go back,
       * that read's statistics still go out. */
      {"Process fails in the middle of a read", 0, [](Armed* a) { a->process_fail_at = 49 * 5 + 3; }, 0,
       "3|ERROR - KelvraApiEcChannelProcess: 0x0b003005 on channel 0\n", "", 50, 49 * 160 + 95, 12},
      {"StatsGet fails", 0, [](Armed* a) { a->stats_fail_at = 1; }, 0,
       "3|ERROR - KelvraApiEcChannelStatsGet: 0x0b002000\n", "", 50, 50 * 160, 6},
      /* The tenth record, at the last pair of read 2. */
      {"a write to the diagnostic file fails", 1, [](Armed* a) { a->diag_write_fail_at = 10; }, 0,
       "3|ERROR:  writing to diagnostic file ", ".sec (errno 28 = No space left on device) on channel 0\n", 2,
       160 + 159, 6},
      {"Initialize fails at a re-initialisation", 0, [](Armed* a) { a->init_fail_at = 2; }, 10,
       "3|ERROR - KelvraApiEcChannelInitialize: 0x0b008002\n", "", 9, 9 * 160, 6},
      {"the diagnostic file cannot be made at a re-initialisation", 1,
       [&](Armed* a) {
         a->move_dir = diag_dir_;
         a->init_move_dir_at = 2;
       },
       10, "3|ERROR:  Could not open diagnostic file ", ".sec\n", 9, 9 * 160, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arm(next_case(c.diag));
    if (c.priority_at != 0) add_fault(c.priority_at, SIM_FAULT_PRIORITY, 0);
    run_channel();
    if (c.tail.empty())
      EXPECT_EQ(log(), c.message);
    else
      expect_log_with_diag_name(c.message, c.tail);
    const SimChannel& sc = sim_->channels[0];
    EXPECT_EQ(sc.reads, c.reads);
    EXPECT_EQ(sc.answered, c.answered);
    EXPECT_EQ(sc.ioctls.size(), c.ioctls);
    EXPECT_EQ(sc.closed.load(), 1);
    EXPECT_EQ(sc.done.load(), 0);
    if (c.diag) {
      /* The file written so far keeps its records (moved away with its
       * directory in the last case); no other is left. */
      const std::string moved = diag_dir_ + "-moved";
      const std::vector<std::string> kept = files_in(file_exists(moved) ? moved : diag_dir_);
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_FALSE(read_file(kept[0]).empty());
      unlink(kept[0].c_str());
      if (file_exists(moved)) {
        EXPECT_FALSE(file_exists(diag_dir_));
        rename(moved.c_str(), diag_dir_.c_str());
      }
    }
  }
}

}  // namespace
