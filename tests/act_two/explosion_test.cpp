// Ship explosions: the rings' centre on the middle vertex, the vertex push, one ring step per
// frame, the limit radius, and the ring's points against the running order's own rule,
// clipped to the frame.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <vector>

#include "act_two/explosion.h"
#include "act_two/state.h"
#include "engine/object.h"
#include "kernel/sysmem.h"
#include "video/driver.h"

namespace {

constexpr int GUARD = 4096;  // bytes past the frame that nothing may touch

class Explosion : public testing::Test {
 protected:
  void SetUp() override {
    mem_set_manager(nullptr);
    init_mem();
    fillLineTables();
    fillWaveTables();
    frame.assign(FRAME_BYTES + GUARD, 0);
    picture.assign(FRAME_BYTES, 0);
    for (int i = 0; i < FRAME_BYTES; i++) picture[i] = static_cast<uint8_t>(1 + i % 251);
    savedBack = backBuffer;
    backBuffer = frame.data();
    act2.explosionPicture = picture.data();
    for (ExplosionRing& ring : explosionRing) ring = {0, 0, 0};
    lastExplosionFrame = 0;
  }
  void TearDown() override {
    backBuffer = savedBack;
    act2.explosionPicture = nullptr;
    for (ExplosionRing& ring : explosionRing) ring = {0, 0, 0};
    lastExplosionFrame = 0;
    reset_mem();
  }
  // An object of `vertices` vertices at screen positions (10 v, 20 v) and `faces` faces.
  static Object* makeObject(uint32_t vertices, uint32_t faces = 2) {
    Object* o = allocObject(vertices, faces, 0, kiv2Engine);
    for (uint32_t f = 0; f < faces; f++) allocfaceVertexIndexes(o, f, 3);
    for (uint32_t v = 0; v < vertices; v++) {
      o->VertexList[v].screenX = static_cast<int32_t>(10 * v);
      o->VertexList[v].screenY = static_cast<int32_t>(20 * v);
    }
    return o;
  }
  int drawn() const {
    int n = 0;
    for (int i = 0; i < FRAME_BYTES; i++) n += frame[i] != 0;
    return n;
  }
  bool guardClear() const {
    for (size_t i = FRAME_BYTES; i < frame.size(); i++) {
      if (frame[i] != 0) return false;
    }
    return true;
  }

  std::vector<uint8_t> frame, picture;
  uint8_t* savedBack = nullptr;
};

TEST_F(Explosion, RingsStartOnTheMiddleVertexAndTheShipTurnsToDots) {
  struct Case {
    uint32_t vertices;
    uint32_t middle;
  };
  for (const Case& c : {Case{7, 3}, Case{8, 4}, Case{1, 0}, Case{123, 61}}) {
    for (ExplosionRing& ring : explosionRing) ring = {-7, -7, 500};
    Object* o = makeObject(c.vertices);
    o->FaceList[0].shading = 2;
    o->FaceList[1].shading = 9;
    startExplosion(o);
    for (const ExplosionRing& ring : explosionRing) {
      EXPECT_EQ(ring.x, static_cast<int32_t>(10 * c.middle)) << c.vertices;
      EXPECT_EQ(ring.y, static_cast<int32_t>(20 * c.middle)) << c.vertices;
      EXPECT_EQ(ring.radius, 1) << c.vertices;
    }
    for (uint32_t f = 0; f < o->faceCount; f++) EXPECT_EQ(o->FaceList[f].shading, 11);
    freeObject(o);
  }
}

TEST_F(Explosion, AnObjectWithoutVerticesLeavesTheRingsWhereTheyWere) {
  for (ExplosionRing& ring : explosionRing) ring = {-7, 9, 500};
  Object* o = makeObject(0);
  startExplosion(o);
  for (const ExplosionRing& ring : explosionRing) {
    EXPECT_EQ(ring.x, -7);
    EXPECT_EQ(ring.y, 9);
    EXPECT_EQ(ring.radius, 500);
  }
  EXPECT_EQ(o->FaceList[0].shading, 11);
  freeObject(o);
}

TEST_F(Explosion, EveryCoordinateMovesAwayFromZeroAndZeroStays) {
  struct Case {
    float before, after;
  };
  const Case cases[] = {{-3, -8}, {0, 0}, {2.5f, 7.5f}, {-0.25f, -5.25f}, {5, 10}, {-1000, -1005}};
  Object* o = makeObject(static_cast<uint32_t>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); i++) {
    const float v = cases[i].before;
    o->VertexList[i].position = {v, -v, v * 2};
  }
  explodeStep(o, 5);
  for (size_t i = 0; i < std::size(cases); i++) {
    const Vector& p = o->VertexList[i].position;
    const float v = cases[i].before;
    EXPECT_FLOAT_EQ(p.x, cases[i].after) << v;
    EXPECT_FLOAT_EQ(p.y, v == 0 ? 0.0f : -cases[i].after) << v;
    EXPECT_FLOAT_EQ(p.z, v == 0 ? 0.0f : 2 * v + (v < 0 ? -5.0f : 5.0f)) << v;
  }
  freeObject(o);
}

