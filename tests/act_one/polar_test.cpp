// The polar feedback effect's tables and one frame of remap and clusters.
#include <gtest/gtest.h>

#include <vector>

#include "act_one/polar.h"

namespace {

struct PolarTables : testing::Test {
  void SetUp() override { buildPolarTables(); }
};

TEST_F(PolarTables, WaveAndRowTables) {
  EXPECT_EQ(polarWave[0], 128);
  EXPECT_EQ(polarWave[128], 255);
  EXPECT_EQ(polarWave[384], 1);
  for (int w : polarWave) {
    EXPECT_GE(w, 1);
    EXPECT_LE(w, 255);
  }
  EXPECT_EQ(polarRows[0], 0);
  EXPECT_EQ(polarRows[255], ((255 * 200) >> 8) * 320);
  EXPECT_EQ(polarRows[238], 185 * 320);
  for (int i = 256; i < POLAR_ROW_ENTRIES; i++) EXPECT_EQ(polarRows[i], 63680);
}

TEST_F(PolarTables, MapReadsAngleAndDistanceInsideTheFrame) {
  auto at = [](int i, int j) { return polarMap[(100 + i) * 320 + 160 + j]; };
  EXPECT_EQ(at(0, 0), 320);               // centre: distance 1, angle 0
  EXPECT_EQ(at(0, 1), 320 * 2);           // right of the centre: angle 0
  EXPECT_EQ(at(0, -1), 320 * 2 + 160);    // left of it: half a turn on
  EXPECT_EQ(at(-100, 0), 320 * 101 - 79);  // straight up: a quarter turn back
  int least = 65535, most = 0;
  for (uint16_t m : polarMap) {
    least = std::min<int>(least, m);
    most = std::max<int>(most, m);
  }
  EXPECT_EQ(least, 320);
  EXPECT_EQ(most, 60668);
}

TEST(PolarPalette, GreyRampRisesTwice) {
  uint8_t palette[768];
  polarGreyPalette(palette);
  for (int i : {0, 1, 2, 127, 128, 129, 255}) {
    int grey = (i / 2) % 64;
    EXPECT_EQ(palette[3 * i], grey) << i;
    EXPECT_EQ(palette[3 * i + 1], grey) << i;
    EXPECT_EQ(palette[3 * i + 2], grey) << i;
  }
  EXPECT_EQ(palette[3 * 127], 63);
  EXPECT_EQ(palette[3 * 128], 0);
}

// The clusters of frame t as the effect lays them, one pixel at a time, for comparison.
std::vector<int> clusterSums(int t) {
  std::vector<int> sums(64000, 0);
  const int32_t* W = polarWave;
  for (int n = 0; n < 256; n++) {
    int s1 = W[(n + 16 * t) % 512] + W[(n + 17 * t) % 512] + W[(7 * n + 99 * t) % 512] / 16;
    int s2 = W[(n + 14 * t) % 512] + W[(n + 15 * t) % 512] + W[(8 * n + 112 * t) % 512] / 16;
    int q = polarRows[240 * s2 / 528] + 304 * s1 / 528;
    for (int k = 0; k < 4; k++)
      for (int m = 1; m <= 4; m++) sums[q + 376 * k + 16 * m] += n >> 2;
  }
  return sums;
}

TEST_F(PolarTables, FirstFrameOverBlackShowsOnlyTheClusters) {
  std::vector<uint8_t> screen(64000, 0), back(64000, 77);
  polarFrame(screen.data(), back.data(), 0);
  std::vector<int> sums = clusterSums(0);
  for (int p = 0; p < 64000; p++) ASSERT_EQ(back[p], sums[p] & 255) << p;
}

TEST_F(PolarTables, RemapHalvesEachPixelWithoutBleeding) {
  // Odd values side by side: a shift of the packed word must not carry a low bit over.
  std::vector<uint8_t> screen(64000), black(64000, 0);
  for (int p = 0; p < 64000; p++) screen[p] = static_cast<uint8_t>(p % 3 == 0 ? 255 : p * 37 + 1);
  std::vector<uint8_t> back(64000), clusters(64000);
  const int t = 5;
  polarFrame(screen.data(), back.data(), t);
  polarFrame(black.data(), clusters.data(), t);
  for (int p = 0; p < 64000; p++)
    ASSERT_EQ(uint8_t(back[p] - clusters[p]), screen[polarMap[p]] >> 1) << p;
}

TEST_F(PolarTables, ManyClustersOnOneDotWrapPast255) {
  std::vector<uint8_t> screen(64000, 0), back(64000);
  bool wrapped = false;
  for (int t = 0; t < 200 && !wrapped; t++) {
    polarFrame(screen.data(), back.data(), t);
    std::vector<int> sums = clusterSums(t);
    for (int p = 0; p < 64000; p++) {
      if (sums[p] > 255) {
        EXPECT_EQ(back[p], sums[p] - 256);
        wrapped = true;
      }
    }
  }
  EXPECT_TRUE(wrapped);
}

}  // namespace
