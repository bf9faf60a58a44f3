// The hyperspace tunnel: its polar map, the texture lookup and the offsets that wrap, the map
// file's palette, and the whole flight, which an Esc tap does not touch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "act_two/hyperspace.h"
#include "act_two/scene.h"
#include "act_two/scenes.h"
#include "act_two/state.h"
#include "input/key.h"
#include "platform/pc_clock.h"
#include "platform/pc_display.h"
#include "platform/pc_test.h"
#include "tests/act_two/story_fixture.h"
#include "video/driver.h"

namespace {

using ending::Bytes;

// The tunnel's tables and buffers of a test's own: a texture whose texel tells its row and
// column, and an overlay to draw into.
class TunnelMap : public testing::Test {
 protected:
  void SetUp() override {
    fillLineTables();
    fillWaveTables();
    std::memset(&tunnel, 0, sizeof tunnel);
    texture.assign(ACT2_PICTURE_BYTES, 0);
    overlay.assign(ACT2_OVERLAY_BYTES, 0);
    for (int row = 0; row < 256; row++)
      for (int column = 0; column < 256; column++) texture[row * 256 + column] = texel(row, column);
    act2.pictureBuffer = texture.data();
    act2.overlayBuffer = overlay.data();
  }
  void TearDown() override {
    act2.pictureBuffer = act2.overlayBuffer = nullptr;
    std::memset(&tunnel, 0, sizeof tunnel);
  }
  static uint8_t texel(int row, int column) { return static_cast<uint8_t>(row * 7 + column * 13 + 1); }
  // What the cell at screen position p shows with the offsets (u, v).
  static uint8_t expected(int p, int u, int v) {
    const TunnelCell c = tunnel.map[p];
    return texel((c.depth + v) & 255, ((c.angle >> 4) + u) & 255);
  }
  std::vector<uint8_t> texture, overlay;
};

TEST_F(TunnelMap, EveryScreenCellHoldsARingPointOrNothing) {
  buildTunnelMap();
  for (int p = 0; p < FRAME_BYTES; p++) {
    const TunnelCell c = tunnel.map[p];
    EXPECT_LT(c.angle, ACT2_TUNNEL_ANGLES) << p;
    EXPECT_LE(c.depth, TUNNEL_RINGS) << p;
  }
  // The rings are written from the outside in: the centre ends with the innermost, and the
  // top middle of the screen with the ring 100 pixels out, straight up.
  EXPECT_EQ(tunnel.map[100 * FRAME_W + 160].depth, 1);
  EXPECT_EQ(tunnel.map[0 * FRAME_W + 160].depth, 100);
  EXPECT_EQ(tunnel.map[0 * FRAME_W + 160].angle, 0);
  // Points above the screen are collected on row 201, never past the map's room.
  int collected = 0;
  for (int p = 201 * FRAME_W; p < TUNNEL_CELLS; p++) collected += tunnel.map[p].depth != 0;
  EXPECT_GT(collected, 0);
}

TEST_F(TunnelMap, EachCellShowsTheTexelAtItsDepthAndAngleMovedByTheOffsets) {
  buildTunnelMap();
  tunnel.u = 250;
  tunnel.v = 9;
  drawTunnel();
  for (int p = 0; p < FRAME_BYTES; p += 97) EXPECT_EQ(overlay[p], expected(p, 250, 9)) << p;
  EXPECT_EQ(tunnel.u, 252);
  EXPECT_EQ(tunnel.v, 11);
}

TEST_F(TunnelMap, ACellNoRingReachesShowsTexelVU) {
  // A map never built: every cell is (0, 0).
  struct Case {
    uint8_t u, v;
  };
  for (const Case c : {Case{0, 0}, Case{2, 254}, Case{131, 7}}) {
    tunnel.u = c.u;
    tunnel.v = c.v;
    drawTunnel();
    for (int p : {0, 1, 31999, 63999}) EXPECT_EQ(overlay[p], texel(c.v, c.u)) << int(c.u) << "," << int(c.v);
  }
  // And in a built map, a cell cleared to (0, 0) shows the same.
  buildTunnelMap();
  tunnel.map[12345] = TunnelCell{0, 0};
  tunnel.u = 40;
  tunnel.v = 60;
  drawTunnel();
  EXPECT_EQ(overlay[12345], texel(60, 40));
}

TEST_F(TunnelMap, After128FramesTheOffsetsAndThePictureAreWhereTheyStarted) {
  buildTunnelMap();
  tunnel.u = 17;
  tunnel.v = 200;
  drawTunnel();
  const std::vector<uint8_t> first(overlay.begin(), overlay.begin() + FRAME_BYTES);
  for (int frame = 1; frame < 128; frame++) {
    EXPECT_FALSE(tunnel.u == 17 && tunnel.v == 200) << "back after " << frame << " frames";
    drawTunnel();
  }
  EXPECT_EQ(tunnel.u, 17);
  EXPECT_EQ(tunnel.v, 200);
  drawTunnel();
  EXPECT_TRUE(std::equal(first.begin(), first.end(), overlay.begin()));
}

class Hyperspace : public story::StoryScene {
 protected:
  std::vector<uint8_t> dac() const {
    std::vector<uint8_t> rgb(768);
    pc_dac_read(0, 256, rgb.data());
    return rgb;
  }
};

TEST_F(Hyperspace, TheMapFileWritesDacEntriesUpTo254AndAShortTextureEndsInZeros) {
  Bytes map(768 + 100);
  for (int i = 0; i < 768; i++) map[i] = static_cast<uint8_t>(i % 61 + 1);
  for (int i = 0; i < 100; i++) map[768 + i] = static_cast<uint8_t>(200 + i % 50);
  put("short.map", map);
  startStory();
  const uint8_t before[3] = {9, 10, 11};
  pc_dac_write(255, 1, before);
  std::memset(act2.pictureBuffer, 0x55, ACT2_PICTURE_BYTES);
  loadMapFile("short.map");
  const std::vector<uint8_t> rgb = dac();
  EXPECT_TRUE(std::equal(map.begin(), map.begin() + 765, rgb.begin()));
  EXPECT_EQ(rgb[765], 9);
  EXPECT_EQ(rgb[766], 10);
  EXPECT_EQ(rgb[767], 11);
  EXPECT_TRUE(std::equal(map.begin(), map.begin() + 768, act2.picturePalette));
  for (int i = 0; i < 100; i++) EXPECT_EQ(act2.pictureBuffer[i], map[768 + i]);
  for (int i = 100; i < TUNNEL_TEXTURE_BYTES; i++) ASSERT_EQ(act2.pictureBuffer[i], 0) << i;
  EXPECT_EQ(act2.pictureBuffer[TUNNEL_TEXTURE_BYTES], 0x55);  // the rest of the picture buffer
}

TEST_F(Hyperspace, AnEscTapDuringTheFlightChangesNothingAndLeavesNoEscBehind) {
  startStory();
  tunnel.u = tunnel.v = 0;
  const uint64_t start = pc_now_us() / 1000;
  ASSERT_TRUE(pc_test_set_keys((std::to_string(start + 800) + ":Esc").c_str()));
  const uint64_t frames = pc_frame_count();
  hyperspaceFlight();
  // All 125 frames: the offsets moved 2 a frame, and the pace let at least two retraces pass
  // for each.
  EXPECT_EQ(tunnel.u, uint8_t(125 * TUNNEL_STEP));
  EXPECT_EQ(tunnel.v, uint8_t(125 * TUNNEL_STEP));
  EXPECT_GE(pc_frame_count() - frames, 250u);
  EXPECT_GT(pc_now_us() / 1000, start + 800);  // the tap fell inside the flight
  // The skiff's last frame is on the screen: the tunnel with nothing drawn over it now the
  // skiff has passed the viewer.
  EXPECT_TRUE(std::equal(act2.overlayBuffer, act2.overlayBuffer + FRAME_BYTES, screenPtr));
  // The next scene is not ended by a tap nobody fetched.
  act2.ticksPerSecond = 70;
  act2.sceneFps = 35;
  static int updates;
  updates = 0;
  playScene([]() -> int32_t { return ++updates < 10; }, [] {});
  EXPECT_EQ(updates, 10);
}

TEST_F(Hyperspace, TheTunnelPaletteLeavesDac255AsTheSpacePaletteSetIt) {
  startStory();
  const uint8_t laser[3] = {63, 30, 20};
  pc_dac_write(255, 1, laser);
  buildTunnel();
  const std::vector<uint8_t> rgb = dac();
  EXPECT_EQ(rgb[765], 63);
  EXPECT_EQ(rgb[766], 30);
  EXPECT_EQ(rgb[767], 20);
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.begin() + 765, act2.picturePalette));
}

}  // namespace
