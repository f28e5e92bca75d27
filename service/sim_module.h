/* A simulated kelvra module: one simulated device per channel behind the
 * service's device operations.
 *
 * Each channel produces blocks of Rin and Sin at 8 kHz, either paced in real
 * time or as fast as the service reads. Rin is speech-like noise bursts (or
 * a 2100 Hz tone with phase reversals, or a WAV file); Sin is Rin through a
 * delayed, decaying echo path at a chosen echo loss plus near-end noise (and
 * optionally near-end speech or a WAV file). Faults and priority events come
 * from a script. The settings received are kept, every ioctl and the
 * streams only on request; the echo reduction is measured against the echo
 * the module itself put into Sin (see SimEchoFigure). */
#ifndef SERVICE_SIM_MODULE_H
#define SERVICE_SIM_MODULE_H

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "service/sim_input.h"
#include "service/svc.h"

enum SimFaultKind {
  SIM_FAULT_PRIORITY = 1,  /* POLLPRI before read N (arg 1: with POLLIN too) */
  SIM_FAULT_READ_ERROR,    /* read N fails with errno arg */
  SIM_FAULT_SHORT_READ,    /* read N returns arg bytes */
  SIM_FAULT_WRITE_ERROR,   /* write N fails with errno arg */
  SIM_FAULT_SHORT_WRITE,   /* write N accepts arg bytes */
  SIM_FAULT_POLL_ERROR,    /* poll before read N reports arg (POLLERR, POLLHUP...) */
  SIM_FAULT_OPEN_FAIL,     /* every open fails with errno arg */
  SIM_FAULT_STALL,         /* poll before read N hangs for arg ms; N 0: the open */
};

struct SimFault {
  int channel;  /* 0-based */
  int at;       /* 1-based read (or write) number */
  SimFaultKind kind;
  int arg;
};

enum { SIM_MAX_FAULTS = 32 };

struct SimConfig {
  double seconds;       /* audio per channel; 0: no end */
  int realtime;         /* 1: 8 kHz pacing; 0: as fast as the service reads */
  int read_pairs;       /* sample pairs offered per read, 1..160 */
  int write_limit;      /* bytes the module takes per write (0: all) */
  double erl_db;        /* echo return loss of the echo path */
  double delay_ms;      /* bulk delay of the echo path */
  double decay_ms;      /* decay time constant of the echo path */
  double far_db;        /* far-end speech level, dBFS */
  double noise_db;      /* near-end noise level, dBFS */
  int double_talk;      /* near-end speech bursts on Sin */
  int tone;             /* Rin is a 2100 Hz tone with phase reversals */
  const char* rin_wav;  /* 16-bit mono 8 kHz WAV as Rin */
  const char* sin_wav;  /* 16-bit mono 8 kHz WAV as near-end signal */
  int record;           /* keep the Rin, Sin and Sout streams, every ioctl and read size */
  const char* wav_prefix; /* write PREFIX_chanN.wav (Rin, Sin, Sout) from each channel's open on */
  uint32_t seed;
  /* Channels whose node is missing until make_node creates it. */
  uint32_t missing_nodes;
  const char* dev_dir;  /* nodes are dev_dir/kelvraN */
  SimFault faults[SIM_MAX_FAULTS];
  int fault_count;
};

struct SimIoctl {
  unsigned long request;
  int32_t value;
  uint64_t at_read; /* reads completed when it was sent */
};

/* Echo sums of the windows that qualified, in buckets of Sin time: 1 s
 * wide at first, twice as wide each time they fill, so a run of any length
 * keeps its time line in fixed memory. */
enum { SIM_ECHO_BUCKETS = 1024 };
struct SimEchoSums {
  double echo, noise, sout; /* energy of the echo in Sin, of the rest of Sin, of Sout */
  int64_t samples;
};
struct SimEchoLog {
  SimEchoSums bucket[SIM_ECHO_BUCKETS];
  int64_t width; /* samples per bucket; 0 until the first window */
};
/* Adds a window that starts at Sin sample `start`. */
void sim_echo_log_add(SimEchoLog* log, int64_t start, const SimEchoSums* sums);
/* The sums of the windows from Sin sample `from` on (from the first bucket
 * that starts there or later). */
SimEchoSums sim_echo_log_sums(const SimEchoLog* log, int64_t from);

/* The settings requests, from KELVRA_IOC_TAIL_LENGTH to
 * KELVRA_IOC_ANR_SEGREGATION, by their offset from the first. */
enum { SIM_SETTINGS = KELVRA_IOC_ANR_SEGREGATION - KELVRA_IOC_TAIL_LENGTH + 1 };
constexpr unsigned sim_setting_index(unsigned long request) {
  return static_cast<unsigned>(request - KELVRA_IOC_TAIL_LENGTH);
}

