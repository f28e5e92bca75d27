/* The channel thread on the simulated module. The oracle for the audio is
 * the engine driven directly, block by block, on the samples the module
 * handed out: the service must write back exactly that Sout, one block
 * behind, whatever the read sizes. */
#include <gtest/gtest.h>
#include <syslog.h>

#include <algorithm>
#include <memory>

#include "tests/service/channel_fixture.h"

using namespace svctest;

namespace {

/* The engine fed as the service feeds it: Sout of sample i is the output of
 * the block before the one that holds i; reinit_at lists the sample counts
 * at which the engine was initialised again. */
struct Reference {
  // One entry per input sample: the value written back when that sample is read. The first 32
  // entries come from the zeroed output buffer, because each sample is pushed before its block is
  // processed.
  std::vector<int16_t> sout;
  // Concatenation of the diagnostic bytes that every Process call reported, in call order. It is
  // cut to diag_bytes each time.
  std::vector<uint8_t> diag;
  // One entry is taken for each value in stats_at that the loop reaches, in the order of that
  // list.
  std::vector<EcChannelStats> stats; /* at each requested sample count */
  // Zero unless a size, initialise or process call failed. The first failing status ends the run
  // and is kept here.
  KelvraStatus status = 0;
};

// Runs samples through the engine in blocks of 32. At each index i it first takes the statistics
// requested at count i, then any re-initialisation at i. It then stores the sample and pushes the
// output of the previous block at the same position. For example, sample 40 gets sout[8] from
// block 0. A trailing part-block is never processed. reinit_at and stats_at are only walked
// forward on equal values, so each list must be ascending.
Reference run_reference(const EcChannelConfig& cfg, const std::vector<int16_t>& rin, const std::vector<int16_t>& sin,
                        const std::vector<int64_t>& reinit_at, const std::vector<int64_t>& stats_at) {
  Reference r;
  EcChannelSizeParams size{};
  size.Config = cfg;
  r.status = KelvraApiEcChannelGetInstanceSize(&size);
  if (r.status) return r;
  // Instance memory starts zeroed and is sized by the engine's own answer for this configuration.
  std::vector<uint8_t> mem(size.InstanceSize, 0);
  std::vector<uint8_t> diag(size.DiagBufferSize + 1, 0);
  auto* inst = reinterpret_cast<EcChannelInstance*>(mem.data());
  r.status = KelvraApiEcChannelInitialize(inst, &cfg);
  if (r.status) return r;
  int16_t rb[32], sb[32], rout[32], sout[32] = {};
  uint32_t diag_bytes = 0;
  // The diagnostic pointer is null when the engine reports no diagnostic buffer, so no bytes are
  // expected then.
  EcChannelProcessParams p{rb, sb, rout, sout, &diag_bytes, size.DiagBufferSize ? diag.data() : nullptr};
  int fill = 0;
  size_t next_reinit = 0, next_stats = 0;
  // The loop runs one step past the last sample so that statistics requested at the total sample
  // count can still be taken before it breaks.
  for (size_t i = 0; i <= rin.size(); i++) {
    while (next_stats < stats_at.size() && stats_at[next_stats] == static_cast<int64_t>(i)) {
      // The record starts from the same fixed values in every run, so the snapshots compare equal
      // whenever the engine fills them the same way.
      EcChannelStats st = {0, 65535, 65535, 65535, 65535};
      KelvraApiEcChannelStatsGet(inst, &st);
      r.stats.push_back(st);
      next_stats++;
    }
    if (i == rin.size()) break;
    // Re-initialising does not reset fill or the output buffer. Samples already collected for the
    // current block stay and go into the next Process call, as the service keeps its block fill.
    while (next_reinit < reinit_at.size() && reinit_at[next_reinit] == static_cast<int64_t>(i)) {
      r.status = KelvraApiEcChannelInitialize(inst, &cfg);
      if (r.status) return r;
      next_reinit++;
    }
    rb[fill] = rin[i];
    sb[fill] = sin[i];
    // Output lags by one block: this is the previous block's result at this position, pushed
    // before the current block is processed.
    r.sout.push_back(sout[fill]);
    if (++fill == 32) {
      // Reset so that only the bytes written by this call are appended below.
      diag_bytes = 0;
      r.status = KelvraApiEcChannelProcess(inst, &p);
      if (r.status) return r;
      r.diag.insert(r.diag.end(), diag.begin(), diag.begin() + diag_bytes);
      fill = 0;
    }
  }
  KelvraApiEcChannelRelease(inst);
  return r;
}

// Each read size must give the same Sout as the reference: 160 and 32 are whole blocks, while 1, 7
// and 45 pairs split blocks across reads.
TEST_F(ChannelThread, SoutOfTheEngineIsWrittenBackForEveryReadSize) {
  for (int pairs : {160, 32, 1, 7, 45}) {
    SCOPED_TRACE(pairs);
    cfg_.read_pairs = pairs;
    cfg_.seconds = pairs == 1 ? 0.1 : 0.4;
    // A fresh module and cleared shutdown and done flags make each read size an independent run of
    // the channel thread.
    sim_ = std::make_unique<SimModule>();
    svc_shutdown.store(0);
    ctx_->channel_records[0].thread_done.store(0);
    run_channel();
    const SimChannel& sc = sim_->channels[0];
    ASSERT_TRUE(sc.done.load()) << log();
    // Every produced sample is read, every read sample is answered with Sout, and there is one
    // write per read.
    EXPECT_EQ(sc.consumed, sc.produced);
    EXPECT_EQ(sc.answered, sc.consumed);
    EXPECT_EQ(sc.writes, sc.reads);
    // Each read holds whole Rin/Sin pairs of 4 bytes. The first read asks for exactly the
    // configured number of pairs.
    for (uint32_t size : sc.read_sizes) EXPECT_EQ(size % 4, 0u);
    EXPECT_EQ(sc.read_sizes.front(), static_cast<uint32_t>(4 * pairs));
    EXPECT_EQ(ctx_->channel_records[0].read_count, sc.reads);
    // The samples collected for the next block are the consumed count modulo 32. For example, 3205
    // consumed would leave 5 waiting.
    EXPECT_EQ(ctx_->channel_records[0].block_fill, static_cast<int32_t>(sc.consumed % 32));

    // The reference gets the Rin and Sin the module recorded, with no re-initialisation and no
    // statistics.
    Reference ref = run_reference(engine_config(), sc.rec_rin, sc.rec_sin, {}, {});
    ASSERT_EQ(ref.status, 0u);
    ASSERT_EQ(ref.sout.size(), sc.rec_sout.size());
    EXPECT_TRUE(ref.sout == sc.rec_sout);
    /* The first 64 samples are silent: 32 collected, 32 in the engine. */
    EXPECT_TRUE(std::all_of(sc.rec_sout.begin(), sc.rec_sout.begin() + 64, [](int16_t v) { return v == 0; }));
    EXPECT_EQ(log(), "");
  }
}

// Priority events at reads 5 and 40 must re-initialise the engine without dropping the samples
// already gathered for the current block.
TEST_F(ChannelThread, PriorityEventReinitialisesAndKeepsTheBlockFill) {
  cfg_.read_pairs = 7;
  cfg_.seconds = 0.4;
  add_fault(5, SIM_FAULT_PRIORITY, 1); /* with POLLIN: nothing is read that cycle */
  add_fault(40, SIM_FAULT_PRIORITY, 0);
  run_channel();
  const SimChannel& sc = sim_->channels[0];
  ASSERT_TRUE(sc.done.load()) << log();
  ASSERT_EQ(sc.priority_at.size(), 2u);
  // Both events land before the samples of the read at which they are raised: (5-1)*7 = 28 and
  // (40-1)*7 = 273 samples.
  EXPECT_EQ(sc.priority_at[0], 4 * 7);
  EXPECT_EQ(sc.priority_at[1], 39 * 7);
  EXPECT_EQ(sc.answered, sc.produced);
  // The recorded event counts become re-initialisation points. Since 28 and 273 are not multiples
  // of 32, both fall inside a block, which checks that the fill is kept.
  Reference ref = run_reference(engine_config(), sc.rec_rin, sc.rec_sin, sc.priority_at, {});
  ASSERT_EQ(ref.status, 0u);
  EXPECT_TRUE(ref.sout == sc.rec_sout);
  /* Without the re-initialisations the output differs. */
  Reference plain = run_reference(engine_config(), sc.rec_rin, sc.rec_sin, {}, {});
  // Shows that the re-initialisations change the audio, so the match above is not trivial.
  EXPECT_FALSE(plain.sout == sc.rec_sout);
}

// Settings go to the module once before any read, then the six statistics follow after every 50
// reads.
TEST_F(ChannelThread, SettingsThenStatisticsEveryFiftyReads) {
  SvcChannel& ch = ctx_->channel_records[0];
  ch.tail_length = 96;
  ch.default_erl = -6;
  ch.anr_enable = 1;
  ch.anr_ratio = 18;
  ch.anr_segregation = 7;
  cfg_.read_pairs = 160;
  // At 8000 samples a second, 120 * 160 / 8000 s gives exactly 120 reads of 160 pairs.
  cfg_.seconds = 120 * 160 / 8000.0;
  run_channel();
  const SimChannel& sc = sim_->channels[0];
  ASSERT_TRUE(sc.done.load()) << log();
  ASSERT_EQ(sc.reads, 120u);
  // 6 settings, plus 6 statistics after read 50 and after read 100; read 150 is never reached.
  ASSERT_EQ(sc.ioctls.size(), 18u);
  const unsigned long settings[6] = {KELVRA_IOC_TAIL_LENGTH, KELVRA_IOC_TAIL_OFFSET, KELVRA_IOC_DEFAULT_ERL,
                                     KELVRA_IOC_ANR_ENABLE,  KELVRA_IOC_ANR_RATIO,   KELVRA_IOC_ANR_SEGREGATION};
  // The tail offset is not set on the channel record and goes out as 0.
  const int32_t values[6] = {96, 0, -6, 1, 18, 7};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(sc.ioctls[static_cast<size_t>(i)].request, settings[i]) << i;
    EXPECT_EQ(sc.ioctls[static_cast<size_t>(i)].value, values[i]) << i;
    EXPECT_EQ(sc.ioctls[static_cast<size_t>(i)].at_read, 0u);
  }
  // Statistics are snapshot after 8000 and 16000 samples, the counts at which the service reports
  // them.
  Reference ref = run_reference(engine_config(), sc.rec_rin, sc.rec_sin, {}, {50 * 160, 100 * 160});
  ASSERT_EQ(ref.status, 0u);
  ASSERT_EQ(ref.stats.size(), 2u);
  const unsigned long stats[6] = {KELVRA_IOC_FAR_LEVEL,   KELVRA_IOC_NEAR_LEVEL,    KELVRA_IOC_FAR_AVERAGE,
                                  KELVRA_IOC_NEAR_AVERAGE, KELVRA_IOC_AVG_PROC_TIME, KELVRA_IOC_MAX_PROC_TIME};
  for (int round = 0; round < 2; round++) {
    const EcChannelStats& want = ref.stats[static_cast<size_t>(round)];
    const int32_t levels[4] = {want.FarLevel, want.NearLevel, want.FarAverage, want.NearAverage};
    for (int i = 0; i < 6; i++) {
      // Statistics of round r start at index 6 + 6r. For example, the average processing time of
      // round 1 is index 16.
      const SimIoctl& io = sc.ioctls[static_cast<size_t>(6 + 6 * round + i)];
      EXPECT_EQ(io.request, stats[i]) << round << " " << i;
      EXPECT_EQ(io.at_read, 50u * static_cast<unsigned>(round + 1));
      // Only the four levels are compared with the reference. Processing times come from the live
      // run and are only checked for order below.
      if (i < 4) {
        EXPECT_EQ(io.value, levels[i]) << round << " " << i;
      }
    }
    const SimIoctl& avg = sc.ioctls[static_cast<size_t>(6 + 6 * round + 4)];
    const SimIoctl& max = sc.ioctls[static_cast<size_t>(6 + 6 * round + 5)];
    EXPECT_GE(avg.value, 0);
    EXPECT_LE(avg.value, max.value);
  }
}

