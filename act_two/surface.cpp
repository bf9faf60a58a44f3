// The planet surface: the landing under the shadow map, the key, the lift-off, the insert, the
// globe in its true colours, and Frenk.
#include "act_two/surface.h"

#include <cstring>

#include "act_two/approach.h"
#include "act_two/boot.h"
#include "act_two/draw2.h"
#include "act_two/explosion.h"
#include "act_two/fade64.h"
#include "act_two/pace.h"
#include "act_two/scene.h"
#include "act_two/scenes.h"
#include "act_two/state.h"
#include "engine/engine.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/igl1lib.h"
#include "kernel/memory.h"
#include "platform/pc_clock.h"
#include "video/driver.h"
#include "video/palette.h"
#include "video/pcx.h"

World* surfaceWorld[SURFACE_SHOTS] = {};

namespace {

constexpr uint8_t BACKGROUND = 254;
constexpr uint8_t LASER = 255;
constexpr uint8_t TRAIL = 128;
constexpr uint32_t LASER_HZ = 22000;
constexpr int32_t ENV_STORED = 6, LIT_TEXTURE = 9, ENV_FROM_NORMALS = 10;
constexpr int32_t METAL_TEXTURE = 0, GREEN_TEXTURE = 1;
constexpr int GLOBE_FRAMES = 90;
constexpr int FRENK_FRAMES = 100;

const char* const shotNames[SURFACE_SHOTS] = {"scene17.wld", "scene18.wld", "scene19.wld", "scene20.wld",
                                              "scene21.wld"};

// The objects the scene changes: the dome and the turret of the first shot, the key of the
// second, the globe of the last; each world is checked for them when it is loaded.
constexpr int DOME = 1, TURRET = 3, KEY = 1, GLOBE = 0;

Object* objectOf(int part, int index) { return surfaceWorld[part]->objects[index]; }

void waitRetraces(int count) {
  for (int i = 0; i < count; i++) waitRetrace();
}

// The frame drawn last goes to the screen, and the world is drawn anew into a clear frame.
void drawFresh(World* world, Pipeline* pipeline) {
  showFrame();
  std::memset(backBuffer, 0, FRAME_BYTES);
  worldDraw(world, pipeline);
}

World* loadShot(int part) {
  surfaceWorld[part] = worldLoad(shotNames[part]);
  return surfaceWorld[part];
}

// The last shot's planet: a chrome ball until the flash, then the height picture over it, lit by the
// shadow map, shown under the landscape palette and turned.
void globeSequence(World* world, const uint8_t* heightPicture) {
  Object* globe = world->objects[GLOBE];
  drawFresh(world, act2.mainPipeline);
  fadeToWhite64(engineSpacePalette());
  objectSetShading(globe, LIT_TEXTURE);
  objectSetTexture(globe, METAL_TEXTURE);
  if (textureTable[METAL_TEXTURE]) std::memcpy(textureTable[METAL_TEXTURE], heightPicture, HEIGHT_TO_SLOT);
  for (int i = 0; i < 2; i++) drawFresh(world, act2.mainPipeline);
  fadeFromWhite64(landPalette);
  for (int i = 0; i < GLOBE_FRAMES; i++) {
    showFrame();
    std::memset(backBuffer, 0, FRAME_BYTES);
    objectRotate(globe, 2, 0, -1, kiv2Engine);
    worldDraw(world, act2.mainPipeline);
    waitRetraces(actTwoPace.globeRetracesPerFrame);
  }
  fadeOut(landPalette);
  std::memset(screenPtr, 0, FRAME_BYTES);
}

// The insert between the fourth and fifth shot: the lander's display, 2.6 seconds.
void pictureInsert() {
  clearScreenAndBack();
  pc_delay_ms(100);
  readPcx("here.pcx", act2.overlayBuffer, act2.picturePalette, FRAME_BYTES, igl1_file_ops);
  setPalette(act2.picturePalette);
  std::memcpy(screenPtr, act2.overlayBuffer, FRAME_BYTES);
  pc_delay_ms(2500);
  clearScreenAndBack();
  setPalette(engineSpacePalette());
}

// Reads up to `count` bytes of a file through the file library; what it lacks stays 0.
void readRaw(const char* name, uint8_t* into, int count) {
  std::memset(into, 0, static_cast<size_t>(count));
  const int handle = igl1::file_open(name);
  igl1::file_read(handle, into, count);
  igl1::file_close(handle);
}

}  // namespace

