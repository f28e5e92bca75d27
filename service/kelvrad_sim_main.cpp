/* kelvrad-sim: the service against the simulated kelvra module.
 *
 *   kelvrad-sim [simulator options] -- [service options]
 *
 * When the audio is used up the simulator stops the service as an operator
 * would (SIGUSR1) and prints the echo reduction of every channel. */
#include <errno.h>
#include <math.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "service/sim_module.h"
#include "service/svc.h"

namespace {

SimModule* g_sim = nullptr;
int g_expected = SVC_MAX_CHANNELS;
std::atomic<pid_t> g_controller_pid{0};
pthread_mutex_t g_controller_lock = PTHREAD_MUTEX_INITIALIZER;
SvcDeviceOps g_ops;

void usage(FILE* out) {
  fprintf(out,
          "Usage: kelvrad-sim [options] -- [kelvrad options]\n"
          "  --seconds S      audio per channel (default 10; 0 runs until stopped)\n"
          "  --fast           as fast as the service reads, not at 8 kHz\n"
          "  --erl DB         echo return loss of the simulated line (default 12)\n"
          "  --delay-ms MS    bulk delay of the echo (default 20)\n"
          "  --decay-ms MS    decay of the echo path (default 4)\n"
          "  --far-db DB      far-end speech level in dBFS (default -20)\n"
          "  --noise-db DB    near-end noise level in dBFS (default -66)\n"
          "  --double-talk    near-end speech bursts on the send path\n"
          "  --tone           2100 Hz tone with phase reversals as far end\n"
          "  --rin-wav FILE   far end from a 16-bit mono 8 kHz WAV file\n"
          "  --sin-wav FILE   near end from a 16-bit mono 8 kHz WAV file\n"
          "  --wav PREFIX     write PREFIX_chanN.wav with Rin, Sin and Sout\n"
          "  --read-pairs N   sample pairs per device read, 1..160 (default 160)\n"
          "  --seed N         random seed (default 1)\n"
          "  --fault C:N:KIND[:ARG]  scripted fault on channel C at read or write N;\n"
          "                   KIND: prio, read-error, short-read, write-error,\n"
          "                   short-write, poll-error, open-fail, stall (ARG ms)\n");
}

bool number(const char* text, double* out) {
  char* end = nullptr;
  errno = 0;
  double v = strtod(text, &end);
  if (end == text || *end != '\0' || errno == ERANGE || !isfinite(v)) return false;
  *out = v;
  return true;
}

void* controller(void*) {
  const int64_t start = sim_now_us();
  const SimConfig& cfg = g_sim->cfg;
  const double cap_s = cfg.realtime ? cfg.seconds + 15.0 : 3600.0;
  for (;;) {
    struct timespec ts = {0, 20 * 1000 * 1000};
    nanosleep(&ts, nullptr);
    if (cfg.seconds <= 0) continue;
    /* No channel came up: nothing to simulate. */
    if (g_sim->opened_count.load() == 0 && sim_now_us() - start > 3000000) break;
    if (sim_all_done(g_sim, g_expected) || (sim_now_us() - start) / 1e6 > cap_s) break;
  }
  kill(getpid(), SIGUSR1);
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

int expected_channels(int argc, char** argv) {
  for (int i = 0; i < argc; i++) {
    const char* v = nullptr;
    if (strcmp(argv[i], "-c") == 0 && i + 1 < argc)
      v = argv[i + 1];
    else if (strncmp(argv[i], "-c", 2) == 0 && argv[i][2] != '\0')
      v = argv[i] + 2;
    if (v) {
      long n = strtol(v, nullptr, 10);
      return n >= 1 && n <= SVC_MAX_CHANNELS ? static_cast<int>(n) : SVC_MAX_CHANNELS;
    }
  }
  return SVC_MAX_CHANNELS;
}

}  // namespace

int main(int argc, char** argv) {
  svc_block_signals();
  SimConfig cfg;
  sim_default_config(&cfg);
  int i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    double d = 0;
    auto need = [&](double* out) {
      if (!v || !number(v, out)) {
        fprintf(stderr, "kelvrad-sim: %s needs a number\n", a);
        exit(2);
      }
      i++;
    };
    if (strcmp(a, "--seconds") == 0) need(&cfg.seconds);
    else if (strcmp(a, "--erl") == 0) need(&cfg.erl_db);
    else if (strcmp(a, "--delay-ms") == 0) need(&cfg.delay_ms);
    else if (strcmp(a, "--decay-ms") == 0) need(&cfg.decay_ms);
    else if (strcmp(a, "--far-db") == 0) need(&cfg.far_db);
    else if (strcmp(a, "--noise-db") == 0) need(&cfg.noise_db);
    else if (strcmp(a, "--read-pairs") == 0) {
      need(&d);
      /* Clamped to 1..160 before the conversion, which is undefined past int. */
      const double most = SVC_MAX_PAIRS;
      cfg.read_pairs = static_cast<int>(d < 1 ? 1 : (d > most ? most : d));
    } else if (strcmp(a, "--seed") == 0) {
      need(&d);
      if (d < 0 || d > 4294967295.0) {
        fprintf(stderr, "kelvrad-sim: --seed out of range\n");
        return 2;
      }
      cfg.seed = static_cast<uint32_t>(d);
    } else if (strcmp(a, "--fast") == 0) cfg.realtime = 0;
    else if (strcmp(a, "--double-talk") == 0) cfg.double_talk = 1;
    else if (strcmp(a, "--tone") == 0) cfg.tone = 1;
    else if (strcmp(a, "--rin-wav") == 0 && v) cfg.rin_wav = argv[++i];
    else if (strcmp(a, "--sin-wav") == 0 && v) cfg.sin_wav = argv[++i];
    else if (strcmp(a, "--wav") == 0 && v) cfg.wav_prefix = argv[++i];
    else if (strcmp(a, "--fault") == 0 && v && cfg.fault_count < SIM_MAX_FAULTS &&
             sim_parse_fault(v, &cfg.faults[cfg.fault_count])) {
      cfg.fault_count++;
      i++;
    } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      usage(stdout);
      return 0;
    } else {
      fprintf(stderr, "kelvrad-sim: bad option '%s'\n", a);
      usage(stderr);
      return 2;
    }
  }
  if (cfg.seconds < 0 || cfg.seconds > 1e6) {
    fprintf(stderr, "kelvrad-sim: --seconds out of range\n");
    return 2;
  }

  /* The service sees "kelvrad" followed by what came after "--". */
  int svc_argc = 1 + (i < argc ? argc - i - 1 : 0);
  char** svc_argv = static_cast<char**>(calloc(static_cast<size_t>(svc_argc) + 1, sizeof(char*)));
  char name[] = "kelvrad";
  svc_argv[0] = name;
  for (int k = 1; k < svc_argc; k++) svc_argv[k] = argv[i + k];
  g_expected = expected_channels(svc_argc, svc_argv);

  g_sim = new SimModule();
  if (!sim_init(g_sim, &cfg)) {
    fprintf(stderr, "kelvrad-sim: cannot read the WAV input (16-bit mono 8 kHz PCM)\n");
    return 2;
  }
  g_ops = g_sim->ops;
  g_ops.open = open_and_watch;

  SvcSetup setup = svc_default_setup();
  setup.dev = &g_ops;
  setup.paths.pid_file = "/tmp/kelvrad-sim.pid";

  const int report_fd = dup(1);
  int pipe_fds[2];
  static Forward fwd;
  if (pipe(pipe_fds) == 0) {
    fwd.from = dup(0);
    fwd.to = pipe_fds[1];
    dup2(pipe_fds[0], 0);
    close(pipe_fds[0]);
    pthread_t t;
    if (fwd.from >= 0 && pthread_create(&t, nullptr, forward_stdin, &fwd) == 0) pthread_detach(t);
  }

  pthread_mutex_lock(&g_controller_lock);
  pthread_t ct;
  if (pthread_create(&ct, nullptr, controller, nullptr) == 0) {
    pthread_detach(ct);
    g_controller_pid.store(getpid());
  }
  pthread_mutex_unlock(&g_controller_lock);

  const int rc = svc_main(svc_argc, svc_argv, &setup);

  if (g_sim->opened_count.load() > 0 && report_fd >= 0) {
    FILE* out = fdopen(report_fd, "w");
    if (out) {
      fprintf(out, "\nkelvrad-sim: %s pace, ERL %.0f dB, echo delay %.0f ms\n", cfg.realtime ? "real-time" : "fast",
              cfg.erl_db, cfg.delay_ms);
      for (int c = 0; c < SVC_MAX_CHANNELS; c++) {
        const SimChannel* ch = &g_sim->channels[c];
        if (!ch->opened.load()) continue;
        fprintf(out, "  channel %d: %.2f s of audio, %llu reads, echo reduction %.1f dB, overruns %llu%s\n", c,
                static_cast<double>(ch->consumed) / 8000.0, static_cast<unsigned long long>(ch->reads),
                sim_erle_db(ch), static_cast<unsigned long long>(ch->overruns),
                ch->write_errors + ch->short_writes ? " (write faults)" : "");
      }
      fflush(out);
    }
    if (!sim_finish(g_sim)) fprintf(stderr, "kelvrad-sim: could not write the WAV output\n");
  }
  free(svc_argv);
  return rc;
}
