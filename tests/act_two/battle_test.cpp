// The space battle: the guard on the objects and vertices each shot uses, every shot's events,
// flashes and end over the act's own worlds, the red shift under fire, and Esc held through
// the whole battle.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "act_two/battle.h"
#include "act_two/explosion.h"
#include "act_two/fade64.h"
#include "act_two/scene.h"
#include "act_two/scenes.h"
#include "act_two/stars.h"
#include "act_two/script.h"
#include "act_two/state.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/igl1lib.h"
#include "input/key.h"
#include "kernel/exitmsg.h"
#include "kernel/sysmem.h"
#include "platform/pc_clock.h"
#include "platform/pc_display.h"
#include "platform/pc_test.h"
#include "tests/act_two/ending_fixture.h"
#include "tests/kernel/exit_capture.h"

namespace {

// A world of objects with these vertex counts (and no faces).
World* worldOf(const std::vector<uint32_t>& vertices) {
  World* w = allocWorld(WORLD_CAPACITY);
  for (uint32_t n : vertices) worldAddObjects(w, allocObject(n, 0, 0, kiv2Engine));
  return w;
}

struct Guard : testing::Test {
  void SetUp() override {
    mem_set_manager(nullptr);
    init_mem();
    initTrigTables();
  }
  void TearDown() override { reset_mem(); }
};

// Each shot's world with just what the shot uses passes; one object or vertex short ends the
// act with a message naming the world and what it lacks.
TEST_F(Guard, AShotWorldLackingAnObjectOrVertexItUsesEndsTheAct) {
  struct Case {
    int shot;
    std::vector<uint32_t> enough;  // vertex counts that just suffice
    std::vector<uint32_t> lacking;
    const char* message;
  };
  const Case cases[] = {
      {1, {1, 1}, {1}, "spaceBattle: \"scene4.wld\" has no object 1"},
      {1, {1, 1}, {1, 0}, "spaceBattle: \"scene4.wld\" has no vertex 0 in object 1"},
      {4, {1, 0, 1}, {1, 5}, "spaceBattle: \"scene7.wld\" has no object 2"},
      {5, {1}, {}, "spaceBattle: \"scene8.wld\" has no object 0"},
      {7, {2, 123}, {2, 122}, "spaceBattle: \"scene91.wld\" has no vertex 122 in object 1"},
      {7, {2, 123}, {1, 123}, "spaceBattle: \"scene91.wld\" has no vertex 1 in object 0"},
      {8, {0, 1, 1, 1, 1}, {0, 1, 1, 1}, "spaceBattle: \"scene10.wld\" has no object 4"},
      {9, {1}, {0, 9}, "spaceBattle: \"scene11a.wld\" has no vertex 0 in object 0"},
      {10, {0, 0}, {7}, "spaceBattle: \"scene12.wld\" has no object 1"},
  };
  for (const Case& c : cases) {
    World* w = worldOf(c.enough);
    checkShotWorld(battleShots[c.shot], w);  // returns
    freeWorld(w);
    EXPECT_EXIT_CAPTURED(
        {
          exit_set_shutdown(nullptr);
          checkShotWorld(battleShots[c.shot], worldOf(c.lacking));
          std::exit(0);
        },
        3);
    EXPECT_NE(exit_capture_read().find(c.message), std::string::npos) << exit_capture_read();
  }
  // Shots that use no object pass with an empty world.
  for (int shot : {0, 2, 3, 6}) {
    World* w = worldOf({});
    checkShotWorld(battleShots[shot], w);
    freeWorld(w);
  }
}

// The act started as the program starts it, with the story's pipelines and star field, over
// the show's data.
struct BattleScene : ending::EndingScene {
  void begin() {
    start();
    act2.clockRunning = 1;  // an earlier test's shutdown may have stopped it
    makeStoryWorlds();
    measureTicksPerSecond();
  }
  void TearDown() override {
    fade64Hook = nullptr;
    freeStoryWorlds();
    ending::EndingScene::TearDown();
  }
};

// The frames at which white flashes begin (the clock stands still through a flash) and the
// red shifts of the shot under fire, as the palette writes show them.
std::set<int32_t> flashes;
int redShifts = 0;
void watchPalette() {
  if (act2.clockRunning == 0) {
    flashes.insert(act2.frameIndex);
  } else {
    redShifts++;
  }
}

bool dots(const Object* o) { return o->faceCount > 0 && o->FaceList[0].shading == 11; }

TEST_F(BattleScene, EachShotPlaysItsEventsAndEndsWhereTheRunningOrderSays) {
  begin();
  struct Case {
    int32_t fps;
    std::set<int32_t> flashes;
    std::set<int> exploded;
    int32_t cap;
  };
  const Case cases[BATTLE_SHOTS] = {
      {30, {}, {}, 125},          {90, {52}, {0, 1}, 0},      {50, {}, {}, 124},
      {50, {}, {}, 0},            {50, {72}, {0, 2}, 0},      {50, {306}, {0}, 0},
      {50, {}, {}, 0},            {50, {84}, {0}, 88},        {50, {72, 116}, {1, 2, 3, 4}, 0},
      {50, {88}, {0}, 0},         {50, {}, {}, 106},
  };
  fade64Hook = watchPalette;
  for (int i = 0; i < BATTLE_SHOTS; i++) {
    const Case& c = cases[i];
    const BattleShot& shot = battleShots[i];
    act2.sceneFps = c.fps;
    std::memcpy(act2.picturePalette, engineSpacePalette(), 768);
    World* w = loadShotWorld(shot);
    flashes.clear();
    redShifts = 0;
    playBattleShot(shot, w);
    EXPECT_EQ(flashes, c.flashes) << shot.world;
    for (int o = 0; o < w->objectCount; o++) EXPECT_EQ(dots(w->objects[o]), c.exploded.count(o) == 1) << shot.world << " " << o;
    // The first frame an update step reaches at the cap or the world's last frame.
    int32_t end = 0;
    while (!((c.cap != 0 && end >= c.cap) || end >= w->endFrame - 1)) end += shot.framesPerUpdate;
    EXPECT_EQ(act2.frameIndex, end) << shot.world;
    // Under fire the palette turns red on odd frames from 18 to 82, once for each odd frame a
    // draw step sees: nearly all of the 32 at this rate.
    if (i == 9) {
      EXPECT_GE(redShifts, 24);
      EXPECT_LE(redShifts, 32);
      EXPECT_EQ(act2.picturePalette[3 * 16], 63);  // the brightest light, red now
      EXPECT_LT(act2.picturePalette[3 * 16 + 1], 40);
    } else {
      EXPECT_EQ(redShifts, 0) << shot.world;
    }
    freeWorld(w);
  }
}

TEST_F(BattleScene, EscHeldSkipsEveryShotAndLeavesTheRingsAlone) {
  begin();
  for (ExplosionRing& ring : explosionRing) ring = {123, 45, 678};
  pc_test_key(SC_ESC);
  const uint64_t before = pc_now_us();
  spaceBattle();
  const double seconds = double(pc_now_us() - before) / 1e6;
  pc_test_key(SC_ESC | 0x80);
  EXPECT_LT(seconds, 2.0);
  for (const ExplosionRing& ring : explosionRing) {
    EXPECT_EQ(ring.x, 123);
    EXPECT_EQ(ring.y, 45);
    EXPECT_EQ(ring.radius, 678);
  }
}

// The whole battle: about 38 seconds of shots, the space palette on the screen again at the
// end and picturePalette left red for the afterimage.
TEST_F(BattleScene, TheBattlePlaysItsElevenShots) {
  begin();
  fade64Hook = watchPalette;
  flashes.clear();
  redShifts = 0;
  const uint64_t before = pc_now_us();
  spaceBattle();
  const double seconds = double(pc_now_us() - before) / 1e6;
  EXPECT_GT(seconds, 30.0);
  EXPECT_LT(seconds, 45.0);
  EXPECT_EQ(flashes, (std::set<int32_t>{52, 72, 306, 84, 116, 88}));
  uint8_t dac[768];
  pc_dac_read(0, 256, dac);
  EXPECT_EQ(std::memcmp(dac, engineSpacePalette(), 768), 0);
  EXPECT_EQ(act2.picturePalette[3 * 16], 63);
}

TEST_F(BattleScene, AShotWorldFileLackingAnObjectEndsTheActNamingIt) {
  using namespace ending;
  // scene10.wld with four objects: its last pair's explosion would read object 4.
  std::vector<WldObject> objects;
  for (int i = 0; i < 4; i++) objects.push_back({"RAIDER.BIN", {}, {0, 0, 0, 0, 0, 1000}});
  put("scene10.wld", wldBytes(170, {{0, 0, 0, -3000, 0, 0, 0}, {169, 0, 0, -2000, 0, 0, 0}}, objects));
  begin();
  EXPECT_EXIT_CAPTURED(
      {
        sys_set_error_trap(nullptr);
        loadShotWorld(battleShots[8]);
        std::exit(0);
      },
      3);
  EXPECT_NE(exit_capture_read().find("spaceBattle: \"scene10.wld\" has no object 4"), std::string::npos)
      << exit_capture_read();
}

}  // namespace
