// The space battle's data as the older engine reads and plays it: each shot world holds what
// its shot uses, reaches its events, keeps moving to its last frame, frames its explosions and
// its laser, and flies its ships nose first; the alien meshes and the explosion picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/vector.h"
#include "engine/world.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "tests/kivdata/data_suite.h"
#include "tests/kivdata/memory_files.h"
#include "tools/kivdata/kd_a2battle.h"
#include "tools/kivdata/kd_a2palettes.h"

namespace {

// What the running order does with each shot world: world frames per update step, the
// frameIndex that ends it (0: only the world's last frame), the frames its events happen at,
// and the objects it names with the vertices it reads (at least this many).
struct Contract {
  const char* world;
  int framesPerUpdate;
  int cap;
  std::vector<int> events;
  std::vector<std::pair<int, uint32_t>> uses;
  std::vector<int> exploding;
};
const Contract contracts[] = {
    {"scene3.wld", 1, 125, {58}, {}, {}},
    {"scene4.wld", 2, 0, {52}, {{0, 1}, {1, 1}}, {0, 1}},
    {"scene5.wld", 2, 124, {}, {}, {}},
    {"scene6.wld", 2, 0, {}, {}, {}},
    {"scene7.wld", 2, 0, {72}, {{0, 1}, {2, 1}}, {0, 2}},
    {"scene8.wld", 2, 0, {306}, {{0, 1}}, {0}},
    {"scene95.wld", 1, 0, {}, {}, {}},
    {"scene91.wld", 1, 88, {80, 84}, {{0, 2}, {1, 123}}, {0}},
    {"scene10.wld", 1, 0, {72, 116}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, {1, 2, 3, 4}},
    {"scene11a.wld", 1, 0, {18, 82, 88}, {{0, 1}}, {0}},
    {"scene12.wld", 2, 106, {}, {{0, 0}, {1, 0}}, {}},
};

// The frames an update step hands to worldPlay, in order, and the frameIndex after each step.
struct Playing {
  std::vector<int> passed;
  std::vector<int> reached;
};
Playing play(const Contract& c, int endFrame) {
  Playing p;
  for (int frame = 0;;) {
    for (int k = 0; k < c.framesPerUpdate; ++k) p.passed.push_back(frame + k);
    frame += c.framesPerUpdate;
    p.reached.push_back(frame);
    if ((c.cap != 0 && frame >= c.cap) || frame >= endFrame - 1) break;
  }
  return p;
}

class A2Battle : public GeneratedDataSuite {
 protected:
  static World* load(const char* name) { return worldLoad(name, a2files::ops); }
};

TEST_F(A2Battle, TheBattleWorldsAreTheShotsInPlayingOrder) {
  std::vector<std::string> names;
  for (const Contract& c : contracts) names.push_back(c.world);
  EXPECT_EQ(kdBattleWorldNames(), names);
  for (const std::string& name : names) EXPECT_EQ(a2files::all().count(name), 1u) << name;
}

TEST_F(A2Battle, EveryWorldHoldsTheObjectsAndVerticesItsShotUses) {
  for (const Contract& c : contracts) {
    World* w = load(c.world);
    for (auto [object, vertices] : c.uses) {
      ASSERT_LT(object, w->objectCount) << c.world;
      EXPECT_GE(w->objects[object]->vertexCount, vertices) << c.world << " object " << object;
    }
    // The battle's worlds fit the loader and the main pipeline with room to spare.
    EXPECT_LE(w->objectCount, WORLD_CAPACITY) << c.world;
    uint32_t faces = 0;
    for (int i = 0; i < w->objectCount; ++i) faces += w->objects[i]->faceCount;
    EXPECT_LE(faces, 3500u) << c.world;
    freeWorld(w);
  }
}

TEST_F(A2Battle, CameraPathsStartAtFrameZeroAndEveryEventIsPlayed) {
  for (const Contract& c : contracts) {
    World* w = load(c.world);
    const Path& path = w->cameraPath;
    ASSERT_GE(path.count, 2) << c.world;
    EXPECT_EQ(path.keys[0].frame, 0) << c.world;
    for (int k = 0; k < path.count; ++k) {
      EXPECT_EQ(path.keys[k].valid, 1) << c.world << " key " << k;
      if (k > 0) {
        EXPECT_GT(path.keys[k].frame, path.keys[k - 1].frame) << c.world << " key " << k;
      }
    }
    const Playing p = play(c, w->endFrame);
    for (int event : c.events) {
      EXPECT_NE(std::find(p.reached.begin(), p.reached.end(), event), p.reached.end()) << c.world << " " << event;
    }
    // An explosion is seen for a while before the shot ends (the laser shot cuts soonest).
    for (int event : c.events) EXPECT_GE(p.reached.back() - event, 4) << c.world;
    // Shots that the running order caps still have the frames to reach the cap.
    if (c.cap != 0) {
      EXPECT_EQ(p.reached.back(), c.cap) << c.world;
    }
    freeWorld(w);
  }
}

// The pipeline draws a frame again from its cache when neither the camera nor any object has
// moved; the explosions change only vertices, so the camera must move on every frame a shot
// plays, or its debris would stand still.
TEST_F(A2Battle, TheCameraMovesOnEveryFrameAShotPlays) {
  for (const Contract& c : contracts) {
    World* w = load(c.world);
    const Playing p = play(c, w->endFrame);
    for (int frame : p.passed) {
      w->camera.changed = 0;
      worldPlay(frame, w);
      EXPECT_EQ(w->camera.changed, 1) << c.world << " frame " << frame;
    }
    freeWorld(w);
  }
}

// The frame's transform as the pipeline makes it, for the screen positions of the vertices.
class Viewed {
 public:
  explicit Viewed(World* w) : world(w), pipeline(allocPipeline(3500, kiv2Render)) {
    pipelineSetCamera(pipeline, &w->camera);
  }
  ~Viewed() { freePipeline(pipeline); }
  void transform() {
    pipelineReset(pipeline);
    for (int i = 0; i < world->objectCount; ++i) pipelineAddObject(world->objects[i], pipeline);
  }
  bool onScreen(int object, uint32_t vertex, int margin = 0) const {
    const Vertex& v = world->objects[object]->VertexList[vertex];
    return !v.rejected && v.screenX >= margin && v.screenX < 320 - margin && v.screenY >= margin &&
           v.screenY < 200 - margin;
  }

