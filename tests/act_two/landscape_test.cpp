// The landscape credits: the x wave, the scroll and stamp, the beats and the wave quarter, the
// snap back to rest, the wait for a pattern, the slot and light map it borrows, and the whole
// scene on the song clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "act_two/fade64.h"
#include "act_two/landscape.h"
#include "act_two/scenes.h"
#include "act_two/smallfont.h"
#include "engine/object.h"
#include "engine/world.h"
#include "platform/pc_display.h"
#include "tests/act_two/ending_fixture.h"
#include "tests/kernel/exit_capture.h"
#include "video/driver.h"

namespace {

using namespace ending;

TEST(LandscapeWave, WidthFromTheTruncatedExtremesOfX) {
  struct Case {
    std::vector<float> xs;
    int32_t minX;
    int64_t n;
  };
  const Case cases[] = {
      {{-10.7f, 3.2f, 20.9f}, -10, 30},
      {{-300.0f, 299.9f, 0.0f}, -300, 599},
      {{0.5f, -0.5f}, 0, 0},
      // The scan starts from 100000 and -100000, so values beyond them leave the start in place.
      {{150000.0f}, 100000, 250000},
      {{-150000.0f}, -150000, 50000},
      {{}, 100000, 0},
  };
  for (const Case& c : cases) {
    std::vector<Vertex> vertices(c.xs.size());
    for (size_t i = 0; i < c.xs.size(); i++) vertices[i].position.x = c.xs[i];
    Object object{};
    object.VertexList = vertices.data();
    object.vertexCount = uint32_t(vertices.size());
    int32_t minX = 0;
    EXPECT_EQ(xWaveSize(&object, &minX), c.n) << c.xs.size();
    EXPECT_EQ(minX, c.minX) << c.xs.size();
  }
}

TEST(LandscapeWave, EntriesAreTwoSineWavesAcrossTheWidth) {
  // n = 101: (n - 1) / 2 = 50 entries a period, amplitude 48, truncated toward zero.
  EXPECT_EQ(xWaveEntry(0, 101), 0);
  EXPECT_EQ(xWaveEntry(12, 101), 47);   // sin(1.5072) = 0.99795
  EXPECT_EQ(xWaveEntry(37, 101), -47);  // sin(4.6472) = -0.99784
  EXPECT_EQ(xWaveEntry(25, 101), 0);    // sin(3.14) * 48 = 0.076
  for (int32_t n : {3, 4, 101, 681}) {
    for (int32_t k = 0; k < n; k++) {
      ASSERT_EQ(xWaveEntry(k, n), static_cast<int32_t>(std::sin(k * 6.28 / ((n - 1) / 2)) * 48)) << n << " " << k;
    }
  }
}

// The song as the scene sees it, scripted: row() answers the next row of the list (the last one
// from then on) and runs the probe first; finished() answers from its own list likewise.
struct ScriptedSong {
  std::vector<int> rows{10};
  std::vector<bool> finished{false};
  size_t rowCalls = 0, finishedCalls = 0;
  std::function<void()> probe;
};
ScriptedSong* song = nullptr;

uint16_t scriptedRow() {
  if (song->probe) song->probe();
  const size_t i = std::min(song->rowCalls++, song->rows.size() - 1);
  return uint16_t(song->rows[i]);
}
bool scriptedFinished() {
  const size_t i = std::min(song->finishedCalls++, song->finished.size() - 1);
  return song->finished[i];
}

// Small stand-ins for the scene's files: a landscape 200 units wide (a 3 x 3 grid of two
// triangles a cell), a tetrahedron for the sphere, a height picture of stripes and a shadow
// map of levels by column.
Bytes gridBin(const std::vector<int32_t>& columnsX) {
  std::vector<BinVertex> vertices;
  std::vector<BinFace> faces;
  const int32_t side = int32_t(columnsX.size());
  for (int32_t r = 0; r < side; r++)
    for (int32_t c = 0; c < side; c++) vertices.push_back({columnsX[c], (r + c) % 2 * 20, r * 100, 40 * c, 40 * r});
  for (int32_t r = 0; r + 1 < side; r++)
    for (int32_t c = 0; c + 1 < side; c++) {
      const int32_t a = r * side + c;
      faces.push_back({a, a + 1, a + side + 1});
      faces.push_back({a, a + side + 1, a + side});
    }
  return binBytes(vertices, faces, 5);
}

Bytes sphereBin() {
  return binBytes({{0, -30, 0, 0, 0}, {30, 20, -20, 255, 0}, {-30, 20, -20, 128, 255}, {0, 20, 30, 60, 60}},
                  {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}}, 5);
}

