// The hyperspace flight: the tunnel's polar map, its streaming texture and the two ships that
// race through it. The scene has no frame driver, so Esc does not end it.
#include "act_two/hyperspace.h"

#include <cstring>

#include "act_two/boot.h"
#include "act_two/pace.h"
#include "act_two/scenes.h"
#include "act_two/state.h"
#include "engine/camera.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/igl1lib.h"
#include "platform/pc_display.h"
#include "video/driver.h"
#include "video/palette.h"

Tunnel tunnel;

namespace {

constexpr int DAC_ENTRIES_WRITTEN = 255;
constexpr int SHIP = 0;   // object 0, "SHIP2.BIN"
constexpr int SKIFF = 1;  // object 1, "SKIFF.BIN"
constexpr int32_t SKIFF_WAITS_AT = 33300;  // beyond the far limit: not drawn until it flies
constexpr int SWOOSH_VOICE = 15, SECOND_SWOOSH_VOICE = 14;  // effects have voices 13..15

void waitRetraces(int count) {
  for (int i = 0; i < count; i++) waitRetrace();
}

// The tunnel, the ships over it, the whole frame to the screen.
void hyperspaceFrame(World* world) {
  drawTunnel();
  copyFrame(act2.overlayBuffer, backBuffer);
  worldDraw(world, act2.mainPipeline);
  copyFrame(backBuffer, screenPtr);
  // Unpaced, the 125 frames would pass in a blink on a machine of today.
  waitRetraces(actTwoPace.hyperspaceRetracesPerFrame);
}

// One ship's run from `from` towards the viewer, 1000 units a frame.
void flyAtViewer(World* world, Object* ship, int32_t from, int32_t swooshAt, bool bothVoices) {
  for (int32_t z = from; z > HYPERSPACE_BEHIND; z -= HYPERSPACE_STEP) {
    if (z == swooshAt) {
      playEffect(SWOOSH_VOICE, SAMPLE_SWOOSH, HYPERSPACE_SWOOSH_HZ);
      if (bothVoices) playEffect(SECOND_SWOOSH_VOICE, SAMPLE_SWOOSH, HYPERSPACE_SWOOSH_HZ);
    }
    objectSetPosition(ship, 0, 0, z);
    hyperspaceFrame(world);
  }
}

}  // namespace

void loadMapFile(const char* name) {
  const int handle = igl1::file_open(name);
  igl1::file_read(handle, act2.picturePalette, PALETTE_BYTES);
  pc_dac_write(0, DAC_ENTRIES_WRITTEN, act2.picturePalette);
  std::memset(act2.pictureBuffer, 0, TUNNEL_TEXTURE_BYTES);
  igl1::file_read(handle, act2.pictureBuffer, TUNNEL_TEXTURE_BYTES);
  igl1::file_close(handle);
}

void buildTunnelMap() {
  // tunnelSin and tunnelCos are filled at start-up with the other tables.
  for (int n = TUNNEL_RINGS; n >= 1; n--) {
    for (int i = 0; i < ACT2_TUNNEL_ANGLES; i++) {
      int32_t y = 100 - ((act2.tunnelCos[i] * n) >> 10);
      int32_t x = ((act2.tunnelSin[i] * n) >> 10) + 160;
      if (y < 0) y = 201;
      if (x < 0) x = 321;
      if (y > 202) y = 201;
      const int32_t cell = x + act2.lineOffset[y];
      if (cell >= TUNNEL_CELLS) continue;  // never with the tables as filled
      tunnel.map[cell] = TunnelCell{static_cast<uint16_t>(i), static_cast<uint16_t>(n)};
    }
  }
}

void buildTunnel() {
  std::memset(act2.overlayBuffer, 0, ACT2_OVERLAY_BYTES);
  std::memset(screenPtr, 0, FRAME_BYTES);
  loadMapFile("tunnel.map");
  buildTunnelMap();
}

void drawTunnel() {
  const uint8_t* texture = act2.pictureBuffer;
  uint8_t* out = act2.overlayBuffer;
  const unsigned u = tunnel.u, v = tunnel.v;
  for (int p = 0; p < FRAME_BYTES; p++) {
    const TunnelCell cell = tunnel.map[p];
    const unsigned row = (cell.depth + v) & 255;
    const unsigned column = ((cell.angle >> 4) + u) & 255;
    out[p] = texture[row * 256 + column];
  }
  tunnel.u = static_cast<uint8_t>(tunnel.u + TUNNEL_STEP);
  tunnel.v = static_cast<uint8_t>(tunnel.v + TUNNEL_STEP);
}

void hyperspaceFlight() {
  buildTunnel();
  World* world = allocWorld(3);
  worldAddObjects(world, objectLoadBinary("SHIP2.BIN", 0, igl1_file_ops));
  worldAddObjects(world, objectLoadBinary("SKIFF.BIN", 0, igl1_file_ops));
  cameraSetPosition(&world->camera, 0, 0, 0);
  cameraSetAngles(&world->camera, 0, 0, 0);
  pipelineSetCamera(act2.mainPipeline, &world->camera);
  Object* ship = world->objects[SHIP];
  Object* skiff = world->objects[SKIFF];
  objectSetPosition(skiff, 0, 0, SKIFF_WAITS_AT);
  objectSetAngles(ship, 90, 270, 0);

  flyAtViewer(world, ship, HYPERSPACE_SHIP_FROM, HYPERSPACE_SHIP_SWOOSH, true);
  for (int pass = 0; pass < HYPERSPACE_SKIFF_PASSES; pass++) {
    objectSetAngles(skiff, 90, 0, 0);
    flyAtViewer(world, skiff, HYPERSPACE_SKIFF_FROM, HYPERSPACE_SKIFF_SWOOSH, false);
  }
  freeWorld(world);
}
