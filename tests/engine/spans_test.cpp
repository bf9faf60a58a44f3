// The textured fillers' span increments: from the integer parts of the span's two ends.
#include <gtest/gtest.h>

#include <vector>

#include "engine/cppoly.h"
#include "tests/render/raster_fixture.h"

namespace {

using TexturedSpans = RasterTest;

std::vector<uint8_t> uTexture() {  // texel value = u
  std::vector<uint8_t> t(TEXTURE_BYTES);
  for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) t[i] = static_cast<uint8_t>(i & 255);
  return t;
}

// Row 5 of a triangle with a vertical edge at u = 10 and a long edge that gains 0.9 in u per
// row: the long edge reaches u = 14.5 (950270 in 16.16) there, five pixels from the vertical
// edge. The span's increment is ((14 - 10) * 65536) / 5, from the integer parts of its ends;
// the full-precision ends would step by (950270 - 655360) / 5 and end on 14.
TEST_F(TexturedSpans, IncrementsComeFromTheIntegerPartsOfTheEnds) {
  const auto tex = uTexture();
  struct Case {
    const char* what;
    TriTextured tri;
    int first;               // the span's first column on row 5
    std::vector<int> texels;  // row 5 from that column on
  } cases[] = {
      // u rises to the right: 10 + k * 52428 / 65536.
      {"rising", {0, 0, 0, 10, 10, 10, 10, 1, 10, 1, 19, 1}, 0, {10, 10, 11, 12, 13, 13}},
      // The mirror: the span runs from the long edge (14.5) down to the vertical edge, stepping
      // by ((10 - 14) * 65536) / 5; full precision would give 14, 13, 12, 11, 10, 10.
      {"falling", {20, 0, 20, 10, 10, 10, 10, 1, 10, 1, 19, 1}, 15, {14, 13, 12, 12, 11, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(block.begin() + GUARD, block.begin() + GUARD + BACK_BLOCK_BYTES, 0);
    TriTextured t = c.tri;
    drawTexturedTriangle(&t, tex.data());
    std::vector<int> row;
    for (size_t k = 0; k < c.texels.size(); ++k) row.push_back(at(c.first + static_cast<int>(k), 5));
    EXPECT_EQ(row, c.texels);
    if (c.first > 0) {
      EXPECT_EQ(at(c.first - 1, 5), 0);
    }
    EXPECT_EQ(at(c.first + static_cast<int>(c.texels.size()), 5), 0);
  }
}

// The same rule holds for every coordinate of every textured kind: the light-map p of the lit
// filler and the level of the level filler step like u.
TEST_F(TexturedSpans, EveryCoordinateFollowsTheRule) {
  std::vector<uint8_t> zero(TEXTURE_BYTES, 0);
  std::vector<uint8_t> light(TEXTURE_BYTES);
  for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) light[i] = static_cast<uint8_t>(i & 255);  // value = p
  TriLitTextured lit{0, 0, 0, 10, 10, 10, 1, 1, 1, 1, 1, 1, 10, 1, 10, 1, 19, 1};
  drawLitTexturedTriangle(&lit, zero.data(), light.data());
  std::vector<int> row;
  for (int x = 0; x < 6; ++x) row.push_back(at(x, 5));
  EXPECT_EQ(row, (std::vector<int>{10, 10, 11, 12, 13, 13}));

  // Levels 0 and 7 over ten rows: on row 5 the long edge holds 3.5, the span steps by
  // ((3 - 0) * 65536) / 5 from 0 and ends on 2 (full precision would end on 3).
  std::fill(block.begin() + GUARD, block.begin() + GUARD + BACK_BLOCK_BYTES, 0);
  TriLevelTextured level{0, 0, 0, 10, 10, 10, 1, 1, 1, 1, 1, 1, 0, 0, 7};
  drawLevelTexturedTriangle(&level, zero.data());
  row.clear();
  for (int x = 0; x < 6; ++x) row.push_back(at(x, 5));
  EXPECT_EQ(row, (std::vector<int>{0, 0, 1, 1, 2, 2}));
}

}  // namespace
