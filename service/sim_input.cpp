/* The simulator's WAV inputs (see sim_input.h). */
#include "service/sim_input.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include "service/svc.h"

namespace {

/* A pipe is read this far (a second) beyond the furthest channel's window:
 * enough that a channel seldom finds its samples still to come, little
 * enough that an endless pipe is not taken whole. */
constexpr int64_t kLead = 8000;
/* At fast pace a channel waits for a pipe; one that gives nothing this
 * long is given up on. */
constexpr int64_t kStallUs = 2000000;
/* How often a reader waiting for its pipe looks whether it is to end. */
constexpr int kReaderLookMs = 100;
constexpr size_t kReadBytes = 16384;

int64_t now_us() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

uint32_t rd16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t rd32(const uint8_t* p) { return rd16(p) | rd16(p + 2) << 16; }

/* A header counts at most 4 GiB, so no limit is set on the samples: they
 * are read as the run goes, never held whole. */

/* Reads n bytes, going on after a partial read: fewer only at the end of
 * the file; -1 with errno set on an error. */
ssize_t read_full(int fd, void* to, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, static_cast<uint8_t*>(to) + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

/* Reads a WAV header forward, so a pipe serves as well as a file, up to
 * its samples: the size its data chunk declares and the offset of its first
 * sample. `why` says what is wrong when it fails. */
bool wav_read_header(int fd, uint32_t* data_size, int64_t* data_at, char* why, size_t why_size) {
  int64_t at = 0;
  /* Reads n bytes; a short read is a read error or the end of the file. */
  auto take = [&](void* to, size_t n) {
    const ssize_t got = read_full(fd, to, n);
    if (got == static_cast<ssize_t>(n)) {
      at += got;
      return true;
    }
    snprintf(why, why_size, "%s", got < 0 ? strerror(errno) : "the file ends inside its header");
    return false;
  };
  /* Skips n bytes by reading them; the end of the file is left to the next
   * chunk header to find. */
  auto skip = [&](uint64_t n) {
    uint8_t junk[4096];
    while (n > 0) {
      const size_t want = n < sizeof junk ? static_cast<size_t>(n) : sizeof junk;
      const ssize_t got = read_full(fd, junk, want);
      if (got < 0) {
        snprintf(why, why_size, "%s", strerror(errno));
        return false;
      }
      n -= static_cast<uint64_t>(got);
      at += got;
      if (static_cast<size_t>(got) < want) return true;
    }
    return true;
  };
  constexpr uint32_t kMaxChunk = 1u << 30; /* of a chunk skipped before the data */
  uint8_t hdr[12];
  if (!take(hdr, 12)) return false;
  if (memcmp(hdr, "RIFF", 4) != 0 || memcmp(hdr + 8, "WAVE", 4) != 0) {
    snprintf(why, why_size, "%s", "not a RIFF WAVE file");
    return false;
  }
  bool fmt_ok = false;
  for (;;) {
    uint8_t ck[8];
    const ssize_t got = read_full(fd, ck, 8);
    if (got != 8) {
      if (got < 0)
        snprintf(why, why_size, "%s", strerror(errno));
      else
        snprintf(why, why_size, "no %s chunk", fmt_ok ? "data" : "fmt");
      return false;
    }
    at += 8;
    const uint32_t size = rd32(ck + 4);
    if (memcmp(ck, "fmt ", 4) == 0) {
      uint8_t fmt[16];
      if (size < 16) {
        snprintf(why, why_size, "fmt chunk of %u bytes", static_cast<unsigned>(size));
        return false;
      }
      if (!take(fmt, 16)) return false;
      fmt_ok = rd16(fmt) == 1 && rd16(fmt + 2) == 1 && rd32(fmt + 4) == 8000 && rd16(fmt + 14) == 16;
      if (!fmt_ok) {
        snprintf(why, why_size, "not 16-bit mono 8 kHz PCM (format %u, %u channel(s), %u Hz, %u bits)",
                 static_cast<unsigned>(rd16(fmt)), static_cast<unsigned>(rd16(fmt + 2)),
                 static_cast<unsigned>(rd32(fmt + 4)), static_cast<unsigned>(rd16(fmt + 14)));
        return false;
      }
      if (!skip(uint64_t{size} - 16 + (size & 1))) return false;
    } else if (memcmp(ck, "data", 4) == 0) {
      if (!fmt_ok) {
        snprintf(why, why_size, "%s", "data before the fmt chunk");
        return false;
      }
      *data_size = size;
      *data_at = at;
      return true;
    } else if (size > kMaxChunk) {
      snprintf(why, why_size, "chunk of %u bytes", static_cast<unsigned>(size));
      return false;
    } else if (!skip(uint64_t{size} + (size & 1))) {
      return false;
    }
  }
}

/* Keeps the first fault of an input: silence takes the place of its
 * samples from sample `at` on. Under in->lock. */
void input_failed(SimWavInput* in, SimInputFault fault, int error, int64_t at) {
  if (in->fault != SIM_INPUT_WHOLE) return;
  in->fault = fault;
  in->error = error;
  in->failed_at = at;
}

/* An unlinked file in the directory the run uses for temporary files
 * ($TMPDIR, a relative one taken from the directory the simulator started
 * in, /tmp when unset); -1 with `why` set when none can be made. */
int make_spool(char* why, size_t why_size) {
  const char* tmp = getenv("TMPDIR");
  const char* dir = tmp && *tmp ? tmp : "/tmp";
  int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    /* A file system without unnamed files: a named one, unlinked at once. */
    char name[4200];
    snprintf(name, sizeof name, "%s/kelvrad-sim-spool-XXXXXX", dir);
    fd = mkostemp(name, O_CLOEXEC);
    if (fd >= 0) unlink(name);
  }
  if (fd < 0)
    snprintf(why, why_size, "no file to keep what is read of it in %s (%s)", dir, strerror(errno));
  return fd;
}

/* One read of a pipe, of at most `ask` bytes, into its spool; false once
 * the pipe has given all it will (or failed). Only one thread reads a pipe:
 * sim_input_open, then its reader (sim_read_wav: the caller). The spool
 * grows before `held` says so, so a channel reads only what is there. */
bool spool_step(SimWavInput* in, size_t ask) {
  uint8_t buf[kReadBytes];
  const size_t odd = in->have_odd ? 1 : 0;
  if (ask > sizeof buf - odd) ask = sizeof buf - odd;
  if (in->left >= 0 && static_cast<uint64_t>(in->left) < ask) ask = static_cast<size_t>(in->left);
  buf[0] = in->odd;
  const ssize_t got = ask > 0 ? read(in->source, buf + odd, ask) : 0;
  if (got < 0 && errno == EINTR) return true;
  int e = got < 0 ? errno : 0;
  size_t whole = 0;
  if (got > 0) {
    if (in->left > 0) in->left -= got;
    const size_t bytes = odd + static_cast<size_t>(got);
    whole = bytes & ~size_t{1};
    if (whole > 0 && !svc_write_all(in->fd, buf, whole)) {
      e = errno != 0 ? errno : EIO;
    } else {
      in->have_odd = bytes != whole;
      if (in->have_odd) in->odd = buf[whole];
    }
  }
  std::lock_guard<std::mutex> hold(in->lock);
  if (got > 0 && e == 0) {
    in->held.fetch_add(static_cast<int64_t>(whole / 2));
    in->came_us = now_us();
    in->came.notify_all();
    return true;
  }
  if (e != 0) input_failed(in, SIM_INPUT_READ_FAILED, e, in->held.load());
  in->ended = true;
  in->came.notify_all();
  return false;
}

/* A pipe's reader: keeps the spool a second ahead of the furthest channel.
 * It waits for the pipe in poll, never holding the lock, so a writer that
 * stops holds up nobody; the process may end while it waits. */
void* pipe_reader(void* arg) {
  SimWavInput* in = static_cast<SimWavInput*>(arg);
  for (;;) {
    int64_t ask = 0;
    {
      std::unique_lock<std::mutex> hold(in->lock);
      while (!in->quit && !in->ended && in->held.load() >= in->want + kLead) in->more.wait(hold);
      if (in->quit || in->ended) break;
      ask = in->want + kLead - in->held.load();
    }
    struct pollfd p = {in->source, POLLIN, 0};
    const int r = poll(&p, 1, kReaderLookMs);
    if (r == 0 || (r < 0 && errno == EINTR)) continue;
    if (!spool_step(in, static_cast<size_t>(ask) * 2)) break;
  }
  return nullptr;
}

/* Fills a channel's window from sample i on with what the input holds
 * there; the samples read. Past its end (or where a read failed, or a pipe
 * given up on) the window is silence, looked at again a window later; a
 * sample of a pipe still to come is silence on its own, and the pipe is
 * late. */
int64_t input_fill(SimWavInput* in, SimWavWindow* w, int64_t i) {
  const bool piped = in->source >= 0;
  int64_t have = in->held.load();
  bool closed = true; /* nothing more comes, or nobody waits for it */
  if (piped) {
    std::lock_guard<std::mutex> hold(in->lock);
    if (i + SIM_WAV_WINDOW > in->want) {
      in->want = i + SIM_WAV_WINDOW;
      in->more.notify_one();
    }
    have = in->held.load();
    if (have <= i && !in->ended) input_failed(in, SIM_INPUT_LATE, 0, i);
    closed = in->ended || in->given_up || in->fault == SIM_INPUT_NO_READER;
  }
  const int64_t window = SIM_WAV_WINDOW;
  const int64_t n = have - i >= window ? window : have > i ? have - i : 0;
  uint8_t raw[2 * SIM_WAV_WINDOW];
  const size_t want = static_cast<size_t>(n) * 2;
  size_t got = 0;
  bool failed = false;
  while (got < want) {
    const off_t at = static_cast<off_t>(in->data_at + 2 * i + static_cast<int64_t>(got));
    const ssize_t r = pread(in->fd, raw + got, want - got, at);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      const int e = errno;
      std::lock_guard<std::mutex> hold(in->lock);
      input_failed(in, SIM_INPUT_READ_FAILED, e != 0 ? e : EIO, i + static_cast<int64_t>(got / 2));
      failed = true;
    }
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  const int64_t read_samples = static_cast<int64_t>(got / 2);
  if (!piped && !failed && read_samples < n) {
    /* Fewer than the file held as the run began: it was cut short since. */
    std::lock_guard<std::mutex> hold(in->lock);
    input_failed(in, SIM_INPUT_CUT, 0, i + read_samples);
  }
  for (int64_t k = 0; k < window; k++)
    w->samples[k] = k < read_samples ? static_cast<int16_t>(rd16(&raw[2 * k])) : 0;
  w->from = i;
  w->count = read_samples > 0 ? read_samples : closed ? window : 1;
  return read_samples;
}

}  // namespace

