// The space battle: the shot table, the running order of its three groups, and the steps that
// play a shot.
#include "act_two/battle.h"

#include <cstdio>
#include <cstring>

#include "act_two/boot.h"
#include "act_two/draw2.h"
#include "act_two/explosion.h"
#include "act_two/fade64.h"
#include "act_two/pace.h"
#include "act_two/scene.h"
#include "act_two/scenes.h"
#include "act_two/stars.h"
#include "act_two/state.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/igl1lib.h"
#include "kernel/exitmsg.h"
#include "video/driver.h"
#include "video/palette.h"

namespace {

constexpr ShotEvent none{0, false, {NO_OBJECT, NO_OBJECT}, false, ShotFlash::none};
constexpr ShotDebris still{0, {NO_OBJECT, NO_OBJECT}};

// Explosions of one or two objects and the white flash back to the space palette.
constexpr ShotEvent hit(int32_t frame, int8_t a, int8_t b = NO_OBJECT, ShotFlash flash = ShotFlash::space) {
  return {frame, false, {a, b}, false, flash};
}
constexpr ShotDebris from(int32_t frame, int8_t a, int8_t b = NO_OBJECT) { return {frame, {a, b}}; }
// The voice on the radio.
constexpr ShotEvent voice(int32_t frame) { return {frame, true, {NO_OBJECT, NO_OBJECT}, false, ShotFlash::none}; }

}  // namespace

// "Above n" in the running order is "from n + 1" here; a cap "above n" is an end at n + 1.
const BattleShot battleShots[BATTLE_SHOTS] = {
    // Group 1.
    {"scene3.wld", 1, 125, {voice(58), none}, {still, still}, ShotLaser::none, 0, 0, 0},
    {"scene4.wld", 2, 0, {hit(52, 0, 1), none}, {from(53, 0, 1), still}, ShotLaser::none, 0, 0, 0},
    {"scene5.wld", 2, 124, {none, none}, {still, still}, ShotLaser::none, 0, 0, 0},
    {"scene6.wld", 2, 0, {none, none}, {still, still}, ShotLaser::none, 0, 0, 0},
    // Group 2.
    {"scene7.wld", 2, 0, {hit(72, 0, 2), none}, {from(73, 0, 2), still}, ShotLaser::none, 0, 0, 0},
    {"scene8.wld", 2, 0, {hit(306, 0), none}, {from(307, 0), still}, ShotLaser::none, 0, 0, 0},
    {"scene95.wld", 1, 0, {none, none}, {still, still}, ShotLaser::none, 0, 0, 0},
    // Group 3.
    {"scene91.wld", 1, 88, {{84, false, {0, NO_OBJECT}, true, ShotFlash::space}, none}, {from(85, 0), still},
     ShotLaser::beam, 80, 0, 0},
    {"scene10.wld", 1, 0, {hit(72, 2, 3), hit(116, 1, 4)}, {from(73, 3, 2), from(117, 1, 4)}, ShotLaser::none, 0, 0,
     0},
    {"scene11a.wld", 1, 0, {hit(88, 0, NO_OBJECT, ShotFlash::picture), none}, {from(89, 0), still},
     ShotLaser::fire, 18, 82, 0},
    {"scene12.wld", 2, 106, {none, none}, {still, still}, ShotLaser::none, 0, 0, 2},
};