/* A channel's recording for --wav: frames of Rin, Sin and the Sout that
 * answers that Sin, written to the file as the run goes, so memory stays
 * flat whatever the length. A frame waits only for its Sout. The file is
 * claimed (opened and locked, not truncated) before it is written, so two
 * runs never write one file. The device operations and sim_wav_finish take
 * `lock`; every use of the file and every change of the frames held for it
 * marks itself in `writer`, so a signal handler can freeze the recording,
 * wait for a use under way and settle the file from the atomics and the
 * buffer alone (sim_wav_settle). */
enum { SIM_WAV_BUFFER = 8190 }; /* 1365 frames, 0.17 s */
struct SimWavOut {
  std::mutex lock;
  std::atomic<int> claim;            /* the claimed file, -1 when none */
  int created;                       /* the claim made the file */
  std::atomic<int> fd;               /* the claimed file once recording; -1 before and after */
  std::atomic<int> writer;           /* thread using the file, 0 when none */
  std::atomic<int> frozen;           /* a signal ends the run: the file is no longer used */
  std::atomic<int> error;            /* errno of the first failure; 0 while whole */
  int64_t frames;                    /* frames taken for the file */
  std::vector<int16_t> waiting;      /* Rin, Sin pairs whose Sout has not come */
  size_t waiting_from;               /* index of the oldest pair's Rin */
  /* Frames taken and not yet written: the first `held` bytes of `buffer`,
   * which follow the `filed` bytes of frames written after the header.
   * `held` grows by whole frames only, and is emptied before `filed`
   * counts what was written, so a handler never writes a frame twice. */
  uint8_t buffer[SIM_WAV_BUFFER];
  std::atomic<uint32_t> held;
  std::atomic<int64_t> filed;
  char path[4200];
};

struct SimChannel {
  int index;
  std::atomic<int> opened;
  std::atomic<int> closed;
  std::atomic<int> done; /* all audio produced, read and answered */
  int node_exists;
  int open_flags; /* of the last open */
  unsigned node_major, node_minor;
  int open_count;

  /* Generator state. */
  uint32_t rng;
  int far_talking, far_left; /* burst state: talking flag, samples left */
  double far_lp, far_hp, far_phase;
  int near_talking, near_left;
  double near_lp, near_hp;
  double tone_phase;
  int64_t tone_count;
  std::vector<double> echo_path;
  std::vector<int16_t> rin_history; /* ring for the echo path */

  /* Pacing and queue of produced blocks (pairs of Rin and Sin). */
  int64_t produced;       /* samples produced */
  int64_t target;         /* samples to produce; -1 no end */
  int64_t start_us;
  std::vector<int16_t> queue_rin, queue_sin;
  std::vector<uint8_t> queue_active;
  std::vector<float> queue_echo, queue_line, queue_talk; /* the parts of Sin */
  uint64_t overruns;
  int pending_priority; /* 0 none, 1 POLLPRI, 2 POLLPRI|POLLIN */

  /* Counters. */
  uint64_t reads;  /* read calls that returned data */
  uint64_t read_calls;
  uint64_t writes;
  uint64_t short_writes;
  uint64_t write_errors;
  int64_t answered; /* Sout samples written back */
  int have_odd_byte; /* a write ended inside a sample: its first byte */
  uint8_t odd_byte;
  int odd_lost; /* that byte was lost with a failed write */
  int64_t consumed; /* sample pairs handed to the service */
  int polled_after_read;
  uint32_t fired; /* faults of the script already applied */

  /* Echo reduction: what the module put into Sin by sample index, kept
   * until the Sout sample that answers it arrives. */
  std::vector<float> echo_ring, line_ring, talk_ring;
  std::vector<uint8_t> act_ring; /* far end active */
  double win_echo, win_line, win_talk, win_noise, win_sout; /* the current window */
  int win_fill, win_ok;
  SimEchoLog meas; /* windows that qualified */

  /* The settings the service sent after opening, by sim_setting_index. */
  int32_t setting[SIM_SETTINGS];
  uint32_t setting_seen; /* bit n: the request of index n arrived */

  std::vector<int64_t> priority_at; /* pairs handed out when each POLLPRI came */
  /* Kept only when recording (SimConfig::record): they grow with the run. */
  std::vector<SimIoctl> ioctls;
  std::vector<uint32_t> read_sizes;
  std::vector<int16_t> rec_rin, rec_sin, rec_sout;
  SimWavOut wav; /* with SimConfig::wav_prefix */
  SimWavWindow rin_window, sin_window; /* on SimModule::rin_file, sin_file */
};

struct SimModule {
  SimConfig cfg;
  SimChannel channels[SVC_MAX_CHANNELS];
  SvcDeviceOps ops;
  std::atomic<int> opened_count;
  std::atomic<int64_t> last_open_us;
  double far_gain, near_gain;
  double noise_amp; /* near-end noise level as a linear factor */
  SimWavInput rin_file, sin_file; /* fd -1 without --rin-wav, --sin-wav */
  char error[1024]; /* why sim_init failed */
};

/* Defaults: 10 s real time, 160 pairs per read, ERL 12 dB, delay 20 ms,
 * decay 4 ms, far end -20 dBFS, near-end noise -66 dBFS. */