bool sim_input_open(const char* path, SimWavInput* in, char* why, size_t why_size) {
  in->fd = -1;
  in->data_at = in->declared = in->failed_at = in->want = in->came_us = 0;
  in->held.store(0);
  in->left = -1;
  in->ended = in->have_odd = in->quit = in->reader_joinable = in->given_up = false;
  in->fault = SIM_INPUT_WHOLE;
  in->error = 0;
  in->reader_pid = 0;
  in->source = open(path, O_RDONLY | O_CLOEXEC);
  if (in->source < 0) {
    snprintf(why, why_size, "%s", strerror(errno));
    return false;
  }
  uint32_t size = 0;
  struct stat st;
  bool ok = wav_read_header(in->source, &size, &in->data_at, why, why_size);
  if (ok && fstat(in->source, &st) != 0) {
    snprintf(why, why_size, "%s", strerror(errno));
    ok = false;
  }
  /* A recorder that streams leaves the size open (all ones, or the largest
   * positive 32-bit value): the samples then run to the end of the file. */
  const bool open_size = size == 0xFFFFFFFFu || size == 0x7FFFFFFFu;
  in->declared = open_size ? -1 : int64_t{size / 2};
  if (ok && S_ISREG(st.st_mode)) {
    /* Read where the samples lie: its length is known from its size. */
    in->fd = in->source;
    in->source = -1;
    const int64_t there = st.st_size > in->data_at ? (st.st_size - in->data_at) / 2 : 0;
    in->held.store(in->declared >= 0 && in->declared < there ? in->declared : there);
  } else if (ok) {
    in->left = open_size ? -1 : int64_t{size};
    in->data_at = 0;
    in->fd = make_spool(why, why_size);
    ok = in->fd >= 0;
    /* Its first samples before the run, as a file's header. */
    while (ok && in->held.load() == 0 && spool_step(in, kReadBytes)) {
    }
    if (ok && in->held.load() == 0 && in->fault == SIM_INPUT_READ_FAILED) {
      snprintf(why, why_size, "%s", strerror(in->error));
      ok = false;
    }
  }
  if (ok && in->held.load() == 0) {
    snprintf(why, why_size, "%s", "no samples");
    ok = false;
  }
  if (!ok) sim_input_close(in);
  return ok;
}

