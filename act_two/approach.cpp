// The planet approach: the sea of the entry and the exit, the shot under water, the hills.
#include "act_two/approach.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "act_two/boot.h"
#include "act_two/draw2.h"
#include "act_two/explosion.h"
#include "act_two/fade64.h"
#include "act_two/scene.h"
#include "act_two/scenes.h"
#include "act_two/state.h"
#include "engine/engine.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/igl1lib.h"
#include "kernel/exitmsg.h"
#include "kernel/memory.h"
#include "video/driver.h"
#include "video/palette.h"

// Plays five shots in a row, each as an update step and a draw step handed to playScene. The
// update moves act2.frameIndex on through playFrames, fires events at fixed frames and returns 0
// once the shot is over. The draw renders the world and then reshapes its surface, so a new shape
// appears in the next frame drawn. The steps find their world through approachWorld, so a shot's
// worlds must be loaded and checked, and frameIndex set back to 0, before playScene; freeShot
// comes after it.
uint8_t* plasmaMap = nullptr;
int32_t plasmaRow = 128;
int32_t plasmaCol = 128;
uint8_t waveOffset = 0;
World* approachWorld[2] = {};

namespace {

constexpr uint8_t BACKGROUND = 254;
constexpr uint8_t LASER = 255;
constexpr int32_t ENV_FROM_NORMALS = 10;
constexpr int32_t SPRITE_DOTS = 12;
constexpr int32_t BLUE_TEXTURE = 2, GREEN_TEXTURE = 1;
constexpr uint32_t LASER_HZ = 22000;
constexpr int32_t RIPPLE_TOP = 63;
constexpr int32_t WARP_FIRST_ROW = 10, WARP_LAST_ROW = 189;

const char* const entryName = "entry.wld";
const char* const warpName = "scene14.wld";
const char* const exitName = "exit.wld";
const char* const hillsName = "scene15.wld";
const char* const mountainsName = "scene16.wld";

// The objects the steps rewrite, by shot: the craft and the sea of the entry, the mine under
// water, the sea of the exit, the hills and the saucer over the mountains. Each world is
// checked for them when it is loaded, so a world without them ends the act before its shot.
constexpr int ENTRY_CRAFT = 0, ENTRY_SEA = 1, WARP_TARGET = 1, EXIT_SEA = 1, HILL_SURFACE = 2;
constexpr int SAUCER = 0, MOUNTAIN_SURFACE = 1;

// No check here: the index must have passed shotObject or shotGrid when the world was loaded, and
// the slot must not have been freed.
Object* objectOf(int world, int index) { return approachWorld[world]->objects[index]; }

// Changes bytes 762 to 764 of the palette in memory only; the caller still has to hand the palette
// on, as spaceReset does to setPalette.
void setBackground(uint8_t red, uint8_t green, uint8_t blue) {
  uint8_t* space = engineSpacePalette();
  space[3 * BACKGROUND] = red;
  space[3 * BACKGROUND + 1] = green;
  space[3 * BACKGROUND + 2] = blue;
}

// worldPlay for `count` frames from frameIndex on; an event of the step is tested on the
// frameIndex this returns, the one before the frames are added.
int32_t playFrames(World* world, int32_t count) {
  // With frameIndex 58 and a count of 2 this plays frames 58 and 59, leaves 60 and returns 58.
  // Starting from 0 in twos, only even numbers come back, so an event tested with == must sit on
  // an even frame.
  const int32_t first = act2.frameIndex;
  for (int32_t k = 0; k < count; k++) worldPlay(first + k, world);
  act2.frameIndex += count;
  return first;
}

void freeShot(int index) {
  freeWorld(approachWorld[index]);
  approachWorld[index] = nullptr;
}

// The surface steps write vertices 0 to 575 without looking at the count, so a smaller object
// would be written past its end.
void requireGrid(const Object* object, const char* step) {
  if (object->vertexCount == GRID_VERTICES) return;
  static char message[128];
  std::snprintf(message, sizeof message, "%s: the surface has %u vertices, not a 24x24 grid", step,
                object->vertexCount);
  exitWithMessage(message);
}

// Moves the vertex in y alone and leaves the normals stale; callers run recomputeNormals once all
// heights are set.
void setHeight(Object* object, uint32_t vertex, int32_t height) {
  object->VertexList[vertex].position.y = static_cast<float>(height);
}

}  // namespace

// ---- Surfaces -------------------------------------------------------------------------------

