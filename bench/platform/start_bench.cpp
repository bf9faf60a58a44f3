// What a start at a moment costs: an act run headless with KIV_START=T up to T + 1 s of its
// clock (where KIV_MAX_SECONDS ends it), wall time per run. The start at 0 is the act's own
// start-up and one second of it; the others add the run up to T. Goal: under a second to reach
// any moment of either act (act one is about 157 s long, act two 245 s).
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A scratch folder holding links to the show's files, as the acts run from one.
fs::path scratch() {
  const fs::path dir = fs::temp_directory_path() / "kiv_bench_start";
  fs::create_directories(dir / "data");
  for (const auto& entry : fs::directory_iterator(KIV_SHOW_DIR))
    if (entry.is_regular_file() && entry.path().filename() != "debug.log" &&
        !fs::exists(fs::symlink_status(dir / entry.path().filename())))
      fs::create_symlink(entry.path(), dir / entry.path().filename());
  return dir;
}

void BM_StartAt(benchmark::State& state, const char* program) {
  const int64_t seconds = state.range(0);
  const std::string command = "cd '" + scratch().string() + "' && KIV_VIDEO=headless KIV_START=" +
                              std::to_string(seconds) + " KIV_MAX_SECONDS=" + std::to_string(seconds + 1) +
                              " '" + KIV_SHOW_DIR + "/" + program + "' > /dev/null 2>&1";
  double wall = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // KIV_MAX_SECONDS ends the run with status 2 (an act shorter than T ends with 0).
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 2 && WEXITSTATUS(status) != 0))
      state.SkipWithError("the act failed");
  }
  state.counters["seconds_to_reach"] = wall / double(state.iterations());
  state.SetLabel("goal: under 1 s");
}

BENCHMARK_CAPTURE(BM_StartAt, act_one, "kiv1.dat")->Arg(0)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_StartAt, act_two, "kiv2.dat")->Arg(0)->Arg(100)->Arg(240)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
