/* kelvrad-sim: the service against the simulated kelvra module.
 *
 *   kelvrad-sim [simulator options] -- [service options]
 *
 * The service runs in console mode (unless --daemon) with its pid file and
 * diagnostic directory in a private directory of this run. When the audio is
 * used up the simulator stops the service as an operator would and prints
 * what every channel did, with the settings it ran with and the echo
 * reduction measured over the run and over its last half. */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <new>
#include <string>

#include "service/sim_module.h"
#include "service/svc.h"

namespace {

SimModule* g_sim = nullptr;
int g_expected = SVC_MAX_CHANNELS;
bool g_daemon = false;
int g_report_fd = -1;
int g_error_fd = 2; /* standard error as the simulator started with it */
/* The first error of a write to standard output, 0 while none: a report
 * that was lost must not pass for a run that went well. */
std::atomic<int> g_output_error{0};
int g_stop_fd = -1; /* the service's standard input in console mode */
/* The process the controller runs in (or was to run in, when it could not
 * be started): the one the service's channels run in (a detached service's
 * daemon, else the one that started). */
std::atomic<pid_t> g_controller_pid{0};
pid_t g_started_as = 0; /* the process that started */
pthread_mutex_t g_controller_lock = PTHREAD_MUTEX_INITIALIZER;
SvcDeviceOps g_ops;

void note_output_error(int e) {
  int none = 0;
  g_output_error.compare_exchange_strong(none, e != 0 ? e : EIO);
}

/* Text straight to the report's descriptor (from any thread). */
void report_write(const std::string& text) {
  if (g_report_fd >= 0 && !svc_write_all(g_report_fd, text.data(), text.size())) note_output_error(errno);
}

/* Flushes a stream of standard output, noting a failure then or before. */
void flush_output(FILE* out) {
  errno = 0;
  if (fflush(out) != 0 || ferror(out)) note_output_error(errno);
}

void usage(FILE* out) {
  fprintf(out,
          "Usage: kelvrad-sim [options] -- [kelvrad options]\n"
          "  --seconds S      audio per channel, 0 to 86400 (default 10; 0 runs until stopped)\n"
          "  --fast           as fast as the service reads, not at 8 kHz\n"
          "  --erl DB         echo return loss of the simulated line, 0 to 60 (default 12)\n"
          "  --delay-ms MS    bulk delay of the echo, 0 to 500 (default 20)\n"
          "  --decay-ms MS    decay of the echo path, 0 to 100 (default 4)\n"
          "  --far-db DB      far-end speech level in dBFS, -90 to 0 (default -20)\n"
          "  --noise-db DB    line noise on the send path in dBFS, -120 to 0 (default -66)\n"
          "  --double-talk    near-end speech bursts on the send path\n"
          "  --tone           2100 Hz tone with phase reversals as far end\n"
          "  --rin-wav FILE   far end from a 16-bit mono 8 kHz WAV file (then silence)\n"
          "  --sin-wav FILE   near end from a 16-bit mono 8 kHz WAV file (then silence)\n"
          "  --wav PREFIX     write PREFIX_chanN.wav with Rin, Sin and Sout\n"
          "  --read-pairs N   sample pairs per device read, 1 to 160 (default 160)\n"
          "  --seed N         random seed, 0 to 4294967295 (default 1)\n"
          "  --fault C:N:KIND[:ARG]  scripted fault on channel C at read or write N;\n"
          "                   KIND: %s;\n"
          "                   ARG from 0 (stall: ARG ms; at N 0 the device open stalls;\n"
          "                   short-read: ARG bytes, at most 4 per sample pair of --read-pairs)\n"
          "  --daemon         run the service detached (default: console mode)\n"
          "The service's options come after \"--\" (kelvrad -h lists them).\n"
          "\n"
          "Channels are numbered from 0 as their devices (kelvra0 ...); the configuration\n"
          "file numbers them from 1. Echo reduction: the energy of the echo the simulator\n"
          "put into the send path against that of what is left of the service's send\n"
          "output, over 32 ms stretches after the first second where the far end talks,\n"
          "the near end does not (its own signal is under the line noise) and that echo\n"
          "stands 15 dB above the line noise; over the run and over its last half. Loud\n"
          "stretches weigh most, so a start-up transient can hold down the figure of the\n"
          "run. The line noise stays in the output, so when what is left is at its level\n"
          "the figure is a lower bound (\"at least\"); \"n/a\" says why nothing was measured.\n",
          sim_fault_kind_names);
}

/* Decimal notation only: an optional sign, digits, an optional fraction
 * ("0.5"; not "0x2", "1e3", "inf" or " 2", which strtod would take). */
bool decimal_text(const char* text) {
  const char* p = text + (text[0] == '+' || text[0] == '-' ? 1 : 0);
  const char* digits = p;
  while (*p >= '0' && *p <= '9') p++;
  if (p == digits) return false;
  if (*p == '.') {
    const char* fraction = ++p;
    while (*p >= '0' && *p <= '9') p++;
    if (p == fraction) return false;
  }
  return *p == '\0';
}

/* A number in lo..hi, or a message and false. */
bool number_in(const char* opt, const char* text, double lo, double hi, double* out) {
  char* end = nullptr;
  errno = 0;
  const bool decimal = text && decimal_text(text);
  double v = decimal ? strtod(text, &end) : 0.0;
  if (!decimal || *end != '\0' || errno == ERANGE || !isfinite(v) || v < lo || v > hi) {
    fprintf(stderr, "kelvrad-sim: %s needs a number from %g to %g, not '%s'\n", opt, lo, hi, text ? text : "");
    return false;
  }
  *out = v;
  return true;
}

/* A whole decimal number in lo..hi, or a message and false. */
bool whole_in(const char* opt, const char* text, unsigned long long lo, unsigned long long hi,
              unsigned long long* out) {
  bool ok = text && text[0] >= '0' && text[0] <= '9';
  char* end = nullptr;
  errno = 0;
  unsigned long long v = ok ? strtoull(text, &end, 10) : 0;
  ok = ok && *end == '\0' && errno != ERANGE && v >= lo && v <= hi;
  if (!ok) {
    fprintf(stderr, "kelvrad-sim: %s needs a whole number from %llu to %llu, not '%s'\n", opt, lo, hi,
            text ? text : "");
    return false;
  }
  *out = v;
  return true;
}

/* What ended the run. The first to end it sets it, under g_end_lock: the
 * simulator when it stops the service, or the report when the service
 * stopped first (a signal, a typed line, a detached service's supervision). */
enum RunEnd { END_NONE = 0, END_AUDIO, END_NO_OPEN, END_TIME_LIMIT, END_NO_CONTROLLER, END_SERVICE };
std::atomic<int> g_end{END_NONE};
std::string g_end_why; /* the simulator's reason, once it stopped the service */
pthread_mutex_t g_end_lock = PTHREAD_MUTEX_INITIALIZER;
int64_t g_start_us = 0;

/* Each channel's device as the service held it: its descriptor while open;
 * once closed, the pairs it had been handed and whether the service was
 * stopping then. */
std::atomic<int> g_channel_fd[SVC_MAX_CHANNELS];
std::atomic<int> g_opening[SVC_MAX_CHANNELS]; /* inside the device open */

/* Device opens begun, returned and successful, and whether the time limit
 * was reached, in memory that a detached service shares with the process
 * that started it: that process then knows when the start failed because
 * no device opened (those that failed, and those that had not returned when
 * the start ended) or the time limit stopped it. */
struct Opens {
  std::atomic<int> begun, returned, succeeded, time_limit;
};
Opens* g_opens = nullptr;
bool opens_under_way() { return g_opens->begun.load() != g_opens->returned.load(); }
bool no_device_opened() { return g_opens->begun.load() > 0 && g_opens->succeeded.load() == 0; }
const char kNoDeviceOpened[] = "no channel opened its device";
std::atomic<int64_t> g_closed_at[SVC_MAX_CHANNELS];
std::atomic<int> g_closed_stopping[SVC_MAX_CHANNELS];

enum ChannelEnd {
  CHANNEL_NOT_STARTED,  /* never opened its device */
  CHANNEL_OPEN,         /* still open: running, or its thread did not land */
  CHANNEL_DONE,         /* all its audio delivered */
  CHANNEL_EARLY,        /* closed by the service before the end of its audio */
  CHANNEL_WITH_SERVICE, /* closed as the service stopped */
};

ChannelEnd channel_end(int c) {
  const SimChannel* ch = &g_sim->channels[c];
  if (!ch->opened.load()) return CHANNEL_NOT_STARTED;
  if (ch->done.load()) return CHANNEL_DONE;
  if (g_closed_at[c].load() < 0) return CHANNEL_OPEN;
  return g_closed_stopping[c].load() ? CHANNEL_WITH_SERVICE : CHANNEL_EARLY;
}

double closed_at_s(int c) { return static_cast<double>(g_closed_at[c].load()) / 8000.0; }

/* "1 channel did not start", "2 channels did not start". */
std::string channels_text(int n, const char* what) {
  return std::to_string(n) + (n == 1 ? " channel " : " channels ") + what;
}

/* Why the run ends once every channel has ended: the audio, or the
 * channels the service closed before the end of theirs. */
std::string ending_text() {
  std::string early;
  int listed = 0, more = 0;
  bool any_done = false;
  char item[96];
  for (int c = 0; c < SVC_MAX_CHANNELS; c++) {
    const ChannelEnd e = channel_end(c);
    any_done = any_done || e == CHANNEL_DONE;
    if (e != CHANNEL_EARLY) continue;
    if (listed == 3) {
      more++;
      continue;
    }
    snprintf(item, sizeof item, "%schannel %d closed by the service at %.2f s of its audio", listed ? ", " : "", c,
             closed_at_s(c));
    early += item;
    listed++;
  }
  if (more > 0) early += ", and " + std::to_string(more) + (more == 1 ? " more channel" : " more channels") + " closed early";
  if (early.empty()) return "end of the simulated audio";
  return any_done ? "end of the simulated audio; " + early : early;
}

/* Ends the run: in console mode a line on the service's standard input (as
 * an operator ends it), a detached service its stop request. Never a signal:
 * it would set the exit status over a stop signal the service has taken
 * but not yet read. Nothing when the run has already ended. */
void stop_service(RunEnd end, const std::string& why) {
  pthread_mutex_lock(&g_end_lock);
  const bool first = g_end.load() == END_NONE;
  if (first) {
    g_end.store(end);
    g_end_why = why;
    if (end == END_TIME_LIMIT) g_opens->time_limit.store(1);
    report_write("\nkelvrad-sim: " + why + ": stopping the service.\n");
  }
  pthread_mutex_unlock(&g_end_lock);
  if (!first) return;
  if (!g_daemon && g_stop_fd >= 0 && write(g_stop_fd, "\n", 1) == 1) return;
  svc_stop_requested.store(1);
}

void* controller(void*) {
  const int64_t start = sim_now_us();
  const SimConfig& cfg = g_sim->cfg;
  const double cap_s = cfg.realtime ? cfg.seconds + 15.0 : 3600.0;
  for (;;) {
    struct timespec ts = {0, 20 * 1000 * 1000};
    nanosleep(&ts, nullptr);
    /* A service that is stopping by itself (a signal, a typed line, its
     * supervision) ends the run: the report says so. */
    if (g_end.load() != END_NONE || svc_stop_requested.load() || svc_shutdown.load()) return nullptr;
    if (cfg.seconds <= 0) continue;
    /* A slow device open is waited for, within the time limit. */
    const bool opening = opens_under_way();
    if (!opening && g_sim->opened_count.load() == 0 && sim_now_us() - start > 3000000)
      return stop_service(END_NO_OPEN, kNoDeviceOpened), nullptr;
    if (!opening && sim_all_done(g_sim, g_expected)) return stop_service(END_AUDIO, ending_text()), nullptr;
    if ((sim_now_us() - start) / 1e6 > cap_s) return stop_service(END_TIME_LIMIT, "time limit reached"), nullptr;
  }
}

/* The channel a device path names, -1 when none. */
int channel_of_device(const char* path) {
  const char* digits = path + strlen(path);
  while (digits > path && digits[-1] >= '0' && digits[-1] <= '9') digits--;
  const long c = *digits ? strtol(digits, nullptr, 10) : -1;
  return c >= 0 && c < SVC_MAX_CHANNELS ? static_cast<int>(c) : -1;
}

/* Starts the controller in this process unless it was started here
 * already: 0, or the error of a start that failed. Only one start is tried
 * in a process: without its controller nothing would end the run (neither
 * the end of the audio nor the time limit), so a failure ends the run, and
 * the device opens that follow do not try again. */
int ensure_controller() {
  int e = 0;
  pthread_mutex_lock(&g_controller_lock);
  if (g_controller_pid.load() != getpid()) {
    g_controller_pid.store(getpid());
    pthread_t t;
    e = pthread_create(&t, nullptr, controller, nullptr);
    if (e == 0) pthread_detach(t);
  }
  pthread_mutex_unlock(&g_controller_lock);
  return e;
}

std::string controller_failed_text(int e) {
  return std::string("the controller could not be started (") + strerror(e) + ")";
}

/* The controller runs in the process that opens the devices, which after
 * detaching is the daemon, not the process that started; it starts before
 * the first open, so its time limit holds while that open is under way. */
int open_and_watch(void* user, const char* path, int flags) {
  /* The stop is a request the service reads later: no lock of the service
   * is taken here, inside its channel thread. */
  if (const int e = ensure_controller()) stop_service(END_NO_CONTROLLER, controller_failed_text(e));
  const int c = channel_of_device(path);
  if (c >= 0) g_opening[c].store(1);
  g_opens->begun.fetch_add(1);
  int fd = sim_device_open(user, path, flags);
  if (c >= 0) {
    if (fd >= 0) g_channel_fd[c].store(fd);
    g_opening[c].store(0);
  }
  if (fd >= 0) g_opens->succeeded.fetch_add(1);
  g_opens->returned.fetch_add(1);
  return fd;
}

/* Notes how the service closed a channel's device (before the module sees
 * the close, so a closed channel always has its note). */
int close_and_note(void* user, int fd) {
  for (int c = 0; c < SVC_MAX_CHANNELS; c++) {
    if (g_channel_fd[c].load() != fd) continue;
    g_closed_stopping[c].store(svc_shutdown.load());
    g_closed_at[c].store(g_sim->channels[c].consumed);
    g_channel_fd[c].store(-1);
  }
  return g_sim->ops.close(user, fd);
}

/* A service started with --daemon whose parent, or which itself, is
 * process 1 does not detach: it runs its channels in the process that
 * started, on the terminal, but tells only the log. */
bool undetached_daemon() { return g_daemon && g_controller_pid.load() == g_started_as; }

/* The system log, and once the service has detached (its standard output
 * no longer the report's) or runs undetached as a daemon the report too:
 * nobody else sees why such a service stopped. */
bool same_file(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
void log_write(int priority, const char* text) {
  svc_syslog_ops.write(priority, text);
  if (g_report_fd < 0 || (same_file(1, g_report_fd) && !undetached_daemon())) return;
  std::string line = std::string("kelvrad-sim: the service logged: ") + text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  line += '\n';
  report_write(line);
}
const SvcLogOps g_log_ops = {svc_syslog_ops.open, log_write, svc_syslog_ops.close};

/* The WAV inputs, by option: `path` is null without it. */
struct WavInputRef {
  const char* option;
  const char* path;
  SimWavInput* in;
};
std::array<WavInputRef, 2> wav_inputs() {
  return {{{"--rin-wav", g_sim->cfg.rin_wav, &g_sim->rin_file}, {"--sin-wav", g_sim->cfg.sin_wav, &g_sim->sin_file}}};
}

/* Whether standard input (here `stdin_fd`) is a WAV input (`--rin-wav
 * /dev/stdin`): it then carries the samples, read as the run goes, and no
 * typed lines. */
bool is_wav_input(int stdin_fd) {
  for (const WavInputRef& in : wav_inputs())
    for (const int fd : {in.in->fd, in.in->source})
      if (fd >= 0 && same_file(stdin_fd, fd)) return true;
  return false;
}

/* Whether a claimed recording is the same file as a WAV input, by any name
 * (a link, "..", /dev/stdin): it would overwrite what the run plays. Says
 * so for the first. A pipe's spool is the run's own, never a recording. */
bool recording_is_an_input(const char* prefix) {
  for (const SimChannel& ch : g_sim->channels) {
    const int claim = ch.wav.claim.load();
    for (const WavInputRef& in : wav_inputs()) {
      if (claim < 0 || in.in->fd < 0 || in.in->source >= 0 || !same_file(claim, in.in->fd)) continue;
      fprintf(stderr, "kelvrad-sim: --wav %s: '%s' is the %s input: a recording would overwrite it\n", prefix,
              ch.wav.path, in.option);
      return true;
    }
  }
  return false;
}

/* Typed lines reach the service's console; the end of standard input does
 * not end the run. */
struct Forward {
  int from, to;
};
void* forward_stdin(void* arg) {
  Forward* f = static_cast<Forward*>(arg);
  char buf[256];
  for (;;) {
    ssize_t n = read(f->from, buf, sizeof buf);
    if (n <= 0) break;
    if (write(f->to, buf, static_cast<size_t>(n)) < 0) break;
  }
  return nullptr;
}

/* A WAV input, with what it holds when that is less than the run or its
 * header does not say: a file cut short, or one that ends before the audio
 * does, is followed by silence. A pipe's length shows only as the run
 * reads it. */
void print_wav_input(FILE* out, const char* role, const char* path, const SimWavInput& in, const SimConfig& cfg) {
  const int64_t run = cfg.seconds > 0 ? static_cast<int64_t>(cfg.seconds * 8000.0) : -1;
  const bool piped = in.source >= 0;
  /* The most it plays; -1 when not known before the run. */
  const int64_t held = piped ? in.declared : in.held.load();
  const bool short_of_run = run < 0 || held < 0 || held < run;
  fprintf(out, "%s: %s", role, path);
  if (piped && in.declared < 0)
    fprintf(out, " (its length is open: it is read as the run goes, and its header leaves the size open, as a "
                 "streaming recorder writes it");
  else if (piped)
    fprintf(out, " (its length is open: it is read as the run goes, up to the %lld samples its header declares",
            static_cast<long long>(in.declared));
  else if (in.declared < 0)
    fprintf(out, " (its header leaves the size open, as a streaming recorder writes it: it holds %lld samples",
            static_cast<long long>(held));
  else if (held < in.declared)
    fprintf(out, " (cut short: it holds %lld of the %lld samples its header declares", static_cast<long long>(held),
            static_cast<long long>(in.declared));
  else if (short_of_run)
    fprintf(out, " (%lld samples", static_cast<long long>(held));
  else
    return;
  if (!short_of_run) {
    fprintf(out, ")");
    return;
  }
  if (held >= 0)
    fprintf(out, ", %.3f s; silence after them", static_cast<double>(held) / 8000.0);
  else
    fprintf(out, "; silence after its end");
  fprintf(out, "%s)", run < 0 ? "" : " to the end of the audio");
}

void print_settings(FILE* out, const SimConfig& cfg) {
  if (cfg.seconds > 0)
    fprintf(out, "kelvrad-sim: %g s of audio per channel", cfg.seconds);
  else
    fprintf(out, "kelvrad-sim: audio until stopped");
  fprintf(out, ", %s pace, %d sample pairs per read, seed %u\n", cfg.realtime ? "real-time" : "fast",
          cfg.read_pairs, cfg.seed);
  if (cfg.rin_wav)
    print_wav_input(out, "  far end", cfg.rin_wav, g_sim->rin_file, cfg);
  else if (cfg.tone)
    fprintf(out, "  far end: 2100 Hz tone with phase reversals at -12 dBFS");
  else
    fprintf(out, "  far end: speech-like bursts at %g dBFS", cfg.far_db);
  fprintf(out, "; echo: ERL %g dB, delay %g ms, decay %g ms; line noise %g dBFS", cfg.erl_db, cfg.delay_ms,
          cfg.decay_ms, cfg.noise_db);
  if (cfg.sin_wav)
    print_wav_input(out, "; near end", cfg.sin_wav, g_sim->sin_file, cfg);
  else if (cfg.double_talk)
    fprintf(out, "; near-end speech bursts");
  fprintf(out, "\n");
  flush_output(out);
}

/* The settings a channel received, in the words of the configuration file. */
void settings_text(const SimChannel* ch, char* text, size_t size) {
  const unsigned long shown[] = {KELVRA_IOC_TAIL_LENGTH, KELVRA_IOC_DEFAULT_ERL, KELVRA_IOC_ANR_ENABLE,
                                 KELVRA_IOC_ANR_RATIO, KELVRA_IOC_ANR_SEGREGATION};
  for (unsigned long r : shown) {
    if ((ch->setting_seen >> sim_setting_index(r) & 1u) == 0) {
      snprintf(text, size, "settings not received");
      return;
    }
  }
  auto value = [ch](unsigned long r) { return static_cast<int>(ch->setting[sim_setting_index(r)]); };
  snprintf(text, size, "taillength=%d defaulterl=%d anr=%s anrratio=%d anrsegregation=%d",
           value(KELVRA_IOC_TAIL_LENGTH), value(KELVRA_IOC_DEFAULT_ERL), value(KELVRA_IOC_ANR_ENABLE) ? "yes" : "no",
           value(KELVRA_IOC_ANR_RATIO), value(KELVRA_IOC_ANR_SEGREGATION));
}

/* The channels that failed the run. */
struct Outcome {
  int not_started, early, not_stopped, cut_short;
};

/* The report of the channels: for each, its audio with every block
 * accounted for (read, lost to an overrun, or never delivered because the
 * channel stopped), how it ended when that was not the end of its audio,
 * and its echo figures. */
Outcome report(FILE* out, const SimConfig& cfg) {
  fprintf(out, "\nkelvrad-sim: %s pace, ERL %g dB, echo delay %g ms\n", cfg.realtime ? "real-time" : "fast",
          cfg.erl_db, cfg.delay_ms);
  Outcome o = {0, 0, 0, 0};
  for (int c = 0; c < SVC_MAX_CHANNELS; c++) {
    const SimChannel* ch = &g_sim->channels[c];
    const ChannelEnd end = channel_end(c);
    if (end == CHANNEL_NOT_STARTED && c >= g_expected) continue;
    fprintf(out, "  channel %d (%s%d, channel=%d in the configuration): ", c, SVC_DEVICE_BASE, c, c + 1);
    if (end == CHANNEL_NOT_STARTED) {
      fprintf(out, "did not start (%s)\n", g_opening[c].load() ? "its device open had not returned"
                                                                : "the service's messages above say why");
      o.not_started++;
      continue;
    }
    char settings[160], run[200], half[200];
    settings_text(ch, settings, sizeof settings);
    const SimEchoFigure whole = sim_echo_figure(ch, 0);
    const SimEchoFigure last = sim_echo_figure(ch, sim_answered_samples(ch) / 2);
    sim_echo_text(&whole, run, sizeof run);
    sim_echo_text(&last, half, sizeof half);
    fprintf(out, "%s\n    %.2f s of audio, %llu reads, overruns %llu", settings,
            static_cast<double>(ch->consumed) / 8000.0, static_cast<unsigned long long>(ch->reads),
            static_cast<unsigned long long>(ch->overruns));
    const int64_t dropped = static_cast<int64_t>(ch->overruns) * cfg.read_pairs;
    const int64_t missing = ch->target >= 0 ? ch->target - ch->consumed - dropped : 0;
    if (end != CHANNEL_DONE && missing > 0)
      fprintf(out, ", %lld blocks never delivered (%.2f s)",
              static_cast<long long>((missing + cfg.read_pairs - 1) / cfg.read_pairs),
              static_cast<double>(missing) / 8000.0);
    fprintf(out, "%s\n", ch->write_errors + ch->short_writes ? " (write faults)" : "");
    if (end == CHANNEL_EARLY) {
      fprintf(out, "    stopped early: closed by the service at %.2f s of its audio\n", closed_at_s(c));
      o.early++;
    } else if (end == CHANNEL_OPEN) {
      fprintf(out, "    did not stop: the service's channel thread did not land\n");
      o.not_stopped++;
    } else if (end == CHANNEL_WITH_SERVICE && ch->target >= 0) {
      fprintf(out, "    stopped with the service at %.2f s of its audio", closed_at_s(c));
      /* Not the service's doing (a signal, a typed line, its supervision):
       * audio the simulator itself kept from the channel fails the run. */
      if (g_end.load() != END_SERVICE && missing > 0) {
        fprintf(out, ", which the simulator stopped (%s)", g_end_why.c_str());
        o.cut_short++;
      }
      fprintf(out, "\n");
    }
    fprintf(out,
            "    echo reduction over the run: %s\n"
            "    echo reduction over its last half: %s\n",
            run, half);
  }
  flush_output(out);
  return o;
}

/* The run's directory and what the service may leave in it; fixed before
 * any thread starts, so the hang-up handler reads them safely. */
char g_run_dir[PATH_MAX];
char g_pid_file[PATH_MAX + 16];
char g_diag_dir[PATH_MAX + 16];

/* Removes what is left of the run's directory when nothing is in it. */
void tidy_run_dir() {
  unlink(g_pid_file);
  rmdir(g_diag_dir);
  rmdir(g_run_dir);
}

/* SIGHUP and SIGPIPE wait while the WAV files change hands (claimed, or
 * handed to a detached service), so a run they end finds no file half
 * taken. */
void block_ending_signals(sigset_t* old) {
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGPIPE);
  sigaddset(&ending, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ending, old);
}

/* Set in the process that started a detached service once it has forked:
 * the WAV files it claimed are the daemon's to write or remove. */
std::atomic<int> g_wav_handed_over{0};
sigset_t g_fork_mask;
void fork_prepare() { block_ending_signals(&g_fork_mask); }
void fork_parent() {
  g_wav_handed_over.store(1);
  /* A hang-up ends this process by the signal alone: the pid file and the
   * recordings are the daemon's, which ignores hang-ups in a session of its
   * own. */
  signal(SIGHUP, SIG_DFL);
  pthread_sigmask(SIG_SETMASK, &g_fork_mask, nullptr);
}
void fork_child() { pthread_sigmask(SIG_SETMASK, &g_fork_mask, nullptr); }

/* The service handles neither SIGHUP nor SIGPIPE, so a closed terminal or
 * a reader gone from the output (`| head`) would end the run without its
 * cleanup: the WAV files stop being written and are settled (a file that
 * could not be written whole is removed and named on the standard error the
 * simulator started with: the output may be what went away), the run's
 * directory goes, then the run ends by the signal as before. The same holds
 * for a service started with --daemon that does not detach (its parent, or
 * itself, is process 1). Process 1 of a pid namespace is not ended by a
 * signal it sends itself, whose default action its kernel drops: it ends
 * with the status a shell gives that signal. */
void on_ending_signal(int signo) {
  if (g_sim && !g_wav_handed_over.load()) sim_wav_settle(g_sim, g_error_fd);
  tidy_run_dir();
  if (getpid() == 1) _exit(128 + signo);
  raise(signo);
}

/* Memory ran out: operator new found none. The run cannot go on, and an
 * abort would tell nothing and leave its directory: one line on the
 * standard error the simulator started with, what a hang-up tidies tidied,
 * and status 1. Nothing here allocates. */
void on_out_of_memory() {
  static const char line[] = "kelvrad-sim: out of memory: ending with status 1\n";
  svc_write_all(g_error_fd, line, sizeof line - 1);
  if (g_sim) sim_wav_settle(g_sim, g_error_fd);
  tidy_run_dir();
  _exit(1);
}

/* Names each WAV input that did not play as far as the run played it (a
 * read error, no room for the copy of a pipe, a pipe whose reader could not
 * be made or that had not delivered samples when a channel played them, a
 * file cut short during the run): silence took the place of its samples
 * from there. False when there is one. A pipe that ended before the samples
 * its header declares is named as the settings line names such a file; it
 * fails nothing. */
bool wav_inputs_read(FILE* out) {
  const int64_t run = g_sim->cfg.seconds > 0 ? static_cast<int64_t>(g_sim->cfg.seconds * 8000.0) : -1;
  bool ok = true;
  for (const WavInputRef& in : wav_inputs()) {
    if (!in.path) continue;
    const SimInputEnd e = sim_input_end(in.in);
    const double at = static_cast<double>(e.failed_at) / 8000.0;
    switch (e.fault) {
      case SIM_INPUT_WHOLE:
        break;
      case SIM_INPUT_READ_FAILED:
        fprintf(out, "kelvrad-sim: %s %s could not be read past %.2f s of its audio (%s): silence in its place\n",
                in.option, in.path, at, strerror(e.error));
        break;
      case SIM_INPUT_NO_READER:
        fprintf(out,
                "kelvrad-sim: %s %s could not be read past %.2f s of its audio (no thread to read it: %s): silence "
                "in its place\n",
                in.option, in.path, at, strerror(e.error));
        break;
      case SIM_INPUT_LATE:
        fprintf(out,
                "kelvrad-sim: %s %s did not keep up with the run from %.2f s of its audio: silence in place of what "
                "had not come\n",
                in.option, in.path, at);
        break;
      case SIM_INPUT_CUT:
        fprintf(out, "kelvrad-sim: %s %s was cut short during the run: it ended at %.2f s of its audio, silence in "
                     "its place\n",
                in.option, in.path, at);
        break;
    }
    ok = ok && e.fault == SIM_INPUT_WHOLE;
    if (e.given < 0 || e.given >= in.in->declared || e.fault == SIM_INPUT_READ_FAILED) continue;
    fprintf(out, "kelvrad-sim: %s %s was cut short: it held %lld of the %lld samples its header declares", in.option,
            in.path, static_cast<long long>(e.given), static_cast<long long>(in.in->declared));
    if (run < 0 || e.given < run)
      fprintf(out, ", %.3f s; silence after them to the end of the audio", static_cast<double>(e.given) / 8000.0);
    fprintf(out, "\n");
  }
  return ok;
}

/* Descriptors 0 to 2 that are closed are opened on the null device, so no
 * descriptor opened later takes their place (the report's copy of standard
 * output would become the service's standard input). A closed standard
 * output loses the report as a failed write does, and fails the run so. */
void open_missing_standard_fds() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == 1) note_output_error(EBADF);
    const int n = open("/dev/null", O_RDWR);
    if (n >= 0 && n != fd) {
      dup2(n, fd);
      close(n);
    }
  }
}