void readPlasmaMap() {
  // A later call reuses the same 65536 bytes and reads the file into them again.
  if (!plasmaMap) plasmaMap = static_cast<uint8_t*>(memory::memAlloc(PLASMA_BYTES));
  std::memset(plasmaMap, 0, PLASMA_BYTES);
  const int handle = igl1::file_open("PLASMA.RAW");
  igl1::file_read(handle, plasmaMap, PLASMA_BYTES);
  std::printf("Closing file \n");
  std::fflush(stdout);
  igl1::file_close(handle);
  clampPlasma(plasmaMap);
}

void clampPlasma(uint8_t* map) {
  for (int i = 0; i < PLASMA_BYTES; i++) {
    if (map[i] > PLASMA_PEAK) map[i] = PLASMA_PEAK;
  }
}

void prepareSurface(Object* object, int32_t texture) {
  objectSetShading(object, ENV_FROM_NORMALS);
  objectSetTexture(object, texture);
}

// The surfaces are shaded from their normals, so without this after a height change they would
// keep the shading of the old shape.
void recomputeNormals(Object* object) {
  objectInitNormals(object);
  for (uint32_t i = 0; i < object->vertexCount; i++) NormalizeVector(&object->VertexList[i].normal, kiv2Engine);
  for (uint32_t i = 0; i < object->faceCount; i++) NormalizeVector(&object->FaceList[i].normal, kiv2Engine);
}

void rippleSurface(Object* object) {
  requireGrid(object, "rippleSurface");
  RippleRecord* ripple = act2.rippleTable;
  for (int i = 0; i < GRID_SIDE; i++) {
    for (int j = 0; j < GRID_SIDE; j++) {
      // The height is taken before the record is stepped. The shift rounds down: a value of 62
      // gives 25, and -63 gives -6.
      const int32_t h = 10 + (ripple[j].value >> 2);
      // Reaches record 23 + 23 = 46, so the table needs at least 47. In row 0 this is record j
      // itself, so the tests below see each other's changes: a rising 62 becomes 63, turns, and
      // drops back to 62 in one pass, while a falling -62 stops at -63 and rises on the next.
      RippleRecord& out = ripple[j + i];
      if (ripple[j].direction == 0 && ripple[j].value < RIPPLE_TOP) out.value++;
      if (ripple[j].value == RIPPLE_TOP) out.direction = 1;
      if (ripple[j].direction == 1 && ripple[j].value > -RIPPLE_TOP) out.value--;
      if (ripple[j].value == -RIPPLE_TOP) out.direction = 0;
      setHeight(object, static_cast<uint32_t>(GRID_SIDE * i + j), h);
    }
  }
  recomputeNormals(object);
}

void plasmaWindow(Object* object, int32_t scale) {
  requireGrid(object, "plasmaWindow");
  for (int i = 0; i < GRID_SIDE; i++) {
    // The window's last row reaches one past the map when plasmaRow is 233: rows wrap.
    const int row = (i + plasmaRow) % PLASMA_SIDE;
    for (int j = 0; j < GRID_SIDE; j++) {
      // With plasmaCol at 128 the columns are 128 to 151; the wrap matters only for a start above
      // 232.
      const int column = (j + plasmaCol) % PLASMA_SIDE;
      // The clamp to 202 bounds the height: 404 at scale 2, 808 at scale 4.
      setHeight(object, static_cast<uint32_t>(GRID_SIDE * i + j), plasmaMap[row * PLASMA_SIDE + column] * scale);
    }
  }
  recomputeNormals(object);
  // One map row per call makes the ground scroll by one grid row; after 233 the window jumps back
  // to row 0.
  plasmaRow = (plasmaRow + 1) % PLASMA_ROW_WRAP;
}

void pushOut15(Object* object) { pushVerticesOut(object, 15.0f); }

// Leaves screenPtr alone; a caller that wants the visible screen black clears it as well.
void spaceReset() {
  std::memset(backBuffer, 0, FRAME_BYTES);
  setBackground(41, 58, 63);
  setPalette(engineSpacePalette());
}

// Each world carries its own camera, so this is repeated for every shot; otherwise the pipeline
// would still be set up with the camera of an earlier world.
void shotCameraReset(World* world) {
  cameraSetPosition(&world->camera, 0, 0, -3000);
  cameraSetAngles(&world->camera, 0, 0, 0);
  pipelineSetCamera(act2.mainPipeline, &world->camera);
}

void clearScreenAndBack() {
  std::memset(screenPtr, 0, FRAME_BYTES);
  std::memset(backBuffer, 0, FRAME_BYTES);
}

Object* shotObject(World* world, int32_t index, const char* worldName) {
  if (index < world->objectCount && world->objects[index]) return world->objects[index];
  static char message[128];
  std::snprintf(message, sizeof message, "\"%s\" has no object %d", worldName, index);
  exitWithMessage(message);
}

