// The planet approach: the ripple's records, the height-map window and its row bound, the clamp
// of the plasma file, the entry shot's steps about frame 50, events tested before the frames
// are added, the grid guard, and the five shots over the act's own worlds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "act_two/approach.h"
#include "act_two/scene.h"
#include "act_two/scenes.h"
#include "act_two/state.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "kernel/exitmsg.h"
#include "kernel/sysmem.h"
#include "platform/pc_clock.h"
#include "platform/pc_test.h"
#include "tests/act_two/story_fixture.h"
#include "tests/kernel/exit_capture.h"
#include "video/driver.h"

namespace {

constexpr float SPACING = 100.0f;

// A flat surface of `side` x `side` vertices laid out row by row, 100 units apart, two
// triangles a cell, with its normals.
Object* makeGrid(uint32_t side = GRID_SIDE) {
  const uint32_t cells = side > 1 ? (side - 1) * (side - 1) : 0;
  Object* grid = allocObject(side * side, 2 * cells, 6 * cells, kiv2Engine);
  for (uint32_t r = 0; r < side; r++)
    for (uint32_t c = 0; c < side; c++) grid->VertexList[r * side + c].position = {SPACING * float(c), 0, SPACING * float(r)};
  uint32_t f = 0;
  for (uint32_t r = 0; r + 1 < side; r++)
    for (uint32_t c = 0; c + 1 < side; c++) {
      const int32_t a = int32_t(r * side + c), b = a + 1, d = a + int32_t(side), e = d + 1;
      const int32_t faces[2][3] = {{a, b, e}, {a, e, d}};
      for (const auto& t : faces) {
        allocfaceVertexIndexes(grid, f, 3);
        for (int k = 0; k < 3; k++) grid->FaceList[f].VertexIndex[k] = t[k];
        f++;
      }
    }
  objectLinkCorners(grid);
  recomputeNormals(grid);
  return grid;
}

float height(const Object* grid, int row, int col) { return grid->VertexList[GRID_SIDE * row + col].position.y; }

bool normalsAreUnit(const Object* object) {
  for (uint32_t i = 0; i < object->vertexCount; i++) {
    const Vector& n = object->VertexList[i].normal;
    if (std::fabs(n.x * n.x + n.y * n.y + n.z * n.z - 1.0f) > 1e-3f) return false;
  }
  for (uint32_t i = 0; i < object->faceCount; i++) {
    const Vector& n = object->FaceList[i].normal;
    if (std::fabs(n.x * n.x + n.y * n.y + n.z * n.z - 1.0f) > 1e-3f) return false;
  }
  return true;
}

struct Surfaces : testing::Test {
  std::vector<uint8_t> map = std::vector<uint8_t>(PLASMA_BYTES);
  void SetUp() override {
    mem_set_manager(nullptr);
    init_mem();
    initTrigTables();
    fillLineTables();
    fillWaveTables();
    plasmaMap = map.data();
    plasmaRow = 128;
  }
  void TearDown() override {
    reset_mem();
    plasmaMap = nullptr;
    plasmaRow = 128;
    fillWaveTables();
  }
};

// Record 0 is read by every row's column 0 and written only by the first row's; record 1 is
// written from record 0 in the second row, after record 0's own step of the same pass.
TEST_F(Surfaces, RippleRereadsARecordItChangedInTheSamePass) {
  struct Case {
    int32_t value;
    uint8_t direction;
    int32_t value0, value1;  // records 0 and 1 after the pass
    uint8_t direction0, direction1;
    float column0;  // the height of every vertex in column 0
  };
  const Case cases[] = {
      // Rises to the top, turns there and steps back down at once: the turn is read again.
      {62, 0, 62, 0, 1, 0, 25},
      {63, 0, 62, 0, 1, 0, 25},
      // Falls to the bottom and turns; -62 >> 2 is -16.
      {-62, 1, -63, 2, 0, 0, -6},
      {-63, 1, -63, 2, 0, 0, -6},
      {10, 0, 11, 2, 0, 0, 12},
      {-1, 1, -2, 0, 1, 0, 9},
  };
  Object* grid = makeGrid();
  for (const Case& c : cases) {
    for (RippleRecord& r : act2.rippleTable) r = {0, 0};
    for (int i = 47; i < ACT2_RIPPLE; i++) act2.rippleTable[i] = {99, 1};
    act2.rippleTable[0] = {c.value, c.direction};
    rippleSurface(grid);
    EXPECT_EQ(act2.rippleTable[0].value, c.value0) << c.value;
    EXPECT_EQ(act2.rippleTable[0].direction, c.direction0) << c.value;
    EXPECT_EQ(act2.rippleTable[1].value, c.value1) << c.value;
    EXPECT_EQ(act2.rippleTable[1].direction, c.direction1) << c.value;
    for (int row = 0; row < GRID_SIDE; row++) EXPECT_EQ(height(grid, row, 0), c.column0) << c.value << " row " << row;
    // Rows 0..23 and columns 0..23 reach records 0..46 only.
    for (int i = 47; i < ACT2_RIPPLE; i++) ASSERT_EQ(act2.rippleTable[i].value, 99) << i;
    EXPECT_TRUE(normalsAreUnit(grid));
  }
  freeObject(grid);
}

// A map value of 255 reads as 202: the highest point is 404 units at scale 2 and 808 at 4.
TEST_F(Surfaces, HeightsFrom255AreTheClampedPeakTimesTheScale) {
  struct Case {
    uint8_t value;
    int32_t scale;
    float h;
  } cases[] = {{255, 2, 404}, {255, 4, 808}, {203, 2, 404}, {202, 4, 808}, {201, 2, 402}, {0, 4, 0}};
  Object* grid = makeGrid();
  for (const Case& c : cases) {
    std::memset(map.data(), c.value, map.size());
    clampPlasma(map.data());
    plasmaWindow(grid, c.scale);
    for (int row = 0; row < GRID_SIDE; row++)
      for (int col = 0; col < GRID_SIDE; col++) ASSERT_EQ(height(grid, row, col), c.h) << int(c.value);
  }
  freeObject(grid);
}

TEST_F(Surfaces, PlasmaWindowReadsRowsWrappedAndMovesOnModulo234) {
  // Each map row holds its own number (mod 200), column c adds c / 128.
  for (int r = 0; r < PLASMA_SIDE; r++)
    for (int c = 0; c < PLASMA_SIDE; c++) map[r * PLASMA_SIDE + c] = uint8_t(r % 200 + c / 128);
  struct Case {
    int32_t row, next;
  } cases[] = {{128, 129}, {167, 168}, {232, 233}, {233, 0}, {0, 1}};
  Object* grid = makeGrid();
  for (const Case& c : cases) {
    plasmaRow = c.row;
    plasmaWindow(grid, 1);
    EXPECT_EQ(plasmaRow, c.next);
    for (int i = 0; i < GRID_SIDE; i++) {
      const int mapRow = (c.row + i) % PLASMA_SIDE;  // row 233's last grid row is map row 0
      for (int j = 0; j < GRID_SIDE; j++) ASSERT_EQ(height(grid, i, j), float(mapRow % 200 + 1)) << c.row << " " << i;
    }
  }
  freeObject(grid);
}

TEST_F(Surfaces, PushOut15MovesEveryCoordinateAwayFromZeroAndKeepsZero) {
  Object* grid = makeGrid(2);
  grid->VertexList[0].position = {-3, 0, 7};
  grid->VertexList[1].position = {0.5f, -0.25f, 0};
  pushOut15(grid);
  EXPECT_EQ(grid->VertexList[0].position.x, -18);
  EXPECT_EQ(grid->VertexList[0].position.y, 0);
  EXPECT_EQ(grid->VertexList[0].position.z, 22);
  EXPECT_EQ(grid->VertexList[1].position.x, 15.5f);
  EXPECT_EQ(grid->VertexList[1].position.y, -15.25f);
  freeObject(grid);
}

// The entry shot's draw step in a world of the craft (object 0) and the sea (object 1).
struct EntryShot : Surfaces {
  std::vector<uint8_t> frame = std::vector<uint8_t>(FRAME_BYTES);
  uint8_t* savedBack = nullptr;
  World* world = nullptr;
  void SetUp() override {
    Surfaces::SetUp();
    pc_test_reset();
    savedBack = backBuffer;
    backBuffer = frame.data();
    world = allocWorld(2);
    worldAddObjects(world, makeGrid(2));
    worldAddObjects(world, makeGrid());
    objectSetPosition(world->objects[0], 0, 0, 1000);
    objectSetPosition(world->objects[1], 0, 300, 1000);
    act2.mainPipeline = allocPipeline(3500, kiv2Render);
    pipelineSetCamera(act2.mainPipeline, &world->camera);
    approachWorld[0] = world;
  }
  void TearDown() override {
    approachWorld[0] = nullptr;
    freeWorld(world);
    freePipeline(act2.mainPipeline);
    act2.mainPipeline = nullptr;
    backBuffer = savedBack;
    Surfaces::TearDown();
  }
  Object* craft() { return world->objects[0]; }
  Object* sea() { return world->objects[1]; }
};

TEST_F(EntryShot, AtFrame50NoHeightChangesButTheNormalsAreRecomputed) {
  enum Heights { RIPPLED, KEPT, RANDOM };
  struct Case {
    int32_t frame;
    Heights heights;
    bool pushed;
  } cases[] = {{48, RIPPLED, false}, {50, KEPT, false}, {52, RANDOM, false}, {56, RANDOM, false}, {58, RANDOM, true}};
  for (const Case& c : cases) {
    for (RippleRecord& r : act2.rippleTable) r = {20, 0};
    for (uint32_t v = 0; v < sea()->vertexCount; v++) sea()->VertexList[v].position.y = 1000.0f + float(v);
    for (uint32_t v = 0; v < sea()->vertexCount; v++) sea()->VertexList[v].normal = {3, 4, 12};
    craft()->VertexList[1].position = {SPACING, 0, 0};
    act2.frameIndex = c.frame;
    entryDraw();
    EXPECT_TRUE(normalsAreUnit(sea())) << c.frame;
    // Random heights are whole numbers in -25..24 that differ down a column; the ripple gives
    // column 0 one height, from record 0.
    bool kept = true, random = true, columnEven = true;
    for (uint32_t v = 0; v < sea()->vertexCount; v++) {
      const float h = sea()->VertexList[v].position.y;
      kept = kept && h == 1000.0f + float(v);
      random = random && h >= -25 && h <= 24 && h == std::floor(h);
    }
    for (int row = 1; row < GRID_SIDE; row++) columnEven = columnEven && height(sea(), row, 0) == height(sea(), 0, 0);
    random = random && !columnEven;
    EXPECT_EQ(kept, c.heights == KEPT) << c.frame;
    EXPECT_EQ(random, c.heights == RANDOM) << c.frame;
    if (c.heights == RIPPLED) {
      EXPECT_EQ(height(sea(), 0, 0), 10 + (20 >> 2)) << c.frame;
    }
    EXPECT_EQ(craft()->VertexList[1].position.x, c.pushed ? SPACING + 15 : SPACING) << c.frame;
  }
}

// Here an event at n comes when frameIndex is n before the step adds its frames.
TEST_F(EntryShot, TheCraftTurnsToSpriteDotsWhenTheStepStartsAtFrame58) {
  struct Case {
    int32_t before, after, shading;
  } cases[] = {{56, 58, 3}, {58, 60, 12}, {60, 62, 3}};
  for (const Case& c : cases) {
    objectSetShading(craft(), 3);
    act2.frameIndex = c.before;
    entryUpdate();
    EXPECT_EQ(act2.frameIndex, c.after);
    EXPECT_EQ(craft()->FaceList[0].shading, c.shading) << c.before;
  }
}

TEST_F(EntryShot, UpdatesRunToTheirWorldsEndOrTheirCaps) {
  world->endFrame = 10;
  struct Case {
    int32_t (*update)();
    int32_t before, result;
  } cases[] = {{entryUpdate, 6, 1}, {entryUpdate, 8, 0}, {plasmaUpdate1, 66, 1}, {plasmaUpdate1, 68, 0},
               {plasmaUpdate1, 2, 1}};
  for (const Case& c : cases) {
    act2.frameIndex = c.before;
    EXPECT_EQ(c.update(), c.result) << c.before;
  }
}

// A surface that is not a 24 x 24 grid ends the act with a message naming the world, or the
// step when it meets one.
TEST_F(Surfaces, ASurfaceWithoutTheGridsVerticesEndsTheAct) {
  struct Case {
    uint32_t side;
    bool byWorld;
    const char* named;
  } cases[] = {{23, true, "\"entry.wld\""}, {25, true, "\"entry.wld\""}, {23, false, "rippleSurface"}};
  for (const Case& c : cases) {
    EXPECT_EXIT_CAPTURED(
        {
          exit_set_shutdown(nullptr);
          World* w = allocWorld(2);
          worldAddObjects(w, makeGrid(2));
          worldAddObjects(w, makeGrid(c.side));
          if (c.byWorld) shotGrid(w, 1, "entry.wld");
          rippleSurface(w->objects[1]);
          std::exit(0);
        },
        3);
    EXPECT_NE(exit_capture_read().find(c.named), std::string::npos) << exit_capture_read();
  }
  EXPECT_EXIT_CAPTURED(
      {
        exit_set_shutdown(nullptr);
        World* w = allocWorld(2);
        worldAddObjects(w, makeGrid(2));
        shotObject(w, 1, "scene14.wld");
        std::exit(0);
      },
      3);
  EXPECT_NE(exit_capture_read().find("\"scene14.wld\" has no object 1"), std::string::npos) << exit_capture_read();
}

// The act started as the program starts it, with the story's pipelines, over the show's data.
struct ApproachScene : story::StoryScene {
  void TearDown() override {
    plasmaMap = nullptr;  // given back with the act's memory
    plasmaRow = 128;
    story::StoryScene::TearDown();
  }
};

TEST_F(ApproachScene, ThePlasmaFileIsReadOnceClampedAndSaysItCloses) {
  ending::Bytes raw(PLASMA_BYTES);
  for (int i = 0; i < PLASMA_BYTES; i++) raw[i] = uint8_t(i % 7 == 0 ? 255 : i % 203);
  put("PLASMA.RAW", raw);
  startStory();
  testing::internal::CaptureStdout();
  readPlasmaMap();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Closing file \n");
  ASSERT_NE(plasmaMap, nullptr);
  for (int i = 0; i < PLASMA_BYTES; i++) ASSERT_EQ(plasmaMap[i], raw[i] > 202 ? 202 : raw[i]) << i;
  uint8_t* const first = plasmaMap;
  readPlasmaMap();  // the block is kept: a second reading fills the same one
  EXPECT_EQ(plasmaMap, first);
}

// The five shots over the act's own worlds: 25 update steps a second for the first three,
// 40 for the hills, each world played to its end or its cap.
TEST_F(ApproachScene, PlaysItsFiveShotsOverTheActsWorlds) {
  startStory();
  measureTicksPerSecond();
  const uint64_t before = pc_now_us();
  const uint8_t wave = waveOffset;
  testing::internal::CaptureStdout();
  planetApproach();
  testing::internal::GetCapturedStdout();
  const double seconds = double(pc_now_us() - before) / 1e6;
  // entry.wld 120 frames at 50 a second, scene14.wld 80 at 50, exit.wld 180 at 75, then 70 and
  // 36 frames at 80 a second: 7.7 s, and a frame's wait at the end of each.
  EXPECT_GT(seconds, 7.4);
  EXPECT_LT(seconds, 9.0);
  EXPECT_EQ(plasmaRow, 167 + 18);  // one step per draw of the last shot
  EXPECT_NE(waveOffset, wave);
  for (World* w : approachWorld) EXPECT_EQ(w, nullptr);
  EXPECT_EQ(engineSpacePalette()[3 * 254], 41);  // the pale sky again after the shot under water
}

}  // namespace
