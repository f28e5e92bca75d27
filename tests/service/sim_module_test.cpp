/* The simulated module on its own (echo path, pacing, WAV files, fault
 * scripts) and the kelvrad-sim program end to end. */
#include <gtest/gtest.h>
#include <math.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "tests/service/svc_test_util.h"

using namespace svctest;

namespace {

/* Opens channel c's simulated device; -1 when it cannot. */
int open_device(SimModule* sim, int c) {
  char path[64];
  snprintf(path, sizeof path, "%s/kelvra%d", sim->cfg.dev_dir, c);
  return sim->ops.open(sim->ops.user, path, O_RDWR);
}

/* Pulls every block of a channel through the device operations, keeping
 * Rin and Sin where given; Sout answers Sin sample j with answer(j) (0 when
 * none is given), 64 samples later as the service does. */
void drain_channel(SimModule* sim, int c, std::vector<int16_t>* rin, std::vector<int16_t>* sin,
                   const std::function<int16_t(size_t)>& answer = nullptr) {
  const SvcDeviceOps& ops = sim->ops;
  const int fd = open_device(sim, c);
  ASSERT_GE(fd, 0);
  uint8_t buf[SVC_READ_BYTES];
  size_t pairs = 0;
  for (;;) {
    struct pollfd p = {fd, POLLIN | POLLPRI, 0};
    if (ops.poll(ops.user, &p, 100) == 0) break;
    ssize_t got = ops.read(ops.user, fd, buf, sizeof buf);
    ASSERT_GT(got, 0);
    for (ssize_t k = 0; rin && sin && k < got / 4; k++) {
      int16_t r, s;
      memcpy(&r, buf + 2 * k, 2);
      memcpy(&s, buf + SVC_SIN_OFFSET + 2 * k, 2);
      rin->push_back(r);
      sin->push_back(s);
    }
    pairs += static_cast<size_t>(got / 4);
    /* On the stack: a long run allocates nothing per block. */
    int16_t sout[SVC_MAX_PAIRS] = {};
    const size_t n = static_cast<size_t>(got / 4);
    for (size_t k = 0; answer && k < n; k++) {
      const size_t at = pairs - n + k; /* the Sout sample written for Sin sample `at` */
      sout[k] = at >= 64 ? answer(at - 64) : 0;
    }
    const ssize_t w = ops.write(ops.user, fd, sout, n * 2);
    /* (A write error the script gives loses the block.) */
    if (w < 0 && errno == EIO && sim->channels[c].write_errors > 0) continue;
    ASSERT_EQ(w, static_cast<ssize_t>(n * 2));
  }
  ops.close(ops.user, fd);
}

/* The defaults at fast pace with this much audio. */
SimConfig fast_config(double seconds) {
  SimConfig cfg;
  sim_default_config(&cfg);
  cfg.realtime = 0;
  cfg.seconds = seconds;
  return cfg;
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
    SimConfig cfg = fast_config(4);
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
  SimConfig cfg = fast_config(1);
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
  ASSERT_TRUE(sim_read_wav(path.c_str(), &back, nullptr, 0));
  EXPECT_EQ(back, samples);

  /* Each refusal says why. */
  const std::string wav = read_file(path);
  struct Case {
    const char* name;
    std::string content;
    const char* why;
  } bad[] = {
      {"not RIFF", "X" + wav.substr(1), "not a RIFF WAVE file"},
      {"stereo", wav.substr(0, 22) + '\2' + wav.substr(23), "not 16-bit mono 8 kHz PCM (format 1, 2 channel(s), 8000 Hz, 16 bits)"},
      {"not 16 bit", wav.substr(0, 34) + '\10' + wav.substr(35), "8 bits)"},
      {"not 8 kHz", wav.substr(0, 25) + '\x7d' + wav.substr(26), "32064 Hz"},
      {"cut in the header", wav.substr(0, 30), "the file ends inside its header"},
      {"no data chunk", wav.substr(0, 36), "no data chunk"},
      {"no samples", wav.substr(0, 40) + std::string(4, '\0'), "no samples"},
      {"empty file", "", "the file ends inside its header"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    write_file(dir + "/b.wav", c.content);
    char why[200] = "";
    EXPECT_FALSE(sim_read_wav((dir + "/b.wav").c_str(), &back, why, sizeof why));
    EXPECT_NE(strstr(why, c.why), nullptr) << why;
  }
  char why[200] = "";
  EXPECT_FALSE(sim_read_wav((dir + "/missing.wav").c_str(), &back, why, sizeof why));
  EXPECT_STREQ(why, strerror(ENOENT));
  EXPECT_FALSE(sim_read_wav(dir.c_str(), &back, why, sizeof why));
  EXPECT_STREQ(why, strerror(EISDIR));

  /* An empty input is refused by the module, not played as silence or
     replaced by the synthetic far end. */
  write_file(dir + "/empty.wav", wav.substr(0, 40) + std::string(4, '\0'));
  const std::string empty = dir + "/empty.wav";
  for (int near : {0, 1}) {
    auto sim = std::make_unique<SimModule>();
    SimConfig cfg;
    sim_default_config(&cfg);
    (near ? cfg.sin_wav : cfg.rin_wav) = empty.c_str();
    EXPECT_FALSE(sim_init(sim.get(), &cfg));
    EXPECT_EQ(std::string(sim->error), (near ? "--sin-wav '" : "--rin-wav '") + empty + "': no samples");
  }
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
      {"1:3:stall:500", true, {1, 3, SIM_FAULT_STALL, 500}},
      {"1:3:stall:-5", false, {}},
      {"0:0:short-read:-1", false, {}},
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

/* A short read hands out at most the pairs the read holds (never a pair it
 * does not carry), and never a negative count, whatever the script's byte
 * count says. */
TEST(SimModule, ShortReadsStayInsideTheBlock) {
  struct Case {
    int pairs, arg;
    ssize_t want;
  } cases[] = {{160, 6, 6},   {160, 0, 0},   {160, SVC_READ_BYTES + 360, SVC_READ_BYTES},
               {160, -4, 0},  {37, 640, 148}, {37, 149, 148}, {37, 147, 147}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pairs << " pairs, " << c.arg);
    auto sim = std::make_unique<SimModule>();
    SimConfig cfg = fast_config(1);
    cfg.read_pairs = c.pairs;
    cfg.faults[0] = SimFault{0, 1, SIM_FAULT_SHORT_READ, c.arg};
    cfg.fault_count = 1;
    ASSERT_TRUE(sim_init(sim.get(), &cfg));
    const SvcDeviceOps& ops = sim->ops;
    const int fd = open_device(sim.get(), 0);
    ASSERT_GE(fd, 0);
    struct pollfd p = {fd, POLLIN, 0};
    ASSERT_EQ(ops.poll(ops.user, &p, 100), 1);
    uint8_t buf[SVC_READ_BYTES];
    EXPECT_EQ(ops.read(ops.user, fd, buf, sizeof buf), c.want);
  }
}

/* How far the peak memory of a child process rises while it runs fn, in
 * KiB (with RUSAGE_CHILDREN: the peak of the programs fn ran); -1 when fn
 * fails, -2 when the child dies. */
long peak_rise_kib(const std::function<bool()>& fn, int who = RUSAGE_SELF) {
  int p[2];
  if (pipe(p) != 0) return -2;
  fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    struct rusage before, after;
    getrusage(who, &before);
    const bool ok = fn();
    getrusage(who, &after);
    const long rise = ok ? after.ru_maxrss - before.ru_maxrss : -1;
    ssize_t w = write(p[1], &rise, sizeof rise);
    (void)w;
    _exit(0);
  }
  close(p[1]);
  long rise = -2;
  if (read(p[0], &rise, sizeof rise) != static_cast<ssize_t>(sizeof rise)) rise = -2;
  close(p[0]);
  waitpid(pid, nullptr, 0);
  return rise;
}

/* A header may claim far more than the file holds: the samples read are
 * those it holds, in the memory they take, and the claim is told. */
TEST(SimModule, WavReaderMemoryFollowsTheFile) {
  const std::string dir = make_temp_dir();
  std::vector<int16_t> samples(16000, 1234);
  const std::string path = dir + "/a.wav";
  ASSERT_TRUE(sim_write_wav(path.c_str(), samples.data(), samples.size(), 1));
  const std::string wav = read_file(path);
  /* 48 bytes that declare 1 GiB of samples, and a file cut at 1000 bytes. */
  std::string huge = wav.substr(0, 48);
  huge[40] = huge[41] = huge[42] = '\0';
  huge[43] = '\x40';
  write_file(dir + "/huge.wav", huge);
  write_file(dir + "/cut.wav", wav.substr(0, 1000));
  /* Sizes left open, as recorders that stream write them: all ones, and
     0x7FFFFFFF on a file cut short. */
  write_file(dir + "/open.wav", wav.substr(0, 40) + "\xff\xff\xff\xff" + wav.substr(44));
  write_file(dir + "/open7f.wav", wav.substr(0, 40) + "\xff\xff\xff\x7f" + wav.substr(44, 956));
  struct Case {
    const char* name;
    size_t held;
    int64_t declared;
  } cases[] = {{"huge.wav", 2, int64_t{1} << 29}, {"cut.wav", 478, 16000}, {"a.wav", 16000, 16000},
               {"open.wav", 16000, -1},           {"open7f.wav", 478, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/" + c.name;
    const long rise = peak_rise_kib([&] {
      std::vector<int16_t> back;
      int64_t declared = 0;
      return sim_read_wav(file.c_str(), &back, nullptr, 0, &declared) && back.size() == c.held &&
             declared == c.declared && back.back() == 1234;
    });
    EXPECT_GE(rise, 0);
    EXPECT_LT(rise, 16 * 1024);
  }
  remove_tree(dir);
}

/* A WAV input through a pipe is read as the channels need it, each channel
 * from its own start: one that opens after another has gone ahead plays the
 * same samples, and one that outlasts the input plays silence after it. */
TEST(SimModule, WavInputFromAPipeIsReadAsTheChannelsNeedIt) {
  const std::string dir = make_temp_dir();
  std::vector<int16_t> far(30000);
  for (size_t i = 0; i < far.size(); i++) far[i] = static_cast<int16_t>(i * 7 - 20000);
  ASSERT_TRUE(sim_write_wav((dir + "/far.wav").c_str(), far.data(), far.size(), 1));
  const std::string wav = read_file(dir + "/far.wav");
  remove_tree(dir);
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  /* Within what a pipe buffers, so the test writes it all at once. */
  ASSERT_EQ(write(p[1], wav.data(), wav.size()), static_cast<ssize_t>(wav.size()));
  close(p[1]);
  const std::string path = "/dev/fd/" + std::to_string(p[0]);
  auto sim = std::make_unique<SimModule>();
  SimConfig cfg = fast_config(0.5);
  cfg.rin_wav = path.c_str();
  ASSERT_TRUE(sim_init(sim.get(), &cfg));
  std::vector<int16_t> rin, sin;
  drain_channel(sim.get(), 0, &rin, &sin);
  ASSERT_EQ(rin, std::vector<int16_t>(far.begin(), far.begin() + 4000));
  int unread = 0;
  ASSERT_EQ(ioctl(p[0], FIONREAD, &unread), 0);
  EXPECT_GT(unread, static_cast<int>(wav.size() / 2)) << "0.5 s of 3.75 s took most of the pipe";
  /* 4 s, past the end of the input. */
  sim->channels[1].target = 32000;
  rin.clear();
  drain_channel(sim.get(), 1, &rin, &sin);
  std::vector<int16_t> want = far;
  want.resize(32000, 0);
  EXPECT_EQ(rin, want);
  sim_input_close(&sim->rin_file); /* its reader goes before the module */
  close(p[0]);
}

uint32_t le32_at(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; k++) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + k])) << (8 * k);
  return v;
}

/* The samples of a --wav recording after its header, frame by frame. */
std::vector<int16_t> wav_samples(const std::string& path) {
  const std::string wav = read_file(path);
  std::vector<int16_t> v(wav.size() > 44 ? (wav.size() - 44) / 2 : 0);
  if (!v.empty()) memcpy(v.data(), wav.data() + 44, 2 * v.size());
  return v;
}

/* A --wav recording is written as the run goes, its sizes left open until
 * it is finished: each frame holds Rin, Sin and the Sout that answers that
 * Sin (silence where none came), and an hour takes no more memory than a
 * second. */
TEST(SimModule, WavRecordingIsWrittenAsTheRunGoes) {
  const std::string dir = make_temp_dir();
  const std::string prefix = dir + "/rec", file = prefix + "_chan0.wav";
  auto answer = [](size_t j) { return static_cast<int16_t>(static_cast<int>(j * 7 % 20011) - 10000); };
  auto sim = std::make_unique<SimModule>();
  SimConfig cfg = fast_config(0.5);
  cfg.wav_prefix = prefix.c_str();
  ASSERT_TRUE(sim_init(sim.get(), &cfg));
  std::vector<int16_t> rin, sin;
  drain_channel(sim.get(), 0, &rin, &sin, answer);
  ASSERT_EQ(sin.size(), 4000u);
  EXPECT_EQ(le32_at(read_file(file), 40), 0xFFFFFFFFu);
  char path[4300];
  ASSERT_TRUE(sim_wav_finish(sim.get(), 0, path, sizeof path));
  EXPECT_EQ(path, file);
  EXPECT_EQ(sim->channels[0].wav.frames, 4000);
  const std::string wav = read_file(file);
  ASSERT_EQ(wav.size(), 44u + 4000u * 6u);
  EXPECT_EQ(le32_at(wav, 4), 36u + 24000u);
  EXPECT_EQ(le32_at(wav, 40), 24000u);
  EXPECT_EQ(wav[22], 3);
  for (size_t i = 0; i < 4000; i++) {
    int16_t f[3];
    memcpy(f, wav.data() + 44 + 6 * i, 6);
    ASSERT_EQ(f[0], rin[i]) << i;
    ASSERT_EQ(f[1], sin[i]) << i;
    ASSERT_EQ(f[2], i + 64 < 4000 ? answer(i) : 0) << i;
  }

  /* Ten minutes held in memory would take 29 MB, 58 MB with a copy. */
  const long rise = peak_rise_kib([&] {
    auto long_run = std::make_unique<SimModule>();
    SimConfig c = fast_config(600);
    c.wav_prefix = prefix.c_str();
    if (!sim_init(long_run.get(), &c)) return false;
    drain_channel(long_run.get(), 0, nullptr, nullptr);
    char p[4300];
    return sim_wav_finish(long_run.get(), 0, p, sizeof p) && long_run->channels[0].wav.frames == 600 * 8000;
  });
  EXPECT_GE(rise, 0);
  EXPECT_LT(rise, 16 * 1024);
  EXPECT_EQ(read_file(file).size(), 44u + 600u * 8000u * 6u);
  remove_tree(dir);
}

/* A recording that a signal ends is settled from the handler: every frame
 * taken for it (every Sin whose Sout came back), those still held in the
 * write buffer too, lies whole in the file and the header counts exactly
 * them; a recording that could not be written whole (here the 4 GiB a
 * header counts) is removed and a line names it with the reason, as the
 * normal end does. */