Object* shotGrid(World* world, int32_t index, const char* worldName) {
  // Settles that the object exists before its vertex count is read.
  Object* object = shotObject(world, index, worldName);
  if (object->vertexCount == GRID_VERTICES) return object;
  static char message[128];
  std::snprintf(message, sizeof message, "\"%s\": object %d has %u vertices, not a 24x24 grid", worldName, index,
                object->vertexCount);
  exitWithMessage(message);
}

// ---- The steps of the shots ---------------------------------------------------------------

int32_t entryUpdate() {
  World* world = approachWorld[0];
  // True in the call that takes frameIndex from 58 to 60. entryDraw pushes the vertices out from
  // 58 on, so the break-up begins just before the craft turns into dots.
  if (playFrames(world, 2) == 58) objectSetShading(objectOf(0, ENTRY_CRAFT), SPRITE_DOTS);
  return act2.frameIndex < world->endFrame;
}

void entryDraw() {
  showFrame();
  std::memset(backBuffer, BACKGROUND, FRAME_BYTES);
  worldDraw(approachWorld[0], act2.mainPipeline);
  Object* sea = objectOf(0, ENTRY_SEA);
  if (act2.frameIndex > 56) pushOut15(objectOf(0, ENTRY_CRAFT));
  // Random heights from -25 to 24 make the sea boil. Below 50 it ripples instead, and at exactly
  // 50 it keeps its last shape.
  if (act2.frameIndex > 50) {
    for (uint32_t v = 0; v < sea->vertexCount; v++) setHeight(sea, v, std::rand() % 50 - 25);
  }
  if (act2.frameIndex < 50) rippleSurface(sea);
  // Needed for the random heights, which leave the normals stale; rippleSurface has already
  // refreshed its own.
  recomputeNormals(sea);
}

int32_t warpUpdate() {
  World* world = approachWorld[0];
  if (playFrames(world, 2) == 26) {
    sceneLine(193, 87, 165, 45, LASER);
    // Must come before any explodeStep on the mine: this call leaves frameIndex at 28, the first
    // even value that passes the test for 27 in warpDraw.
    startExplosion(objectOf(0, WARP_TARGET));
    explodeStep(objectOf(0, WARP_TARGET), 0);
  }
  return act2.frameIndex < world->endFrame;
}

void warpDraw() {
  std::memset(backBuffer, BACKGROUND, FRAME_BYTES);
  worldDraw(approachWorld[0], act2.mainPipeline);
  uint8_t* warped = act2.pictureBuffer;
  // The shifted columns do not cover every pixel, so whatever they miss must already hold the
  // background. The buffer has to be separate from backBuffer, or rows would be overwritten before
  // they are read.
  std::memset(warped, BACKGROUND, FRAME_BYTES);
  // Holds for frames 26, 28 and 30. The beam goes into backBuffer before the columns are shifted,
  // so it bends with the rest of the picture.
  if (act2.frameIndex > 25 && act2.frameIndex < 32) {
    sceneLine(193, 87, 165, 45, LASER);
    playEffect(15, SAMPLE_LASER, LASER_HZ);
  }
  // Each column moves up or down by the wave at its place; the wave moves on every frame.
  for (int y = WARP_FIRST_ROW; y <= WARP_LAST_ROW; y++) {
    const uint8_t* from = backBuffer + act2.lineOffset[y];
    for (int x = 0; x < FRAME_W; x++) {
      // The ten rows left out at top and bottom keep the target row within 0 to 199 for wave
      // values from -10 to 10. The wave index reaches 255 + 319 = 574.
      warped[act2.lineOffset[y + act2.waveTable[waveOffset + x]] + x] = from[x];
    }
  }
  std::memcpy(screenPtr, warped, FRAME_BYTES);
  // Wraps at 256, so 254 is followed by 1.
  waveOffset = static_cast<uint8_t>(waveOffset + 3);
  if (act2.frameIndex >= 27) explodeStep(objectOf(0, WARP_TARGET), act2.frameIndex);
}

int32_t exitUpdate() {
  World* world = approachWorld[1];
  playFrames(world, 3);
  return act2.frameIndex < world->endFrame;
}

void exitDraw() {
  showFrame();
  std::memset(backBuffer, BACKGROUND, FRAME_BYTES);
  worldDraw(approachWorld[1], act2.mainPipeline);
  // Carries on from the rippleTable state that the entry's sea left, since the approach does not
  // reset it between the shots.
  rippleSurface(objectOf(1, EXIT_SEA));
}

int32_t plasmaUpdate1() {
  if (playFrames(approachWorld[0], 2) == 62) {
    // Drawn over the finished frame in backBuffer, which plasmaDraw1 shows before it clears the
    // buffer.
    sceneLine(118, 84, 156, 109, LASER);
    playEffect(14, SAMPLE_LASER, LASER_HZ);
  }
  // Ends at a fixed frame and not at the world's endFrame; counting in twos, the first value to
  // fail is 70.
  return act2.frameIndex < 69;
}

