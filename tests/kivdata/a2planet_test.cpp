// Act two's planet data: the grids the approach rewrites, the worlds' lengths, objects and
// camera paths, the maps, the insert picture and Frenk, read back as the act reads them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/vector.h"
#include "engine/world.h"
#include "files/archive.h"
#include "files/filelib.h"
#include "kernel/settings.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "tests/kivdata/data_suite.h"
#include "tools/kivdata/kd_a2planet.h"
#include "video/pcx.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// What the scenes do with each world: the frames an update step plays, the frame at which the
// shot is cut off (0: it runs to its world's end), the objects it names, its grid surface (or
// -1), and the events that must fall inside the world.
struct ShotUse {
  const char* name;
  int framesPerUpdate;
  int cap;
  int objectsNamed;
  int grid;
  int lastEvent;
};
const ShotUse shotUses[] = {
    {"entry.wld", 2, 0, 2, 1, 58},    {"scene14.wld", 2, 0, 2, -1, 32}, {"exit.wld", 3, 0, 2, 1, 0},
    {"scene15.wld", 2, 69, 3, 2, 62}, {"scene16.wld", 2, 36, 2, 1, 25}, {"scene17.wld", 2, 82, 4, -1, 34},
    {"scene18.wld", 2, 0, 2, -1, 0},  {"scene19.wld", 2, 0, 1, -1, 0},  {"scene20.wld", 2, 48, 1, -1, 0},
    {"scene21.wld", 2, 0, 1, -1, 7},
};

// The last frame a shot plays: frames go in steps of framesPerUpdate until the cap or the
// world's end (the surface's steps stop one frame earlier), and the frame equal to the end is
// never moved to.
int lastFramePlayed(const ShotUse& use, int endFrame) {
  const bool surface = std::string(use.name) >= "scene17";
  const int stop = use.cap ? use.cap : surface ? endFrame - 1 : endFrame;
  int frame = 0;
  while (frame < stop) frame += use.framesPerUpdate;
  return std::min(frame - 1, endFrame - 1);
}

class PlanetData : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sys_set_error_trap(failingTrap);
    std::vector<KdFile> list;
    kdActTwoPlanetFiles(list);
    for (KdFile& f : list) {
      order().push_back(f.name);
      files()[f.name] = std::move(f.bytes);
    }
    dir() = fs::path(testing::TempDir()) / ("kiv_planet_" + std::to_string(getpid()));
    fs::remove_all(dir());
    fs::create_directories(dir());
    for (const auto& [name, bytes] : files())
      std::ofstream(dir() / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
  }
  static void TearDownTestSuite() { fs::remove_all(dir()); }
  static std::vector<std::string>& order() {
    static std::vector<std::string> v;
    return v;
  }
  static std::map<std::string, Bytes>& files() {
    static std::map<std::string, Bytes> m;
    return m;
  }
  static fs::path& dir() {
    static fs::path d;
    return d;
  }
  static const Bytes& file(const std::string& name) {
    EXPECT_TRUE(files().count(name)) << name;
    return files()[name];
  }

  // The engine and the file library over the scratch folder, as the scenes load worlds.
  void SetUp() override {
    testing::internal::CaptureStdout();
    previous = fs::current_path();
    fs::current_path(dir());
    init_mem();
    initTrigTables();
    std::strcpy(data_path, "./");
    init_filelib();
    for (const std::string& name : order()) file_register(name.c_str());
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    testing::internal::CaptureStdout();
    reset_filelib();
    reset_mem();
    testing::internal::GetCapturedStdout();
    fs::current_path(previous);
  }
  static World* load(const std::string& name) { return worldLoad(name.c_str(), fib2_file_ops); }

  // Plays the world frame by frame up to `frame` and projects it through a pipeline.
  static void playTo(World* world, Pipeline* pipeline, int frame) {
    for (int f = 0; f <= frame; f++) worldPlay(f, world);
    pipelineSetCamera(pipeline, &world->camera);
    pipelineReset(pipeline);
    for (int32_t i = world->objectCount - 1; i >= 0; --i) pipelineAddObject(world->objects[i], pipeline);
  }
  static void middleOnScreen(const Object* object, int* x, int* y) {
    const Vertex& v = object->VertexList[object->vertexCount / 2];
    EXPECT_EQ(v.rejected, 0);
    *x = v.screenX;
    *y = v.screenY;
  }

  fs::path previous;
};

