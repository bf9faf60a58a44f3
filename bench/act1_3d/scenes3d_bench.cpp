// What the act's 3D scenes cost: the heaviest frame of each flight, and the whole act headless.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "act_one/scenes.h"
#include "engine/engine.h"
#include "engine/keyframe.h"
#include "files/archive.h"
#include "files/filelib.h"
#include "kernel/settings.h"
#include "kernel/sysmem.h"
#include "tools/kivdata/kd_data.h"
#include "video/driver.h"

namespace {

namespace fs = std::filesystem;

// The act's data packed into a scratch directory, the engine's tables and the file library.
void stage() {
  static bool ready = false;
  if (ready) return;
  const fs::path dir = fs::temp_directory_path() / "kiv_bench_act1_3d";
  fs::create_directories(dir);
  std::vector<ArchiveMember> members;
  for (KdFile& f : kdActOneFiles()) members.push_back({f.name, std::move(f.bytes)});
  std::string error;
  if (!archive_write_fib2((dir / "ROOT.FIB").string(), members, "LZW1", &error)) std::abort();
  if (chdir(dir.c_str()) != 0) std::abort();
  init_mem();
  startEngineTables();
  std::strcpy(fib_name, "ROOT.FIB");
  std::strcpy(data_path, "./");
  debug_log_on = 0;
  init_filelib();
  static uint8_t frame[BACK_BLOCK_BYTES];  // 400 rows, as video set-up makes it
  drawTarget = frame;
  ready = true;
}

const Scene3d* const scenes[] = {&logo3Flight, &whatFlight, &whoFlight, &beerFlight, &beer2Flight};

// The scene played to its slowest frame (timed once over the whole flight), then that frame
// drawn again and again: kfDraw recomputes every frame.
void BM_HeaviestFrame(benchmark::State& state) {
  stage();
  const Scene3d& scene = *scenes[state.range(0)];
  Animation* a = loadScene3d(scene);
  kfReset(a);
  int frame = 0, slowest = 0;
  double worst = 0;
  while (kfPlayFrame(a)) {
    const auto t0 = std::chrono::steady_clock::now();
    kfDraw(a);
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (t > worst) worst = t, slowest = frame;
    frame++;
  }
  kfReset(a);
  for (int f = 0; f <= slowest; f++) kfPlayFrame(a);
  for (auto _ : state) {
    kfDraw(a);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(scene.file) + " frame " + std::to_string(slowest));
  kfFreeAnimation(a);
}
BENCHMARK(BM_HeaviestFrame)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// The whole act on the headless clock; the counter is how many times faster than real time.
void BM_WholeActHeadless(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "kiv_bench_act1_3d_run";
  fs::create_directories(dir / "rec");
  for (const auto& entry : fs::directory_iterator(KIV_SHOW_DIR))
    if (entry.is_regular_file() && !fs::exists(dir / entry.path().filename()))
      fs::create_symlink(entry.path(), dir / entry.path().filename());
  const std::string command = "cd '" + dir.string() + "' && KIV_VIDEO=headless KIV_RECORD=rec '" +
                              std::string(KIV_SHOW_DIR) + "/kiv1.dat' > /dev/null 2>&1";
  double wall = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("the act did not end cleanly");
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  // The act's length: the last shown frame's time in the frame log.
  std::ifstream log(dir / "rec" / "frames.log");
  long long t = 0, last = 0;
  std::string crc;
  while (log >> t >> crc) last = t;
  state.counters["times_real_time"] = wall > 0 ? double(last) / 1e6 * double(state.iterations()) / wall : 0;
}
BENCHMARK(BM_WholeActHeadless)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