 private:
  World* world;
  Pipeline* pipeline;
};

// Plays the frames a shot hands to worldPlay before frameIndex reaches `event`.
void playUpTo(World* w, const Playing& p, int event) {
  for (int frame : p.passed) {
    if (frame >= event) break;
    worldPlay(frame, w);
  }
}

TEST_F(A2Battle, TheLaserJoinsTwoVerticesInViewFromItsFirstFrame) {
  World* w = load("scene91.wld");
  const Playing p = play(contracts[7], w->endFrame);
  Viewed view(w);
  for (int frame : p.passed) {
    worldPlay(frame, w);
    if (frame + 1 < 80) continue;
    view.transform();
    EXPECT_TRUE(view.onScreen(1, 122)) << "the cannon's muzzle at frame " << frame + 1;
    EXPECT_TRUE(view.onScreen(0, 1)) << "the target's nose at frame " << frame + 1;
  }
  freeWorld(w);
}

TEST_F(A2Battle, ExplosionsOpenWhereTheExplodingShipIsSeen) {
  for (const Contract& c : contracts) {
    if (c.exploding.empty()) continue;
    for (int object : c.exploding) {
      World* w = load(c.world);
      const Playing p = play(c, w->endFrame);
      // Its explosion: the first of the shot's events at or after which it is drawn as dots.
      int event = c.events.back();
      if (c.world == std::string("scene10.wld")) event = (object == 2 || object == 3) ? 72 : 116;
      playUpTo(w, p, event);
      Viewed view(w);
      view.transform();
      const uint32_t middle = w->objects[object]->vertexCount / 2;
      EXPECT_TRUE(view.onScreen(object, middle, 20)) << c.world << " object " << object;
      freeWorld(w);
    }
  }
}

const KdMeshAxes& axesOf(const std::string& mesh) {
  if (mesh == "SHIP2.BIN") return KD_SHIP2_AXES;
  if (mesh == "SKIFF.BIN") return KD_SKIFF_AXES;
  return KD_ALIEN_AXES;
}

Vector noseOf(const Object* o, const KdMeshAxes& axes) {
  const Vector n{float(axes.nose.x), float(axes.nose.y), float(axes.nose.z)};
  Vector w;
  matrixApply(&w, &o->matrix, &n);
  return w;
}

float degreesBetween(Vector a, Vector b) {
  const float la = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z), lb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
  if (la == 0 || lb == 0) return 0;
  const float c = (a.x * b.x + a.y * b.y + a.z * b.z) / (la * lb);
  return std::acos(std::clamp(c, -1.0f, 1.0f)) * 57.29578f;
}