TEST(SimModule, SettledRecordingHoldsEveryFrameTakenOrIsRemoved) {
  const std::string dir = make_temp_dir();
  const std::string prefix = dir + "/rec", file = prefix + "_chan0.wav";
  auto answer = [](size_t j) { return static_cast<int16_t>(static_cast<int>(j * 7 % 20011) - 10000); };
  const int64_t max_frames = (UINT32_MAX - 36u) / 6;
  struct Case {
    const char* name;
    int64_t frames_before; /* frames counted before the run, as if it had gone on for hours */
    std::string line;      /* on the handler's descriptor */
  } cases[] = {{"whole", 0, ""},
               {"past 4 GiB", max_frames - 1000,
                "kelvrad-sim: could not write " + file + " (" + strerror(EFBIG) + ")\n"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto sim = std::make_unique<SimModule>();
    SimConfig cfg = fast_config(0.5);
    cfg.wav_prefix = prefix.c_str();
    ASSERT_TRUE(sim_init(sim.get(), &cfg));
    SimWavOut* w = &sim->channels[0].wav;
    w->frames = k.frames_before;
    std::vector<int16_t> rin, sin;
    drain_channel(sim.get(), 0, &rin, &sin, answer);
    ASSERT_EQ(sin.size(), 4000u);
    int p[2];
    ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
    sim_wav_settle(sim.get(), p[1]);
    char line[8192];
    const ssize_t got = read(p[0], line, sizeof line);
    EXPECT_EQ(got > 0 ? std::string(line, static_cast<size_t>(got)) : "", k.line);
    close(p[0]);
    close(p[1]);
    close(w->fd.load());
    if (!k.line.empty()) {
      EXPECT_FALSE(file_exists(file));
      continue;
    }
    /* The last 64 Sin samples wait for a Sout that never came. */
    ASSERT_EQ(w->frames, 3936);
    const std::string wav = read_file(file);
    ASSERT_EQ(wav.size(), 44u + 3936u * 6u);
    EXPECT_EQ(le32_at(wav, 4), 36u + 3936u * 6u);
    EXPECT_EQ(le32_at(wav, 40), 3936u * 6u);
    for (size_t i = 0; i < 3936; i++) {
      int16_t f[3];
      memcpy(f, wav.data() + 44 + 6 * i, 6);
      ASSERT_EQ(f[0], rin[i]) << i;
      ASSERT_EQ(f[1], sin[i]) << i;
      ASSERT_EQ(f[2], answer(i)) << i;
    }
  }
  remove_tree(dir);
}

/* The ioctls a channel receives (six a second) are logged only when the
 * streams are recorded; otherwise only the settings stay, in fixed memory. */
TEST(SimModule, IoctlsTakeNoMemoryUnlessRecorded) {
  auto sim = std::make_unique<SimModule>();
  SimConfig cfg = fast_config(1);
  ASSERT_TRUE(sim_init(sim.get(), &cfg));
  const SvcDeviceOps& ops = sim->ops;
  const int fd = open_device(sim.get(), 0);
  ASSERT_GE(fd, 0);
  /* 4 million ioctls: about 100 MB with a log entry for each. */
  const long rise = peak_rise_kib([&] {
    for (int32_t i = 0; i < 4000000; i++) {
      int32_t v = i;
      if (ops.ioctl(ops.user, fd, i % 2 ? KELVRA_IOC_DEFAULT_ERL : KELVRA_IOC_TAIL_LENGTH, &v) != 0) return false;
    }
    const SimChannel& ch = sim->channels[0];
    return ch.setting[sim_setting_index(KELVRA_IOC_TAIL_LENGTH)] == 3999998 &&
           ch.setting[sim_setting_index(KELVRA_IOC_DEFAULT_ERL)] == 3999999;
  });
  EXPECT_GE(rise, 0);
  EXPECT_LT(rise, 16 * 1024);
}

/* The reason of an "n/a" never rounds what was found up to what is needed. */
TEST(SimModule, TooLittleEchoTextKeepsItsFiguresApart) {
  struct Case {
    int64_t samples;
    const char* text;
  } cases[] = {{15 * 256, "n/a (too little echo 15 dB above the line noise with the far end alone: 0.48 s, 0.50 s "
                          "needed)"},
               {0, "alone: 0.00 s, 0.50 s needed)"},
               {3999, "alone: 0.49 s, 0.50 s needed)"}};
  for (const Case& c : cases) {
    const SimEchoFigure f = {SIM_ECHO_TOO_LITTLE, 0.0, static_cast<double>(c.samples) / 8000.0};
    char text[200];
    sim_echo_text(&f, text, sizeof text);
    const std::string t = text;
    EXPECT_EQ(t.substr(t.size() - std::min(t.size(), strlen(c.text))), c.text);
  }
}

/* A service that falls behind at real-time pace loses blocks (overruns);
 * the channel is still done once the rest of its audio was read. */
TEST(SimModule, ChannelWithOverrunsIsDoneAtTheEndOfItsAudio) {
  auto sim = std::make_unique<SimModule>();
  SimConfig cfg;
  sim_default_config(&cfg);
  cfg.seconds = 0.6;
  cfg.faults[0] = SimFault{0, 3, SIM_FAULT_STALL, 300};
  cfg.fault_count = 1;
  ASSERT_TRUE(sim_init(sim.get(), &cfg));
  std::vector<int16_t> rin, sin;
  drain_channel(sim.get(), 0, &rin, &sin);
  const SimChannel& ch = sim->channels[0];
  EXPECT_GT(ch.overruns, 0u);
  EXPECT_EQ(rin.size() + ch.overruns * 160, 4800u);
  EXPECT_EQ(ch.done.load(), 1);
}

/* Per-window sums land in buckets by time; when the buckets fill they merge
 * in pairs, and nothing is lost on the way. */
TEST(SimModule, EchoLogKeepsEveryWindowAndItsTime) {
  auto log = std::make_unique<SimEchoLog>();
  *log = SimEchoLog{};
  const int64_t window = 256, windows = 3000 * 8000 / 256; /* 3000 s: two merges */
  for (int64_t w = 0; w < windows; w++) {
    const SimEchoSums s = {1.0, 0.5, w * window < 1500 * 8000 ? 0.25 : 0.0, window};
    sim_echo_log_add(log.get(), w * window, &s);
  }
  EXPECT_EQ(log->width, 4 * 8000);
  const SimEchoSums all = sim_echo_log_sums(log.get(), 0);
  EXPECT_EQ(all.samples, windows * window);
  EXPECT_DOUBLE_EQ(all.echo, static_cast<double>(windows));
  EXPECT_DOUBLE_EQ(all.noise, 0.5 * static_cast<double>(windows));
  /* From a bucket boundary on, exactly; inside a bucket, from the next one. */
  EXPECT_DOUBLE_EQ(sim_echo_log_sums(log.get(), 1500 * 8000).sout, 0.0);
  EXPECT_EQ(sim_echo_log_sums(log.get(), 1500 * 8000).samples, windows * window - 1500 * 8000 / window * window);
  EXPECT_EQ(sim_echo_log_sums(log.get(), 1500 * 8000 - 1).samples, sim_echo_log_sums(log.get(), 1500 * 8000).samples);
  EXPECT_EQ(sim_echo_log_sums(log.get(), 1496 * 8000).samples,
            sim_echo_log_sums(log.get(), 1500 * 8000).samples + 4 * 8000);
}

/* The figure over the whole run and over its last half, against a Sout
 * that leaves all echo in during the first half and none after. */
TEST(SimModule, EchoFigureOfTheRunAndOfItsLastHalf) {
  auto sim = std::make_unique<SimModule>();
  SimConfig cfg = fast_config(6);
  ASSERT_TRUE(sim_init(sim.get(), &cfg));
  std::vector<int16_t> rin, sin;
  drain_channel(sim.get(), 0, &rin, &sin, [&](size_t j) { return j < 24000 ? sin[j] : int16_t{0}; });
  const SimChannel* ch = &sim->channels[0];
  ASSERT_EQ(sim_answered_samples(ch), 48000 - 64);
  const SimEchoFigure run = sim_echo_figure(ch, 0);
  const SimEchoFigure half = sim_echo_figure(ch, sim_answered_samples(ch) / 2);
  /* Echo left in whole for 2 of the 5 measured seconds: about 10 log10(5/2)
     over the run, depending on how loud each part was. */
  EXPECT_EQ(run.state, SIM_ECHO_MEASURED);
  EXPECT_GT(run.db, 1.0);
  EXPECT_LT(run.db, 8.0);
  /* The last half starts at the first whole second after 2.996 s. */
  EXPECT_EQ(half.state, SIM_ECHO_AT_LEAST);
  EXPECT_GT(half.db, 30.0);
  EXPECT_LE(half.seconds, 3.0);
  EXPECT_GT(half.seconds, 0.5);
  char text[200];
  sim_echo_text(&half, text, sizeof text);
  EXPECT_EQ(std::string(text).rfind("at least ", 0), 0u) << text;
}

/* A block of Sout lost to a failed write reaches the line as silence: the
 * later Sout still answers its own Sin, and the figure leaves out the
 * windows the lost block falls in, nothing else. */
TEST(SimModule, SoutLostToAFailedWriteStaysInItsPlace) {
  std::unique_ptr<SimModule> run[2];
  std::vector<int16_t> rin[2], sin[2];
  for (int k = 0; k < 2; k++) {
    run[k] = std::make_unique<SimModule>();
    SimConfig cfg = fast_config(3);
    cfg.record = 1;
    cfg.tone = 1; /* far end active throughout: every window counts */
    /* Write 60 answers Sin samples 9376 to 9535, after the first second. */
    if (k == 1) cfg.faults[cfg.fault_count++] = SimFault{0, 60, SIM_FAULT_WRITE_ERROR, EIO};
    ASSERT_TRUE(sim_init(run[k].get(), &cfg));
    /* Half the echo left in: the figure is about 6 dB wherever it is taken. */
    drain_channel(run[k].get(), 0, &rin[k], &sin[k], [&, k](size_t j) { return static_cast<int16_t>(sin[k][j] / 2); });
  }
  const SimChannel &clean = run[0]->channels[0], &faulted = run[1]->channels[0];
  ASSERT_EQ(faulted.write_errors, 1u);
  ASSERT_EQ(clean.rec_sout.size(), 24000u);
  ASSERT_EQ(faulted.rec_sout.size(), clean.rec_sout.size());
  for (size_t i = 0; i < clean.rec_sout.size(); i++) {
    const bool lost = i >= 59 * 160 && i < 60 * 160;
    ASSERT_EQ(faulted.rec_sout[i], lost ? 0 : clean.rec_sout[i]) << i;
  }
  /* Windows of 256 Sin samples from 8000 on: 9376..9535 lies in the one
     from 9280. Every bucket but the one of second 1 is the same. */
  ASSERT_EQ(clean.meas.bucket[1].samples, 32 * 256);
  for (int b = 0; b < SIM_ECHO_BUCKETS; b++) {
    const SimEchoSums &c = clean.meas.bucket[b], &f = faulted.meas.bucket[b];
    if (b != 1) {
      ASSERT_EQ(f.samples, c.samples) << b;
      ASSERT_EQ(f.sout, c.sout) << b;
      continue;
    }
    EXPECT_EQ(f.samples, c.samples - 256);
    EXPECT_LT(f.echo, c.echo);
  }
  const SimEchoFigure fc = sim_echo_figure(&clean, 0), ff = sim_echo_figure(&faulted, 0);
  ASSERT_EQ(ff.state, SIM_ECHO_MEASURED);
  EXPECT_NEAR(ff.db, fc.db, 0.2);
}

/* The near end talks where its own signal stands above the line noise: a
 * silent near-end file leaves the figure as it is without one, a file that
 * talks in its first half leaves only its second half to measure. */
TEST(SimModule, NearEndTalkIsTakenFromTheNearEndSignal) {
  const std::string dir = make_temp_dir();
  std::vector<int16_t> near(32000, 0);
  const std::string silent = dir + "/silent.wav", half = dir + "/half.wav";
  ASSERT_TRUE(sim_write_wav(silent.c_str(), near.data(), near.size(), 1));
  uint32_t r = 5;
  for (size_t i = 0; i < 16000; i++) {
    r = r * 1664525u + 1013904223u;
    near[i] = static_cast<int16_t>(static_cast<int32_t>(r >> 20) - 2048); /* about -30 dBFS */
  }
  ASSERT_TRUE(sim_write_wav(half.c_str(), near.data(), near.size(), 1));
  struct Case {
    const char* file;
    double lo, hi; /* seconds measured */
  } cases[] = {{nullptr, 1.0, 3.0}, {silent.c_str(), 1.0, 3.0}, {half.c_str(), 0.5, 2.0}};
  double without = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no near-end file");
    auto sim = std::make_unique<SimModule>();
    SimConfig cfg = fast_config(4);
    cfg.sin_wav = c.file;
    ASSERT_TRUE(sim_init(sim.get(), &cfg));
    std::vector<int16_t> rin, sin;
    drain_channel(sim.get(), 0, &rin, &sin);
    const SimEchoFigure f = sim_echo_figure(&sim->channels[0], 0);
    EXPECT_EQ(f.state, SIM_ECHO_AT_LEAST);
    EXPECT_GE(f.seconds, c.lo);
    EXPECT_LE(f.seconds, c.hi);
    if (!c.file) without = f.seconds;
    if (c.file == silent.c_str()) {
      EXPECT_EQ(f.seconds, without);
    }
    if (c.file == half.c_str()) {
      /* Only windows from 2 s on, where the file is silent. */
      EXPECT_EQ(sim_echo_log_sums(&sim->channels[0].meas, 0).samples,
                sim_echo_log_sums(&sim->channels[0].meas, 16000).samples);
    }
  }
  remove_tree(dir);
}

using Program = ProgramResult;

/* Starts kelvrad-sim with its output in dir/out; TMPDIR set when tmp is. */
pid_t start_sim(const std::vector<std::string>& args, const std::string& dir, const std::string& tmp = "") {
  return start_program(built_program("kelvrad-sim"), args, dir, tmp);
}

Program run_sim(const std::vector<std::string>& args, const std::string& dir, const std::string& tmp = "") {
  return run_program(built_program("kelvrad-sim"), args, dir, 120000, tmp);
}

/* The simulator run by bash's `script`, in which "$0" "$@" stand for the
 * simulator with args (to close descriptors, pipe its output, set limits). */
