// What a recording costs: the guard words' and the checked writes' share of a headless act-one
// run (goal: under 1% each), how much faster than real time act one runs headless with its
// recording (goal: at least 1000 times), and scripts/record.sh making act one's MP4 at 1600x1200,
// ffmpeg included (goal: at least 10 times faster than real time).
//
// Each run of the act is a child process, so that every run starts from a fresh process and its
// CPU time is its own. Three variants run back to back, round after round:
//   shipped     guard words on, recording into a folder (every write checked);
//   no guards   the memory manager without its guard words;
//   no record   no recording at all: the recorder's whole cost, its checks included.
// Each round's differences are taken within it and the median round counts, so that the
// machine's other load falls on the variants alike; on a busy machine the whole-run differences
// still scatter by a few percent either way. The precise counters are the parts measured on
// their own: the guard words' cost per allocated block (an act run makes about a thousand), and
// the once-a-second work of a recording (a header rewrite, two flushes, two fstat calls) scaled
// to the act's length; the other checks are a compare per write.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/whole_act.h"
#include "kernel/sysmem.h"
#include "platform/pc_audio.h"
#include "platform/pc_core.h"
#include "platform/pc_record.h"

int kiv1_main(int argc, char** argv);

namespace {

namespace fs = std::filesystem;

const fs::path scratch = fs::temp_directory_path() / "kiv_bench_record";

void prepare_scratch() {
  fs::create_directories(scratch);
  for (const auto& entry : fs::directory_iterator(KIV_SHOW_DIR))
    if (entry.is_regular_file() && entry.path().filename() != "debug.log" &&
        !fs::exists(fs::symlink_status(scratch / entry.path().filename())))
      fs::create_symlink(entry.path(), scratch / entry.path().filename());
}

// One act run in a child: its CPU seconds (user and system), or a negative number on failure.
double act_run(bool guards, bool record) {
  fs::remove_all(scratch / "rec");
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(scratch.c_str()) != 0) _exit(126);
    setenv("KIV_VIDEO", "headless", 1);
    if (record) setenv("KIV_RECORD", "rec", 1);
    else unsetenv("KIV_RECORD");
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    mem_set_guards(guards);
    char name[] = "kiv1.dat";
    char* argv[] = {name, nullptr};
    kiv1_main(1, argv);
    _exit(125);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double act_length_seconds() {
  std::ifstream log(scratch / "rec" / "frames.log");
  unsigned long long t = 0, last = 0;
  std::string crc;
  while (log >> t >> crc) last = t;
  return double(last) / 1e6;
}

// The once-a-second work of a recording, alone: a frame whose time has passed the next sync
// point, less the same frame without it.
double sync_seconds() {
  const fs::path dir = scratch / "sync";
  fs::remove_all(dir);
  setenv("KIV_RECORD", dir.c_str(), 1);
  pc_use_backend(&pc_headless_backend);
  unsetenv("KIV_RECORD");
  pc_audio_open(22050, 2, 8);
  static uint8_t sound[2 * 315];  // a frame's worth of sound, whatever the step
  uint64_t t = 0;                 // the recording's clock only moves on
  auto time_frames = [&](uint64_t step_us, int n) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++) {
      pc_audio_write(sound, 315);
      pc_record_frame(t += step_us, pc_display, pc_dac);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
  };
  const int n = 2000;
  double with_sync = 1e9, without = 1e9;
  for (int round = 0; round < 5; round++) {
    with_sync = std::min(with_sync, time_frames(1000000, n));
    without = std::min(without, time_frames(14268, n));
  }
  pc_record_close();
  fs::remove_all(dir);
  return std::max(0.0, with_sync - without);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_GuardsAndChecksShareOfAnActRun(benchmark::State& state) {
  prepare_scratch();
  // Each round runs the three variants back to back (in turn reversed, so that none always
  // comes first) and gives one difference each; the median round counts.
  std::vector<double> shipped, guards, recording;
  bool reversed = false;
  for (auto _ : state) {
    double a = 0, b = 0, c = 0;
    if (reversed) c = act_run(true, false);
    else a = act_run(true, true);
    b = act_run(false, true);
    if (reversed) a = act_run(true, true);
    else c = act_run(true, false);
    reversed = !reversed;
    if (a < 0 || b < 0 || c < 0) {
      state.SkipWithError("the act did not end cleanly");
      return;
    }
    shipped.push_back(a);
    guards.push_back((a - b) / a * 100);
    recording.push_back((a - c) / a * 100);
    state.SetIterationTime(a + b + c);
  }
  act_run(true, true);
  const double act_seconds = act_length_seconds();
  const double sync = sync_seconds();
  state.counters["act_cpu_ms"] = median(shipped) * 1e3;
  state.counters["guards_pct"] = median(guards);
  state.counters["whole_recording_pct"] = median(recording);
  state.counters["sync_us"] = sync * 1e6;
  state.counters["checks_pct"] = sync * act_seconds / median(shipped) * 100;
}
BENCHMARK(BM_GuardsAndChecksShareOfAnActRun)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The guard words alone, per block: an allocation and its free with the guards off (0) and on
// (1), over the sizes the act allocates (a few bytes to a 64000-byte picture). A headless run of
// act one makes about a thousand such pairs.
const char bench_id[] = "$Id: BENCH.C 1.0 1996/05/25 00:00:00 zorvath Exp $";

void BM_AllocAndFreeOneBlock(benchmark::State& state) {
  // The manager's start-up line would land among the results.
  std::fflush(stdout);
  const int out = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  init_mem();
  std::fflush(stdout);
  dup2(out, STDOUT_FILENO);
  close(out);
  close(null);
  mem_set_guards(state.range(0) != 0);
  const uint32_t sizes[] = {12, 768, 4096, 64000, 65536};
  size_t i = 0;
  for (auto _ : state) {
    void* p = memAlloc(sizes[i++ % 5], bench_id, "bench.c", 1);
    benchmark::DoNotOptimize(p);
    memFree(p, bench_id, "bench.c", 2);
  }
  mem_set_guards(true);
  reset_mem();
}
BENCHMARK(BM_AllocAndFreeOneBlock)->Arg(0)->Arg(1);

// Act one headless, recording into a folder, as the golden test and play.sh run it.
void BM_ActOneRecordedHeadless(benchmark::State& state) {
  state.SetLabel("goal: at least 1000 times faster than real time");
  kiv_bench_whole_act(state, "kiv1.dat");
}
BENCHMARK(BM_ActOneRecordedHeadless)->Iterations(5)->Unit(benchmark::kMillisecond);

// scripts/record.sh --act 1 --size 1600x1200: the act's segments streamed to ffmpegs side by
// side (one a processor) and joined with its sound; the counter is the act's length over the
// whole run's wall time.
void BM_RecordShActOne1600x1200(benchmark::State& state) {
  state.SetLabel("goal: at least 10 times faster than real time, ffmpeg included");
  if (std::system("command -v ffmpeg > /dev/null") != 0) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  const fs::path dir = fs::temp_directory_path() / "kiv_bench_record_sh";
  double wall = 0;
  for (auto _ : state) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string command = "KIV_SHOW_DIR='" + std::string(KIV_SHOW_DIR) + "' KIV_RECORD='" + dir.string() +
                                "/rec' '" + KIV_SOURCE_DIR + "/scripts/record.sh' --act 1 --size 1600x1200 '" +
                                dir.string() + "/show.mp4' > /dev/null 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("record.sh failed");
      return;
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  std::ifstream log(dir / "rec" / "act1" / "frames.log");
  long long t = 0, last = 0;
  std::string crc;
  while (log >> t >> crc) last = t;
  state.counters["times_real_time"] = wall > 0 ? double(last) / 1e6 * double(state.iterations()) / wall : 0;
  fs::remove_all(dir);
}
BENCHMARK(BM_RecordShActOne1600x1200)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
