// The planet surface: where its shots end, the line of the last shot, and the whole scene over
// the act's data with and without Esc held: what it leaves behind (the light map given back,
// the height picture in texture slot 0, the black background colour) and how long it takes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "act_two/approach.h"
#include "act_two/scene.h"
#include "act_two/scenes.h"
#include "act_two/state.h"
#include "act_two/surface.h"
#include "engine/engine.h"
#include "engine/world.h"
#include "input/key.h"
#include "kernel/sysmem.h"
#include "platform/pc_clock.h"
#include "platform/pc_test.h"
#include "tests/act_two/story_fixture.h"
#include "video/driver.h"

namespace {

struct SurfaceSteps : testing::Test {
  std::vector<uint8_t> frame = std::vector<uint8_t>(FRAME_BYTES);
  uint8_t* savedBack = nullptr;
  void SetUp() override {
    mem_set_manager(nullptr);
    init_mem();
    fillLineTables();
    savedBack = backBuffer;
    backBuffer = frame.data();
  }
  void TearDown() override {
    for (World*& w : surfaceWorld) {
      if (w) freeWorld(w);
      w = nullptr;
    }
    backBuffer = savedBack;
    act2.scenePart = 0;
    reset_mem();
  }
};

// The first shot (scenePart 0) stops at frame 82 and the fourth at 48 whatever their worlds
// hold; the others run to one frame before their world's end, and the last draws its trail over
// its last six frames (from the first update on when its world is shorter than 7 frames).
TEST_F(SurfaceSteps, ShotsEndAtTheirCapsOrOneFrameBeforeTheirWorldsEnd) {
  struct Case {
    int part;
    int32_t endFrame, before, result;
    bool trail;
  } cases[] = {
      {0, 500, 78, 1, false}, {0, 500, 80, 0, false}, {0, 50, 46, 1, false}, {0, 50, 47, 0, false},
      {3, 500, 44, 1, false}, {3, 500, 46, 0, false}, {1, 100, 96, 1, false}, {1, 100, 97, 0, false},
      {2, 7, 4, 0, false},    {4, 200, 190, 1, false}, {4, 200, 192, 1, true}, {4, 200, 198, 0, true},
      {4, 6, 0, 1, true},
  };
  for (const Case& c : cases) {
    surfaceWorld[c.part] = allocWorld(1);
    surfaceWorld[c.part]->endFrame = c.endFrame;
    act2.scenePart = c.part;
    act2.frameIndex = c.before;
    std::fill(frame.begin(), frame.end(), 0);
    EXPECT_EQ(surfaceUpdate(), c.result) << "part " << c.part << " at " << c.before;
    EXPECT_EQ(act2.frameIndex, c.before + 2);
    int trail = 0;
    for (uint8_t p : frame) trail += p == 128;
    EXPECT_EQ(trail > 100, c.trail) << "part " << c.part << " at " << c.before;
    freeWorld(surfaceWorld[c.part]);
    surfaceWorld[c.part] = nullptr;
  }
}

struct SurfaceScene : story::StoryScene {
  // planetSurface from the act's start-up; its length in seconds of the act's clock.
  double play(bool escHeld) {
    startStory();
    measureTicksPerSecond();
    lightMapBefore = engineLightMap();
    slotTail.assign(textureTable[0] + HEIGHT_TO_SLOT, textureTable[0] + 65536);
    if (escHeld) pc_test_key(SC_ESC);
    const uint64_t before = pc_now_us();
    planetSurface();
    const uint64_t after = pc_now_us();
    if (escHeld) pc_test_key(SC_ESC | 0x80);
    return double(after - before) / 1e6;
  }
  void expectWhatItLeaves() {
    EXPECT_EQ(engineLightMap(), lightMapBefore);
    std::ifstream in(dir / "data" / "glimbo.map", std::ios::binary);
    const std::vector<uint8_t> heights{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(heights.size(), size_t(HEIGHT_TO_SLOT));
    EXPECT_EQ(std::memcmp(textureTable[0], heights.data(), HEIGHT_TO_SLOT), 0);
    EXPECT_EQ(std::memcmp(textureTable[0] + HEIGHT_TO_SLOT, slotTail.data(), slotTail.size()), 0);
    const uint8_t* space = engineSpacePalette();
    EXPECT_EQ(space[3 * 254] | space[3 * 254 + 1] | space[3 * 254 + 2], 0);
    for (World* w : surfaceWorld) EXPECT_EQ(w, nullptr);
  }
  uint8_t* lightMapBefore = nullptr;
  std::vector<uint8_t> slotTail;
};

// What does not run through playScene: the insert (2.6 s), the globe's 64-step fades (10 ms a
// step at least) and 90 frames of two retraces, the two 32-frame fades out, Frenk's 2 s and
// 100 frames of two retraces.
constexpr double UNSKIPPABLE_SECONDS = 2.6 + 2 * 0.64 + 90 / 35.0 + 2 * 32 / 70.0 + 2.0 + 100 / 35.0;
// The five shots at their rates: 82 frames at 40 a second, 160 at 40, 240, 48 and 200 at 100.
// The frame driver drops what is left of a frame's ticks, so they take somewhat longer.
constexpr double SHOT_SECONDS = 82 / 40.0 + 160 / 40.0 + 2.4 + 0.48 + 2.0;

TEST_F(SurfaceScene, EscHeldSkipsTheFiveShotsButNotTheInsertTheGlobeOrFrenk) {
  const double seconds = play(true);
  EXPECT_GT(seconds, UNSKIPPABLE_SECONDS);
  EXPECT_LT(seconds, UNSKIPPABLE_SECONDS + 1.5);
  expectWhatItLeaves();
}

TEST_F(SurfaceScene, WithoutEscTheShotsPlayTheirLength) {
  const double seconds = play(false);
  EXPECT_GT(seconds, UNSKIPPABLE_SECONDS + SHOT_SECONDS);
  EXPECT_LT(seconds, UNSKIPPABLE_SECONDS + 1.5 * SHOT_SECONDS);
  expectWhatItLeaves();
}

}  // namespace
