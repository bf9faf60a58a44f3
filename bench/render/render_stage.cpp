// The benchmark scenes of the renderer.
#include "bench/render/render_stage.h"

#include "engine/cppoly.h"
#include "engine/engine.h"
#include "kernel/sysmem.h"
#include "tests/render/scene.h"

// The first stage built in a process sets up the engine tables and the texture, and later ones
// reuse them. Every stage points the shared drawTarget at its own block, so frames land in the
// block of the stage built last.
RenderStage::RenderStage(int rings, int sides, int32_t shading, int32_t distance) {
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

RenderStage::~RenderStage() {
  freePipeline(pipeline);
  freeObject(mesh);
}

void RenderStage::frame(int angle, bool turn) {
  // Angle 400 gives 80 and 40 degrees; without a turn the mesh keeps its pose.
  if (turn) objectSetAngles(mesh, 40 + angle % 360, angle % 360, 0);
  pipelineRender(&mesh, 1, pipeline);
  fillBytes(drawTarget, FRAME_BYTES, 0);
}