void sim_input_start(SimWavInput* in) {
  if (in->source < 0) return;
  std::lock_guard<std::mutex> hold(in->lock);
  const pid_t self = getpid();
  if (in->reader_pid == self || in->ended) return;
  in->reader_pid = self;
  const int e = pthread_create(&in->reader, nullptr, pipe_reader, in);
  if (e == 0)
    in->reader_joinable = true;
  else
    input_failed(in, SIM_INPUT_NO_READER, e, in->held.load());
}

int16_t sim_input_sample(SimWavInput* in, SimWavWindow* w, int64_t i) {
  if (i < w->from || i >= w->from + w->count) input_fill(in, w, i);
  return w->samples[i - w->from];
}

bool sim_input_ready(SimWavInput* in, SimWavWindow* w, int64_t upto, int wait_ms) {
  if (in->source < 0) return true;
  std::unique_lock<std::mutex> hold(in->lock);
  if (upto > in->want) {
    in->want = upto;
    in->more.notify_one();
  }
  const int64_t start = now_us(), end = start + static_cast<int64_t>(wait_ms) * 1000;
  for (;;) {
    if (in->held.load() >= upto || in->ended || in->given_up || in->fault == SIM_INPUT_NO_READER) {
      w->waiting_since_us = 0;
      return true;
    }
    const int64_t now = now_us();
    if (w->waiting_since_us == 0) w->waiting_since_us = now;
    /* Nothing came since the channel began to wait, or since the last
     * samples came while it waited. */
    const int64_t quiet_from = in->came_us > w->waiting_since_us ? in->came_us : w->waiting_since_us;
    if (now - quiet_from >= kStallUs) {
      in->given_up = true;
      input_failed(in, SIM_INPUT_LATE, 0, in->held.load());
      continue;
    }
    if (now >= end) return false;
    const int64_t until = end < quiet_from + kStallUs ? end : quiet_from + kStallUs;
    in->came.wait_for(hold, std::chrono::microseconds(until - now));
  }
}

