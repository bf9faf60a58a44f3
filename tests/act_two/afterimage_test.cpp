// The ship afterimage: the pale background colour kept for the rest of the act, the red steps
// of the first pass only, the two ships turning in whole degrees and the dots drifting off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "act_two/afterimage.h"
#include "act_two/fade64.h"
#include "act_two/scenes.h"
#include "act_two/state.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/igl1lib.h"
#include "platform/pc_display.h"
#include "tests/act_two/ending_fixture.h"

namespace {

struct AfterimageScene : ending::EndingScene {
  void begin() {
    start();
    act2.clockRunning = 1;  // an earlier test's shutdown may have stopped it
    act2.mainPipeline = allocPipeline(3500, kiv2Render);
  }
  void TearDown() override {
    fade64Hook = nullptr;
    if (act2.mainPipeline) freePipeline(act2.mainPipeline);
    act2.mainPipeline = nullptr;
    ending::EndingScene::TearDown();
  }
};

// The DAC as each red step of the first pass left it.
int redSteps = 0;
uint8_t lastTinted[768];
void watchTint() {
  redSteps++;
  pc_dac_read(0, 256, lastTinted);
}

TEST_F(AfterimageScene, ThePaleBackgroundStaysAndOnlyTheFirstPassTurnsRed) {
  begin();
  uint8_t space[768];
  std::memcpy(space, engineSpacePalette(), 768);
  std::memcpy(act2.picturePalette, space, 768);
  redSteps = 0;
  fade64Hook = watchTint;
  shipAfterimage();
  EXPECT_EQ(redSteps, AFTERIMAGE_FRAMES);
  // Passes 2 to 4 leave the palette as the first pass left it.
  uint8_t dac[768];
  pc_dac_read(0, 256, dac);
  EXPECT_EQ(std::memcmp(dac, lastTinted, 768), 0);
  // Colour 254 is the pale blue on the screen and in the space palette from now on; the red
  // steps leave DAC entries 251..255 as the space palette has them.
  for (const uint8_t* p : {static_cast<const uint8_t*>(dac), static_cast<const uint8_t*>(engineSpacePalette())}) {
    EXPECT_EQ(p[3 * 254 + 0], 41);
    EXPECT_EQ(p[3 * 254 + 1], 58);
    EXPECT_EQ(p[3 * 254 + 2], 63);
  }
  for (int e = 251; e < 254; e++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(dac[3 * e + k], space[3 * e + k]) << e;
  // Entries 1..250 are the picture palette 25 steps redder.
  for (int e : {1, 16, 100, 200, 250}) {
    EXPECT_EQ(dac[3 * e + 0], std::min(63, space[3 * e + 0] + AFTERIMAGE_FRAMES)) << e;
    EXPECT_EQ(dac[3 * e + 1], std::max(0, space[3 * e + 1] - AFTERIMAGE_FRAMES)) << e;
    EXPECT_EQ(dac[3 * e + 2], std::max(0, space[3 * e + 2] - AFTERIMAGE_FRAMES)) << e;
  }
}

TEST_F(AfterimageScene, BothShipsTurnInWholeDegreesAndTheDotsDriftAlongTheirOwnAxes) {
  begin();
  World* world = allocWorld(3);
  Object* ship = objectLoadBinary("SHIP2.BIN", 0, igl1_file_ops);
  Object* dots = objectLoadBinary("SHIP2.BIN", 0, igl1_file_ops);
  worldAddObjects(world, ship);
  worldAddObjects(world, dots);
  cameraSetPosition(&world->camera, 0, 0, -3000);
  pipelineSetCamera(act2.mainPipeline, &world->camera);
  for (Object* o : {ship, dots}) {
    objectSetPosition(o, 0, 0, -2426);
    objectSetAngles(o, 90, 180, 45);
  }
  copyVertexPositions(ship, dots);
  for (int k = 1; k <= 400; k++) {
    afterimageFrame(world, ship, dots, false);
    for (const Object* o : {ship, dots}) {
      EXPECT_EQ(o->angles.x, float((90 + k) % 360)) << k;
      EXPECT_EQ(o->angles.y, 180.0f);
      EXPECT_EQ(o->angles.z, 45.0f);
    }
  }
  for (uint32_t v = 0; v < ship->vertexCount; v += 17) {
    EXPECT_NEAR(dots->VertexList[v].position.x, ship->VertexList[v].position.x + 400 * AFTERIMAGE_DRIFT_X, 0.01);
    EXPECT_NEAR(dots->VertexList[v].position.y, ship->VertexList[v].position.y + 400 * AFTERIMAGE_DRIFT_Y, 0.01);
    EXPECT_FLOAT_EQ(dots->VertexList[v].position.z, ship->VertexList[v].position.z);
  }
  // A new pass starts the copy again from the solid ship.
  copyVertexPositions(ship, dots);
  EXPECT_FLOAT_EQ(dots->VertexList[5].position.x, ship->VertexList[5].position.x);
  freeWorld(world);
}

}  // namespace