/* Completes the WAV output of every channel that ran, each file named;
 * false when one could not be written whole (nothing of it is left). */
bool write_wav_output(FILE* out) {
  if (!g_sim->cfg.wav_prefix) return true;
  bool ok = true;
  for (int c = 0; c < SVC_MAX_CHANNELS; c++) {
    if (!g_sim->channels[c].opened.load()) continue;
    char path[PATH_MAX + 32];
    if (sim_wav_finish(g_sim, c, path, sizeof path)) {
      fprintf(out, "kelvrad-sim: wrote %s (Rin, Sin, Sout of channel %d, %.2f s)\n", path, c,
              static_cast<double>(g_sim->channels[c].wav.frames) / 8000.0);
    } else {
      fprintf(out, "kelvrad-sim: could not write %s (%s)\n", path, strerror(errno));
      ok = false;
    }
  }
  flush_output(out);
  return ok;
}

/* The last steps of a run in the process that started it: its directory
 * and the claims it did not use go, and a report that could not be written
 * fails the run. The status to end with. */
int end_run(int rc) {
  tidy_run_dir();
  sim_wav_release(g_sim);
  /* The service's own messages went to standard output too. */
  flush_output(stdout);
  if (const int e = g_output_error.load()) {
    dprintf(g_error_fd, "kelvrad-sim: the report could not be written to standard output (%s)\n", strerror(e));
    if (rc == 0) rc = 1;
  }
  return rc;
}

