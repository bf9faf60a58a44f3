// How act one's pictures and 3D data look when drawn: the title's beam and fan, the drink
// sheet's can print and mirrored studio, the chrome scene's caps and the letter scenes'
// colours, the flights played through the engine as the act plays them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/keyframe.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "files/filelib.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "tests/kivdata/data_suite.h"
#include "tools/kivdata/kd_data.h"
#include "tools/kivdata/kd_palette.h"
#include "tools/kivdata/kd_pictures.h"
#include "tools/kivdata/kd_scenes3d.h"
#include "tests/kivdata/memory_files.h"
#include "video/driver.h"

namespace {

using Bytes = std::vector<uint8_t>;

int brightness(const uint8_t* palette, int i) { return palette[3 * i] * 3 + palette[3 * i + 1] * 6 + palette[3 * i + 2]; }


uint8_t rampPalette[768];

// The cyclic runs of one row of texels: the length of the shortest.
int shortestRun(const uint8_t* row) {
  int start = 0;
  while (start < 256 && row[start] == row[(start + 255) & 255]) ++start;
  if (start == 256) return 256;  // one colour all round
  int shortest = 256, run = 0;
  for (int k = 0; k < 256; ++k) {
    const int u = (start + k) & 255;
    run = k > 0 && row[u] == row[(u + 255) & 255] ? run + 1 : 1;
    const bool ends = row[(u + 1) & 255] != row[u] || k == 255;
    if (ends) shortest = std::min(shortest, run);
  }
  return shortest;
}

TEST(TitlePicture, TheBeamRunsIntoThePrismAndTheFanHasNoGaps) {
  const Bytes& pic = a1files::file("KIV1/KIV1.pic");
  const uint8_t* px = pic.data() + 768;
  auto at = [&](int x, int y) { return px[y * 320 + x]; };
  // Along the beam's line, every pixel is the beam's white until the prism's own colours.
  const uint8_t prism[] = {70, 90, 110, 127};
  int x = 0;
  for (; x < 200; ++x) {
    const int y = (150 * KD_BEAM_END_X + (KD_BEAM_END_Y - 150) * x + KD_BEAM_END_X / 2) / KD_BEAM_END_X;
    if (at(x, y) == KD_WHITE) continue;
    EXPECT_NE(std::find(std::begin(prism), std::end(prism), at(x, y)), std::end(prism))
        << "the beam ends at " << x << "," << y << " on colour " << int(at(x, y));
    break;
  }
  EXPECT_GT(x, 120);
  EXPECT_LT(x, KD_BEAM_END_X);
  // Down every column right of the prism, the bands come in order, each right after the last.
  for (int col = 206; col < 320; ++col) {
    int y = 0;
    while (y < 200 && at(col, y) != KD_FAN_FIRST) ++y;
    ASSERT_LT(y, 200) << "column " << col;
    for (int band = 0; band < KD_FAN_BANDS; ++band) {
      int rows = 0;
      while (y < 200 && at(col, y) == KD_FAN_FIRST + band) ++y, ++rows;
      EXPECT_GT(rows, 0) << "column " << col << " band " << band;
    }
    if (y < 200) {
      EXPECT_LT(at(col, y), KD_FAN_FIRST) << "column " << col << " row " << y;
    }
  }
}

class DrinkSheet : public testing::Test {
 protected:
  static void SetUpTestSuite() { kdRampPalette(rampPalette); }
  const Bytes& t = a1files::file("KOFF.MAP");
  int bright(int u, int v) const { return brightness(rampPalette, t[v * 256 + u]); }
};

TEST_F(DrinkSheet, CanPrintHasNoDetailNarrowerThanItsMinimumRun) {
  ASSERT_EQ(t.size(), 65536u);
  for (int v = CAN_ROW; v < CAN_ROW + CAN_ROWS; ++v)
    EXPECT_GE(shortestRun(&t[v * 256]), CAN_MIN_RUN) << "row " << v;
  // Still a print, not a plain band: rims, lines, a band and the moons in five or more colours.
  bool used[256] = {};
  int colours = 0;
  for (int i = CAN_ROW * 256; i < 65536; ++i) colours += !used[t[i]], used[t[i]] = true;
  EXPECT_GE(colours, 5);
}

TEST_F(DrinkSheet, StudioHasAHorizonStrongContrastAndNoDither) {
  for (int v = CHROME_ROW; v < CHROME_ROW + CHROME_ROWS; ++v)
    EXPECT_GE(shortestRun(&t[v * 256]), 4) << "row " << v;
  for (int u = 0; u < 256; ++u) EXPECT_LT(bright(u, CHROME_HORIZON), 150) << "horizon at column " << u;
  // The rows that upright faces read, a little either side of row 128, cross dark blocks and
  // bright sky and softboxes.
  for (int v = 116; v <= 144; ++v) {
    int dark = 0, light = 0;
    for (int u = 0; u < 256; ++u) dark += bright(u, v) < 120, light += bright(u, v) > 450;
    EXPECT_GT(dark, 40) << "row " << v;
    EXPECT_GT(light, 40) << "row " << v;
  }
  // Sky above the skyline, a darker floor below the horizon.
  int sky = 0, floor = 0;
  for (int u = 0; u < 256; ++u) sky += bright(u, CHROME_ROW + 4), floor += bright(u, CHROME_HORIZON + 20);
  EXPECT_GT(sky, floor + 256 * 150);
}

TEST(DrinkMeshes, TextureCoordinatesStayOffTheSheetsDarkEdges) {
  for (const char* name : {"BOTTLE.ZOB", "CAN.ZOB"}) {
    const Bytes& zob = a1files::file(name);
    // "ZOB1TRI-MESH", the face and vertex counts, then vertices of three floats and two
    // 32-bit texture coordinates.
    uint32_t vertices;
    std::memcpy(&vertices, zob.data() + 16, 4);
    ASSERT_GT(vertices, 0u) << name;
    for (uint32_t i = 0; i < vertices; ++i) {
      int32_t u;
      std::memcpy(&u, zob.data() + 20 + 20 * i + 12, 4);
      ASSERT_GE(u, SHEET_EDGE_COLUMNS) << name << " vertex " << i;
      ASSERT_LT(u, 256 - SHEET_EDGE_COLUMNS) << name << " vertex " << i;
    }
  }
}

TEST_F(DrinkSheet, EdgesThatSidewaysMirrorsReadAreDarkAllTheWayDown) {
  // Normals turned more than 30 degrees sideways read the clamped columns 1 and 255, in any
  // row: whatever band a row belongs to, its edges are the studio's dark outline.
  for (int v = 2; v < 256; ++v)
    for (int u : {1, 255}) {
      const int ramp = t[v * 256 + u] / 8;
      EXPECT_TRUE(ramp == 0 || ramp == 20) << "texel " << u << "," << v;
      EXPECT_LT(bright(u, v), 120) << "texel " << u << "," << v;
    }
}

// A flight loaded with the shading and textures the act gives it, played frame by frame.
class Flight : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sys_set_error_trap(failingTrap);
    kdRampPalette(rampPalette);
  }
  void SetUp() override {
    init_mem();
    startEngineTables();
    std::memset(buffer, 0, sizeof buffer);
    drawTarget = buffer;
  }
  void TearDown() override {
    if (animation) kfFreeAnimation(animation);
    engineFreeTextures();
    reset_mem();
  }
  void load(const char* name, int shading, bool sheet) {
    animation = kfLoad(name, a1files::ops);
    if (sheet) {
      koff = a1files::file("KOFF.MAP");
      textureInstall(0, koff.data());
    }
    for (int32_t i = 0; i < animation->objectTrackCount; i++) {
      objectSetShading(animation->objectTracks[i]->object, shading);
      if (sheet) objectSetTexture(animation->objectTracks[i]->object, 0);
    }
    kfCompile(animation);
    kfReset(animation);
  }
  // Each frame drawn on a buffer of `background`, then handed to `each` with its number.
  void play(uint8_t background, const std::function<void(int)>& each) {
    int frame = 0;
    while (kfPlayFrame(animation)) {
      std::memset(buffer, background, FRAME_BYTES);
      kfDraw(animation);
      each(frame++);
    }
  }
  static uint8_t buffer[BACK_BLOCK_BYTES];
  Animation* animation = nullptr;
  Bytes koff;
};
uint8_t Flight::buffer[BACK_BLOCK_BYTES];

