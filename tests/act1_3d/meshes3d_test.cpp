// The generated 3D data: every mesh a closed solid wound outwards that the engine loads, the
// lettering's pieces meeting edge to edge, and camera keys that aim where they are told.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "engine/camera.h"
#include "engine/object.h"
#include "tests/act1_3d/scene_fixture.h"
#include "tools/kivdata/kd_flights.h"
#include "tools/kivdata/kd_letters.h"
#include "tools/kivdata/kd_mesh.h"
#include "tools/kivdata/kd_scenes3d.h"

namespace {

struct Meshes : SceneData {};

using Edge = std::tuple<float, float, float, float, float, float>;

TEST_F(Meshes, EveryMeshIsAClosedSolidWoundOutwards) {
  int meshes = 0;
  for (const auto& [name, bytes] : files()) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".ZOB") != 0) continue;
    SCOPED_TRACE(name);
    meshes++;
    Object* o = objectLoad(name.c_str());
    ASSERT_GT(o->faceCount, 0u);
    // Every edge, taken between vertex positions, is run once each way by the faces: no holes,
    // no flaps, no T-junctions. The volume through the engine's face order is positive.
    std::map<Edge, int> edges;
    double volume = 0;
    for (uint32_t f = 0; f < o->faceCount; f++) {
      const Face& face = o->FaceList[f];
      ASSERT_EQ(face.indexCount, 3);
      const Vector* p[3];
      for (int k = 0; k < 3; k++) p[k] = &face.corner[k]->position;
      for (int k = 0; k < 3; k++) {
        const Vector &a = *p[k], &b = *p[(k + 1) % 3];
        edges[{a.x, a.y, a.z, b.x, b.y, b.z}]++;
      }
      // The engine's normal is (c - a) x (b - a): outwards is where that points.
      const Vector &a = *p[0], &b = *p[1], &c = *p[2];
      volume += double(a.x) * (double(c.y) * b.z - double(c.z) * b.y) +
                double(a.y) * (double(c.z) * b.x - double(c.x) * b.z) +
                double(a.z) * (double(c.x) * b.y - double(c.y) * b.x);
    }
    for (const auto& [e, n] : edges) {
      const auto& [ax, ay, az, bx, by, bz] = e;
      auto back = edges.find({bx, by, bz, ax, ay, az});
      ASSERT_EQ(n, 1) << "edge (" << ax << "," << ay << "," << az << ")-(" << bx << "," << by << "," << bz << ")";
      ASSERT_TRUE(back != edges.end() && back->second == 1)
          << "open edge (" << ax << "," << ay << "," << az << ")-(" << bx << "," << by << "," << bz << ")";
    }
    EXPECT_GT(volume, 0.0);
    // No face is degenerate: each has a unit normal.
    for (uint32_t f = 0; f < o->faceCount; f++)
      EXPECT_NEAR(vectorLength(&o->FaceList[f].normal), 1.0f, 1e-3f) << "face " << f;
    freeObject(o);
  }
  EXPECT_EQ(meshes, 17);
}

TEST(Lettering, PiecesAreConvexAndCounterClockwise) {
  for (char ch : std::string("ACHIMOPRSTW?")) {
    std::vector<KdPiece> pieces;
    int width = 0;
    ASSERT_TRUE(kdLetterPieces(ch, &pieces, &width)) << ch;
    EXPECT_GT(width, 0);
    for (const KdPiece& p : pieces)
      for (size_t i = 0; i < p.size(); i++) {
        const KdPoint &a = p[i], &b = p[(i + 1) % p.size()], &c = p[(i + 2) % p.size()];
        const long cross = long(b.x - a.x) * (c.y - b.y) - long(b.y - a.y) * (c.x - b.x);
        ASSERT_GT(cross, 0) << ch << " turns the wrong way at (" << b.x << "," << b.y << ")";
        ASSERT_GE(b.y, -1) << ch;
        ASSERT_LE(b.y, KD_LETTER_HEIGHT + 1) << ch;
      }
  }
  std::vector<KdPiece> none;
  int w = 0;
  EXPECT_FALSE(kdLetterPieces('z', &none, &w));
}

// Camera-space position of a world point.
Vector seen(const Camera& c, float x, float y, float z) {
  Vector p{x, y, z}, rel, view;
  vectorSub(&rel, &p, &c.position);
  matrixApply(&view, &c.matrix, &rel);
  return view;
}