/* A relative path taken from the directory the simulator started in: a
 * detached service works in "/". */
std::string from_start_dir(const char* path) {
  char cwd[PATH_MAX];
  if (path[0] == '/' || !getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

/* Where the WAV output goes: its directory must take new files. */
bool wav_prefix_usable(const char* prefix) {
  std::string dir = prefix;
  const size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  struct stat st;
  const char* why = nullptr;
  if (stat(dir.c_str(), &st) != 0)
    why = strerror(errno);
  else if (!S_ISDIR(st.st_mode))
    why = strerror(ENOTDIR);
  else if (access(dir.c_str(), W_OK | X_OK) != 0)
    why = strerror(errno);
  if (!why) return true;
  fprintf(stderr, "kelvrad-sim: --wav %s: cannot write files in '%s' (%s)\n", prefix, dir.c_str(), why);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(on_out_of_memory);
  open_missing_standard_fds();
  svc_block_signals();
  /* A write past a file-size limit fails with EFBIG (the --wav file is then
   * named and removed) rather than killing the run. */
  signal(SIGXFSZ, SIG_IGN);
  SimConfig cfg;
  sim_default_config(&cfg);
  int i = 1;
  /* Options with a number: the value, its range and where it goes. */
  const struct {
    const char* name;
    double lo, hi;
    double* value;
  } numbers[] = {{"--seconds", 0, 86400, &cfg.seconds}, {"--erl", 0, 60, &cfg.erl_db},
                 {"--delay-ms", 0, 500, &cfg.delay_ms},  {"--decay-ms", 0, 100, &cfg.decay_ms},
                 {"--far-db", -90, 0, &cfg.far_db},      {"--noise-db", -120, 0, &cfg.noise_db}};
  const char* fault_text[SIM_MAX_FAULTS] = {}; /* each fault as given, for messages */
  for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    bool known = false, ok = true;
    for (const auto& n : numbers) {
      if (strcmp(a, n.name) != 0) continue;
      known = true;
      ok = number_in(a, v, n.lo, n.hi, n.value);
      i++;
    }
    unsigned long long u = 0;
    if (known) {
    } else if (strcmp(a, "--read-pairs") == 0) {
      ok = whole_in(a, v, 1, SVC_MAX_PAIRS, &u);
      cfg.read_pairs = static_cast<int>(u);
      i++;
    } else if (strcmp(a, "--seed") == 0) {
      ok = whole_in(a, v, 0, 4294967295ull, &u);
      cfg.seed = static_cast<uint32_t>(u);
      i++;
    } else if (strcmp(a, "--fast") == 0) {
      cfg.realtime = 0;
    } else if (strcmp(a, "--double-talk") == 0) {
      cfg.double_talk = 1;
    } else if (strcmp(a, "--tone") == 0) {
      cfg.tone = 1;
    } else if (strcmp(a, "--daemon") == 0) {
      g_daemon = true;
    } else if ((strcmp(a, "--rin-wav") == 0 || strcmp(a, "--sin-wav") == 0 || strcmp(a, "--wav") == 0 ||
                strcmp(a, "--fault") == 0) &&
               (!v || strcmp(v, "--") == 0)) {
      fprintf(stderr, "kelvrad-sim: %s needs a value (%s)\n", a,
              strcmp(a, "--fault") == 0 ? "C:N:KIND[:ARG]" : strcmp(a, "--wav") == 0 ? "a prefix" : "a file name");
      ok = false;
    } else if (strcmp(a, "--rin-wav") == 0) {
      cfg.rin_wav = argv[++i];
    } else if (strcmp(a, "--sin-wav") == 0) {
      cfg.sin_wav = argv[++i];
    } else if (strcmp(a, "--wav") == 0) {
      cfg.wav_prefix = argv[++i];
    } else if (strcmp(a, "--fault") == 0) {
      i++;
      SimFault f{};
      const SimFaultParse r = sim_parse_fault(v, &f);
      if (r == SIM_FAULT_PARSE_UNKNOWN_KIND) {
        const char* kind = strchr(strchr(v, ':') + 1, ':') + 1;
        fprintf(stderr, "kelvrad-sim: unknown fault kind '%.*s' in '%s' (kinds: %s)\n",
                static_cast<int>(strcspn(kind, ":")), kind, v, sim_fault_kind_names);
        ok = false;
      } else if (r != SIM_FAULT_PARSE_OK) {
        fprintf(stderr,
                "kelvrad-sim: --fault needs C:N:KIND[:ARG] (channel C 0 to 15, step N and ARG from 0), not '%s'\n", v);
        ok = false;
      } else if (f.at == 0 && f.kind != SIM_FAULT_STALL && f.kind != SIM_FAULT_OPEN_FAIL) {
        /* It would never act. */
        fprintf(stderr,
                "kelvrad-sim: --fault %s: reads and writes count from 1 (at 0 only stall, on the device open, and "
                "open-fail act), so N goes from 1\n",
                v);
        ok = false;
      } else if (cfg.fault_count >= SIM_MAX_FAULTS) {
        fprintf(stderr, "kelvrad-sim: at most %d faults\n", SIM_MAX_FAULTS);
        ok = false;
      } else {
        fault_text[cfg.fault_count] = v;
        cfg.faults[cfg.fault_count++] = f;
      }
    } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      usage(stdout);
      return 0;
    } else {
      fprintf(stderr, "kelvrad-sim: bad option '%s'\n", a);
      usage(stderr);
      return 2;
    }
    if (!ok) return 2;
  }

  /* Options that would silently override one another are refused. */
  const struct {
    bool both;
    const char* text;
  } clashes[] = {{cfg.tone && cfg.rin_wav, "--tone and --rin-wav both give the far end"},
                 {cfg.double_talk && cfg.sin_wav, "--double-talk and --sin-wav both give the near end"}};
  for (const auto& c : clashes) {
    if (!c.both) continue;
    fprintf(stderr, "kelvrad-sim: %s: give one of them\n", c.text);
    return 2;
  }
  /* A short read cannot carry more than a read holds. */
  for (int f = 0; f < cfg.fault_count; f++) {
    if (cfg.faults[f].kind != SIM_FAULT_SHORT_READ || cfg.faults[f].arg <= 4 * cfg.read_pairs) continue;
    fprintf(stderr,
            "kelvrad-sim: --fault %d:%d:short-read:%d: a read holds %d bytes (%d sample pairs, --read-pairs), so "
            "ARG goes from 0 to %d\n",
            cfg.faults[f].channel, cfg.faults[f].at, cfg.faults[f].arg, 4 * cfg.read_pairs, cfg.read_pairs,
            4 * cfg.read_pairs);
    return 2;
  }

  /* Inputs and outputs are checked before anything starts. */
  g_sim = new SimModule();
  if (!sim_init(g_sim, &cfg)) {
    fprintf(stderr, "kelvrad-sim: cannot read %s (a 16-bit mono 8 kHz PCM WAV with samples is needed)\n",
            g_sim->error);
    return 2;
  }
  if (cfg.wav_prefix && !wav_prefix_usable(cfg.wav_prefix)) return 2;
  static std::string wav_prefix;
  if (cfg.wav_prefix) {
    wav_prefix = from_start_dir(cfg.wav_prefix);
    g_sim->cfg.wav_prefix = wav_prefix.c_str();
  }

  /* The service sees "kelvrad", "-x" unless it is to detach, and what came
   * after "--". */
  const int given = i < argc ? argc - i - 1 : 0;
  int svc_argc = 1 + (g_daemon ? 0 : 1) + given;
  char** svc_argv = static_cast<char**>(calloc(static_cast<size_t>(svc_argc) + 1, sizeof(char*)));
  if (!svc_argv) on_out_of_memory();
  char name[] = "kelvrad";
  char console[] = "-x";
  int k = 0;
  svc_argv[k++] = name;
  if (!g_daemon) svc_argv[k++] = console;
  for (int j = 0; j < given; j++) svc_argv[k++] = argv[i + 1 + j];
  /* The channels the service will run, read as the service reads them. */
  SvcOptions svc_opt;
  bool channels_run = false;
  if (svc_parse_options(svc_argc, svc_argv, &svc_opt) == SVC_OPTIONS_RUN) {
    g_expected = svc_opt.channel_count;
    if (g_daemon && !svc_opt.daemon) {
      fprintf(stderr, "kelvrad-sim: --daemon runs the service detached: the service's -x (console mode) cannot go "
                      "with it\n");
      free(svc_argv);
      return 2;
    }
    /* A fault on a channel the service does not run would never act. */
    for (int f = 0; f < cfg.fault_count; f++) {
      if (cfg.faults[f].channel < g_expected) continue;
      const std::string runs = g_expected == 1 ? "channel 0" : "channels 0 to " + std::to_string(g_expected - 1);
      fprintf(stderr, "kelvrad-sim: --fault %s: channel %d does not run (-c %d runs %s)\n", fault_text[f],
              cfg.faults[f].channel, g_expected, runs.c_str());
      free(svc_argv);
      return 2;
    }
    channels_run = true;
  }

  g_ops = g_sim->ops;
  g_ops.open = open_and_watch;
  g_ops.close = close_and_note;
  for (int c = 0; c < SVC_MAX_CHANNELS; c++) {
    g_channel_fd[c].store(-1);
    g_opening[c].store(0);
    g_closed_at[c].store(-1);
    g_closed_stopping[c].store(0);
  }

  /* The pid file and the diagnostic files of this run stay in a directory
   * of its own. */
  const char* tmp = getenv("TMPDIR");
  snprintf(g_run_dir, sizeof g_run_dir, "%s/kelvrad-sim-XXXXXX", from_start_dir(tmp && *tmp ? tmp : "/tmp").c_str());
  if (!mkdtemp(g_run_dir)) {
    fprintf(stderr, "kelvrad-sim: cannot make a directory for the run in %s (%s)\n", tmp && *tmp ? tmp : "/tmp",
            strerror(errno));
    free(svc_argv);
    return 2;
  }
  snprintf(g_pid_file, sizeof g_pid_file, "%s/kelvrad.pid", g_run_dir);
  snprintf(g_diag_dir, sizeof g_diag_dir, "%s/halvane", g_run_dir);
  struct sigaction ending = {};
  ending.sa_handler = on_ending_signal;
  ending.sa_flags = SA_RESETHAND;
  sigaction(SIGPIPE, &ending, nullptr);
  /* Also with --daemon: until the service forks, and throughout when it
   * does not (see fork_parent for the process that started a daemon). */
  sigaction(SIGHUP, &ending, nullptr);
  /* Each file the run will write is claimed before the service starts: a
   * recording another run is writing is neither truncated nor taken. */
  if (channels_run && cfg.wav_prefix) {
    sigset_t mask;
    block_ending_signals(&mask);
    int c = 0;
    const int e = sim_wav_claim(g_sim, g_expected, &c);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    if (e != 0) {
      const char* file = g_sim->channels[c].wav.path;
      if (e == EWOULDBLOCK)
        fprintf(stderr, "kelvrad-sim: --wav %s: another run is writing '%s'\n", cfg.wav_prefix, file);
      else
        fprintf(stderr, "kelvrad-sim: --wav %s: cannot write '%s' (%s)\n", cfg.wav_prefix, file, strerror(e));
      tidy_run_dir();
      free(svc_argv);
      return 2;
    }
  }
  /* Before any recording truncates its file. */
  if (channels_run && cfg.wav_prefix && recording_is_an_input(cfg.wav_prefix)) {
    sim_wav_release(g_sim);
    tidy_run_dir();
    free(svc_argv);
    return 2;
  }
  if (g_daemon) pthread_atfork(fork_prepare, fork_parent, fork_child);
  SvcSetup setup = svc_default_setup();
  setup.dev = &g_ops;
  setup.log = &g_log_ops;
  setup.paths.pid_file = g_pid_file;
  setup.paths.diag_dir = g_diag_dir;
  /* Typed lines reach the service (see forward_stdin); without a terminal
   * nobody types, and the run ends with its audio. */
  setup.no_enter_prompt = isatty(0) ? 0 : 1;

  print_settings(stdout, g_sim->cfg);
  g_report_fd = dup(1);
  /* A detached service's standard error leaves the terminal; its report's
   * trouble is still told there. */
  g_error_fd = dup(2);
  if (g_error_fd < 0) g_error_fd = 2;
  /* Before any thread of ours starts: the controller reads the counts from
   * its first look on. */
  static Opens unshared;
  void* shared = mmap(nullptr, sizeof(Opens), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  g_opens = shared != MAP_FAILED ? new (shared) Opens() : &unshared;
  int pipe_fds[2];
  static Forward fwd;
  /* Detached, the service forks before it opens the devices: no thread of
   * ours may run across that fork (a lock one holds would stay locked in the
   * daemon). The daemon's console is /dev/null, so nothing is forwarded, and
   * its controller starts as it begins to open the devices. */
  if (!g_daemon && pipe(pipe_fds) == 0) {
    fwd.from = dup(0);
    fwd.to = pipe_fds[1];
    g_stop_fd = pipe_fds[1];
    dup2(pipe_fds[0], 0);
    close(pipe_fds[0]);
    pthread_t t;
    if (fwd.from >= 0 && !is_wav_input(fwd.from)) {
      const int e = pthread_create(&t, nullptr, forward_stdin, &fwd);
      if (e == 0) {
        pthread_detach(t);
      } else {
        /* The run still ends with its audio, at its time limit or by a
         * signal; nobody is asked to press enter. */
        printf("kelvrad-sim: the thread that forwards standard input could not be started (%s): typed lines do "
               "not reach the service\n",
               strerror(e));
        flush_output(stdout);
        setup.no_enter_prompt = 1;
      }
    }
  }

  /* Without its controller nothing would end a console run: it ends here,
   * before the service starts. */
  if (!g_daemon) {
    if (const int e = ensure_controller()) {
      printf("kelvrad-sim: ending with status 1: %s\n", controller_failed_text(e).c_str());
      free(svc_argv);
      return end_run(1);
    }
  }

  const pid_t started_as = g_started_as = getpid();
  g_start_us = sim_now_us();
  int rc = svc_main(svc_argc, svc_argv, &setup);
  free(svc_argv);

  /* A service that did not detach (its parent, or itself, is process 1)
   * has run its whole course here: its report follows as a console run's
   * does. */
  const bool detached = g_daemon && getpid() != started_as;
  if (g_daemon && getpid() == started_as && !undetached_daemon()) {
    /* The process that started: the service goes on in the background, in
     * the run's directory, whatever becomes of this output. */
    signal(SIGPIPE, SIG_IGN);
    if (rc == 0)
      printf("kelvrad-sim: the service runs detached (pid file %s); its report follows when the run ends\n",
             g_pid_file);
    else
      tidy_run_dir(); /* the service did not start: nothing of it is left */
    /* Before a fork (options, configuration) the claims are still ours. */
    if (!g_wav_handed_over.load()) sim_wav_release(g_sim);
    /* No device opened, or the time limit stopped the start: the service
     * said so, the last line is ours. */
    std::string why;
    if (rc != 0 && no_device_opened()) why = kNoDeviceOpened;
    if (rc != 0 && g_opens->time_limit.load())
      why += std::string(why.empty() ? "" : ", ") + "the time limit was reached";
    if (!why.empty()) printf("kelvrad-sim: ending with status %d: %s\n", rc, why.c_str());
    flush_output(stdout);
    /* The status is the start's: the service runs whatever became of this
     * line; the detached run fails when its report is lost too. */
    if (const int e = g_output_error.load())
      fprintf(stderr, "kelvrad-sim: standard output could not be written (%s)\n", strerror(e));
    _exit(rc);
  }
  /* A service that ended at its start (options, configuration) said why; a
   * detached one whose start failed, the process that started it. A console
   * run whose channels tried their devices has its report. */
  const bool ran = rc == 0 || g_sim->opened_count.load() > 0 || (!detached && g_opens->begun.load() > 0);
  pthread_mutex_lock(&g_end_lock);
  if (g_end.load() == END_NONE) g_end.store(END_SERVICE);
  pthread_mutex_unlock(&g_end_lock);
  if (ran && g_report_fd >= 0) {
    FILE* out = fdopen(g_report_fd, "w");
    if (out) {
      if (g_end.load() == END_SERVICE) {
        bool audio_left = false;
        for (int c = 0; c < SVC_MAX_CHANNELS; c++) {
          const ChannelEnd e = channel_end(c);
          audio_left = audio_left || (g_sim->cfg.seconds > 0 && e != CHANNEL_DONE && e != CHANNEL_NOT_STARTED);
        }
        fprintf(out, "\nkelvrad-sim: the service stopped after %.2f s (status %d)%s.\n",
                static_cast<double>(sim_now_us() - g_start_us) / 1e6, rc,
                audio_left ? ", before the end of the simulated audio" : "");
      }
      const Outcome o = report(out, g_sim->cfg);
      const bool wav_written = write_wav_output(out);
      const bool inputs_read = wav_inputs_read(out);
      /* What makes the simulator's status 1 where the service's was 0. */
      std::string why;
      auto add = [&why](const std::string& what) { why += (why.empty() ? ": " : ", ") + what; };
      if (o.early > 0)
        add(channels_text(o.early, o.early == 1 ? "stopped before the end of its audio"
                                                : "stopped before the end of their audio"));
      if (o.not_stopped > 0) add(channels_text(o.not_stopped, "did not stop"));
      if (o.cut_short > 0) add(channels_text(o.cut_short, "cut short by the simulator's stop"));
      if (o.not_started > 0)
        add(g_sim->opened_count.load() == 0 ? kNoDeviceOpened : channels_text(o.not_started, "did not start"));
      if (g_end.load() == END_TIME_LIMIT) add("the time limit was reached");
      if (g_end.load() == END_NO_CONTROLLER) add(g_end_why);
      if (!wav_written) add("WAV output not written whole");
      if (!inputs_read) add("WAV input not read as far as the run played it");
      if (rc != 0 && why.empty()) add("the service ended with status " + std::to_string(rc));
      if (rc == 0 && !why.empty()) rc = 1;
      if (rc != 0 || detached)
        fprintf(out, "kelvrad-sim: %s status %d%s\n", detached ? "the detached run ends with" : "ending with", rc,
                why.c_str());
      struct stat st;
      if (lstat(g_diag_dir, &st) == 0 && rmdir(g_diag_dir) != 0)
        fprintf(out, "kelvrad-sim: diagnostic files are in %s\n", g_diag_dir);
      flush_output(out);
      if (fclose(out) != 0) note_output_error(errno);
    }
  }
  return end_run(rc);
}