int32_t surfaceUpdate() {
  const int part = act2.scenePart;
  World* world = surfaceWorld[part];
  worldPlay(act2.frameIndex, world);
  worldPlay(act2.frameIndex + 1, world);
  act2.frameIndex += 2;
  if (part == 0 && act2.frameIndex == 32) {
    sceneLine(168, 12, 173, 174, LASER);
    playEffect(14, SAMPLE_LASER, LASER_HZ);
    startExplosion(objectOf(0, TURRET));
    flashWhite(engineSpacePalette());
  }
  if ((part == 0 && act2.frameIndex == 82) || (part == 3 && act2.frameIndex >= 48)) return 0;
  // The end frame comes from the file: compared in 64 bits, whatever it holds.
  const int64_t end = world->endFrame;
  if (part == 4 && act2.frameIndex >= end - 6) sceneLine(1, 199, 160, 100, TRAIL);
  if (act2.frameIndex < end - 1) return 1;
  if (part == 4) sceneLine(1, 199, 160, 100, TRAIL);
  return 0;
}

void surfaceDraw() {
  showFrame();
  std::memset(backBuffer, BACKGROUND, FRAME_BYTES);
  worldDraw(surfaceWorld[act2.scenePart], act2.mainPipeline);
  if (act2.scenePart == 0 && act2.frameIndex > 32) explodeStep(objectOf(0, TURRET), act2.frameIndex);
}

void planetSurface() {
  uint8_t* const oldLightMap = engineLightMap();
  auto* shadowMap = static_cast<uint8_t*>(memory::memAlloc(HEIGHT_PICTURE_BYTES));
  auto* heightPicture = static_cast<uint8_t*>(memory::memAlloc(HEIGHT_PICTURE_BYTES));
  act2.frameIndex = 0;
  act2.sceneFps = 20;

  std::memset(shadowMap, 0, HEIGHT_PICTURE_BYTES);
  readPcx("shadwmap.pcx", shadowMap, shadowMap, HEIGHT_PICTURE_BYTES, igl1_file_ops);
  engineSetLightMap(shadowMap);
  readRaw("glimbo.map", heightPicture, HEIGHT_PICTURE_BYTES);

  clearScreenAndBack();
  loadShot(0);
  loadShot(1);
  cameraSetPosition(&surfaceWorld[0]->camera, 0, 0, -3000);
  cameraSetAngles(&surfaceWorld[0]->camera, 0, 0, 0);
  Object* dome = shotObject(surfaceWorld[0], DOME, shotNames[0]);
  shotObject(surfaceWorld[0], TURRET, shotNames[0]);
  objectSetShading(dome, ENV_FROM_NORMALS);
  objectSetTexture(dome, GREEN_TEXTURE);
  Object* key = shotObject(surfaceWorld[1], KEY, shotNames[1]);
  objectSetShading(key, ENV_STORED);
  objectSetTexture(key, METAL_TEXTURE);

  uint8_t* space = engineSpacePalette();
  for (int part = 0; part < SURFACE_SHOTS; part++) {
    act2.scenePart = part;
    act2.frameIndex = 0;
    if (part >= 2) act2.sceneFps = 50;
    if (part == 1) clearScreenAndBack();
    if (part == 2) loadShot(2);
    if (part == 3) {
      loadShot(3);
      clearScreenAndBack();
      std::memset(space + 3 * BACKGROUND, 0, 3);
      setPalette(space);
    }
    if (part == 4) {
      pictureInsert();
      loadShot(4);
      Object* globe = shotObject(surfaceWorld[4], GLOBE, shotNames[4]);
      objectSetShading(globe, ENV_STORED);
      objectSetTexture(globe, METAL_TEXTURE);
    }
    shotCameraReset(surfaceWorld[part]);
    playScene(surfaceUpdate, surfaceDraw);
    if (part == 2) fadeOut(space);
    if (part == 4) globeSequence(surfaceWorld[4], heightPicture);
    freeWorld(surfaceWorld[part]);
    surfaceWorld[part] = nullptr;
  }

  engineSetLightMap(oldLightMap);
  memory::freeMem(shadowMap);
  memory::freeMem(heightPicture);
  frenkFinale();
}

void frenkFinale() {
  clearScreenAndBack();
  setPalette(pointerPalette);
  World* world = allocWorld(2);
  worldAddObjects(world, objectLoadBinary("FRENK.BIN", 0, igl1_file_ops));
  Object* frenk = world->objects[0];
  shotCameraReset(world);
  objectSetPosition(frenk, 0, 0, -2000);
  objectSetAngles(frenk, 90, 0, 0);

  worldDraw(world, act2.mainPipeline);
  showFrame();
  std::memset(backBuffer, 0, FRAME_BYTES);
  pc_delay_ms(2000);
  for (int i = 0; i < FRENK_FRAMES; i++) {
    objectRotate(frenk, 0, 5, 0, kiv2Engine);
    objectSetPosition(frenk, 0, 0, 100 * i - 2000);
    worldDraw(world, act2.mainPipeline);
    showFrame();
    std::memset(backBuffer, 0, FRAME_BYTES);
    waitRetraces(actTwoPace.frenkRetracesPerFrame);
  }
  clearScreenAndBack();
  freeWorld(world);
}