Program run_sim_in_shell(const std::string& script, const std::vector<std::string>& args, const std::string& dir,
                         const std::string& tmp = "") {
  std::vector<std::string> a = {"-c", script, built_program("kelvrad-sim")};
  a.insert(a.end(), args.begin(), args.end());
  return run_program("/bin/bash", a, dir, 120000, tmp);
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

/* The head of channel c's report: "  channel C (kelvraC, channel=C+1 in
 * the configuration): ". */
std::string channel_head(int c) {
  return "  channel " + std::to_string(c) + " (kelvra" + std::to_string(c) + ", channel=" + std::to_string(c + 1) +
         " in the configuration): ";
}

/* A figure of channel c in a report ("the run" or "its last half"), from
 * after its colon to the end of its line. */
std::string echo_figure(const std::string& out, int c, const std::string& over = "the run") {
  const size_t line = out.find(channel_head(c));
  if (line == std::string::npos) return "";
  const std::string lead = "    echo reduction over " + over + ": ";
  const size_t at = out.find(lead, line);
  const size_t end = out.find('\n', at);
  return at == std::string::npos || end == std::string::npos ? "" : out.substr(at + lead.size(), end - at - lead.size());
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
  /* Nobody types into this run (its input is not a terminal). */
  EXPECT_NE(p.out.find("Halvane echo canceller started (16 channel(s))"), std::string::npos) << p.out;
  EXPECT_EQ(p.out.find("Hit <enter>"), std::string::npos) << p.out;
  /* The end of the audio is the simulator's doing, not a fault. */
  EXPECT_EQ(p.out.find("caught signal"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: end of the simulated audio: stopping the service.\n"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: fast pace, ERL 12 dB, echo delay 20 ms\n"), std::string::npos) << p.out;
  for (int c = 0; c < 16; c++) {
    /* Numbered as the devices, with the number the configuration uses, and
       the settings the service sent for the channel (the defaults). */
    const std::string head = channel_head(c) +
                             "taillength=64 defaulterl=9 anr=no anrratio=12 anrsegregation=18\n"
                             "    4.00 s of audio, 200 reads, overruns 0\n";
    ASSERT_NE(p.out.find(head), std::string::npos) << p.out;
    /* The line noise (-66 dBFS) is about 34 dB under this echo: no more can be seen. */
    for (const char* over : {"the run", "its last half"}) {
      const std::string fig = echo_figure(p.out, c, over);
      const double db = number_after(fig, "at least ");
      EXPECT_GT(db, 25.0) << fig;
      EXPECT_LT(db, 40.0) << fig;
    }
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
  /* A near-end file of silence: the near end never talks. */
  const std::string quiet = dir_ + "/quiet.wav";
  const std::vector<int16_t> zeros(32000, 0);
  ASSERT_TRUE(sim_write_wav(quiet.c_str(), zeros.data(), zeros.size(), 1));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string expect; /* start of the figure */
    double lo, hi;      /* range of its number; NaN: none */
  } cases[] = {
      {"short run", {"--seconds", "0.3"}, "n/a (run too short", NAN, NAN},
      {"tone", {"--seconds", "3", "--tone"}, "", 25.0, 45.0},
      {"far end too quiet", {"--seconds", "3", "--far-db", "-70"}, "n/a (too little echo", NAN, NAN},
      {"noise over the echo, noise reduction on",
       {"--seconds", "3", "--noise-db", "-40", "--", "-f", nr},
       "n/a (too little echo",
       NAN,
       NAN},
      {"noise reduction on", {"--seconds", "4", "--", "-f", nr}, "at least ", 25.0, 40.0},
      {"silent near-end file", {"--seconds", "4", "--sin-wav", quiet}, "at least ", 25.0, 40.0},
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
      /* Cancelled down to the line noise, the figure reads "at least N dB". */
      const std::string floor = "at least ";
      const double db = fig.rfind(floor, 0) == 0 ? number_after(fig, floor) : atof(fig.c_str());
      EXPECT_GE(db, c.lo) << fig;
      EXPECT_LE(db, c.hi) << fig;
    }
  }
}

/* An engine that assumes far more echo loss than the line has lets echo
 * through while it starts: the figure of the run, weighted by echo energy,
 * holds that start (about 18 dB here, where the last half reads at least
 * 39 dB); the last half shows the channel settled at the noise. */
TEST_F(SimProgram, StartUpTransientStaysOutOfTheLastHalf) {
  const std::string conf = dir_ + "/erl21.conf";
  write_file(conf, "taillength=64\ndefaulterl=21\nchannel=1\n");
  Program p = run_sim({"--fast", "--seconds", "6", "--seed", "2", "--erl", "6", "--", "-c", "1", "-f", conf}, dir_);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find(channel_head(0) + "taillength=64 defaulterl=21 anr=no anrratio=12 anrsegregation=18\n"),
            std::string::npos)
      << p.out;
  const std::string run = echo_figure(p.out, 0), half = echo_figure(p.out, 0, "its last half");
  ASSERT_EQ(half.rfind("at least ", 0), 0u) << p.out;
  const double half_db = number_after(half, "at least ");
  EXPECT_GT(half_db, 35.0) << p.out;
  const double run_db = run.rfind("at least ", 0) == 0 ? number_after(run, "at least ") : atof(run.c_str());
  EXPECT_GT(run_db, 0.0) << p.out;
  EXPECT_LE(run_db, half_db + 0.5) << p.out;
}

/* At real-time pace a stalled channel loses blocks; the run still ends with
 * its audio, not at the time limit. */
TEST_F(SimProgram, OverrunsEndWithTheAudio) {
  Program p = run_sim({"--seconds", "1", "--fault", "0:5:stall:400", "--", "-c", "1"}, dir_);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: end of the simulated audio: stopping the service.\n"), std::string::npos)
      << p.out;
  EXPECT_GT(number_after(p.out, "reads, overruns "), 0.0) << p.out;
}

/* A slow device open is waited for (here 3.5 s, where the simulator gives
 * up on a start with no open under way after 3 s): the channel then plays
 * all its audio. */
TEST_F(SimProgram, SlowDeviceOpenIsWaitedFor) {
  Program p = run_sim({"--fast", "--seconds", "1", "--fault", "0:0:stall:3500", "--", "-c", "1"}, dir_);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: end of the simulated audio: stopping the service.\n"), std::string::npos)
      << p.out;
  EXPECT_NE(p.out.find(channel_head(0) + "taillength=64 defaulterl=9 anr=no anrratio=12 anrsegregation=18\n"
                                         "    1.00 s of audio, 50 reads, overruns 0\n"),
            std::string::npos)
      << p.out;
}

/* A device open that does not return within the time limit (the audio
 * plus 15 s at real-time pace) is cut off there, console or detached, and a
 * line typed meanwhile ends the run: the channel did not start. The cases
 * run side by side. */
TEST_F(SimProgram, TimeLimitHoldsWhileADeviceOpenIsUnderWay) {
  const std::string limit = "\nkelvrad-sim: time limit reached: stopping the service.\n";
  const std::string not_landed = "\nERROR:  Channel thread #0 did not land (its device open had not returned)...\n";
  const std::string not_started = channel_head(0) + "did not start (its device open had not returned)\n";
  const std::string ending = "kelvrad-sim: ending with status 1: no channel opened its device";
  const std::string ending_at_limit = ending + ", the time limit was reached\n";
  struct Case {
    const char* what;
    std::string script; /* how bash runs the simulator ("$0" "$@") */
    std::vector<std::string> args;
    std::vector<std::string> expect; /* in this order */
  } cases[] = {
      {"console", "exec \"$0\" \"$@\"", {}, {limit, "Done!\n", not_landed, not_started, ending_at_limit}},
      {"detached", "exec \"$0\" \"$@\"", {"--daemon"}, {limit, not_landed, ending_at_limit}},
      {"typed line", "(sleep 1; echo) | \"$0\" \"$@\"", {}, {"Done!\n", not_landed, not_started, ending + "\n"}},
  };
  std::vector<pid_t> pids;
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-c", c.script, built_program("kelvrad-sim")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--seconds", "1", "--fault", "0:0:stall:30000", "--", "-c", "1"});
    const std::string dir = dir_ + "/" + std::to_string(pids.size());
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    pids.push_back(start_program("/bin/bash", args, dir, dir));
  }
  for (size_t i = 0; i < pids.size(); i++) {
    SCOPED_TRACE(cases[i].what);
    const std::string out_path = dir_ + "/" + std::to_string(i) + "/out";
    EXPECT_EQ(wait_exit(pids[i], 25000), 1) << read_file(out_path);
    const std::string out = read_file(out_path);
    size_t at = 0;
    for (const std::string& e : cases[i].expect) {
      at = out.find(e, at);
      ASSERT_NE(at, std::string::npos) << e << "\n" << out;
    }
    EXPECT_EQ(at + cases[i].expect.back().size(), out.size()) << out;
  }
}

/* A run in which no channel opens its device ends with the simulator's own
 * line after the service's, console or detached, also when Ctrl-C ends a
 * console run while the device open is under way. */
TEST_F(SimProgram, RunWithoutAnOpenDeviceEndsWithTheSimulatorsLine) {
  const std::string tmp = dir_ + "/tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  const std::string last = "kelvrad-sim: ending with status 1: no channel opened its device\n";
  auto ends_with = [](const std::string& out, const std::string& tail) {
    return out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0;
  };
  for (const char* mode : {"--fast", "--daemon"}) {
    SCOPED_TRACE(mode);
    Program p = run_sim({mode, "--seconds", "1", "--fault", "0:0:open-fail", "--", "-c", "1"}, dir_, tmp);
    EXPECT_EQ(p.status, 1) << p.out;
    EXPECT_NE(p.out.find("ERROR:  No channel could start, exiting...\n"), std::string::npos) << p.out;
    EXPECT_TRUE(ends_with(p.out, last)) << p.out;
  }
  const pid_t pid = start_sim({"--seconds", "3", "--fault", "0:0:stall:3000", "--", "-c", "1"}, dir_, tmp);
  ASSERT_TRUE(wait_for_text(dir_ + "/out", "  far end: ", 30000)) << read_file(dir_ + "/out");
  sleep_ms(300);
  kill(pid, SIGINT);
  EXPECT_EQ(wait_exit(pid, 30000), 1);
  const std::string out = read_file(dir_ + "/out");
  EXPECT_NE(out.find("caught signal SIGINT, exiting..\n"), std::string::npos) << out;
  EXPECT_NE(out.find(channel_head(0) + "did not start (its device open had not returned)\n"), std::string::npos)
      << out;
  EXPECT_TRUE(ends_with(out, last)) << out;
}

/* The run's directory is gone after a run, after a detached service that
 * refused to start and after a hang-up. */
TEST_F(SimProgram, RunDirectoryIsRemovedWhateverEndsTheRun) {
  const std::string tmp = dir_ + "/tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  auto left = [&] { return names_in(tmp); };
  Program p = run_sim({"--fast", "--seconds", "0.2", "--", "-c", "1"}, dir_, tmp);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_EQ(left(), "") << p.out;

  p = run_sim({"--daemon", "--fast", "--seconds", "1", "--", "-c", "1", "-f", dir_ + "/missing.conf"}, dir_, tmp);
  EXPECT_EQ(p.status, 1) << p.out;
  EXPECT_EQ(left(), "") << p.out;

  const pid_t pid = start_sim({"--seconds", "0", "--", "-c", "1"}, dir_, tmp);
  EXPECT_TRUE(wait_for_text(dir_ + "/out", "Halvane echo canceller started", 30000)) << read_file(dir_ + "/out");
  EXPECT_NE(left(), "");
  kill(pid, SIGHUP);
  EXPECT_EQ(wait_exit(pid, 30000), 128 + SIGHUP) << read_file(dir_ + "/out");
  EXPECT_EQ(left(), "") << read_file(dir_ + "/out");

  /* A reader that goes away (`| head -1`) ends the run by SIGPIPE as it ends
   * any program, the run's directory removed; at real-time pace the report
   * comes long after the reader left. A detached service's report meets
   * the same end. */
  const std::string head = "\"$0\" \"$@\" | head -1; exit ${PIPESTATUS[0]}";
  p = run_sim_in_shell(head, {"--seconds", "1", "--", "-c", "2"}, dir_, tmp);
  EXPECT_EQ(p.status, 128 + SIGPIPE) << p.out;
  EXPECT_EQ(p.out, "kelvrad-sim: 1 s of audio per channel, real-time pace, 160 sample pairs per read, seed 1\n");
  EXPECT_EQ(left(), "") << p.out;
  p = run_sim_in_shell(head, {"--daemon", "--seconds", "1", "--", "-c", "1"}, dir_, tmp);
  /* (Started, or ended by the pipe while it started.) */
  EXPECT_TRUE(p.status == 0 || p.status == 128 + SIGPIPE) << p.status << p.out;
  for (int waited = 0; waited < 30000 && !left().empty(); waited += 20) sleep_ms(20);
  EXPECT_EQ(left(), "") << p.out;
}

/* With standard input or error closed the report still arrives: no
 * descriptor the simulator opens takes their place. */
TEST_F(SimProgram, ReportArrivesWithStandardDescriptorsClosed) {
  for (const char* closing : {"<&-", "2>&-", "<&- 2>&-"}) {
    SCOPED_TRACE(closing);
    Program p = run_sim_in_shell(std::string("exec \"$0\" \"$@\" ") + closing, {"--fast", "--seconds", "1", "--", "-c", "2"},
                                 dir_);
    EXPECT_EQ(p.status, 0) << p.out;
    for (int c = 0; c < 2; c++)
      EXPECT_NE(p.out.find(channel_head(c) + "taillength=64 defaulterl=9 anr=no anrratio=12 anrsegregation=18\n"
                                             "    1.00 s of audio, 50 reads"),
                std::string::npos)
          << p.out;
  }
}

TEST_F(SimProgram, ChannelThatDoesNotStartFailsTheRun) {
  const std::string conf = dir_ + "/erl0.conf";
  write_file(conf, "taillength=64\ndefaulterl=0\nchannel=2\n");
  /* Channel 0 cannot open its device. */
  Program p = run_sim({"--fast", "--seconds", "1", "--fault", "0:0:open-fail", "--", "-c", "2", "-f", conf}, dir_);
  EXPECT_EQ(p.status, 1) << p.out;
  EXPECT_NE(p.out.find(channel_head(0) + "did not start (the service's messages above say why)\n"), std::string::npos)
      << p.out;
  EXPECT_NE(p.out.find(channel_head(1) + "taillength=64 defaulterl=0 anr=no anrratio=12 anrsegregation=18\n"
                                         "    1.00 s of audio, 50 reads"),
            std::string::npos)
      << p.out;
}

