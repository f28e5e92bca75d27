/* The simulated kelvra module (see sim_module.h). */
#include "service/sim_module.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr double kRate = 8000.0;
constexpr double kPi = 3.14159265358979323846;
constexpr int kRing = 8192;         /* power of two, > longest echo path */
constexpr int kDelayRing = 256;     /* Sin kept for alignment with Sout */
constexpr int kSoutLag = 64;        /* Sout answers Sin 64 samples later */
constexpr int kFdBase = 100;
constexpr size_t kQueueMax = 8 * SVC_MAX_PAIRS; /* 160 ms buffered in the module */
/* Echo measurement: windows of 32 ms, from the second second on, where the
 * echo stands 15 dB over the line noise; half a second of them at least. */
constexpr int kEchoWindow = 256;
constexpr int64_t kEchoSkip = 8000;
constexpr double kEchoOverNoise = 31.6227766; /* 15 dB */
constexpr int64_t kEchoMinSamples = 4000;

void le16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void le32(uint8_t* p, uint32_t v) {
  le16(p, v & 0xffffu);
  le16(p + 2, v >> 16);
}

/* WAV output: 16-bit PCM at 8 kHz. A header counts its bytes in 32 bits;
 * while a recording runs its sizes are left open (all ones), as recorders
 * that stream leave them. */
constexpr uint32_t kWavOpenSize = 0xFFFFFFFFu;
constexpr int kWavChannels = 3; /* Rin, Sin, Sout */
constexpr size_t kWavFrameBytes = 2 * kWavChannels;
constexpr int64_t kWavMaxFrames = (UINT32_MAX - 36u) / kWavFrameBytes;
static_assert(SIM_WAV_BUFFER % kWavFrameBytes == 0, "the buffer holds whole frames");

void wav_header(uint8_t h[44], int channels, uint32_t data_bytes) {
  const uint32_t ch = static_cast<uint32_t>(channels);
  memcpy(h, "RIFF", 4);
  le32(h + 4, data_bytes == kWavOpenSize ? kWavOpenSize : 36 + data_bytes);
  memcpy(h + 8, "WAVEfmt ", 8);
  le32(h + 16, 16);
  le16(h + 20, 1);
  le16(h + 22, ch);
  le32(h + 24, 8000);
  le32(h + 28, 8000u * 2u * ch);
  le16(h + 32, 2u * ch);
  le16(h + 34, 16);
  memcpy(h + 36, "data", 4);
  le32(h + 40, data_bytes);
}

/* Writes n bytes at offset `at`; false with errno set when they do not all
 * go in. */
bool pwrite_all(int fd, const uint8_t* p, size_t n, int64_t at) {
  while (n > 0) {
    const ssize_t w = pwrite(fd, p, n, static_cast<off_t>(at));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    at += w;
  }
  return true;
}

/* This thread's id, asked of the kernel once: a use is marked for each
 * frame. */
int thread_id() {
  thread_local int id = 0;
  if (id == 0) id = static_cast<int>(gettid());
  return id;
}

/* Marks a use of the recording's file or buffer by this thread; false (and
 * no use) once a signal has frozen the recording. */
bool wav_use_begins(SimWavOut* w) {
  /* Once frozen, not even marked: a mark the handler finds after its wait
   * is a use under way. */
  if (w->frozen.load() != 0) return false;
  w->writer.store(thread_id());
  if (w->frozen.load() == 0) return true;
  w->writer.store(0);
  return false;
}
void wav_use_ends(SimWavOut* w) { w->writer.store(0); }

void wav_name(const SimModule* sim, SimWavOut* w, int c) {
  snprintf(w->path, sizeof w->path, "%s_chan%d.wav", sim->cfg.wav_prefix, c);
}

/* Opens w->path without truncating it and locks it for this run; 0 or the
 * errno (EWOULDBLOCK: another run holds it). */
