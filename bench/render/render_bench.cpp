// Frame costs of the renderer: a screen-filling gouraud mesh, a textured scene, and the redraw
// of an unchanged frame (the pipeline's cache), each on one core.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/camera.h"
#include "engine/cppoly.h"
#include "engine/engine.h"
#include "engine/pipeline.h"
#include "kernel/sysmem.h"
#include "tests/render/scene.h"
#include "video/driver.h"

namespace {

struct Stage {
  std::vector<uint8_t> block = std::vector<uint8_t>(BACK_BLOCK_BYTES);
  Camera camera;
  Pipeline* pipeline = nullptr;
  Object* mesh = nullptr;

  // A torus of about `faces` faces, close enough to fill the screen.
  Stage(int rings, int sides, int32_t shading, int32_t distance) {
    static bool ready = false;
    static uint8_t texture[TEXTURE_BYTES];
    if (!ready) {
      init_mem();
      startEngineTables();
      fillSceneTexture(texture);
      textureStore(texture);
      ready = true;
    }
    drawTarget = block.data();
    cameraInit(&camera);
    mesh = makeTorus(rings, sides, 80, 35);
    objectSetShading(mesh, shading);
    objectSetTexture(mesh, 0);
    objectSetPosition(mesh, 0, 0, distance);
    pipeline = allocPipeline(static_cast<int32_t>(mesh->faceCount));
    pipelineSetCamera(pipeline, &camera);
  }
  ~Stage() {
    freePipeline(pipeline);
    freeObject(mesh);
  }
  void frame(int angle, bool turn) {
    if (turn) objectSetAngles(mesh, 40 + angle % 360, angle % 360, 0);
    pipelineRender(&mesh, 1, pipeline);
    fillBytes(drawTarget, FRAME_BYTES, 0);
  }
};

void runFrames(benchmark::State& state, Stage& stage, bool turn) {
  int angle = 0;
  for (auto _ : state) {
    stage.frame(angle++, turn);
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = static_cast<double>(stage.mesh->faceCount);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Goal: at least 500 frames a second (transform, cull, light, sort and fill).
void GouraudMesh20000Faces(benchmark::State& state) {
  Stage stage(125, 80, 3, 150);
  runFrames(state, stage, true);
}
BENCHMARK(GouraudMesh20000Faces)->Unit(benchmark::kMicrosecond);

// Goal: at least 1,000 frames a second.
void TexturedScene5000Faces(benchmark::State& state) {
  Stage stage(50, 50, 4, 200);
  runFrames(state, stage, true);
}
BENCHMARK(TexturedScene5000Faces)->Unit(benchmark::kMicrosecond);

// The same gouraud mesh without change between frames: only the drawing is paid. Compare its
// time with GouraudMesh20000Faces for the share of the geometry work that the cache saves.
void GouraudMeshUnchangedFrame(benchmark::State& state) {
  Stage stage(125, 80, 3, 150);
  stage.frame(0, true);
  runFrames(state, stage, false);
}
BENCHMARK(GouraudMeshUnchangedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