// What ended the run is said, each channel the service closed before the end
// of its audio is marked (also one that ends without a message, on EINTR),
// every block is accounted for, and the run fails.
TEST_F(SimProgram, ChannelsClosedEarlyAreNamedAndFailTheRun) {
  const std::string ending = "kelvrad-sim: ending with status 1: ";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> expect; /* each in the output */
  } cases[] = {
      {"read error",
       {"--fault", "0:10:read-error", "--", "-c", "1"},
       {"\nkelvrad-sim: channel 0 closed by the service at 0.18 s of its audio: stopping the service.\n",
        channel_head(0) + "taillength=64 defaulterl=9 anr=no anrratio=12 anrsegregation=18\n"
                          "    0.18 s of audio, 9 reads, overruns 0, 91 blocks never delivered (1.82 s)\n"
                          "    stopped early: closed by the service at 0.18 s of its audio\n"
                          "    echo reduction over the run: ",
        ending + "1 channel stopped before the end of its audio\n"}},
      {"read interrupted: no message from the service",
       {"--fault", "0:5:read-error:4", "--", "-c", "2"},
       {"\nkelvrad-sim: end of the simulated audio; channel 0 closed by the service at 0.08 s of its audio: "
        "stopping the service.\n",
        "    0.08 s of audio, 4 reads, overruns 0, 96 blocks never delivered (1.92 s)\n"
        "    stopped early: closed by the service at 0.08 s of its audio\n",
        channel_head(1) + "taillength=64 defaulterl=9 anr=no anrratio=12 anrsegregation=18\n"
                          "    2.00 s of audio, 100 reads, overruns 0\n    echo reduction over the run: ",
        ending + "1 channel stopped before the end of its audio\n"}},
      {"every channel closed",
       {"--fault", "0:3:read-error", "--fault", "1:5:poll-error", "--fault", "2:3:read-error", "--fault",
        "3:2:read-error", "--", "-c", "4"},
       {"\nkelvrad-sim: channel 0 closed by the service at 0.04 s of its audio, channel 1 closed by the service at "
        "0.08 s of its audio, channel 2 closed by the service at 0.04 s of its audio, and 1 more channel closed "
        "early: stopping the service.\n",
        ending + "4 channels stopped before the end of their audio\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--fast", "--seconds", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Program p = run_sim(args, dir_);
    EXPECT_EQ(p.status, 1) << p.out;
    EXPECT_EQ(p.out.find("end of the simulated audio: stopping"), std::string::npos) << p.out;
    for (const std::string& e : c.expect) EXPECT_NE(p.out.find(e), std::string::npos) << e << "\n" << p.out;
  }
}

// A detached service that stops itself (a channel never started): its
// reason, logged, reaches the report, which says the service stopped and
// with what status the detached run ends.
TEST_F(SimProgram, DetachedServiceThatStopsItselfSaysWhy) {
  Program p = run_sim({"--daemon", "--seconds", "4", "--fault", "1:0:open-fail", "--", "-c", "2"}, dir_);
  EXPECT_EQ(p.status, 0) << p.out; /* channel 0 runs: the start succeeded */
  const std::string last = "kelvrad-sim: the detached run ends with status 1: 1 channel did not start\n";
  ASSERT_TRUE(wait_for_text(dir_ + "/out", last, 60000)) << read_file(dir_ + "/out");
  const std::string out = read_file(dir_ + "/out");
  for (const std::string& e : {
           std::string("kelvrad-sim: the service logged: ERROR:  Channel thread #1 is not running, exiting...\n"),
           std::string("(status 1), before the end of the simulated audio.\n"),
           std::string("    stopped with the service at "),
           channel_head(1) + "did not start (the service's messages above say why)\n",
       })
    EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
  EXPECT_EQ(out.find("end of the simulated audio: stopping"), std::string::npos) << out;
}

// A channel thread stuck in its device wait: the run fails and the
// channel's report accounts for the blocks it never received.
TEST_F(SimProgram, ChannelThatDoesNotStopFailsTheRun) {
  const pid_t pid = start_sim({"--fast", "--seconds", "2", "--fault", "1:1:stall:30000", "--", "-c", "2"}, dir_);
  ASSERT_TRUE(wait_for_text(dir_ + "/out", "Halvane echo canceller started", 30000)) << read_file(dir_ + "/out");
  sleep_ms(300); /* channel 1 is in its first device wait */
  kill(pid, SIGUSR1);
  EXPECT_EQ(wait_exit(pid, 30000), 1);
  const std::string out = read_file(dir_ + "/out");
  for (const std::string& e : {
           std::string("\nERROR:  Channel thread #1 did not land...\n"),
           std::string("\nkelvrad-sim: the service stopped after "),
           channel_head(1) + "taillength=64 defaulterl=9 anr=no anrratio=12 anrsegregation=18\n"
                             "    0.00 s of audio, 0 reads, overruns 0, 100 blocks never delivered (2.00 s)\n"
                             "    did not stop: the service's channel thread did not land\n",
           std::string("kelvrad-sim: ending with status 1: 1 channel did not stop\n"),
       })
    EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
}

// The run's directory goes where TMPDIR says, here inside the test's own
// directory, so nothing is left elsewhere whatever the outcome. A relative
// TMPDIR is taken from the directory the simulator started in, although the
// detached service works in "/".
TEST_F(SimProgram, DetachedServiceKeepsItsPidFileInTheRunsDirectory) {
  const std::string tmp = dir_ + "/tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  for (const std::string& given : {tmp, std::string("tmp")}) {
    SCOPED_TRACE(given);
    Program p = run_sim_in_shell("cd \"$1\" && shift && exec \"$0\" \"$@\"",
                                 {dir_, "--daemon", "--fast", "--seconds", "1", "--", "-c", "1", "-d"}, dir_, given);
    EXPECT_EQ(p.status, 0) << p.out;
    const std::string run_dir = tmp + "/kelvrad-sim-";
    const std::string lead = "kelvrad-sim: the service runs detached (pid file " + run_dir;
    EXPECT_NE(p.out.find(lead), std::string::npos) << p.out;
    /* The detached service reports at the end of the audio (slow under the
       sanitizers on a loaded machine: the wait ends as soon as it does). */
    const std::string diag_lead = "kelvrad-sim: diagnostic files are in ";
    EXPECT_TRUE(wait_for_text(dir_ + "/out", diag_lead, 60000)) << read_file(dir_ + "/out");
    const std::string out = read_file(dir_ + "/out");
    EXPECT_NE(out.find("    1.00 s of audio"), std::string::npos) << out;
    EXPECT_NE(out.find("kelvrad-sim: the detached run ends with status 0\n"), std::string::npos) << out;
    const size_t at = out.find(diag_lead + run_dir);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string diag = out.substr(at + diag_lead.size(), out.find('\n', at) - at - diag_lead.size());
    EXPECT_EQ(diag.substr(diag.size() - 8), "/halvane") << diag;
    remove_tree(diag.substr(0, diag.size() - 8));
  }
}

// Started by process 1 (init, a container's first process) the service does
// not detach: with --daemon the run ends in the foreground with its report,
// the reasons the service logged, its WAV files whole and its directory
// removed. The cases run side by side.
TEST_F(SimProgram, DaemonStartedByProcessOneEndsInTheForeground) {
  const std::string tmp = dir_ + "/tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  const std::string rec = dir_ + "/rec";
  const std::string rec_p1 = dir_ + "/P1";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> expect; /* each in the output */
    bool itself = false;             /* the simulator is process 1, not its child */
  } cases[] = {
      {{"--fast", "--seconds", "1", "--wav", rec, "--", "-c", "1"},
       0,
       {channel_head(0) + "taillength=64 defaulterl=9 anr=no anrratio=12 anrsegregation=18\n"
                          "    1.00 s of audio, 50 reads, overruns 0\n",
        "kelvrad-sim: wrote " + rec + "_chan0.wav (Rin, Sin, Sout of channel 0, 1.00 s)\n"}},
      /* Stopped by its supervision: a channel never started. */
      {{"--seconds", "4", "--fault", "1:0:open-fail", "--", "-c", "2"},
       1,
       {"kelvrad-sim: the service logged: ERROR:  Channel thread #1 is not running, exiting...\n",
        channel_head(1) + "did not start (the service's messages above say why)\n",
        "kelvrad-sim: ending with status 1: 1 channel did not start\n"}},
      /* A container's entry point (`unshare -p -f kelvrad-sim --daemon ...`):
       * a detached service would end with it. */
      {{"--fast", "--seconds", "2", "--wav", rec_p1, "--", "-c", "1"},
       0,
       {"    2.00 s of audio, 100 reads, overruns 0\n",
        "kelvrad-sim: wrote " + rec_p1 + "_chan0.wav (Rin, Sin, Sout of channel 0, 2.00 s)\n"},
       true},
  };
  const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
  const std::string sim = built_program("kelvrad-sim");
  const int rc = as_process_one(
      [&] {
        std::vector<pid_t> pids;
        for (int i = 0; i < n; i++) {
          std::vector<std::string> args = cases[i].args;
          args.insert(args.begin(), "--daemon");
          const std::string dir = dir_ + "/" + std::to_string(i);
          mkdir(dir.c_str(), 0755);
          pids.push_back(cases[i].itself ? -1 : start_program(sim, args, dir, tmp));
        }
        for (int i = 0; i < n; i++)
          if (!cases[i].itself)
            write_file(dir_ + "/" + std::to_string(i) + "/status", std::to_string(wait_exit(pids[i], 30000)));
        return 0;
      },
      40000);
  if (rc == 126) GTEST_SKIP() << "no pid namespace can be made here";
  ASSERT_EQ(rc, 0);
  /* The simulator that is itself the namespace's first process. */
  for (int i = 0; i < n; i++) {
    if (!cases[i].itself) continue;
    std::vector<std::string> args = cases[i].args;
    args.insert(args.begin(), "--daemon");
    const std::string dir = dir_ + "/" + std::to_string(i);
    const int status = as_process_one(
        [&] {
          exec_program(sim, args, dir, tmp);
          return 125;
        },
        30000);
    write_file(dir + "/status", std::to_string(status));
  }
  for (int i = 0; i < n; i++) {
    SCOPED_TRACE(i);
    const std::string out = read_file(dir_ + "/" + std::to_string(i) + "/out");
    EXPECT_EQ(read_file(dir_ + "/" + std::to_string(i) + "/status"), std::to_string(cases[i].status)) << out;
    EXPECT_EQ(out.find("runs detached"), std::string::npos) << out;
    for (const std::string& e : cases[i].expect) EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
  }
  EXPECT_EQ(rmdir(tmp.c_str()), 0) << "the run's directory is left in " << tmp;
  const struct {
    std::string prefix;
    size_t seconds;
  } recordings[] = {{rec, 1}, {rec_p1, 2}};
  for (const auto& r : recordings) {
    SCOPED_TRACE(r.prefix);
    const std::string wav = read_file(r.prefix + "_chan0.wav");
    ASSERT_EQ(wav.size(), 44u + 8000u * 6u * r.seconds);
    EXPECT_EQ(le32_at(wav, 40), wav.size() - 44);
  }
}

/* A hang-up ends a --daemon run whose service did not detach (its parent
 * is process 1) as it ends a console run: the recordings' sizes put in,
 * the run's directory removed, and the status of the hang-up. The cases
 * run side by side. */
TEST_F(SimProgram, HangUpEndsAnUndetachedDaemonAsAConsoleRun) {
  const std::string tmp = dir_ + "/tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  struct Case {
    bool fast;
    int after_ms; /* from the start */
  } cases[] = {{false, 800}, {true, 300}};
  const int n = static_cast<int>(sizeof cases / sizeof cases[0]);
  auto rec = [this](int i) { return dir_ + "/rec" + std::to_string(i); };
  const std::string sim = built_program("kelvrad-sim");
  const int rc = as_process_one(
      [&] {
        std::vector<pid_t> pids;
        for (int i = 0; i < n; i++) {
          std::vector<std::string> args = {"--daemon", "--seconds", "0", "--wav", rec(i), "--", "-c", "2"};
          if (cases[i].fast) args.insert(args.begin(), "--fast");
          const std::string dir = dir_ + "/" + std::to_string(i);
          mkdir(dir.c_str(), 0755);
          pids.push_back(start_program(sim, args, dir, tmp));
        }
        for (int i = 0; i < n; i++) {
          const std::string dir = dir_ + "/" + std::to_string(i);
          if (wait_for_text(dir + "/out", "Halvane echo canceller started", 30000)) {
            sleep_ms(cases[i].after_ms);
            kill(pids[i], SIGHUP);
          }
          write_file(dir + "/status", std::to_string(wait_exit(pids[i], 30000)));
        }
        return 0;
      },
      90000);
  if (rc == 126) GTEST_SKIP() << "no pid namespace can be made here";
  ASSERT_EQ(rc, 0);
  for (int i = 0; i < n; i++) {
    SCOPED_TRACE(cases[i].fast ? "fast" : "real-time");
    const std::string out = read_file(dir_ + "/" + std::to_string(i) + "/out");
    EXPECT_EQ(read_file(dir_ + "/" + std::to_string(i) + "/status"), std::to_string(128 + SIGHUP)) << out;
    EXPECT_EQ(out.find("runs detached"), std::string::npos) << out;
    for (int c = 0; c < 2; c++) {
      const std::string wav = read_file(rec(i) + "_chan" + std::to_string(c) + ".wav");
      ASSERT_GT(wav.size(), 44u) << c;
      EXPECT_EQ((wav.size() - 44) % 6, 0u) << c;
      EXPECT_EQ(le32_at(wav, 40), wav.size() - 44) << c;
      EXPECT_EQ(le32_at(wav, 4), wav.size() - 8) << c;
    }
  }
  EXPECT_EQ(rmdir(tmp.c_str()), 0) << "the run's directory is left in " << tmp;
}

/* A hang-up of the command that starts a detached service, while it waits
 * for the daemon's start (a device open that takes 3 s), ends that command
 * by the signal as before and leaves the daemon alone: its pid file stays,
 * and it writes its recording whole and reports when its run ends. */
TEST_F(SimProgram, HangUpOfTheStartingCommandLeavesTheDaemonAlone) {
  const std::string tmp = dir_ + "/tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  const std::string rec = dir_ + "/rec";
  const pid_t pid = start_sim(
      {"--daemon", "--fast", "--seconds", "1", "--fault", "0:0:stall:3000", "--wav", rec, "--", "-c", "1"}, dir_, tmp);
  /* The daemon names itself in its pid file before it opens the devices. */
  std::string pid_file;
  for (int waited = 0; waited < 30000 && pid_file.empty(); waited += 10) {
    if (DIR* d = opendir(tmp.c_str())) {
      while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.') pid_file = tmp + "/" + e->d_name + "/kelvrad.pid";
      closedir(d);
    }
    if (pid_file.empty()) sleep_ms(10);
  }
  ASSERT_FALSE(pid_file.empty()) << read_file(dir_ + "/out");
  const pid_t daemon = wait_pid_file(pid_file, 30000);
  ASSERT_GT(daemon, 0) << read_file(dir_ + "/out");
  kill(pid, SIGHUP);
  EXPECT_EQ(wait_exit(pid, 30000), 128 + SIGHUP) << read_file(dir_ + "/out");
  EXPECT_TRUE(file_exists(pid_file)) << read_file(dir_ + "/out");
  const bool ended = wait_for_text(dir_ + "/out", "kelvrad-sim: the detached run ends with status 0\n", 60000);
  if (!ended) kill(daemon, SIGKILL);
  ASSERT_TRUE(ended) << read_file(dir_ + "/out");
  EXPECT_NE(read_file(dir_ + "/out").find("kelvrad-sim: wrote " + rec + "_chan0.wav (Rin, Sin, Sout of channel 0, 1.00 s)\n"),
            std::string::npos)
      << read_file(dir_ + "/out");
  for (int waited = 0; waited < 10000 && kill(daemon, 0) == 0; waited += 20) sleep_ms(20);
  const std::string wav = read_file(rec + "_chan0.wav");
  ASSERT_EQ(wav.size(), 44u + 8000u * 6u);
  EXPECT_EQ(le32_at(wav, 40), wav.size() - 44);
}

