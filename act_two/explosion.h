// Ship explosions of act two: the ship turned into dots that fly apart, and four rings of the
// explosion picture opening around it. The space battle and the planet approach share them.
#pragma once
#include <cstdint>

struct Object;

// One ring of the explosion picture: its centre on the screen and its radius in pixels.
struct ExplosionRing {
  int32_t x, y;
  int32_t radius;
};

inline constexpr int EXPLOSION_RINGS = 4;
// A ring whose radius has grown to this is no longer drawn (it goes on growing).
inline constexpr int32_t RING_LIMIT = 768;
// What each step adds to the radius of rings 0..3.
inline constexpr int32_t ringGrowth[EXPLOSION_RINGS] = {16, 8, 4, 2};
// The step explodeStep pushes every coordinate away from 0 by.
inline constexpr int32_t EXPLODE_PUSH = 5;

// One set of rings for the whole act: every explosion restarts all four, and they keep their
// last centres and radii between shots and scenes.
extern ExplosionRing explosionRing[EXPLOSION_RINGS];
// The frame of the last ring step (0 at program start): the rings grow once per frame however
// many objects explode in it.
extern int32_t lastExplosionFrame;

// The blast on voices 15 and 14 at 7000 Hz, every face of `object` drawn as its corner dots
// (shading type 11), and all four rings restarted with radius 1 at the screen position that
// the object's middle vertex (vertex count / 2) had after its last transform. An object
// without vertices keeps the rings' old centres.
void startExplosion(Object* object);
// Every local coordinate of every vertex of `object` pushed `amount` further from 0 (a 0 stays
// 0). explodeStep pushes by EXPLODE_PUSH; the planet approach pushes harder.
void pushVerticesOut(Object* object, float amount);
// The object's vertices pushed out by EXPLODE_PUSH; then, when `frame` differs from
// lastExplosionFrame, every ring grows by its ringGrowth and each one still below RING_LIMIT
// is drawn, and lastExplosionFrame becomes `frame`.
void explodeStep(Object* object, int32_t frame);
// Reveals the explosion picture in backBuffer along the ring: for each of 128 directions the
// points of the true circle, of a wide and a flat ellipse and of small figures near the
// centre, at the radius and one pixel either side, and for the first 64 directions a point of
// a diagonal stroke taken from the wave table. Every pixel is clipped to the frame.
void drawRing(const ExplosionRing& ring);
