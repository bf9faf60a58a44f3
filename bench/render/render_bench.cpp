// Frame costs of the renderer: a screen-filling gouraud mesh, a textured scene, and the redraw
// of an unchanged frame (the pipeline's cache), each on one core.
#include <benchmark/benchmark.h>

#include "bench/render/render_stage.h"

namespace {

void runFrames(benchmark::State& state, const RenderCase& scene) {
  RenderStage stage(scene.rings, scene.sides, scene.shading, scene.distance);
  stage.frame(0, true);
  int angle = 1;
  for (auto _ : state) {
    stage.frame(angle++, scene.turn);
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = static_cast<double>(stage.mesh->faceCount);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Goal: at least 500 frames a second (transform, cull, light, sort and fill).
void GouraudMesh20000Faces(benchmark::State& state) { runFrames(state, RENDER_GOURAUD); }
BENCHMARK(GouraudMesh20000Faces)->Unit(benchmark::kMicrosecond);

// Goal: at least 1,000 frames a second.
void TexturedScene5000Faces(benchmark::State& state) { runFrames(state, RENDER_TEXTURED); }
BENCHMARK(TexturedScene5000Faces)->Unit(benchmark::kMicrosecond);

// The same gouraud mesh without change between frames: only the drawing is paid. Compare its
// time with GouraudMesh20000Faces for the share of the geometry work that the cache saves.
void GouraudMeshUnchangedFrame(benchmark::State& state) { runFrames(state, RENDER_UNCHANGED); }
BENCHMARK(GouraudMeshUnchangedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