// A console run whose main thread is slow through its start-up (a loaded
// machine) runs as any other: the controller, already started, finds the
// device-open counts in place.
TEST_F(SimProgram, SlowStartUpRunsAsAnyOther) {
  const std::string slow = built_program("../tests/kelvrad-sim-slow-start");
  ASSERT_EQ(access(slow.c_str(), X_OK), 0) << slow;
  Program p = run_program(slow, {"--fast", "--seconds", "1", "--", "-c", "1"}, dir_, 60000);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find("    1.00 s of audio, 50 reads, overruns 0\n"), std::string::npos) << p.out;
}

// A stop signal the detached service took before the end of the audio
// decides its status, also when its main thread reads the signal only after
// the simulator's own stop at the end of the audio (here a stand-in holds it
// unread for 4 s, across the end of 2 s of audio).
TEST_F(SimProgram, StopSignalTakenBeforeTheEndOfTheAudioDecides) {
  const std::string held = built_program("../tests/kelvrad-sim-held-signals");
  ASSERT_EQ(access(held.c_str(), X_OK), 0) << held;
  const std::string tmp = dir_ + "/tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  Program p = run_program(held, {"--daemon", "--seconds", "2", "--", "-c", "1"}, dir_, 60000, tmp);
  ASSERT_EQ(p.status, 0) << p.out;
  const std::string lead = "(pid file ";
  const size_t at = p.out.find(lead);
  ASSERT_NE(at, std::string::npos) << p.out;
  const std::string pid_file = p.out.substr(at + lead.size(), p.out.find(')', at) - at - lead.size());
  const pid_t daemon = wait_pid_file(pid_file, 10000);
  ASSERT_GT(daemon, 0) << p.out;
  kill(daemon, SIGTERM);
  const std::string last = "kelvrad-sim: the detached run ends with status ";
  ASSERT_TRUE(wait_for_text(dir_ + "/out", last, 60000)) << read_file(dir_ + "/out");
  for (int waited = 0; waited < 10000 && kill(daemon, 0) == 0; waited += 20) sleep_ms(20);
  const std::string out = read_file(dir_ + "/out");
  EXPECT_NE(out.find("kelvrad-sim: end of the simulated audio: stopping the service.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("kelvrad-sim: the service logged: caught SIGTERM, exiting..\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("caught SIGUSR1"), std::string::npos) << out;
  EXPECT_NE(out.find(last + "1"), std::string::npos) << out;
}

TEST_F(SimProgram, WavInputAndOutput) {
  std::vector<int16_t> far(4000);
  for (size_t i = 0; i < far.size(); i++) far[i] = static_cast<int16_t>(8000 * sin(0.3 * static_cast<double>(i)));
  const std::string in = dir_ + "/far.wav";
  ASSERT_TRUE(sim_write_wav(in.c_str(), far.data(), far.size(), 1));
  Program p = run_sim({"--fast", "--seconds", "0.5", "--rin-wav", in, "--wav", dir_ + "/rec", "--", "-x", "-c", "1"},
                      dir_);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find("  far end: " + in + "; echo: "), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: wrote " + dir_ + "/rec_chan0.wav (Rin, Sin, Sout of channel 0, 0.50 s)\n"),
            std::string::npos)
      << p.out;
  const std::string wav = read_file(dir_ + "/rec_chan0.wav");
  ASSERT_EQ(wav.size(), 44u + 4000u * 3u * 2u);
  EXPECT_EQ(wav[22], 3); /* Rin, Sin, Sout */
  for (size_t i = 0; i < far.size(); i++) {
    int16_t v;
    memcpy(&v, wav.data() + 44 + 6 * i, 2);
    ASSERT_EQ(v, far[i]) << i;
  }
}

/* A WAV input that ends before the audio, or holds less than its header
 * says, is followed by silence: the settings say so. */
TEST_F(SimProgram, WavInputShorterThanTheRunIsNamedSo) {
  const std::vector<int16_t> far(16000, 3000);
  const std::string full = dir_ + "/full.wav", cut = dir_ + "/cut.wav";
  ASSERT_TRUE(sim_write_wav(full.c_str(), far.data(), far.size(), 1));
  write_file(cut, read_file(full).substr(0, 1000));
  struct Case {
    std::vector<std::string> args;
    std::string settings;
  } cases[] = {
      {{"--seconds", "3", "--rin-wav", cut},
       "  far end: " + cut +
           " (cut short: it holds 478 of the 16000 samples its header declares, 0.060 s; silence after them to the "
           "end of the audio); echo: "},
      {{"--seconds", "3", "--rin-wav", full},
       "  far end: " + full + " (16000 samples, 2.000 s; silence after them to the end of the audio); echo: "},
      {{"--seconds", "1", "--rin-wav", full, "--sin-wav", cut},
       "  far end: " + full + "; echo: ERL 12 dB, delay 20 ms, decay 4 ms; line noise -66 dBFS; near end: " + cut +
           " (cut short: it holds 478 of the 16000 samples its header declares, 0.060 s; silence after them to the "
           "end of the audio)\n"},
      {{"--seconds", "0.05", "--sin-wav", cut},
       "; near end: " + cut + " (cut short: it holds 478 of the 16000 samples its header declares)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = {"--fast"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--", "-c", "1"});
    Program p = run_sim(args, dir_);
    EXPECT_EQ(p.status, 0) << p.out;
    EXPECT_NE(p.out.find(c.settings), std::string::npos) << p.out;
  }
}

/* A WAV input is read forward, so it may come through a pipe (whose length
 * is open until the run reads it), and a header that leaves the data size
 * open (as recorders that stream write it) plays what the file holds; the
 * settings say so, and the recording of every channel shows what was
 * played. */
TEST_F(SimProgram, WavInputThroughAPipeOrWithItsSizeLeftOpen) {
  std::vector<int16_t> far(4000);
  for (size_t i = 0; i < far.size(); i++) far[i] = static_cast<int16_t>(9000 * sin(0.2 * static_cast<double>(i)));
  const std::string plain = dir_ + "/plain.wav";
  ASSERT_TRUE(sim_write_wav(plain.c_str(), far.data(), far.size(), 1));
  const std::string wav = read_file(plain);
  /* A fmt chunk of 18 bytes and a LIST chunk of odd size before the data:
     every chunk but the data is skipped. */
  const std::string fmt18 = wav.substr(12, 4) + std::string("\x12\0\0\0", 4) + wav.substr(20, 16) + std::string(2, '\0');
  const std::string list = "LIST" + std::string("\x03\0\0\0", 4) + "abc" + std::string(1, '\0');
  const std::string data = wav.substr(36);
  write_file(dir_ + "/chunks.wav", wav.substr(0, 12) + fmt18 + list + data);
  write_file(dir_ + "/open.wav", wav.substr(0, 4) + "\xff\xff\xff\xff" + wav.substr(8, 32) + "\xff\xff\xff\xff" +
                                     wav.substr(44));
  write_file(dir_ + "/open7f.wav", wav.substr(0, 40) + "\xff\xff\xff\x7f" + wav.substr(44));
  const std::string played = " samples, 0.500 s; silence after them to the end of the audio); echo: ";
  const std::string read_as_it_goes = " (its length is open: it is read as the run goes";
  const std::string open_pipe = read_as_it_goes +
                                ", and its header leaves the size open, as a streaming recorder writes it; silence "
                                "after its end to the end of the audio); echo: ";
  struct Case {
    const char* file;
    std::string settings, piped_settings;
  } cases[] = {
      {"chunks.wav", " (4000" + played, read_as_it_goes + ", up to the 4000 samples its header declares, 0.500 s; "
                                                          "silence after them to the end of the audio); echo: "},
      {"open.wav", " (its header leaves the size open, as a streaming recorder writes it: it holds 4000" + played,
       open_pipe},
      {"open7f.wav", " (its header leaves the size open, as a streaming recorder writes it: it holds 4000" + played,
       open_pipe},
  };
  for (const Case& c : cases) {
    for (bool piped : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (piped ? " through a pipe" : ""));
      const std::string file = dir_ + "/" + c.file, rec = dir_ + "/rec";
      for (int ch = 0; ch < 2; ch++) unlink((rec + "_chan" + std::to_string(ch) + ".wav").c_str());
      Program p = run_sim_in_shell(piped ? "\"$0\" --rin-wav <(cat \"$1\") \"${@:2}\"" : "\"$0\" --rin-wav \"$@\"",
                                   {file, "--fast", "--seconds", "1", "--wav", rec, "--", "-c", "2"}, dir_);
      EXPECT_EQ(p.status, 0) << p.out;
      const size_t at = p.out.find("  far end: ");
      ASSERT_NE(at, std::string::npos) << p.out;
      const std::string line = p.out.substr(at, p.out.find('\n', at) - at);
      EXPECT_EQ(line.find(piped ? "  far end: /dev/fd/" : "  far end: " + file + " ("), 0u) << line;
      EXPECT_NE(line.find(piped ? c.piped_settings : c.settings), std::string::npos) << line;
      for (int ch = 0; ch < 2; ch++) {
        const std::string out = read_file(rec + "_chan" + std::to_string(ch) + ".wav");
        ASSERT_EQ(out.size(), 44u + 8000u * 6u) << ch << p.out;
        for (size_t i = 0; i < 8000; i++) {
          int16_t v;
          memcpy(&v, out.data() + 44 + 6 * i, 2);
          ASSERT_EQ(v, i < far.size() ? far[i] : 0) << ch << " " << i;
        }
      }
    }
  }
}

/* A WAV input is read as the run goes: memory stays flat whatever its
 * length (a 300 MB file, sparse so it takes no disk), and an endless pipe
 * is read only about as far as the run needs, its length open in the
 * settings. On standard input it carries samples, not typed lines that
 * would end the run. */
TEST_F(SimProgram, WavInputIsReadAsTheRunGoes) {
  std::vector<int16_t> one(1, 0);
  const std::string small = dir_ + "/small.wav", big = dir_ + "/big.wav";
  ASSERT_TRUE(sim_write_wav(small.c_str(), one.data(), one.size(), 1));
  const std::string wav = read_file(small);
  /* Sizes left open: the file's size gives its length. */
  const std::string header = wav.substr(0, 4) + "\xff\xff\xff\xff" + wav.substr(8, 32) + "\xff\xff\xff\xff";
  constexpr off_t kBig = 300 * 1000 * 1000;
  write_file(big, header);
  ASSERT_EQ(truncate(big.c_str(), kBig), 0);
  /* Peak memory of the run against that of the same run without the file. */
  auto peak = [&](std::vector<std::string> input) {
    std::vector<std::string> args = {"--fast", "--seconds", "1", "--", "-c", "1"};
    args.insert(args.begin(), input.begin(), input.end());
    return peak_rise_kib([&] { return run_sim(args, dir_).status == 0; }, RUSAGE_CHILDREN);
  };
  const long without = peak({});
  const long with = peak({"--rin-wav", big});
  EXPECT_GT(without, 0);
  EXPECT_GT(with, 0) << read_file(dir_ + "/out");
  EXPECT_LT(with - without, 16 * 1024) << "KiB more for a file of " << kBig / 1024 << " KiB";
  EXPECT_NE(read_file(dir_ + "/out").find("  far end: " + big +
                                          " (its header leaves the size open, as a streaming recorder writes it: it "
                                          "holds 149999978 samples); echo: "),
            std::string::npos)
      << read_file(dir_ + "/out");

  /* Endless: sizes left open, then silence for as long as the simulator
     takes it (64 MiB at most, then the pipe ends). */
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(p[0], F_SETFD, 0), 0); /* the simulator's input */
  ASSERT_EQ(fcntl(p[1], F_SETFL, O_NONBLOCK), 0);
  const std::string input = "/dev/fd/" + std::to_string(p[0]);
  /* Within what a pipe takes at once. */
  ASSERT_EQ(write(p[1], header.data(), header.size()), static_cast<ssize_t>(header.size()));
  const pid_t pid = start_sim({"--fast", "--seconds", "2", "--rin-wav", input, "--", "-c", "2"}, dir_);
  const std::string zeros(65536, '\0');
  constexpr int64_t kCap = int64_t{64} << 20;
  int64_t written = static_cast<int64_t>(header.size());
  int status = -1;
  for (const int64_t end = now_ms() + 60000; now_ms() < end;) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) {
      status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      break;
    }
    const ssize_t w = written < kCap ? write(p[1], zeros.data(), zeros.size()) : -1;
    if (w > 0) written += w;
    if (written >= kCap && p[1] >= 0) {
      close(p[1]);
      p[1] = -1;
    }
    if (w <= 0) sleep_ms(1);
  }
  if (status < 0) status = wait_exit(pid, 1000);
  int unread = 0;
  ASSERT_EQ(ioctl(p[0], FIONREAD, &unread), 0);
  close(p[0]);
  if (p[1] >= 0) close(p[1]);
  const std::string out = read_file(dir_ + "/out");
  EXPECT_EQ(status, 0) << out;
  /* 2 s take 32000 bytes. */
  EXPECT_LT(written - unread, 256 * 1024) << out;
  EXPECT_NE(out.find("  far end: " + input +
                     " (its length is open: it is read as the run goes, and its header leaves the size open, as a "
                     "streaming recorder writes it; silence after its end to the end of the audio); echo: "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("    2.00 s of audio, 100 reads, overruns 0\n"), std::string::npos) << out;

  write_file(dir_ + "/header.wav", header);
  Program on_stdin = run_sim_in_shell("{ cat \"$1\"; head -c 67108864 /dev/zero; } | \"$0\" --rin-wav /dev/stdin \"${@:2}\"",
                               {dir_ + "/header.wav", "--fast", "--seconds", "2", "--", "-c", "2"}, dir_);
  EXPECT_EQ(on_stdin.status, 0) << on_stdin.out;
  EXPECT_NE(on_stdin.out.find("  far end: /dev/stdin (its length is open"), std::string::npos) << on_stdin.out;
  EXPECT_NE(on_stdin.out.find("kelvrad-sim: end of the simulated audio: stopping the service.\n"), std::string::npos)
      << on_stdin.out;
  EXPECT_NE(on_stdin.out.find("    2.00 s of audio, 100 reads, overruns 0\n"), std::string::npos) << on_stdin.out;
}

/* A pipe whose copy cannot be kept as the run reads it (here a file-size
 * limit; a full disk alike) plays silence from there: the input is named
 * and the run fails. */
