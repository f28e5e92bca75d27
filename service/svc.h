/* The kelvrad service: program entry, configuration reader, daemon support,
 * channel threads and the device-access seam.
 *
 * Every fixed path, the device backend and the system-log sink come in a
 * SvcSetup, so the same code runs against the real system (kelvrad), the
 * simulated module (kelvrad-sim) and the tests. */
#ifndef SERVICE_SVC_H
#define SERVICE_SVC_H

#include <poll.h>
#include <signal.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/types.h>

#include <atomic>

#include "engine/kelvra_api.h"

enum { SVC_MAX_CHANNELS = 16 };
enum { SVC_CHANNEL_STOPPED = 0, SVC_CHANNEL_RUNNING = 1 };

#define SVC_SERVICE_VERSION "KELVRA8-01.04.02-PR"
#define SVC_ARCH_TEXT "x86-64"
#define SVC_DEFAULT_CONFIG "/etc/kelvrad.conf"
#define SVC_PID_FILE "/var/run/kelvrad.pid"
#define SVC_DIAG_DIR "/tmp/halvane"
#define SVC_DEV_DIR "/dev"
#define SVC_PROC_DEVICES "/proc/devices"
#define SVC_DEV_NULL "/dev/null"
#define SVC_DEVICE_BASE "kelvra"
#define SVC_LOG_IDENT "kelvrad"

/* Device requests: writes of type 'o' with a 4-byte argument. */
#define KELVRA_IOC_TAIL_LENGTH 0x40046f00u
#define KELVRA_IOC_TAIL_OFFSET 0x40046f01u
#define KELVRA_IOC_DEFAULT_ERL 0x40046f02u
#define KELVRA_IOC_ANR_RATIO 0x40046f03u
#define KELVRA_IOC_ANR_ENABLE 0x40046f04u
#define KELVRA_IOC_FAR_LEVEL 0x40046f05u
#define KELVRA_IOC_NEAR_LEVEL 0x40046f06u
#define KELVRA_IOC_FAR_AVERAGE 0x40046f07u
#define KELVRA_IOC_NEAR_AVERAGE 0x40046f08u
#define KELVRA_IOC_AVG_PROC_TIME 0x40046f09u
#define KELVRA_IOC_MAX_PROC_TIME 0x40046f0au
#define KELVRA_IOC_ANR_SEGREGATION 0x40046f0bu

/* Device read layout: up to 160 Rin samples, then from byte 320 up to 160
 * Sin samples; the write carries one Sout sample per pair read. */
enum { SVC_READ_BYTES = 640, SVC_MAX_PAIRS = 160, SVC_SIN_OFFSET = 320, SVC_BLOCK = 32 };

/* Operations on a channel device. Each returns what the system call of the
 * same name returns and sets errno on failure. */
struct SvcDeviceOps {
  void* user;
  int (*open)(void* user, const char* path, int flags);
  int (*poll)(void* user, struct pollfd* pfd, int timeout_ms);
  ssize_t (*read)(void* user, int fd, void* buf, size_t bytes);
  ssize_t (*write)(void* user, int fd, const void* buf, size_t bytes);
  int (*ioctl)(void* user, int fd, unsigned long request, int32_t* value);
  int (*close)(void* user, int fd);
  /* Character-device node at path, mode 0600. */
  int (*make_node)(void* user, const char* path, unsigned major, unsigned minor);
};

/* The real system calls. */
extern const SvcDeviceOps svc_kernel_device_ops;

/* System-log sink. */
struct SvcLogOps {
  void (*open)(const char* ident, int option, int facility);
  void (*write)(int priority, const char* text);
  void (*close)(void);
};

/* openlog / syslog / closelog. */
extern const SvcLogOps svc_syslog_ops;

struct SvcPaths {
  const char* default_config; /* SVC_DEFAULT_CONFIG */
  const char* pid_file;       /* SVC_PID_FILE */
  const char* diag_dir;       /* SVC_DIAG_DIR */
  const char* dev_dir;        /* SVC_DEV_DIR: device nodes are dev_dir/kelvraN */
  const char* proc_devices;   /* SVC_PROC_DEVICES */
  const char* dev_null;       /* SVC_DEV_NULL */
};

struct SvcSetup {
  SvcPaths paths;
  const SvcDeviceOps* dev;
  const SvcLogOps* log;
  /* Console mode without the "Hit <enter>" prompt, for runs nobody types into. */
  int no_enter_prompt = 0;
};

/* The real paths, the kernel device backend and the system log. */
SvcSetup svc_default_setup(void);

struct SvcContext;

struct SvcChannel {
  int32_t channel_index;
  std::atomic<int32_t> run_state;
  uint64_t read_count;
  int32_t block_fill;
  int32_t tail_length;
  int32_t default_erl;
  int32_t anr_enable;
  int32_t anr_ratio;
  int32_t anr_segregation;
  SvcContext* service_context;
  /* Set by svc_main when the thread was created; set by the thread as its
   * very last act, so a joined thread never blocks. */
  int32_t thread_started;
  std::atomic<int32_t> thread_done;
  /* Set by the thread once it has opened its device. */
  std::atomic<int32_t> device_opened;
};

struct SvcContext {
  char engine_version[64];
  SvcChannel channel_records[SVC_MAX_CHANNELS];
  pthread_t thread_handles[SVC_MAX_CHANNELS];
  FILE* config_file;
  const char* config_name;
  const SvcSetup* setup;
  int32_t channel_count;
  int lock_fd; /* held pid lock, -1 when none */
  /* Daemon mode: the pipe to the process that started the daemon and waits
   * for its start to end, -1 when none (or once told). */
  std::atomic<int> ready_fd;
};