Bytes heightPicture() {
  Bytes map(65536);
  for (int i = 0; i < 65536; i++) map[i] = uint8_t((i / 256 / 8) % 32);
  return map;
}

Bytes shadowLevels() {
  Bytes levels(65536);
  for (int i = 0; i < 65536; i++) levels[i] = uint8_t((i % 256) / 32);
  return levels;
}

// The report exitWithMessage hands the error trap, on standard output, then a status of its own.
[[noreturn]] void printingTrap(int status, const char* message) {
  std::printf("[trap %d: %s]\n", status, message ? message : "");
  std::fflush(stdout);
  std::_Exit(7);
}

class Landscape : public EndingScene {
 protected:
  void SetUp() override {
    EndingScene::SetUp();
    song = &scripted;
    scene.row = scriptedRow;
    scene.finished = scriptedFinished;
  }
  void TearDown() override {
    song = nullptr;
    EndingScene::TearDown();
  }
  // The test's own files in place of the archive's, the act started, the scene set up.
  void open(const Bytes& landscape = gridBin({-100, 0, 100})) {
    put("GLIMBO.BIN", landscape);
    put("SPHERE.BIN", sphereBin());
    put("glimbo.map", heightPicture());
    put("shadwmap.pcx", mapPcx(shadowLevels()));
    start();
    previousLightMap = engineLightMap();
    landscapeOpen(&scene);
    scene.prevRow = 10;
  }
  Object* landscape() const { return scene.world->objects[0]; }
  Object* sphere() const { return scene.world->objects[1]; }
  // Both objects beyond the far limit: frames hold only what the test and the stamps put there.
  void hideWorld() {
    objectSetPosition(landscape(), 0, 0, 50000);
    objectSetPosition(sphere(), 0, 0, 50000);
  }
  bool atRest() const {
    for (uint32_t i = 0; i < scene.base->vertexCount; i++) {
      if (landscape()->VertexList[i].position.x != scene.base->VertexList[i].position.x) return false;
    }
    return true;
  }
  std::vector<uint8_t> dac() const {
    std::vector<uint8_t> rgb(PALETTE_BYTES);
    pc_dac_read(0, 256, rgb.data());
    return rgb;
  }

  ScriptedSong scripted;
  ::Landscape scene{};
  uint8_t* previousLightMap = nullptr;
};

