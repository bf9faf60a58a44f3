// The video driver: tables, mode selection, the back buffer and the frame primitives.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernel/sysmem.h"
#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_display.h"
#include "platform/pc_test.h"
#include "video/driver.h"

namespace {

class Driver : public testing::Test {
 protected:
  static void SetUpTestSuite() { init_mem(); }
  static void TearDownTestSuite() { reset_mem(); }
  void SetUp() override {
    pc_test_reset();
    driverProfile = DRIVER_ACT_ONE;
    setupMode13h();
  }
  void TearDown() override { videoOff(); }
};

TEST_F(Driver, DivTableHoldsFixedPointQuotients) {
  struct { int n, d, q; } cases[] = {{1, 2, 32768},       {2, 3, 43690},    {1, 3, 21845},
                                     {-1, 3, -21845},     {5, -2, -163840}, {319, -320, -65331},
                                     {-320, 1, -20971520}, {0, 7, 0},       {7, 0, 0},
                                     {-320, -320, 65536}, {319, 319, 65536}, {0, 0, 0}};
  for (auto c : cases) EXPECT_EQ(divEntry(c.n, c.d), c.q) << c.n << "/" << c.d;
  EXPECT_EQ(divTable[(1 + 320) * 640 + (2 + 320)], 32768);
}

TEST_F(Driver, RowOffsetsClampToTheLastRow) {
  setupRowOffset();
  struct { int y, offset; } cases[] = {{0, 0}, {1, 320}, {199, 63680}, {200, 63680}, {499, 63680}};
  for (auto c : cases) EXPECT_EQ(rowOffset[c.y], c.offset) << c.y;
}

TEST_F(Driver, SetupSelectsMode13hWithACleanBackBuffer) {
  EXPECT_EQ(pc_get_mode(), 0x13);
  EXPECT_EQ(pc_read_misc_output(), 0xE3);
  ASSERT_NE(backBuffer, nullptr);
  EXPECT_EQ(drawTarget, backBuffer);
  EXPECT_EQ(screenPtr, pc_display_memory());
  for (int i = 0; i < FRAME_BYTES; i++) ASSERT_EQ(backBuffer[i], 0);
  const int live = mem_live_blocks();
  videoOff();
  EXPECT_EQ(backBuffer, nullptr);
  EXPECT_EQ(mem_live_blocks(), live - 1);
  videoOff();  // nothing left to free
  EXPECT_EQ(mem_live_blocks(), live - 1);
}

TEST_F(Driver, PutPixelWritesOnlyInsideTheFrame) {
  struct { int x, y; bool inside; } cases[] = {{0, 0, true},    {319, 199, true}, {320, 0, false},
                                               {0, 200, false}, {-1, 5, false},   {5, -1, false},
                                               {-2147483647 - 1, 0, false}, {0, 2147483647, false}};
  for (auto c : cases) {
    std::memset(backBuffer, 0, BACK_BLOCK_BYTES);
    putPixel(c.x, c.y, 7);
    int written = 0;
    for (int i = 0; i < BACK_BLOCK_BYTES; i++) written += backBuffer[i] != 0;
    EXPECT_EQ(written, c.inside ? 1 : 0) << c.x << "," << c.y;
    if (c.inside) {
      EXPECT_EQ(backBuffer[c.y * 320 + c.x], 7);
    }
  }
}

TEST_F(Driver, ShowFrameCopiesAndClears) {
  for (int i = 0; i < FRAME_BYTES; i++) backBuffer[i] = uint8_t(i * 7 + 1);
  backBuffer[FRAME_BYTES] = 99;  // the unused second half is not touched
  showFrame();
  for (int i = 0; i < FRAME_BYTES; i++) {
    ASSERT_EQ(screenPtr[i], uint8_t(i * 7 + 1)) << i;
    ASSERT_EQ(backBuffer[i], 0) << i;
  }
  EXPECT_EQ(backBuffer[FRAME_BYTES], 99);
}

TEST_F(Driver, ShowFrameClearsEachWordRightAfterCopyingIt) {
  // A screen one word below the back buffer shows the order of the work: each word reaches the
  // screen before its own clear, so the screen receives the whole frame. A whole copy followed
  // by a whole clear would wipe all but the first word of it.
  std::vector<uint8_t> block(FRAME_BYTES + 4, 0xEE);
  uint8_t* const screen = screenPtr;
  uint8_t* const back = backBuffer;
  screenPtr = block.data();
  backBuffer = block.data() + 4;
  for (int i = 0; i < FRAME_BYTES; i++) backBuffer[i] = uint8_t(i * 3 + 1);
  showFrame();
  int wrong = 0;
  for (int i = 0; i < FRAME_BYTES; i++) wrong += screenPtr[i] != uint8_t(i * 3 + 1);
  EXPECT_EQ(wrong, 0);
  for (int i = FRAME_BYTES; i < FRAME_BYTES + 4; i++) EXPECT_EQ(block[i], 0) << i;  // the last word, cleared
  screenPtr = screen;
  backBuffer = back;
}

TEST_F(Driver, ShowFrameOfTheOtherProfileKeepsTheBuffer) {
  driverProfile = DRIVER_ACT_TWO;
  std::memset(backBuffer, 5, FRAME_BYTES);
  showFrame();
  EXPECT_EQ(screenPtr[123], 5);
  EXPECT_EQ(backBuffer[123], 5);
}

TEST_F(Driver, WithoutBackBufferEverythingDrawsOnTheScreen) {
  videoOff();
  std::memset(screenPtr, 3, FRAME_BYTES);
  showFrame();
  EXPECT_EQ(screenPtr[0], 3);
  ASSERT_EQ(selectMode13h(nullptr), 1);
  EXPECT_EQ(drawTarget, screenPtr);
  putPixel(10, 1, 9);
  EXPECT_EQ(screenPtr[330], 9);
}

TEST_F(Driver, TextModeSetsModeThreeOnlyWhenNeeded) {
  textMode();
  EXPECT_EQ(pc_get_mode(), 0x03);
  screenPtr[0] = 42;  // a mode set clears display memory; none happens now
  textMode();
  EXPECT_EQ(screenPtr[0], 42);
}

TEST_F(Driver, FillAndCopyMoveWholeWords) {
  static uint8_t a[FRAME_BYTES + 4], b[FRAME_BYTES + 4];
  std::memset(a, 0, sizeof a);
  fillBytes(a, 10, 0xAB);  // count / 4 words: 8 bytes
  EXPECT_EQ(a[7], 0xAB);
  EXPECT_EQ(a[8], 0);
  fillBytes(a, FRAME_BYTES, 0x11);
  b[FRAME_BYTES] = 0x77;
  copyFrame(a, b);
  EXPECT_EQ(std::memcmp(a, b, FRAME_BYTES), 0);
  EXPECT_EQ(b[FRAME_BYTES], 0x77);
}

TEST_F(Driver, WaitRetraceEndsAtARetraceStart) {
  pc_test_advance_us(5000);
  const uint64_t before = pc_frame_count();
  waitRetrace();
  EXPECT_EQ(pc_frame_count(), before + 1);
  // The read that saw the retrace start let the clock move on at most to the retrace's end.
  EXPECT_LE(pc_now_us() - pc_frame_start(before + 1), 64u);
}

}  // namespace
