// The rasterisers' rules for integer corners, their clipping, and their bounds on wild corners.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "engine/cppoly.h"
#include "tests/kernel/exit_capture.h"
#include "tests/render/raster_fixture.h"

namespace {

std::vector<uint8_t> uTexture() {  // texel value = u
  std::vector<uint8_t> t(TEXTURE_BYTES);
  // A texel's index is v * 256 + u, so the low byte is u: index 0x0203 holds 3. Column 0 holds
  // zeros, which the masked filler does not draw.
  for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) t[i] = static_cast<uint8_t>(i & 255);
  return t;
}
std::vector<uint8_t> vTexture() {  // texel value = v
  std::vector<uint8_t> t(TEXTURE_BYTES);
  for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) t[i] = static_cast<uint8_t>(i >> 8);
  return t;
}
// With every texel the same, the drawn value does not depend on the texture coordinates, so a test
// can look at shape or arithmetic alone.
std::vector<uint8_t> flatTexture(uint8_t value) { return std::vector<uint8_t>(TEXTURE_BYTES, value); }

using Rasterise = void (*)(const TriCorners&);

// Every filler over the same corners, with colour or texture values that are never 0.
const std::pair<const char*, Rasterise> kFillers[] = {
    {"flat", [](const TriCorners& c) { currentColour = 9; TriCorners t = c; drawFlatTriangle(&t); }},
    {"gouraud", [](const TriCorners& c) {
       TriGouraud t{c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 20, 60, 40};
       drawGouraudTriangle(&t);
     }},
    {"textured", [](const TriCorners& c) {
       // Static, so the 64K block is built on the first call and shared by the later ones.
       static const auto tex = flatTexture(3);
       TriTextured t{c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 0, 0, 255, 0, 128, 255};
       drawTexturedTriangle(&t, tex.data());
     }},
    {"masked", [](const TriCorners& c) {
       static const auto tex = uTexture();
       TriTextured t{c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 0, 0, 255, 0, 128, 255};
       drawMaskedTriangle(&t, tex.data());
     }},
    {"lit", [](const TriCorners& c) {
       static const auto tex = flatTexture(2);
       static const auto light = flatTexture(5);
       TriLitTextured t{c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 0, 0, 255, 0, 128, 255,
                        0, 0, 255, 0, 128, 255};
       // Every pixel comes out as 2 * 8 + 5 = 21, so a row count sees each pixel drawn.
       drawLitTexturedTriangle(&t, tex.data(), light.data());
     }},
    {"level", [](const TriCorners& c) {
       static const auto tex = flatTexture(4);
       TriLevelTextured t{c.x0, c.y0, c.x1, c.y1, c.x2, c.y2, 0, 0, 255, 0, 128, 255, 0, 8, 4};
       drawLevelTexturedTriangle(&t, tex.data());
     }},
    {"phong", [](const TriCorners& c) {
       // All three z are 1, so no interpolated normal can reach length zero, which would end the
       // program (see PhongZeroNormalIsFatal).
       const Vector n[3] = {{0, 0, 1}, {0.5f, 0, 1}, {0, 0.5f, 1}};
       // The filler takes a non-const pointer, while the caller uses the same corners again for
       // the next filler, so it gets a copy.
       TriCorners t = c;
       drawPhongTriangle(&t, n);
     }},
};

}  // namespace

TEST_F(RasterTest, LinesPlotAllButTheFarEndAndClip) {
  struct Case {
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;
  };
  // The far end is left out, so a line from a point to itself plots nothing. The diagonal from
  // (318, 198) has four pixels, of which only the first two are on the screen.
  const Case cases[] = {
      {10, 10, 10, 10, {}},
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}}},
      {3, 1, 0, 0, {{0, 0}, {1, 0}, {2, 0}}},  // drawn from the end with the smaller x
      {5, 3, 5, 0, {{5, 0}, {5, 1}, {5, 2}}},  // steep: from the end with the smaller y
      {318, 198, 322, 202, {{318, 198}, {319, 199}}},
      {-5, -5, -1, -1, {}},
  };
  for (const Case& c : cases) {
    // Every nonzero byte counts as plotted below, so each case has to start from a cleared buffer.
    SetUp();
    drawLine(c.x0, c.y0, c.x1, c.y1, 200);
    int plotted = 0;
    for (int i = 0; i < FRAME_BYTES; ++i) plotted += buffer()[i] != 0;
    // The right count together with each listed pixel being set means that no other visible pixel
    // was touched.
    EXPECT_EQ(plotted, static_cast<int>(c.pixels.size())) << c.x0 << "," << c.y0;
    for (auto [x, y] : c.pixels) EXPECT_EQ(at(x, y), 200) << x << "," << y;
    EXPECT_EQ(countFrom(FRAME_BYTES), 0);
  }
}

