// The ship afterimage: two instances of the ship, a solid one and a drifting copy of dots.
#include "act_two/afterimage.h"

#include <algorithm>
#include <cstring>

#include "act_two/fade64.h"
#include "act_two/pace.h"
#include "act_two/scenes.h"
#include "act_two/state.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/igl1lib.h"
#include "video/driver.h"
#include "video/palette.h"

namespace {

constexpr int32_t CAMERA_Z = -3000;
constexpr int32_t SHIP_Z = -2426;  // 574 units in front of the camera
constexpr int32_t SHIP_ANGLES[3] = {90, 180, 45};
constexpr int32_t DOTS = 11;  // shading type: every face drawn as its three corner points

void waitRetraces(int count) {
  for (int i = 0; i < count; i++) waitRetrace();
}

}  // namespace

void copyVertexPositions(const Object* from, Object* to) {
  const uint32_t count = std::min(from->vertexCount, to->vertexCount);
  for (uint32_t i = 0; i < count; i++) to->VertexList[i].position = from->VertexList[i].position;
}

void driftVertices(Object* object) {
  for (uint32_t i = 0; i < object->vertexCount; i++) {
    object->VertexList[i].position.x += AFTERIMAGE_DRIFT_X;
    object->VertexList[i].position.y += AFTERIMAGE_DRIFT_Y;
  }
}

void afterimageFrame(World* world, Object* ship, Object* dots, bool tint) {
  if (tint) redTint(act2.picturePalette);
  showFrame();
  std::memset(backBuffer, AFTERIMAGE_BACKGROUND, FRAME_BYTES);
  objectRotate(ship, 1, 0, 0, kiv2Engine);
  objectRotate(dots, 1, 0, 0, kiv2Engine);
  worldDraw(world, act2.mainPipeline);
  driftVertices(dots);
}

void shipAfterimage() {
  std::memset(screenPtr, 0, FRAME_BYTES);
  std::memset(backBuffer, 0, FRAME_BYTES);
  uint8_t* space = engineSpacePalette();
  std::memcpy(space + 3 * AFTERIMAGE_BACKGROUND, afterimageBlue, 3);
  setPalette(space);

  World* world = allocWorld(3);
  Object* ship = objectLoadBinary("SHIP2.BIN", 0, igl1_file_ops);
  worldAddObjects(world, ship);
  Object* dots = objectLoadBinary("SHIP2.BIN", 0, igl1_file_ops);
  worldAddObjects(world, dots);
  cameraSetPosition(&world->camera, 0, 0, CAMERA_Z);
  cameraSetAngles(&world->camera, 0, 0, 0);
  pipelineSetCamera(act2.mainPipeline, &world->camera);
  objectSetShading(dots, DOTS);
  for (Object* object : {ship, dots}) {
    objectSetPosition(object, 0, 0, SHIP_Z);
    objectSetAngles(object, SHIP_ANGLES[0], SHIP_ANGLES[1], SHIP_ANGLES[2]);
  }

  for (int pass = 0; pass < AFTERIMAGE_PASSES; pass++) {
    copyVertexPositions(ship, dots);
    // picturePalette still holds the battle's reddened space palette: the first pass takes it
    // a step redder a frame, the background colour left out.
    for (int frame = 0; frame < AFTERIMAGE_FRAMES; frame++) {
      afterimageFrame(world, ship, dots, pass == 0);
      waitRetraces(actTwoPace.afterimageRetracesPerFrame);
    }
  }
  freeWorld(world);
}