TEST_F(PlanetData, EveryFileHasAnArchiveNameAndEveryWorldItsMeshes) {
  for (const std::string& name : order()) EXPECT_EQ(archive_igl1_name_problem(name), "") << name;
  for (const char* name : {"PLASMA.RAW", "glimbo.map", "shadwmap.pcx", "here.pcx", "FRENK.BIN"})
    EXPECT_TRUE(files().count(name)) << name;
  ASSERT_EQ(kdPlanetWorldNames().size(), std::size(shotUses));
  for (const ShotUse& use : shotUses) {
    const KdWorld w = kdPlanetWorld(use.name);
    EXPECT_TRUE(files().count(use.name)) << use.name;
    for (const KdWorldObject& o : w.objects) {
      EXPECT_TRUE(files().count(o.mesh)) << use.name << " " << o.mesh;
      EXPECT_LE(o.mesh.size(), 12u) << o.mesh;
    }
  }
  std::vector<KdFile> again;
  kdActTwoPlanetFiles(again);
  for (const KdFile& f : again) EXPECT_TRUE(f.bytes == file(f.name)) << f.name;
}

TEST_F(PlanetData, WorldsReachTheirEventsAndTheirCamerasMoveToTheLastFramePlayed) {
  for (const ShotUse& use : shotUses) {
    World* w = load(use.name);
    EXPECT_GE(w->objectCount, use.objectsNamed) << use.name;
    EXPECT_GT(w->endFrame, use.lastEvent) << use.name;
    if (use.cap) {
      EXPECT_GT(w->endFrame, use.cap) << use.name;
    }
    // worldPlay reads key 1 at frame 0; the frame cache redraws only when something moved, and
    // the rewritten surfaces and exploding vertices move nothing: the camera path must run on.
    const Path& camera = w->cameraPath;
    ASSERT_GE(camera.count, 2) << use.name;
    EXPECT_EQ(camera.keys[0].frame, 0) << use.name;
    EXPECT_GE(camera.keys[camera.count - 1].frame, lastFramePlayed(use, w->endFrame)) << use.name;
    for (int32_t k = 1; k < camera.count; k++) EXPECT_GT(camera.keys[k].frame, camera.keys[k - 1].frame) << use.name;
    uint32_t faces = 0;
    for (int32_t i = 0; i < w->objectCount; i++) {
      const Object* o = w->objects[i];
      faces += o->faceCount;
      if (o->path && o->path->count > 0) {
        EXPECT_EQ(o->path->keys[0].frame, 0) << use.name << " object " << i;
        for (int32_t k = 1; k < o->path->count; k++)
          EXPECT_GT(o->path->keys[k].frame, o->path->keys[k - 1].frame) << use.name << " object " << i;
      }
    }
    EXPECT_LE(faces, 3500u) << use.name;  // mainPipeline's room, even with every face visible
    freeWorld(w);
  }
}

TEST_F(PlanetData, SurfacesAre24By24GridsLaidOutRowByRow) {
  for (const ShotUse& use : shotUses) {
    if (use.grid < 0) continue;
    World* w = load(use.name);
    ASSERT_GT(w->objectCount, use.grid) << use.name;
    const Object* g = w->objects[use.grid];
    ASSERT_EQ(g->vertexCount, uint32_t(KD_GRID_VERTICES)) << use.name;
    const Vector& origin = g->VertexList[0].position;
    const float step = g->VertexList[1].position.x - origin.x;
    EXPECT_GT(step, 0.0f) << use.name;
    for (int row = 0; row < KD_GRID_SIDE; row++)
      for (int col = 0; col < KD_GRID_SIDE; col++) {
        const Vector& p = g->VertexList[KD_GRID_SIDE * row + col].position;
        EXPECT_FLOAT_EQ(p.x, origin.x + step * float(col)) << use.name << " " << row << "," << col;
        EXPECT_FLOAT_EQ(p.z, origin.z + step * float(row)) << use.name << " " << row << "," << col;
        EXPECT_FLOAT_EQ(p.y, 0.0f) << use.name;
      }
    freeWorld(w);
  }
}

