// Act two's ship meshes as the older engine reads them: closed parts wound outwards, shading
// types that suit the scene palettes, axes and sizes the hyperspace and afterimage scenes need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
#include <utility>

#include "engine/object.h"
#include "engine/vector.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "tests/kivdata/data_suite.h"
#include "tests/kivdata/memory_files.h"
#include "tools/kivdata/kd_a2ships.h"

namespace {

class A2Ships : public GeneratedDataSuite {
 protected:
  static Object* load(const char* name) { return objectLoadBinary(name, 0, a2files::ops); }
};

constexpr const char* ships[] = {"SHIP2.BIN", "SKIFF.BIN"};
// Every mesh made of convex parts: the ships and the headquarters station.
constexpr const char* solids[] = {"SHIP2.BIN", "SKIFF.BIN", "HQBASE.BIN"};

// Parts are the groups of faces linked by shared vertices.
std::vector<int> partOfFace(const Object* o) {
  std::vector<int> parent(o->vertexCount);
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  };
  for (uint32_t f = 0; f < o->faceCount; ++f)
    for (int k = 1; k < 3; ++k) parent[root(o->FaceList[f].VertexIndex[k])] = root(o->FaceList[f].VertexIndex[0]);
  std::vector<int> part(o->faceCount);
  for (uint32_t f = 0; f < o->faceCount; ++f) part[f] = root(o->FaceList[f].VertexIndex[0]);
  return part;
}

TEST_F(A2Ships, EveryPartIsClosedAndEveryFaceLooksOutOfIt) {
  for (const char* name : solids) {
    Object* o = load(name);
    ASSERT_GT(o->faceCount, 100u) << name;
    // Closed and consistently wound: every edge is run once each way.
    std::map<std::pair<int, int>, int> edges;
    for (uint32_t f = 0; f < o->faceCount; ++f) {
      const Face& face = o->FaceList[f];
      ASSERT_EQ(face.indexCount, 3) << name;
      for (int k = 0; k < 3; ++k) edges[{face.VertexIndex[k], face.VertexIndex[(k + 1) % 3]}]++;
    }
    for (const auto& [edge, count] : edges) {
      EXPECT_EQ(count, 1) << name << " edge " << edge.first << "-" << edge.second;
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << name << " open edge " << edge.first << "-" << edge.second;
    }
    // The parts are convex: the normal the engine computed for a face points away from the
    // middle of its part, so only its outside is drawn under back-face culling.
    const std::vector<int> part = partOfFace(o);
    std::map<int, Vector> middle;
    std::map<int, int> corners;
    for (uint32_t f = 0; f < o->faceCount; ++f)
      for (int k = 0; k < 3; ++k) {
        const Vector& p = o->VertexList[o->FaceList[f].VertexIndex[k]].position;
        Vector& m = middle[part[f]];
        m.x += p.x, m.y += p.y, m.z += p.z;
        corners[part[f]]++;
      }
    EXPECT_GE(middle.size(), 6u) << name;
    for (uint32_t f = 0; f < o->faceCount; ++f) {
      const Face& face = o->FaceList[f];
      Vector centre{0, 0, 0};
      for (int k = 0; k < 3; ++k) {
        const Vector& p = o->VertexList[face.VertexIndex[k]].position;
        centre.x += p.x / 3, centre.y += p.y / 3, centre.z += p.z / 3;
      }
      const Vector& m = middle[part[f]];
      const float n = float(corners[part[f]]);
      const Vector out{centre.x - m.x / n, centre.y - m.y / n, centre.z - m.z / n};
      EXPECT_GT(face.normal.x * out.x + face.normal.y * out.y + face.normal.z * out.z, 0.0f) << name << " face " << f;
    }
    freeObject(o);
  }
}

TEST_F(A2Ships, FacesUseShadingTypesTheScenePalettesLight) {
  for (const char* name : ships) {
    Object* o = load(name);
    std::map<int, int> types;
    for (uint32_t f = 0; f < o->faceCount; ++f) {
      const Face& face = o->FaceList[f];
      types[face.shading]++;
      // Lit by the light ramp (flat, gouraud) or read from a slot whose texels lie in the
      // space palette's texture colours (metal plates, the sky for glass, plasma for engines).
      EXPECT_TRUE(face.shading == KD_A2_FLAT || face.shading == KD_A2_GOURAUD || face.shading == KD_A2_TEXTURED ||
                  face.shading == KD_A2_ENVIRONMENT)
          << name << " face " << f << " type " << face.shading;
      EXPECT_TRUE(face.texture == KD_A2_METAL_SLOT || face.texture == KD_A2_GREEN_SLOT ||
                  face.texture == KD_A2_BLUE_SLOT)
          << name << " face " << f;
      if (face.shading == KD_A2_TEXTURED) {
        EXPECT_EQ(face.texture, KD_A2_METAL_SLOT) << name;
      }
    }
    for (uint32_t v = 0; v < o->vertexCount; ++v) {
      EXPECT_GE(o->VertexList[v].u, 0);
      EXPECT_LE(o->VertexList[v].u, 255);
      EXPECT_GE(o->VertexList[v].v, 0);
      EXPECT_LE(o->VertexList[v].v, 255);
    }
    // Plated faces lay the texture out over their surface, not one texel stretched.
    int lo = 255, hi = 0;
    for (uint32_t f = 0; f < o->faceCount; ++f) {
      if (o->FaceList[f].shading != KD_A2_TEXTURED) continue;
      for (int k = 0; k < 3; ++k) {
        const Vertex& v = o->VertexList[o->FaceList[f].VertexIndex[k]];
        lo = std::min({lo, v.u, v.v}), hi = std::max({hi, v.u, v.v});
      }
    }
    EXPECT_GE(hi - lo, 64) << name;
    EXPECT_GT(types[KD_A2_GOURAUD], 0) << name;  // the hull
    EXPECT_GT(types[KD_A2_ENVIRONMENT], 0) << name;  // glass and engines
    freeObject(o);
  }
}