TEST(CameraKeys, AimAtTheirTargetWithTheHorizonLevel) {
  initTrigTables();
  const int cases[][6] = {{0, 0, -3000, 0, 0, 0},        {-1900, 350, -1500, -500, 0, 0},
                          {1800, -700, -2100, 500, 0, 0}, {700, 320, -1100, 0, -50, 0},
                          {800, 800, -1500, 250, 0, 0},   {-1100, 150, -1500, -300, 0, 400}};
  for (const auto& k : cases) {
    const KdKey key = kdCameraKey(7, k[0], k[1], k[2], k[3], k[4], k[5], KD_CUT);
    EXPECT_EQ(key.frame, 7);
    EXPECT_EQ(key.flags, KD_CUT);
    Camera c;
    cameraInit(&c);
    cameraSetPosition(&c, key.x, key.y, key.z);
    cameraSetAngles(&c, key.ax, key.ay, key.az);
    const Vector t = seen(c, float(k[3]), float(k[4]), float(k[5]));
    // The target lies ahead, within a degree and a half of the view's centre.
    ASSERT_GT(t.z, 0.0f);
    EXPECT_LT(std::abs(t.x / t.z), 0.026f) << k[0] << "," << k[1] << "," << k[2];
    EXPECT_LT(std::abs(t.y / t.z), 0.026f) << k[0] << "," << k[1] << "," << k[2];
    // Level: the view's x axis is horizontal in the world (within two degrees).
    EXPECT_LT(std::abs(c.matrix.row[0].y), 0.035f) << k[0] << "," << k[1] << "," << k[2];
  }
}

TEST(Flights, KeysRunInFrameOrderAndEveryTrackStartsAtTheFirstFrame) {
  for (const char* name : {"KIV1/LOGO3.ZAN", "KIV1/WHAT.ZAN", "WHO.ZAN", "BEER.ZAN", "BEER2.ZAN"}) {
    SCOPED_TRACE(name);
    const KdAnimation a = kdSceneFlight(name);
    ASSERT_FALSE(a.objects.empty());
    ASSERT_FALSE(a.cameras.empty());
    for (const auto* list : {&a.objects, &a.cameras})
      for (const KdTrack& t : *list)
        for (size_t i = 1; i < t.keys.size(); i++) ASSERT_LT(t.keys[i - 1].frame, t.keys[i].frame);
    for (const KdTrack& t : a.objects) EXPECT_EQ(t.keys.front().frame, 0) << t.mesh;
    EXPECT_EQ(a.cameras.front().keys.front().frame, 0);
    EXPECT_EQ(a.cameras.front().keys.front().flags, KD_CUT);
  }
  EXPECT_TRUE(kdSceneFlight("NONE.ZAN").objects.empty());
}

TEST(TextureSheet, IsInTheRampPaletteWithEveryBandDrawn) {
  const std::vector<uint8_t> t = kdKoffMap();
  ASSERT_EQ(t.size(), 65536u);
  // Each band of rows uses colours of its own ramps.
  const struct {
    int first, rows;
    std::vector<int> ramps;
  } bands[] = {{0, LABEL_ROWS, {0, 10, 13, 14, 20, 29, 31}}, {CHROME_ROW, CHROME_ROWS, {0, 4, 20}},
               {METAL_ROW, METAL_ROWS, {0, 27}},             {AMBER_ROW, AMBER_ROWS, {0, 21}},
               {CAN_ROW, CAN_ROWS, {2, 10, 20, 31}}};
  // The bands fill the sheet, one after another.
  EXPECT_EQ(LABEL_ROWS, CHROME_ROW);
  EXPECT_EQ(CHROME_ROW + CHROME_ROWS, METAL_ROW);
  EXPECT_EQ(METAL_ROW + METAL_ROWS, AMBER_ROW);
  EXPECT_EQ(AMBER_ROW + AMBER_ROWS, CAN_ROW);
  EXPECT_EQ(CAN_ROW + CAN_ROWS, 256);
  for (const auto& b : bands)
    for (int v = b.first; v < b.first + b.rows; v++)
      for (int u = 0; u < 256; u++) {
        const int ramp = t[v * 256 + u] / 8;
        ASSERT_NE(std::find(b.ramps.begin(), b.ramps.end(), ramp), b.ramps.end()) << "texel " << u << "," << v;
      }
}

}  // namespace
