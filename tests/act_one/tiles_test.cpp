// The tile table, the cosine table, the three depth rules and the placement of the tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "act_one/tiles.h"

namespace {

struct TileTables : testing::Test {
  void SetUp() override {
    buildTileTable();
    buildTileCos();
  }
};

TEST_F(TileTables, TableHoldsCornerAndDistanceOfEachTile) {
  struct Case {
    int c, r, x, y, dist;
  } cases[] = {
      {0, 0, -160, -100, 188},  // sqrt(160^2 + 100^2) = 188.68
      {40, 25, 0, 0, 0},        // the centre tile
      {79, 49, 156, 96, 183},   // sqrt(156^2 + 96^2) = 183.17
      {41, 25, 4, 0, 4},
      {40, 22, 0, -12, 12},
      {43, 29, 12, 16, 20},
  };
  for (const Case& k : cases) {
    const Tile& t = tileTable[50 * k.c + k.r];
    EXPECT_EQ(t.x, k.x) << k.c << "," << k.r;
    EXPECT_EQ(t.y, k.y) << k.c << "," << k.r;
    EXPECT_EQ(t.dist, k.dist) << k.c << "," << k.r;
  }
}

TEST_F(TileTables, CosineSpansAlmostOneTurn) {
  EXPECT_EQ(tileCos[0], 1024);
  int least = INT_MAX, most = INT_MIN;
  for (int v : tileCos) {
    least = std::min(least, v);
    most = std::max(most, v);
  }
  EXPECT_EQ(least, -1023);
  EXPECT_EQ(most, 1024);
  // 6.28 rather than 2 pi: the last entry falls short of a whole turn.
  EXPECT_LT(tileCos[1023], 1024);
  EXPECT_GT(tileCos[1023], 1020);
  EXPECT_EQ(tileCos[256], 0);  // 1024 cos(1.5715) = -0.7, truncated toward zero
}

// Over every cosine value and every tile distance, each rule keeps to its range and never
// reaches a depth that would divide by zero or flip the picture.
TEST_F(TileTables, DepthRulesStayInTheirRanges) {
  struct Case {
    const TileRule* rule;
    int least, most;
  } cases[] = {{&tileRipple, 922, 1126}, {&tilePump, 1028, 9216}, {&tileBurst, 10, 20480}};
  for (const Case& k : cases) {
    int least = INT_MAX, most = INT_MIN;
    for (int c : tileCos)
      for (const Tile& t : tileTable) {
        int d = k.rule->depth(c, t.dist);
        least = std::min(least, d);
        most = std::max(most, d);
      }
    EXPECT_EQ(least, k.least);
    EXPECT_EQ(most, k.most);
  }
  EXPECT_EQ(tileBurst.depth(-1023, 0), 10);  // the centre tile at the wave's trough
  EXPECT_EQ(tileRipple.distScale, 16);
  EXPECT_EQ(tilePump.distScale, 1);
  EXPECT_EQ(tileBurst.distScale, 1);
}

std::vector<uint8_t> numberedPicture() {
  std::vector<uint8_t> p(64000);
  for (int i = 0; i < 64000; i++) p[i] = static_cast<uint8_t>(1 + i % 251);
  return p;
}

int32_t unitDepth(int32_t, int32_t) { return 1024; }
// Scales every position by 1024/1000: the outer tiles land just past the edges.
int32_t nearDepth(int32_t, int32_t) { return 1000; }

TEST_F(TileTables, UnitDepthRedrawsThePictureInPlace) {
  std::vector<uint8_t> source = numberedPicture(), dest(64000, 0);
  drawTiles(dest.data(), source.data(), TileRule{.depth = unitDepth, .distScale = 1}, 0);
  EXPECT_EQ(dest, source);
}

TEST_F(TileTables, TilesFallingPastAnEdgeAreSkippedWhole) {
  std::vector<uint8_t> source = numberedPicture(), dest(64000, 0);
  drawTiles(dest.data(), source.data(), TileRule{.depth = nearDepth, .distScale = 1}, 0);
  // Tile column 79 (x = 156) would land at 156 * 1024 / 1000 + 160 = 319, tile row 0
  // (y = -100) at -2 and tile row 49 (y = 96) at 198: one pixel or more outside, so none of
  // them is drawn, not even in part.
  for (int y = 0; y < 200; y++) EXPECT_EQ(dest[y * 320 + 319], 0) << y;
  for (int x = 0; x < 320; x++) {
    for (int y : {0, 1, 198, 199}) EXPECT_EQ(dest[y * 320 + x], 0) << x << "," << y;
  }
  // Tile column 78 (x = 152) lands at 315, the last place that fits: drawn whole.
  for (int row = 0; row < 4; row++)
    for (int col = 0; col < 4; col++)
      EXPECT_EQ(dest[(100 + row) * 320 + 315 + col], source[(100 + row) * 320 + 312 + col]);
  // Tile row 48 (y = 92) lands at 194: its last row is row 197.
  EXPECT_EQ(dest[197 * 320 + 160], source[195 * 320 + 160]);
}

// Every tile placed as the rule says, by plain division, in the order of the table.
std::vector<uint8_t> modelTiles(const std::vector<uint8_t>& source, const TileRule& rule, int32_t phase) {
  std::vector<uint8_t> dest(64000, 0);
  for (const Tile& t : tileTable) {
    int32_t d = rule.depth(tileCos[(t.dist * rule.distScale + phase) & 1023], t.dist);
    int32_t sx = t.x * 1024 / d + 160, sy = t.y * 1024 / d + 100;
    if (sx < 0 || sx > 316 || sy < 0 || sy > 196) continue;
    for (int row = 0; row < 4; row++)
      for (int col = 0; col < 4; col++)
        dest[(sy + row) * 320 + sx + col] = source[(t.y + 100 + row) * 320 + t.x + 160 + col];
  }
  return dest;
}

// Depths past the range the tiles are scaled in by multiplying: far, mirrored, very near.
int32_t farDepth(int32_t cosK, int32_t dist) { return 40000 + cosK * 8 + dist; }
int32_t mirrorDepth(int32_t cosK, int32_t) { return -1024 - cosK / 64; }
int32_t nearestDepth(int32_t cosK, int32_t) { return cosK > 0 ? 1 : 2; }

TEST_F(TileTables, EveryRuleAndPhasePlacesTilesAsByDivision) {
  const TileRule far = {.depth = farDepth, .distScale = 3};
  const TileRule mirror = {.depth = mirrorDepth, .distScale = 5};
  const TileRule nearest = {.depth = nearestDepth, .distScale = 1};
  std::vector<uint8_t> source = numberedPicture(), dest(64000);
  for (const TileRule* rule : {&tileRipple, &tilePump, &tileBurst, &far, &mirror, &nearest}) {
    for (int32_t phase = 0; phase < 1024; phase += 7) {
      std::fill(dest.begin(), dest.end(), 0);
      drawTiles(dest.data(), source.data(), *rule, phase);
      ASSERT_EQ(dest, modelTiles(source, *rule, phase)) << "phase " << phase;
    }
  }
}

// Within the bound of 18 across and 12 up or down: the outermost tiles at the least depth.
TEST_F(TileTables, RippleMovesATileAtMost17Across11Down) {
  int most_x = 0, most_y = 0;
  for (int c : tileCos) {
    for (const Tile& t : tileTable) {
      int d = tileRipple.depth(c, t.dist);
      most_x = std::max(most_x, std::abs(t.x * 1024 / d - t.x));
      most_y = std::max(most_y, std::abs(t.y * 1024 / d - t.y));
    }
  }
  EXPECT_EQ(most_x, 17);  // x = -160 at d = 922: -177
  EXPECT_EQ(most_y, 11);  // y = -100 at d = 922: -111
}

}  // namespace
