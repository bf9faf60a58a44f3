// Palettes and fades: step counts, per-step values and end values.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/pc_display.h"
#include "platform/pc_test.h"
#include "video/palette.h"

namespace {

// After each step: the frame it was loaded in and what the DAC holds for entry 0..1.
std::vector<std::vector<uint8_t>> steps;
std::vector<uint64_t> step_frames;
// Installed as fadeHook, so a fade calls it once per step. Two entries make six bytes, so
// component numbers in the tests run from 0 to 5.
void recordStep() {
  uint8_t dac[6];
  pc_dac_read(0, 2, dac);
  steps.emplace_back(dac, dac + 6);
  step_frames.push_back(pc_frame_count());
}

class Fades : public testing::Test {
 protected:
  void SetUp() override {
    pc_test_reset();
    // fadeIn adds onto whatever the working palette holds, so values left by an earlier test would
    // shift the results.
    std::memset(&fadeWork, 0, sizeof fadeWork);
    fadeHook = recordStep;
    steps.clear();
    step_frames.clear();
  }
  // The listed values are colour components, not entries: {63, 1, 2} is the whole of entry 0. They
  // overwrite the memset, so it has to come first.
  static void fill(Palette p, std::initializer_list<uint8_t> first, uint8_t rest) {
    std::memset(p, rest, PALETTE_BYTES);
    int i = 0;
    for (uint8_t v : first) p[i++] = v;
  }
  // Each step lands in the next frame, so a fade of n steps lasts n frames.
  void expectOneFramePerStep(size_t n) {
    ASSERT_EQ(steps.size(), n);
    for (size_t i = 1; i < n; i++) EXPECT_EQ(step_frames[i], step_frames[i - 1] + 1);
  }
  uint8_t at(size_t step, int component) { return steps[step - 1][component]; }
};

TEST_F(Fades, FadeOutReachesBlackAtStep32) {
  Palette p;
  fill(p, {63, 1, 2}, 63);
  fadeOut(p);
  expectOneFramePerStep(32);
  // Two units go per step: 63 - 2 * 31 = 1, and the last step stops at 0 instead of passing it.
  EXPECT_EQ(at(1, 0), 61);
  EXPECT_EQ(at(31, 0), 1);
  EXPECT_EQ(at(32, 0), 0);
  EXPECT_EQ(at(1, 1), 0);  // 1 reaches 0 at the first step and stays
  EXPECT_EQ(at(1, 2), 0);
  for (uint8_t v : fadeWork.working) ASSERT_EQ(v, 0);
  EXPECT_EQ(p[0], 63) << "the caller's palette is not changed";
}

TEST_F(Fades, FadeToWhiteWorksInPlace) {
  Palette p;
  fill(p, {62, 1, 0}, 63);
  fadeToWhite(p);
  expectOneFramePerStep(32);
  EXPECT_EQ(at(1, 0), 63);
  // 1 + 2 * 30 = 61; the next step gives 63, where the value is held. A start of 0 would reach 64
  // at step 32 and is held at 63 too.
  EXPECT_EQ(at(30, 1), 61);
  EXPECT_EQ(at(31, 1), 63);
  EXPECT_EQ(at(32, 1), 63);
  EXPECT_EQ(at(32, 2), 63);
  for (uint8_t v : p) ASSERT_EQ(v, 63);
}

TEST_F(Fades, FadeInRisesToTheTarget) {
  Palette t;
  fill(t, {63, 1, 32}, 0);
  fadeIn(t);
  expectOneFramePerStep(32);
  // The values follow target * step / 32 rounded down: 63 / 32 gives 1, 126 / 32 gives 3, and a
  // target of 1 stays 0 until step 32.
  EXPECT_EQ(at(1, 0), 1);
  EXPECT_EQ(at(2, 0), 3);
  EXPECT_EQ(at(32, 0), 63);
  EXPECT_EQ(at(31, 1), 0);
  EXPECT_EQ(at(32, 1), 1);
  for (size_t s = 1; s <= 32; s++) EXPECT_EQ(at(s, 2), s) << s;
  EXPECT_EQ(std::memcmp(fadeWork.working, t, PALETTE_BYTES), 0);
}

TEST_F(Fades, FadeInAfterFadeInAddsOntoTheOldTarget) {
  Palette t;
  fill(t, {20}, 10);
  fadeIn(t);
  fadeIn(t);
  EXPECT_EQ(fadeWork.working[0], 40);
  EXPECT_EQ(fadeWork.working[1], 20);
  Palette black;
  fill(black, {}, 0);
  // Fading the working palette itself leaves it black, so the next fadeIn ends at 20, not 60.
  fadeOut(fadeWork.working);
  fadeIn(t);  // after a fadeOut the working palette is black again
  EXPECT_EQ(fadeWork.working[0], 20);
}

TEST_F(Fades, FadeBetweenMovesOneUnitPerStep) {
  Palette a, b;
  fill(a, {0, 63, 30}, 17);
  fill(b, {63, 0, 31}, 17);
  fadeBetween(a, b);
  expectOneFramePerStep(63);
  for (size_t s = 1; s <= 63; s++) {
    EXPECT_EQ(at(s, 0), s);
    EXPECT_EQ(at(s, 1), 63 - s);
  }
  // A difference of 1 spread over 63 steps rounds down to 0 through step 62, so it shows only in
  // the last one.
  EXPECT_EQ(at(62, 2), 30);
  EXPECT_EQ(at(63, 2), 31);
  EXPECT_EQ(std::memcmp(fadeWork.working, b, PALETTE_BYTES), 0);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(b[0], 63);
}

TEST_F(Fades, FadeBetweenEqualPalettesStillTakes63Frames) {
  Palette a;
  fill(a, {5, 6, 7}, 40);
  fadeBetween(a, a);
  expectOneFramePerStep(63);
  for (auto& s : steps) EXPECT_EQ(s, (std::vector<uint8_t>{5, 6, 7, 40, 40, 40}));
}

TEST_F(Fades, FadeFromWhiteArrivesAtTheTarget) {
  Palette t;
  fill(t, {0, 63, 21}, 50);
  fadeFromWhite(t);
  expectOneFramePerStep(63);
  EXPECT_EQ(at(1, 0), 62);
  EXPECT_EQ(at(63, 0), 0);
  EXPECT_EQ(at(1, 1), 63);
  EXPECT_EQ(at(63, 2), 21);
  EXPECT_EQ(std::memcmp(fadeWork.working, t, PALETTE_BYTES), 0);
}

TEST_F(Fades, SetPaletteLoadsAllEntriesAtARetraceStart) {
  Palette p;
  for (int i = 0; i < PALETTE_BYTES; i++) p[i] = uint8_t(i % 64);
  // Moves the clock off the frame's start, so the frame count below shows that setPalette waited
  // for the next retrace.
  pc_test_advance_us(3000);
  const uint64_t frame = pc_frame_count();
  setPalette(p);
  EXPECT_EQ(pc_frame_count(), frame + 1);
  Palette dac;
  pc_dac_read(0, 256, dac);
  EXPECT_EQ(std::memcmp(dac, p, PALETTE_BYTES), 0);
}

TEST_F(Fades, CopyAndFill) {
  Palette a, b;
  fillPalette(a, 1, 2, 3);
  for (int i = 0; i < 256; i++) ASSERT_TRUE(a[i * 3] == 1 && a[i * 3 + 1] == 2 && a[i * 3 + 2] == 3);
  copyPalette(a, b);
  EXPECT_EQ(std::memcmp(a, b, PALETTE_BYTES), 0);
}

// A plain TEST, since the fixture would put recordStep in the hook that must be null here.
TEST(FadeHook, FirstFadeInstallsAnEmptyHook) {
  pc_test_reset();
  fadeHook = nullptr;
  Palette p = {};
  fadeOut(p);
  EXPECT_NE(fadeHook, nullptr);
}

}  // namespace