TEST_F(SimProgram, WavInputNotReadAsFarAsTheRunPlaysItFailsTheRun) {
  const std::vector<int16_t> far(32000, 3000);
  const std::string file = dir_ + "/far.wav";
  ASSERT_TRUE(sim_write_wav(file.c_str(), far.data(), far.size(), 1));
  Program p = run_sim_in_shell("ulimit -f 20; exec \"$0\" --rin-wav <(cat \"$1\") \"${@:2}\"",
                               {file, "--fast", "--seconds", "2", "--", "-c", "1"}, dir_);
  EXPECT_EQ(p.status, 1) << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: --rin-wav /dev/fd/"), std::string::npos) << p.out;
  const double at = number_after(p.out, " could not be read past ");
  EXPECT_GT(at, 0.0) << p.out;
  EXPECT_LE(at, 20 * 1024 / 2 / 8000.0) << p.out; /* what 20 KiB hold */
  EXPECT_NE(p.out.find(" s of its audio (" + std::string(strerror(EFBIG)) + "): silence in its place\n"),
            std::string::npos)
      << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: ending with status 1: WAV input not read as far as the run played it\n"),
            std::string::npos)
      << p.out;
}

/* Memory that runs out mid-run (here from the first allocation after a
 * device open, in a copy of the simulator) ends it with a line and status
 * 1, not an abort, and the run's directory goes. */
TEST_F(SimProgram, MemoryRunningOutEndsTheRunWithALine) {
  const std::string no_memory = built_program("../tests/kelvrad-sim-no-memory");
  ASSERT_EQ(access(no_memory.c_str(), X_OK), 0) << no_memory;
  const std::string tmp = dir_ + "/tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  Program p = run_program(no_memory, {"--fast", "--seconds", "1", "--", "-c", "1"}, dir_, 60000, tmp);
  EXPECT_EQ(p.status, 1) << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: out of memory: ending with status 1\n"), std::string::npos) << p.out;
  EXPECT_EQ(names_in(tmp), "") << "the run's directory is left";
}

/* Threads that cannot be made (the address space or the task limit used
 * up) are said, and the run still ends by itself: with its audio, at its
 * time limit, or at once with status 1, at real-time pace and fast. A copy
 * of the simulator fails the thread creations a row names, counted in the
 * process from 1: in a console run the stdin forwarder is the 1st, the
 * controller the 2nd, then the channel threads; in a detached one with -c 1
 * the daemon's channel thread is the 1st and its controller the 2nd. One
 * row is a tight memory limit's: the controller and 15 of 16 channel
 * threads fail, as does any later try at the controller. The runs go side
 * by side. */
TEST_F(SimProgram, ThreadsThatCannotBeMadeAreSaidAndTheRunEndsByItself) {
  const std::string no_threads = built_program("../tests/kelvrad-sim-no-threads");
  ASSERT_EQ(access(no_threads.c_str(), X_OK), 0) << no_threads;
  const std::string again = strerror(EAGAIN);
  const std::string no_controller = "the controller could not be started (" + again + ")";
  const std::string no_forwarder = "kelvrad-sim: the thread that forwards standard input could not be started (" +
                                   again + "): typed lines do not reach the service\n";
  auto not_created = [&again](int c) {
    return "ERROR:  Channel thread #" + std::to_string(c) + " could not be created: " + again + "\n";
  };
  const std::string ran_whole = channel_head(0) + "taillength=64 defaulterl=9 anr=no anrratio=12 anrsegregation=18\n"
                                                  "    1.00 s of audio, 50 reads, overruns 0\n";
  struct Case {
    const char* what;
    const char* failed; /* the creations that fail */
    std::vector<std::string> service;
    bool daemon;
    int status; /* the simulator's (with --daemon, the start's) */
    std::vector<std::string> expect; /* in this order; the last ends the output (detached: ends the run) */
    bool pipe_input = false;         /* Rin from a pipe, read by a thread of its own */
  } cases[] = {
      {"the controller", "2", {"-c", "16"}, false, 1, {"kelvrad-sim: ending with status 1: " + no_controller + "\n"}},
      {"the controller and 15 of 16 channel threads",
       "2,4-19",
       {"-c", "16"},
       false,
       1,
       {"kelvrad-sim: ending with status 1: " + no_controller + "\n"}},
      {"15 of 16 channel threads",
       "4-18",
       {"-c", "16"},
       false,
       1,
       {not_created(1), not_created(15), "kelvrad-sim: end of the simulated audio: stopping the service.\n", ran_whole,
        channel_head(15) + "did not start (the service's messages above say why)\n",
        "kelvrad-sim: ending with status 1: 15 channels did not start\n"}},
      {"every channel thread",
       "3-18",
       {"-c", "16"},
       false,
       1,
       {not_created(0), not_created(15), "\nERROR:  No channel could start, exiting...\n"}},
      {"every thread",
       "1-19",
       {"-c", "16"},
       false,
       1,
       {no_forwarder, "kelvrad-sim: ending with status 1: " + no_controller + "\n"}},
      {"the stdin forwarder",
       "1",
       {"-c", "1"},
       false,
       0,
       {no_forwarder, "kelvrad-sim: end of the simulated audio: stopping the service.\n", ran_whole}},
      {"the controller of a detached service",
       "2",
       {"-c", "1"},
       true,
       0,
       {"kelvrad-sim: " + no_controller + ": stopping the service.\n",
        "kelvrad-sim: the detached run ends with status 1: "}},
      /* Forwarder, controller, channel thread, then the reader at the
       * device open. */
      {"the reader of a pipe input",
       "4",
       {"-c", "1"},
       false,
       1,
       {"kelvrad-sim: end of the simulated audio: stopping the service.\n",
        " s of its audio (no thread to read it: " + again + "): silence in its place\n",
        "kelvrad-sim: ending with status 1: WAV input not read as far as the run played it\n"},
       true},
  };
  const std::vector<int16_t> far(8000, 1000);
  const std::string far_wav = dir_ + "/far.wav";
  ASSERT_TRUE(sim_write_wav(far_wav.c_str(), far.data(), far.size(), 1));
  struct Run {
    const Case* c;
    bool fast;
    std::string dir;
    pid_t pid;
  };
  std::vector<Run> runs;
  for (const Case& c : cases) {
    for (const bool fast : {false, true}) {
      const std::string input = c.pipe_input ? " --rin-wav <(cat \"$1\")" : "";
      std::vector<std::string> args = {
          "-c", std::string("KELVRAD_TEST_FAILED_THREADS=") + c.failed + " exec \"$0\"" + input + " \"${@:2}\"",
          no_threads, far_wav};
      if (c.daemon) args.push_back("--daemon");
      if (fast) args.push_back("--fast");
      args.insert(args.end(), {"--seconds", "1", "--"});
      args.insert(args.end(), c.service.begin(), c.service.end());
      const std::string dir = dir_ + "/" + std::to_string(runs.size());
      ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
      runs.push_back({&c, fast, dir, start_program("/bin/bash", args, dir, dir)});
    }
  }
  for (const Run& r : runs) {
    SCOPED_TRACE(std::string(r.c->what) + (r.fast ? ", fast" : ", real-time"));
    const std::string out_path = r.dir + "/out";
    EXPECT_EQ(wait_exit(r.pid, 60000), r.c->status) << read_file(out_path);
    if (r.c->daemon) {
      /* The detached run ends by itself too (a daemon that does not is
       * stopped here, by the pid its start named). */
      const bool ended = wait_for_text(out_path, r.c->expect.back(), 60000);
      const std::string out = read_file(out_path);
      const std::string lead = "(pid file ";
      const size_t at = out.find(lead);
      if (!ended && at != std::string::npos) {
        const pid_t daemon = wait_pid_file(out.substr(at + lead.size(), out.find(')', at) - at - lead.size()), 1000);
        if (daemon > 0) kill(daemon, SIGKILL);
      }
      EXPECT_TRUE(ended) << out;
    }
    const std::string out = read_file(out_path);
    size_t at = 0;
    for (const std::string& e : r.c->expect) {
      at = out.find(e, at);
      if (at == std::string::npos) break;
    }
    if (at == std::string::npos) {
      ADD_FAILURE() << "not all of the lines expected, in order:\n" << out;
    } else if (r.c->daemon) {
      const size_t end = out.find('\n', at);
      EXPECT_EQ(end != std::string::npos ? out.substr(end - no_controller.size(), no_controller.size()) : "",
                no_controller)
          << out;
    } else if (r.c->status != 0) {
      EXPECT_EQ(at + r.c->expect.back().size(), out.size()) << out;
    }
  }
}

/* A run that a signal ends keeps its recording, the header counting every
 * whole frame the file holds: the service's stop signal by way of the
 * report; a hang-up or a reader gone from the output (SIGPIPE) stops the
 * writing before the sizes go in, also at fast pace where every channel
 * writes all the time. A file claimed for a channel that never started is
 * removed. */
TEST_F(SimProgram, WavRecordingKeepsItsSizesWhenASignalEndsTheRun) {
  struct Case {
    int signo;
    bool fast;
    int after_ms; /* from the start */
  } cases[] = {{SIGTERM, false, 800}, {SIGHUP, false, 800}, {SIGHUP, true, 300}, {SIGPIPE, true, 300}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(strsignal(k.signo)) + (k.fast ? ", fast" : ""));
    const std::string rec = dir_ + "/sig" + std::to_string(k.signo) + (k.fast ? "fast" : "");
    std::vector<std::string> args = {"--seconds", "0", "--fault", "2:0:open-fail", "--wav", rec, "--", "-c", "3"};
    if (k.fast) args.insert(args.begin(), "--fast");
    const pid_t pid = start_sim(args, dir_);
    ASSERT_TRUE(wait_for_text(dir_ + "/out", "Halvane echo canceller started", 30000)) << read_file(dir_ + "/out");
    sleep_ms(k.after_ms);
    kill(pid, k.signo);
    EXPECT_EQ(wait_exit(pid, 30000), k.signo == SIGTERM ? 1 : 128 + k.signo) << read_file(dir_ + "/out");
    for (int c = 0; c < 2; c++) {
      const std::string wav = read_file(rec + "_chan" + std::to_string(c) + ".wav");
      ASSERT_GT(wav.size(), 44u) << c;
      EXPECT_EQ((wav.size() - 44) % 6, 0u) << c;
      EXPECT_EQ(le32_at(wav, 40), wav.size() - 44) << c;
      EXPECT_EQ(le32_at(wav, 4), wav.size() - 8) << c;
    }
    EXPECT_FALSE(file_exists(rec + "_chan2.wav"));
  }
}

/* A hang-up once the audio has all been delivered (here while the end of
 * the run waits, in a copy of the simulator, to complete the recordings)
 * leaves in each file every frame taken for it, those still in the write
 * buffer too: all but the last 64 Sin samples, whose Sout never came, each
 * frame as a run that ends by itself writes it. */
TEST_F(SimProgram, HangUpAfterTheAudioKeepsEveryFrameTaken) {
  const std::string held = built_program("../tests/kelvrad-sim-held-finish");
  ASSERT_EQ(access(held.c_str(), X_OK), 0) << held;
  const std::string rec = dir_ + "/hup", whole = dir_ + "/whole";
  const std::vector<std::string> audio = {"--fast", "--seconds", "1", "--seed", "5"};
  std::vector<std::string> args = audio;
  args.insert(args.end(), {"--wav", rec, "--", "-c", "3"});
  const pid_t pid = start_program(held, args, dir_);
  ASSERT_TRUE(wait_for_text(dir_ + "/out", "kelvrad-sim: end of the simulated audio: stopping the service.\n", 60000))
      << read_file(dir_ + "/out");
  sleep_ms(300);
  kill(pid, SIGHUP);
  EXPECT_EQ(wait_exit(pid, 30000), 128 + SIGHUP) << read_file(dir_ + "/out");

  args = audio;
  args.insert(args.end(), {"--wav", whole, "--", "-c", "3"});
  Program p = run_sim(args, dir_);
  ASSERT_EQ(p.status, 0) << p.out;
  for (int c = 0; c < 3; c++) {
    SCOPED_TRACE(c);
    const std::string name = "_chan" + std::to_string(c) + ".wav";
    const std::string wav = read_file(rec + name);
    ASSERT_EQ(wav.size(), 44u + 7936u * 6u);
    EXPECT_EQ(le32_at(wav, 4), 36u + 7936u * 6u);
    EXPECT_EQ(le32_at(wav, 40), 7936u * 6u);
    const std::vector<int16_t> got = wav_samples(rec + name), want = wav_samples(whole + name);
    ASSERT_EQ(want.size(), 8000u * 3u);
    for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(got[i], want[i]) << "frame " << i / 3 << ", stream " << i % 3;
  }
}

/* A hang-up removes a recording that could not be written whole (here a
 * file-size limit stopped its writing while the run went on) and names it
 * with the reason on standard error, as the normal end does in its report. */
TEST_F(SimProgram, HangUpRemovesARecordingThatFailed) {
  const std::string rec = dir_ + "/big", file = rec + "_chan0.wav";
  const pid_t pid = start_program(
      "/bin/bash",
      {"-c", "ulimit -f 200; exec \"$0\" \"$@\"", built_program("kelvrad-sim"), "--fast", "--seconds", "0", "--wav",
       rec, "--", "-c", "1"},
      dir_);
  struct stat st;
  for (int waited = 0; waited < 60000 && (stat(file.c_str(), &st) != 0 || st.st_size < 204800); waited += 20)
    sleep_ms(20);
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  ASSERT_EQ(st.st_size, 204800);
  sleep_ms(200); /* the run goes on without its recording */
  kill(pid, SIGHUP);
  EXPECT_EQ(wait_exit(pid, 30000), 128 + SIGHUP) << read_file(dir_ + "/out");
  EXPECT_FALSE(file_exists(file));
  const std::string out = read_file(dir_ + "/out");
  EXPECT_NE(out.find("kelvrad-sim: could not write " + file + " (" + strerror(EFBIG) + ")\n"), std::string::npos) << out;
}

/* A write to a recording that has not returned when a hang-up comes (here
 * one held for 8 s in a copy of the simulator, as on a frozen file system)
 * would land past what a header could count: that file keeps its header
 * open, as it was, and a line names it; the other channel's recording is
 * settled. The run still ends by the hang-up. */
TEST_F(SimProgram, HangUpLeavesOpenARecordingUnderAWrite) {
  const std::string held = built_program("../tests/kelvrad-sim-held-write");
  ASSERT_EQ(access(held.c_str(), X_OK), 0) << held;
  const std::string rec = dir_ + "/frozen", file = rec + "_chan0.wav";
  const pid_t pid = start_program(held, {"--fast", "--seconds", "0", "--wav", rec, "--", "-c", "2"}, dir_);
  ASSERT_TRUE(wait_for_text(dir_ + "/out", "held a write to the recording\n", 30000)) << read_file(dir_ + "/out");
  kill(pid, SIGHUP);
  EXPECT_EQ(wait_exit(pid, 30000), 128 + SIGHUP) << read_file(dir_ + "/out");
  const std::string out = read_file(dir_ + "/out");
  EXPECT_NE(out.find("kelvrad-sim: " + file + ": a write to it had not returned; its header is left open\n"),
            std::string::npos)
      << out;
  const std::string wav = read_file(file);
  ASSERT_EQ(wav.size(), 44u);
  EXPECT_EQ(le32_at(wav, 4), 0xFFFFFFFFu);
  EXPECT_EQ(le32_at(wav, 40), 0xFFFFFFFFu);
  const std::string other = read_file(rec + "_chan1.wav");
  ASSERT_GT(other.size(), 44u);
  EXPECT_EQ((other.size() - 44) % 6, 0u);
  EXPECT_EQ(le32_at(other, 40), other.size() - 44);
}

