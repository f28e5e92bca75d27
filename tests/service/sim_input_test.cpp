/* The simulator's WAV input reader on its own: a pipe read by a reader
 * thread as far as the channels need, never by a channel; what has not come
 * when a channel plays it; files and pipes cut short. */
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "service/sim_input.h"
#include "tests/service/svc_test_util.h"

using namespace svctest;

namespace {

std::string le(uint32_t v, int bytes) {
  std::string s;
  for (int k = 0; k < bytes; k++) s += static_cast<char>((v >> (8 * k)) & 0xffu);
  return s;
}

/* A 16-bit mono 8 kHz header whose data chunk declares data_bytes. */
std::string wav_header(uint32_t data_bytes) {
  return "RIFF" + le(data_bytes == 0xFFFFFFFFu ? data_bytes : 36 + data_bytes, 4) + "WAVEfmt " + le(16, 4) +
         le(1, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data_bytes, 4);
}

/* Sample i of the inputs here: never 0, so silence shows. */
int16_t value(int64_t i) { return static_cast<int16_t>(1 + i % 20000); }

/* Samples [from, to) as bytes. */
std::string pcm(int64_t from, int64_t to) {
  std::string s;
  for (int64_t i = from; i < to; i++) s += le(static_cast<uint16_t>(value(i)), 2);
  return s;
}

/* A pipe whose read end the input opens as /dev/fd/N. */
struct Pipe {
  int fd[2] = {-1, -1};
  std::string path;
  bool make() {
    if (pipe2(fd, O_CLOEXEC) != 0) return false;
    path = "/dev/fd/" + std::to_string(fd[0]);
    return true;
  }
  bool send(const std::string& bytes) const {
    return write(fd[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  void end_writing() {
    if (fd[1] >= 0) close(fd[1]);
    fd[1] = -1;
  }
  ~Pipe() {
    end_writing();
    if (fd[0] >= 0) close(fd[0]);
  }
};

/* Waits (5 s at most) until the input holds n samples. */
bool wait_held(SimWavInput* in, int64_t n) {
  for (const int64_t end = now_ms() + 5000; now_ms() < end; sleep_ms(1))
    if (in->held.load() >= n) return true;
  return in->held.load() >= n;
}

SimWavWindow empty_window() {
  SimWavWindow w;
  w.from = w.count = w.waiting_since_us = 0;
  return w;
}

/* A sample a pipe has not delivered when a channel plays it is silence and
 * makes the input late from there; what comes later plays where it
 * belongs. The reader goes when asked although the writer stays. */
TEST(SimInput, PipeSampleStillToComeIsSilenceAndTheInputLate) {
  Pipe p;
  ASSERT_TRUE(p.make());
  ASSERT_TRUE(p.send(wav_header(0xFFFFFFFFu) + pcm(0, 1000)));
  SimWavInput in;
  char why[256] = "";
  ASSERT_TRUE(sim_input_open(p.path.c_str(), &in, why, sizeof why)) << why;
  sim_input_start(&in);
  SimWavWindow w = empty_window();
  for (int64_t i = 0; i < 1000; i++) ASSERT_EQ(sim_input_sample(&in, &w, i), value(i)) << i;
  EXPECT_EQ(sim_input_end(&in).fault, SIM_INPUT_WHOLE);
  EXPECT_EQ(sim_input_sample(&in, &w, 1000), 0);
  SimInputEnd e = sim_input_end(&in);
  EXPECT_EQ(e.fault, SIM_INPUT_LATE);
  EXPECT_EQ(e.failed_at, 1000);
  EXPECT_EQ(e.given, -1); /* still open */
  ASSERT_TRUE(p.send(pcm(1000, 3000)));
  ASSERT_TRUE(wait_held(&in, 3000));
  for (int64_t i = 1500; i < 3000; i++) ASSERT_EQ(sim_input_sample(&in, &w, i), value(i)) << i;
  e = sim_input_end(&in);
  EXPECT_EQ(e.fault, SIM_INPUT_LATE);
  EXPECT_EQ(e.failed_at, 1000);
  sim_input_close(&in);
  EXPECT_EQ(in.fd, -1);
  EXPECT_EQ(in.source, -1);
}

/* At fast pace a channel waits for a pipe, each time no longer than it
 * asks, and gives up on one that sends nothing for 2 s: from then on
 * nobody waits for it, and what has not come is silence. */
TEST(SimInput, FastPaceWaitsForAPipeBrieflyAndGivesUpOnOneThatStops) {
  Pipe p;
  ASSERT_TRUE(p.make());
  ASSERT_TRUE(p.send(wav_header(0xFFFFFFFFu) + pcm(0, 160)));
  SimWavInput in;
  char why[256] = "";
  ASSERT_TRUE(sim_input_open(p.path.c_str(), &in, why, sizeof why)) << why;
  sim_input_start(&in);
  SimWavWindow w = empty_window();
  EXPECT_TRUE(sim_input_ready(&in, &w, 160, 50));
  int64_t t0 = now_ms();
  EXPECT_FALSE(sim_input_ready(&in, &w, 320, 50));
  EXPECT_LT(now_ms() - t0, 1500) << "a wait of 50 ms";
  ASSERT_TRUE(p.send(pcm(160, 320)));
  bool ready = false;
  for (const int64_t end = now_ms() + 5000; !ready && now_ms() < end;) ready = sim_input_ready(&in, &w, 320, 50);
  ASSERT_TRUE(ready);
  for (int64_t i = 0; i < 320; i++) ASSERT_EQ(sim_input_sample(&in, &w, i), value(i)) << i;
  EXPECT_EQ(sim_input_end(&in).fault, SIM_INPUT_WHOLE);
  /* Nothing more comes. */
  t0 = now_ms();
  ready = false;
  int waits = 0;
  for (const int64_t end = now_ms() + 30000; !ready && now_ms() < end; waits++)
    ready = sim_input_ready(&in, &w, 480, 50);
  ASSERT_TRUE(ready);
  EXPECT_GE(now_ms() - t0, 1900);
  EXPECT_GT(waits, 5) << "each wait as short as asked";
  const SimInputEnd e = sim_input_end(&in);
  EXPECT_EQ(e.fault, SIM_INPUT_LATE);
  EXPECT_EQ(e.failed_at, 320);
  /* Given up: no wait, silence. */
  SimWavWindow other = empty_window();
  t0 = now_ms();
  EXPECT_TRUE(sim_input_ready(&in, &other, 8000, 5000));
  EXPECT_LT(now_ms() - t0, 1000);
  EXPECT_EQ(sim_input_sample(&in, &w, 400), 0);
  sim_input_close(&in);
}

/* An endless pipe is read only about as far as the channels need: a
 * second beyond the furthest channel's window, whatever the writer has
 * sent. */
TEST(SimInput, PipeIsReadOnlyAsFarAsTheChannelsNeed) {
  Pipe p;
  ASSERT_TRUE(p.make());
  ASSERT_EQ(fcntl(p.fd[1], F_SETFL, O_NONBLOCK), 0);
  ASSERT_TRUE(p.send(wav_header(0xFFFFFFFFu)));
  /* What the pipe takes at once (64 KiB by default). */
  const std::string block = pcm(0, 1024);
  int64_t sent = 0;
  while (write(p.fd[1], block.data(), block.size()) == static_cast<ssize_t>(block.size())) sent += 1024;
  ASSERT_GT(sent, 20000);
  SimWavInput in;
  char why[256] = "";
  ASSERT_TRUE(sim_input_open(p.path.c_str(), &in, why, sizeof why)) << why;
  sim_input_start(&in);
  SimWavWindow w = empty_window();
  EXPECT_EQ(sim_input_sample(&in, &w, 0), value(0));
  ASSERT_TRUE(wait_held(&in, SIM_WAV_WINDOW + 8000));
  sleep_ms(200); /* a reader that would go on has time to */
  EXPECT_LE(in.held.load(), SIM_WAV_WINDOW + 8000);
  int unread = 0;
  ASSERT_EQ(ioctl(p.fd[0], FIONREAD, &unread), 0);
  EXPECT_GT(unread, 0);
  /* A channel further on: the reader follows it. */
  SimWavWindow ahead = empty_window();
  EXPECT_TRUE(sim_input_ready(&in, &ahead, 12000, 5000));
  EXPECT_GE(in.held.load(), 12000);
  sim_input_close(&in);
}

/* A regular file that holds fewer samples than when the run began (cut
 * short while it plays) is silence from there, and said; a file that is
 * merely shorter than the run is not. */
TEST(SimInput, FileCutShortWhileItPlaysIsNamed) {
  const std::string dir = make_temp_dir();
  struct Case {
    const char* name;
    int64_t cut_to; /* samples; -1: left whole */
    SimInputFault fault;
  } cases[] = {{"cut.wav", 3000, SIM_INPUT_CUT}, {"whole.wav", -1, SIM_INPUT_WHOLE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/" + c.name;
    write_file(file, wav_header(2 * 10000) + pcm(0, 10000));
    SimWavInput in;
    char why[256] = "";
    ASSERT_TRUE(sim_input_open(file.c_str(), &in, why, sizeof why)) << why;
    sim_input_start(&in); /* nothing for a file */
    SimWavWindow w = empty_window();
    for (int64_t i = 0; i < SIM_WAV_WINDOW; i++) ASSERT_EQ(sim_input_sample(&in, &w, i), value(i)) << i;
    if (c.cut_to >= 0) {
      ASSERT_EQ(truncate(file.c_str(), 44 + 2 * c.cut_to), 0);
    }
    const int64_t there = c.cut_to >= 0 ? c.cut_to : 10000;
    for (int64_t i = SIM_WAV_WINDOW; i < 12000; i++)
      ASSERT_EQ(sim_input_sample(&in, &w, i), i < there ? value(i) : 0) << i;
    const SimInputEnd e = sim_input_end(&in);
    EXPECT_EQ(e.fault, c.fault);
    if (c.fault == SIM_INPUT_CUT) {
      EXPECT_EQ(e.failed_at, c.cut_to);
    }
    EXPECT_EQ(e.given, -1);
    sim_input_close(&in);
  }
  remove_tree(dir);
}

/* A pipe that ends tells how many samples it gave: fewer than its header
 * declares (cut short), as many, or any number when its size is open. */
TEST(SimInput, PipeThatEndsTellsWhatItGave) {
  struct Case {
    uint32_t declared_bytes;
    int64_t sent;
  } cases[] = {{2 * 4000, 1000}, {2 * 4000, 4000}, {0xFFFFFFFFu, 2500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    Pipe p;
    ASSERT_TRUE(p.make());
    /* Past what the header declares, too: not read. */
    ASSERT_TRUE(p.send(wav_header(c.declared_bytes) + pcm(0, c.sent) + (c.sent == 4000 ? pcm(4000, 4100) : "")));
    p.end_writing();
    SimWavInput in;
    char why[256] = "";
    ASSERT_TRUE(sim_input_open(p.path.c_str(), &in, why, sizeof why)) << why;
    sim_input_start(&in);
    SimWavWindow w = empty_window();
    ASSERT_TRUE(sim_input_ready(&in, &w, 6000, 5000)); /* once it has ended */
    for (int64_t i = 0; i < 6000; i++) ASSERT_EQ(sim_input_sample(&in, &w, i), i < c.sent ? value(i) : 0) << i;
    const SimInputEnd e = sim_input_end(&in);
    EXPECT_EQ(e.fault, SIM_INPUT_WHOLE);
    EXPECT_EQ(e.given, c.sent);
    EXPECT_EQ(in.declared, c.declared_bytes == 0xFFFFFFFFu ? -1 : int64_t{c.declared_bytes / 2});
    sim_input_close(&in);
  }
}

}  // namespace
