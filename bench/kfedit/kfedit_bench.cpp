// What one frame of the editor's main screen costs with a 5000-face animation in view: the
// animation and two camera markers through the pipeline, the header, the info block, the gizmo.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/pipeline.h"
#include "kernel/sysmem.h"
#include "kfedit/editor.h"
#include "tools/kivdata/kd_font.h"
#include "tools/kivdata/kd_palette.h"
#include "tools/meshes/meshes.h"
#include "video/driver.h"
#include "video/font.h"

namespace {

// Five tori of 1000 faces each side by side in front of the view camera, and two cameras whose
// markers are in view too.
void BM_EditorFrame(benchmark::State& state) {
  static std::vector<uint8_t> font = kdFontBlock(KD_INK, KD_SHADE);
  static std::vector<uint8_t> frame(BACK_BLOCK_BYTES);
  init_mem();
  startEngineTables();
  engineFont = font.data();
  drawTarget = frame.data();
  KfEditor editor;
  Object* marker = meshCube(120);
  objectSetShading(marker, 3);
  kfEditInit(&editor, marker);
  uint32_t faces = 0;
  for (int i = 0; i < 5; i++) {
    Object* torus = meshTorus(260, 90, 25, 20);
    objectSetShading(torus, 3);
    faces += torus->faceCount;
    const int32_t track = kfEditAddObject(editor.animation, torus, "TORUS.ZOB");
    objectSetPosition(editor.animation->objectTracks[track]->object, -1000 + 500 * i, (i % 2) * 200 - 100, 2000);
    objectSetAngles(editor.animation->objectTracks[track]->object, 60, 20 * i, 0);
  }
  kfEditFrame(&editor, 0x39, 0);  // camera mode, then back: two cameras for markers
  kfEditFrame(&editor, 0x0E, 0);
  kfEditFrame(&editor, 0x0E, 0);
  kfEditFrame(&editor, 0x39, 0);
  for (int32_t i = 0; i < 2; i++)
    cameraSetPosition(editor.animation->cameraTracks[i]->camera, 900 * (2 * i - 1), -300, 500);
  for (auto _ : state) {
    kfEditFrame(&editor, 0, 0);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(faces) + " faces, " + std::to_string(editor.animation->pipeline->visibleCount) +
                 " drawn");
  kfEditFree(&editor);
  engineFont = nullptr;
  reset_mem();
}
BENCHMARK(BM_EditorFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