/* A recording another run is writing is neither truncated nor taken: a
 * second run with the same prefix is refused before its service starts and
 * leaves no file of its own, and the first, console or detached, writes its
 * recording whole. Once it has ended the prefix is free again. */
TEST_F(SimProgram, RecordingThatAnotherRunWritesIsRefused) {
  const std::string rec = dir_ + "/rec", file = rec + "_chan0.wav", other = dir_ + "/other";
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  for (bool detached : {false, true}) {
    SCOPED_TRACE(detached ? "detached" : "console");
    std::vector<std::string> args = {"--seconds", "2", "--seed", "7", "--wav", rec, "--", "-c", "1"};
    if (detached) args.insert(args.begin(), "--daemon");
    const pid_t pid = start_sim(args, dir_);
    ASSERT_TRUE(wait_for_text(dir_ + "/out", "Halvane echo canceller started", 30000)) << read_file(dir_ + "/out");
    sleep_ms(500); /* the first run has written part of its recording */
    Program p = run_sim({"--fast", "--seconds", "0.5", "--wav", rec, "--", "-c", "2"}, other);
    EXPECT_EQ(p.status, 2) << p.out;
    EXPECT_EQ(p.out, "kelvrad-sim: --wav " + rec + ": another run is writing '" + file + "'\n");
    EXPECT_FALSE(file_exists(rec + "_chan1.wav"));

    EXPECT_EQ(wait_exit(pid, 30000), 0) << read_file(dir_ + "/out");
    EXPECT_TRUE(wait_for_text(dir_ + "/out", "kelvrad-sim: wrote " + file + " (Rin, Sin, Sout of channel 0, 2.00 s)\n",
                              30000))
        << read_file(dir_ + "/out");
    if (detached) {
      EXPECT_TRUE(wait_for_text(dir_ + "/out", "kelvrad-sim: the detached run ends with status 0\n", 30000))
          << read_file(dir_ + "/out");
    }
    const std::string wav = read_file(file);
    ASSERT_EQ(wav.size(), 44u + 16000u * 6u);
    EXPECT_EQ(le32_at(wav, 40), 16000u * 6u);
    const std::vector<int16_t> first = wav_samples(file);

    /* The same audio again, now that the file is free: the first run's
       Rin and Sin, frame for frame. */
    p = run_sim({"--fast", "--seconds", "2", "--seed", "7", "--wav", rec, "--", "-c", "1"}, other);
    EXPECT_EQ(p.status, 0) << p.out;
    const std::vector<int16_t> again = wav_samples(file);
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); i += 3) {
      ASSERT_EQ(first[i], again[i]) << "Rin of frame " << i / 3;
      ASSERT_EQ(first[i + 1], again[i + 1]) << "Sin of frame " << i / 3;
    }
  }
}

/* A report that cannot be written (standard output on a full device or
 * closed, or cut by a file-size limit at its last flush) fails the run with
 * a line on standard error. Detached, the starting command keeps the
 * start's status and says its line was lost; the detached run fails
 * likewise. */
TEST_F(SimProgram, ReportThatCannotBeWrittenFailsTheRun) {
  const std::string lost = "kelvrad-sim: the report could not be written to standard output (";
  const struct {
    const char* output;
    int error;
  } nowhere[] = {{">/dev/full", ENOSPC}, {">&-", EBADF}};
  for (const auto& n : nowhere) {
    SCOPED_TRACE(n.output);
    const std::string run = std::string("exec \"$0\" \"$@\" ") + n.output;
    Program p = run_sim_in_shell(run, {"--fast", "--seconds", "1", "--", "-c", "1"}, dir_);
    EXPECT_EQ(p.status, 1) << p.out;
    EXPECT_EQ(p.out, lost + strerror(n.error) + ")\n");

    p = run_sim_in_shell(run, {"--daemon", "--fast", "--seconds", "1", "--", "-c", "1"}, dir_);
    EXPECT_EQ(p.status, 0) << p.out;
    EXPECT_NE(p.out.find(std::string("kelvrad-sim: standard output could not be written (") + strerror(n.error) +
                         ")\n"),
              std::string::npos)
        << p.out;
    EXPECT_TRUE(wait_for_text(dir_ + "/out", lost + strerror(n.error) + ")\n", 60000)) << read_file(dir_ + "/out");
  }

  const std::string report = dir_ + "/report";
  Program p = run_sim_in_shell("ulimit -f 1; exec \"$0\" \"${@:2}\" >\"$1\"",
                               {report, "--fast", "--seconds", "1", "--", "-c", "2"}, dir_);
  EXPECT_EQ(p.status, 1) << p.out;
  EXPECT_EQ(p.out, lost + strerror(EFBIG) + ")\n");
  EXPECT_EQ(read_file(report).size(), 1024u);
  EXPECT_EQ(read_file(report).rfind("kelvrad-sim: 1 s of audio per channel", 0), 0u) << read_file(report);
}

/* WAV output that cannot be written whole (here a file-size limit, which
 * fails the write rather than ending the run; a full disk alike) names
 * every file it could not write and leaves none of them: no file claims
 * samples it does not hold. Console and detached runs alike. */
TEST_F(SimProgram, WavOutputNotWrittenWholeIsNamedAndRemoved) {
  const std::string tmp = dir_ + "/tmp";
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  auto run_dir_left = [&] { return !names_in(tmp).empty(); };
  /* Channel 0 stops after 9 reads (8684 bytes of WAV), channel 1 runs 1 s
     (48044 bytes); the limit is 20 KiB. */
  Program p = run_sim_in_shell("ulimit -f 20; exec \"$0\" \"$@\"",
                               {"--fast", "--seconds", "1", "--fault", "0:10:read-error", "--wav", dir_ + "/rec", "--",
                                "-c", "2"},
                               dir_, tmp);
  EXPECT_EQ(p.status, 1) << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: wrote " + dir_ + "/rec_chan0.wav (Rin, Sin, Sout of channel 0, 0.18 s)\n"),
            std::string::npos)
      << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: could not write " + dir_ + "/rec_chan1.wav (" + strerror(EFBIG) + ")\n"),
            std::string::npos)
      << p.out;
  EXPECT_EQ(read_file(dir_ + "/rec_chan0.wav").size(), 44u + 1440u * 6u);
  EXPECT_FALSE(file_exists(dir_ + "/rec_chan1.wav"));
  EXPECT_FALSE(run_dir_left());

  /* Every file named, none left. */
  for (bool detached : {false, true}) {
    SCOPED_TRACE(detached ? "detached" : "console");
    std::vector<std::string> args = {"--fast", "--seconds", "0.5", "--wav", dir_ + "/all", "--", "-c", "2"};
    if (detached) args.insert(args.begin(), "--daemon");
    p = run_sim_in_shell("ulimit -f 8; exec \"$0\" \"$@\"", args, dir_, tmp);
    EXPECT_EQ(p.status, detached ? 0 : 1) << p.out;
    const std::string last = detached ? "kelvrad-sim: the detached run ends with status 1: WAV output not written whole\n"
                                      : "kelvrad-sim: ending with status 1: WAV output not written whole\n";
    ASSERT_TRUE(wait_for_text(dir_ + "/out", last, 60000)) << read_file(dir_ + "/out");
    const std::string out = read_file(dir_ + "/out");
    for (int c = 0; c < 2; c++) {
      const std::string name = dir_ + "/all_chan" + std::to_string(c) + ".wav";
      EXPECT_NE(out.find("kelvrad-sim: could not write " + name + " (" + strerror(EFBIG) + ")\n"), std::string::npos)
          << out;
      EXPECT_FALSE(file_exists(name));
    }
    for (int waited = 0; waited < 30000 && run_dir_left(); waited += 20) sleep_ms(20);
    EXPECT_FALSE(run_dir_left());
  }

  /* A detached service works in "/": a relative prefix still means the
     directory the simulator started in. */
  p = run_sim_in_shell("cd \"$1\" && shift && exec \"$0\" \"$@\"",
                       {dir_, "--daemon", "--fast", "--seconds", "0.5", "--wav", "rel", "--", "-c", "1"}, dir_);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_TRUE(wait_for_text(dir_ + "/out", "kelvrad-sim: wrote " + dir_ + "/rel_chan0.wav (", 60000))
      << read_file(dir_ + "/out");
  EXPECT_EQ(read_file(dir_ + "/rel_chan0.wav").size(), 44u + 4000u * 6u);
}

/* Whatever fault meets the service's writes, the recorded Sout stays beside
 * the Sin it answers: it is the clean run's, sample for sample, but for the
 * stretch that never reached the line, which is silence in its own place. */
TEST_F(SimProgram, RecordedSoutStaysBesideItsSinWhateverTheWriteFault) {
  /* Read and write 75 carry Sin from 11840 on and the Sout that answers
     Sin 11776 to 11935 (each write's 320 bytes are 160 samples), where the
     clean run's Sout is not silent. */
  const size_t block = 74 * 160 - 64;
  struct Case {
    std::vector<std::string> faults;
    size_t lost_from, lost_to; /* frames of silent Sout */
    size_t frames;             /* frames recorded */
    int status;
  } cases[] = {
      {{}, 0, 0, 16000, 0},
      {{"0:75:short-write:0"}, block, block + 160, 16000, 0},
      {{"0:75:short-write:100", "0:76:short-write:0"}, block + 50, block + 160, 16000, 0},
      {{"0:75:short-write:101", "0:76:short-write:0"}, block + 50, block + 160, 16000, 0},
      {{"0:75:short-write:100", "0:76:write-error"}, block + 50, block + 160, 16000, 0},
      {{"0:75:short-write:1"}, 0, 0, 16000, 0},
      {{"0:75:short-write:101"}, 0, 0, 16000, 0},
      {{"0:75:short-write:318"}, 0, 0, 16000, 0},
      {{"0:75:short-write:319"}, 0, 0, 16000, 0},
      {{"0:75:write-error"}, block, block + 160, 16000, 0},
      /* The channel ends before read 75: the Sin of its last 64 frames had no answer. */
      {{"0:75:poll-error"}, block, block + 64, 74 * 160, 1},
      {{"0:75:stall:300"}, 0, 0, 16000, 0},
  };
  std::vector<int16_t> clean;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.faults));
    const std::string rec = dir_ + "/rec";
    std::vector<std::string> args = {"--fast", "--seconds", "2", "--wav", rec};
    for (const std::string& f : c.faults) args.insert(args.end(), {"--fault", f});
    args.insert(args.end(), {"--", "-c", "1"});
    Program p = run_sim(args, dir_);
    EXPECT_EQ(p.status, c.status) << p.out;
    const std::vector<int16_t> got = wav_samples(rec + "_chan0.wav");
    ASSERT_EQ(got.size(), 3 * c.frames) << p.out;
    if (c.faults.empty()) {
      clean = got;
      continue;
    }
    size_t heard = 0; /* the clean run's Sout that the fault silenced */
    for (size_t i = c.lost_from; i < c.lost_to; i++) heard += clean[3 * i + 2] != 0;
    EXPECT_GE(2 * heard, c.lost_to - c.lost_from);
    for (size_t i = 0; i < c.frames; i++) {
      ASSERT_EQ(got[3 * i], clean[3 * i]) << "Rin of frame " << i;
      ASSERT_EQ(got[3 * i + 1], clean[3 * i + 1]) << "Sin of frame " << i;
      const bool lost = i >= c.lost_from && i < c.lost_to;
      ASSERT_EQ(got[3 * i + 2], lost ? 0 : clean[3 * i + 2]) << "Sout of frame " << i;
    }
  }
}

