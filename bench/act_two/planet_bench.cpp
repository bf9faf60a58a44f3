// What the planet scenes cost a frame, each at its heaviest: the entry's ripple over the sea,
// the warp under water with the laser and the explosion, the hills and the mountains with the
// height-map window and the mountains' explosion, the landing with its rings, and the globe
// turning under the shadow map. Goal: every frame under 1 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "act_two/approach.h"
#include "act_two/boot.h"
#include "act_two/explosion.h"
#include "act_two/fade64.h"
#include "act_two/state.h"
#include "act_two/surface.h"
#include "bench/act_two/bench_stage.h"
#include "engine/engine.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/archive.h"
#include "files/igl1lib.h"
#include "platform/pc_test.h"
#include "tools/kivdata/kd_data.h"
#include "video/driver.h"
#include "video/pcx.h"

namespace {

namespace fs = std::filesystem;

// Act two started as the program starts it, in a scratch directory holding the generated data
// as DEMO.FB2 and the show's songs and samples, with the story's pipeline and the plasma map.
void stage() {
  static bool ready = false;
  if (ready) return;
  actTwoBenchStage("planet", false);
  act2.mainPipeline = allocPipeline(3500, kiv2Render);
  readPlasmaMap();
  ready = true;
}

// One update and one draw per iteration, the update starting at `frame` each time (replaying a
// frame of a world moves its camera again, so every frame is drawn anew).
void timeFrames(benchmark::State& state, int32_t frame, int32_t (*update)(), void (*draw)()) {
  double total = 0, worst = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    act2.frameIndex = frame;
    update();
    draw();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    total += t;
    worst = std::max(worst, t);
    benchmark::ClobberMemory();
  }
  state.counters["frame_us"] = total / double(state.iterations()) * 1e6;
  state.counters["worst_frame_us"] = worst * 1e6;
}

World* openShot(const char* name, int index) {
  approachWorld[index] = worldLoad(name);
  shotCameraReset(approachWorld[index]);
  return approachWorld[index];
}

void closeShot(int index) {
  freeWorld(approachWorld[index]);
  approachWorld[index] = nullptr;
}

void BM_EntryFrame(benchmark::State& state) {
  stage();
  World* w = openShot("entry.wld", 0);
  prepareSurface(w->objects[1], 2);
  timeFrames(state, 40, entryUpdate, entryDraw);
  closeShot(0);
}
BENCHMARK(BM_EntryFrame)->Unit(benchmark::kMicrosecond);

void BM_WarpFrame(benchmark::State& state) {
  stage();
  World* w = openShot("scene14.wld", 0);
  startExplosion(w->objects[1]);
  timeFrames(state, 28, warpUpdate, warpDraw);
  closeShot(0);
}
BENCHMARK(BM_WarpFrame)->Unit(benchmark::kMicrosecond);

void BM_HillsFrame(benchmark::State& state) {
  stage();
  World* w = openShot("scene15.wld", 0);
  prepareSurface(w->objects[2], 1);
  timeFrames(state, 40, plasmaUpdate1, plasmaDraw1);
  closeShot(0);
}
BENCHMARK(BM_HillsFrame)->Unit(benchmark::kMicrosecond);

void BM_MountainsFrame(benchmark::State& state) {
  stage();
  World* w = openShot("scene16.wld", 1);
  prepareSurface(w->objects[1], 1);
  startExplosion(w->objects[0]);
  timeFrames(state, 26, plasmaUpdate2, plasmaDraw2);
  closeShot(1);
}
BENCHMARK(BM_MountainsFrame)->Unit(benchmark::kMicrosecond);

void BM_LandingFrame(benchmark::State& state) {
  stage();
  surfaceWorld[0] = worldLoad("scene17.wld");
  shotCameraReset(surfaceWorld[0]);
  act2.scenePart = 0;
  startExplosion(surfaceWorld[0]->objects[3]);
  timeFrames(state, 40, surfaceUpdate, surfaceDraw);
  freeWorld(surfaceWorld[0]);
  surfaceWorld[0] = nullptr;
}
BENCHMARK(BM_LandingFrame)->Unit(benchmark::kMicrosecond);

// The globe's turning frames: the height picture over it, lit by the shadow map.
void BM_GlobeFrame(benchmark::State& state) {
  stage();
  static uint8_t shadow[65536];
  readPcx("shadwmap.pcx", shadow, shadow, sizeof shadow, igl1_file_ops);
  uint8_t* previous = engineSetLightMap(shadow);
  World* w = worldLoad("scene21.wld");
  shotCameraReset(w);
  for (int32_t f = 0; f < w->endFrame; f++) worldPlay(f, w);
  objectSetShading(w->objects[0], 9);
  objectSetTexture(w->objects[0], 0);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    showFrame();
    std::memset(backBuffer, 0, FRAME_BYTES);
    objectRotate(w->objects[0], 2, 0, -1, kiv2Engine);
    worldDraw(w, act2.mainPipeline);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::ClobberMemory();
  }
  state.counters["frame_us"] = total / double(state.iterations()) * 1e6;
  freeWorld(w);
  engineSetLightMap(previous);
}
BENCHMARK(BM_GlobeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
