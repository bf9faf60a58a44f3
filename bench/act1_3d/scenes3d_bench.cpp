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
#include "bench/whole_act.h"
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

// The whole act on the headless clock (goal: at least 100 times faster than real time).
void BM_WholeActHeadless(benchmark::State& state) { kiv_bench_whole_act(state, "kiv1.dat"); }
BENCHMARK(BM_WholeActHeadless)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