// The lines the scenes draw at fixed places on the screen meet what they aim at: an exploding
// target has its middle vertex (where the rings open) near the beam's end, and the other ends
// lie on the objects they come from or go to.
TEST_F(PlanetData, BeamsEndWhereTheirTargetsAre) {
  struct Aim {
    const char* world;
    int object, frame, x, y;
    bool middle;  // the middle vertex near (x, y); else (x, y) inside the object's outline box
  } aims[] = {
      {"scene14.wld", 1, 26, 165, 45, true},    // the laser from the lander burns the mine
      {"scene14.wld", 0, 26, 193, 87, false},
      {"scene15.wld", 0, 62, 118, 84, false},   // the lander fires at the saucer
      {"scene15.wld", 1, 62, 156, 109, false},
      {"scene17.wld", 3, 31, 173, 174, true},   // the beam from orbit hits the turret
  };
  Pipeline* p = allocPipeline(3500, kiv2Render);
  for (const Aim& a : aims) {
    World* w = load(a.world);
    playTo(w, p, a.frame);
    const Object* o = w->objects[a.object];
    if (a.middle) {
      int x = 0, y = 0;
      middleOnScreen(o, &x, &y);
      EXPECT_NEAR(x, a.x, 14) << a.world;
      EXPECT_NEAR(y, a.y, 14) << a.world;
    } else {
      int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
      for (uint32_t i = 0; i < o->vertexCount; i++) {
        const Vertex& v = o->VertexList[i];
        if (v.rejected) continue;
        x0 = std::min(x0, v.screenX), x1 = std::max(x1, v.screenX);
        y0 = std::min(y0, v.screenY), y1 = std::max(y1, v.screenY);
      }
      EXPECT_TRUE(a.x >= x0 && a.x <= x1 && a.y >= y0 && a.y <= y1)
          << a.world << " object " << a.object << ": " << x0 << ".." << x1 << " x " << y0 << ".." << y1;
    }
    freeWorld(w);
  }
  freePipeline(p);
}

TEST_F(PlanetData, TheGlobeIsInTheMiddleAndItsTextureRowsInTheCopiedPart) {
  World* w = load("scene21.wld");
  const Object* globe = w->objects[0];
  for (uint32_t i = 0; i < globe->vertexCount; i++) {
    EXPECT_GE(globe->VertexList[i].v, 1) << i;
    EXPECT_LT(globe->VertexList[i].v, KD_GLOBE_ROWS) << i;  // slot 0 gets the first 64000 bytes
  }
  Pipeline* p = allocPipeline(3500, kiv2Render);
  playTo(w, p, w->endFrame - 1);
  // The trail from the lower left corner ends in the planet's middle.
  int x = 0, y = 0;
  middleOnScreen(globe, &x, &y);
  float cx = 0, cy = 0;
  int seen = 0;
  for (uint32_t i = 0; i < globe->vertexCount; i++) {
    if (globe->VertexList[i].rejected) continue;
    cx += float(globe->VertexList[i].screenX);
    cy += float(globe->VertexList[i].screenY);
    seen++;
  }
  ASSERT_GT(seen, 0);
  EXPECT_NEAR(cx / float(seen), 160.0f, 12.0f);
  EXPECT_NEAR(cy / float(seen), 100.0f, 12.0f);
  // The lander has left the picture by then: only the planet is turned under the landscape
  // palette.
  const Object* lander = w->objects[1];
  for (uint32_t i = 0; i < lander->vertexCount; i++) {
    const Vertex& v = lander->VertexList[i];
    EXPECT_TRUE(v.rejected || v.screenX < 0 || v.screenX >= 320 || v.screenY < 0 || v.screenY >= 200) << i;
  }
  freePipeline(p);
  freeWorld(w);
}

TEST_F(PlanetData, PlasmaMapIsWholeAndRisesAboveTheClampedPeak) {
  const Bytes& m = file("PLASMA.RAW");
  ASSERT_EQ(m.size(), size_t(KD_MAP_SIDE * KD_MAP_SIDE));
  int above = 0, full = 0, low = 0;
  for (uint8_t v : m) above += v > KD_PLASMA_PEAK, full += v == 255, low += v < 40;
  EXPECT_GT(above, 1000);  // mesas where the approach flattens the tops
  EXPECT_GT(full, 0);
  EXPECT_GT(low, 1000);    // and valleys between them
  // The window the approach reads (rows 128..207, columns 128..151) is hilly, not flat.
  int lo = 255, hi = 0;
  for (int r = 128; r < 208; r++)
    for (int c = 128; c < 152; c++) lo = std::min<int>(lo, m[r * 256 + c]), hi = std::max<int>(hi, m[r * 256 + c]);
  EXPECT_GT(hi - lo, 120);
}

