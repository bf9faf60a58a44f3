// Act two's frame driver on the headless clock, its options and its start-up tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "act_two/boot.h"
#include "act_two/scene.h"
#include "act_two/state.h"
#include "input/key.h"
#include "input/timer.h"
#include "platform/pc_clock.h"
#include "platform/pc_test.h"

namespace {

// A scripted scene: updates counted per frame, ticks read at each draw.
struct Scene {
  int updates_until_end = 1000;
  int stall_at_update = -1;  // the update that stops the clock and blocks for a second
  std::vector<int> per_frame{0};
  std::vector<uint32_t> draw_ticks;
  int updates = 0;
};
Scene* scene;

int32_t update() {
  scene->updates++;
  scene->per_frame.back()++;
  act2.frameIndex++;
  if (scene->updates == scene->stall_at_update) {
    act2.clockRunning = 0;
    pc_delay_ms(1000);
    act2.clockRunning = 1;
  }
  return scene->updates < scene->updates_until_end;
}
void draw() {
  scene->draw_ticks.push_back(act2.tickCount);
  scene->per_frame.push_back(0);
}

struct PlayScene : testing::Test {
  Scene s;
  void SetUp() override {
    pc_test_reset();
    scene = &s;
    act2.tickCount = 0;
    act2.clockRunning = 1;
    act2.ticksPerSecond = 70;
    act2.sceneFps = 35;  // two ticks a frame
    act2.frameIndex = 99;
    timer_set_tick_hook(tickHook);
    ASSERT_EQ(timer_install(), 1);
    ASSERT_EQ(key_install(), 1);
  }
  void TearDown() override {
    key_remove();
    timer_remove();
    timer_set_tick_hook(nullptr);
  }
  uint32_t run() {
    playScene(update, draw);
    return act2.tickCount;
  }
};

TEST_F(PlayScene, AnUpdateThatEndsAtOnceStillDrawsOnceAndWaitsOnce) {
  s.updates_until_end = 1;
  const uint32_t end = run();
  EXPECT_EQ(s.updates, 1);
  ASSERT_EQ(s.draw_ticks.size(), 1u);
  EXPECT_GE(end - s.draw_ticks[0], 2u);  // the wait for the frame after the last draw
  EXPECT_EQ(act2.frameIndex, 1);          // reset to 0 on entry, one update since
}

TEST_F(PlayScene, RunsSceneFpsUpdatesASecondOfTicks) {
  s.updates_until_end = 70;
  const uint32_t start = act2.tickCount;
  const uint32_t end = run();
  EXPECT_EQ(s.updates, 70);
  // 70 updates at 35 a second of 70 ticks: 140 ticks, give or take the first and last frame.
  EXPECT_NEAR(static_cast<double>(end - start), 140.0, 4.0);
}

TEST_F(PlayScene, EscHeldEndsTheSceneAfterOneUpdateAndOneDraw) {
  pc_test_key(SC_ESC);
  run();
  EXPECT_EQ(s.updates, 1);
  EXPECT_EQ(s.draw_ticks.size(), 1u);
  pc_test_key(SC_ESC | 0x80);
}

TEST_F(PlayScene, AnEscTappedWhileNothingFetchedDoesNotEndLaterScenes) {
  pc_test_key(SC_ESC);
  pc_test_key(SC_ESC | 0x80);
  s.updates_until_end = 10;
  run();
  EXPECT_EQ(s.updates, 10);
}

TEST_F(PlayScene, TimeWithTheClockStoppedIsNotMadeUp) {
  s.updates_until_end = 12;
  s.stall_at_update = 3;
  run();
  // The second stood still: no frame after it runs the 35 updates a running clock would ask.
  for (size_t i = 0; i < s.per_frame.size(); i++) EXPECT_LE(s.per_frame[i], 2) << "frame " << i;
  EXPECT_EQ(s.updates, 12);
}

TEST_F(PlayScene, AnUnmeasuredRateRunsOneUpdateATick) {
  act2.ticksPerSecond = 0;
  s.updates_until_end = 5;
  run();
  EXPECT_EQ(s.updates, 5);
}

TEST(ActTwoOptions, SlashOrDashAndCaseIgnoredBareWordsIgnored) {
  struct Case {
    std::vector<const char*> args;
    int32_t option;
  };
  const Case cases[] = {
      {{"kiv2"}, 1},
      {{"kiv2", "arg2"}, 1},
      {{"kiv2", "-486DX4"}, 2},
      {{"kiv2", "/486dx2"}, 3},
      {{"kiv2", "486DX2"}, 1},
      {{"kiv2", "-486dx4", "/486DX2"}, 3},
      {{"kiv2", "/486DX2", "-486Dx4"}, 2},
      {{"kiv2", "-486DX"}, 1},
      {{"kiv2", "--486DX2"}, 1},
  };
  for (const Case& c : cases) {
    act2.cpuOption = 1;
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    readOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(act2.cpuOption, c.option) << c.args.back();
  }
  act2.cpuOption = 1;
}

TEST(ActTwoTables, LinesStarsWavesRipplesAndTunnel) {
  fillLineTables();
  fillWaveTables();
  EXPECT_EQ(act2.lineOffset[0], 0);
  EXPECT_EQ(act2.lineOffset[199], 63680);
  EXPECT_EQ(act2.lineOffset[499], 159680);
  for (uint8_t c : act2.starColour) {
    EXPECT_GE(c, 128);
    EXPECT_LE(c, 191);
  }
  // A wave of period 64 and amplitude 10, truncated toward zero.
  EXPECT_EQ(act2.waveTable[0], 0);
  EXPECT_EQ(act2.waveTable[16], 9);  // sin(1.57) * 10 = 9.99...
  EXPECT_EQ(act2.waveTable[48], -9);
  EXPECT_EQ(act2.waveTable[8], static_cast<int32_t>(std::sin(8 * 6.28 * 0.015625) * 10));
  for (int i = 0; i < ACT2_RIPPLE; i += 4) {
    for (int k = 1; k < 4; k++) EXPECT_EQ(act2.rippleTable[i + k].value, act2.rippleTable[i].value);
    EXPECT_EQ(act2.rippleTable[i].direction, 0);
  }
  EXPECT_EQ(act2.rippleTable[4 * 64].value, static_cast<int32_t>(static_cast<float>(std::sin(64 / 40.74) * 64)));
  EXPECT_EQ(act2.tunnelSin[0], 0);
  EXPECT_EQ(act2.tunnelCos[0], 1024);
  EXPECT_EQ(act2.tunnelSin[1024], static_cast<int32_t>(std::sin(1024 * 6.28 / 4095) * 1024));
}

}  // namespace