namespace {

constexpr int32_t CAMERA_Z = -3000;
constexpr int32_t APPROACH_FROM = -6500, APPROACH_TO = -3500, APPROACH_STEP = 500;
constexpr uint32_t RADIO_HZ = 20000, SUOMI_HZ = 15000, LASER_HZ = 22000;
constexpr uint8_t BEAM_COLOUR = 255;
constexpr int32_t PLANET_TEXTURE = 3, CLOUD_TEXTURE = 4;
constexpr int32_t PLANET_SHADING = 9, CLOUD_SHADING = 13;
const int32_t ringRadiiAtHit[EXPLOSION_RINGS] = {10, 15, 1, 25};

const BattleShot* shot = nullptr;
World* world = nullptr;

char message[160];

[[noreturn]] void missing(const BattleShot& s, const char* what, int32_t index, int32_t object) {
  if (object < 0) {
    std::snprintf(message, sizeof message, "spaceBattle: \"%s\" has no %s %d", s.world, what, index);
  } else {
    std::snprintf(message, sizeof message, "spaceBattle: \"%s\" has no %s %d in object %d", s.world, what, index,
                  object);
  }
  exitWithMessage(message);
}

// Object `index` exists and has at least `vertices` vertices.
void need(const BattleShot& s, const World* w, int32_t index, uint32_t vertices) {
  if (index < 0) return;
  if (index >= w->objectCount) missing(s, "object", index, -1);
  if (w->objects[index]->vertexCount < vertices) {
    // The first vertex index past the end that the shot would read.
    missing(s, "vertex", static_cast<int32_t>(vertices) - 1, index);
  }
}

void clearFrames() {
  std::memset(screenPtr, 0, FRAME_BYTES);
  std::memset(backBuffer, 0, FRAME_BYTES);
}

void runEvent(const ShotEvent& event) {
  if (event.radioVoice) playEffect(15, SAMPLE_SUOMI, SUOMI_HZ);
  for (int8_t index : event.objects) {
    if (index != NO_OBJECT) startExplosion(world->objects[index]);
  }
  if (event.setRingRadii) {
    for (int i = 0; i < EXPLOSION_RINGS; i++) explosionRing[i].radius = ringRadiiAtHit[i];
  }
  if (event.flash == ShotFlash::space) flashWhite(engineSpacePalette());
  if (event.flash == ShotFlash::picture) flashWhite(act2.picturePalette);
}

// The common drawing of every battle frame: the last frame shown, then stars and world.
void drawShotFrame(World* w) {
  showFrame();
  std::memset(backBuffer, 0, FRAME_BYTES);
  drawStars(w);
  worldDraw(w, act2.mainPipeline);
}

void waitRetraces(int count) {
  for (int i = 0; i < count; i++) waitRetrace();
}

// The beam goes into backBuffer, which the next frame shows; the screen has it only between
// the two copies, so it flickers. Drawn faster than the display scans, that moment would
// never be seen: the display is given a retrace of it.
void drawBeam() {
  std::memcpy(act2.overlayBuffer, backBuffer, FRAME_BYTES);
  playEffect(15, SAMPLE_LASER, LASER_HZ);
  const Vertex& gun = world->objects[BEAM_OBJECT]->VertexList[BEAM_VERTEX];
  const Vertex& target = world->objects[TARGET_OBJECT]->VertexList[TARGET_VERTEX];
  sceneLine(gun.screenX, gun.screenY, target.screenX, target.screenY, BEAM_COLOUR);
  std::memcpy(screenPtr, backBuffer, FRAME_BYTES);
  waitRetraces(actTwoPace.laserBeamRetraces);
  std::memcpy(screenPtr, act2.overlayBuffer, FRAME_BYTES);
}

void drawLaser() {
  const int32_t frame = act2.frameIndex;
  if (shot->laser == ShotLaser::beam && frame >= shot->laserFrom) drawBeam();
  if (shot->laser == ShotLaser::fire && frame >= shot->laserFrom && frame <= shot->laserTo) {
    playEffect(15, SAMPLE_LASER, LASER_HZ);
    if (frame % 2 != 0) redShift();
  }
}

void prepareShot(World* w) {
  cameraSetPosition(&w->camera, 0, 0, CAMERA_Z);
  cameraSetAngles(&w->camera, 0, 0, 0);
  pipelineSetCamera(act2.mainPipeline, &w->camera);
  randomizeStars();
}

// The radio call and the approach to the first shot: the world at its first frame seen from
// ever closer behind, before the driver takes over.
void radioCall(World* w) {
  playEffect(13, SAMPLE_RADIO1, RADIO_HZ);
  playEffect(15, SAMPLE_RADIO1, RADIO_HZ);
  playEffect(14, SAMPLE_RADIO1, RADIO_HZ);
  worldPlay(0, w);
  for (int32_t z = APPROACH_FROM; z <= APPROACH_TO; z += APPROACH_STEP) {
    cameraSetPosition(&w->camera, 0, 0, z);
    drawShotFrame(w);
    waitRetraces(actTwoPace.approachRetracesPerFrame);
  }
}

World* slots[BATTLE_WORLD_SLOTS] = {};

void loadSlot(int slot, int shotIndex) { slots[slot] = loadShotWorld(battleShots[shotIndex]); }

void playSlot(int slot, int shotIndex) {
  playBattleShot(battleShots[shotIndex], slots[slot]);
  freeWorld(slots[slot]);
  slots[slot] = nullptr;
}

// Group 1: the radio call, the first kills, the fighters, the carrier; each shot on a cleared
// screen.
void groupOne() {
  for (int part = 0; part < 4; part++) {
    act2.scenePart = part;
    act2.frameIndex = 0;
    clearFrames();
    if (part == 1) act2.sceneFps = 90;
    if (part == 2) act2.sceneFps = 50;
    loadSlot(part, part);
    prepareShot(slots[part]);
    if (part == 0) radioCall(slots[part]);
    playSlot(part, part);
  }
}

// Group 2: the dogfight, at the rate group 1 left.
void groupTwo() {
  loadSlot(0, 4);
  for (int part = 0; part < 3; part++) {
    act2.scenePart = part;
    act2.frameIndex = 0;
    if (part > 0) loadSlot(part, 4 + part);
    prepareShot(slots[part]);
    clearFrames();
    playSlot(part, 4 + part);
  }
}

// Group 3: the laser, the last fighters, the shot under fire that turns red in a copy of the
// space palette, and the planet ahead under the space palette again.
void groupThree() {
  loadSlot(0, 7);
  loadSlot(1, 8);
  for (int part = 0; part < 4; part++) {
    act2.scenePart = part;
    act2.frameIndex = 0;
    if (part == 2) {
      clearFrames();
      std::memcpy(act2.picturePalette, engineSpacePalette(), PALETTE_BYTES);
      loadSlot(2, 9);
    }
    if (part == 3) {
      clearFrames();
      setPalette(engineSpacePalette());
      loadSlot(3, 10);
      Object* planet = slots[3]->objects[0];
      Object* clouds = slots[3]->objects[1];
      objectSetTexture(planet, PLANET_TEXTURE);
      objectSetTexture(clouds, CLOUD_TEXTURE);
      objectSetShading(planet, PLANET_SHADING);
      objectSetShading(clouds, CLOUD_SHADING);
    }
    prepareShot(slots[part]);
    playSlot(part, 7 + part);
  }
}

}  // namespace

