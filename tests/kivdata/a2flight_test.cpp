// The opening flight's and hyperspace's data as the act reads it: the two worlds (their keys,
// their lengths, what the camera sees), the tunnel's palette and texture, and the two
// headquarters pictures under the stars and the typed orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/camera.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/vector.h"
#include "engine/world.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "tests/kivdata/data_suite.h"
#include "tests/kivdata/memory_files.h"
#include "tools/kivdata/kd_a2flight.h"
#include "tools/kivdata/kd_a2palettes.h"
#include "video/pcx.h"

namespace {

using Bytes = a2files::Bytes;

int brightness(const uint8_t* palette, int i) { return palette[3 * i] * 3 + palette[3 * i + 1] * 6 + palette[3 * i + 2]; }

// Where a world point lies before the camera: its depth and screen position.
struct Seen {
  float depth;
  float x, y;
  bool onScreen() const { return depth > 10 && x >= 0 && x < 320 && y >= 0 && y < 200; }
};
Seen seen(const Camera& camera, const Vector& p) {
  Vector rel{p.x - camera.position.x, p.y - camera.position.y, p.z - camera.position.z}, view;
  matrixApply(&view, &camera.matrix, &rel);
  return {view.z, view.x / view.z * 500 + 160, view.y / view.z * 500 + 100};
}

class FlightWorlds : public GeneratedDataSuite {
 protected:
  void TearDown() override {
    if (world) freeWorld(world);
    if (pipeline) freePipeline(pipeline);
  }
  World* load(const char* name) {
    world = worldLoad(name, a2files::ops);
    pipeline = allocPipeline(3500, kiv2Render);
    pipelineSetCamera(pipeline, &world->camera);
    return world;
  }
  // Frames 0..last played one by one, as the flights play them: after each, the camera must
  // have been moved (the pipeline redraws a cached frame otherwise) and the visible faces fit
  // the act's main pipeline.
  void play(int last, const std::function<void(int)>& each) {
    for (int f = 0; f <= last; f++) {
      world->camera.changed = 0;
      worldPlay(f, world);
      EXPECT_EQ(world->camera.changed, 1) << "frame " << f;
      pipelineReset(pipeline);
      for (int i = world->objectCount - 1; i >= 0; i--) pipelineAddObject(world->objects[i], pipeline);
      EXPECT_EQ(pipeline->facesDropped, 0) << "frame " << f;
      EXPECT_LE(pipeline->visibleCount, 3500) << "frame " << f;
      each(f);
    }
  }
  // The camera keys: the first at frame 0, all recorded, in frame order.
  void expectKeys(int least, int lastFrame) {
    const Path& path = world->cameraPath;
    ASSERT_GE(path.count, least);
    EXPECT_EQ(path.keys[0].frame, 0);
    for (int k = 0; k < path.count; k++) {
      EXPECT_EQ(path.keys[k].valid, 1) << k;
      if (k) {
        EXPECT_GT(path.keys[k].frame, path.keys[k - 1].frame) << k;
      }
    }
    EXPECT_EQ(path.keys[path.count - 1].frame, lastFrame);
    EXPECT_GT(world->endFrame, lastFrame);
    for (int i = 0; i < world->objectCount; i++) {
      const Path* p = world->objects[i]->path;
      if (!p || p->count == 0) continue;
      EXPECT_EQ(p->keys[0].frame, 0) << i;
      EXPECT_LE(p->keys[p->count - 1].frame, lastFrame) << i;
    }
  }
  World* world = nullptr;
  Pipeline* pipeline = nullptr;
};

TEST_F(FlightWorlds, Scene1FlyPastTheStationToTheBriefingAndTheShipsLaunchAtTheCamera) {
  load("scene1.wld");
  expectKeys(3, KD_FLIGHT_A_END - 1);
  EXPECT_GE(world->endFrame, KD_FLIGHT_A_END);
  // The flight levels the first three keys; they are recorded level.
  for (int k = 0; k < 3; k++) EXPECT_EQ(world->cameraPath.keys[k].angles[2], 0) << k;
  ASSERT_EQ(world->objectCount, 3);
  EXPECT_STREQ(world->names[0].text, "HQBASE.BIN");
  EXPECT_STREQ(world->names[1].text, "SHIP2.BIN");
  EXPECT_STREQ(world->names[2].text, "SKIFF.BIN");
  world->objects[0]->faceMode = 1;  // as the flight draws it
  bool close[3] = {};
  play(KD_FLIGHT_A_END - 1, [&](int f) {
    const Seen station = seen(world->camera, world->objects[0]->position);
    if (f <= 200) {
      EXPECT_TRUE(station.onScreen()) << "frame " << f;
    }
    for (int i = 1; i <= 2; i++) {
      const Seen ship = seen(world->camera, world->objects[i]->position);
      // Parked by the port until the launch, within sight at the briefing; then close by.
      if (f == 259) {
        EXPECT_TRUE(ship.onScreen()) << "ship " << i;
      }
      if (f > 259 && ship.onScreen() && ship.depth < 900) close[i] = true;
      // Gone past the camera at the end.
      if (f == KD_FLIGHT_A_END - 1) {
        EXPECT_FALSE(ship.onScreen()) << "ship " << i;
      }
    }
  });
  EXPECT_TRUE(close[1]);
  EXPECT_TRUE(close[2]);
}

TEST_F(FlightWorlds, Scene2FollowsTheShipsUntilTheyLeapIntoTheDistance) {
  load("scene2.wld");
  expectKeys(2, KD_FLIGHT_B_END - 1);
  ASSERT_EQ(world->objectCount, 2);
  play(KD_FLIGHT_B_END - 1, [&](int f) {
    for (int i = 0; i < 2; i++) {
      const Seen ship = seen(world->camera, world->objects[i]->position);
      EXPECT_TRUE(ship.onScreen()) << "frame " << f << " ship " << i;
      if (f == 0) {
        EXPECT_LT(ship.depth, 1000.0f) << i;
      }
      if (f == KD_FLIGHT_B_END - 1) {
        EXPECT_GT(ship.depth, 20000.0f) << i;
      }
    }
  });
}

TEST(TunnelMapData, ThePaletteLightsShipsAsInSpaceAndTheTexelsUseTheTunnelsOwnColours) {
  const Bytes& map = a2files::file("tunnel.map");
  ASSERT_EQ(map.size(), 768u + 65536u);
  const uint8_t* p = map.data();
  const Bytes& spacePal = a2files::file("space.pal");
  for (uint8_t v : Bytes(map.begin(), map.begin() + 768)) ASSERT_LE(v, 63);
  // The older light: bright at 16 for a face turned to the viewer, darker towards 113.
  for (int i = 17; i <= 113; ++i) EXPECT_LE(brightness(p, i), brightness(p, i - 1)) << i;
  EXPECT_GE(brightness(p, 16), 580);
  EXPECT_LT(brightness(p, 113), 80);
  // The ships' textures (metal, the plasma of the engines, the sky in the glass) as in space.
  for (int i = 192; i <= 253; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p[3 * i + k], spacePal[3 * i + k]) << i;
  // The tunnel's own colours run dark to bright.
  const KdRange t = KD_TUNNEL_COLOURS;
  for (int i = t.first + 1; i < t.first + t.count; ++i) EXPECT_GE(brightness(p, i), brightness(p, i - 1)) << i;
  EXPECT_LT(brightness(p, t.first), 40);
  EXPECT_GT(brightness(p, t.first + t.count - 1), 500);
  const uint8_t* texels = p + 768;
  int used[256] = {};
  for (int i = 0; i < 65536; ++i) {
    ASSERT_GE(texels[i], t.first) << i;
    ASSERT_LT(texels[i], t.first + t.count) << i;
    used[texels[i]]++;
  }
  int colours = 0;
  for (int n : used) colours += n > 0;
  EXPECT_GE(colours, t.count * 3 / 4);
}

TEST(TunnelMapData, TheTextureWrapsBothWaysWithoutASeam) {
  const uint8_t* texels = a2files::file("tunnel.map").data() + 768;
  auto at = [&](int row, int col) { return int(texels[(row & 255) * 256 + (col & 255)]); };
  // Across the wrap the texels differ no more than between any other neighbours.
  auto step = [&](bool rows, int i) {
    long sum = 0;
    for (int j = 0; j < 256; ++j) sum += rows ? std::abs(at(i + 1, j) - at(i, j)) : std::abs(at(j, i + 1) - at(j, i));
    return sum;
  };
  for (bool rows : {true, false}) {
    long largest = 0;
    for (int i = 0; i < 255; ++i) largest = std::max(largest, step(rows, i));
    EXPECT_LE(step(rows, 255), largest) << (rows ? "rows" : "columns");
  }
}

struct Picture {
  Bytes pixels = Bytes(64000), palette = Bytes(768);
};
Picture decode(const char* name) {
  const Bytes& f = a2files::file(name);
  Picture p;
  EXPECT_GE(f.size(), 128u + 769u);
  EXPECT_EQ((f[8] | f[9] << 8), 319) << name;
  EXPECT_EQ((f[10] | f[11] << 8), 199) << name;
  EXPECT_TRUE(decodePcx(f.data(), uint32_t(f.size()), p.pixels.data(), p.palette.data(), 64000)) << name;
  return p;
}

TEST(HqPictures, TheDeckWindowIsColourZeroAndMostColoursShowAsStars) {
  const Picture deck = decode("hq-demo1.pcx");
  EXPECT_EQ(brightness(deck.palette.data(), 0), 0);
  int window = 0, rowsWithWindow = 0;
  for (int y = 0; y < 200; ++y) {
    int inRow = 0;
    for (int x = 0; x < 320; ++x) inRow += deck.pixels[y * 320 + x] == 0;
    window += inRow;
    rowsWithWindow += inRow > 100;
  }
  // A great window: most of the stars' rows, a good part of the picture, and the deck
  // around it.
  EXPECT_GT(window, 64000 * 35 / 100);
  EXPECT_LT(window, 64000 * 75 / 100);
  EXPECT_GE(rowsWithWindow, 90);
  // The stars take any colour 0..255: most of them must be bright.
  int bright = 0;
  for (int i = 1; i < 256; ++i) bright += brightness(deck.palette.data(), i) >= 250;
  EXPECT_GE(bright, 255 * 60 / 100);
}

TEST(HqPictures, TheOrdersAreTypedOnAPlainPanelWhereInkAndShadowBothRead) {
  const Picture screen = decode("hq-demo2.pcx");
  const uint8_t* pal = screen.palette.data();
  // The typed text: "Mission briefing" at y 20, nine lines down to y 82, each glyph with its
  // shadow 6 rows high, from x 67 to at most the right edge.
  ASSERT_LE(KD_BRIEFING_LEFT, 67);
  ASSERT_LE(KD_BRIEFING_TOP, 20);
  ASSERT_GE(KD_BRIEFING_BOTTOM, 82 + 6);
  ASSERT_EQ(KD_BRIEFING_RIGHT, 320);
  const uint8_t panel = screen.pixels[KD_BRIEFING_TOP * 320 + KD_BRIEFING_LEFT];
  for (int y = KD_BRIEFING_TOP; y < KD_BRIEFING_BOTTOM; ++y)
    for (int x = KD_BRIEFING_LEFT; x < KD_BRIEFING_RIGHT; ++x) ASSERT_EQ(screen.pixels[y * 320 + x], panel) << x << "," << y;
  EXPECT_NE(panel, KD_A2_INK);
  EXPECT_NE(panel, KD_A2_SHADOW);
  EXPECT_GE(brightness(pal, KD_A2_INK), 580);
  EXPECT_LE(brightness(pal, KD_A2_SHADOW), 20);
  EXPECT_GE(brightness(pal, KD_A2_INK) - brightness(pal, panel), 400);
  EXPECT_GE(brightness(pal, panel) - brightness(pal, KD_A2_SHADOW), 40);
}

}  // namespace
