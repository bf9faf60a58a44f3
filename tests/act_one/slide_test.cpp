// The interlaced slide: where each row's pixels land, and the streaks a slide-out leaves.
#include <gtest/gtest.h>

#include <vector>

#include "act_one/slide.h"

namespace {

std::vector<int32_t> rowOffsets() {
  std::vector<int32_t> rows(500);
  for (int y = 0; y < 500; y++) rows[y] = std::min(y, 199) * 320;
  return rows;
}

// Every pixel of the picture says where it came from: never 0, distinct along a row.
uint8_t source(int x, int y) { return static_cast<uint8_t>(1 + (x + 3 * y) % 250); }

struct Slide : testing::Test {
  std::vector<int32_t> rows = rowOffsets();
  std::vector<uint8_t> picture = std::vector<uint8_t>(64000);
  std::vector<uint8_t> screen = std::vector<uint8_t>(64000, 0);
  void SetUp() override {
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) picture[y * 320 + x] = source(x, y);
  }
  uint8_t at(int x, int y) const { return screen[y * 320 + x]; }
};

TEST_F(Slide, StepPlacesEvenRowsRightAndOddRowsLeft) {
  struct Case {
    int k;
  } cases[] = {{2}, {100}, {318}, {322}, {500}, {638}};
  for (const Case& c : cases) {
    std::fill(screen.begin(), screen.end(), 0);
    slideStep(screen.data(), picture.data(), c.k, rows.data());
    int shift = c.k - 320;
    for (int y = 0; y < 200; y++) {
      int s = (y % 2 == 0) ? shift : -shift;
      for (int col = 0; col < 320; col++) {
        int x = col - s;
        uint8_t want = (x >= 0 && x < 320) ? source(x, y) : 0;
        ASSERT_EQ(at(col, y), want) << "k " << c.k << " col " << col << " row " << y;
      }
    }
  }
}

TEST_F(Slide, EndsOfTheSlideDrawNothingOrThePictureInPlace) {
  slideStep(screen.data(), picture.data(), 0, rows.data());
  slideStep(screen.data(), picture.data(), 640, rows.data());
  for (uint8_t p : screen) ASSERT_EQ(p, 0);
  slideStep(screen.data(), picture.data(), 320, rows.data());
  EXPECT_EQ(screen, picture);
}

TEST_F(Slide, SlideOutStreaksEachRowsEdgePixels) {
  for (int k = 320; k <= 640; k += 2) slideStep(screen.data(), picture.data(), k, rows.data());
  // Every column an even row has left holds its leftmost two source pixels, every column an
  // odd row has left its rightmost two, alternating as the steps of 2 laid them.
  for (int y = 0; y < 200; y++) {
    for (int col = 0; col < 320; col++) {
      uint8_t want = (y % 2 == 0) ? source(col % 2, y) : source(318 + col % 2, y);
      ASSERT_EQ(at(col, y), want) << col << "," << y;
    }
  }
}

}  // namespace