TEST_F(RasterTest, HugeLineCostsOnlyItsVisiblePart) {
  drawLine(-1000000000, 50, 1000000000, 50, 7);
  EXPECT_EQ(rowCount(50), 320);
  // Halving the limits keeps the line's length at 2147483647, the largest value an int can hold.
  drawLine(100, INT_MIN / 2, 100, INT_MAX / 2, 8);
  for (int y = 0; y < FRAME_H; ++y) EXPECT_EQ(at(100, y), 8);
  int plotted = 0;
  for (int i = 0; i < FRAME_BYTES; ++i) plotted += buffer()[i] != 0;
  // The two lines cross at (100, 50), which counts once: 320 + 200 - 1.
  EXPECT_EQ(plotted, 320 + 199);
  EXPECT_TRUE(guardsIntact());
}

TEST_F(RasterTest, FlatFillsFromLeftEdgeUpToRightEdge) {
  currentColour = 9;
  // The right edge is x = 10 - y and is itself not drawn: row 3 fills columns 0 to 6, and row 10
  // is empty.
  TriCorners t{0, 0, 10, 0, 0, 10};
  drawFlatTriangle(&t);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) EXPECT_EQ(at(x, y), x < 10 - y ? 9 : 0) << x << "," << y;
  }
}

TEST_F(RasterTest, FlatClampsCornersSoACrossingTriangleIsSqueezed) {
  currentColour = 9;
  TriCorners t{0, -10, 20, -10, 0, 10};  // clamped to (0,0), (20,0), (0,10)
  drawFlatTriangle(&t);
  // Cutting the true triangle at row 0 would leave 10 pixels there, halfway down its height.
  // Clamping moves the corners first, so row 0 has 20 and row 3 has 14.
  for (int y = 0; y < 10; ++y) EXPECT_EQ(rowCount(y), 20 - 2 * y) << y;
  EXPECT_EQ(rowCount(10), 0);
}

TEST_F(RasterTest, GouraudInterpolatesAlongTheLeftEdgeAndAcrossSpans) {
  // The colour is 10 all down the left edge and rises by 40 over 40 pixels along the top, so it is
  // 10 + x everywhere inside.
  TriGouraud t{0, 0, 40, 0, 0, 40, 10, 50, 10};
  drawGouraudTriangle(&t);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 41; ++x) {
      EXPECT_EQ(at(x, y), x < 40 - y ? 10 + x : 0) << x << "," << y;
    }
  }
}

TEST_F(RasterTest, CornersOnOneRowDrawNothing) {
  for (const auto& [name, fill] : kFillers) {
    // No reset between fillers is needed, since each must leave the buffer empty for the next.
    fill(TriCorners{0, 5, 100, 5, 50, 5});
    fill(TriCorners{-400, 250, 900, 250, 10, 250});
    EXPECT_EQ(countFrom(0), 0) << name;
  }
}

TEST_F(RasterTest, TexturedSpanStartingLeftOfTheScreenKeepsItsCoordinates) {
  const auto tex = uTexture();
  TriTextured t{-50, 10, 400, 10, 100, 150, 1, 1, 255, 1, 128, 1};
  drawTexturedTriangle(&t, tex.data());
  EXPECT_EQ(rowCount(9), 0);  // nothing before column 0 lands at the end of the row above
  EXPECT_EQ(rowCount(10), 320);
  // u steps (255 - 1) * 65536 / 450 per pixel from x = -50, not from x = 0.
  const int32_t inc = (254 * 65536) / 450;
  EXPECT_EQ(at(0, 10), (65536 + 50 * inc) >> 16);
  EXPECT_EQ(at(0, 10), 29);
  EXPECT_EQ(at(319, 10), (65536 + 369 * inc) >> 16);
  EXPECT_TRUE(guardsIntact());
}