SimInputEnd sim_input_end(SimWavInput* in) {
  std::lock_guard<std::mutex> hold(in->lock);
  return SimInputEnd{in->fault, in->error, in->failed_at, in->source >= 0 && in->ended ? in->held.load() : -1};
}

void sim_input_close(SimWavInput* in) {
  bool join = false;
  {
    std::lock_guard<std::mutex> hold(in->lock);
    in->quit = true;
    in->more.notify_all();
    join = in->reader_joinable && in->reader_pid == getpid();
    in->reader_joinable = false;
  }
  if (join) pthread_join(in->reader, nullptr);
  if (in->fd >= 0) close(in->fd);
  if (in->source >= 0) close(in->source);
  in->fd = in->source = -1;
}

bool sim_read_wav(const char* path, std::vector<int16_t>* samples, char* why, size_t why_size, int64_t* declared) {
  char scratch[200];
  if (!why) {
    why = scratch;
    why_size = sizeof scratch;
  }
  samples->clear();
  SimWavInput in;
  if (!sim_input_open(path, &in, why, why_size)) return false;
  /* A pipe whole into its spool first, with no reader. */
  if (in.source >= 0)
    while (spool_step(&in, kReadBytes)) {
    }
  /* Window by window: a header that claims more than the file holds costs
   * no memory beyond what it holds. */
  SimWavWindow w;
  for (int64_t n; (n = input_fill(&in, &w, static_cast<int64_t>(samples->size()))) > 0;)
    samples->insert(samples->end(), w.samples, w.samples + n);
  sim_input_close(&in);
  if (in.fault == SIM_INPUT_READ_FAILED) {
    snprintf(why, why_size, "%s", strerror(in.error));
    return false;
  }
  if (declared) *declared = in.declared;
  return true;
}
