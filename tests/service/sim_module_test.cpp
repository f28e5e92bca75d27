/* The simulated module on its own (echo path, pacing, WAV files, fault
 * scripts) and the kelvrad-sim program end to end. */
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <cmath>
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
      {"1:3:stall:-5", true, {1, 3, SIM_FAULT_STALL, -5}},
      {"16:1:prio", false, {}},
      {"0:1:explode", false, {}},
      {"x", false, {}},
      {"0:1.5:prio", false, {}},
      {"0:1:prio:2x", false, {}},
      {"0:1:prio:1:2", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SimFault f{};
    ASSERT_EQ(sim_parse_fault(c.text, &f) == SIM_FAULT_PARSE_OK, c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(f.channel, c.f.channel);
    EXPECT_EQ(f.at, c.f.at);
    EXPECT_EQ(f.kind, c.f.kind);
    EXPECT_EQ(f.arg, c.f.arg);
  }
  /* An unknown kind is told apart from a malformed script. */
  SimFault f{};
  EXPECT_EQ(sim_parse_fault("0:1:explode", &f), SIM_FAULT_PARSE_UNKNOWN_KIND);
  EXPECT_EQ(sim_parse_fault("0:x:prio", &f), SIM_FAULT_PARSE_MALFORMED);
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

/* The figure of channel c in a report, from "echo reduction " to the comma. */
std::string echo_figure(const std::string& out, int c) {
  const size_t line = out.find("  channel " + std::to_string(c) + ": ");
  if (line == std::string::npos) return "";
  const size_t at = out.find("echo reduction ", line);
  const size_t end = out.find(", overruns", at);
  return at == std::string::npos || end == std::string::npos ? "" : out.substr(at, end - at);
}

/* The number after `lead` in text; NaN when absent. */
double number_after(const std::string& text, const std::string& lead) {
  const size_t at = text.find(lead);
  return at == std::string::npos ? NAN : atof(text.c_str() + at + lead.size());
}

TEST_F(SimProgram, SixteenChannelsReportTheirEchoReduction) {
  /* No -x: the simulator runs the service in console mode by itself. */
  Program p = run_sim({"--fast", "--seconds", "4", "--", "-c", "16"}, dir_);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: 4 s of audio per channel, fast pace, 160 sample pairs per read, seed 1\n"
                       "  far end: speech-like bursts at -20 dBFS; echo: ERL 12 dB, delay 20 ms, decay 4 ms; line "
                       "noise -66 dBFS\n"),
            std::string::npos)
      << p.out;
  EXPECT_NE(p.out.find("Hit <enter> to terminate..\n"), std::string::npos) << p.out;
  /* The end of the audio is the simulator's doing, not a fault. */
  EXPECT_EQ(p.out.find("caught signal"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: end of the simulated audio: stopping the service.\n"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: fast pace, ERL 12 dB, echo delay 20 ms\n"), std::string::npos) << p.out;
  for (int c = 0; c < 16; c++) {
    const std::string head = "  channel " + std::to_string(c) + ": 4.00 s of audio, 200 reads, echo reduction ";
    ASSERT_NE(p.out.find(head), std::string::npos) << p.out;
    const std::string fig = echo_figure(p.out, c);
    /* The line noise (-66 dBFS) is about 34 dB under this echo: no more can be seen. */
    const double db = number_after(fig, "at least ");
    EXPECT_GT(db, 25.0) << fig;
    EXPECT_LT(db, 40.0) << fig;
  }
  EXPECT_EQ(p.out.find("ERROR"), std::string::npos) << p.out;
}

