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
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "service/sim_module.h"
#include "service/svc.h"

namespace {

SimModule* g_sim = nullptr;
int g_expected = SVC_MAX_CHANNELS;
bool g_daemon = false;
int g_report_fd = -1;
int g_stop_fd = -1; /* the service's standard input in console mode */
std::atomic<pid_t> g_controller_pid{0};
pthread_mutex_t g_controller_lock = PTHREAD_MUTEX_INITIALIZER;
SvcDeviceOps g_ops;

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
          "                   ARG from 0 (stall: ARG ms; short-read: ARG bytes, at most\n"
          "                   4 per sample pair of --read-pairs)\n"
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

/* A number in lo..hi, or a message and false. */
bool number_in(const char* opt, const char* text, double lo, double hi, double* out) {
  char* end = nullptr;
  errno = 0;
  double v = text ? strtod(text, &end) : 0.0;
  if (!text || end == text || *end != '\0' || errno == ERANGE || !isfinite(v) || v < lo || v > hi) {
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

/* Ends the run: in console mode a line on the service's standard input (as
 * an operator ends it), a detached service gets SIGUSR1. */
void stop_service(const char* why) {
  if (g_report_fd >= 0) {
    std::string line = std::string("\nkelvrad-sim: ") + why + ": stopping the service.\n";
    ssize_t w = write(g_report_fd, line.data(), line.size());
    (void)w;
  }
  if (!g_daemon && g_stop_fd >= 0 && write(g_stop_fd, "\n", 1) == 1) return;
  kill(getpid(), SIGUSR1);
}

void* controller(void*) {
  const int64_t start = sim_now_us();
  const SimConfig& cfg = g_sim->cfg;
  const double cap_s = cfg.realtime ? cfg.seconds + 15.0 : 3600.0;
  const char* why = nullptr;
  while (!why) {
    struct timespec ts = {0, 20 * 1000 * 1000};
    nanosleep(&ts, nullptr);
    if (cfg.seconds <= 0) continue;
    if (g_sim->opened_count.load() == 0 && sim_now_us() - start > 3000000)
      why = "no channel opened its device";
    else if (sim_all_done(g_sim, g_expected))
      why = "end of the simulated audio";
    else if ((sim_now_us() - start) / 1e6 > cap_s)
      why = "time limit reached";
  }
  stop_service(why);
  return nullptr;
}

/* The controller runs in the process that opens the devices, which after
 * detaching is the daemon, not the process that started. */
int open_and_watch(void* user, const char* path, int flags) {
  int fd = sim_device_open(user, path, flags);
  pthread_mutex_lock(&g_controller_lock);
  if (g_controller_pid.load() != getpid()) {
    pthread_t t;
    if (pthread_create(&t, nullptr, controller, nullptr) == 0) {
      pthread_detach(t);
      g_controller_pid.store(getpid());
    }
  }
  pthread_mutex_unlock(&g_controller_lock);
  return fd;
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

/* A WAV input, with what it holds when that is less than the run: a file
 * cut short, or one that ends before the audio does, is followed by
 * silence. */
void print_wav_input(FILE* out, const char* role, const char* path, const SimWavInput& in, const SimConfig& cfg) {
  const int64_t run = cfg.seconds > 0 ? static_cast<int64_t>(cfg.seconds * 8000.0) : -1;
  const int64_t held = static_cast<int64_t>(in.samples.size());
  fprintf(out, "%s: %s", role, path);
  if (held < in.declared)
    fprintf(out, " (cut short: it holds %lld of the %lld samples its header declares", static_cast<long long>(held),
            static_cast<long long>(in.declared));
  else if (run < 0 || held < run)
    fprintf(out, " (%lld samples", static_cast<long long>(held));
  else
    return;
  if (run < 0 || held < run)
    fprintf(out, ", %.3f s; silence after them%s)", static_cast<double>(held) / 8000.0,
            run < 0 ? "" : " to the end of the audio");
  else
    fprintf(out, ")");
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
  fflush(out);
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

/* The report of the channels; false when one of them never started. */
bool report(FILE* out, const SimConfig& cfg) {
  fprintf(out, "\nkelvrad-sim: %s pace, ERL %g dB, echo delay %g ms\n", cfg.realtime ? "real-time" : "fast",
          cfg.erl_db, cfg.delay_ms);
  bool all_started = true;
  for (int c = 0; c < SVC_MAX_CHANNELS; c++) {
    const SimChannel* ch = &g_sim->channels[c];
    const bool opened = ch->opened.load() != 0;
    if (!opened && c >= g_expected) continue;
    fprintf(out, "  channel %d (%s%d, channel=%d in the configuration): ", c, SVC_DEVICE_BASE, c, c + 1);
    if (!opened) {
      fprintf(out, "did not start (the service's messages above say why)\n");
      all_started = false;
      continue;
    }
    char settings[160], run[200], half[200];
    settings_text(ch, settings, sizeof settings);
    const SimEchoFigure whole = sim_echo_figure(ch, 0);
    const SimEchoFigure last = sim_echo_figure(ch, sim_answered_samples(ch) / 2);
    sim_echo_text(&whole, run, sizeof run);
    sim_echo_text(&last, half, sizeof half);
    fprintf(out,
            "%s\n"
            "    %.2f s of audio, %llu reads, overruns %llu%s\n"
            "    echo reduction over the run: %s\n"
            "    echo reduction over its last half: %s\n",
            settings, static_cast<double>(ch->consumed) / 8000.0, static_cast<unsigned long long>(ch->reads),
            static_cast<unsigned long long>(ch->overruns), ch->write_errors + ch->short_writes ? " (write faults)" : "",
            run, half);
  }
  fflush(out);
  return all_started;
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

/* The service handles neither SIGHUP nor SIGPIPE, so a closed terminal or
 * a reader gone from the output (`| head`) would end the run without its
 * cleanup: tidy up, then end by the signal as before. */
void on_ending_signal(int signo) {
  tidy_run_dir();
  raise(signo);
}

/* Descriptors 0 to 2 that are closed are opened on the null device, so no
 * descriptor opened later takes their place (the report's copy of standard
 * output would become the service's standard input). */
void open_missing_standard_fds() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int n = open("/dev/null", O_RDWR);
    if (n >= 0 && n != fd) {
      dup2(n, fd);
      close(n);
    }
  }
}

/* The WAV output of every channel that ran, each file named; false when
 * one could not be written whole (nothing of it is left). */
bool write_wav_output(FILE* out) {
  if (!g_sim->cfg.wav_prefix) return true;
  bool ok = true;
  for (int c = 0; c < SVC_MAX_CHANNELS; c++) {
    if (!g_sim->channels[c].opened.load()) continue;
    char path[PATH_MAX + 32];
    if (sim_write_channel_wav(g_sim, c, path, sizeof path)) {
      fprintf(out, "kelvrad-sim: wrote %s (Rin, Sin, Sout of channel %d, %.2f s)\n", path, c,
              static_cast<double>(g_sim->channels[c].rec_sin.size()) / 8000.0);
    } else {
      fprintf(out, "kelvrad-sim: could not write %s (%s)\n", path, strerror(errno));
      ok = false;
    }
  }
  fflush(out);
  return ok;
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
  open_missing_standard_fds();
  svc_block_signals();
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
      } else if (cfg.fault_count >= SIM_MAX_FAULTS) {
        fprintf(stderr, "kelvrad-sim: at most %d faults\n", SIM_MAX_FAULTS);
        ok = false;
      } else {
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
  /* A detached service works in "/": a relative prefix is taken from here. */
  static std::string wav_prefix;
  char cwd[PATH_MAX];
  if (cfg.wav_prefix && cfg.wav_prefix[0] != '/' && getcwd(cwd, sizeof cwd)) {
    wav_prefix = std::string(cwd) + "/" + cfg.wav_prefix;
    g_sim->cfg.wav_prefix = wav_prefix.c_str();
  }

  /* The service sees "kelvrad", "-x" unless it is to detach, and what came
   * after "--". */
  const int given = i < argc ? argc - i - 1 : 0;
  int svc_argc = 1 + (g_daemon ? 0 : 1) + given;
  char** svc_argv = static_cast<char**>(calloc(static_cast<size_t>(svc_argc) + 1, sizeof(char*)));
  char name[] = "kelvrad";
  char console[] = "-x";
  int k = 0;
  svc_argv[k++] = name;
  if (!g_daemon) svc_argv[k++] = console;
  for (int j = 0; j < given; j++) svc_argv[k++] = argv[i + 1 + j];
  /* The channels the service will run, read as the service reads them. */
  SvcOptions svc_opt;
  if (svc_parse_options(svc_argc, svc_argv, &svc_opt) == SVC_OPTIONS_RUN) g_expected = svc_opt.channel_count;

  g_ops = g_sim->ops;
  g_ops.open = open_and_watch;

  /* The pid file and the diagnostic files of this run stay in a directory
   * of its own. */
  const char* tmp = getenv("TMPDIR");
  snprintf(g_run_dir, sizeof g_run_dir, "%s/kelvrad-sim-XXXXXX", tmp && *tmp ? tmp : "/tmp");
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
  /* (A detached service ignores hang-ups.) */
  if (!g_daemon) sigaction(SIGHUP, &ending, nullptr);
  SvcSetup setup = svc_default_setup();
  setup.dev = &g_ops;
  setup.paths.pid_file = g_pid_file;
  setup.paths.diag_dir = g_diag_dir;
  /* Typed lines reach the service (see forward_stdin); without a terminal
   * nobody types, and the run ends with its audio. */
  setup.no_enter_prompt = isatty(0) ? 0 : 1;

  print_settings(stdout, g_sim->cfg);
  g_report_fd = dup(1);
  int pipe_fds[2];
  static Forward fwd;
  /* Detached, the service forks before it opens the devices: no thread of
   * ours may run across that fork (a lock one holds would stay locked in the
   * daemon). The daemon's console is /dev/null, so nothing is forwarded, and
   * its controller starts when it opens the devices. */
  if (!g_daemon && pipe(pipe_fds) == 0) {
    fwd.from = dup(0);
    fwd.to = pipe_fds[1];
    g_stop_fd = pipe_fds[1];
    dup2(pipe_fds[0], 0);
    close(pipe_fds[0]);
    pthread_t t;
    if (fwd.from >= 0 && pthread_create(&t, nullptr, forward_stdin, &fwd) == 0) pthread_detach(t);
  }

  if (!g_daemon) {
    pthread_mutex_lock(&g_controller_lock);
    pthread_t ct;
    if (pthread_create(&ct, nullptr, controller, nullptr) == 0) {
      pthread_detach(ct);
      g_controller_pid.store(getpid());
    }
    pthread_mutex_unlock(&g_controller_lock);
  }

  const pid_t started_as = getpid();
  int rc = svc_main(svc_argc, svc_argv, &setup);
  free(svc_argv);

  if (g_daemon && getpid() == started_as) {
    /* The process that started: the service goes on in the background, in
     * the run's directory, whatever becomes of this output. */
    signal(SIGPIPE, SIG_IGN);
    if (rc == 0)
      printf("kelvrad-sim: the service runs detached (pid file %s); its report follows at the end of the audio\n",
             g_pid_file);
    else
      tidy_run_dir(); /* the service did not start: nothing of it is left */
    fflush(stdout);
    _exit(rc);
  }
  /* A service that ended at its start (options, configuration) said why. */
  const bool ran = rc == 0 || g_sim->opened_count.load() > 0;
  if (ran && g_report_fd >= 0) {
    FILE* out = fdopen(g_report_fd, "w");
    if (out) {
      if (!report(out, g_sim->cfg) && rc == 0) rc = 1;
      struct stat st;
      if (lstat(g_diag_dir, &st) == 0 && rmdir(g_diag_dir) != 0)
        fprintf(out, "kelvrad-sim: diagnostic files are in %s\n", g_diag_dir);
      if (!write_wav_output(out) && rc == 0) rc = 1;
      fclose(out);
    }
  }
  tidy_run_dir();
  return rc;
}