void checkShotWorld(const BattleShot& s, const World* w) {
  for (const ShotEvent& event : s.events) {
    if (event.frame == 0) continue;
    for (int8_t index : event.objects) need(s, w, index, 1);  // the middle vertex
  }
  for (const ShotDebris& debris : s.debris) {
    if (debris.from == 0) continue;
    for (int8_t index : debris.objects) need(s, w, index, 0);
  }
  if (s.laser == ShotLaser::beam) {
    need(s, w, BEAM_OBJECT, BEAM_VERTEX + 1);
    need(s, w, TARGET_OBJECT, TARGET_VERTEX + 1);
  }
  for (int32_t index = 0; index < s.dressedObjects; index++) need(s, w, index, 0);
}

World* loadShotWorld(const BattleShot& s) {
  World* w = worldLoad(s.world, igl1_file_ops);
  checkShotWorld(s, w);
  return w;
}

void beginBattleShot(const BattleShot& s, World* w) {
  shot = &s;
  world = w;
}

void endBattleShot() {
  shot = nullptr;
  world = nullptr;
}

void playBattleShot(const BattleShot& s, World* w) {
  beginBattleShot(s, w);
  playScene(battleUpdate, battleDraw);
  endBattleShot();
}

int32_t battleUpdate() {
  for (int32_t k = 0; k < shot->framesPerUpdate; k++) worldPlay(act2.frameIndex + k, world);
  act2.frameIndex += shot->framesPerUpdate;
  const int32_t frame = act2.frameIndex;
  for (const ShotEvent& event : shot->events) {
    if (event.frame != 0 && frame == event.frame) runEvent(event);
  }
  if (shot->endAt != 0 && frame >= shot->endAt) return 0;
  return frame < world->endFrame - 1;
}

// The debris comes before the laser: the beam's frame is the one the rings are already in, so
// that they stay on the screen once the beam is taken off it.
void battleDraw() {
  drawShotFrame(world);
  for (const ShotDebris& debris : shot->debris) {
    if (debris.from == 0 || act2.frameIndex < debris.from) continue;
    for (int8_t index : debris.objects) {
      if (index != NO_OBJECT) explodeStep(world->objects[index], act2.frameIndex);
    }
  }
  drawLaser();
}

void spaceBattle() {
  act2.frameIndex = 0;
  clearFrames();
  setPalette(engineSpacePalette());
  act2.sceneFps = 30;
  groupOne();
  groupTwo();
  groupThree();
}
