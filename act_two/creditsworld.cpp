// The credits world over "bishoujo.uni" from order 30.
#include "act_two/creditsworld.h"

#include <cstring>

#include "act_two/closing_text.h"
#include "act_two/draw2.h"
#include "act_two/fade64.h"
#include "act_two/pace.h"
#include "act_two/scenes.h"
#include "act_two/state.h"
#include "engine/cppoly.h"
#include "engine/engine.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/igl1lib.h"
#include "kernel/exitmsg.h"
#include "platform/pc_clock.h"
#include "video/driver.h"
#include "video/palette.h"

namespace {

constexpr int32_t LAND_SLOT = 3;  // "landtex.pcx"
constexpr int32_t TEXTURE_AND_LIGHT_MAP = 9;
constexpr int32_t GOURAUD = 3;
constexpr int32_t WORLD_OBJECTS = 4;  // the scene names objects 0 to 3
constexpr int32_t CAMERA_Z = -3000;
// The overlay rises two of its 320-byte rows a frame, the light map two of its 256-byte rows.
constexpr int32_t OVERLAY_SCROLL = 2 * FRAME_W;
constexpr int32_t OVERLAY_END = FRAME_BYTES - OVERLAY_SCROLL;
constexpr int32_t MAP_SCROLL = 2 * TEXTURE_SIDE;
constexpr int32_t MAP_END = TEXTURE_BYTES - MAP_SCROLL;

void paceFrame() {
  for (int i = 0; i < actTwoPace.creditsWorldRetraces; i++) waitRetrace();
}

void resetCamera(World* world) {
  cameraSetPosition(&world->camera, 0, 0, CAMERA_Z);
  cameraSetAngles(&world->camera, 0, 0, 0);
  pipelineSetCamera(act2.endingPipeline, &world->camera);
}

// The animation from its first keys: frame 0, the camera reset and every path at its first
// segment. All objects' paths start over, not only the four the scene names, so a world with
// more moving objects loops whole.
void restartAnimation(World* world) {
  act2.frameIndex = 0;
  resetCamera(world);
  world->cameraPath.segment = 0;
  for (int32_t i = 0; i < world->objectCount; i++) {
    if (world->objects[i]->path) world->objects[i]->path->segment = 0;
  }
}

// The light map two rows up; its bottom two rows come back from the copy taken at the start.
void scrollLightMap() {
  uint8_t* map = engineLightMap();
  std::memmove(map, map + MAP_SCROLL, MAP_END);
  std::memcpy(map + MAP_END, act2.pictureBuffer + MAP_END, MAP_SCROLL);
}

}  // namespace

World* creditsWorldOpen() {
  act2.frameIndex = 0;
  pc_delay_ms(100);
  World* world = worldLoad("credits.wld", igl1_file_ops);
  if (world->objectCount < WORLD_OBJECTS) exitWithMessage("creditsWorld: \"credits.wld\" has fewer than four objects");
  fillBytes(backBuffer, FRAME_BYTES, 0);
  fillBytes(screenPtr, FRAME_BYTES, 0);
  setPalette(engineSpacePalette());
  resetCamera(world);
  for (int32_t i = 1; i <= 3; i++) objectSetTexture(world->objects[i], LAND_SLOT);
  objectSetShading(world->objects[2], TEXTURE_AND_LIGHT_MAP);
  // The slower machines draw every face of every object gouraud-shaded.
  if (act2.cpuOption > 1) worldSetShading(world, GOURAUD);
  pc_delay_ms(100);
  std::memcpy(act2.pictureBuffer, engineLightMap(), TEXTURE_BYTES);
  std::memset(act2.overlayBuffer, 0, FRAME_BYTES);
  pc_delay_ms(100);
  return world;
}

void worldCreditLine(World* world, const char* text) {
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  for (int32_t f = 0; f < 4; f++) {
    scrollOverlay(2);
    overlayOverBack(OVERLAY_END);
    scrollLightMap();
    paceFrame();
    showFrame();
    fillBytes(backBuffer, FRAME_BYTES, 0);
    worldPlay(act2.frameIndex, world);
    worldDraw(world, act2.endingPipeline);
    act2.frameIndex++;
    if (act2.frameIndex >= world->endFrame) restartAnimation(world);
    drawText320((20 - length / 2) * 8, 198 - 2 * f, 15, text);
    drawText256((16 - length / 2) * 8, 254 - 2 * f, 7, text);
  }
}

void creditsWorldClose(World* world) {
  fadeOut64(engineSpacePalette(), 10);
  freeWorld(world);
}

void creditsWorld() {
  World* world = creditsWorldOpen();
  for (const char* line : creditsWorldLines) worldCreditLine(world, line);
  creditsWorldClose(world);
}
