// The black hole's tables, its map of angle and radius, and one frame over the texture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "act_one/hole.h"
#include "files/filelib.h"
#include "kernel/settings.h"
#include "kernel/sysmem.h"

namespace {

// Row offsets as the driver builds them: rows past 199 clamp to row 199.
std::vector<int32_t> rowOffsets() {
  std::vector<int32_t> rows(500);
  for (int y = 0; y < 500; y++) rows[y] = std::min(y, 199) * 320;
  return rows;
}

struct HoleMap : testing::Test {
  std::vector<HoleEntry> map = std::vector<HoleEntry>(HOLE_MAP_ENTRIES, HoleEntry{0, 0});
  void SetUp() override {
    buildHoleTrig();
    buildHoleMap(map.data(), rowOffsets().data());
  }
  const HoleEntry& at(int x, int y) const { return map[y * 320 + x]; }
};

TEST_F(HoleMap, TrigTables) {
  EXPECT_EQ(holeSin[0], 0);
  EXPECT_EQ(holeCos[0], 1024);
  EXPECT_EQ(holeSin[1024], 1023);  // 1024 sin(1.5703), just short of a quarter turn
  EXPECT_EQ(holeCos[2048], -1023);
}

TEST_F(HoleMap, CentreHasTheInnermostRadius) {
  EXPECT_EQ(at(160, 100).radius, 1);
  // Straight up from the centre at distance 50: angle 0.
  EXPECT_EQ(at(160, 50).radius, 50);
  EXPECT_EQ(at(160, 50).angle, 0);
  // To the right the sine peaks at 1023, not 1024, so radius 50 reaches only 49 pixels out
  // and column 210 keeps radius 51, at about a quarter of the 4096 steps (6.28 a turn).
  EXPECT_EQ(at(209, 100).radius, 50);
  EXPECT_EQ(at(210, 100).radius, 51);
  EXPECT_NEAR(at(210, 100).angle, 1025, 3);
}

TEST_F(HoleMap, EveryPixelHoldsASampleInRange) {
  for (int p = 0; p < 64000; p++) {
    ASSERT_LE(map[p].angle, 4095) << p;
    ASSERT_LE(map[p].radius, 196) << p;
  }
  // Row 199 and column 1 take the clamped samples from off the screen first; the samples that
  // belong there come later (smaller radii) and replace them.
  EXPECT_LE(at(160, 199).radius, 100);
  EXPECT_LE(at(1, 100).radius, 160);
  EXPECT_GE(at(1, 100).radius, 158);
}

TEST_F(HoleMap, FrameSamplesTheTextureAndKeepsTheOverlayOnTop) {
  std::vector<uint8_t> texture(HOLE_TEXTURE_BYTES), back(64000), overlay(64000, 0);
  for (int i = 0; i < HOLE_TEXTURE_BYTES; i++) texture[i] = static_cast<uint8_t>(40 + i % 200);
  overlay[5 * 320 + 7] = 9;
  holeU = 10;
  holeV = 20;
  std::vector<uint8_t> before = texture;
  holeFrame(back.data(), texture.data(), map.data(), overlay.data(), HoleTurn::A);
  // Dots painted at 128v + u and at the sine rows.
  EXPECT_EQ(texture[128 * 20 + 10], 32);
  EXPECT_EQ(texture[128 * (holeSin[10] / 256) + 10], 33);
  EXPECT_EQ(texture[128 * (holeSin[23] / 256) + 10], 33);
  // The scroll moved after the sampling: A turns u up by 6 and v down by 4.
  EXPECT_EQ(holeU, 16);
  EXPECT_EQ(holeV, 16);
  for (int p : {0, 100 * 320 + 160, 199 * 320 + 319, 50 * 320 + 200}) {
    if (p == 5 * 320 + 7) continue;
    int tu = ((map[p].angle >> 4) + 10) & 255, tv = (map[p].radius + 20) & 255;
    EXPECT_EQ(back[p], texture[tv * 256 + tu]) << p;
  }
  EXPECT_EQ(back[5 * 320 + 7], 9);
  holeFrame(back.data(), texture.data(), map.data(), overlay.data(), HoleTurn::B);
  EXPECT_EQ(holeU, 10);
  EXPECT_EQ(holeV, 20);
}

// The whole frame against the rule pixel by pixel, under an overlay that covers some runs of
// eight pixels whole, leaves some open whole and cuts through others, at scrolls that wrap.
TEST_F(HoleMap, WholeFrameFollowsTheRuleUnderAnyOverlay) {
  std::vector<uint8_t> texture(HOLE_TEXTURE_BYTES), back(64000), overlay(64000);
  for (int i = 0; i < HOLE_TEXTURE_BYTES; i++)
    texture[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  for (int p = 0; p < 64000; p++) {
    int run = p / 8 % 5;  // covered, open, every other pixel, first half, last pixel only
    bool covered = run == 0 || (run == 2 && p % 2 == 0) || (run == 3 && p % 8 < 4) || (run == 4 && p % 8 == 7);
    overlay[p] = covered ? static_cast<uint8_t>(1 + p % 255) : 0;
  }
  struct Scroll {
    uint8_t u, v;
  } scrolls[] = {{0, 0}, {10, 20}, {250, 3}, {255, 255}};
  for (const Scroll& s : scrolls) {
    holeU = s.u;
    holeV = s.v;
    holeFrame(back.data(), texture.data(), map.data(), overlay.data(), HoleTurn::A);
    // The dots are painted before the sampling, so the model reads the painted texture.
    for (int p = 0; p < 64000; p++) {
      int tu = ((map[p].angle >> 4) + s.u) & 255, tv = (map[p].radius + s.v) & 255;
      ASSERT_EQ(back[p], overlay[p] ? overlay[p] : texture[tv * 256 + tu])
          << p << " at " << int(s.u) << "," << int(s.v);
    }
  }
}

TEST_F(HoleMap, ScrollWrapsAroundTheByte) {
  std::vector<uint8_t> texture(HOLE_TEXTURE_BYTES, 1), back(64000), overlay(64000, 0);
  holeU = 2;
  holeV = 254;
  holeFrame(back.data(), texture.data(), map.data(), overlay.data(), HoleTurn::B);
  EXPECT_EQ(holeU, 252);
  EXPECT_EQ(holeV, 2);
  EXPECT_EQ(texture[128 * 254 + 2], 32);  // the dot at 128v + u, well inside the texture
}

// "hole.raw" comes from outside: a missing or short file ends the act with a report.

namespace fs = std::filesystem;

struct HoleFile : testing::Test {
  fs::path dir, old;
  void SetUp() override {
    dir = fs::path(testing::TempDir()) / ("kiv_hole_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    old = fs::current_path();
    fs::current_path(dir);
    settings_reset();
    std::strcpy(data_path, "./");
  }
  void TearDown() override {
    fs::current_path(old);
    fs::remove_all(dir);
  }
  void write(const char* name, size_t size) {
    std::ofstream(name, std::ios::binary) << std::string(size, '\x07');
  }
};

// The report goes to standard output; the death test reads standard error.
void runHole() {
  dup2(2, 1);
  init_mem();
  init_filelib();
  blackHoleEffect();
}

TEST_F(HoleFile, MissingOrShortTextureEndsTheAct) {
  EXPECT_EXIT(runHole(), testing::ExitedWithCode(0), "file_open: File missing \"hole.raw\"");
  write("hole.raw", 768 + 65535);
  EXPECT_EXIT(runHole(), testing::ExitedWithCode(0), "\"hole.raw\" is too short");
  write("hole.raw", 700);
  EXPECT_EXIT(runHole(), testing::ExitedWithCode(0), "\"hole.raw\" is too short");
}

}  // namespace