TEST_F(ChannelThread, DeviceFaultsAreReported) {
  // Each case injects a single fault at index at, then checks the log text, whether the channel
  // ran to the end, and what happened on the device.
  struct Case {
    const char* name;
    int at;
    SimFaultKind kind;
    int arg;
    const char* message; /* "" when none */
    bool continues;      /* the channel carries on to the end of the audio */
  } cases[] = {
      {"read of 6 bytes", 3, SIM_FAULT_SHORT_READ, 6, "3|ERROR:  read buffer should be aligned on 4 bytes (6, chan 0)!!\n",
       false},
      {"read of 0 bytes", 3, SIM_FAULT_SHORT_READ, 0, "3|ERROR:  read buffer should be aligned on 4 bytes (0, chan 0)!!\n",
       false},
      {"read error", 4, SIM_FAULT_READ_ERROR, EIO,
       "3|ERROR:  read failure (errno 5 - Input/output error)\n  Terminating channel 0...\n", false},
      {"interrupted read", 4, SIM_FAULT_READ_ERROR, EINTR, "", false},
      {"would block", 4, SIM_FAULT_READ_ERROR, EAGAIN, "", true},
      {"device error", 2, SIM_FAULT_POLL_ERROR, POLLERR, "3|ERROR:  device /sim-dev/kelvra0 failed (poll events 0x8)\n",
       false},
      {"device hang-up", 2, SIM_FAULT_POLL_ERROR, POLLHUP, "failed (poll events 0x10)", false},
      {"write error", 2, SIM_FAULT_WRITE_ERROR, EIO,
       "3|ERROR:  writing to kernel space file /sim-dev/kelvra0 (errno 5 - Input/output error) on channel 0\n", true},
      {"interrupted write", 2, SIM_FAULT_WRITE_ERROR, EINTR,
       "3|ERROR:  writing to kernel space file /sim-dev/kelvra0 (errno 4 - Interrupted system call) on channel 0\n",
       false},
      {"short write, the rest taken next", 2, SIM_FAULT_SHORT_WRITE, 6, "", true},
      {"open failure", 0, SIM_FAULT_OPEN_FAIL, ENODEV,
       "3|ERROR:  could not open handle to device /sim-dev/kelvra0 (kelvra module not loaded?)\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Configuration and module are rebuilt per case so that only this case's single fault is
    // active.
    sim_ = std::make_unique<SimModule>();
    sim_default_config(&cfg_);
    cfg_.realtime = 0;
    cfg_.seconds = 0.2;
    cfg_.read_pairs = 16;
    cfg_.record = 1;
    cfg_.dev_dir = "/sim-dev";
    cfg_.fault_count = 0;
    add_fault(c.at, c.kind, c.arg);
    svc_shutdown.store(0);
    ctx_->channel_records[0].thread_done.store(0);
    // The log is emptied so that text holds only this case's messages.
    ASSERT_EQ(ftruncate(g_log_fd, 0), 0);
    run_channel(0, 10000);
    const SimChannel& sc = sim_->channels[0];
    const std::string text = log();
    // An empty message means the fault must pass without any log output.
    if (c.message[0] != '\0') {
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, "");
    }
    EXPECT_EQ(sc.done.load() != 0, c.continues);
    // After a failed open no ioctl reaches the module. Otherwise the device is closed, and the
    // ioctl count is 6 settings plus 6 per 50 reads, for example 18 after 100 reads.
    if (c.kind == SIM_FAULT_OPEN_FAIL) {
      EXPECT_TRUE(sc.ioctls.empty());
    } else {
      EXPECT_EQ(sc.closed.load(), 1);
      EXPECT_EQ(sc.ioctls.size(), 6u + 6u * (sc.reads / 50u));
    }
    /* Reports of write failures are rate-limited: one failure, one line. */
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 2);
  }
}

