/* kelvrad-sim on 16 channels: seconds of audio processed per second of CPU
 * at fast pace, and module overruns at real-time pace. Runs the program
 * itself, so the whole service (threads, device loop, engine) is measured. */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/service/svc_test_util.h"

namespace {

// Outcome of one child run: ok is true only for a normal exit with status 0, cpu_s is the child's
// user plus system CPU time from wait4, and out holds everything it wrote to stdout.
struct Result {
  bool ok;
  double cpu_s;
  std::string out;
};

// Forks, points the child's stdin at /dev/null and its stdout at the pipe, puts the built
// program's path in front of args as argv[0] and execs it. The parent drains the pipe to EOF
// before reaping, so a child with more output than the pipe buffer holds cannot block forever on a
// write.
Result run(const std::vector<std::string>& args) {
  Result r{false, 0.0, ""};
  int p[2];
  // On pipe failure the result keeps ok false, which the callers turn into a skipped benchmark.
  if (pipe(p) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    int n = open("/dev/null", O_RDONLY);
    dup2(n, 0);
    dup2(p[1], 1);
    close(p[0]);
    std::vector<std::string> a = args;
    a.insert(a.begin(), svctest::built_program("kelvrad-sim"));
    std::vector<char*> argv;
    // data() yields a non-const char* into the copy a, which stays alive until execv replaces the
    // process.
    for (std::string& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails; _exit skips the atexit handlers and stdio buffers copied from
    // the parent.
    _exit(126);
  }
  // The parent closes its write end; otherwise read would never see EOF.
  close(p[1]);
  char buf[4096];
  ssize_t got;
  while ((got = read(p[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(got));
  close(p[0]);
  int st = 0;
  struct rusage ru;
  if (wait4(pid, &st, 0, &ru) != pid) return r;
  // Example: 1 s user, 0 s system, 200000 µs and 300000 µs gives 1 + 0.5 = 1.5 s.
  r.cpu_s = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  r.ok = WIFEXITED(st) && WEXITSTATUS(st) == 0;
  return r;
}

/* Sum of "overruns N" over the channel lines. */
double overruns(const std::string& out) {
  double total = 0;
  // Each match is followed by atof on the text after the 9-character label, so "overruns 2 …
  // overruns 3" sums to 5.
  for (size_t p = 0; (p = out.find("overruns ", p)) != std::string::npos; p += 9) total += atof(out.c_str() + p + 9);
  return total;
}

void BM_Sim16FastPace(benchmark::State& state) {
  const double seconds = static_cast<double>(state.range(0));
  double audio = 0, cpu = 0;
  for (auto _ : state) {
    Result r = run({"--fast", "--seconds", std::to_string(seconds), "--", "-x", "-c", "16"});
    if (!r.ok) {
      state.SkipWithError("kelvrad-sim failed");
      return;
    }
    // Manual time is the child's CPU time, so waiting on the device loop is not counted.
    state.SetIterationTime(r.cpu_s);
    // With Arg(30), each iteration adds 16 × 30 = 480 audio seconds; at 12 CPU seconds the counter
    // reads 40.
    audio += 16 * seconds;
    cpu += r.cpu_s;
  }
  // The cpu > 0 test keeps the counter at 0 instead of dividing by zero.
  state.counters["audio_s_per_cpu_s"] = cpu > 0 ? audio / cpu : 0;
}
BENCHMARK(BM_Sim16FastPace)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Sim16RealTime(benchmark::State& state) {
  double total_overruns = 0;
  for (auto _ : state) {
    // Without --fast the simulator runs at real-time pace, so this is where overruns show.
    Result r = run({"--seconds", "3", "--", "-x", "-c", "16"});
    if (!r.ok) {
      state.SkipWithError("kelvrad-sim failed");
      return;
    }
    total_overruns += overruns(r.out);
    state.SetIterationTime(r.cpu_s);
  }
  state.counters["overruns"] = total_overruns;
}
BENCHMARK(BM_Sim16RealTime)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
