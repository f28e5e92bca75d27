/* One channel: engine instance, device, and the read-process-write loop. */
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include "service/svc.h"

namespace {

// STATS_EVERY is counted in reads, not blocks: levels and timings go to the device after every
// 50th read (read_count 50, 100, ...).
enum { NAME_BYTES = 512, STATS_EVERY = 50 };

// Per-thread state, allocated with calloc so every counter starts at zero and inst and diag_buffer
// start null; fd and diag_fd are then set to -1 by hand. params points at the four sample blocks
// and at diag_bytes, so the engine reads and writes them in place.
struct ChannelRun {
  SvcChannel* ch;
  SvcContext* ctx;
  const SvcDeviceOps* dev;
  int c;
  EcChannelSizeParams size;
  EcChannelInstance* inst;
  uint8_t* diag_buffer;
  int diag_fd;
  char diag_name[NAME_BYTES];
  char dev_name[NAME_BYTES];
  int fd;
  uint8_t read_buffer[SVC_READ_BYTES];
  // Sout samples for one read, one per pair, handed to the device in a single write.
  int16_t output[SVC_MAX_PAIRS];
  int16_t rin_block[SVC_BLOCK];
  int16_t sin_block[SVC_BLOCK];
  int16_t rout_block[SVC_BLOCK];
  // Holds the engine's Sout for the last processed block. Each new pair takes the sample at its
  // block position before the next process call overwrites it, so output lags input by one
  // 32-sample block.
  int16_t sout_block[SVC_MAX_PAIRS];
  uint32_t diag_bytes;
  EcChannelProcessParams params;
  // total_us sums engine time over all reads and max_us is the largest per-read sum; both feed the
  // average and maximum sent by report_stats.
  uint64_t total_us;
  uint64_t max_us;
  /* Device write failures: each is reported, but a run of failures (one
   * every block) at most once a second, with a count of those left out. */
  uint64_t write_fail_run;
  uint64_t write_unreported;
  uint64_t last_write_report_us;
};

// Monotonic clock, so a change of wall-clock time cannot make elapsed times negative or huge.
uint64_t now_us(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// Maps engine codes to the text dump_config prints; a code not listed falls to the default branch.
const char* mode_name(int32_t m) {
  switch (m) {
    case 1: return "ACTIVE";
    case 2: return "RESET";
    case 3: return "FREEZE";
    default: return "POWERDOWN";
  }
}
const char* ratio_name(int32_t r) {
  switch (r) {
    case 2: return "12 dB";
    case 3: return "18 dB";
    case 4: return "24 dB";
    default: return "6 dB";
  }
}
const char* diag_name(int32_t d) {
  switch (d) {
    case 1: return "TDM SOUT";
    case 2: return "TDM FULL";
    case 4: return "TDM OFF";
    default: return "OFF";
  }
}
const char* on_off(int32_t v) { return v != 0 ? "ON" : "OFF"; }

// The stdout lock keeps these lines together when several channel threads fail at once.
void dump_config(const EcChannelConfig& cfg) {
  flockfile(stdout);
  printf("Configuration:\n");
  printf("  EC mode (%s) - NLP (%s) - SoutANR (%s) - RinANR (%s) - AEC (%s) - CN (%s)\n", mode_name(cfg.EcMode),
         on_off(cfg.NlpEnable), on_off(cfg.SoutAnrEnable), on_off(cfg.RinAnrEnable), "OFF",
         cfg.CnEnable == 1 ? "ON" : "OFF");
  printf("  Default ERL (%d dB) - SoutANR ratio (%s) - SoutANR segregation (%d) - Diag mode (%s)\n", cfg.DefaultErl,
         ratio_name(cfg.SoutAnrRatio), cfg.SoutAnrSegregation, diag_name(cfg.DiagMode));
  printf("  RinANR ratio (%s) - RinANR segregation (%d)\n", ratio_name(cfg.RinAnrRatio), cfg.RinAnrSegregation);
  fflush(stdout);
  funlockfile(stdout);
}

/* Creates a new diagnostic file named from the local date and time; a name
 * already taken gets a numbered suffix rather than truncating that file. */
bool open_diag_file(ChannelRun* run) {
  // The name has the form kelvra_diag_chanC_YYYYMMDD_HHhMMmSSs.sec. O_EXCL with O_NOFOLLOW refuses
  // an existing file or a symlink, so nothing already there is truncated or followed.
  time_t t = time(nullptr);
  struct tm tmv;
  localtime_r(&t, &tmv);
  char date[16], clock[16];
  strftime(date, sizeof date, "%Y%m%d", &tmv);
  strftime(clock, sizeof clock, "%Hh%Mm%Ss", &tmv);
  const char* dir = run->ctx->setup->paths.diag_dir;
  snprintf(run->diag_name, sizeof run->diag_name, "%s/kelvra_diag_chan%d_%s_%s.sec", dir, run->c, date, clock);
  // Tries the plain name, then _1 up to _99, so 100 names in all. The check suffix > 99 comes
  // after the open of _99 fails with suffix at 100. Any error other than EEXIST gives up at once.
  for (int suffix = 1;; suffix++) {
    run->diag_fd = open(run->diag_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (run->diag_fd >= 0) return true;
    if (errno != EEXIST || suffix > 99) return false;
    snprintf(run->diag_name, sizeof run->diag_name, "%s/kelvra_diag_chan%d_%s_%s_%d.sec", dir, run->c, date, clock,
             suffix);
  }
}

// The size is read before closing; if fstat fails the file counts as non-empty and is kept. Only
// the thread's final cleanup passes remove_empty.
void close_diag_file(ChannelRun* run, bool remove_empty) {
  if (run->diag_fd < 0) return;
  struct stat st;
  bool empty = fstat(run->diag_fd, &st) == 0 && st.st_size == 0;
  close(run->diag_fd);
  run->diag_fd = -1;
  if (remove_empty && empty) unlink(run->diag_name);
}

// The engine releases the instance before its memory is freed; pointers are nulled so a second
// call does nothing.
void release_engine(ChannelRun* run) {
  if (run->inst) {
    KelvraApiEcChannelRelease(run->inst);
    free(run->inst);
    run->inst = nullptr;
  }
  free(run->diag_buffer);
  run->diag_buffer = nullptr;
}

// The result is ignored, so a failed request does not stop the channel. The value goes by the
// address of this local copy.
void send_ioctl(ChannelRun* run, unsigned long request, int32_t value) {
  run->dev->ioctl(run->dev->user, run->fd, request, &value);
}

/* Opens the device, making its node from /proc/devices when it is missing. */
bool open_device(ChannelRun* run) {
  const SvcSetup* setup = run->ctx->setup;
  // With dev_dir "/dev" and channel 3 the path is "/dev/kelvra3"; the node made below uses the
  // channel index as its minor number.
  snprintf(run->dev_name, sizeof run->dev_name, "%s/%s%d", setup->paths.dev_dir, SVC_DEVICE_BASE, run->c);
  /* Blocking: a write the module cannot take at once waits rather than
   * dropping Sout samples; reads follow poll, so they do not wait. */
  const int flags = O_RDWR | O_CLOEXEC;
  run->fd = run->dev->open(run->dev->user, run->dev_name, flags);
  if (run->fd >= 0) return true;
  // The node is made only when the major number is found. A mknod failure is reported and is then
  // followed by the general open error.
  int major = svc_find_major(setup->paths.proc_devices, SVC_DEVICE_BASE);
  if (major >= 0) {
    if (run->dev->make_node(run->dev->user, run->dev_name, static_cast<unsigned>(major),
                            static_cast<unsigned>(run->c)) != 0) {
      svc_report(run->ctx, LOG_ERR, "\nERROR:  mknod system call failed.  Do you have SU privilege?\n",
                 "ERROR:  mknod system call failed.  Do you have SU privilege?");
    } else {
      run->fd = run->dev->open(run->dev->user, run->dev_name, flags);
      if (run->fd >= 0) return true;
    }
  }
  svc_report(run->ctx, LOG_ERR, "ERROR:  could not open handle to device %s (kelvra module not loaded?)\n",
             "ERROR:  could not open handle to device %s (kelvra module not loaded?)", run->dev_name);
  return false;
}

// Flushes the count of failures left out by the rate limit and starts the count again.
void report_unreported_writes(ChannelRun* run) {
  if (run->write_unreported == 0) return;
  svc_report(run->ctx, LOG_ERR, "\nERROR:  %llu more failed writes to kernel space file %s (their Sout samples dropped)\n",
             "ERROR:  %llu more failed writes to kernel space file %s (their Sout samples dropped) on channel %d",
             static_cast<unsigned long long>(run->write_unreported), run->dev_name, run->c);
  run->write_unreported = 0;
}

// The first failure of a run is always reported. Later ones within one second of the last report
// are only counted, and the next report that is let through first gives that count. For example,
// with a failure every 20 ms, about 49 are counted between reports.
void report_write_failure(ChannelRun* run, int err, size_t wrote, size_t want) {
  const uint64_t t = now_us();
  run->write_fail_run++;
  if (run->write_fail_run > 1 && t - run->last_write_report_us < 1000000u) {
    run->write_unreported++;
    return;
  }
  report_unreported_writes(run);
  run->last_write_report_us = t;
  char eb[128];
  if (err != 0)
    svc_report(run->ctx, LOG_ERR, "\nERROR:  writing to kernel space file %s (errno %d - %s)\n",
               "ERROR:  writing to kernel space file %s (errno %d - %s) on channel %d", run->dev_name, err,
               svc_strerror(err, eb, sizeof eb), run->c);
  else
    svc_report(run->ctx, LOG_ERR, "\nERROR:  short write to kernel space file %s (%d of %d bytes)\n",
               "ERROR:  short write to kernel space file %s (%d of %d bytes) on channel %d", run->dev_name,
               static_cast<int>(wrote), static_cast<int>(want), run->c);
}

/* Writes the Sout samples of one read, going on after a write the module
 * took in part; false when an interruption ends the channel. */
bool write_output(ChannelRun* run, size_t want) {
  // A partial write moves on by the bytes taken. A zero return counts as a short write with err 0
  // and gives up on the rest of the block but keeps the channel. Any error other than EINTR drops
  // this block's samples and keeps going.
  const uint8_t* out = reinterpret_cast<const uint8_t*>(run->output);
  size_t done = 0;
  while (done < want) {
    ssize_t w = run->dev->write(run->dev->user, run->fd, out + done, want - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    /* A write that takes nothing would never finish the block. */
    const int e = w < 0 ? errno : 0;
    report_write_failure(run, e, done, want);
    return e != EINTR;
  }
  // The first full write after failures ends the run, so the next failure is reported at once.
  if (run->write_fail_run > 0) {
    report_unreported_writes(run);
    run->write_fail_run = 0;
  }
  return true;
}

/* Reports levels and processing times; false when the engine failed. */
bool report_stats(ChannelRun* run) {
  // Fields the engine does not fill keep these starting values.
  EcChannelStats stats = {0, 65535, 65535, 65535, 65535};
  KelvraStatus s = KelvraApiEcChannelStatsGet(run->inst, &stats);
  if (s != KELVRA_EC_OK) {
    svc_report(run->ctx, LOG_ERR, "ERROR - KelvraApiEcChannelStatsGet: 0x%08x\n",
               "ERROR - KelvraApiEcChannelStatsGet: 0x%08x", s);
    return false;
  }
  // read_count is at least 50 here, since the call only happens when it is a non-zero multiple of
  // STATS_EVERY, so the division is safe. Both times go out as their low 32 bits.
  const uint64_t mean = run->total_us / run->ch->read_count;
  send_ioctl(run, KELVRA_IOC_FAR_LEVEL, stats.FarLevel);
  send_ioctl(run, KELVRA_IOC_NEAR_LEVEL, stats.NearLevel);
  send_ioctl(run, KELVRA_IOC_FAR_AVERAGE, stats.FarAverage);
  send_ioctl(run, KELVRA_IOC_NEAR_AVERAGE, stats.NearAverage);
  send_ioctl(run, KELVRA_IOC_AVG_PROC_TIME, static_cast<int32_t>(static_cast<uint32_t>(mean)));
  send_ioctl(run, KELVRA_IOC_MAX_PROC_TIME, static_cast<int32_t>(static_cast<uint32_t>(run->max_us)));
  return true;
}

/* One read's worth of pairs; false when the channel must stop. */
bool handle_read(ChannelRun* run, int pairs) {
  // pairs is at most 160, since a read is at most 640 bytes and each pair takes 4. block_fill
  // lives in the channel record, so a block can span reads. With 20 pairs per read, the first read
  // fills positions 0 to 19; the second fills 20 to 31, processes at k = 11, and then fills 0 to
  // 7.
  SvcChannel* ch = run->ch;
  char eb[128];
  ch->read_count++;
  uint64_t read_us = 0;
  int handled = pairs;
  bool keep_going = true;
  for (int k = 0; k < pairs; k++) {
    // memcpy avoids unaligned 16-bit loads from the byte buffer; samples keep host byte order.
    memcpy(&run->rin_block[ch->block_fill], run->read_buffer + 2 * k, 2);
    memcpy(&run->sin_block[ch->block_fill], run->read_buffer + SVC_SIN_OFFSET + 2 * k, 2);
    run->output[k] = run->sout_block[ch->block_fill];
    ch->block_fill++;
    if (ch->block_fill < SVC_BLOCK) continue;

    run->diag_bytes = 0;
    uint64_t t0 = now_us();
    KelvraStatus s = KelvraApiEcChannelProcess(run->inst, &run->params);
    uint64_t t1 = now_us();
    if (s != KELVRA_EC_OK) {
      svc_report(run->ctx, LOG_ERR, "ERROR - KelvraApiEcChannelProcess: 0x%08x on channel %d\n",
                 "ERROR - KelvraApiEcChannelProcess: 0x%08x on channel %d", s, run->c);
      // Only pairs before the failing one get their output written; pair k's sample is left out.
      handled = k;
      keep_going = false;
      break;
    }
    read_us += t1 - t0;
    if (run->diag_buffer && run->diag_bytes > 0) {
      size_t want = run->diag_bytes;
      // diag_bytes comes from the engine and is capped at the buffer's size before writing.
      if (want > run->size.DiagBufferSize) want = run->size.DiagBufferSize;
      if (!svc_write_all(run->diag_fd, run->diag_buffer, want)) {
        const int e = errno;
        svc_report(run->ctx, LOG_ERR, "\nERROR:  writing to diagnostic file %s (errno %d = %s)\n",
                   "ERROR:  writing to diagnostic file %s (errno %d = %s) on channel %d", run->diag_name, e,
                   svc_strerror(e, eb, sizeof eb), run->c);
        handled = k;
        keep_going = false;
        break;
      }
    }
    ch->block_fill = 0;
  }

  // The handled samples are written even when the channel is stopping, so the device still gets
  // the Sout for every pair it was given.
  if (handled > 0 && !write_output(run, static_cast<size_t>(handled) * 2u)) keep_going = false;
  run->total_us += read_us;
  if (read_us > run->max_us) run->max_us = read_us;
  // The count includes the failing read, so a stop can also trigger a stats report.
  if (ch->read_count % STATS_EVERY == 0 && !report_stats(run)) keep_going = false;
  return keep_going;
}

// On a reset request the same instance is initialised again with the unchanged configuration. With
// diagnostics on, a new file is started, and the old one is kept even if empty.
bool reinitialise(ChannelRun* run) {
  KelvraStatus s = KelvraApiEcChannelInitialize(run->inst, &run->size.Config);
  if (s != KELVRA_EC_OK) {
    svc_report(run->ctx, LOG_ERR, "ERROR - KelvraApiEcChannelInitialize: 0x%08x\n",
               "ERROR - KelvraApiEcChannelInitialize: 0x%08x", s);
    return false;
  }
  if (run->size.DiagBufferSize != 0) {
    close_diag_file(run, false);
    if (!open_diag_file(run)) {
      svc_report(run->ctx, LOG_ERR, "\nERROR:  Could not open diagnostic file %s\n",
                 "ERROR:  Could not open diagnostic file %s", run->diag_name);
      return false;
    }
  }
  return true;
}

void device_loop(ChannelRun* run) {
  char eb[128];
  // The 50 ms poll timeout bounds how long a quiet channel takes to notice svc_shutdown.
  while (!svc_shutdown.load()) {
    struct pollfd pfd;
    pfd.fd = run->fd;
    pfd.events = POLLIN | POLLPRI;
    pfd.revents = 0;
    int r = run->dev->poll(run->dev->user, &pfd, 50);
    if (r == 0) continue;
    if (r < 0) {
      int e = errno;
      // An interrupted poll or read ends the channel instead of being retried.
      if (e == EINTR) return;
      svc_report(run->ctx, LOG_ERR, "\nERROR:  poll failure (errno %d - %s)\n  Terminating channel %d...\n",
                 "ERROR:  poll failure (errno %d - %s)\n  Terminating channel %d...", e,
                 svc_strerror(e, eb, sizeof eb), run->c);
      return;
    }
    // Error events are checked before POLLPRI and POLLPRI before POLLIN, so a reset is handled
    // before any pending data is read.
    if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      svc_report(run->ctx, LOG_ERR, "\nERROR:  device %s failed (poll events 0x%x)\n  Terminating channel %d...\n",
                 "ERROR:  device %s failed (poll events 0x%x)\n  Terminating channel %d...", run->dev_name,
                 static_cast<unsigned>(pfd.revents), run->c);
      return;
    }
    if (pfd.revents & POLLPRI) {
      if (!reinitialise(run)) return;
      continue;
    }
    if (!(pfd.revents & POLLIN)) continue;

    ssize_t got = run->dev->read(run->dev->user, run->fd, run->read_buffer, SVC_READ_BYTES);
    if (got < 0) {
      int e = errno;
      if (e == EAGAIN || e == EWOULDBLOCK) continue;
      if (e == EINTR) return;
      svc_report(run->ctx, LOG_ERR, "\nERROR:  read failure (errno %d - %s)\n  Terminating channel %d...\n",
                 "ERROR:  read failure (errno %d - %s)\n  Terminating channel %d...", e,
                 svc_strerror(e, eb, sizeof eb), run->c);
      return;
    }
    // Each pair is 4 bytes, 2 Rin and 2 Sin, but Sin always starts at byte 320. For example, 128
    // bytes read gives 32 pairs: Rin in bytes 0 to 63 and Sin in bytes 320 to 383.
    if (got == 0 || got % 4 != 0) {
      svc_report(run->ctx, LOG_ERR, "\nERROR:  read buffer should be aligned on 4 bytes (%d).!!\n",
                 "ERROR:  read buffer should be aligned on 4 bytes (%d, chan %d)!!", static_cast<int>(got), run->c);
      return;
    }
    if (!handle_read(run, static_cast<int>(got / 4))) return;
  }
}

// run_state is cleared before thread_done is set, so a thread seen as done has already left the
// running state.
void finish_thread(SvcChannel* ch) {
  ch->run_state.store(SVC_CHANNEL_STOPPED);
  ch->thread_done.store(1);
}

}  // namespace

// The memset zeroes every field not set below. anr_ratio is in dB and becomes an engine code, for
// example 18 becomes 3. Any value other than 6, 18 or 24, including 12, gives 2. Only anr_enable
// == 1 turns Sout ANR on.
void svc_build_engine_config(const SvcChannel* ch, int diag, EcChannelConfig* cfg) {
  memset(cfg, 0, sizeof *cfg);
  cfg->EcMode = EC_MODE_ACTIVE;
  cfg->NlpEnable = 1;
  cfg->RinNlpEnable = 0;
  cfg->SoutAnrEnable = ch->anr_enable == 1 ? 1 : 0;
  switch (ch->anr_ratio) {
    case 6: cfg->SoutAnrRatio = 1; break;
    case 18: cfg->SoutAnrRatio = 3; break;
    case 24: cfg->SoutAnrRatio = 4; break;
    default: cfg->SoutAnrRatio = 2; break;
  }
  cfg->SoutAnrSegregation = ch->anr_segregation;
  cfg->RinAnrEnable = 0;
  cfg->RinAnrRatio = 2;
  cfg->RinAnrSegregation = 18;
  cfg->DefaultErl = ch->default_erl;
  cfg->ReservedDb = 6;
  cfg->CnEnable = 1;
  cfg->TailLength = ch->tail_length;
  cfg->TailOffset = 0;
  cfg->SamplesPerCall = SVC_BLOCK;
  cfg->DiagMode = diag ? EC_DIAG_TDM_FULL : EC_DIAG_NONE;
  cfg->RinDcRemoval = 1;
  cfg->SinDcRemoval = 1;
  cfg->RinLevelTarget = EC_LEVEL_TARGET_OFF;
  cfg->SoutLevelTarget = EC_LEVEL_TARGET_OFF;
  cfg->BandMode = 0;
  cfg->ToneDetectEnable = 1;
}

// Lines look like "240 kelvra" under "Character devices:". strtol skips leading blanks. The number
// must be 0 to 4095 and followed by a blank. The name must match the whole next word, so "kelvra2"
// does not match "kelvra". The first match ends the scan.
int svc_find_major(const char* proc_devices_path, const char* name) {
  FILE* f = fopen(proc_devices_path, "r");
  if (!f) return -1;
  char line[256];
  bool in_char = false;
  bool line_start = true;
  int major = -1;
  while (major < 0 && fgets(line, sizeof line, f) != nullptr) {
    const size_t len = strlen(line);
    const bool start = line_start;
    // A chunk without a trailing newline came from a line longer than the buffer. The chunks after
    // it are skipped until a newline ends that line.
    line_start = len > 0 && line[len - 1] == '\n';
    if (!start) continue; /* the tail of an over-long line */
    if (strncmp(line, "Character devices:", 18) == 0) {
      in_char = true;
      continue;
    }
    if (strncmp(line, "Block devices:", 14) == 0) {
      in_char = false;
      continue;
    }
    if (!in_char) continue;
    char* end = nullptr;
    errno = 0;
    long num = strtol(line, &end, 10);
    if (end == line || errno == ERANGE || num < 0 || num > 4095) continue;
    char* p = end;
    if (*p != ' ' && *p != '\t') continue;
    while (*p == ' ' || *p == '\t') p++;
    size_t n = strcspn(p, " \t\r\n");
    if (n == strlen(name) && strncmp(p, name, n) == 0) major = static_cast<int>(num);
  }
  fclose(f);
  return major;
}

void* svc_channel_thread(void* arg) {
  SvcChannel* ch = static_cast<SvcChannel*>(arg);
  // read_count and block_fill are reset before the allocation is checked, so they are cleared on
  // every path.
  ChannelRun* run = static_cast<ChannelRun*>(calloc(1, sizeof(ChannelRun)));
  SvcContext* ctx = ch->service_context;
  ch->read_count = 0;
  ch->block_fill = 0;
  if (!run) {
    svc_report(ctx, LOG_ERR, "Channel %d exiting due to initialization error(s)...\n",
               "Channel %d exiting due to initialization error(s)...", ch->channel_index);
    finish_thread(ch);
    return nullptr;
  }
  run->ch = ch;
  run->ctx = ctx;
  run->dev = ctx->setup->dev;
  run->c = ch->channel_index;
  run->fd = -1;
  run->diag_fd = -1;
  run->params.RinSamples = run->rin_block;
  run->params.SinSamples = run->sin_block;
  run->params.RoutSamples = run->rout_block;
  run->params.SoutSamples = run->sout_block;
  run->params.DiagBytes = &run->diag_bytes;

  // The diag mode is read once here; a later change to svc_diag_mode does not reach a running
  // channel.
  svc_build_engine_config(ch, svc_diag_mode.load(), &run->size.Config);
  bool ok = false;
  // The else-if chain stops at the first failure. Each step depends on the one before: sizes,
  // instance, diagnostic buffer and file, then initialise.
  KelvraStatus s = KelvraApiEcChannelGetInstanceSize(&run->size);
  if (s != KELVRA_EC_OK) {
    svc_report(ctx, LOG_ERR, "ERROR - KelvraApiEcChannelGetInstanceSize: 0x%08x\n",
               "ERROR - KelvraApiEcChannelGetInstanceSize: 0x%08x", s);
  } else if (!(run->inst = static_cast<EcChannelInstance*>(calloc(1, run->size.InstanceSize)))) {
    svc_report(ctx, LOG_ERR, "\nERROR:  Channel instance allocation failed (Need %d KB)\n",
               "ERROR:  Channel instance allocation failed (Need %d KB)",
               static_cast<int>(run->size.InstanceSize / 1024));
  } else if (run->size.DiagBufferSize != 0 &&
             !(run->diag_buffer = static_cast<uint8_t*>(calloc(1, run->size.DiagBufferSize)))) {
    svc_report(ctx, LOG_ERR, "\nERROR:  Diagnostic buffer allocation failed (Need %d KB)\n",
               "ERROR:  Diagnostic buffer allocation failed (Need %d KB)",
               static_cast<int>(run->size.DiagBufferSize / 1024));
  } else if (run->size.DiagBufferSize != 0 && !open_diag_file(run)) {
    svc_report(ctx, LOG_ERR, "\nERROR:  Could not open diagnostic file %s\n",
               "ERROR:  Could not open diagnostic file %s", run->diag_name);
  } else if ((s = KelvraApiEcChannelInitialize(run->inst, &run->size.Config)) != KELVRA_EC_OK) {
    svc_report(ctx, LOG_ERR, "ERROR - KelvraApiEcChannelInitialize: 0x%08x\n",
               "ERROR - KelvraApiEcChannelInitialize: 0x%08x", s);
    if (!svc_daemon_mode.load()) dump_config(run->size.Config);
  } else {
    ok = true;
  }
  // On this path an empty diagnostic file is kept, because remove_empty is false.
  if (!ok) {
    release_engine(run);
    close_diag_file(run, false);
    svc_report(ctx, LOG_ERR, "Channel %d exiting due to initialization error(s)...\n",
               "Channel %d exiting due to initialization error(s)...", run->c);
    free(run);
    finish_thread(ch);
    return nullptr;
  }
  // Null when diagnostics are off; handle_read writes diagnostics only when this buffer exists.
  run->params.DiagBuffer = run->diag_buffer;

  if (open_device(run)) {
    send_ioctl(run, KELVRA_IOC_TAIL_LENGTH, run->size.Config.TailLength);
    send_ioctl(run, KELVRA_IOC_TAIL_OFFSET, run->size.Config.TailOffset);
    send_ioctl(run, KELVRA_IOC_DEFAULT_ERL, run->size.Config.DefaultErl);
    send_ioctl(run, KELVRA_IOC_ANR_ENABLE, run->size.Config.SoutAnrEnable);
    // The module gets the ratio in dB and the segregation from the channel record, while the
    // engine got the ratio as a code.
    send_ioctl(run, KELVRA_IOC_ANR_RATIO, ch->anr_ratio);
    send_ioctl(run, KELVRA_IOC_ANR_SEGREGATION, ch->anr_segregation);
    // Both flags are set only after every setup request has been sent. A channel whose device
    // never opens skips the loop and leaves both unset.
    ch->device_opened.store(1);
    ch->run_state.store(SVC_CHANNEL_RUNNING);
    device_loop(run);
    // Failures still counted at loop exit are reported before the device closes.
    report_unreported_writes(run);
    run->dev->close(run->dev->user, run->fd);
  }
  release_engine(run);
  close_diag_file(run, true);
  free(run);
  finish_thread(ch);
  return nullptr;
}
