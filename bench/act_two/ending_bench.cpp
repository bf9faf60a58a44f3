// What the ending's scenes cost a frame: the landscape credits in the wave quarter of a pattern
// (its heaviest frames: the turn, the stamp, the tint and both waves) and the credits world
// (the light map scrolled and written, the animation drawn). Goal: every frame under 1 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "act_two/boot.h"
#include "act_two/closing_text.h"
#include "act_two/creditsworld.h"
#include "act_two/landscape.h"
#include "act_two/state.h"
#include "bench/act_two/bench_stage.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/archive.h"
#include "platform/pc_test.h"
#include "tools/kivdata/kd_data.h"

namespace {

namespace fs = std::filesystem;

// Act two started as the program starts it, in a scratch directory holding the generated data
// as DEMO.FB2 and the show's songs and samples; no song plays, so the frames' pacing waits
// cost nothing but the clock's steps.
void stage() {
  static bool ready = false;
  if (ready) return;
  actTwoBenchStage("ending", false);
  act2.endingPipeline = allocPipeline(2000, kiv2Render);
  ready = true;
}

// Each iteration plays the scene's lines from its set-up, so every pass shows the same frames:
// each line's cost is its cheapest over the passes (what the machine's other work added is gone),
// the heaviest frame the costliest line's, a quarter of it (four frames a line).
struct LineTimes {
  std::vector<double> best;
  double total = 0;
  int lines = 0;
  void add(size_t line, double seconds) {
    if (best.size() <= line) best.resize(line + 1, 1e9);
    best[line] = std::min(best[line], seconds);
    total += seconds;
    lines++;
  }
  void report(benchmark::State& state) const {
    state.counters["frame_us"] = lines ? total / (4.0 * lines) * 1e6 : 0;
    state.counters["heaviest_frame_us"] = best.empty() ? 0 : *std::max_element(best.begin(), best.end()) / 4 * 1e6;
  }
};

template <typename Line>
double timed(Line line) {
  const auto t0 = std::chrono::steady_clock::now();
  line();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

uint16_t waveRow() { return 48; }
bool playing() { return false; }

// Row 48 in every frame: the magenta tint, the picture wave and the landscape wave each time,
// while the island tumbles through its turns.
void BM_LandscapeCreditFrames(benchmark::State& state) {
  stage();
  LineTimes times;
  for (auto _ : state) {
    Landscape scene{};
    scene.row = waveRow;
    scene.finished = playing;
    landscapeOpen(&scene);
    for (size_t i = 0; i < LANDSCAPE_CREDIT_LINES; i++)
      times.add(i, timed([&] { creditLine(&scene, landscapeCreditLines[i]); }));
    landscapeClose(&scene);
  }
  times.report(state);
}
BENCHMARK(BM_LandscapeCreditFrames)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_CreditsWorldFrames(benchmark::State& state) {
  stage();
  LineTimes times;
  for (auto _ : state) {
    World* world = creditsWorldOpen();
    for (size_t i = 0; i < CREDITS_WORLD_LINES; i++)
      times.add(i, timed([&] { worldCreditLine(world, creditsWorldLines[i]); }));
    creditsWorldClose(world);
  }
  times.report(state);
}
BENCHMARK(BM_CreditsWorldFrames)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