/* Process-wide flags shared by the main thread and the channel threads. */
extern std::atomic<int> svc_daemon_mode;
extern std::atomic<int> svc_diag_mode;
extern std::atomic<int> svc_stop_requested;
extern std::atomic<int> svc_exit_code;
extern std::atomic<int> svc_shutdown;
/* Set when the run ends on a failure (dead channel, scheduling or thread
 * attributes, a channel thread that did not stop); the exit status is then 1
 * whatever a signal chose. */
extern std::atomic<int> svc_run_failed;

/* ---- Program ---- */
int svc_main(int argc, char** argv, const SvcSetup* setup);

/* What the command line asks for. */
enum { SVC_OPTIONS_RUN = 0, SVC_OPTIONS_USAGE = 1, SVC_OPTIONS_VERSION = 2, SVC_OPTIONS_ERROR = 3 };

struct SvcOptions {
  int32_t action;          /* SVC_OPTIONS_* */
  int32_t channel_count;   /* 1 to SVC_MAX_CHANNELS; all when -c is absent or 0 */
  int32_t daemon;          /* 0 with -x */
  int32_t diag;            /* -d */
  int32_t realtime;        /* -r */
  const char* config_path; /* the last -f, null when none */
  /* SVC_OPTIONS_USAGE: the complaint about an unknown option or a missing
   * argument for standard error ("" for -h and -?). SVC_OPTIONS_ERROR: the
   * message for standard output. */
  char message[192];
};

/* Reads the service's command line as getopt does (grouped flags, a value
 * attached or in the next argument, "--" ends the options, other arguments
 * are skipped, a repeated option's last value counts) and stops at the first
 * option that ends the program. Touches nothing but *out; the result is
 * out->action. */
int svc_parse_options(int argc, char* const* argv, SvcOptions* out);

/* The signals the service handles: SIGUSR1, SIGUSR2, SIGALRM, SIGINT, SIGTERM. */
void svc_signal_set(sigset_t* set);
/* Blocks them in the calling thread (and so in the threads it creates). */
void svc_block_signals(void);
/* Installs a handler for them that only notes each signal, in the order they
 * are delivered, in a pipe the main thread reads (the kernel hands pending
 * signals out lowest number first, so the order would be lost if the main
 * thread collected them later). false when the pipe cannot be made.
 * SIGXFSZ is ignored, so a write past a file-size limit fails with EFBIG. */
bool svc_signals_install(void);
/* Read end of that pipe: readable while noted signals wait. */
int svc_signal_fd(void);
/* Reports every noted signal, oldest first; true when there was one. */
bool svc_take_signals(const SvcContext* ctx);
/* Reports a received signal and sets the stop request and exit code. */
void svc_signal_handler(const SvcContext* ctx, int signo);

/* Result of svc_daemonize: go on as the daemon, or end with this status.
 * The starting process waits until the daemon reports with
 * svc_daemon_started and ends with the status reported. Started by process
 * 1, or being process 1 itself, the service does not fork (nor change its
 * signal settings) but still takes the pid lock. */
enum { SVC_DAEMON_CONTINUE = -1 };
int svc_daemonize(SvcContext* ctx, const char* lock_path);
/* Tells the waiting starting process how the start ended: 0 the daemon runs
 * (its standard descriptors then leave the terminal), else the daemon's exit
 * status. Only the first call counts; without a waiting process (the
 * service started by process 1 does not fork) it does nothing. */
void svc_daemon_started(SvcContext* ctx, int status);

/* Console mode: printf-style to standard output. Daemon mode: log_fmt to the
 * system log at the given level, and while the starting process waits for
 * the daemon's start, console_fmt to the terminal too. A null format sends
 * nothing there. */
void svc_report(const SvcContext* ctx, int level, const char* console_fmt, const char* log_fmt, ...)
    __attribute__((format(printf, 4, 5)));
void svc_log(const SvcContext* ctx, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

/* strerror_r into buf. */
const char* svc_strerror(int err, char* buf, size_t size);
/* Writes all n bytes to fd, going on after a partial write or an
 * interruption, so a full disk or a file-size limit gives its own error;
 * false with errno set when it cannot. */
bool svc_write_all(int fd, const void* buf, size_t n);

/* ---- Configuration file ---- */
/* A whole decimal number: an optional '-', then ASCII digits and nothing
 * else. Beyond int32 the value saturates, so it fails any range check. */
bool svc_decimal(const char* text, int32_t* value);
extern int32_t svc_config_line;
extern int32_t svc_config_errors;

void svc_trim_right(char* text);
int svc_split_args(char* text, char** items, int max_items, char separator);
int svc_config_set_value(SvcChannel* records, const char* keyword, char* value);
int svc_parse_channel_list(int32_t* selection, char* value);
int svc_config_apply_channels(SvcChannel* records, const char* keyword, char* value);
/* Reads ctx->config_file to its end; messages go to err (stderr when null). */
void svc_read_config(SvcContext* ctx, FILE* err);
/* Sets the five channel defaults. */
void svc_channel_defaults(SvcChannel* ch);

/* ---- Channel thread ---- */
void* svc_channel_thread(void* arg);
void svc_build_engine_config(const SvcChannel* ch, int diag, EcChannelConfig* cfg);
/* Major number of the "kelvra" entry of the character-device section of a
 * /proc/devices file; -1 when none. */
int svc_find_major(const char* proc_devices_path, const char* name);

#endif /* SERVICE_SVC_H */