int wav_claim(SimWavOut* w) {
  int e = ESTALE;
  for (int attempt = 0; attempt < 100; attempt++) {
    int created = 1;
    int fd = open(w->path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
      created = 0;
      fd = open(w->path, O_WRONLY | O_CLOEXEC);
    }
    if (fd < 0) {
      e = errno;
      if (e == ENOENT) continue; /* removed between the two opens */
      return e;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      e = errno;
      close(fd);
      return e;
    }
    /* A run that let go of the file removed it before its lock went: the
     * lock of a file nobody can see claims nothing. */
    struct stat held, named;
    if (fstat(fd, &held) == 0 && stat(w->path, &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      w->created = created;
      w->claim.store(fd);
      return 0;
    }
    e = ESTALE;
    close(fd);
  }
  return e;
}

/* Starts a channel's recording in its claimed file (claimed now when it was
 * not); a failure is kept for sim_wav_finish. */
void wav_open(const SimModule* sim, SimWavOut* w, int c) {
  std::lock_guard<std::mutex> hold(w->lock);
  if (!wav_use_begins(w)) return;
  if (w->claim.load() < 0) {
    wav_name(sim, w, c);
    w->error = wav_claim(w);
  }
  if (w->error == 0) {
    const int fd = w->claim.load();
    w->held.store(0);
    w->filed.store(0);
    w->fd.store(fd); /* known to a signal handler before the file changes */
    uint8_t h[44];
    wav_header(h, kWavChannels, kWavOpenSize);
    if (ftruncate(fd, 0) != 0 || !svc_write_all(fd, h, sizeof h)) w->error = errno;
  }
  wav_use_ends(w);
}

/* Writes the held frames, within a use; the first failure ends the
 * writing. */
void wav_write_held(SimWavOut* w) {
  const uint32_t n = w->held.load();
  if (n == 0) return;
  if (!svc_write_all(w->fd.load(), w->buffer, n)) {
    w->error = errno;
    return;
  }
  /* Emptied before counted as written: a handler that comes in between
   * finds nothing to write, rather than these frames again. */
  w->held.store(0);
  w->filed.fetch_add(n);
}

/* Writes the held frames. */
void wav_flush(SimWavOut* w) {
  if (w->error == 0 && w->fd.load() >= 0 && wav_use_begins(w)) {
    wav_write_held(w);
    wav_use_ends(w);
  }
}

/* The oldest waiting Rin and Sin with their Sout become the next frame. */
void wav_answer(SimWavOut* w, int16_t sout) {
  if (w->fd.load() < 0 || w->waiting_from >= w->waiting.size()) return;
  const int16_t frame[kWavChannels] = {w->waiting[w->waiting_from], w->waiting[w->waiting_from + 1], sout};
  w->waiting_from += 2;
  if (w->waiting_from >= 4096 && 2 * w->waiting_from >= w->waiting.size()) {
    w->waiting.erase(w->waiting.begin(), w->waiting.begin() + static_cast<long>(w->waiting_from));
    w->waiting_from = 0;
  }
  /* Frozen: the frame comes after the signal that ends the run. */
  if (w->error != 0 || !wav_use_begins(w)) return;
  if (w->frames >= kWavMaxFrames) {
    w->error = EFBIG;
  } else {
    uint32_t held = w->held.load();
    for (int16_t v : frame) {
      le16(w->buffer + held, static_cast<uint16_t>(v));
      held += 2;
    }
    /* Counted once whole: a handler that interrupts this thread sees no
     * part of the frame. */
    w->held.store(held);
    w->frames++;
    if (held + kWavFrameBytes > SIM_WAV_BUFFER) wav_write_held(w);
  }
  wav_use_ends(w);
}

uint32_t next_rand(uint32_t* s) {
  uint32_t x = *s;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *s = x;
  return x;
}
double uniform(uint32_t* s) { return (next_rand(s) >> 8) * (2.0 / 16777216.0) - 1.0; }
int rand_range(uint32_t* s, int lo, int hi) { return lo + static_cast<int>(next_rand(s) % static_cast<uint32_t>(hi - lo + 1)); }

int16_t sat16(double v) {
  double r = nearbyint(v);
  if (r > 32767.0) return 32767;
  if (r < -32768.0) return -32768;
  return static_cast<int16_t>(r);
}

SimModule* module_of(void* user) { return static_cast<SimModule*>(user); }
SimChannel* channel_of_fd(SimModule* sim, int fd) {
  int c = fd - kFdBase;
  if (c < 0 || c >= SVC_MAX_CHANNELS || !sim->channels[c].opened.load() || sim->channels[c].closed.load()) return nullptr;
  return &sim->channels[c];
}
int channel_of_path(const SimModule* sim, const char* path) {
  char prefix[512];
  snprintf(prefix, sizeof prefix, "%s/%s", sim->cfg.dev_dir, SVC_DEVICE_BASE);
  size_t n = strlen(prefix);
  if (strncmp(path, prefix, n) != 0 || path[n] == '\0') return -1;
  char* end = nullptr;
  long c = strtol(path + n, &end, 10);
  if (*end != '\0' || c < 0 || c >= SVC_MAX_CHANNELS) return -1;
  return static_cast<int>(c);
}

/* Applies a scripted fault of this kind at step `at` once; returns it. */
const SimFault* take_fault(const SimModule* sim, SimChannel* ch, SimFaultKind kind, uint64_t at) {
  for (int i = 0; i < sim->cfg.fault_count; i++) {
    const SimFault& f = sim->cfg.faults[i];
    if (f.channel != ch->index || f.kind != kind || (ch->fired & (1u << i))) continue;
    if (kind != SIM_FAULT_OPEN_FAIL && static_cast<uint64_t>(f.at) != at) continue;
    if (kind != SIM_FAULT_OPEN_FAIL) ch->fired |= 1u << i;
    return &f;
  }
  return nullptr;
}

/* Speech-like noise: band-limited noise in bursts with a syllabic swing. */
double speech_sample(uint32_t* rng, int* talking, int* left, double* lp, double* hp, double* phase, double gain) {
  if (*left <= 0) {
    *talking = !*talking;
    *left = *talking ? rand_range(rng, 2400, 12000) : rand_range(rng, 1600, 6400);
  }
  (*left)--;
  double w = uniform(rng);
  *lp += 0.45 * (w - *lp);
  double band = *lp - *hp;
  *hp += 0.06 * (*lp - *hp);
  *phase += 2.0 * kPi * 4.5 / kRate;
  if (*phase > 2.0 * kPi) *phase -= 2.0 * kPi;
  double syllable = 0.55 + 0.45 * sin(*phase);
  return *talking ? band * syllable * gain : 0.0;
}

double speech_gain(double db) {
  /* RMS of the shaped noise measured once, so the level is as asked. */
  uint32_t rng = 12345;
  double lp = 0, hp = 0, sum = 0;
  const int n = 20000;
  for (int i = 0; i < n; i++) {
    double w = uniform(&rng);
    lp += 0.45 * (w - lp);
    double band = lp - hp;
    hp += 0.06 * (lp - hp);
    sum += band * band;
  }
  double rms = sqrt(sum / n) * 0.63;
  return pow(10.0, db / 20.0) * 32768.0 / rms;
}

void produce_pair(SimModule* sim, SimChannel* ch) {
  const SimConfig& cfg = sim->cfg;
  const int64_t i = ch->produced;
  double far = 0.0;
  bool far_active = false;
  if (cfg.tone) {
    /* 2100 Hz with a phase reversal every 450 ms. */
    if (ch->tone_count > 0 && ch->tone_count % 3600 == 0) ch->tone_phase += kPi;
    far = pow(10.0, -12.0 / 20.0) * 32767.0 * sin(ch->tone_phase);
    ch->tone_phase += 2.0 * kPi * 2100.0 / kRate;
    if (ch->tone_phase > 4.0 * kPi) ch->tone_phase -= 2.0 * kPi;
    ch->tone_count++;
    far_active = true;
  } else if (sim->rin_file.fd >= 0) {
    far = sim_input_sample(&sim->rin_file, &ch->rin_window, i);
    far_active = true;
  } else {
    far = speech_sample(&ch->rng, &ch->far_talking, &ch->far_left, &ch->far_lp, &ch->far_hp, &ch->far_phase,
                        sim->far_gain);
    far_active = ch->far_talking != 0;
  }
  const int16_t rin = sat16(far);
  ch->rin_history[static_cast<size_t>(i & (kRing - 1))] = rin;

  const int delay = static_cast<int>(cfg.delay_ms * kRate / 1000.0);
  double echo = 0.0;
  for (size_t k = 0; k < ch->echo_path.size(); k++) {
    int64_t j = i - delay - static_cast<int64_t>(k);
    if (j < 0) break;
    echo += ch->echo_path[k] * ch->rin_history[static_cast<size_t>(j & (kRing - 1))];
  }
  const double line = uniform(&ch->rng) * sim->noise_amp * 32768.0 * 1.7320508; /* peak = RMS * sqrt 3 */
  double talk = 0.0; /* the near-end talker */
  if (sim->sin_file.fd >= 0) {
    talk = sim_input_sample(&sim->sin_file, &ch->sin_window, i);
  } else if (cfg.double_talk) {
    double phase = 0.0;
    talk = speech_sample(&ch->rng, &ch->near_talking, &ch->near_left, &ch->near_lp, &ch->near_hp, &phase,
                         sim->near_gain);
  }
  ch->queue_rin.push_back(rin);
  ch->queue_sin.push_back(sat16(echo + line + talk));
  ch->queue_active.push_back(far_active ? 1 : 0);
  ch->queue_echo.push_back(static_cast<float>(echo));
  ch->queue_line.push_back(static_cast<float>(line));
  ch->queue_talk.push_back(static_cast<float>(talk));
  ch->produced++;
}

/* One Sout sample (answering Sin sample j) into the current window. A full
 * window counts when the far end talked through it, the near end did not
 * (its own signal stayed under the line noise: quieter than that it is part
 * of the background the figure measures against; louder it is double talk,
 * which says nothing about how well echo alone is removed) and the echo
 * stood well above the rest of Sin. */
void measure_echo(SimChannel* ch, int64_t j, int16_t sout, bool lost) {
  const size_t slot = static_cast<size_t>(j) & (kDelayRing - 1);
  const double e = ch->echo_ring[slot], l = ch->line_ring[slot], t = ch->talk_ring[slot];
  if (ch->win_fill == 0) ch->win_ok = 1;
  ch->win_echo += e * e;
  ch->win_line += l * l;
  ch->win_talk += t * t;
  ch->win_noise += (l + t) * (l + t);
  ch->win_sout += static_cast<double>(sout) * sout;
  /* A sample the service did not deliver says nothing of its echo. */
  ch->win_ok = ch->win_ok && ch->act_ring[slot] && !lost;
  if (++ch->win_fill < kEchoWindow) return;
  if (ch->win_ok && ch->win_talk <= ch->win_line && ch->win_echo > ch->win_noise * kEchoOverNoise) {
    const SimEchoSums w = {ch->win_echo, ch->win_noise, ch->win_sout, kEchoWindow};
    sim_echo_log_add(&ch->meas, j + 1 - kEchoWindow, &w);
  }
  ch->win_echo = ch->win_line = ch->win_talk = ch->win_noise = ch->win_sout = 0;
  ch->win_fill = 0;
}

/* Drops the first n entries of a produced block queue. */
template <typename T>
void drop_front(std::vector<T>* q, size_t n) {
  q->erase(q->begin(), q->begin() + static_cast<long>(n));
}

void drop_queued(SimChannel* ch, size_t n) {
  drop_front(&ch->queue_rin, n);
  drop_front(&ch->queue_sin, n);
  drop_front(&ch->queue_active, n);
  drop_front(&ch->queue_echo, n);
  drop_front(&ch->queue_line, n);
  drop_front(&ch->queue_talk, n);
}

void produce_block(SimModule* sim, SimChannel* ch) {
  const SimConfig& cfg = sim->cfg;
  for (int k = 0; k < cfg.read_pairs; k++) {
    if (ch->target >= 0 && ch->produced >= ch->target) break;
    produce_pair(sim, ch);
  }
  if (ch->queue_rin.size() > kQueueMax) {
    /* The service fell behind: the oldest block is lost. */
    drop_queued(ch, static_cast<size_t>(cfg.read_pairs));
    ch->overruns++;
  }
}

bool finished(const SimChannel* ch) { return ch->target >= 0 && ch->produced >= ch->target; }

/* At fast pace the next block waits for what a pipe input has still to
 * give, wait_ms at most, so the service's channel loop keeps looking
 * whether to stop; true once the block may be produced. At real-time pace
 * nothing waits: what has not come plays as silence. */
bool inputs_ready(SimModule* sim, SimChannel* ch, int wait_ms) {
  int64_t upto = ch->produced + sim->cfg.read_pairs;
  if (ch->target >= 0 && upto > ch->target) upto = ch->target;
  if (!sim->cfg.tone && sim->rin_file.fd >= 0 && !sim_input_ready(&sim->rin_file, &ch->rin_window, upto, wait_ms))
    return false;
  return sim->sin_file.fd < 0 || sim_input_ready(&sim->sin_file, &ch->sin_window, upto, wait_ms);
}

/* When the block after those produced so far is due, at real-time pace. */
int64_t next_block_due_us(const SimModule* sim, const SimChannel* ch) {
  const int64_t end = ch->produced + sim->cfg.read_pairs;
  return ch->start_us + static_cast<int64_t>(static_cast<double>(end) * 1e6 / kRate);
}

/* Every block due by now, dropping what the service could not take. */
void produce_due(SimModule* sim, SimChannel* ch) {
  const int64_t now = sim_now_us();
  while (!finished(ch) && next_block_due_us(sim, ch) <= now) produce_block(sim, ch);
}

void sleep_us(int64_t us) {
  if (us <= 0) return;
  struct timespec ts;
  ts.tv_sec = us / 1000000;
  ts.tv_nsec = (us % 1000000) * 1000;
  nanosleep(&ts, nullptr);
}

int sim_open(void* user, const char* path, int flags) {
  SimModule* sim = module_of(user);
  int c = channel_of_path(sim, path);
  if (c < 0) {
    errno = ENOENT;
    return -1;
  }
  SimChannel* ch = &sim->channels[c];
  if (const SimFault* f = take_fault(sim, ch, SIM_FAULT_STALL, 0)) sleep_us(static_cast<int64_t>(f->arg) * 1000);
  if (const SimFault* f = take_fault(sim, ch, SIM_FAULT_OPEN_FAIL, 0)) {
    errno = f->arg;
    return -1;
  }
  if (!ch->node_exists) {
    errno = ENOENT;
    return -1;
  }
  if (ch->opened.load()) {
    errno = EBUSY;
    return -1;
  }
  /* A pipe input's reader, in the process that plays it. */
  sim_input_start(&sim->rin_file);
  sim_input_start(&sim->sin_file);
  ch->open_count++;
  ch->open_flags = flags;
  if (sim->cfg.wav_prefix) wav_open(sim, &ch->wav, c);
  ch->start_us = sim_now_us();
  ch->opened.store(1);
  sim->opened_count.fetch_add(1);
  sim->last_open_us.store(ch->start_us);
  return kFdBase + c;
}

int sim_poll(void* user, struct pollfd* pfd, int timeout_ms) {
  SimModule* sim = module_of(user);
  SimChannel* ch = channel_of_fd(sim, pfd->fd);
  pfd->revents = 0;
  if (!ch) {
    pfd->revents = POLLNVAL;
    return 1;
  }
  const uint64_t next_read = ch->read_calls + 1;
  if (const SimFault* f = take_fault(sim, ch, SIM_FAULT_STALL, next_read)) sleep_us(static_cast<int64_t>(f->arg) * 1000);
  if (const SimFault* f = take_fault(sim, ch, SIM_FAULT_POLL_ERROR, next_read)) {
    pfd->revents = static_cast<short>(f->arg);
    return 1;
  }
  if (const SimFault* f = take_fault(sim, ch, SIM_FAULT_PRIORITY, next_read)) {
    pfd->revents = static_cast<short>(POLLPRI | (f->arg ? POLLIN : 0));
    ch->priority_at.push_back(ch->consumed);
    if (f->arg && ch->queue_rin.empty() && !finished(ch) && (sim->cfg.realtime || inputs_ready(sim, ch, 0)))
      produce_block(sim, ch);
    return 1;
  }
  if (ch->queue_rin.empty() && !finished(ch)) {
    if (sim->cfg.realtime) {
      const int64_t now = sim_now_us();
      const int64_t due = next_block_due_us(sim, ch);
      if (due > now) {
        int64_t wait = due - now;
        if (wait > static_cast<int64_t>(timeout_ms) * 1000) {
          sleep_us(static_cast<int64_t>(timeout_ms) * 1000);
          return 0;
        }
        sleep_us(wait);
      }
      produce_due(sim, ch);
    } else if (inputs_ready(sim, ch, timeout_ms)) {
      produce_block(sim, ch);
    } else {
      return 0; /* an input still to come: the service looks again */
    }
  } else if (!ch->queue_rin.empty() && sim->cfg.realtime) {
    produce_due(sim, ch);
  }
  if (!ch->queue_rin.empty()) {
    pfd->revents = POLLIN;
    return 1;
  }
  /* All produced and nothing queued: every block was read or, when the
   * service fell behind, dropped. */
  if (finished(ch)) ch->done.store(1);
  sleep_us(static_cast<int64_t>(timeout_ms) * 1000);
  return 0;
}

ssize_t sim_read(void* user, int fd, void* buf, size_t bytes) {
  SimModule* sim = module_of(user);
  SimChannel* ch = channel_of_fd(sim, fd);
  if (!ch) {
    errno = EBADF;
    return -1;
  }
  std::lock_guard<std::mutex> hold(ch->wav.lock);
  ch->read_calls++;
  if (const SimFault* f = take_fault(sim, ch, SIM_FAULT_READ_ERROR, ch->read_calls)) {
    errno = f->arg;
    return -1;
  }
  if (ch->queue_rin.empty()) {
    errno = EAGAIN;
    return -1;
  }
  if (bytes < static_cast<size_t>(SVC_READ_BYTES)) {
    errno = EINVAL; /* the protocol reads whole 640-byte blocks */
    return -1;
  }
  size_t pairs = ch->queue_rin.size();
  if (pairs > static_cast<size_t>(sim->cfg.read_pairs)) pairs = static_cast<size_t>(sim->cfg.read_pairs);
  size_t give = pairs * 4;
  if (const SimFault* f = take_fault(sim, ch, SIM_FAULT_SHORT_READ, ch->read_calls)) {
    /* Never more than the pairs this read holds: a pair it counted but did
     * not carry would shift every later Sout against its Sin. */
    const size_t asked = f->arg < 0 ? 0 : static_cast<size_t>(f->arg);
    give = asked < give ? asked : give;
    pairs = give / 4;
  }
  uint8_t* out = static_cast<uint8_t*>(buf);
  memset(out, 0, SVC_READ_BYTES);
  for (size_t k = 0; k < pairs; k++) {
    const int16_t rin = ch->queue_rin[k], sin = ch->queue_sin[k];
    memcpy(out + 2 * k, &rin, 2);
    memcpy(out + SVC_SIN_OFFSET + 2 * k, &sin, 2);
    const size_t slot = static_cast<size_t>(ch->consumed) & (kDelayRing - 1);
    ch->echo_ring[slot] = ch->queue_echo[k];
    ch->line_ring[slot] = ch->queue_line[k];
    ch->talk_ring[slot] = ch->queue_talk[k];
    ch->act_ring[slot] = ch->queue_active[k];
    if (sim->cfg.record) {
      ch->rec_rin.push_back(rin);
      ch->rec_sin.push_back(sin);
    }
    if (ch->wav.fd.load() >= 0) ch->wav.waiting.insert(ch->wav.waiting.end(), {rin, sin});
    ch->consumed++;
  }
  drop_queued(ch, pairs);
  ch->reads++;
  if (sim->cfg.record) ch->read_sizes.push_back(static_cast<uint32_t>(give));
  return static_cast<ssize_t>(give);
}

/* Sout bytes as the line plays them, in, or when null n bytes the service
 * failed to deliver: the line then plays silence, so every later sample
 * still answers its own Sin sample, and the figure leaves them out. */
void take_sout(const SimModule* sim, SimChannel* ch, const uint8_t* in, size_t n) {
  for (size_t b = 0; b < n; b++) {
    /* Samples may be split across writes: the stream is a byte stream. */
    const uint8_t byte = in ? in[b] : 0;
    if (!ch->have_odd_byte) {
      ch->odd_byte = byte;
      ch->odd_lost = !in;
      ch->have_odd_byte = 1;
      continue;
    }
    ch->have_odd_byte = 0;
    const bool lost = !in || ch->odd_lost;
    const uint8_t pair[2] = {ch->odd_byte, byte};
    int16_t s = 0;
    if (!lost) memcpy(&s, pair, 2);
    const int64_t j = ch->answered - kSoutLag; /* the Sin sample this answers */
    if (j >= kEchoSkip) measure_echo(ch, j, s, lost);
    if (sim->cfg.record) ch->rec_sout.push_back(s);
    if (j >= 0) wav_answer(&ch->wav, s);
    ch->answered++;
  }
}

ssize_t sim_write(void* user, int fd, const void* buf, size_t bytes) {
  SimModule* sim = module_of(user);
  SimChannel* ch = channel_of_fd(sim, fd);
  if (!ch) {
    errno = EBADF;
    return -1;
  }
  std::lock_guard<std::mutex> hold(ch->wav.lock);
  ch->writes++;
  if (const SimFault* f = take_fault(sim, ch, SIM_FAULT_WRITE_ERROR, ch->writes)) {
    ch->write_errors++;
    take_sout(sim, ch, nullptr, bytes);
    errno = f->arg;
    return -1;
  }
  size_t take = bytes;
  if (sim->cfg.write_limit > 0 && static_cast<size_t>(sim->cfg.write_limit) < take)
    take = static_cast<size_t>(sim->cfg.write_limit);
  if (const SimFault* f = take_fault(sim, ch, SIM_FAULT_SHORT_WRITE, ch->writes))
    take = static_cast<size_t>(f->arg) < take ? static_cast<size_t>(f->arg) : take;
  if (take < bytes) ch->short_writes++;
  /* A write that takes nothing ends the service's block: the rest of it
   * never reaches the line. */
  take_sout(sim, ch, take > 0 ? static_cast<const uint8_t*>(buf) : nullptr, take > 0 ? take : bytes);
  return static_cast<ssize_t>(take);
}

int sim_ioctl(void* user, int fd, unsigned long request, int32_t* value) {
  SimModule* sim = module_of(user);
  SimChannel* ch = channel_of_fd(sim, fd);
  if (!ch) {
    errno = EBADF;
    return -1;
  }
  if (sim->cfg.record) ch->ioctls.push_back(SimIoctl{request, *value, ch->reads});
  const unsigned n = sim_setting_index(request);
  if (request >= KELVRA_IOC_TAIL_LENGTH && n < SIM_SETTINGS) {
    ch->setting[n] = *value;
    ch->setting_seen |= 1u << n;
  }
  return 0;
}

int sim_close(void* user, int fd) {
  SimModule* sim = module_of(user);
  SimChannel* ch = channel_of_fd(sim, fd);
  if (!ch) {
    errno = EBADF;
    return -1;
  }
  ch->closed.store(1);
  return 0;
}

int sim_make_node(void* user, const char* path, unsigned major, unsigned minor) {
  SimModule* sim = module_of(user);
  int c = channel_of_path(sim, path);
  if (c < 0) {
    errno = EINVAL;
    return -1;
  }
  SimChannel* ch = &sim->channels[c];
  if (ch->node_exists) {
    errno = EEXIST;
    return -1;
  }
  ch->node_exists = 1;
  ch->node_major = major;
  ch->node_minor = minor;
  return 0;
}

}  // namespace