TEST_F(Landscape, OpenBorrowsSlot99AndTheLightMapAndCloseGivesThemBack) {
  open();
  EXPECT_EQ(textureLookup(LANDSCAPE_TEXTURE_SLOT), scene.heightPicture);
  EXPECT_EQ(0, std::memcmp(scene.heightPicture, heightPicture().data(), 65536));
  EXPECT_EQ(engineLightMap(), scene.shadowMap);
  EXPECT_EQ(0, std::memcmp(scene.shadowMap, shadowLevels().data(), 65536));
  for (int c = 0; c < 3; c++) EXPECT_EQ(landPalette[3 * 255 + c], 63);
  EXPECT_EQ(0, std::memcmp(scene.workPalette, landPalette, PALETTE_BYTES));
  EXPECT_EQ(sphere()->faceMode, 1);
  EXPECT_EQ(landscape()->FaceList[0].texture, LANDSCAPE_TEXTURE_SLOT);
  EXPECT_EQ(sphere()->FaceList[0].texture, 5);
  EXPECT_EQ(landscape()->FaceList[0].shading, 9);
  EXPECT_EQ(sphere()->FaceList[0].shading, 9);
  EXPECT_EQ(landscape()->position.z, 1000.0f);
  EXPECT_EQ(landscape()->angles.x, 180.0f);
  EXPECT_EQ(scene.waveCount, 200);
  EXPECT_EQ(scene.minX, -100);
  const int live = memory::live_blocks();

  landscapeClose(&scene);
  // The slot no longer points at the freed picture; the act's light map is back.
  EXPECT_EQ(textureLookup(LANDSCAPE_TEXTURE_SLOT), nullptr);
  EXPECT_EQ(engineLightMap(), previousLightMap);
  for (int c = 0; c < 3; c++) EXPECT_EQ(landPalette[3 * 255 + c], 63);
  EXPECT_EQ(dac(), std::vector<uint8_t>(PALETTE_BYTES, 0));  // faded out
  // Palette, both maps, the saved frame, the table, the world's objects and the base: all given back.
  EXPECT_LT(memory::live_blocks(), live - 6);
  EXPECT_EQ(scene.world, nullptr);
}

TEST_F(Landscape, LinesRiseTwoRowsAFrameAndStampTheirPixelsInColour255) {
  open();
  hideWorld();
  std::memset(backBuffer, 7, FRAME_BYTES);
  uint8_t* overlay = act2.overlayBuffer;
  overlay[100 * FRAME_W + 50] = 15;
  overlay[1 * FRAME_W + 10] = 15;  // leaves the overlay at the top without being stamped
  creditLine(&scene, "");
  int stamped = 0;
  for (int i = 0; i < FRAME_BYTES; i++) stamped += backBuffer[i] == 255;
  EXPECT_EQ(stamped, 4);
  for (int y : {98, 96, 94, 92}) EXPECT_EQ(backBuffer[y * FRAME_W + 50], 255) << y;
  EXPECT_EQ(overlay[92 * FRAME_W + 50], 15);
  int inOverlay = 0;
  for (int i = 0; i < FRAME_BYTES; i++) inOverlay += overlay[i] != 0;
  EXPECT_EQ(inOverlay, 1);

  // A line's glyphs: drawn at the bottom, risen with the scroll, whole after four frames.
  creditLine(&scene, "A");
  auto glyph = [](int r, int c) { return r >= 0 && r < 8 && (smallFont['A'][r] & (0x80 >> c)) != 0; };
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++) EXPECT_EQ(overlay[(192 + r) * FRAME_W + 160 + c], glyph(r, c) ? 15 : 0) << r << " " << c;
  // Frame f (1..3) stamped the rows 0..2f-1 that the frames before had drawn, risen to 198 - 2f.
  for (int y = 190; y < 200; y++)
    for (int c = 0; c < 8; c++) {
      bool stamped = false;
      for (int f = 1; f <= 3; f++) {
        const int r = y - (198 - 2 * f);
        stamped = stamped || (r <= 2 * f - 1 && glyph(r, c));
      }
      EXPECT_EQ(backBuffer[y * FRAME_W + 160 + c] == 255, stamped) << y << " " << c;
    }
  for (int y : {90, 88, 86, 84}) EXPECT_EQ(backBuffer[y * FRAME_W + 50], 255) << y;
  for (int i = 0; i < FRAME_BYTES; i++) {
    if (backBuffer[i] != 255) continue;
    const int x = i % FRAME_W, y = i / FRAME_W;
    EXPECT_TRUE((x == 50 && y >= 84 && y <= 98) || (x >= 160 && x < 168 && y >= 192)) << x << " " << y;
  }
}