void plasmaDraw1() {
  showFrame();
  std::memset(backBuffer, BACKGROUND, FRAME_BYTES);
  worldDraw(approachWorld[0], act2.mainPipeline);
  plasmaWindow(objectOf(0, HILL_SURFACE), 2);
}

int32_t plasmaUpdate2() {
  if (playFrames(approachWorld[1], 2) == 22) {
    startExplosion(objectOf(1, SAUCER));
    flashWhite(engineSpacePalette());
  }
  return act2.frameIndex < 36;
}

void plasmaDraw2() {
  showFrame();
  std::memset(backBuffer, BACKGROUND, FRAME_BYTES);
  worldDraw(approachWorld[1], act2.mainPipeline);
  plasmaWindow(objectOf(1, MOUNTAIN_SURFACE), 4);
  // The explosion starts in the update that leaves 24, so the first pushes come at 26.
  if (act2.frameIndex >= 25) {
    // Four pushes of the vertices, 20 units a frame; the rings grow once.
    for (int k = 0; k < 4; k++) explodeStep(objectOf(1, SAUCER), act2.frameIndex);
  }
}

// ---- The scene ----------------------------------------------------------------------------

void planetApproach() {
  act2.frameIndex = 0;
  act2.sceneFps = 25;
  // Has to be done before shot 4, where plasmaWindow first reads the map.
  readPlasmaMap();

  // Shot 1: the lander over the sea dives in and breaks up into sparks.
  std::memset(backBuffer, 0, FRAME_BYTES);
  std::memset(screenPtr, 0, FRAME_BYTES);
  setBackground(41, 58, 63);
  setPalette(engineSpacePalette());
  approachWorld[0] = worldLoad(entryName);
  shotObject(approachWorld[0], ENTRY_CRAFT, entryName);
  shotCameraReset(approachWorld[0]);
  prepareSurface(shotGrid(approachWorld[0], ENTRY_SEA, entryName), BLUE_TEXTURE);
  playScene(entryUpdate, entryDraw);
  freeShot(0);

  // Shot 2: under the sea, through the warp and the blue tint, a mine is burnt.
  clearScreenAndBack();
  act2.frameIndex = 0;
  approachWorld[0] = worldLoad(warpName);
  // The exit world is loaded and checked ahead of shot 2, so shot 3 can follow without a load;
  // slot 1 stays untouched until then.
  approachWorld[1] = worldLoad(exitName);
  shotObject(approachWorld[0], WARP_TARGET, warpName);
  shotGrid(approachWorld[1], EXIT_SEA, exitName);
  std::memset(screenPtr, BACKGROUND, FRAME_BYTES);
  setBackground(0, 0, 23);
  blueTint(engineSpacePalette());
  shotCameraReset(approachWorld[0]);
  playScene(warpUpdate, warpDraw);
  freeShot(0);

  // Shot 3: the lander bursts out of the rippling sea.
  std::memset(screenPtr, 0, FRAME_BYTES);
  // Also takes back the dark blue that shot 2 put in the background entry.
  spaceReset();
  act2.frameIndex = 0;
  shotCameraReset(approachWorld[1]);
  prepareSurface(objectOf(1, EXIT_SEA), BLUE_TEXTURE);
  playScene(exitUpdate, exitDraw);
  freeShot(1);

  spaceReset();
  // The last two shots run at 40 where the first three ran at 25.
  act2.sceneFps = 40;
  act2.frameIndex = 0;
  approachWorld[0] = worldLoad(hillsName);
  approachWorld[1] = worldLoad(mountainsName);
  shotGrid(approachWorld[0], HILL_SURFACE, hillsName);
  shotObject(approachWorld[1], SAUCER, mountainsName);
  shotGrid(approachWorld[1], MOUNTAIN_SURFACE, mountainsName);

  // Shot 4: low over the hills, the lander fires at the saucer.
  shotCameraReset(approachWorld[0]);
  prepareSurface(objectOf(0, HILL_SURFACE), GREEN_TEXTURE);
  playScene(plasmaUpdate1, plasmaDraw1);
  freeShot(0);

  // Shot 5: the saucer bursts over the mountains.
  act2.frameIndex = 0;
  // Shot 4 has moved the window on; this gives the mountains a fixed start, with map rows 167 to
  // 190 in the first window.
  plasmaRow = 167;
  shotCameraReset(approachWorld[1]);
  prepareSurface(objectOf(1, MOUNTAIN_SURFACE), GREEN_TEXTURE);
  playScene(plasmaUpdate2, plasmaDraw2);
  freeShot(1);
}