// A module that takes each write only in part (odd byte counts too): the
// rest of the block follows, so Sout stays whole and in step with Sin.
TEST_F(ChannelThread, WritesTakenInPartAreCompleted) {
  // Limits of 5 and 1 bytes split a 16-bit sample across writes, and 6 bytes splits a block.
  for (int limit : {6, 5, 1}) {
    SCOPED_TRACE(limit);
    cfg_.read_pairs = 45;
    cfg_.seconds = 0.25;
    cfg_.write_limit = limit;
    sim_ = std::make_unique<SimModule>();
    svc_shutdown.store(0);
    ctx_->channel_records[0].thread_done.store(0);
    run_channel();
    const SimChannel& sc = sim_->channels[0];
    ASSERT_TRUE(sc.done.load()) << log();
    // The device is opened blocking, so a module that takes only part of a write holds the thread
    // until the rest goes.
    EXPECT_EQ(sc.open_flags & O_NONBLOCK, 0); /* a full module makes the write wait */
    EXPECT_EQ(sc.answered, sc.consumed);
    // Ensures the limit really caused partial writes, so the Sout comparison covers them.
    EXPECT_GT(sc.short_writes, 0u);
    Reference ref = run_reference(engine_config(), sc.rec_rin, sc.rec_sin, {}, {});
    ASSERT_EQ(ref.status, 0u);
    EXPECT_TRUE(ref.sout == sc.rec_sout);
    EXPECT_EQ(log(), "");
  }
}

