// Act two's credits scenes as data: the landscape and its sphere as the landscape credits read
// them, and the credits world's loop, meshes and looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <strings.h>
#include <tuple>
#include <vector>

#include "engine/object.h"
#include "engine/vector.h"
#include "engine/world.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "tests/kivdata/data_suite.h"
#include "tests/kivdata/memory_files.h"
#include "tools/kivdata/kd_a2credits.h"
#include "tools/kivdata/kd_a2textures.h"

namespace {

class A2Credits : public GeneratedDataSuite {
 protected:
  static Object* load(const char* name) { return objectLoadBinary(name, 0, a2files::ops); }
};

float length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Closed and wound one way, by the places of the corners (seams and poles repeat a place with
// other texture coordinates): every edge is run once each way. Returns the volume that the
// engine's face normals enclose, positive when they all look out of the solid.
float closedVolume(const Object* o, const std::string& name) {
  using Place = std::tuple<float, float, float>;
  auto place = [&](int32_t i) {
    const Vector& p = o->VertexList[i].position;
    return Place{p.x, p.y, p.z};
  };
  std::map<std::pair<Place, Place>, int> edges;
  float volume = 0;
  for (uint32_t f = 0; f < o->faceCount; ++f) {
    const Face& face = o->FaceList[f];
    EXPECT_EQ(face.indexCount, 3) << name;
    for (int k = 0; k < 3; ++k) edges[{place(face.VertexIndex[k]), place(face.VertexIndex[(k + 1) % 3])}]++;
    const Vector& a = o->VertexList[face.VertexIndex[0]].position;
    const Vector& b = o->VertexList[face.VertexIndex[1]].position;
    const Vector& c = o->VertexList[face.VertexIndex[2]].position;
    const Vector e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
    const Vector cross{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const float area = length(cross) / 2;
    const Vector mid{(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    volume += area * (mid.x * face.normal.x + mid.y * face.normal.y + mid.z * face.normal.z) / 3;
  }
  int open = 0, doubled = 0;
  for (const auto& [edge, count] : edges) {
    doubled += count != 1;
    open += edges.count({edge.second, edge.first}) != 1;
  }
  EXPECT_EQ(open, 0) << name;
  EXPECT_EQ(doubled, 0) << name;
  return volume;
}

TEST_F(A2Credits, TheLandscapeIsOneMemberUnderBothItsNames) {
  int found = 0;
  for (const auto& [name, bytes] : a2files::all()) found += strcasecmp(name.c_str(), "glimbo.bin") == 0;
  EXPECT_EQ(found, 1);
  EXPECT_EQ(a2files::all().count("GLIMBO.BIN"), 1u);
}

TEST_F(A2Credits, TheLandscapeAndTheSphereAreClosedSolidsThatFitTheEndingPipeline) {
  Object* landscape = load("GLIMBO.BIN");
  Object* sphere = load("SPHERE.BIN");
  EXPECT_GT(closedVolume(landscape, "GLIMBO.BIN"), 0.0f);
  EXPECT_GT(closedVolume(sphere, "SPHERE.BIN"), 0.0f);
  // Both turn 1000 units in front of a camera whose near limit is 0.
  float radius = 0;
  for (uint32_t i = 0; i < landscape->vertexCount; ++i) radius = std::max(radius, length(landscape->VertexList[i].position));
  EXPECT_LT(radius, 900.0f);
  EXPECT_LE(landscape->faceCount + sphere->faceCount, uint32_t(KD_ENDING_FACES));
  // The x wave's table needs n = |minX| + maxX of at least 3.
  int32_t minX = 100000, maxX = -100000;
  for (uint32_t i = 0; i < landscape->vertexCount; ++i) {
    minX = std::min(minX, truncToInt(landscape->VertexList[i].position.x));
    maxX = std::max(maxX, truncToInt(landscape->VertexList[i].position.x));
  }
  EXPECT_GE(std::abs(minX) + maxX, 3);
  EXPECT_LE(std::abs(minX) + maxX, 65536);
  freeObject(landscape);
  freeObject(sphere);
}

// Both meshes are centred on their vertex mean and placed at one point: the landscape's mean
// lies above its valley floor, so the sphere floats in the valley, clear of it, the mountains
// round it rising higher.
TEST_F(A2Credits, TheSphereFloatsOverTheValleyFloor) {
  Object* landscape = load("GLIMBO.BIN");
  Object* sphere = load("SPHERE.BIN");
  float r = 0;
  for (uint32_t i = 0; i < sphere->vertexCount; ++i) r = std::max(r, length(sphere->VertexList[i].position));
  EXPECT_NEAR(r, float(KD_SPHERE_RADIUS), 4.0f);
  float highest = -1e9f;
  int underneath = 0;
  for (uint32_t i = 0; i < landscape->vertexCount; ++i) {
    const Vector& p = landscape->VertexList[i].position;
    EXPECT_GT(length(p), r + 10) << i;  // no vertex inside the sphere
    // Up is +y in the file. Right under the sphere lies the floor, below its lowest point.
    if (std::hypot(p.x, p.z) < r && p.y > 0) {
      ADD_FAILURE() << "vertex " << i << " above the sphere's middle, under it";
    }
    if (std::hypot(p.x, p.z) < r && p.y < -r) ++underneath;
    highest = std::max(highest, p.y);
  }
  EXPECT_GT(underneath, 0);
  EXPECT_GT(highest, r);  // the crest round the valley stands higher than the sphere's top
  freeObject(landscape);
  freeObject(sphere);
}

TEST_F(A2Credits, TexturesSpanTheirPictures) {
  for (const char* name : {"GLIMBO.BIN", "SPHERE.BIN"}) {
    Object* o = load(name);
    int lowU = 256, highU = -1, lowV = 256, highV = -1;
    for (uint32_t i = 0; i < o->vertexCount; ++i) {
      const Vertex& v = o->VertexList[i];
      ASSERT_TRUE(v.u >= 0 && v.u <= 255 && v.v >= 0 && v.v <= 255) << name << " " << i;
      lowU = std::min(lowU, v.u), highU = std::max(highU, v.u);
      lowV = std::min(lowV, v.v), highV = std::max(highV, v.v);
    }
    EXPECT_LE(lowU, 8) << name;
    EXPECT_GE(highU, 247) << name;
    EXPECT_LE(lowV, 8) << name;
    EXPECT_GE(highV, 247) << name;
    freeObject(o);
  }
  // The sphere's v runs from the top pole (0) to the bottom one (255), as the planet texture's
  // ice caps lie in its first and last rows.
  Object* sphere = load("SPHERE.BIN");
  for (uint32_t i = 0; i < sphere->vertexCount; ++i) {
    const Vertex& v = sphere->VertexList[i];
    if (v.position.y <= -KD_SPHERE_RADIUS + 1) {
      EXPECT_EQ(v.v, 0) << i;
    }
    if (v.position.y >= KD_SPHERE_RADIUS - 1) {
      EXPECT_EQ(v.v, 255) << i;
    }
  }
  freeObject(sphere);
}

// The credits world as its file holds it.
struct WldKey {
  int32_t frame, valid, angles[3], position[3];
};
struct WldObject {
  std::string mesh;
  std::vector<WldKey> keys;
};
struct Wld {
  int32_t endFrame;
  std::vector<WldKey> camera;
  std::vector<WldObject> objects;
};

Wld parseWld(const a2files::Bytes& b) {
  size_t at = 0;
  auto next = [&]() {
    EXPECT_LE(at + 4, b.size());
    if (at + 4 > b.size()) return 0;
    const int32_t v = int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
    at += 4;
    return v;
  };
  auto key = [&]() {
    WldKey k{};
    k.frame = next(), k.valid = next();
    for (int32_t& a : k.angles) a = next();
    for (int32_t& p : k.position) p = next();
    return k;
  };
  Wld w;
  const int32_t objects = next(), cameraKeys = next();
  w.endFrame = next();
  for (int32_t i = 0; i < cameraKeys; ++i) w.camera.push_back(key());
  for (int32_t i = 0; i < objects && at + 12 <= b.size(); ++i) {
    WldObject o;
    o.mesh.assign(reinterpret_cast<const char*>(&b[at]), strnlen(reinterpret_cast<const char*>(&b[at]), 12));
    at += 12;
    const int32_t keys = next();
    for (int32_t k = 0; k < keys; ++k) o.keys.push_back(key());
    at += 24;  // the resting angles and position
    w.objects.push_back(o);
  }
  EXPECT_EQ(at, b.size());
  return w;
}

// A path that plays from frame 0 through every key to endFrame - 1 and ends where it began, so
// that the scene's restart at endFrame joins the loop without a jump.
void expectLoop(const std::vector<WldKey>& keys, int32_t endFrame, const std::string& what) {
  ASSERT_GE(keys.size(), 2u) << what;
  EXPECT_EQ(keys.front().frame, 0) << what;
  EXPECT_EQ(keys.back().frame, endFrame - 1) << what;
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].valid, 1) << what;
    if (i > 0) {
      EXPECT_GT(keys[i].frame, keys[i - 1].frame) << what;
    }
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(keys.front().position[k], keys.back().position[k]) << what;
    EXPECT_EQ(((keys.front().angles[k] - keys.back().angles[k]) % 360 + 360) % 360, 0) << what;
  }
}

TEST_F(A2Credits, TheCreditsWorldLoopsWithinTheLines) {
  const Wld w = parseWld(a2files::file("credits.wld"));
  ASSERT_GE(w.objects.size(), 4u);
  EXPECT_EQ(w.endFrame, KD_CREDITS_END_FRAME);
  EXPECT_LT(w.endFrame, 66 * 4);  // the animation starts over while the lines still run
  expectLoop(w.camera, w.endFrame, "camera");
  for (size_t i = 0; i < w.objects.size(); ++i) {
    EXPECT_EQ(a2files::all().count(w.objects[i].mesh), 1u) << w.objects[i].mesh;
    expectLoop(w.objects[i].keys, w.endFrame, "object " + std::to_string(i));
  }
  // The camera looks at the globe from outside it, within a quarter turn of +z.
  for (const WldKey& k : w.camera) {
    const float d = std::sqrt(float(k.position[0]) * float(k.position[0]) + float(k.position[1]) * float(k.position[1]) +
                              float(k.position[2]) * float(k.position[2]));
    EXPECT_GT(d, float(KD_CREDITS_GLOBE_RADIUS) + 1000);
    EXPECT_LT(k.position[2], 0);
    for (int32_t a : k.angles) EXPECT_LT(std::abs(a), 90);
  }
}

TEST_F(A2Credits, TheCreditsWorldsMeshesSuitTheirLooks) {
  const Wld w = parseWld(a2files::file("credits.wld"));
  ASSERT_GE(w.objects.size(), 4u);
  uint32_t faces = 0;
  std::vector<Object*> meshes;
  for (const WldObject& o : w.objects) {
    meshes.push_back(load(o.mesh.c_str()));
    faces += meshes.back()->faceCount;
  }
  EXPECT_LE(faces, uint32_t(KD_ENDING_FACES));
  // Object 0, the ship, gouraud-shaded in the space palette's lighting ramp; the moons (1, 3)
  // textured, so the land texture's texels 2..13 show as the palette's grey ramp; the globe (2)
  // the light-mapped type the scene gives it.
  const int32_t shading[] = {3, 5, 9, 5};
  for (int i = 0; i < 4; ++i) {
    for (uint32_t f = 0; f < meshes[size_t(i)]->faceCount; ++f)
      ASSERT_EQ(meshes[size_t(i)]->FaceList[f].shading, shading[i]) << w.objects[size_t(i)].mesh;
  }
  // The globe's corners keep to a patch of the land texture of few levels near 10: a deep blue
  // under the white text, its light map showing.
  const Object* globe = meshes[2];
  int lowU = 255, highU = 0, lowV = 255, highV = 0;
  for (uint32_t i = 0; i < globe->vertexCount; ++i) {
    lowU = std::min(lowU, globe->VertexList[i].u), highU = std::max(highU, globe->VertexList[i].u);
    lowV = std::min(lowV, globe->VertexList[i].v), highV = std::max(highV, globe->VertexList[i].v);
  }
  EXPECT_LE(highU - lowU, KD_CREDITS_GLOBE_PATCH);
  EXPECT_LE(highV - lowV, KD_CREDITS_GLOBE_PATCH);
  const std::vector<uint8_t> land = kdLandTexture();
  int low = 255, high = 0, sum = 0;
  for (int v = lowV; v <= highV; ++v)
    for (int u = lowU; u <= highU; ++u) {
      const int t = land[v * 256 + u];
      low = std::min(low, t), high = std::max(high, t), sum += t;
    }
  EXPECT_LE(high - low, 7);  // of the texture's 12 levels
  const int mean = sum / ((highU - lowU + 1) * (highV - lowV + 1));
  EXPECT_GE(mean, 9);
  EXPECT_LE(mean, 11);
  for (Object* m : meshes) {
    EXPECT_GT(closedVolume(m, "credits mesh"), 0.0f);
    freeObject(m);
  }
}

TEST_F(A2Credits, TheCreditsWorldLoadsThroughTheEnginesReader) {
  World* world = worldLoad("credits.wld", a2files::ops);
  EXPECT_EQ(world->objectCount, 4);
  EXPECT_EQ(world->endFrame, KD_CREDITS_END_FRAME);
  EXPECT_GE(world->cameraPath.count, 2);
  for (int32_t i = 0; i < world->objectCount; ++i) EXPECT_GE(world->objects[i]->path->count, 2);
  freeWorld(world);
}

}  // namespace