TEST_F(PlanetData, HeightPictureHoldsLandscapeRampsWithIceAtThePoles) {
  const Bytes& m = file("glimbo.map");
  ASSERT_GE(m.size(), size_t(65536));
  std::map<int, int> ramps;
  for (uint8_t v : m) {
    ASSERT_LT(v, 32);
    ramps[v]++;
  }
  EXPECT_GE(ramps.size(), 8u);
  EXPECT_GT(ramps[30], 65536 / 5);  // seas
  EXPECT_LT(ramps[30], 65536 * 3 / 5);
  for (int x = 0; x < 256; x++) {
    for (int y : {0, 1, KD_GLOBE_ROWS - 2, KD_GLOBE_ROWS - 1}) {
      const int v = m[y * 256 + x];
      EXPECT_TRUE(v == 22 || v == 23) << x << "," << y;
    }
  }
}

TEST_F(PlanetData, ShadowMapIsLevelsZeroToSevenLitTowardsTheUpperLeft) {
  const Bytes& f = file("shadwmap.pcx");
  Bytes px(65536), pal(768);
  ASSERT_TRUE(decodePcx(f.data(), uint32_t(f.size()), px.data(), pal.data(), 65536));
  for (uint8_t v : px) ASSERT_LT(v, KD_SHADOW_LEVELS);
  EXPECT_EQ(px[0], 0);              // faces turned up and left, towards the sun
  EXPECT_EQ(px[65535], 7);          // faces turned down and right
  EXPECT_EQ(px[1 * 256 + 128] <= 3, true);  // level ground seen from above is in the light
  // Darker along the diagonal away from the sun, counted in 8 x 8 blocks.
  auto block = [&](int b) {
    int sum = 0;
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) sum += px[(8 * b + y) * 256 + 8 * b + x];
    return sum;
  };
  for (int b = 1; b < 32; b++) EXPECT_GE(block(b), block(b - 1)) << b;
}

TEST_F(PlanetData, InsertIsAFullScreenPicture) {
  const Bytes& f = file("here.pcx");
  Bytes px(64000), pal(768);
  ASSERT_TRUE(decodePcx(f.data(), uint32_t(f.size()), px.data(), pal.data(), 64000));
  EXPECT_EQ((f[8] | f[9] << 8), 319);
  EXPECT_EQ((f[10] | f[11] << 8), 199);
  std::set<int> used(px.begin(), px.end());
  EXPECT_GE(used.size(), 20u);
  for (int c : used) EXPECT_GT(pal[3 * c] + pal[3 * c + 1] + pal[3 * c + 2], 0) << c;  // nothing left black
}

// Frenk stands upright once the finale turns him 90 degrees about x, and fits on the screen
// 1000 units in front of the viewer.
TEST_F(PlanetData, FrenkStandsUpAndFitsTheScreen) {
  Object* frenk = objectLoadBinary("FRENK.BIN", 0, fib2_file_ops);
  objectSetAngles(frenk, 90, 0, 0);
  float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f, nearest = 1e9f;
  Vector headWorld{0, 0, 0};
  float headHeight = 1e9f;
  for (uint32_t i = 0; i < frenk->vertexCount; i++) {
    Vector w;
    matrixApply(&w, &frenk->matrix, &frenk->VertexList[i].position);
    top = std::min(top, w.y), bottom = std::max(bottom, w.y);
    left = std::min(left, w.x), right = std::max(right, w.x);
    nearest = std::min(nearest, w.z);
    if (w.y < headHeight) headHeight = w.y, headWorld = w;
  }
  EXPECT_GT(bottom - top, right - left);  // taller than wide: standing, not lying
  EXPECT_LT((bottom - top) * 500.0f / (1000.0f + nearest), 190.0f);
  EXPECT_LT((right - left) * 500.0f / (1000.0f + nearest), 300.0f);
  EXPECT_GT((bottom - top) * 500.0f / 1000.0f, 100.0f);  // big enough to be seen
  EXPECT_NEAR(headWorld.x, 0.0f, 60.0f);  // the antenna on top, over the middle
  freeObject(frenk);
}

// Every face of the round parts looks outwards, so the back-face test keeps the near side.
TEST_F(PlanetData, BallFacesLookOutwards) {
  for (const char* name : {"GLOBE.BIN", "SAUCER.BIN", "MINE.BIN"}) {
    Object* o = objectLoadBinary(name, 0, fib2_file_ops);
    int outward = 0;
    for (uint32_t i = 0; i < o->faceCount; i++) {
      const Face& f = o->FaceList[i];
      Vector c{0, 0, 0};
      for (int k = 0; k < 3; k++) vectorAdd(&c, &c, &o->VertexList[f.VertexIndex[k]].position);
      outward += vectorDot(&c, &f.normal) > 0;
    }
    EXPECT_EQ(outward, int(o->faceCount)) << name;
    freeObject(o);
  }
}

}  // namespace