// Each beat's tint from the landscape palette into the work palette (and the DAC), and the wave
// quarter from row 48: the two together on rows 48 and 49.
TEST_F(Landscape, BeatsTintAndTheLastQuarterWaves) {
  open();
  using Tint = void (*)(uint8_t*, const uint8_t*);
  struct Case {
    int row;
    Tint tint;  // null: the palette stays as it was
    bool wave;
  };
  const Case cases[] = {
      {0, tintRed, false},  // the frames after one that saw row 0 snap back and tint red
      {1, tintRed, false},       {2, nullptr, false},      {15, nullptr, false},
      {16, tintCyan, false},     {17, tintCyan, false},    {18, nullptr, false},
      {32, tintGreen, false},    {33, tintGreen, false},   {47, nullptr, false},
      {48, tintMagenta, true},   {49, tintMagenta, true},  {50, nullptr, true},
      {63, nullptr, true},
  };
  std::vector<float> rest(scene.base->vertexCount);
  for (uint32_t i = 0; i < rest.size(); i++) rest[i] = scene.base->VertexList[i].position.x;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row);
    std::memcpy(scene.workPalette, landPalette, PALETTE_BYTES);
    scene.waveStep = 0;
    scene.prevRow = 10;
    for (uint32_t i = 0; i < rest.size(); i++) landscape()->VertexList[i].position.x = rest[i];
    scripted.rows = {c.row};
    creditLine(&scene, "");
    std::vector<uint8_t> expected(landPalette, landPalette + PALETTE_BYTES);
    if (c.tint) c.tint(expected.data(), landPalette);
    EXPECT_EQ(std::vector<uint8_t>(scene.workPalette, scene.workPalette + PALETTE_BYTES), expected);
    if (c.tint) {
      EXPECT_EQ(dac(), expected);
    }
    EXPECT_EQ(scene.waveStep, c.wave ? 12 : 0);
    for (uint32_t i = 0; i < rest.size(); i++) {
      // The last wave frame bent x with waveStep 9.
      const int32_t g = truncToInt(9.0f + rest[i] - float(scene.minX));
      const float waved = float(scene.xWave[g % scene.waveCount]) + rest[i];
      ASSERT_EQ(landscape()->VertexList[i].position.x, c.wave ? waved : rest[i]) << i;
    }
    // The older build's whole degrees, turned 3, -6, 7 and 1, -2, 1 a frame.
    for (const Object* o : {landscape(), sphere()}) {
      for (float a : {o->angles.x, o->angles.y, o->angles.z}) {
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 360.0f);
        EXPECT_EQ(a, std::floor(a));
      }
    }
  }
}

TEST_F(Landscape, TheWaveQuarterBendsThePictureAlongTheWaveTable) {
  open();
  hideWorld();
  for (int i = 0; i < FRAME_BYTES; i++) backBuffer[i] = uint8_t(i / FRAME_W);  // each row its number
  scene.waveStep = 5;
  scripted.rows = {48};
  // The first frame's wave, before any later frame moves the picture again.
  std::vector<uint8_t> afterFirst;
  scripted.probe = [&] {
    if (scripted.rowCalls == 1) afterFirst.assign(backBuffer, backBuffer + FRAME_BYTES);
  };
  creditLine(&scene, "");
  ASSERT_EQ(afterFirst.size(), size_t(FRAME_BYTES));
  // Row y of the saved picture went to row y + waveTable[(x + 5) mod 320] in column x.
  for (int x = 0; x < FRAME_W; x += 7) {
    const int shift = act2.waveTable[(x + 5) % FRAME_W];
    for (int y = 10; y <= 189; y++) ASSERT_EQ(afterFirst[(y + shift) * FRAME_W + x], y) << x << " " << y;
  }
}