TEST_F(SimProgram, ScriptedFaultAndBadOptions) {
  Program p = run_sim({"--fast", "--seconds", "1", "--fault", "0:10:read-error", "--", "-x", "-c", "2"}, dir_);
  EXPECT_EQ(p.status, 1) << p.out; /* channel 0 stopped early */
  EXPECT_NE(p.out.find("\nERROR:  read failure (errno 5 - Input/output error)\n  Terminating channel 0...\n"),
            std::string::npos)
      << p.out;
  const std::string empty = dir_ + "/empty.wav";
  ASSERT_TRUE(sim_write_wav(empty.c_str(), nullptr, 0, 1));
  ASSERT_EQ(mkdir((dir_ + "/dir_chan0.wav").c_str(), 0700), 0);
  EXPECT_NE(p.out.find("    0.18 s of audio, 9 reads"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("    1.00 s of audio, 50 reads"), std::string::npos) << p.out;

  struct Bad {
    std::vector<std::string> args;
    std::string message;
  } bad[] = {
      {{"--erl", "loud"}, "kelvrad-sim: --erl needs a number from 0 to 60, not 'loud'\n"},
      {{"--delay-ms", "-5"}, "kelvrad-sim: --delay-ms needs a number from 0 to 500, not '-5'\n"},
      {{"--delay-ms", "1e9"}, "kelvrad-sim: --delay-ms needs a number from 0 to 500, not '1e9'\n"},
      {{"--far-db", "3"}, "kelvrad-sim: --far-db needs a number from -90 to 0, not '3'\n"},
      {{"--noise-db", "1"}, "kelvrad-sim: --noise-db needs a number from -120 to 0, not '1'\n"},
      {{"--decay-ms", "-1"}, "kelvrad-sim: --decay-ms needs a number from 0 to 100, not '-1'\n"},
      /* Decimal notation only. */
      {{"--seconds", "0x2"}, "kelvrad-sim: --seconds needs a number from 0 to 86400, not '0x2'\n"},
      {{"--fast", "--erl", "1e1"}, "kelvrad-sim: --erl needs a number from 0 to 60, not '1e1'\n"},
      {{"--fast", "--decay-ms", " 2"}, "kelvrad-sim: --decay-ms needs a number from 0 to 100, not ' 2'\n"},
      {{"--seed", "-1"}, "kelvrad-sim: --seed needs a whole number from 0 to 4294967295, not '-1'\n"},
      {{"--seed", "1.5"}, "kelvrad-sim: --seed needs a whole number from 0 to 4294967295, not '1.5'\n"},
      {{"--read-pairs", "0"}, "kelvrad-sim: --read-pairs needs a whole number from 1 to 160, not '0'\n"},
      {{"--read-pairs", "1e12"}, "kelvrad-sim: --read-pairs needs a whole number from 1 to 160, not '1e12'\n"},
      {{"--fault", "0:1:explode"}, "kelvrad-sim: unknown fault kind 'explode' in '0:1:explode' (kinds: prio, "},
      {{"--fault", "0:x:prio"}, "kelvrad-sim: --fault needs C:N:KIND[:ARG]"},
      {{"--fault", "0:0:stall:-5"},
       "kelvrad-sim: --fault needs C:N:KIND[:ARG] (channel C 0 to 15, step N and ARG from 0), not '0:0:stall:-5'\n"},
      /* Faults that would never act. */
      {{"--fast", "--fault", "0:0:read-error"},
       "kelvrad-sim: --fault 0:0:read-error: reads and writes count from 1 (at 0 only stall, on the device open, and "
       "open-fail act), so N goes from 1\n"},
      {{"--fast", "--fault", "1:3:read-error"},
       "kelvrad-sim: --fault 1:3:read-error: channel 1 does not run (-c 1 runs channel 0)\n"},
      {{"--bogus"}, "Usage: kelvrad-sim"},
      {{"--rin-wav"}, "kelvrad-sim: --rin-wav needs a value (a file name)\n"},
      {{"--fault"}, "kelvrad-sim: --fault needs a value (C:N:KIND[:ARG])\n"},
      {{"--rin-wav", empty}, "kelvrad-sim: cannot read --rin-wav '" + empty + "': no samples"},
      {{"--sin-wav", empty}, "kelvrad-sim: cannot read --sin-wav '" + empty + "': no samples"},
      {{"--rin-wav", dir_}, "kelvrad-sim: cannot read --rin-wav '" + dir_ + "': Is a directory"},
      {{"--sin-wav", dir_ + "/none.wav"},
       "kelvrad-sim: cannot read --sin-wav '" + dir_ + "/none.wav': No such file or directory"},
      {{"--tone", "--rin-wav", empty},
       "kelvrad-sim: --tone and --rin-wav both give the far end: give one of them\n"},
      {{"--sin-wav", empty, "--double-talk"},
       "kelvrad-sim: --double-talk and --sin-wav both give the near end: give one of them\n"},
      {{"--fault", "0:10:short-read:640", "--read-pairs", "37"},
       "kelvrad-sim: --fault 0:10:short-read:640: a read holds 148 bytes (37 sample pairs, --read-pairs), so ARG "
       "goes from 0 to 148\n"},
      /* A detached service has no console. */
      {{"--daemon", "--", "-x"},
       "kelvrad-sim: --daemon runs the service detached: the service's -x (console mode) cannot go with it\n"},
      {{"--wav", "/nonexistent/dir/x"},
       "kelvrad-sim: --wav /nonexistent/dir/x: cannot write files in '/nonexistent/dir' (No such file or "
       "directory)\n"},
      {{"--wav", dir_ + "/dir"},
       "kelvrad-sim: --wav " + dir_ + "/dir: cannot write '" + dir_ + "/dir_chan0.wav' (Is a directory)\n"},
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

/* A pipe input still to come holds no device call: at fast pace the
 * device's poll waits for it briefly and reports no data yet, so the
 * service's channel loop keeps looking whether to stop; at real-time pace
 * the blocks come on time with silence in place of what has not come. (A
 * watchdog ends the writing after 10 s, so a device that waits for the
 * pipe shows as slow rather than stuck.) */
TEST(SimModule, PipeInputStillToComeHoldsNoDeviceCall) {
  const std::string dir = make_temp_dir();
  std::vector<int16_t> far(16000);
  for (size_t i = 0; i < far.size(); i++) far[i] = static_cast<int16_t>(1 + i % 5000);
  ASSERT_TRUE(sim_write_wav((dir + "/far.wav").c_str(), far.data(), far.size(), 1));
  const std::string wav = read_file(dir + "/far.wav");
  remove_tree(dir);
  for (const bool realtime : {false, true}) {
    SCOPED_TRACE(realtime ? "real-time" : "fast");
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    /* The header and 200 samples; the writer then stays silent. */
    ASSERT_EQ(write(p[1], wav.data(), 44 + 400), 44 + 400);
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
      for (int k = 0; k < 1000 && !done.load(); k++) sleep_ms(10);
      close(p[1]);
    });
    const std::string path = "/dev/fd/" + std::to_string(p[0]);
    auto sim = std::make_unique<SimModule>();
    SimConfig cfg = fast_config(1);
    cfg.realtime = realtime ? 1 : 0;
    cfg.rin_wav = path.c_str();
    ASSERT_TRUE(sim_init(sim.get(), &cfg));
    const SvcDeviceOps& ops = sim->ops;
    const int fd = open_device(sim.get(), 0);
    ASSERT_GE(fd, 0);
    const int64_t t0 = now_ms();
    std::vector<int16_t> rin;
    uint8_t buf[SVC_READ_BYTES];
    int empty_polls = 0;
    while (rin.size() < (realtime ? 320u : 160u) && now_ms() - t0 < 20000) {
      struct pollfd pfd = {fd, POLLIN | POLLPRI, 0};
      if (ops.poll(ops.user, &pfd, 50) == 0) {
        empty_polls++;
        continue;
      }
      const ssize_t got = ops.read(ops.user, fd, buf, sizeof buf);
      ASSERT_EQ(got, 640);
      for (int k = 0; k < 160; k++) {
        int16_t r;
        memcpy(&r, buf + 2 * k, 2);
        rin.push_back(r);
      }
      int16_t sout[160] = {};
      ASSERT_EQ(ops.write(ops.user, fd, sout, sizeof sout), static_cast<ssize_t>(sizeof sout));
    }
    ASSERT_EQ(rin.size(), realtime ? 320u : 160u);
    for (size_t i = 0; i < rin.size(); i++) ASSERT_EQ(rin[i], i < 200 ? far[i] : 0) << i;
    if (!realtime) {
      /* The next block waits for samples the pipe has not sent. */
      const int64_t t1 = now_ms();
      struct pollfd pfd = {fd, POLLIN | POLLPRI, 0};
      EXPECT_EQ(ops.poll(ops.user, &pfd, 50), 0);
      EXPECT_LT(now_ms() - t1, 5000);
    }
    EXPECT_LT(now_ms() - t0, 5000);
    EXPECT_EQ(empty_polls, 0);
    ops.close(ops.user, fd);
    done.store(true);
    watchdog.join();
    sim_input_close(&sim->rin_file);
    close(p[0]);
  }
}

/* A pipe input is read by a reader of its own, never inside a device read:
 * one whose writer stops sending and stays holds up neither the device's
 * pace, the end of the run, its time limit nor a signal, and the process
 * ends with its run. What it did not deliver plays as silence; the input is
 * named after the report and the run fails. */
TEST_F(SimProgram, WavInputPipeThatStopsHoldsNothingUp) {
  const std::vector<int16_t> far(16000, 2500);
  const std::string file = dir_ + "/far.wav";
  ASSERT_TRUE(sim_write_wav(file.c_str(), far.data(), far.size(), 1));
  /* The header declares 2 s; 0.5 s comes. */
  const std::string sent = read_file(file).substr(0, 44 + 8000);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int signo, after_ms; /* a signal that long after the service started */
    bool late;           /* the run played past what came */
    std::string report;
  } cases[] = {
      {"real-time, to the end of its audio", {"--seconds", "1.5"}, 0, 0, true, channel_head(0)},
      {"fast, to the end of its audio", {"--fast", "--seconds", "1.5"}, 0, 0, true,
       "    1.50 s of audio, 75 reads, overruns 0\n"},
      {"real-time, SIGTERM", {"--seconds", "0"}, SIGTERM, 1000, true, "kelvrad-sim: the service stopped after "},
      {"fast, SIGINT", {"--fast", "--seconds", "0"}, SIGINT, 300, false, "kelvrad-sim: the service stopped after "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int p[2];
    ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(p[0], F_SETFD, 0), 0); /* the simulator's input */
    ASSERT_EQ(write(p[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    const std::string input = "/dev/fd/" + std::to_string(p[0]);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--rin-wav", input, "--", "-c", "1"});
    const pid_t pid = start_sim(args, dir_);
    if (c.signo != 0) {
      EXPECT_TRUE(wait_for_text(dir_ + "/out", "Halvane echo canceller started", 30000)) << read_file(dir_ + "/out");
      sleep_ms(c.after_ms);
      kill(pid, c.signo);
    }
    /* The writer is still there. */
    const int status = wait_exit(pid, 40000);
    close(p[0]);
    close(p[1]);
    const std::string out = read_file(dir_ + "/out");
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(c.report), std::string::npos) << out;
    if (c.late) {
      EXPECT_NE(out.find("kelvrad-sim: --rin-wav " + input +
                         " did not keep up with the run from 0.50 s of its audio: silence in place of what had not "
                         "come\n"),
                std::string::npos)
          << out;
    }
    if (c.signo == 0) {
      EXPECT_NE(out.find("kelvrad-sim: end of the simulated audio: stopping the service.\n"), std::string::npos)
          << out;
      EXPECT_NE(out.find("kelvrad-sim: ending with status 1: WAV input not read as far as the run played it\n"),
                std::string::npos)
          << out;
    }
  }
}

/* A pipe whose writer keeps the run's pace (320 bytes every 20 ms, a
 * quarter of a second ahead) costs the service nothing: every block read
 * on time, none lost, and the recording's Rin is the input. */
TEST_F(SimProgram, WavInputPipeAtTheRunsPaceCostsNoOverruns) {
  std::vector<int16_t> far(16000);
  for (size_t i = 0; i < far.size(); i++) far[i] = static_cast<int16_t>(6000 * sin(0.07 * static_cast<double>(i)));
  const std::string file = dir_ + "/far.wav", rec = dir_ + "/rec";
  ASSERT_TRUE(sim_write_wav(file.c_str(), far.data(), far.size(), 1));
  const std::string wav = read_file(file);
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  ASSERT_EQ(fcntl(p[0], F_SETFD, 0), 0);
  constexpr size_t kAhead = 44 + 4000;
  ASSERT_EQ(write(p[1], wav.data(), kAhead), static_cast<ssize_t>(kAhead));
  const std::string input = "/dev/fd/" + std::to_string(p[0]);
  const pid_t pid = start_sim({"--seconds", "2", "--rin-wav", input, "--wav", rec, "--", "-c", "1"}, dir_);
  std::thread writer([&] {
    /* The test keeps the read end open: a write never raises SIGPIPE. */
    const int64_t t0 = now_ms();
    for (size_t at = kAhead, k = 1; at < wav.size(); at += 320, k++) {
      const int64_t wait = t0 + 20 * static_cast<int64_t>(k) - now_ms();
      if (wait > 0) sleep_ms(static_cast<int>(wait));
      const size_t n = std::min<size_t>(320, wav.size() - at);
      if (write(p[1], wav.data() + at, n) != static_cast<ssize_t>(n)) break;
    }
    close(p[1]);
  });
  const int status = wait_exit(pid, 60000);
  writer.join();
  close(p[0]);
  const std::string out = read_file(dir_ + "/out");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("    2.00 s of audio, 100 reads, overruns 0\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("did not keep up"), std::string::npos) << out;
  const std::vector<int16_t> frames = wav_samples(rec + "_chan0.wav");
  ASSERT_EQ(frames.size(), 3u * far.size()) << out;
  for (size_t i = 0; i < far.size(); i++) ASSERT_EQ(frames[3 * i], far[i]) << i;
}

/* A file cut short while the run plays it is silence from there: named
 * after the report, and the run fails. A pipe that ends before the samples
 * its header declares is named as the settings line names such a file (it
 * plays what it gave, then silence). */
TEST_F(SimProgram, WavInputCutShortIsNamed) {
  const std::vector<int16_t> far(80000, 2500);
  const std::string file = dir_ + "/far.wav";
  ASSERT_TRUE(sim_write_wav(file.c_str(), far.data(), far.size(), 1));
  const pid_t pid = start_sim({"--seconds", "3", "--rin-wav", file, "--", "-c", "1"}, dir_);
  EXPECT_TRUE(wait_for_text(dir_ + "/out", "Halvane echo canceller started", 30000)) << read_file(dir_ + "/out");
  /* 2 s are left of the 10. */
  ASSERT_EQ(truncate(file.c_str(), 44 + 2 * 16000), 0);
  EXPECT_EQ(wait_exit(pid, 60000), 1) << read_file(dir_ + "/out");
  const std::string out = read_file(dir_ + "/out");
  EXPECT_NE(out.find("kelvrad-sim: --rin-wav " + file +
                     " was cut short during the run: it ended at 2.00 s of its audio, silence in its place\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("kelvrad-sim: ending with status 1: WAV input not read as far as the run played it\n"),
            std::string::npos)
      << out;

  ASSERT_TRUE(sim_write_wav(file.c_str(), far.data(), far.size(), 1));
  Program p = run_sim_in_shell("exec \"$0\" --rin-wav <(head -c 16044 \"$1\") \"${@:2}\"",
                               {file, "--fast", "--seconds", "2", "--", "-c", "1"}, dir_);
  EXPECT_EQ(p.status, 0) << p.out;
  EXPECT_NE(p.out.find(" was cut short: it held 8000 of the 80000 samples its header declares, 1.000 s; silence "
                       "after them to the end of the audio\n"),
            std::string::npos)
      << p.out;
  EXPECT_NE(p.out.find("kelvrad-sim: --rin-wav /dev/fd/"), std::string::npos) << p.out;
}

/* A recording that is the same file as an input, by whatever name (a
 * symbolic or hard link, "..", standard input), is refused before anything
 * is truncated: the input stays as it was, the files the claim made go, and
 * so does the run's directory. */
TEST_F(SimProgram, RecordingThatIsAnInputIsRefused) {
  const std::vector<int16_t> far(16000, 1234);
  const std::string self = dir_ + "/self_chan0.wav", tmp = dir_ + "/tmp";
  ASSERT_TRUE(sim_write_wav(self.c_str(), far.data(), far.size(), 1));
  const std::string bytes = read_file(self);
  ASSERT_EQ(mkdir((dir_ + "/d").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  ASSERT_EQ(symlink("../self_chan0.wav", (dir_ + "/d/link.wav").c_str()), 0);
  ASSERT_EQ(link(self.c_str(), (dir_ + "/hard.wav").c_str()), 0);
  struct Case {
    std::string option, input, prefix, stdin_file;
  } cases[] = {
      {"--rin-wav", self, dir_ + "/self", "/dev/null"},
      {"--rin-wav", dir_ + "/d/link.wav", dir_ + "/self", "/dev/null"},
      {"--sin-wav", dir_ + "/hard.wav", dir_ + "/self", "/dev/null"},
      {"--rin-wav", self, dir_ + "/d/../self", "/dev/null"},
      {"--rin-wav", "/dev/stdin", dir_ + "/self", self},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option + " " + c.input + " --wav " + c.prefix);
    Program p = run_sim_in_shell("exec \"$0\" \"${@:2}\" <\"$1\"",
                                 {c.stdin_file, "--fast", "--seconds", "1", c.option, c.input, "--wav", c.prefix, "--",
                                  "-c", "2"},
                                 dir_, tmp);
    EXPECT_EQ(p.status, 2) << p.out;
    EXPECT_NE(p.out.find("kelvrad-sim: --wav " + c.prefix + ": '" + c.prefix + "_chan0.wav' is the " + c.option +
                         " input: a recording would overwrite it\n"),
              std::string::npos)
        << p.out;
    EXPECT_EQ(p.out.find("Halvane"), std::string::npos) << p.out; /* the service never started */
    EXPECT_EQ(read_file(self), bytes);
    EXPECT_FALSE(file_exists(dir_ + "/self_chan1.wav"));
    EXPECT_EQ(names_in(tmp), "") << "the run's directory is left";
  }
}

}  // namespace
