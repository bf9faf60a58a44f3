// A whole act played headless from a scratch folder with the show's files; the counter is how
// many times faster than real time it ran (the act's length is its frame log's last time).
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline void kiv_bench_whole_act(benchmark::State& state, const std::string& program) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kiv_bench_run_" + program);
  fs::create_directories(dir / "rec");
  fs::create_directories(dir / "data");
  for (const auto& entry : fs::directory_iterator(KIV_SHOW_DIR))
    if (entry.is_regular_file() && !fs::exists(dir / entry.path().filename()))
      fs::create_symlink(entry.path(), dir / entry.path().filename());
  const std::string command = "cd '" + dir.string() + "' && KIV_VIDEO=headless KIV_RECORD=rec '" +
                              std::string(KIV_SHOW_DIR) + "/" + program + "' > /dev/null 2>&1";
  double wall = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("the act did not end cleanly");
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  std::ifstream log(dir / "rec" / "frames.log");
  long long t = 0, last = 0;
  std::string crc;
  while (log >> t >> crc) last = t;
  state.counters["times_real_time"] = wall > 0 ? double(last) / 1e6 * double(state.iterations()) / wall : 0;
}
