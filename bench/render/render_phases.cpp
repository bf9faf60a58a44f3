// render_phases SCENE: the shortest time of each stage of a frame (add, sort, draw, clear) over
// 400 frames of one benchmark scene. On a shared machine the shortest times are the ones that
// compare between builds; instruction counts come from render_frames under callgrind.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "bench/render/render_stage.h"

int main(int argc, char** argv) {
  const RenderCase* scenes[] = {&RENDER_GOURAUD, &RENDER_TEXTURED, &RENDER_UNCHANGED};
  const RenderCase* scene = nullptr;
  for (const RenderCase* s : scenes)
    if (argc == 2 && std::strcmp(argv[1], s->name) == 0) scene = s;
  if (scene == nullptr) {
    std::fprintf(stderr, "usage: render_phases gouraud|textured|unchanged\n");
    return 2;
  }
  RenderStage stage(scene->rings, scene->sides, scene->shading, scene->distance);
  stage.frame(0, true);
  using Clock = std::chrono::steady_clock;
  auto micros = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
  };
  double best[5] = {1e30, 1e30, 1e30, 1e30, 1e30};
  for (int i = 1; i <= 400; ++i) {
    const auto t0 = Clock::now();
    if (scene->turn) {
      objectSetAngles(stage.mesh, 40 + i % 360, i % 360, 0);
      pipelineReset(stage.pipeline);
      pipelineAddObject(stage.mesh, stage.pipeline);
    }
    const auto t1 = Clock::now();
    if (scene->turn) pipelineSort(stage.pipeline);
    const auto t2 = Clock::now();
    pipelineDraw(stage.pipeline);
    const auto t3 = Clock::now();
    fillBytes(drawTarget, FRAME_BYTES, 0);
    const auto t4 = Clock::now();
    const double stage_us[4] = {micros(t0, t1), micros(t1, t2), micros(t2, t3), micros(t3, t4)};
    for (int k = 0; k < 4; ++k) best[k] = std::min(best[k], stage_us[k]);
    best[4] = std::min(best[4], micros(t0, t4));
  }
  std::printf("%s: add %.0f us, sort %.0f us, draw %.0f us, clear %.0f us, frame %.0f us\n", scene->name,
              best[0], best[1], best[2], best[3], best[4]);
  return 0;
}
