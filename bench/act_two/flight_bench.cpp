// What the opening flight and hyperspace cost a frame: the tunnel's lookup, its one-off map,
// the star field turned with a camera, a pass of the briefing's warp stars, and the flights'
// draw steps over the act's own worlds. Goal: every frame under 1 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "act_two/boot.h"
#include "act_two/flight.h"
#include "act_two/hyperspace.h"
#include "act_two/stars.h"
#include "act_two/state.h"
#include "bench/act_two/bench_stage.h"
#include "engine/camera.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/archive.h"
#include "files/igl1lib.h"
#include "platform/pc_test.h"
#include "tools/kivdata/kd_data.h"
#include "video/driver.h"

namespace {

namespace fs = std::filesystem;

// Act two started as the program starts it, in a scratch directory holding the generated data
// as DEMO.FB2 and the show's songs and samples, with the story's pipelines and star field.
void stage() {
  static bool ready = false;
  if (ready) return;
  actTwoBenchStage("flight", true);
  randomizeStars();
  buildTunnel();
  ready = true;
}

void BM_TunnelFrame(benchmark::State& state) {
  stage();
  for (auto _ : state) {
    drawTunnel();
    benchmark::DoNotOptimize(act2.overlayBuffer[32000]);
  }
}
BENCHMARK(BM_TunnelFrame)->Unit(benchmark::kMicrosecond);

void BM_TunnelMap(benchmark::State& state) {
  stage();
  for (auto _ : state) buildTunnelMap();
}
BENCHMARK(BM_TunnelMap)->Unit(benchmark::kMicrosecond);

// The star field turned a degree further every frame, so every frame transforms it anew.
void BM_StarField(benchmark::State& state) {
  stage();
  World* view = allocWorld(1);
  int angle = 0;
  for (auto _ : state) {
    cameraSetAngles(&view->camera, 10, angle++ % 360, 0);
    drawStars(view);
  }
  freeWorld(view);
}
BENCHMARK(BM_StarField)->Unit(benchmark::kMicrosecond);

void BM_WarpStarsPass(benchmark::State& state) {
  stage();
  createWarpStars();
  for (auto _ : state) {
    for (WarpStar& s : warpStars)
      if (s.x < 0) s.x += 20000;  // keep the field full, as its first passes are
    moveWarpStars(warpStars, WARP_STARS);
  }
}
BENCHMARK(BM_WarpStarsPass)->Unit(benchmark::kMicrosecond);

// A hyperspace frame as the scene draws it: the tunnel, the ship over it, the screen copy,
// with the ship at the depth given (its largest is the nearest).
void BM_HyperspaceFrame(benchmark::State& state) {
  stage();
  World* world = allocWorld(3);
  worldAddObjects(world, objectLoadBinary("SHIP2.BIN", 0, igl1_file_ops));
  cameraSetPosition(&world->camera, 0, 0, 0);
  cameraSetAngles(&world->camera, 0, 0, 0);
  pipelineSetCamera(act2.mainPipeline, &world->camera);
  objectSetAngles(world->objects[0], 90, 270, 0);
  int32_t z = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    objectSetPosition(world->objects[0], 0, 0, z);
    z ^= 1;  // moved every frame, as in the scene
    drawTunnel();
    copyFrame(act2.overlayBuffer, backBuffer);
    worldDraw(world, act2.mainPipeline);
    copyFrame(backBuffer, screenPtr);
  }
  freeWorld(world);
}
BENCHMARK(BM_HyperspaceFrame)->Arg(5150)->Arg(1150)->Arg(150)->Unit(benchmark::kMicrosecond);

// The flights' draw step at every frame of each world, its costliest frame reported.
void BM_FlightFrames(benchmark::State& state) {
  stage();
  const bool second = state.range(0) == 1;
  World* world = worldLoad(second ? "scene2.wld" : "scene1.wld", igl1_file_ops);
  if (!second) world->objects[0]->faceMode = 1;
  const int frames = second ? FLIGHT_B_FRAMES : FLIGHT_A_FRAMES;
  pipelineSetCamera(act2.mainPipeline, &world->camera);
  int frame = 0;
  for (auto _ : state) {
    if (frame == frames) {
      state.PauseTiming();
      freeWorld(world);
      world = worldLoad(second ? "scene2.wld" : "scene1.wld", igl1_file_ops);
      if (!second) world->objects[0]->faceMode = 1;
      pipelineSetCamera(act2.mainPipeline, &world->camera);
      frame = 0;
      state.ResumeTiming();
    }
    worldPlay(frame++, world);
    showFrame();
    std::fill(backBuffer, backBuffer + FRAME_BYTES, 0);
    drawStars(world);
    worldDraw(world, act2.mainPipeline);
  }
  freeWorld(world);
}
BENCHMARK(BM_FlightFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