TEST_F(RasterTest, TexturedRowsRunIntoTheGuardBandButStopAtRow318) {
  const auto tex = flatTexture(6);
  TriTextured low{10, 150, 200, 150, 100, 300, 1, 1, 1, 1, 1, 1};
  drawTexturedTriangle(&low, tex.data());
  EXPECT_GT(rowCount(250), 0);
  EXPECT_GT(rowCount(299), 0);
  // The bottom corner's own row is not drawn, so a triangle ending at y = 300 has row 299 as its
  // last.
  EXPECT_EQ(rowCount(300), 0);
  SetUp();
  TriTextured deep{10, 150, 200, 150, 100, 400, 1, 1, 1, 1, 1, 1};
  drawTexturedTriangle(&deep, tex.data());
  EXPECT_GT(rowCount(318), 0);
  EXPECT_EQ(countFrom(319 * FRAME_W), 0);
}

TEST_F(RasterTest, TextureCoordinatesClampToOneAnd255) {
  const auto byU = uTexture();
  const auto byV = vTexture();
  struct Case {
    int32_t coordinate;
    uint8_t expected;
  };
  for (const Case c : {Case{0, 1}, Case{-70, 1}, Case{256, 255}, Case{100000, 255}, Case{77, 77}}) {
    // One texture shows the u that was read and the other the v, so each clamp is checked
    // separately.
    for (const auto* tex : {&byU, &byV}) {
      SetUp();
      const int32_t q = c.coordinate;
      // Equal coordinates at all corners make every step zero, so any pixel inside shows the
      // clamped value itself.
      TriTextured t{10, 10, 60, 10, 10, 60, q, q, q, q, q, q};
      drawTexturedTriangle(&t, tex->data());
      EXPECT_EQ(at(20, 20), c.expected) << q;
    }
  }
}

TEST_F(RasterTest, MaskedTexelZeroLeavesThePixel) {
  std::fill(buffer(), buffer() + FRAME_BYTES, 7);
  const auto zeros = flatTexture(0);
  TriTextured t{0, 0, 300, 20, 40, 190, 5, 5, 200, 5, 100, 200};
  drawMaskedTriangle(&t, zeros.data());
  for (int i = 0; i < FRAME_BYTES; ++i) ASSERT_EQ(buffer()[i], 7) << i;
  const auto tex = uTexture();
  drawMaskedTriangle(&t, tex.data());
  // Here u is about 44, so the texel is neither 0 nor the background's 7.
  EXPECT_NE(at(40, 40), 7);
}

TEST_F(RasterTest, LightMappedAndLevelValuesWrapModulo256) {
  const auto tex40 = flatTexture(40);
  const auto light5 = flatTexture(5);
  TriLitTextured lit{10, 10, 60, 10, 10, 60, 1, 1, 200, 1, 1, 200, 1, 1, 200, 1, 1, 200};
  drawLitTexturedTriangle(&lit, tex40.data(), light5.data());
  // Only the low byte is stored: 325 - 256 = 69.
  EXPECT_EQ(at(20, 20), 69);  // 40 * 8 + 5 = 325

  struct Case {
    int32_t level;
    uint8_t expected;  // texel 3
  };
  const auto tex3 = flatTexture(3);
  // The level is limited to 0..7 and added to texel * 8: 9 becomes 7, giving 24 + 7 = 31, and -3
  // becomes 0, giving 24.
  for (const Case c : {Case{9, 31}, Case{7, 31}, Case{-3, 24}, Case{2, 26}}) {
    SetUp();
    TriLevelTextured t{10, 10, 60, 10, 10, 60, 1, 1, 200, 1, 1, 200, c.level, c.level, c.level};
    drawLevelTexturedTriangle(&t, tex3.data());
    EXPECT_EQ(at(20, 20), c.expected) << c.level;
  }
}

TEST_F(RasterTest, PhongColourFollowsTheNormalsZ) {
  struct Case {
    Vector n;
    uint8_t expected;
  };
  // Length does not matter, as z = 5 gives the same 96 as z = 1. The colour is not linear in z
  // either: z = 0 gives 86, not the midpoint 56.
  for (const Case c : {Case{{0, 0, 1}, 96}, Case{{0, 0, -1}, 16}, Case{{0, 0, 5}, 96}, Case{{1, 0, 0}, 86}}) {
    SetUp();
    const Vector n[3] = {c.n, c.n, c.n};
    TriCorners t{10, 10, 60, 10, 10, 60};
    drawPhongTriangle(&t, n);
    EXPECT_EQ(at(20, 20), c.expected);
  }
}