TEST_F(Explosion, RingsGrowOnceAFrameHoweverManyShipsExplodeInIt) {
  Object* a = makeObject(3);
  Object* b = makeObject(5);
  startExplosion(a);
  startExplosion(b);
  // Frame 0 is the frame of the last step at program start: nothing grows.
  explodeStep(a, 0);
  EXPECT_EQ(explosionRing[0].radius, 1);
  struct Step {
    Object* object;
    int32_t frame;
    int32_t radii[EXPLOSION_RINGS];
  };
  const Step steps[] = {
      {a, 53, {17, 9, 5, 3}},  {b, 53, {17, 9, 5, 3}},  {a, 54, {33, 17, 9, 5}},
      {b, 54, {33, 17, 9, 5}}, {b, 56, {49, 25, 13, 7}}, {a, 55, {65, 33, 17, 9}},
  };
  for (const Step& s : steps) {
    explodeStep(s.object, s.frame);
    for (int i = 0; i < EXPLOSION_RINGS; i++) EXPECT_EQ(explosionRing[i].radius, s.radii[i]) << s.frame;
    EXPECT_EQ(lastExplosionFrame, s.frame);
  }
  // The vertices move on every call, frame or no frame.
  EXPECT_FLOAT_EQ(a->VertexList[0].position.x, 0.0f);
  freeObject(a);
  freeObject(b);
}

TEST_F(Explosion, ARingPastItsLimitIsNoLongerDrawnButGoesOnGrowing) {
  struct Case {
    int32_t radius;  // of ring 0 before the step; the others are far past the limit
    bool drawn;
  };
  for (const Case& c : {Case{740, true}, Case{751, true}, Case{752, false}, Case{5000, false}}) {
    std::fill(frame.begin(), frame.end(), 0);
    explosionRing[0] = {160, 100, c.radius};
    for (int i = 1; i < EXPLOSION_RINGS; i++) explosionRing[i] = {160, 100, RING_LIMIT + 100};
    Object* o = makeObject(1);
    explodeStep(o, 9 + c.radius);
    EXPECT_EQ(drawn() > 0, c.drawn) << c.radius;
    EXPECT_EQ(explosionRing[0].radius, c.radius + 16);
    EXPECT_EQ(explosionRing[3].radius, RING_LIMIT + 102);
    freeObject(o);
  }
}

// The ring of the running order, written out plainly: for each of 128 directions the wave
// point (first 64 directions only), the seven figures at the radius and six at the radius
// either side, each revealed where it falls on the frame.
std::vector<uint8_t> referenceRing(const ExplosionRing& ring, const std::vector<uint8_t>& picture) {
  std::vector<uint8_t> out(FRAME_BYTES, 0);
  auto reveal = [&](long long x, long long y) {
    if (x >= 0 && x < 320 && y >= 0 && y < 200) out[static_cast<size_t>(y * 320 + x)] = picture[static_cast<size_t>(y * 320 + x)];
  };
  const int pairs[7][2] = {{10, 10}, {8, 10}, {10, 12}, {13, 15}, {18, 17}, {19, 19}, {24, 25}};
  const long long cx = ring.x, cy = ring.y, r = ring.radius;
  for (int i = 0; i < 128; i++) {
    if (i <= 63) reveal(cx + r * act2.waveTable[i] / 10, cy - r * act2.waveTable[63 - i] / 10);
    const long long s = act2.tunnelSin[32 * i], c = act2.tunnelCos[32 * i];
    for (int p = 0; p < 7; p++) reveal(cx + ((r * s) >> pairs[p][0]), cy - ((r * c) >> pairs[p][1]));
    for (long long radius : {r + 1, r - 1}) {
      for (int p = 1; p < 7; p++) reveal(cx + ((radius * s) >> pairs[p][0]), cy - ((radius * c) >> pairs[p][1]));
    }
  }
  return out;
}

TEST_F(Explosion, RingsRevealThePictureAlongTheirFiguresClippedToTheFrame) {
  const ExplosionRing cases[] = {
      {160, 100, 50},       {160, 100, 1},     {160, 100, 0},           {0, 0, 100},
      {319, 199, 300},      {-500, 80, 600},   {400, -300, 767},        {160, 100, -5},
      {INT32_MAX, 100, 767}, {INT32_MIN, INT32_MAX, 767}, {150, 90, 2000},
  };
  for (const ExplosionRing& ring : cases) {
    std::fill(frame.begin(), frame.end(), 0);
    drawRing(ring);
    const std::vector<uint8_t> want = referenceRing(ring, picture);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), frame.begin())) << ring.x << "," << ring.y << " r " << ring.radius;
    EXPECT_TRUE(guardClear()) << ring.x << "," << ring.y << " r " << ring.radius;
  }
}

TEST_F(Explosion, ATrueCircleAndItsNeighboursShowAtTheRadius) {
  const ExplosionRing ring{160, 100, 60};
  drawRing(ring);
  // Points at 59, 60 and 61 pixels from the centre, in every quarter.
  std::set<int> quarters;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      if (!frame[y * 320 + x]) continue;
      const int dx = x - 160, dy = y - 100;
      const int d2 = dx * dx + dy * dy;
      if (d2 >= 58 * 58 && d2 <= 62 * 62) quarters.insert((dx >= 0) * 2 + (dy >= 0));
    }
  EXPECT_EQ(quarters.size(), 4u);
  // Every revealed pixel is the picture's own pixel at that place.
  for (int i = 0; i < FRAME_BYTES; i++) {
    if (frame[i]) {
      EXPECT_EQ(frame[i], picture[i]) << i;
    }
  }
}

}  // namespace
