/* The simulator's WAV inputs (--rin-wav, --sin-wav): 16-bit mono 8 kHz
 * PCM, read as the run goes, so memory stays flat whatever their length.
 *
 * A regular file is read where its samples lie. Anything else (a pipe) can
 * be read once only: a reader thread of its own copies it, as far as the
 * furthest channel needs and a second beyond, into an unlinked spool file
 * that the channels read in its place. A channel never reads the pipe, so
 * an input that is late or stops never holds the device's pace, a signal,
 * the run's end or the end of the process: what has not come when a channel
 * plays it is silence, and the input is named after the report. */
#ifndef SERVICE_SIM_INPUT_H
#define SERVICE_SIM_INPUT_H

#include <pthread.h>
#include <stdint.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

/* What kept an input from playing as far as the run played it; silence
 * took the place of its samples from SimWavInput::failed_at on. */
enum SimInputFault {
  SIM_INPUT_WHOLE = 0,   /* nothing */
  SIM_INPUT_READ_FAILED, /* a read of it, or the keeping of a pipe's copy, failed (error) */
  SIM_INPUT_NO_READER,   /* a pipe's reader thread could not be made (error) */
  SIM_INPUT_LATE,        /* a pipe had not delivered a sample when a channel played it */
  SIM_INPUT_CUT,         /* a regular file held fewer samples than when the run began */
};

/* A WAV input, shared by every channel. */
struct SimWavInput {
  int fd = -1;          /* the file or the spool; -1 without the option */
  int source = -1;      /* the pipe the spool is filled from; -1 for a regular file */
  int64_t data_at = 0;  /* byte offset of the first sample in fd */
  int64_t declared = 0; /* samples the header declares; -1 when it leaves the size open */
  /* Samples fd holds: all of a regular file's as the run began; of a
   * spool, so far (it grows only once they are in the spool). */
  std::atomic<int64_t> held{0};
  /* The pipe's reading, by the one thread that reads it (sim_init, then
   * its reader): bytes of the data chunk still to come (-1: to its end),
   * and a byte that ended a read inside a sample. */
  int64_t left = -1;
  bool have_odd = false;
  uint8_t odd = 0;
  /* Under `lock`: */
  bool ended = false;       /* the pipe gave all it will (or failed) */
  int64_t want = 0;         /* the furthest sample a channel has asked for */
  SimInputFault fault = SIM_INPUT_WHOLE; /* the first; silence from failed_at on */
  int error = 0;            /* errno of a failed read or reader */
  int64_t failed_at = 0;
  int64_t came_us = 0;      /* when the spool last grew */
  bool given_up = false;    /* at fast pace the channels no longer wait for it */
  pid_t reader_pid = 0;     /* the process the reader runs in, 0 before it starts */
  bool reader_joinable = false;
  bool quit = false;        /* the reader is to end (sim_input_close) */
  pthread_t reader{};
  std::mutex lock;
  std::condition_variable more; /* a channel asks for more: the reader reads on */
  std::condition_variable came; /* the spool grew or the pipe ended */
};

/* A channel's window on a WAV input: samples [from, from + count). */
enum { SIM_WAV_WINDOW = 2048 };
struct SimWavWindow {
  int64_t from;
  int64_t count;
  int64_t waiting_since_us; /* at fast pace: since when the channel waits for a pipe, 0 when not */
  int16_t samples[SIM_WAV_WINDOW];
};

/* Opens a WAV input and reads its header (and a pipe's first samples, into
 * a spool): false, with `why` set, when it cannot be played. */
bool sim_input_open(const char* path, SimWavInput* in, char* why, size_t why_size);
/* Starts a pipe's reader in this process, unless it runs here already;
 * the first channel to open its device starts it, so that no thread runs
 * across the fork of a service that detaches. A reader that cannot be made
 * leaves the input as far as it was read: silence after that, and the fault
 * SIM_INPUT_NO_READER. Nothing for a regular file. */
void sim_input_start(SimWavInput* in);
/* Sample i of a WAV input as a channel plays it now: what the input holds
 * there, silence past its end or where it failed. A pipe that has not yet
 * delivered sample i is late (SIM_INPUT_LATE) and sample i is silence. */
int16_t sim_input_sample(SimWavInput* in, SimWavWindow* w, int64_t i);
/* At fast pace, before a channel plays samples up to (not including)
 * `upto`: true once a pipe has delivered them, ended or been given up on.
 * Otherwise waits for the reader up to wait_ms and false when they are
 * still to come; a pipe that has delivered nothing a channel waits for in
 * 2 s is given up on (SIM_INPUT_LATE): silence in place of what has not
 * come, and the channels no longer wait for it. */
bool sim_input_ready(SimWavInput* in, SimWavWindow* w, int64_t upto, int wait_ms);
/* What the report says of an input. */
struct SimInputEnd {
  SimInputFault fault;
  int error;
  int64_t failed_at;
  int64_t given; /* of a pipe that has ended, the samples it gave; -1 otherwise */
};
SimInputEnd sim_input_end(SimWavInput* in);
/* Ends the reader (it looks at least every 100 ms whether to end) and
 * closes the input's descriptors. For a module about to be freed: the
 * simulator's own run ends without it, whatever its reader does. */
void sim_input_close(SimWavInput* in);

/* Reads a whole WAV file into memory (for recordings; the simulator's
 * inputs are read as the run goes) and fails on a file without samples;
 * `why` (when not null) then says what is wrong. A pipe will do. A file cut
 * short keeps the samples it holds; `declared` (when not null) gets the
 * number its header gives, -1 when the header leaves it open (all ones or
 * 0x7FFFFFFF: the samples run to the end of the file). */
bool sim_read_wav(const char* path, std::vector<int16_t>* samples, char* why, size_t why_size,
                  int64_t* declared = nullptr);

#endif /* SERVICE_SIM_INPUT_H */
