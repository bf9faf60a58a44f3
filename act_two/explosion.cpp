// Ship explosions: dots flying apart and rings of the explosion picture.
#include "act_two/explosion.h"

#include "act_two/boot.h"
#include "act_two/draw2.h"
#include "act_two/state.h"
#include "engine/object.h"
#include "video/driver.h"

ExplosionRing explosionRing[EXPLOSION_RINGS] = {};
int32_t lastExplosionFrame = 0;

namespace {

constexpr int32_t DOTS = 11;  // shading type: every face drawn as its three corner points
constexpr uint32_t BLAST_HZ = 7000;
constexpr int RING_DIRECTIONS = 128;
constexpr int DIRECTION_STEP = ACT2_TUNNEL_ANGLES / RING_DIRECTIONS;  // every 32nd table entry
constexpr int WAVE_POINTS = 64;  // the wave table's period

// The shifts (x, y) that turn radius * sin and radius * cos (both scaled by 1024) into offsets:
// the first pair is the true circle, the others a wide ellipse, a flat one and ever smaller
// figures near the centre. The radii either side of the ring take all but the circle.
struct ShiftPair {
  int x, y;
};
constexpr ShiftPair ringShifts[] = {{10, 10}, {8, 10}, {10, 12}, {13, 15}, {18, 17}, {19, 19}, {24, 25}};

// Centres come from projected vertices and may lie anywhere in 32 bits; the sums are taken
// wide and only points on the frame are passed on.
void reveal(int64_t x, int64_t y) {
  if (x < 0 || x >= FRAME_W || y < 0 || y >= FRAME_H) return;
  copyExplosionPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

void revealFigures(const ExplosionRing& ring, int64_t radius, int64_t s, int64_t c, int firstPair) {
  for (size_t p = static_cast<size_t>(firstPair); p < sizeof ringShifts / sizeof *ringShifts; p++) {
    reveal(ring.x + ((radius * s) >> ringShifts[p].x), ring.y - ((radius * c) >> ringShifts[p].y));
  }
}

}  // namespace

void startExplosion(Object* object) {
  playEffect(15, SAMPLE_BLAST, BLAST_HZ);
  playEffect(14, SAMPLE_BLAST, BLAST_HZ);
  objectSetShading(object, DOTS);
  if (object->vertexCount == 0) return;  // no middle vertex to centre on
  const Vertex& middle = object->VertexList[object->vertexCount / 2];
  for (ExplosionRing& ring : explosionRing) ring = {middle.screenX, middle.screenY, 1};
}

void pushVerticesOut(Object* object, float amount) {
  for (uint32_t i = 0; i < object->vertexCount; i++) {
    float* coordinate = &object->VertexList[i].position.x;
    for (int k = 0; k < 3; k++) {
      if (coordinate[k] < 0.0f) coordinate[k] -= amount;
      if (coordinate[k] > 0.0f) coordinate[k] += amount;
    }
  }
}

void explodeStep(Object* object, int32_t frame) {
  pushVerticesOut(object, static_cast<float>(EXPLODE_PUSH));
  if (frame == lastExplosionFrame) return;
  for (int i = 0; i < EXPLOSION_RINGS; i++) {
    explosionRing[i].radius += ringGrowth[i];
    if (explosionRing[i].radius < RING_LIMIT) drawRing(explosionRing[i]);
  }
  lastExplosionFrame = frame;
}

void drawRing(const ExplosionRing& ring) {
  const int64_t r = ring.radius;
  for (int i = 0; i < RING_DIRECTIONS; i++) {
    // A diagonal stroke through the centre from the wave table. Its y term reads entry 63 - i,
    // which exists only for the first 64 directions; the others have no such point.
    if (i < WAVE_POINTS) {
      reveal(ring.x + r * act2.waveTable[i] / 10, ring.y - r * act2.waveTable[WAVE_POINTS - 1 - i] / 10);
    }
    const int64_t s = act2.tunnelSin[DIRECTION_STEP * i];
    const int64_t c = act2.tunnelCos[DIRECTION_STEP * i];
    revealFigures(ring, r, s, c, 0);
    revealFigures(ring, r + 1, s, c, 1);
    revealFigures(ring, r - 1, s, c, 1);
  }
}
