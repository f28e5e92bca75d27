/* The simulated module on its own (echo path, pacing, WAV files, fault
 * scripts) and the kelvrad-sim program end to end. */
#include <gtest/gtest.h>
#include <math.h>

#include <memory>

#include "tests/service/svc_test_util.h"

using namespace svctest;

namespace {

/* Pulls every block of a channel through the device operations. */
void drain_channel(SimModule* sim, int c, std::vector<int16_t>* rin, std::vector<int16_t>* sin) {
  const SvcDeviceOps& ops = sim->ops;
  char path[64];
  snprintf(path, sizeof path, "%s/kelvra%d", sim->cfg.dev_dir, c);
  int fd = ops.open(ops.user, path, O_RDWR);
  ASSERT_GE(fd, 0);
  uint8_t buf[SVC_READ_BYTES];
  for (;;) {
    struct pollfd p = {fd, POLLIN | POLLPRI, 0};
    if (ops.poll(ops.user, &p, 100) == 0) break;
    ssize_t got = ops.read(ops.user, fd, buf, sizeof buf);
    ASSERT_GT(got, 0);
    for (ssize_t k = 0; k < got / 4; k++) {
      int16_t r, s;
      memcpy(&r, buf + 2 * k, 2);
      memcpy(&s, buf + SVC_SIN_OFFSET + 2 * k, 2);
      rin->push_back(r);
      sin->push_back(s);
    }
    std::vector<int16_t> zeros(static_cast<size_t>(got / 4), 0);
    ASSERT_EQ(ops.write(ops.user, fd, zeros.data(), zeros.size() * 2), static_cast<ssize_t>(zeros.size() * 2));
  }
  ops.close(ops.user, fd);
}

double energy(const std::vector<int16_t>& v, size_t from, size_t to) {
  double e = 0;
  for (size_t i = from; i < to && i < v.size(); i++) e += static_cast<double>(v[i]) * v[i];
  return e;
}

TEST(SimModule, EchoPathHasTheChosenLossAndDelay) {
  for (double erl : {6.0, 12.0, 24.0}) {
    SCOPED_TRACE(erl);
    auto sim = std::make_unique<SimModule>();
    SimConfig cfg;
    sim_default_config(&cfg);
    cfg.realtime = 0;
    cfg.seconds = 4;
    cfg.erl_db = erl;
    cfg.delay_ms = 10;
    cfg.noise_db = -90;
    ASSERT_TRUE(sim_init(sim.get(), &cfg));
    std::vector<int16_t> rin, sin;
    drain_channel(sim.get(), 0, &rin, &sin);
    ASSERT_EQ(rin.size(), 32000u);
    /* Loss of the whole run within 1.5 dB of the chosen ERL. */
    const double measured = 10 * log10(energy(rin, 0, rin.size()) / energy(sin, 0, sin.size()));
    EXPECT_NEAR(measured, erl, 1.5);
    /* Nothing of the echo arrives before the bulk delay (80 samples). */
    size_t first_rin = 0;
    while (first_rin < rin.size() && rin[first_rin] == 0) first_rin++;
    EXPECT_LT(energy(sin, 0, first_rin + 80), 64.0 * (first_rin + 80));
    EXPECT_GT(energy(sin, first_rin + 80, first_rin + 2000), 0.0);
  }
}

TEST(SimModule, ToneWithPhaseReversalsAndDoubleTalk) {
  auto sim = std::make_unique<SimModule>();
  SimConfig cfg;
  sim_default_config(&cfg);
  cfg.realtime = 0;
  cfg.seconds = 1;
  cfg.tone = 1;
  ASSERT_TRUE(sim_init(sim.get(), &cfg));
  std::vector<int16_t> rin, sin;
  drain_channel(sim.get(), 0, &rin, &sin);
  ASSERT_EQ(rin.size(), 8000u);
  /* Correlation with a 2100 Hz reference over each 450 ms segment: strong,
   * and of opposite sign in consecutive segments. */
  auto corr = [&](size_t from, size_t to) {
    double c = 0, e = 0;
    for (size_t i = from; i < to; i++) {
      const double ref = ::sin(2 * M_PI * 2100.0 * static_cast<double>(i) / 8000.0);
      c += rin[i] * ref;
      e += static_cast<double>(rin[i]) * rin[i];
    }
    return c / sqrt(e * static_cast<double>(to - from) / 2);
  };
  const double a = corr(0, 3600), b = corr(3600, 7200);
  EXPECT_GT(fabs(a), 0.99);
  EXPECT_GT(fabs(b), 0.99);
  EXPECT_LT(a * b, 0);

  /* Near-end speech raises Sin well above the echo alone. */
  double e[2];
  for (int dt = 0; dt < 2; dt++) {
    auto s2 = std::make_unique<SimModule>();
    sim_default_config(&cfg);
    cfg.realtime = 0;
    cfg.seconds = 3;
    cfg.double_talk = dt;
    ASSERT_TRUE(sim_init(s2.get(), &cfg));
    std::vector<int16_t> r2, s2in;
    drain_channel(s2.get(), 0, &r2, &s2in);
    e[dt] = energy(s2in, 0, s2in.size());
  }
  EXPECT_GT(e[1], 4 * e[0]);
}

TEST(SimModule, RealTimePacingDeliversEightThousandPairsASecond) {
  auto sim = std::make_unique<SimModule>();
  SimConfig cfg;
  sim_default_config(&cfg);
  cfg.seconds = 0.3;
  ASSERT_TRUE(sim_init(sim.get(), &cfg));
  std::vector<int16_t> rin, sin;
  const int64_t t0 = now_ms();
  drain_channel(sim.get(), 0, &rin, &sin);
  const int64_t took = now_ms() - t0;
  EXPECT_EQ(rin.size(), 2400u);
  EXPECT_GE(took, 290);
  EXPECT_EQ(sim->channels[0].overruns, 0u);
}

TEST(SimModule, WavFilesRoundTripAndBadOnesAreRefused) {
  const std::string dir = make_temp_dir();
  std::vector<int16_t> samples(1000);
  for (size_t i = 0; i < samples.size(); i++) samples[i] = static_cast<int16_t>(i * 37 - 16000);
  const std::string path = dir + "/a.wav";
  ASSERT_TRUE(sim_write_wav(path.c_str(), samples.data(), samples.size(), 1));
  std::vector<int16_t> back;
  ASSERT_TRUE(sim_read_wav(path.c_str(), &back));
  EXPECT_EQ(back, samples);

  std::string wav = read_file(path);
  struct Case {
    const char* name;
    size_t offset;
    char byte;
  } bad[] = {{"not RIFF", 0, 'X'}, {"stereo", 22, 2}, {"not 16 bit", 34, 8}, {"not 8 kHz", 25, 0x7d}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    std::string b = wav;
    b[c.offset] = c.byte;
    write_file(dir + "/b.wav", b);
    EXPECT_FALSE(sim_read_wav((dir + "/b.wav").c_str(), &back));
  }
  write_file(dir + "/c.wav", wav.substr(0, 30));
  EXPECT_FALSE(sim_read_wav((dir + "/c.wav").c_str(), &back));
  remove_tree(dir);
}

TEST(SimModule, FaultScriptsParse) {
  struct Case {
    const char* text;
    bool ok;
    SimFault f;
  } cases[] = {
      {"0:10:read-error", true, {0, 10, SIM_FAULT_READ_ERROR, EIO}},
      {"3:2:short-read:6", true, {3, 2, SIM_FAULT_SHORT_READ, 6}},
      {"15:7:prio:1", true, {15, 7, SIM_FAULT_PRIORITY, 1}},
      {"1:0:open-fail", true, {1, 0, SIM_FAULT_OPEN_FAIL, ENODEV}},
      {"2:5:poll-error", true, {2, 5, SIM_FAULT_POLL_ERROR, POLLERR}},
      {"16:1:prio", false, {}},
      {"0:1:explode", false, {}},
      {"x", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SimFault f{};
    ASSERT_EQ(sim_parse_fault(c.text, &f), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(f.channel, c.f.channel);
    EXPECT_EQ(f.at, c.f.at);
    EXPECT_EQ(f.kind, c.f.kind);
    EXPECT_EQ(f.arg, c.f.arg);
  }
}

/* A short read hands out at most the block asked for, and never a negative
 * count, whatever the script's byte count says. */
TEST(SimModule, ShortReadsStayInsideTheBlock) {
  struct Case {
    int arg;
    ssize_t want;
  } cases[] = {{6, 6}, {0, 0}, {SVC_READ_BYTES + 360, SVC_READ_BYTES}, {-4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    auto sim = std::make_unique<SimModule>();
    SimConfig cfg;
    sim_default_config(&cfg);
    cfg.realtime = 0;
    cfg.seconds = 1;
    cfg.faults[0] = SimFault{0, 1, SIM_FAULT_SHORT_READ, c.arg};
    cfg.fault_count = 1;
    ASSERT_TRUE(sim_init(sim.get(), &cfg));
    const SvcDeviceOps& ops = sim->ops;
    char path[64];
    snprintf(path, sizeof path, "%s/kelvra0", sim->cfg.dev_dir);
    const int fd = ops.open(ops.user, path, O_RDWR);
    ASSERT_GE(fd, 0);
    struct pollfd p = {fd, POLLIN, 0};
    ASSERT_EQ(ops.poll(ops.user, &p, 100), 1);
    uint8_t buf[SVC_READ_BYTES];
    EXPECT_EQ(ops.read(ops.user, fd, buf, sizeof buf), c.want);
  }
}

struct Program {
  int status;
  std::string out;
};

Program run_sim(const std::vector<std::string>& args, const std::string& dir) {
  const std::string out_path = dir + "/out";
  unlink(out_path.c_str());
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int n = open("/dev/null", O_RDONLY);
    dup2(n, 0);
    dup2(o, 1);
    dup2(o, 2);
    std::vector<std::string> a = args;
    a.insert(a.begin(), built_program("kelvrad-sim"));
    std::vector<char*> argv;
    for (std::string& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(126);
  }
  Program p;
  p.status = wait_exit(pid, 120000);
  p.out = read_file(out_path);
  return p;
}

class SimProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(built_program("kelvrad-sim").c_str(), X_OK) != 0) GTEST_SKIP() << "kelvrad-sim not built";
    dir_ = make_temp_dir();
  }
  void TearDown() override { remove_tree(dir_); }
  std::string dir_;
};

TEST_F(SimProgram, SixteenChannelsReportTheirEchoReduction) {
  Program p = run_sim({"--fast", "--seconds", "4", "--", "-x", "-c", "16"}, dir_);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find("caught signal SIGUSR1, exiting..\n"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: fast pace, ERL 12 dB, echo delay 20 ms\n"), std::string::npos) << p.out;
  for (int c = 0; c < 16; c++) {
    const std::string head = "  channel " + std::to_string(c) + ": 4.00 s of audio, 200 reads, echo reduction ";
    const size_t at = p.out.find(head);
    ASSERT_NE(at, std::string::npos) << p.out;
    const std::string rest = p.out.substr(at + head.size(), p.out.find('\n', at) - at - head.size());
    EXPECT_NE(rest.find(" dB, overruns 0"), std::string::npos) << rest;
  }
  EXPECT_EQ(p.out.find("ERROR"), std::string::npos) << p.out;
}

TEST_F(SimProgram, WavInputAndOutput) {
  std::vector<int16_t> far(4000);
  for (size_t i = 0; i < far.size(); i++) far[i] = static_cast<int16_t>(8000 * sin(0.3 * static_cast<double>(i)));
  const std::string in = dir_ + "/far.wav";
  ASSERT_TRUE(sim_write_wav(in.c_str(), far.data(), far.size(), 1));
  Program p = run_sim({"--fast", "--seconds", "0.5", "--rin-wav", in, "--wav", dir_ + "/rec", "--", "-x", "-c", "1"},
                      dir_);
  EXPECT_EQ(p.status, 0) << p.out;
  const std::string wav = read_file(dir_ + "/rec_chan0.wav");
  ASSERT_EQ(wav.size(), 44u + 4000u * 3u * 2u);
  EXPECT_EQ(wav[22], 3); /* Rin, Sin, Sout */
  for (size_t i = 0; i < far.size(); i++) {
    int16_t v;
    memcpy(&v, wav.data() + 44 + 6 * i, 2);
    ASSERT_EQ(v, far[i]) << i;
  }
}

TEST_F(SimProgram, ScriptedFaultAndBadOptions) {
  Program p = run_sim({"--fast", "--seconds", "1", "--fault", "0:10:read-error", "--", "-x", "-c", "2"}, dir_);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find("\nERROR:  read failure (errno 5 - Input/output error)\n  Terminating channel 0...\n"),
            std::string::npos)
      << p.out;
  EXPECT_NE(p.out.find("  channel 0: 0.18 s of audio, 9 reads"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("  channel 1: 1.00 s of audio, 50 reads"), std::string::npos) << p.out;

  Program bad = run_sim({"--erl", "loud", "--", "-x"}, dir_);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.out.find("--erl needs a number"), std::string::npos) << bad.out;
  /* A read size past int is the largest one, not whatever the conversion makes of it. */
  Program big = run_sim({"--fast", "--seconds", "0.1", "--read-pairs", "1e12", "--", "-x", "-c", "1"}, dir_);
  EXPECT_EQ(big.status, 0) << big.out;
  EXPECT_NE(big.out.find("  channel 0: 0.10 s of audio, 5 reads"), std::string::npos) << big.out;
  Program seed = run_sim({"--seed", "-1", "--", "-x"}, dir_);
  EXPECT_EQ(seed.status, 2);
  EXPECT_NE(seed.out.find("--seed out of range"), std::string::npos) << seed.out;
  Program unknown = run_sim({"--bogus"}, dir_);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.out.find("Usage: kelvrad-sim"), std::string::npos);
}

}  // namespace