// The echo figure only claims what the run can show: nothing within the
// first second, nothing where the echo is buried in noise (noise reduction
// on or off), and for a tone no more than the echo stands above the line
// noise (comfort noise fills the muted tone a few dB above the line noise:
// every frame carries the tone, so the floor never sees the noise alone).
TEST_F(SimProgram, EchoFigureIsMeasuredOnlyWhereTheEchoCanBeSeen) {
  const std::string nr = dir_ + "/anr.conf";
  write_file(nr, "taillength=64\nanr=yes\nchannel=1\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string expect; /* start of the figure */
    double lo, hi;      /* range of its number; NaN: none */
  } cases[] = {
      {"short run", {"--seconds", "0.3"}, "echo reduction n/a (run too short", NAN, NAN},
      {"tone", {"--seconds", "3", "--tone"}, "echo reduction ", 25.0, 45.0},
      {"far end too quiet", {"--seconds", "3", "--far-db", "-70"}, "echo reduction n/a (too little echo", NAN, NAN},
      {"noise over the echo, noise reduction on",
       {"--seconds", "3", "--noise-db", "-40", "--", "-f", nr},
       "echo reduction n/a (too little echo",
       NAN,
       NAN},
      {"noise reduction on", {"--seconds", "4", "--", "-f", nr}, "echo reduction at least ", 25.0, 40.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--fast"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (std::find(args.begin(), args.end(), "--") == args.end()) args.push_back("--");
    args.insert(args.end(), {"-c", "1"});
    Program p = run_sim(args, dir_);
    EXPECT_EQ(p.status, 0) << p.out;
    const std::string fig = echo_figure(p.out, 0);
    EXPECT_EQ(fig.rfind(c.expect, 0), 0u) << fig;
    if (!std::isnan(c.lo)) {
      const double db = number_after(fig, c.expect);
      EXPECT_GE(db, c.lo) << fig;
      EXPECT_LE(db, c.hi) << fig;
    }
  }
}

TEST_F(SimProgram, ChannelThatDoesNotStartFailsTheRun) {
  const std::string conf = dir_ + "/tail0.conf";
  write_file(conf, "channel=1\ntaillength=64\nchannel=2\n"); /* channel 1 keeps a tail of 0 */
  Program p = run_sim({"--fast", "--seconds", "1", "--", "-c", "2", "-f", conf}, dir_);
  EXPECT_EQ(p.status, 1) << p.out;
  EXPECT_NE(p.out.find("  channel 0: did not start"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("  channel 1: 1.00 s of audio, 50 reads"), std::string::npos) << p.out;
}

TEST_F(SimProgram, DetachedServiceKeepsItsPidFileInTheRunsDirectory) {
  Program p = run_sim({"--daemon", "--fast", "--seconds", "1", "--", "-c", "1", "-d"}, dir_);
  EXPECT_EQ(p.status, 0) << p.out;
  const std::string lead = "kelvrad-sim: the service runs detached (pid file /tmp/kelvrad-sim-";
  EXPECT_NE(p.out.find(lead), std::string::npos) << p.out;
  /* The detached service reports at the end of the audio (slow under the
     sanitizers on a loaded machine: the wait ends as soon as it does). */
  EXPECT_TRUE(wait_for_text(dir_ + "/out", "  channel 0: 1.00 s of audio", 60000)) << read_file(dir_ + "/out");
  const std::string out = read_file(dir_ + "/out");
  const size_t at = out.find("kelvrad-sim: diagnostic files are in /tmp/kelvrad-sim-");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string diag = out.substr(at + 37, out.find('\n', at) - at - 37);
  EXPECT_EQ(diag.substr(diag.size() - 8), "/halvane") << diag;
  remove_tree(diag.substr(0, diag.size() - 8));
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

  struct Bad {
    std::vector<std::string> args;
    const char* message;
  } bad[] = {
      {{"--erl", "loud"}, "kelvrad-sim: --erl needs a number from 0 to 60, not 'loud'\n"},
      {{"--delay-ms", "-5"}, "kelvrad-sim: --delay-ms needs a number from 0 to 500, not '-5'\n"},
      {{"--delay-ms", "1e9"}, "kelvrad-sim: --delay-ms needs a number from 0 to 500, not '1e9'\n"},
      {{"--far-db", "3"}, "kelvrad-sim: --far-db needs a number from -90 to 0, not '3'\n"},
      {{"--noise-db", "1"}, "kelvrad-sim: --noise-db needs a number from -120 to 0, not '1'\n"},
      {{"--decay-ms", "-1"}, "kelvrad-sim: --decay-ms needs a number from 0 to 100, not '-1'\n"},
      {{"--seed", "-1"}, "kelvrad-sim: --seed needs a whole number from 0 to 4294967295, not '-1'\n"},
      {{"--seed", "1.5"}, "kelvrad-sim: --seed needs a whole number from 0 to 4294967295, not '1.5'\n"},
      {{"--read-pairs", "0"}, "kelvrad-sim: --read-pairs needs a whole number from 1 to 160, not '0'\n"},
      {{"--read-pairs", "1e12"}, "kelvrad-sim: --read-pairs needs a whole number from 1 to 160, not '1e12'\n"},
      {{"--fault", "0:1:explode"}, "kelvrad-sim: unknown fault kind 'explode' in '0:1:explode' (kinds: prio, "},
      {{"--fault", "0:x:prio"}, "kelvrad-sim: --fault needs C:N:KIND[:ARG]"},
      {{"--bogus"}, "Usage: kelvrad-sim"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(::testing::PrintToString(b.args));
    std::vector<std::string> args = b.args;
    args.insert(args.end(), {"--", "-c", "1"});
    Program r = run_sim(args, dir_);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(b.message), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Halvane"), std::string::npos) << r.out; /* the service never started */
  }
}

}  // namespace
