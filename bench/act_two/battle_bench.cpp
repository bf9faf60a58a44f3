// What the space battle costs a frame: every draw step of the shots with explosions (the world,
// the stars, the debris of dots, four rings of the explosion picture, the laser), over the
// act's own worlds. Goal: the heaviest frame under 1 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "act_two/battle.h"
#include "act_two/boot.h"
#include "act_two/scene.h"
#include "act_two/state.h"
#include "bench/act_two/bench_stage.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/archive.h"
#include "files/igl1lib.h"
#include "platform/pc_test.h"
#include "tools/kivdata/kd_data.h"

namespace {

namespace fs = std::filesystem;

// Act two started as the program starts it, in a scratch directory holding the generated data
// as DEMO.FB2 and the show's songs and samples, with the story's pipelines and star field.
void stage() {
  static bool ready = false;
  if (ready) return;
  actTwoBenchStage("battle", true);
  ready = true;
}

// The shots with explosions: scene4, scene7, scene8, scene91 (with the laser), scene10 and
// scene11a (the carrier).
const int explodingShots[] = {1, 4, 5, 7, 8, 9};

// Each iteration plays the shot from its first frame, update by update, timing only the draw
// steps: each frame's cost is its cheapest over the passes, the heaviest frame the costliest.
void BM_BattleHeaviestFrame(benchmark::State& state) {
  stage();
  const BattleShot& shot = battleShots[explodingShots[state.range(0)]];
  std::vector<double> best;
  for (auto _ : state) {
    World* world = loadShotWorld(shot);
    act2.frameIndex = 0;
    beginBattleShot(shot, world);
    for (size_t frame = 0;; frame++) {
      const bool more = battleUpdate() != 0;
      const auto t0 = std::chrono::steady_clock::now();
      battleDraw();
      const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (best.size() <= frame) best.resize(frame + 1, 1e9);
      best[frame] = std::min(best[frame], t);
      if (!more) break;
    }
    endBattleShot();
    freeWorld(world);
  }
  const auto worst = std::max_element(best.begin(), best.end());
  state.counters["heaviest_frame_us"] = *worst * 1e6;
  state.SetLabel(std::string(shot.world) + " step " + std::to_string(worst - best.begin()));
}
BENCHMARK(BM_BattleHeaviestFrame)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