// Every ship points where it flies and turns smoothly from frame to frame, so the key angles
// (which the engine eases one by one) never spin it the long way round. Debris is let be.
TEST_F(A2Battle, ShipsFlyNoseFirstAndTurnSmoothly) {
  for (const Contract& c : contracts) {
    const KdWorld design = kdBattleWorld(c.world);
    World* w = load(c.world);
    const Playing p = play(c, w->endFrame);
    std::vector<Vector> lastNose(size_t(w->objectCount)), lastAt(size_t(w->objectCount));
    for (size_t i = 0; i < p.passed.size(); ++i) {
      const int frame = p.passed[i];
      worldPlay(frame, w);
      for (int o = 0; o < w->objectCount; ++o) {
        const std::string& mesh = design.objects[size_t(o)].mesh;
        if (mesh == "PLANET.BIN" || mesh == "CLOUDS.BIN") continue;
        const bool debris = std::find(c.exploding.begin(), c.exploding.end(), o) != c.exploding.end() &&
                            frame + 1 >= c.events.front();
        const Vector nose = noseOf(w->objects[o], axesOf(mesh));
        const Vector at = w->objects[o]->position;
        if (i > 0 && !debris && frame > 0) {
          EXPECT_LE(degreesBetween(nose, lastNose[size_t(o)]), 8.0f) << c.world << " object " << o << " frame " << frame;
          const Vector moved{at.x - lastAt[size_t(o)].x, at.y - lastAt[size_t(o)].y, at.z - lastAt[size_t(o)].z};
          const float speed = std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z);
          if (speed > 4.0f && speed < 400.0f) {  // not standing, not entering from off stage
            EXPECT_LE(degreesBetween(nose, moved), 30.0f) << c.world << " object " << o << " frame " << frame;
          }
        }
        lastNose[size_t(o)] = nose;
        lastAt[size_t(o)] = at;
      }
    }
    freeWorld(w);
  }
}

TEST_F(A2Battle, MeshAnglesTurnEachAxisSetToItsHeading) {
  struct Case {
    KdPoint3 forward, up;
  };
  const Case cases[] = {{{0, 0, 1}, {0, -1, 0}},   {{0, 0, -1}, {0, -1, 0}},  {{100, 0, 1000}, {0, -1, 0}},
                        {{-100, 50, 1000}, {0, -1, 0}}, {{1000, 200, -300}, {1, -3, 0}}, {{0, -1, 0}, {0, 0, -1}},
                        {{-700, 300, 200}, {0, -1, 0}}};
  for (const KdMeshAxes* axes : {&KD_ALIEN_AXES, &KD_SHIP2_AXES, &KD_SKIFF_AXES}) {
    for (const Case& c : cases) {
      int ax, ay, az;
      kdMeshAngles(c.forward, c.up, *axes, nullptr, &ax, &ay, &az);
      for (int a : {ax, ay, az}) {
        EXPECT_GE(a, -180);
        EXPECT_LE(a, 180);
      }
      Object o{};
      objectSetAngles(&o, ax, ay, az);
      const Vector nose = noseOf(&o, *axes);
      const Vector t{float(axes->top.x), float(axes->top.y), float(axes->top.z)};
      Vector top;
      matrixApply(&top, &o.matrix, &t);
      const Vector f{float(c.forward.x), float(c.forward.y), float(c.forward.z)};
      const Vector u{float(c.up.x), float(c.up.y), float(c.up.z)};
      EXPECT_LE(degreesBetween(nose, f), 2.0f) << c.forward.x << " " << c.forward.y << " " << c.forward.z;
      // The top as near the wanted up as the nose allows: square to the nose, towards up.
      EXPECT_NEAR(degreesBetween(top, u), std::fabs(90.0f - degreesBetween(f, u)), 2.0f);
      // From a key nearby, the same turn is written the short way round.
      const KdKey previous{0, 0, 0, 0, ax + 350, ay, az - 355, 0};
      int bx, by, bz;
      kdMeshAngles(c.forward, c.up, *axes, &previous, &bx, &by, &bz);
      EXPECT_LE(std::abs(bx - previous.ax) + std::abs(by - previous.ay) + std::abs(bz - previous.az), 30);
    }
  }
}

// Parts of a solid are the groups of faces joined by shared vertices; each must be closed.
void expectClosed(const Object* o, const char* name) {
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
}