// The texel an environment-mapped corner reads, as the textured filler holds it.
int envTexel(const Bytes& sheet, const Vertex* v) {
  const int u = std::clamp(v->envU, 1, 255), w = std::clamp(v->envV, 1, 255);
  return sheet[w * 256 + u];
}

TEST_F(Flight, ChromeCapsTopsKeepOneColourAndTheirRimsStayInTheStudio) {
  load("BEER2.ZAN", 5, true);
  std::vector<const Object*> caps;
  for (int32_t i = 0; i < animation->objectTrackCount; i++)
    if (std::string(animation->objectTracks[i]->name) == "CAP.ZOB") caps.push_back(animation->objectTracks[i]->object);
  ASSERT_EQ(caps.size(), 2u);
  std::map<int, int> tops;  // colour of the caps' flat tops: frames seen
  int topsSeen = 0;
  play(0, [&](int frame) {
    const Pipeline* p = animation->pipeline;
    for (int32_t i = 0; i < p->visibleCount; i++) {
      const Face* f = p->visibleFace[i];
      const Object* owner = nullptr;
      for (const Object* c : caps)
        if (f >= c->FaceList && f < c->FaceList + c->faceCount) owner = c;
      if (!owner) continue;
      const bool top = f->normal.y < -0.999f;  // the cap's flat top faces up in its own frame
      for (int k = 0; k < 3; k++) {
        const int colour = envTexel(koff, f->corner[k]);
        const int ramp = colour / 8;
        ASSERT_TRUE(ramp == 0 || ramp == 4 || ramp == 20) << "frame " << frame << ": a cap face reads colour " << colour
            << " at " << f->corner[k]->envU << "," << f->corner[k]->envV << " normal " << f->normal.x << ","
            << f->normal.y << "," << f->normal.z << " angles " << owner->angles.x << "," << owner->angles.y << ","
            << owner->angles.z;
        if (top) tops[colour]++, topsSeen++;
      }
    }
  });
  EXPECT_GT(topsSeen, 1000);
  EXPECT_EQ(tops.size(), 1u) << "the caps' tops change colour";
}