TEST_F(RasterTest, PhongZeroNormalIsFatal) {
  const Vector n[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  TriCorners t{10, 10, 60, 10, 10, 60};
  EXPECT_EXIT_CAPTURED(drawPhongTriangle(&t, n), 0);
  EXPECT_NE(exit_capture_read().find("SYSTEM ERROR: length == 0\n"), std::string::npos);
  // The colon matters: "cppoly.cpp:" does not contain this text, so the message must name the file
  // with a .c ending.
  EXPECT_NE(exit_capture_read().find("cppoly.c:"), std::string::npos);
}

// Corners anywhere in 32 bits: nothing outside the block and nothing at row 319 or below, and
// a triangle that covers the screen still fills it.
TEST_F(RasterTest, WildCornersStayInsideTheBlock) {
  // Differences between these corners can exceed 32 bits: INT_MAX - INT_MIN is 4294967295.
  const TriCorners wild[] = {
      {INT_MIN, INT_MIN, INT_MAX, 0, 0, INT_MAX},
      {-2000000000, -2000000000, 2000000000, -1000000000, 0, 2000000000},
      {-1000000, 100, 1000000, 50, 0, 1000000},
      {100, -1000000000, 120, 1000000000, 5000000, 150},
      {INT_MAX, INT_MAX, INT_MAX - 5, INT_MAX, INT_MAX, INT_MAX - 9},
      {INT_MIN, 10, INT_MIN + 3, 20, INT_MIN, 30},
  };
  for (const auto& [name, fill] : kFillers) {
    for (const TriCorners& c : wild) {
      SetUp();
      fill(c);
      EXPECT_TRUE(guardsIntact()) << name;
      EXPECT_EQ(countFrom(POLY_MAX_ROW * FRAME_W), 0) << name;
    }
  }
}

TEST_F(RasterTest, ScreenCoveringTrianglesFillEveryVisibleRow) {
  // The flat and gouraud fillers clamp corners instead, so they are not among these.
  for (const auto& [name, fill] : kFillers) {
    // Wrapping the literal in std::string compares the text; two bare char pointers would compare
    // addresses.
    if (name == std::string("flat") || name == std::string("gouraud")) continue;
    SetUp();
    // Even on row 199 the edges are near x = -49900 and x = 49900, so each visible row must be
    // full.
    fill(TriCorners{-100000, -100000, 100000, -100000, 0, 100000});
    for (int y = 0; y < FRAME_H; ++y) ASSERT_EQ(rowCount(y), 320) << name << " " << y;
  }
}

// A corner beyond 32767 pixels still gives the right shape, not a wrapped one.
TEST_F(RasterTest, WideTrianglesKeepTheirShape) {
  const auto tex = flatTexture(6);
  // 70000 does not fit the whole part of a signed 16.16 number. The right edge moves 700 pixels
  // left per row, so it is at 35000 on row 50.
  TriTextured t{0, 0, 70000, 0, 0, 100, 1, 1, 1, 1, 1, 1};
  drawTexturedTriangle(&t, tex.data());
  EXPECT_EQ(rowCount(1), 320);
  EXPECT_EQ(rowCount(50), 320);
  EXPECT_EQ(rowCount(99), 320);  // x reaches 700 on the last row
}

// Short gouraud spans are written eight bytes at a time; on the last visible row those bytes
// could reach past a 64000-byte screen, so that row is written pixel by pixel (the sanitizer
// build reports any access past the screen's end).
TEST_F(RasterTest, ShortGouraudSpansOnTheLastRowStayInsideTheScreen) {
  // Exactly the visible screen with no guard band after it, so a write past the end leaves the
  // allocation.
  std::vector<uint8_t> screen(FRAME_BYTES, 0);
  drawTarget = screen.data();
  // Row 199 is three quarters down the left edge: x = 316.5 and colour 30 + 15 = 45. Colour rises
  // by 10 / 6 per pixel, so column 317 gets 46, and the right edge at 318 is not drawn. The span
  // starts at byte 63996, from where eight bytes would run to 64003.
  TriGouraud t{312, 196, 318, 196, 318, 200, 30, 40, 50};
  drawGouraudTriangle(&t);
  EXPECT_EQ(screen[(FRAME_H - 1) * FRAME_W + 316], 45);
  EXPECT_EQ(screen[(FRAME_H - 1) * FRAME_W + 317], 46);
  EXPECT_EQ(screen[(FRAME_H - 1) * FRAME_W + 318], 0);
}