TEST_F(A2Battle, AlienMeshesAreClosedWithTheirNamedVerticesInPlace) {
  struct Case {
    const char* name;
    float length;  // nose to tail, about
  };
  for (const Case& c : {Case{"RAIDER.BIN", 175}, Case{"CARRIER.BIN", 1500}}) {
    Object* o = objectLoadBinary(c.name, 0, a2files::ops);
    expectClosed(o, c.name);
    float lo = 1e9f, hi = -1e9f, radius = 0;
    uint32_t foremost = 0;
    for (uint32_t v = 0; v < o->vertexCount; ++v) {
      const Vector& p = o->VertexList[v].position;
      lo = std::min(lo, p.z), hi = std::max(hi, p.z);
      radius = std::max(radius, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
      if (p.z > o->VertexList[foremost].position.z) foremost = v;
    }
    EXPECT_NEAR(hi - lo, c.length, c.length * 0.15f) << c.name;
    // The explosion's centre, the middle vertex, lies in the middle of the ship.
    const Vector& m = o->VertexList[o->vertexCount / 2].position;
    EXPECT_LT(std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z), radius * 0.4f) << c.name;
    if (c.name == std::string("RAIDER.BIN")) {
      EXPECT_EQ(foremost, uint32_t(KD_RAIDER_NOSE_VERTEX));  // the laser strikes the nose tip
    }
    // Lit by the light ramp, or read from the metal and plasma textures.
    for (uint32_t f = 0; f < o->faceCount; ++f) {
      const Face& face = o->FaceList[f];
      EXPECT_TRUE(face.shading == KD_A2_FLAT || face.shading == KD_A2_GOURAUD ||
                  (face.shading == KD_A2_TEXTURED && face.texture == KD_A2_METAL_SLOT) ||
                  (face.shading == KD_A2_ENVIRONMENT && face.texture == KD_A2_GREEN_SLOT))
          << c.name << " face " << f;
    }
    freeObject(o);
  }
}

TEST_F(A2Battle, ThePlanetAndItsCloudsAreTexturedSpheresOneInsideTheOther) {
  Object* planet = objectLoadBinary("PLANET.BIN", 0, a2files::ops);
  Object* clouds = objectLoadBinary("CLOUDS.BIN", 0, a2files::ops);
  // Seen from outside: every face looks away from the centre (the texture's seam and poles
  // keep vertices of their own, so the faces are not joined all round).
  for (const Object* o : {planet, clouds}) {
    for (uint32_t f = 0; f < o->faceCount; ++f) {
      const Face& face = o->FaceList[f];
      const Vector& p = o->VertexList[face.VertexIndex[0]].position;
      EXPECT_GT(face.normal.x * p.x + face.normal.y * p.y + face.normal.z * p.z, 0.0f) << "face " << f;
    }
  }
  // The same faces, the clouds a little further out: each cloud face stays in front of the
  // ground below it as the two turn together.
  ASSERT_EQ(planet->faceCount, clouds->faceCount);
  float low = 1e9f;
  for (uint32_t v = 0; v < planet->vertexCount; ++v) {
    const Vector& p = planet->VertexList[v].position;
    const Vector& q = clouds->VertexList[v].position;
    low = std::min(low, std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z) - std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
    EXPECT_EQ(planet->VertexList[v].u, clouds->VertexList[v].u);
    EXPECT_EQ(planet->VertexList[v].v, clouds->VertexList[v].v);
  }
  EXPECT_GT(low, 40.0f);
  int lo = 255, hi = 0;
  for (uint32_t v = 0; v < planet->vertexCount; ++v) {
    lo = std::min(lo, planet->VertexList[v].u), hi = std::max(hi, planet->VertexList[v].u);
    EXPECT_LE(planet->VertexList[v].v, 255);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 255);
  freeObject(planet);
  freeObject(clouds);
}

TEST_F(A2Battle, TheExplosionPictureShowsFireWhereverARingOpens) {
  const a2files::Bytes& e = a2files::file("expl.raw");
  ASSERT_EQ(e.size(), 64000u);
  // Every 40 x 40 block is mostly the brighter half of the fire colours.
  for (int by = 0; by < 200; by += 40)
    for (int bx = 0; bx < 320; bx += 40) {
      int bright = 0;
      for (int y = by; y < by + 40; ++y)
        for (int x = bx; x < bx + 40; ++x) bright += e[size_t(y * 320 + x)] >= KD_A2_FIRE.first + KD_A2_FIRE.count / 2;
      EXPECT_GT(bright, 40 * 40 / 2) << bx << "," << by;
    }
}

}  // namespace
