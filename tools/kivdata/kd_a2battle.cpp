// The space battle's data: alien meshes of convex parts, the planet ahead, and eleven short
// shots, each a camera move and a few straight or sampled flights written as WLD files.
#include "tools/kivdata/kd_a2battle.h"

#include <algorithm>
#include <cstdlib>

#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_mesh.h"

namespace {

// ---- Integer vectors ----------------------------------------------------------------------

struct L3 {
  int64_t x, y, z;
};
L3 operator+(L3 a, L3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
L3 operator-(L3 a, L3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
int64_t dot(L3 a, L3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
L3 cross(L3 a, L3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
L3 l3(const KdPoint3& p) { return {p.x, p.y, p.z}; }

constexpr int64_t ONE = 16384;  // unit vectors are scaled by this

int64_t divRound(int64_t n, int64_t d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }

// `v` scaled to length ONE (components up to a few hundred thousand).
L3 unit(L3 v) {
  const int64_t length = kdIsqrt(uint64_t(dot(v, v)));
  if (length == 0) return {0, 0, ONE};
  return {divRound(v.x * ONE, length), divRound(v.y * ONE, length), divRound(v.z * ONE, length)};
}

// 1/4096 of a turn to whole degrees, rounded, in -180..180.
int degrees(int turn) {
  turn &= 4095;
  if (turn > 2048) turn -= 4096;
  return int(divRound(int64_t(turn) * 360, 4096));
}
int angleOf(int64_t y, int64_t x) { return degrees(kdAtan2(int(y), int(x))); }

// `angle` moved by whole turns to lie within 180 degrees of `near`.
int nearest(int angle, int near) {
  while (angle - near > 180) angle -= 360;
  while (near - angle > 180) angle += 360;
  return angle;
}

}  // namespace

void kdMeshAngles(const KdPoint3& forward, const KdPoint3& up, const KdMeshAxes& axes, const KdKey* previous,
                  int* ax, int* ay, int* az) {
  // The world's nose, starboard and top, and the mesh's: the turn takes each mesh axis to its
  // world axis, R = f n' + s s' + u t' (both triples are ordered alike).
  const L3 f = unit(l3(forward));
  L3 side = cross(f, unit(l3(up)));
  if (dot(side, side) == 0) side = cross(f, L3{0, 0, ONE});  // `up` along the nose: any top
  if (dot(side, side) == 0) side = cross(f, L3{ONE, 0, 0});
  const L3 s = unit(side);
  const L3 u = unit(cross(s, f));
  const L3 n = l3(axes.nose), t = l3(axes.top), st = cross(n, t);
  int64_t r[3][3];
  const int64_t fw[3] = {f.x, f.y, f.z}, sw[3] = {s.x, s.y, s.z}, uw[3] = {u.x, u.y, u.z};
  const int64_t nm[3] = {n.x, n.y, n.z}, sm[3] = {st.x, st.y, st.z}, tm[3] = {t.x, t.y, t.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = fw[i] * nm[j] + sw[i] * sm[j] + uw[i] * tm[j];
  // The engine turns about x, then y, then z: R = Z Y X, whose bottom row is (-sin y,
  // cos y sin x, cos y cos x) and first column (cos z cos y, sin z cos y, -sin y).
  int a[3];
  const int64_t cosY = kdIsqrt(uint64_t(r[0][0] * r[0][0] + r[1][0] * r[1][0]));
  if (cosY > ONE / 57) {
    a[0] = angleOf(r[2][1], r[2][2]);
    a[1] = angleOf(-r[2][0], cosY);
    a[2] = angleOf(r[1][0], r[0][0]);
  } else {
    // Nose-on to the y turn: only x - z (or x + z) is fixed; z stays where it was.
    a[2] = previous ? previous->az : 0;
    if (-r[2][0] > 0) {
      a[1] = 90;
      a[0] = a[2] + angleOf(r[0][1], r[1][1]);
    } else {
      a[1] = -90;
      a[0] = angleOf(-r[0][1], r[1][1]) - a[2];
    }
  }
  if (!previous) {
    *ax = nearest(a[0], 0), *ay = nearest(a[1], 0), *az = nearest(a[2], 0);
    return;
  }
  // The same turn as (x + 180, 180 - y, z + 180): of the two, the one nearer the last key.
  const int p[3] = {previous->ax, previous->ay, previous->az};
  const int b[3] = {a[0] + 180, 180 - a[1], a[2] + 180};
  int best[3], other[3], costA = 0, costB = 0;
  for (int k = 0; k < 3; ++k) {
    best[k] = nearest(a[k], p[k]);
    other[k] = nearest(b[k], p[k]);
    costA += std::abs(best[k] - p[k]);
    costB += std::abs(other[k] - p[k]);
  }
  const int* chosen = costB < costA ? other : best;
  *ax = chosen[0], *ay = chosen[1], *az = chosen[2];
}

namespace {

// ---- Meshes -------------------------------------------------------------------------------

constexpr KdLook DARK{KD_A2_FLAT, KD_A2_METAL_SLOT};
constexpr KdLook SMOOTH{KD_A2_GOURAUD, KD_A2_METAL_SLOT};
constexpr KdLook ARMOUR{KD_A2_TEXTURED, KD_A2_METAL_SLOT};
constexpr KdLook GLOW{KD_A2_ENVIRONMENT, KD_A2_GREEN_SLOT};

// An eight-sided ring across the z axis at station z: half width w, half height h, about
// height c.
std::vector<KdPoint3> ring(int z, int w, int h, int c = 0, int sides = 8) {
  std::vector<KdPoint3> out;
  for (int k = 0; k < sides; ++k) {
    const int angle = (4096 / sides / 2 + k * 4096 / sides) & 4095;
    out.push_back({w * kdCos(angle) / 16384, c + h * kdSin(angle) / 16384, z});
  }
  return out;
}

std::vector<KdPoint3> mirrored(const std::vector<KdPoint3>& points) {
  std::vector<KdPoint3> out;
  for (const KdPoint3& p : points) out.push_back({-p.x, p.y, p.z});
  return out;
}

void pair(KdSolid& solid, const std::vector<KdPoint3>& starboard, KdLook look, const KdUv& uv = nullptr) {
  kdSolidHull(solid, starboard, look, uv);
  kdSolidHull(solid, mirrored(starboard), look, uv);
}

int findVertex(const KdSolid& solid, const KdPoint3& p) {
  for (size_t i = 0; i < solid.vertices.size(); ++i) {
    const KdVertex& v = solid.vertices[i];
    if (v.x == p.x && v.y == p.y && v.z == p.z) return int(i);
  }
  std::abort();  // the builders place every named point
}

// Armour plates mapped from the side, texture columns along the hull.
KdUv platesFromSide(int scale) {
  return [scale](const KdPoint3& p, int* u, int* v) {
    *u = 128 + p.z / scale;
    *v = 128 + p.y / scale;
  };
}

}  // namespace

KdSolid kdRaider() {
  KdSolid solid;
  // The pod, pointed at the nose and blunt at the tail (y is down, the eye on top).
  const KdPoint3 nose{0, 0, 100};
  kdSolidLoft(solid, {{nose}, ring(68, 13, 10), ring(20, 25, 19), ring(-30, 27, 21), ring(-70, 17, 13)}, DARK);
  // The glowing eye over the front of the pod, and the engine's glow at its tail.
  kdSolidHull(solid, {{0, -9, 72}, {7, -12, 52}, {-7, -12, 52}, {9, -18, 30}, {-9, -18, 30}, {0, -23, 38}, {0, -19, 18}},
              GLOW);
  kdSolidHull(solid, {{9, 7, -70}, {-9, 7, -70}, {9, -7, -70}, {-9, -7, -70}, {6, 5, -80}, {-6, 5, -80},
                      {6, -5, -80}, {-6, -5, -80}},
              GLOW);
  // The claws: from the pod's flanks out and forward, in two pieces each, bent inwards at the
  // tips.
  pair(solid, {{22, -5, -45}, {22, 5, -45}, {26, -5, 8}, {26, 5, 8}, {66, -4, -22}, {66, 4, -22}, {72, -4, 18},
               {72, 4, 18}},
       GLOW);
  pair(solid, {{64, -3, 14}, {64, 3, 14}, {74, -3, 20}, {74, 3, 20}, {40, -2, 84}, {40, 2, 84}, {47, 0, 90}}, GLOW);
  // A dorsal blade.
  kdSolidHull(solid, {{2, -18, -10}, {-2, -18, -10}, {2, -18, -60}, {-2, -18, -60}, {0, -44, -66}, {0, -40, -48}},
              DARK);
  kdSolidSwapVertices(solid, findVertex(solid, nose), KD_RAIDER_NOSE_VERTEX);
  // The explosion centres on the middle vertex: a corner of the pod's widest ring.
  const KdPoint3 flank = ring(-30, 27, 21)[0];
  kdSolidSwapVertices(solid, findVertex(solid, flank), int(solid.vertices.size() / 2));
  return solid;
}

KdSolid kdCarrier() {
  KdSolid solid;
  const KdUv plates = platesFromSide(6);
  // The hull: a long spindle, its bow a blunt point.
  const std::vector<KdPoint3> widest = ring(0, 230, 120);
  kdSolidLoft(solid,
              {{{0, 20, 780}}, ring(640, 70, 45, 10), ring(420, 170, 95), widest, ring(-380, 215, 112),
               ring(-640, 150, 85), ring(-720, 115, 70)},
              ARMOUR, plates);
  // The spine along the top.
  kdSolidHull(solid,
              {{30, -100, 420}, {-30, -100, 420}, {40, -110, -420}, {-40, -110, -420}, {0, -200, -300},
               {0, -190, 240}, {0, -130, 520}},
              DARK);
  // A hangar on each flank, its mouth at the front glowing green.
  pair(solid,
       {{200, -40, -260}, {200, 110, -260}, {330, -30, -240}, {330, 100, -240}, {200, -40, 300}, {200, 110, 300},
        {320, -20, 280}, {320, 90, 280}},
       SMOOTH);
  pair(solid, {{214, -28, 301}, {214, 98, 301}, {312, -12, 282}, {312, 80, 282}, {222, -18, 312}, {222, 88, 312},
               {304, -4, 294}, {304, 72, 294}},
       GLOW);
  // Mandibles at the bow.
  pair(solid, {{120, 20, 360}, {120, 60, 360}, {160, 30, 440}, {160, 60, 440}, {90, 40, 900}, {100, 48, 880}}, DARK);
  // Engines glowing at the stern.
  for (int x : {-60, 60})
    kdSolidHull(solid, {{x - 40, -30, -720}, {x + 40, -30, -720}, {x - 40, 50, -720}, {x + 40, 50, -720},
                        {x - 28, -20, -770}, {x + 28, -20, -770}, {x - 28, 40, -770}, {x + 28, 40, -770}},
                GLOW);
  kdSolidSwapVertices(solid, findVertex(solid, widest[0]), int(solid.vertices.size() / 2));
  return solid;
}

namespace {

// A sphere about the y axis with the texture once round it and from pole to pole.
KdMesh sphere(int radius, int segments, int bands) {
  std::vector<KdProfilePoint> profile;
  for (int k = 0; k <= bands; ++k) {
    const int angle = k * 2048 / bands;  // from the top pole (y = -radius) down
    profile.push_back({radius * kdSin(angle) / 16384, -radius * kdCos(angle) / 16384, std::min(255, k * 256 / bands)});
  }
  KdMesh mesh;
  kdLathe(mesh, profile, segments, 0, 255);
  return mesh;
}

// ---- Flights ------------------------------------------------------------------------------

const L3 UP{0, -1, 0};

KdPoint3 point(L3 v) { return {int(v.x), int(v.y), int(v.z)}; }

// The point `num / den` of the way from `a` to `b`.
L3 lerp(L3 a, L3 b, int64_t num, int64_t den) {
  const L3 d = b - a;
  return {a.x + d.x * num / den, a.y + d.y * num / den, a.z + d.z * num / den};
}

// A track of keys for one mesh; each key turns the shortest way from the one before.
struct Track {
  std::string mesh;
  KdMeshAxes axes;
  std::vector<KdKey> keys;

  // The mesh at `place` at `frame`, nose along `forward`, top towards `up`.
  Track& at(int frame, L3 place, L3 forward, L3 up = UP) {
    KdKey key{frame, int(place.x), int(place.y), int(place.z), 0, 0, 0, 0};
    kdMeshAngles(point(forward), point(up), axes, keys.empty() ? nullptr : &keys.back(), &key.ax, &key.ay, &key.az);
    keys.push_back(key);
    return *this;
  }
  // From `a` at frame f0 straight to `b` at f1, nose along the way.
  Track& line(int f0, L3 a, int f1, L3 b, L3 up = UP) { return at(f0, a, b - a, up).at(f1, b, b - a, up); }
  // Keys every `step` frames from f0 to f1 (and at f1) from a flight given frame by frame, nose
  // along its way (taken over a few frames, so that whole units do not make it wobble).
  template <typename Where>
  Track& sampled(int f0, int f1, int step, Where where, L3 up = UP) {
    for (int f = f0;; f = std::min(f + step, f1)) {
      at(f, where(f), where(f + 4) - where(f - 4), up);
      if (f == f1) break;
    }
    return *this;
  }
  // From `a` at f0 to `b` at f1 at an even speed, keys every `step` frames.
  Track& cruise(int f0, L3 a, int f1, L3 b, int step, L3 up = UP) {
    for (int f = f0;; f = std::min(f + step, f1)) {
      at(f, lerp(a, b, f - f0, f1 - f0), b - a, up);
      if (f == f1) break;
    }
    return *this;
  }
  KdWorldObject object() const { return KdWorldObject{mesh, keys, keys.empty() ? KdKey{} : keys.front()}; }
};

Track raider() { return Track{"RAIDER.BIN", KD_ALIEN_AXES, {}}; }
Track carrier() { return Track{"CARRIER.BIN", KD_ALIEN_AXES, {}}; }
Track ship2() { return Track{"SHIP2.BIN", KD_SHIP2_AXES, {}}; }
Track skiff() { return Track{"SKIFF.BIN", KD_SKIFF_AXES, {}}; }

// The camera's keys, each aimed at a point, turning the shortest way from the one before.
struct CameraPath {
  std::vector<KdKey> keys;
  // Keys every `step` frames from f0 to f1 (and at f1) from a camera way and a target way.
  template <typename From, typename Target>
  CameraPath& sampled(int f0, int f1, int step, From from, Target target) {
    for (int f = f0;; f = std::min(f + step, f1)) {
      at(f, from(f), target(f));
      if (f == f1) break;
    }
    return *this;
  }
  CameraPath& at(int frame, L3 from, L3 target) {
    KdKey key = kdCameraKey(frame, int(from.x), int(from.y), int(from.z), int(target.x), int(target.y), int(target.z));
    if (!keys.empty()) {
      key.ax = nearest(key.ax, keys.back().ax);
      key.ay = nearest(key.ay, keys.back().ay);
      key.az = nearest(key.az, keys.back().az);
    }
    keys.push_back(key);
    return *this;
  }
};

KdWorld world(int endFrame, const CameraPath& camera, const std::vector<Track>& tracks) {
  KdWorld w;
  w.endFrame = endFrame;
  w.camera = camera.keys;
  for (const Track& t : tracks) w.objects.push_back(t.object());
  return w;
}

// A key that only turns: the planet and its clouds rest where they are and spin.
KdKey spin(int frame, L3 place, int ax, int ay, int az) {
  return KdKey{frame, int(place.x), int(place.y), int(place.z), ax, ay, az, 0};
}

// Far beyond the renderer's reach (30000), where a ship waits unseen for its entrance.
constexpr int64_t OFFSTAGE = 45000;

// ---- The shots ------------------------------------------------------------------------------
// The frame driver keeps no part of a frame, so on the act's 70 Hz tick the scenes' 30, 50 and
// 90 update steps a second come out as 23, 35 and 70; with one or two world frames a step the
// worlds play 23 frames a second (shot 1), 140 (shot 2), 70 (shots 3 to 6 and 11) and 35 (the
// others), and the shots last from 1.5 to 5.7 seconds, 38 in all.

// Out of hyperspace, the fighter and the skiff cruise on while the radio calls; ahead three
// fighters of the enemy come into view. The running order ends it at frame 125.
KdWorld scene3() {
  CameraPath camera;
  camera.at(0, {0, 0, -3000}, {0, 0, 0}).at(125, {350, -260, 900}, {-150, -180, 5000});
  Track hero = ship2(), companion = skiff();
  hero.line(0, {-120, 40, -1600}, 125, {-60, -60, 2900});
  companion.line(0, {170, 90, -1950}, 125, {300, -20, 2500});
  Track a = raider(), b = raider(), c = raider();
  a.line(0, {-900, -650, 12000}, 125, {-560, -420, 6000});
  b.line(0, {-350, -520, 12600}, 125, {-230, -340, 6500});
  c.line(0, {-1400, -430, 12300}, 125, {-900, -280, 6300});
  return world(126, camera, {hero, companion, a, b, c});
}

// Head on: two fighters rush at the heroes and are blown apart at frame 52 in one flash; their
// debris drifts on towards the fighter's nose while a third streaks by the camera.
KdWorld scene4() {
  CameraPath camera;
  camera.at(0, {0, -60, -1700}, {0, 0, 3000}).at(299, {0, -40, -900}, {0, 0, 4000});
  Track a = raider(), b = raider(), hero = ship2(), c = raider();
  const L3 in{0, 0, -1};
  a.at(0, {-420, -160, 6500}, in).at(52, {-300, -80, 1700}, in).at(299, {-260, -60, 700}, in);
  b.at(0, {380, 80, 7200}, in).at(52, {260, 30, 2000}, in).at(299, {230, 20, 1000}, in);
  hero.line(0, {0, 60, -1000}, 299, {0, 70, -200});
  c.line(0, {700, -500, 9000}, 240, {-1100, 350, -2500});
  return world(300, camera, {a, b, hero, c});
}

// A fighter banks across the view with the heroes' fighter on its tail.
KdWorld scene5() {
  CameraPath camera;
  camera.at(0, {0, 0, -1900}, {-100, -50, 300}).at(125, {80, 30, -1850}, {250, 80, 100});
  Track enemy = raider(), hero = ship2();
  enemy.cruise(0, {-1000, -450, 400}, 125, {1100, 350, -200}, 4, {1, -2, 0});
  hero.cruise(0, {-1750, -550, 700}, 125, {450, 250, 100}, 4, {1, -3, 0});
  return world(126, camera, {enemy, hero});
}

// The carrier glides into view from the right and fighters leave its hangar towards the
// camera, one after another.
KdWorld scene6() {
  CameraPath camera;
  camera.at(0, {-100, 350, -1500}, {700, -500, 3300}).at(259, {-250, 300, -1400}, {-250, -450, 3200});
  const L3 from{1900, -650, 3300}, to{-500, -600, 3100};
  Track ship = carrier();
  ship.cruise(0, from, 259, to, 4);
  std::vector<Track> tracks{ship};
  const int launches[] = {100, 140, 180};
  for (int i = 0; i < 3; ++i) {
    const int f = launches[i];
    // The port hangar's mouth at that frame: in front of the carrier's middle, towards the
    // camera.
    const L3 mouth = lerp(from, to, f, 259) + L3{-330, 40, -260};
    const L3 out = mouth + L3{-1700 + 400 * i, 500 - 250 * i, -3200};
    Track fighter = raider();
    fighter.at(0, {mouth.x, mouth.y, OFFSTAGE}, out - mouth).at(f - 1, {mouth.x, mouth.y, OFFSTAGE}, out - mouth);
    fighter.cruise(f, mouth, 259, out, 4);
    tracks.push_back(fighter);
  }
  return world(260, camera, tracks);
}

// The skiff flees across the view with two fighters on its tail; both burst at frame 72 and
// the skiff flies on.
L3 fleeing(int64_t f) { return {900 - 11 * f, -200 + 2 * f, 900 - 3 * f}; }
// A pursuer `lag` frames behind the skiff, offset from its way; from frame 72 its debris drifts.
L3 pursuer(int64_t f, int64_t lag, L3 offset) {
  if (f <= 72) return fleeing(f - lag) + offset;
  return fleeing(72 - lag) + offset + L3{-3 * (f - 72), f - 72, 0};
}
KdWorld scene7() {
  CameraPath camera;
  camera.sampled(0, 199, 4, [](int64_t) { return L3{100, -120, -2300}; },
                 [](int64_t f) { return L3{fleeing(f).x * 2 / 3 + 150, 0, 400}; });
  Track a = raider(), companion = skiff(), b = raider();
  companion.sampled(0, 199, 4, fleeing, {-1, -5, 0});
  a.sampled(0, 199, 4, [](int64_t f) { return pursuer(f, 28, {120, -90, 150}); });
  b.sampled(0, 199, 4, [](int64_t f) { return pursuer(f, 40, {-60, 110, 260}); });
  return world(200, camera, {a, companion, b});
}

// The chase: a fighter weaves ahead of the heroes' fighter and the camera rides behind; it
// bursts at frame 306 and the heroes' fighter flies through its debris.
constexpr int64_t CHASE_SPEED = 14;  // units a frame along z
L3 weave(int64_t f) {
  const int wx = int((f * 4096 / 200) & 4095), wy = int((f * 4096 / 140 + 400) & 4095);
  int64_t z = CHASE_SPEED * f + 1800;
  if (f > 306) z = CHASE_SPEED * 306 + 1800 + 5 * (f - 306);  // the debris falls behind
  return {170 * int64_t(kdSin(wx)) / 16384, 70 * int64_t(kdSin(wy)) / 16384 - 60, z};
}
L3 chaser(int64_t f) {
  const L3 ahead = weave(f - 40);
  return {ahead.x, ahead.y + 80, CHASE_SPEED * f + 1100};
}
KdWorld scene8() {
  Track enemy = raider(), hero = ship2();
  enemy.sampled(0, 396, 4, weave);
  hero.sampled(0, 396, 4, chaser);
  CameraPath camera;
  camera.sampled(
      0, 396, 4,
      [](int64_t f) {
        const L3 behind = chaser(f - 30);
        return L3{behind.x, behind.y - 200, CHASE_SPEED * f + 100};
      },
      [](int64_t f) {
        const L3 a = weave(f - 10), b = chaser(f - 10);
        return L3{(a.x + 2 * b.x) / 3, (a.y + 2 * b.y) / 3, CHASE_SPEED * f + 2400};
      });
  return world(397, camera, {enemy, hero});
}

// The carrier turns its bow on the heroes; two fighters of its escort pass in front.
KdWorld scene95() {
  CameraPath camera;
  camera.at(0, {-600, 250, -1700}, {0, -300, 2400}).at(109, {-350, 200, -1300}, {0, -300, 2400});
  Track ship = carrier();
  ship.at(0, {250, -300, 2500}, {1000, 0, 200}).at(109, {250, -300, 2500}, {-250, 0, -1000});
  Track a = raider(), b = raider();
  a.line(0, {1800, -50, 1300}, 109, {-1600, 150, 700});
  b.line(0, {2300, -250, 1700}, 109, {-1200, -100, 1100});
  return world(110, camera, {ship, a, b});
}

// The laser: the fighter's starboard cannon strikes a fighter crossing ahead (frame 80), which
// bursts at frame 84; the running order cuts at 88.
KdWorld scene91() {
  // The camera rides with the heroes' fighter: both keys move them alike.
  CameraPath camera;
  camera.at(0, {-420, -120, -2300}, {0, 120, 1200}).at(89, {-331, -120, -1499}, {89, 120, 2001});
  Track enemy = raider(), hero = ship2();
  enemy.cruise(0, {2000, -250, 1900}, 89, {-500, -150, 1500}, 1);
  hero.line(0, {-150, 60, -1300}, 89, {-61, 60, -499});
  return world(90, camera, {enemy, hero});
}

// A wave of four fighters dives at the heroes; the nearer pair bursts at frame 72, the other
// pair at 116.
KdWorld scene10() {
  CameraPath camera;
  camera.at(0, {0, -200, -1900}, {0, 0, 3000}).at(169, {80, -230, -1400}, {0, -50, 3500});
  Track hero = ship2();
  hero.line(0, {0, -70, -1200}, 169, {60, -90, -500});
  Track a = raider(), b = raider(), c = raider(), d = raider();
  const L3 in{0, 0, -1};
  b.at(0, {-260, -250, 5200}, in).at(72, {-170, -130, 600}, in).at(169, {-140, -100, 200}, in);
  c.at(0, {220, -150, 5500}, in).at(72, {140, -70, 700}, in).at(169, {110, -50, 300}, in);
  a.at(0, {-620, -420, 6900}, in).at(116, {-360, -230, 800}, in).at(169, {-330, -210, 500}, in);
  d.at(0, {580, 120, 7200}, in).at(116, {300, 30, 900}, in).at(169, {270, 20, 600}, in);
  return world(170, camera, {hero, a, b, c, d});
}

// The attack run on the carrier under its fire: the colours run red, and at frame 88 the
// carrier breaks apart as the heroes sweep past it.
KdWorld scene11a() {
  CameraPath camera;
  camera.at(0, {0, 0, -3000}, {0, -250, 2000}).at(149, {0, -100, 0}, {0, -250, 2000});
  Track ship = carrier(), hero = ship2(), companion = skiff();
  ship.at(0, {0, -250, 2000}, {1000, 0, -600}).at(149, {-80, -250, 2000}, {1000, 30, -640});
  hero.line(0, {-300, 120, -1600}, 149, {-900, -700, 4700});
  companion.line(0, {350, 200, -1900}, 149, {1300, -500, 4300});
  return world(150, camera, {ship, hero, companion});
}

// Past the battle: the planet under its clouds ahead, the two ships flying towards it. Planet
// and clouds turn together, so that each cloud face stays in front of the ground below it.
KdWorld scene12() {
  CameraPath camera;
  camera.at(0, {0, -50, -3000}, {0, 250, 9000}).at(107, {0, -40, -2600}, {0, 260, 9000});
  const L3 centre{0, 300, 9000};
  Track planet{"PLANET.BIN", KD_ALIEN_AXES, {spin(0, centre, 16, 0, 0), spin(107, centre, 16, 14, 0)}};
  Track clouds{"CLOUDS.BIN", KD_ALIEN_AXES, planet.keys};
  Track hero = ship2(), companion = skiff();
  hero.line(0, {-200, 150, -1700}, 107, {-100, 200, 1900});
  companion.line(0, {250, 100, -2000}, 107, {220, 160, 1400});
  return world(108, camera, {planet, clouds, hero, companion});
}

struct Shot {
  const char* name;
  KdWorld (*make)();
};
const Shot shots[] = {{"scene3.wld", scene3},   {"scene4.wld", scene4},   {"scene5.wld", scene5},
                      {"scene6.wld", scene6},   {"scene7.wld", scene7},   {"scene8.wld", scene8},
                      {"scene95.wld", scene95}, {"scene91.wld", scene91}, {"scene10.wld", scene10},
                      {"scene11a.wld", scene11a}, {"scene12.wld", scene12}};

}  // namespace

const std::vector<std::string>& kdBattleWorldNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Shot& s : shots) v.push_back(s.name);
    return v;
  }();
  return names;
}

KdWorld kdBattleWorld(const std::string& name) {
  for (const Shot& s : shots)
    if (name == s.name) return s.make();
  return {};
}

void kdActTwoBattleFiles(std::vector<KdFile>& out) {
  out.push_back({"RAIDER.BIN", kdSolidBin(kdRaider())});
  out.push_back({"CARRIER.BIN", kdSolidBin(kdCarrier())});
  out.push_back({"PLANET.BIN", kdBinBytes(sphere(2000, 20, 12))});
  out.push_back({"CLOUDS.BIN", kdBinBytes(sphere(2080, 20, 12))});
  for (const Shot& s : shots) out.push_back({s.name, kdWldBytes(s.make())});
}