void sim_default_config(SimConfig* cfg);
/* false when a WAV input cannot be read or holds no samples, or a pipe
 * has no spool (sim->error says which and why). The inputs' headers and, of
 * a pipe, the first samples are read here; the rest as the run goes. */
bool sim_init(SimModule* sim, const SimConfig* cfg);
/* Completes the recording of channel c, which opened its device:
 * PREFIX_chanC.wav (its name in path) gets the frames still waiting, with
 * silence as their Sout, and its sizes in the header (the file holds
 * sim->channels[c].wav.frames frames). False, with errno set, when it
 * could not be written whole; then no file of that name is left. */
bool sim_wav_finish(SimModule* sim, int c, char* path, size_t path_size);
/* Claims PREFIX_chanC.wav for channels 0 to count-1: opened (created when
 * missing) without truncating and locked for this run, a lock a forked
 * process shares. 0, or the errno of the first file that cannot be claimed
 * (EWOULDBLOCK: another run holds it), its channel in *channel; then
 * nothing stays claimed. A channel that opens its device without a claim
 * claims its file then. */
int sim_wav_claim(SimModule* sim, int count, int* channel);
/* Lets go of the claimed files that no recording started in: those the
 * claim created are removed, others stay as they were. */
void sim_wav_release(SimModule* sim);
/* For a run that a signal ends; async-signal-safe: stops every use of the
 * files, waits (a second at most) for uses under way in other threads, then
 * settles each recording: the frames taken for it and still held unwritten
 * go into the file (every Sin whose Sout came back; those still waiting for
 * theirs are left out), a part frame is cut off and the header counts the
 * whole frames the file holds. A recording that could not be written whole (a failed write, the
 * 4 GiB a header counts) is removed, and a line on `fd` says so as the
 * normal end does ("kelvrad-sim: could not write PATH (REASON)"); one whose
 * write had not returned keeps its header open, as what that write puts
 * there would lie past the sizes, and a line names it. Claimed files the
 * claim created and no recording started in are removed. */
void sim_wav_settle(SimModule* sim, int fd);
/* Echo reduction of a channel: the echo the module put into Sin against
 * what is left of the whole Sout, as sums of energy over windows of 32 ms
 * after the first second in which the far end talks, the near end does not
 * and that echo stands at least 15 dB above the rest of Sin. The near end
 * talks in a window when its own signal (WAV file or speech bursts, without
 * the line noise) has more energy there than the line noise. Sout holds the
 * line noise (or comfort noise) too, so the figure cannot show more than the
 * echo stands above the noise: when what is left is at the noise level it is
 * a lower bound. Being a ratio of sums, it weighs each window by its echo
 * energy: a loud stretch of poorly cancelled echo outweighs many quiet ones
 * cancelled to the noise. */
enum SimEchoState {
  SIM_ECHO_MEASURED = 0,  /* db is the echo reduction */
  SIM_ECHO_AT_LEAST,      /* what is left is at the line-noise level: db is a lower bound */
  SIM_ECHO_TOO_SHORT,     /* the run ended within the first second */
  SIM_ECHO_TOO_LITTLE,    /* too little echo above the noise to measure */
};
struct SimEchoFigure {
  SimEchoState state;
  double db;
  double seconds; /* audio the figure was measured on */
};
/* Over the windows from Sin sample `from` on (0: the whole run). */
SimEchoFigure sim_echo_figure(const SimChannel* ch, int64_t from);
/* Sin samples the service has answered: the end of what can be measured. */
int64_t sim_answered_samples(const SimChannel* ch);
/* The figure for the report: "31.2 dB over 4.1 s", "at least 40.0 dB over
 * 4.1 s (...)" or "n/a (reason)". */
void sim_echo_text(const SimEchoFigure* f, char* text, size_t size);
/* True when at least one channel opened and every opened channel is done or
 * closed, once `expected` channels opened or no channel opened for 2 s. */
bool sim_all_done(const SimModule* sim, int expected);
int64_t sim_now_us(void);
enum SimFaultParse { SIM_FAULT_PARSE_OK = 0, SIM_FAULT_PARSE_MALFORMED, SIM_FAULT_PARSE_UNKNOWN_KIND };
/* The fault kinds by name, comma-separated, for messages. */
extern const char* const sim_fault_kind_names;
/* Parses "C:N:KIND[:ARG]" (C 0..15, N and ARG from 0) into a fault. */
SimFaultParse sim_parse_fault(const char* text, SimFault* fault);

/* The open operation of the simulated devices (for wrappers). */
int sim_device_open(void* user, const char* path, int flags);

/* Writes a WAV file of 16-bit PCM at 8 kHz (sim_read_wav, in sim_input.h,
 * reads one); fails with errno set and leaves no file when it cannot write
 * the file whole. */
bool sim_write_wav(const char* path, const int16_t* interleaved, size_t frames, int channels);

#endif /* SERVICE_SIM_MODULE_H */
