/* The simulator's WAV inputs (--rin-wav, --sin-wav): 16-bit mono 8 kHz
 * PCM, read as the run goes, so memory stays flat whatever their length. */
#ifndef SERVICE_SIM_INPUT_H
#define SERVICE_SIM_INPUT_H

#include <stdint.h>
#include <sys/types.h>

#include <mutex>
#include <vector>

/* A WAV input, shared by every channel and read as the run goes, so memory
 * stays flat whatever its length. A regular file is read where its samples
 * lie; anything else (a pipe) can be read once only, so it is copied on
 * demand, as far as the furthest channel needs, into an unlinked spool file
 * that the channels read in its place. */
struct SimWavInput {
  int fd = -1;          /* the file or the spool; -1 without the option */
  int source = -1;      /* the pipe the spool is filled from; -1 for a regular file */
  int64_t data_at = 0;  /* byte offset of the first sample in fd */
  int64_t held = 0;     /* samples fd holds: all of a regular file's; of a spool, so far */
  int64_t declared = 0; /* samples the header declares; -1 when it leaves the size open */
  /* A spool's filling, under `lock`: bytes of the data chunk the pipe has
   * still to give (-1: to its end), whether it gave them, a byte that ended
   * a read inside a sample, and the first failure to read the input or keep
   * it (its errno, and the sample from which silence took its place). */
  int64_t left = -1;
  bool ended = false;
  bool have_odd = false;
  uint8_t odd = 0;
  int error = 0;
  int64_t failed_at = 0;
  std::mutex lock;
};

/* A channel's window on a WAV input: samples [from, from + count). */
enum { SIM_WAV_WINDOW = 2048 };
struct SimWavWindow {
  int64_t from;
  int64_t count;
  int16_t samples[SIM_WAV_WINDOW];
};

/* Opens a WAV input and reads its header (and a pipe's first samples, into
 * a spool): false, with `why` set, when it cannot be played. */
bool sim_input_open(const char* path, SimWavInput* in, char* why, size_t why_size);
/* Sample i of a WAV input as a channel plays it: what the input holds there,
 * silence past it. A read that fails leaves silence (and is kept for the
 * report). */
int16_t sim_input_sample(SimWavInput* in, SimWavWindow* w, int64_t i);

/* Reads a whole WAV file into memory (for recordings; the simulator's
 * inputs are read as the run goes) and fails on a file without samples;
 * `why` (when not null) then says what is wrong. A pipe will do. A file cut
 * short keeps the samples it holds; `declared` (when not null) gets the
 * number its header gives, -1 when the header leaves it open (all ones or
 * 0x7FFFFFFF: the samples run to the end of the file). */
bool sim_read_wav(const char* path, std::vector<int16_t>* samples, char* why, size_t why_size,
                  int64_t* declared = nullptr);

#endif /* SERVICE_SIM_INPUT_H */