// Failures are reported one by one; a run of them, one every block, is
// reported once a second with a count of the failures left out.
TEST_F(ChannelThread, WriteFailuresAreReportedAndRunsOfThemCounted) {
  cfg_.read_pairs = 16;
  cfg_.seconds = 0.2; /* 100 reads */
  // Three lone failures at writes 3, 6 and 9, then a run of 26 from write 20 to 45: 29 in all.
  for (int w : {3, 6, 9}) add_fault(w, SIM_FAULT_WRITE_ERROR, EIO);
  for (int w = 20; w <= 45; w++) add_fault(w, SIM_FAULT_WRITE_ERROR, EIO);
  run_channel();
  const SimChannel& sc = sim_->channels[0];
  EXPECT_TRUE(sc.done.load());
  EXPECT_EQ(sc.write_errors, 29u);
  // A failed write still counts as the answer to its read.
  EXPECT_EQ(sc.writes, sc.reads);
  const std::string one = "3|ERROR:  writing to kernel space file /sim-dev/kelvra0 (errno 5 - Input/output error) on channel 0\n";
  const std::string text = log();
  // Each of the three lone failures gives one line. The run gives its first failure as a line,
  // then a summary of the other 25.
  EXPECT_EQ(text, one + one + one + one +
                      "3|ERROR:  25 more failed writes to kernel space file /sim-dev/kelvra0 (their Sout samples "
                      "dropped) on channel 0\n");
}