int64_t sim_now_us(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void sim_default_config(SimConfig* cfg) {
  *cfg = SimConfig{};
  cfg->seconds = 10.0;
  cfg->realtime = 1;
  cfg->read_pairs = SVC_MAX_PAIRS;
  cfg->erl_db = 12.0;
  cfg->delay_ms = 20.0;
  cfg->decay_ms = 4.0;
  cfg->far_db = -20.0;
  cfg->noise_db = -66.0;
  cfg->seed = 1;
  cfg->dev_dir = SVC_DEV_DIR;
}

bool sim_init(SimModule* sim, const SimConfig* cfg) {
  sim->cfg = *cfg;
  if (sim->cfg.read_pairs < 1) sim->cfg.read_pairs = 1;
  if (sim->cfg.read_pairs > SVC_MAX_PAIRS) sim->cfg.read_pairs = SVC_MAX_PAIRS;
  if (sim->cfg.delay_ms < 0) sim->cfg.delay_ms = 0;
  if (sim->cfg.delay_ms > 500) sim->cfg.delay_ms = 500;
  if (sim->cfg.fault_count > SIM_MAX_FAULTS) sim->cfg.fault_count = SIM_MAX_FAULTS;
  sim->opened_count.store(0);
  sim->last_open_us.store(0);
  sim->far_gain = speech_gain(cfg->far_db);
  sim->near_gain = speech_gain(cfg->far_db - 3.0);
  /* Once here rather than per sample. */
  sim->noise_amp = pow(10.0, cfg->noise_db / 20.0);
  sim->error[0] = '\0';
  const struct {
    const char* option;
    const char* path;
    SimWavInput* in;
  } inputs[] = {{"--rin-wav", cfg->rin_wav, &sim->rin_file}, {"--sin-wav", cfg->sin_wav, &sim->sin_file}};
  for (const auto& in : inputs) {
    char why[512];
    in.in->fd = in.in->source = -1;
    if (!in.path || sim_input_open(in.path, in.in, why, sizeof why)) continue;
    snprintf(sim->error, sizeof sim->error, "%s '%s': %s", in.option, in.path, why);
    return false;
  }
  for (int c = 0; c < SVC_MAX_CHANNELS; c++) {
    SimChannel* ch = &sim->channels[c];
    ch->index = c;
    ch->rin_window.from = ch->sin_window.from = 0;
    ch->rin_window.count = ch->sin_window.count = 0;
    ch->rin_window.waiting_since_us = ch->sin_window.waiting_since_us = 0;
    ch->wav.fd.store(-1);
    ch->wav.claim.store(-1);
    ch->node_exists = (cfg->missing_nodes >> c) & 1u ? 0 : 1;
    ch->rng = cfg->seed * 2654435761u + static_cast<uint32_t>(c) * 40503u + 1u;
    if (ch->rng == 0) ch->rng = 1;
    ch->target = cfg->seconds > 0 ? static_cast<int64_t>(cfg->seconds * kRate) : -1;
    ch->rin_history.assign(kRing, 0);
    ch->echo_ring.assign(kDelayRing, 0.0f);
    ch->line_ring.assign(kDelayRing, 0.0f);
    ch->talk_ring.assign(kDelayRing, 0.0f);
    ch->act_ring.assign(kDelayRing, 0);
    /* Echo path: 12 ms of decaying taps of random sign, scaled to the ERL. */
    const int taps = 96;
    const double tau = cfg->decay_ms > 0 ? cfg->decay_ms * kRate / 1000.0 : 1.0;
    ch->echo_path.resize(taps);
    for (int k = 0; k < taps; k++) {
      double v = exp(-k / tau) * (0.3 + 0.7 * fabs(uniform(&ch->rng))) * ((next_rand(&ch->rng) & 1) ? 1.0 : -1.0);
      ch->echo_path[static_cast<size_t>(k)] = v;
    }
    /* Scaled on the far end's own spectrum, so the loss is as chosen for
     * speech-like input rather than for white noise. */
    std::vector<double> probe(8000);
    uint32_t prng = 777;
    double lp = 0, hp = 0;
    for (double& x : probe) {
      lp += 0.45 * (uniform(&prng) - lp);
      x = lp - hp;
      hp += 0.06 * (lp - hp);
    }
    double in_e = 0, out_e = 0;
    for (size_t n = static_cast<size_t>(taps); n < probe.size(); n++) {
      double y = 0;
      for (size_t k = 0; k < static_cast<size_t>(taps); k++) y += ch->echo_path[k] * probe[n - k];
      in_e += probe[n] * probe[n];
      out_e += y * y;
    }
    const double scale = sqrt(pow(10.0, -cfg->erl_db / 10.0) * in_e / out_e);
    for (double& v : ch->echo_path) v *= scale;
  }
  SvcDeviceOps ops = {sim, sim_open, sim_poll, sim_read, sim_write, sim_ioctl, sim_close, sim_make_node};
  sim->ops = ops;
  return true;
}

bool sim_wav_finish(SimModule* sim, int c, char* path, size_t path_size) {
  SimWavOut* w = &sim->channels[c].wav;
  std::lock_guard<std::mutex> hold(w->lock);
  snprintf(path, path_size, "%s", w->path);
  /* Sin that no Sout answered: the line got silence. */
  while (w->waiting_from < w->waiting.size()) wav_answer(w, 0);
  wav_flush(w);
  std::vector<int16_t>().swap(w->waiting);
  w->waiting_from = 0;
  int e = w->error;
  /* Frozen: a signal ends the run, and its handler settles the file. */
  if (!wav_use_begins(w)) {
    errno = EINTR;
    return false;
  }
  const int fd = w->fd.load();
  if (fd >= 0) {
    uint8_t h[44];
    wav_header(h, kWavChannels, static_cast<uint32_t>(w->frames * static_cast<int64_t>(kWavFrameBytes)));
    if (e == 0 && !pwrite_all(fd, h, sizeof h, 0)) e = errno ? errno : EIO;
    w->claim.store(-1);
    w->fd.store(-1);
    /* close reports what a network file system did not take before; a copy
     * keeps the lock until a file that is not whole is gone, so the name
     * removed is never another run's. */
    const int keep = dup(fd);
    if (close(fd) != 0 && e == 0) e = errno;
    if (e != 0) unlink(w->path);
    if (keep >= 0) close(keep);
  }
  wav_use_ends(w);
  errno = e;
  return e == 0;
}

int sim_wav_claim(SimModule* sim, int count, int* channel) {
  for (int c = 0; c < count && c < SVC_MAX_CHANNELS; c++) {
    SimWavOut* w = &sim->channels[c].wav;
    if (w->claim.load() >= 0) continue;
    wav_name(sim, w, c);
    const int e = wav_claim(w);
    if (e == 0) continue;
    *channel = c;
    sim_wav_release(sim);
    return e;
  }
  return 0;
}

void sim_wav_release(SimModule* sim) {
  for (SimChannel& ch : sim->channels) {
    SimWavOut* w = &ch.wav;
    std::lock_guard<std::mutex> hold(w->lock);
    const int fd = w->claim.load();
    if (fd < 0 || w->fd.load() >= 0 || !wav_use_begins(w)) continue;
    w->claim.store(-1);
    /* Removed while still locked: once the lock goes the name may be
     * another run's. */
    if (w->created) unlink(w->path);
    close(fd);
    wav_use_ends(w);
  }
}

namespace {

/* Appends text to a line being put together in a signal handler. */
void line_add(char* line, size_t size, size_t* at, const char* text) {
  while (*text && *at + 1 < size) line[(*at)++] = *text++;
  line[*at] = 0;
}

/* One line of pieces on fd, from a signal handler. */
void handler_line(int fd, const char* a, const char* b, const char* c, const char* d = "", const char* e = "") {
  char line[4608];
  size_t at = 0;
  for (const char* piece : {a, b, c, d, e}) line_add(line, sizeof line, &at, piece);
  if (fd >= 0) svc_write_all(fd, line, at);
}

/* Settles a recording that no thread is changing, from a signal handler:
 * 0, or the errno of what failed. */
int wav_settle_file(SimWavOut* w, int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  int64_t size = static_cast<int64_t>(st.st_size);
  /* The held frames go after those written; part of them is there already
   * when this handler interrupted their write. */
  const int64_t held = w->held.load(), filed = w->filed.load();
  const int64_t landed = size - 44 - filed;
  if (landed >= 0 && landed < held) {
    if (!pwrite_all(fd, w->buffer + landed, static_cast<size_t>(held - landed), 44 + filed + landed))
      return errno ? errno : EIO;
    size = 44 + filed + held;
  }
  /* The whole frames the file holds; a part frame is cut off. */
  int64_t data = size > 44 ? size - 44 : 0;
  data -= data % static_cast<int64_t>(kWavFrameBytes);
  if (data > kWavMaxFrames * static_cast<int64_t>(kWavFrameBytes))
    data = kWavMaxFrames * static_cast<int64_t>(kWavFrameBytes);
  if (size != 44 + data && ftruncate(fd, 44 + data) != 0) return errno;
  uint8_t h[44];
  wav_header(h, kWavChannels, static_cast<uint32_t>(data));
  if (!pwrite_all(fd, h, sizeof h, 0)) return errno ? errno : EIO;
  return 0;
}

}  // namespace

void sim_wav_settle(SimModule* sim, int fd) {
  for (SimChannel& ch : sim->channels) ch.wav.frozen.store(1);
  /* A use under way in another thread ends first (a second at most for
   * all); one this handler interrupted never resumes. */
  const int self = static_cast<int>(gettid());
  int waited_ms = 0;
  for (SimChannel& ch : sim->channels) {
    for (int user = ch.wav.writer.load(); user != 0 && user != self && waited_ms < 1000;
         user = ch.wav.writer.load()) {
      sleep_us(1000);
      waited_ms++;
    }
  }
  for (SimChannel& ch : sim->channels) {
    SimWavOut* w = &ch.wav;
    const int file = w->fd.load();
    if (file < 0) {
      if (w->claim.load() >= 0 && w->created) unlink(w->path);
      continue;
    }
    /* A mark set by a thread that looked just before the freeze goes at
     * once; a write that has not returned stays. */
    int user = w->writer.load();
    for (int grace = 0; user != 0 && user != self && grace < 20; grace++) {
      sleep_us(1000);
      user = w->writer.load();
    }
    if (user != 0 && user != self) {
      handler_line(fd, "kelvrad-sim: ", w->path, ": a write to it had not returned; its header is left open\n");
      continue;
    }
    int e = w->error.load();
    if (e == 0) e = wav_settle_file(w, file);
    if (e == 0) continue;
    unlink(w->path);
    /* strerror may allocate; the table of descriptions does not. */
    const char* why = strerrordesc_np(e);
    handler_line(fd, "kelvrad-sim: could not write ", w->path, " (", why ? why : "unknown error", ")\n");
  }
}

void sim_echo_log_add(SimEchoLog* log, int64_t start, const SimEchoSums* sums) {
  if (log->width == 0) log->width = static_cast<int64_t>(kRate);
  while (start / log->width >= SIM_ECHO_BUCKETS) {
    /* Full: pairs of buckets become one of twice the width. */
    for (int k = 0; k < SIM_ECHO_BUCKETS / 2; k++) {
      const SimEchoSums &a = log->bucket[2 * k], &b = log->bucket[2 * k + 1];
      log->bucket[k] = SimEchoSums{a.echo + b.echo, a.noise + b.noise, a.sout + b.sout, a.samples + b.samples};
    }
    for (int k = SIM_ECHO_BUCKETS / 2; k < SIM_ECHO_BUCKETS; k++) log->bucket[k] = SimEchoSums{};
    log->width *= 2;
  }
  SimEchoSums& b = log->bucket[start / log->width];
  b.echo += sums->echo;
  b.noise += sums->noise;
  b.sout += sums->sout;
  b.samples += sums->samples;
}

SimEchoSums sim_echo_log_sums(const SimEchoLog* log, int64_t from) {
  SimEchoSums s{};
  if (log->width == 0) return s;
  const int64_t first = from <= 0 ? 0 : (from + log->width - 1) / log->width;
  for (int64_t k = first; k < SIM_ECHO_BUCKETS; k++) {
    const SimEchoSums& b = log->bucket[k];
    s.echo += b.echo;
    s.noise += b.noise;
    s.sout += b.sout;
    s.samples += b.samples;
  }
  return s;
}

int64_t sim_answered_samples(const SimChannel* ch) {
  return ch->answered > kSoutLag ? ch->answered - kSoutLag : 0;
}

SimEchoFigure sim_echo_figure(const SimChannel* ch, int64_t from) {
  const SimEchoSums m = sim_echo_log_sums(&ch->meas, from);
  SimEchoFigure f = {SIM_ECHO_TOO_LITTLE, 0.0, static_cast<double>(m.samples) / kRate};
  if (sim_answered_samples(ch) < kEchoSkip + kEchoWindow) {
    f.state = SIM_ECHO_TOO_SHORT;
    return f;
  }
  if (m.samples < kEchoMinSamples) return f;
  /* Sout below the line noise shows only that the echo went under it. */
  const bool at_noise = m.sout < 2.0 * m.noise;
  const double left = m.sout > m.noise ? m.sout : m.noise;
  f.state = at_noise ? SIM_ECHO_AT_LEAST : SIM_ECHO_MEASURED;
  f.db = 10.0 * log10(m.echo / left);
  return f;
}

void sim_echo_text(const SimEchoFigure* f, char* text, size_t size) {
  switch (f->state) {
    case SIM_ECHO_MEASURED:
      snprintf(text, size, "%.1f dB over %.1f s", f->db, f->seconds);
      break;
    case SIM_ECHO_AT_LEAST:
      snprintf(text, size, "at least %.1f dB over %.1f s (what is left is at the line-noise level)", f->db,
               f->seconds);
      break;
    case SIM_ECHO_TOO_SHORT:
      snprintf(text, size, "n/a (run too short: the first second is left out)");
      break;
    case SIM_ECHO_TOO_LITTLE:
      /* Rounded down, so what was found never reads as what is needed. */
      snprintf(text, size,
               "n/a (too little echo 15 dB above the line noise with the far end alone: %.2f s, %.2f s needed)",
               floor(f->seconds * 100.0) / 100.0, static_cast<double>(kEchoMinSamples) / kRate);
      break;
  }
}

bool sim_all_done(const SimModule* sim, int expected) {
  const int opened = sim->opened_count.load();
  if (opened == 0) return false;
  for (int c = 0; c < SVC_MAX_CHANNELS; c++) {
    const SimChannel* ch = &sim->channels[c];
    if (ch->opened.load() && !ch->done.load() && !ch->closed.load()) return false;
  }
  return opened >= expected || sim_now_us() - sim->last_open_us.load() > 2000000;
}

const char* const sim_fault_kind_names =
    "prio, read-error, short-read, write-error, short-write, poll-error, open-fail, stall";

namespace {

/* A whole decimal number (optionally negative) that fits int. */
bool whole_number(const char* text, size_t len, int* out) {
  char buf[16];
  if (len == 0 || len >= sizeof buf) return false;
  memcpy(buf, text, len);
  buf[len] = '\0';
  char* end = nullptr;
  errno = 0;
  long v = strtol(buf, &end, 10);
  if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX || !(buf[0] == '-' || isdigit(buf[0])))
    return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

SimFaultParse sim_parse_fault(const char* text, SimFault* fault) {
  static const struct {
    const char* name;
    SimFaultKind kind;
    int default_arg;
  } kinds[] = {{"prio", SIM_FAULT_PRIORITY, 0},         {"read-error", SIM_FAULT_READ_ERROR, EIO},
               {"short-read", SIM_FAULT_SHORT_READ, 6},  {"write-error", SIM_FAULT_WRITE_ERROR, EIO},
               {"short-write", SIM_FAULT_SHORT_WRITE, 2}, {"poll-error", SIM_FAULT_POLL_ERROR, POLLERR},
               {"open-fail", SIM_FAULT_OPEN_FAIL, ENODEV},   {"stall", SIM_FAULT_STALL, 3000}};
  const char* field[4] = {};
  size_t len[4] = {};
  int count = 0;
  for (const char* p = text;; p++) {
    if (count == 4) return SIM_FAULT_PARSE_MALFORMED;
    field[count] = p;
    const char* colon = strchr(p, ':');
    len[count] = colon ? static_cast<size_t>(colon - p) : strlen(p);
    count++;
    if (!colon) break;
    p = colon;
  }
  int c = -1, at = -1, arg = 0;
  if (count < 3 || !whole_number(field[0], len[0], &c) || !whole_number(field[1], len[1], &at) || c < 0 ||
      c >= SVC_MAX_CHANNELS || at < 0 || (count == 4 && (!whole_number(field[3], len[3], &arg) || arg < 0)))
    return SIM_FAULT_PARSE_MALFORMED;
  for (const auto& k : kinds) {
    if (strlen(k.name) != len[2] || strncmp(field[2], k.name, len[2]) != 0) continue;
    fault->channel = c;
    fault->at = at;
    fault->kind = k.kind;
    fault->arg = count == 4 ? arg : k.default_arg;
    return SIM_FAULT_PARSE_OK;
  }
  return SIM_FAULT_PARSE_UNKNOWN_KIND;
}

bool sim_write_wav(const char* path, const int16_t* interleaved, size_t frames, int channels) {
  /* The header counts bytes in 32 bits. */
  if (channels < 1 || frames > (UINT32_MAX - 36u) / 2u / static_cast<size_t>(channels)) {
    errno = channels < 1 ? EINVAL : EFBIG;
    return false;
  }
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  /* A file that could not be written whole would claim samples it lacks:
   * it goes (fclose reports a full disk that buffered writes did not). */
  auto fail = [path](int e) {
    unlink(path);
    errno = e;
    return false;
  };
  uint8_t h[44];
  wav_header(h, channels, static_cast<uint32_t>(frames * static_cast<size_t>(channels) * 2));
  bool ok = fwrite(h, 1, 44, f) == 44;
  int e = ok ? 0 : errno;
  for (size_t i = 0; ok && i < frames * static_cast<size_t>(channels); i++) {
    uint8_t b[2];
    le16(b, static_cast<uint16_t>(interleaved[i]));
    ok = fwrite(b, 1, 2, f) == 2;
    if (!ok) e = errno;
  }
  if (fclose(f) != 0 && ok) {
    ok = false;
    e = errno;
  }
  return ok || fail(e);
}

int sim_device_open(void* user, const char* path, int flags) { return sim_open(user, path, flags); }