TEST_F(Flight, ChromeGlassAndBottleShowDarkAndLightAndTheFloorWhenTheyLean) {
  load("BEER2.ZAN", 5, true);
  int frames = 0, lastFloor = 0;
  play(255, [&](int frame) {
    int drawn = 0, dark = 0, light = 0, floor = 0;
    for (int i = 0; i < FRAME_BYTES; ++i) {
      if (buffer[i] == 255) continue;
      drawn++;
      const int b = brightness(rampPalette, buffer[i]);
      dark += b < 120, light += b > 450, floor += buffer[i] / 8 == 20 && buffer[i] % 8 > 0;
    }
    lastFloor = floor;
    if (drawn < 3000) return;  // glass and bottle still coming in
    frames++;
    EXPECT_GT(dark * 8, drawn) << "frame " << frame;
    EXPECT_GT(light * 8, drawn) << "frame " << frame;
  });
  EXPECT_GT(frames, 100);
  EXPECT_GT(lastFloor, 50) << "at the end the lean sweeps the floor into the chrome";
}

TEST_F(Flight, LetterScenesEachHaveTheirOwnColours) {
  const Bytes& pal = a1files::file("root/mpointer.pal");
  struct Case {
    const char* file;
    KdRange fronts;
  } cases[] = {{"KIV1/LOGO3.ZAN", KD_SCENE_GOLD}, {"KIV1/WHAT.ZAN", KD_SCENE_ROSE}, {"WHO.ZAN", KD_SCENE_TEAL}};
  std::vector<int> dominant;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    load(c.file, 2, false);
    std::map<int, int> counts;
    play(0, [&](int) {
      counts.clear();
      for (int i = 0; i < FRAME_BYTES; ++i)
        if (buffer[i]) counts[buffer[i]]++;
    });
    // The last frame, the word at rest: its most common colour is the fronts' shade.
    ASSERT_FALSE(counts.empty());
    int best = 0;
    for (auto [colour, n] : counts)
      if (n > counts[best]) best = colour;
    EXPECT_GE(best, c.fronts.first);
    EXPECT_LT(best, c.fronts.first + c.fronts.count);
    dominant.push_back(best);
    kfFreeAnimation(animation);
    animation = nullptr;
  }
  // Three looks: each pair of front colours differs by a quarter of the range in some component.
  for (size_t i = 0; i < dominant.size(); ++i)
    for (size_t j = i + 1; j < dominant.size(); ++j) {
      int most = 0;
      for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(pal[3 * dominant[i] + k] - pal[3 * dominant[j] + k]));
      EXPECT_GE(most, 16) << cases[i].file << " and " << cases[j].file;
    }
}

}  // namespace
