/* The simulator's WAV inputs (see sim_input.h). */
#include "service/sim_input.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "service/svc.h"

namespace {

uint32_t rd16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t rd32(const uint8_t* p) { return rd16(p) | rd16(p + 2) << 16; }

/* WAV input. A header counts at most 4 GiB, so no limit is set on the
 * samples: they are read as the run goes, never held whole. */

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

/* Keeps the first failure to read an input (or to keep a pipe's copy):
 * silence takes the place of its samples from sample `at` on. Under
 * in->lock. */
void wav_input_failed(SimWavInput* in, int error, int64_t at) {
  if (in->error != 0) return;
  in->error = error != 0 ? error : EIO;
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

/* Reads a pipe on into its spool until the spool holds `want` samples or
 * the pipe has given all; the samples the spool holds. */
int64_t spool_to(SimWavInput* in, int64_t want) {
  std::lock_guard<std::mutex> hold(in->lock);
  uint8_t buf[16384];
  while (in->held < want && !in->ended) {
    const size_t odd = in->have_odd ? 1 : 0;
    size_t ask = sizeof buf - odd;
    if (in->left >= 0 && static_cast<uint64_t>(in->left) < ask) ask = static_cast<size_t>(in->left);
    buf[0] = in->odd;
    const ssize_t got = ask > 0 ? read(in->source, buf + odd, ask) : 0;
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) wav_input_failed(in, errno, in->held);
      in->ended = true;
      break;
    }
    if (in->left > 0) in->left -= got;
    const size_t bytes = odd + static_cast<size_t>(got), whole = bytes & ~size_t{1};
    if (whole > 0 && !svc_write_all(in->fd, buf, whole)) {
      wav_input_failed(in, errno, in->held);
      in->ended = true;
      break;
    }
    in->held += static_cast<int64_t>(whole / 2);
    in->have_odd = bytes != whole;
    if (in->have_odd) in->odd = buf[whole];
  }
  return in->held;
}

void wav_input_close(SimWavInput* in) {
  if (in->fd >= 0) close(in->fd);
  if (in->source >= 0) close(in->source);
  in->fd = in->source = -1;
}

/* Fills a channel's window from sample i on: what the input holds there,
 * silence past it; the samples read. A read that fails leaves silence in
 * the window (and is kept for the report); the next window tries again. */
int64_t wav_input_fill(SimWavInput* in, SimWavWindow* w, int64_t i) {
  const int64_t have = in->source >= 0 ? spool_to(in, i + SIM_WAV_WINDOW) : in->held;
  const int64_t window = SIM_WAV_WINDOW;
  const int64_t n = have - i >= window ? window : have > i ? have - i : 0;
  uint8_t raw[2 * SIM_WAV_WINDOW];
  const size_t want = static_cast<size_t>(n) * 2;
  size_t got = 0;
  while (got < want) {
    const off_t at = static_cast<off_t>(in->data_at + 2 * i + static_cast<int64_t>(got));
    const ssize_t r = pread(in->fd, raw + got, want - got, at);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      std::lock_guard<std::mutex> hold(in->lock);
      wav_input_failed(in, errno, i + static_cast<int64_t>(got / 2));
    }
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  const size_t read_samples = got / 2;
  for (size_t k = 0; k < SIM_WAV_WINDOW; k++)
    w->samples[k] = k < read_samples ? static_cast<int16_t>(rd16(&raw[2 * k])) : 0;
  w->from = i;
  w->count = SIM_WAV_WINDOW;
  return static_cast<int64_t>(read_samples);
}

}  // namespace

bool sim_input_open(const char* path, SimWavInput* in, char* why, size_t why_size) {
  in->fd = -1;
  in->data_at = in->held = in->declared = in->failed_at = 0;
  in->left = -1;
  in->ended = in->have_odd = false;
  in->error = 0;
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
    in->held = in->declared >= 0 && in->declared < there ? in->declared : there;
  } else if (ok) {
    in->left = open_size ? -1 : int64_t{size};
    in->data_at = 0;
    in->fd = make_spool(why, why_size);
    ok = in->fd >= 0;
    if (ok && spool_to(in, 1) == 0 && in->error != 0) {
      snprintf(why, why_size, "%s", strerror(in->error));
      ok = false;
    }
  }
  if (ok && in->held == 0) {
    snprintf(why, why_size, "%s", "no samples");
    ok = false;
  }
  if (!ok) wav_input_close(in);
  return ok;
}

int16_t sim_input_sample(SimWavInput* in, SimWavWindow* w, int64_t i) {
  if (i < w->from || i >= w->from + w->count) wav_input_fill(in, w, i);
  return w->samples[i - w->from];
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
  /* Window by window: a header that claims more than the file holds costs
   * no memory beyond what it holds. */
  SimWavWindow w;
  for (int64_t n; (n = wav_input_fill(&in, &w, static_cast<int64_t>(samples->size()))) > 0;)
    samples->insert(samples->end(), w.samples, w.samples + n);
  wav_input_close(&in);
  if (in.error != 0) {
    snprintf(why, why_size, "%s", strerror(in.error));
    return false;
  }
  if (declared) *declared = in.declared;
  return true;
}