TEST_F(ChannelThread, MissingNodeIsMadeFromProcDevices) {
  // The entry for 244 sits after 300 leading bytes on one line. The following line must still be
  // read as its own entry, giving 245.
  static const std::string long_first =
      "Character devices:\n" + std::string(300, 'x') + " 244 kelvra\n245 kelvra\n";
  struct Case {
    const char* name;
    const char* devices;
    // Only the character-devices section counts. The name must match exactly, after a decimal
    // number, with trailing blanks allowed.
    int major; /* -1: no node is made */
  } cases[] = {
      {"listed", "Character devices:\n  1 mem\n  4 /dev/vc/0\n240 kelvra\n\nBlock devices:\n  7 loop\n", 240},
      {"block section only", "Character devices:\n  1 mem\n\nBlock devices:\n241 kelvra\n", -1},
      {"longer name", "Character devices:\n242 kelvrax\n243 xkelvra\n", -1},
      {"trailing blanks", "Character devices:\n246 kelvra  \t\n", 246},
      {"no number", "Character devices:\n kelvra\nx247 kelvra\n", -1},
      {"after a long line", long_first.c_str(), 245},
      {"no file", nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.devices)
      write_file(proc_, c.devices);
    else
      unlink(proc_.c_str());
    // The major number is checked directly first, then through the channel thread making the
    // missing node.
    EXPECT_EQ(svc_find_major(proc_.c_str(), "kelvra"), c.major);

    sim_ = std::make_unique<SimModule>();
    // Bit 3 marks channel 3's node as missing, so the node made must have minor 3 and the major
    // read from the file.
    cfg_.missing_nodes = 1u << 3;
    cfg_.seconds = 0.05;
    svc_shutdown.store(0);
    ctx_->channel_records[3].thread_done.store(0);
    ASSERT_EQ(ftruncate(g_log_fd, 0), 0);
    run_channel(3, 10000);
    const SimChannel& sc = sim_->channels[3];
    if (c.major >= 0) {
      EXPECT_EQ(sc.node_exists, 1);
      EXPECT_EQ(sc.node_major, static_cast<unsigned>(c.major));
      EXPECT_EQ(sc.node_minor, 3u);
      EXPECT_EQ(sc.opened.load(), 1);
      EXPECT_TRUE(sc.done.load());
    } else {
      EXPECT_EQ(sc.node_exists, 0);
      // With no major found, no node is made and the open fails with the usual message.
      EXPECT_EQ(log(), "3|ERROR:  could not open handle to device /sim-dev/kelvra3 (kelvra module not loaded?)\n");
    }
  }
}