// Where a vertex of the object lands in the world after objectSetAngles.
Vector turned(const Object* o, uint32_t v) {
  Vector w;
  matrixApply(&w, &o->matrix, &o->VertexList[v].position);
  return w;
}

TEST_F(A2Ships, HyperspaceAnglesFlyEachShipNoseFirstAtTheViewerTopUp) {
  struct Case {
    const char* name;
    int angles[3];
  };
  for (const Case& c : {Case{"SHIP2.BIN", {90, 270, 0}}, Case{"SKIFF.BIN", {90, 0, 0}}}) {
    Object* o = load(c.name);
    objectSetAngles(o, c.angles[0], c.angles[1], c.angles[2]);
    // The nose is the vertex nearest the viewer (least world z); the top of the fin or
    // antenna the highest (least world y, as y runs down the screen).
    uint32_t nose = 0, top = 0;
    float widest = 0, longest = 0;
    for (uint32_t v = 0; v < o->vertexCount; ++v) {
      const Vector w = turned(o, v);
      if (w.z < turned(o, nose).z) nose = v;
      if (w.y < turned(o, top).y) top = v;
      widest = std::max(widest, std::fabs(w.x));
      longest = std::max(longest, std::fabs(w.z));
    }
    // A blunt nose has several foremost corners: their middle is on the middle line.
    Vector n{0, 0, 0};
    int foremost = 0;
    for (uint32_t v = 0; v < o->vertexCount; ++v) {
      const Vector w = turned(o, v);
      if (w.z > turned(o, nose).z + 1.0f) continue;
      n.x += w.x, n.y += w.y, foremost++;
    }
    n.x /= float(foremost);
    const Vector t = turned(o, top);
    EXPECT_LT(std::fabs(n.x), 2.0f) << c.name;  // on the middle line
    EXPECT_LT(std::fabs(t.x), 4.0f) << c.name;
    EXPECT_LT(t.y, -20.0f) << c.name;
    EXPECT_GT(longest, widest * 0.6f) << c.name;  // a ship seen head-on: longer than it is wide
    freeObject(o);
  }
}

TEST_F(A2Ships, TheAfterimageShipStaysOnScreenThroughItsTurn) {
  // The afterimage turns SHIP2 at (90 + k, 180, 45) for k up to 100, 574 units in front of
  // the camera, and projects it at 500 units per unit of depth about the screen centre.
  Object* o = load("SHIP2.BIN");
  float radius = 0, lo = 1e9f, hi = -1e9f;
  for (uint32_t v = 0; v < o->vertexCount; ++v) {
    const Vector& p = o->VertexList[v].position;
    radius = std::max(radius, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    lo = std::min(lo, p.x), hi = std::max(hi, p.x);
  }
  EXPECT_LT(radius, float(KD_SHIP_MAX_RADIUS));
  EXPECT_LE(hi - lo, float(KD_SHIP_MAX_LENGTH));
  for (int k = 0; k <= 100; ++k) {
    objectSetAngles(o, 90 + k, 180, 45);
    for (uint32_t v = 0; v < o->vertexCount; ++v) {
      const Vector w = turned(o, v);
      const float z = 574.0f + w.z;
      ASSERT_GT(z, 0.0f);
      const float sx = w.x / z * 500 + 160, sy = w.y / z * 500 + 100;
      EXPECT_TRUE(sx >= 0 && sx < 320 && sy >= 0 && sy < 200) << "turn " << k << " vertex " << v << " at " << sx
                                                               << ", " << sy;
    }
  }
  freeObject(o);
}

TEST_F(A2Ships, SkiffIsTheSmallerShip) {
  Object* ship = load("SHIP2.BIN");
  Object* skiff = load("SKIFF.BIN");
  auto extent = [](const Object* o) {
    float r = 0;
    for (uint32_t v = 0; v < o->vertexCount; ++v) {
      const Vector& p = o->VertexList[v].position;
      r = std::max(r, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    }
    return r;
  };
  EXPECT_LT(extent(skiff), extent(ship) * 0.85f);
  freeObject(ship);
  freeObject(skiff);
}

TEST_F(A2Ships, Ship2sNamedVertexIsTheStarboardCannonsMuzzle) {
  Object* o = load("SHIP2.BIN");
  ASSERT_GT(o->vertexCount, uint32_t(KD_SHIP2_MUZZLE_VERTEX));
  // The muzzle is the foremost point (least x, as the nose points along -x) of the starboard
  // wing tip (y well out to +y).
  float span = 0;
  for (uint32_t v = 0; v < o->vertexCount; ++v) span = std::max(span, o->VertexList[v].position.y);
  const Vector& muzzle = o->VertexList[KD_SHIP2_MUZZLE_VERTEX].position;
  EXPECT_GT(muzzle.y, span * 0.9f);
  for (uint32_t v = 0; v < o->vertexCount; ++v) {
    const Vector& p = o->VertexList[v].position;
    if (v != uint32_t(KD_SHIP2_MUZZLE_VERTEX) && p.y > span * 0.8f) {
      EXPECT_GT(p.x, muzzle.x) << v;
    }
  }
  freeObject(o);
}

}  // namespace