// The landscape snaps back to rest (and the palette turns red) in the frame after one that saw
// row 0 or 1, within a line and across a line's start: prevRow is carried from line to line.
TEST_F(Landscape, SnapsBackInTheFrameAfterThePatternStarts) {
  open();
  std::vector<bool> restAtRow;
  scripted.probe = [&] { restAtRow.push_back(atRest()); };
  scripted.rows = {50, 0, 2, 50, 50, 50, 50, 0, 20, 20, 20, 20};
  creditLine(&scene, "");
  creditLine(&scene, "");
  creditLine(&scene, "");
  const std::vector<bool> expected = {
      true,   // starts at rest
      false,  // bent by the wave of the frame that saw 50
      true,   // the frame after row 0 snapped back
      true,   // row 2 bends nothing
      false, false, false, false,  // the waves of rows 50, across the second line's start
      true,   // the first frame of the third line: the second line's last frame saw row 0
      true, true, true,
  };
  EXPECT_EQ(restAtRow, expected);
  std::vector<uint8_t> red(landPalette, landPalette + PALETTE_BYTES);
  tintRed(red.data(), landPalette);
  EXPECT_EQ(std::vector<uint8_t>(scene.workPalette, scene.workPalette + PALETTE_BYTES), red);
}

TEST_F(Landscape, TheFirstLineWaitsForThePatternsStartOrTheSongsEnd) {
  open();
  scripted.rows = {30, 20, 10, 6, 5, 4, 3};
  landscapeIntro(&scene);
  EXPECT_EQ(scripted.rowCalls, 6u);
  EXPECT_EQ(scene.prevRow, 4);
  EXPECT_TRUE(atRest());
  // A song that has played to its end has no pattern to come: the wait ends there.
  scripted.rows = {30};
  scripted.rowCalls = 0;
  scripted.finished = {false, false, true};
  scripted.finishedCalls = 0;
  landscapeIntro(&scene);
  EXPECT_EQ(scripted.rowCalls, 3u);
  EXPECT_EQ(scene.prevRow, 30);
}

TEST_F(Landscape, ALandscapeTooNarrowOrTooWideForItsWaveIsRefused) {
  struct Case {
    std::vector<int32_t> columnsX;  // the grid's column positions; the loader centres them
    int64_t n;
    bool refused;
  };
  const Case cases[] = {
      {{-1, 0, 1}, 2, true},
      {{0, 0, 0}, 0, true},
      {{-1, -1, 2}, 3, false},
      {{-40000, 0, 40000}, 80000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n);
    if (c.refused) {
      EXPECT_EXIT_CAPTURED(
          {
            put("GLIMBO.BIN", gridBin(c.columnsX));
            put("SPHERE.BIN", sphereBin());
            put("glimbo.map", heightPicture());
            put("shadwmap.pcx", mapPcx(shadowLevels()));
            start();
            sys_set_error_trap(printingTrap);
            landscapeOpen(&scene);
            std::_Exit(0);
          },
          7);
      const std::string out = exit_capture_read();
      EXPECT_NE(out.find("[trap 3: landscapeCredits: \"glimbo.BIN\" is " + std::to_string(c.n) + " units wide"),
                std::string::npos)
          << out;
    } else {
      open(gridBin(c.columnsX));
      EXPECT_EQ(scene.waveCount, c.n);
      landscapeClose(&scene);
    }
  }
}

// The scene as the ending runs it, on the generated island and sphere, over "mind.uni" from
// order 22 on the headless song clock: its lines end before the closing chord of order 25.
TEST_F(Landscape, EndsBeforeMindsClosingOrder) {
  put("glimbo.map", heightPicture());
  put("shadwmap.pcx", mapPcx(shadowLevels()));
  start();
  uint8_t* const lightMap = engineLightMap();
  song_start(act2.mindSong, song_channels(act2.mindSong));
  song_set_position(22);
  landscapeCredits();
  EXPECT_FALSE(song_finished());
  EXPECT_EQ(song_position(), 24);
  EXPECT_EQ(textureLookup(LANDSCAPE_TEXTURE_SLOT), nullptr);
  EXPECT_EQ(engineLightMap(), lightMap);
}

}  // namespace
