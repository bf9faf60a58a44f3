// render_frames SCENE N: draws N frames of one benchmark scene, for instruction counts under
// callgrind (wall time on a shared machine is too noisy to compare small changes).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/render/render_stage.h"

int main(int argc, char** argv) {
  const RenderCase* scenes[] = {&RENDER_GOURAUD, &RENDER_TEXTURED, &RENDER_UNCHANGED};
  const RenderCase* scene = nullptr;
  for (const RenderCase* s : scenes)
    if (argc == 3 && std::strcmp(argv[1], s->name) == 0) scene = s;
  const int frames = argc == 3 ? std::atoi(argv[2]) : 0;
  if (scene == nullptr || frames <= 0) {
    std::fprintf(stderr, "usage: render_frames gouraud|textured|unchanged FRAMES\n");
    return 2;
  }
  RenderStage stage(scene->rings, scene->sides, scene->shading, scene->distance);
  stage.frame(0, true);
  for (int i = 1; i <= frames; ++i) stage.frame(i, scene->turn);
  return 0;
}