// A priority event at read 3 re-initialises the engine, so two diagnostic files are written.
// Together they must hold exactly the engine's diagnostic bytes.
TEST_F(ChannelThread, DiagnosticFilesHoldTheEngineRecords) {
  svc_diag_mode.store(1);
  cfg_.read_pairs = 160;
  cfg_.seconds = 0.3;
  add_fault(3, SIM_FAULT_PRIORITY, 0);
  run_channel();
  const SimChannel& sc = sim_->channels[0];
  ASSERT_TRUE(sc.done.load()) << log();
  /* Two files: one before the re-initialisation, one after (with a numbered
   * suffix when made in the same second). */
  std::vector<std::string> names;
  if (DIR* d = opendir(diag_dir_.c_str())) {
    while (struct dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u) << ::testing::PrintToString(names) << log();
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    // The name layout is kelvra_diag_chan0_ (18 bytes) + YYYYMMDD at 18-25, '_' at 26, HH then 'h'
    // at 29, MM then 'm' at 32, SS then 's' at 35. ".sec" brings the minimum length to 40.
    EXPECT_EQ(n.rfind("kelvra_diag_chan0_", 0), 0u);
    /* kelvra_diag_chan0_YYYYMMDD_HHhMMmSSs[_N].sec */
    ASSERT_GE(n.size(), 40u);
    EXPECT_EQ(n[26], '_');
    EXPECT_EQ(n[29], 'h');
    EXPECT_EQ(n[32], 'm');
    EXPECT_EQ(n[35], 's');
    struct stat st;
    ASSERT_EQ(stat((diag_dir_ + "/" + n).c_str(), &st), 0);
    // Files are made readable by owner and group only.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  Reference ref = run_reference(engine_config(), sc.rec_rin, sc.rec_sin, sc.priority_at, {});
  ASSERT_EQ(ref.status, 0u);
  std::string both;
  /* The suffixed name sorts after the first when both are of one second. */
  std::string a = read_file(diag_dir_ + "/" + names[0]), b = read_file(diag_dir_ + "/" + names[1]);
  const std::string want(ref.diag.begin(), ref.diag.end());
  // Either order of the two files is accepted, since sorting by name may not match creation order.
  EXPECT_TRUE(a + b == want || b + a == want);
  // Both files hold records, so the re-initialisation really split the output.
  EXPECT_FALSE(a.empty());
  EXPECT_FALSE(b.empty());
}

// 20 samples never fill a 32-sample block, so no records are written and the opened file must be
// gone afterwards.
TEST_F(ChannelThread, EmptyDiagnosticFileIsRemoved) {
  svc_diag_mode.store(1);
  cfg_.seconds = 20.0 / 8000.0; /* fewer samples than one block */
  run_channel();
  ASSERT_TRUE(sim_->channels[0].done.load()) << log();
  DIR* d = opendir(diag_dir_.c_str());
  ASSERT_NE(d, nullptr);
  int files = 0;
  while (struct dirent* e = readdir(d)) files += e->d_name[0] != '.';
  closedir(d);
  EXPECT_EQ(files, 0);
}

TEST_F(ChannelThread, FailedInitialisationDumpsTheConfigurationOnTheConsole) {
  // Daemon mode is off, so the error report goes to standard output, which is captured in a file
  // below.
  svc_daemon_mode.store(0);
  // A tail length of 0 makes engine initialisation fail with the status shown in the expected
  // text.
  ctx_->channel_records[0].tail_length = 0; /* as a channel line before any taillength */
  ctx_->channel_records[0].default_erl = 0;
  const std::string out_path = dir_ + "/stdout";
  // Buffered output is flushed before each switch of descriptor 1, so no text lands in the wrong
  // place.
  fflush(stdout);
  int saved = dup(1);
  int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(out, 1);
  close(out);
  run_channel();
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  EXPECT_EQ(read_file(out_path),
            "ERROR - KelvraApiEcChannelInitialize: 0x0b001001\n"
            "Configuration:\n"
            "  EC mode (ACTIVE) - NLP (ON) - SoutANR (OFF) - RinANR (OFF) - AEC (OFF) - CN (ON)\n"
            "  Default ERL (0 dB) - SoutANR ratio (12 dB) - SoutANR segregation (18) - Diag mode (OFF)\n"
            "  RinANR ratio (12 dB) - RinANR segregation (18)\n"
            "Channel 0 exiting due to initialization error(s)...\n");
  // Initialisation fails before the device is opened.
  EXPECT_EQ(sim_->channels[0].opened.load(), 0);
}

// By the table, the engine's ANR flag is set only for anr_enable 1. Ratios 6, 12, 18 and 24 give 1
// to 4, and 7 gives 2. Diagnostic mode 1 gives 2.
TEST(ChannelConfig, EngineConfigurationFromTheChannelRecord) {
  struct Case {
    int32_t anr_enable, anr_ratio, diag;
    int32_t want_enable, want_ratio, want_diag;
  } cases[] = {{0, 6, 0, 0, 1, 0},  {1, 12, 0, 1, 2, 0}, {1, 18, 1, 1, 3, 2},
               {0, 24, 0, 0, 4, 0}, {2, 7, 0, 0, 2, 0}};
  for (const Case& c : cases) {
    SvcChannel ch{};
    svc_channel_defaults(&ch);
    ch.anr_enable = c.anr_enable;
    ch.anr_ratio = c.anr_ratio;
    ch.tail_length = 112;
    ch.default_erl = -3;
    EcChannelConfig cfg;
    svc_build_engine_config(&ch, c.diag, &cfg);
    const EcChannelConfig want = {1, 1, 0, c.want_enable, c.want_ratio, 18, 0, 2, 18, -3, 6, 1, 112,
                                  0, 32, c.want_diag, 1, 1, 12, 12, 0, 0, 0, 0, 0, 1};
    // Every byte is compared, so fields the test does not set must equal the listed values as
    // well.
    EXPECT_EQ(memcmp(&cfg, &want, sizeof cfg), 0) << c.anr_ratio;
  }
}

}  // namespace
