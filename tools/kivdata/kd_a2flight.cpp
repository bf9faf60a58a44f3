// Act two's opening flight and hyperspace as data: the headquarters station, the two flights
// past it and away from it, and the tunnel's palette and texture.
#include "tools/kivdata/kd_a2flight.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "tools/kivdata/kd_a2palettes.h"
#include "tools/kivdata/kd_canvas.h"
#include "tools/kivdata/kd_flights.h"
#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_noise.h"
#include "tools/kivdata/kd_palette.h"
#include "video/pcx.h"

namespace {

// 1/4096 of a turn to whole degrees, rounded, in -180..180.
int degrees(int angle) {
  angle &= 4095;
  if (angle > 2048) angle -= 4096;
  return angle >= 0 ? (angle * 360 + 2048) / 4096 : -((-angle * 360 + 2048) / 4096);
}

int dot(const KdPoint3& a, const KdPoint3& b) {
  return int((int64_t(a.x) * b.x + int64_t(a.y) * b.y + int64_t(a.z) * b.z) / 16384);
}

KdPoint3 add(KdPoint3 a, KdPoint3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
KdPoint3 sub(KdPoint3 a, KdPoint3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
KdPoint3 neg(KdPoint3 a) { return {-a.x, -a.y, -a.z}; }
KdPoint3 cross(KdPoint3 a, KdPoint3 b) {
  return {int((int64_t(a.y) * b.z - int64_t(a.z) * b.y) / 1024), int((int64_t(a.z) * b.x - int64_t(a.x) * b.z) / 1024),
          int((int64_t(a.x) * b.y - int64_t(a.y) * b.x) / 1024)};
}
// `v` scaled to `length` units.
KdPoint3 scaled(KdPoint3 v, int length) {
  const int64_t n = int64_t(kdIsqrt(uint64_t(int64_t(v.x) * v.x + int64_t(v.y) * v.y + int64_t(v.z) * v.z)));
  if (n == 0) return {0, 0, 0};
  return {int(v.x * int64_t(length) / n), int(v.y * int64_t(length) / n), int(v.z * int64_t(length) / n)};
}

}  // namespace

void kdAnglesFor(const KdPoint3& xImage, const KdPoint3& zImage, int* ax, int* ay, int* az) {
  // The engine turns about x, then y, then z, so its matrix takes the mesh's x axis to
  // (cos z cos y, sin z cos y, -sin y): y and z follow from where x must point.
  const int flat = int(kdIsqrt(uint64_t(int64_t(xImage.x) * xImage.x + int64_t(xImage.y) * xImage.y)));
  const int y = kdAtan2(-xImage.z, flat);
  const int z = kdAtan2(xImage.y, xImage.x);
  // The mesh's z axis then lies at cos x A + sin x B, with A and B at right angles to x.
  const int sy = kdSin(y), cy = kdCos(y), sz = kdSin(z), cz = kdCos(z);
  const KdPoint3 a{int(int64_t(cz) * sy / 16384), int(int64_t(sz) * sy / 16384), cy};
  const KdPoint3 b{sz, -cz, 0};
  const KdPoint3 up = scaled(zImage, 16384);
  *ax = degrees(kdAtan2(dot(up, b), dot(up, a)));
  *ay = degrees(y);
  *az = degrees(z);
}

// ---- The station -------------------------------------------------------------------------

namespace {

constexpr KdLook HULL{KD_A2_GOURAUD, KD_A2_METAL_SLOT};
constexpr KdLook PLATES{KD_A2_TEXTURED, KD_A2_METAL_SLOT};
constexpr KdLook FACETS{KD_A2_FLAT, KD_A2_METAL_SLOT};
constexpr KdLook GLOW{KD_A2_ENVIRONMENT, KD_A2_GREEN_SLOT};

// A point at `along` on the station's axis, `r` from it at `angle` (1/4096 turn).
KdPoint3 polar(int along, int r, int angle) {
  return {along, int(int64_t(r) * kdCos(angle) / 16384), int(int64_t(r) * kdSin(angle) / 16384)};
}

std::vector<KdPoint3> axisRing(int along, int r, int sides) {
  std::vector<KdPoint3> ring;
  for (int k = 0; k < sides; ++k) ring.push_back(polar(along, r, 4096 * k / sides + 4096 / sides / 2));
  return ring;
}

// A box between two points on the axis plane at `angle`: radii r0..r1, `half` either side of
// the plane and along the axis about `along`.
std::vector<KdPoint3> radialBox(int along, int alongHalf, int r0, int r1, int angle, int half) {
  std::vector<KdPoint3> box;
  const int c = kdCos(angle), s = kdSin(angle);
  for (int r : {r0, r1})
    for (int side : {-half, half})
      for (int x : {along - alongHalf, along + alongHalf})
        box.push_back({x, int((int64_t(r) * c - int64_t(side) * s) / 16384), int((int64_t(r) * s + int64_t(side) * c) / 16384)});
  return box;
}

std::vector<KdPoint3> box(int x0, int y0, int z0, int x1, int y1, int z1) {
  return {{x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, {x1, y1, z1}};
}

void planPlates(const KdPoint3& p, int* u, int* v) {
  *u = (p.x / 4) & 255;
  *v = ((p.y + p.z) / 4) & 255;
}

constexpr int RING_SEGMENTS = 24;
constexpr int RING_INNER = 990, RING_OUTER = 1110, RING_HALF_WIDTH = 80;
constexpr int HUB_FRONT = 380;

}  // namespace

KdSolid kdHqStation() {
  KdSolid s;
  // The hub, its docking port glowing at the front.
  kdSolidLoft(s, {axisRing(-380, 100, 12), axisRing(-300, 170, 12), axisRing(300, 170, 12), axisRing(HUB_FRONT, 110, 12)},
              HULL);
  kdSolidLoft(s, {axisRing(HUB_FRONT - 4, 80, 12), axisRing(HUB_FRONT + 12, 80, 12)}, GLOW);
  // The ring: segments with a joint between each, every fourth one plated.
  for (int k = 0; k < RING_SEGMENTS; ++k) {
    const int a0 = 4096 * k / RING_SEGMENTS + 6, a1 = 4096 * (k + 1) / RING_SEGMENTS - 6;
    std::vector<KdPoint3> segment;
    for (int a : {a0, a1})
      for (int r : {RING_INNER, RING_OUTER})
        for (int x : {-RING_HALF_WIDTH, RING_HALF_WIDTH}) segment.push_back(polar(x, r, a));
    // The outer faces of one segment are its chord, which sags inside the circle: the middle
    // points keep the outer wall round.
    for (int x : {-RING_HALF_WIDTH, RING_HALF_WIDTH}) segment.push_back(polar(x, RING_OUTER, (a0 + a1) / 2));
    kdSolidHull(s, segment, k % 4 == 0 ? PLATES : FACETS, planPlates);
  }
  // Three spokes from the hub to the ring.
  for (int k = 0; k < 3; ++k) kdSolidHull(s, radialBox(0, 30, 160, RING_INNER + 10, 1024 + 4096 * k / 3, 28), FACETS);
  // Behind the hub a mast with four wide solar sails; ahead of it, off the axis, an antenna
  // with a glowing tip.
  kdSolidHull(s, box(-1320, -22, -22, -370, 22, 22), FACETS);
  for (int side : {-1, 1}) {
    const int near = side * 60, far = side * 880;
    kdSolidHull(s, box(-1260, std::min(near, far), -6, -720, std::max(near, far), 6), PLATES, planPlates);
    kdSolidHull(s, box(-1220, -6, std::min(near, far), -760, 6, std::max(near, far)), PLATES, planPlates);
  }
  kdSolidHull(s, box(HUB_FRONT - 10, 120, -8, 760, 136, 8), FACETS);
  kdSolidHull(s, box(760, 114, -14, 788, 142, 14), GLOW);
  return s;
}

// ---- The flights -------------------------------------------------------------------------

namespace {

// A mesh turned so that its nose and top point where a ship's should.
struct Heading {
  KdPoint3 nose, top;
};
enum class Mesh { ship2, skiff, station };

void anglesOf(Mesh mesh, const Heading& h, int* angles) {
  const KdPoint3 nose = scaled(h.nose, 1024), top = scaled(h.top, 1024);
  const KdPoint3 starboard = cross(nose, top);  // with y down the screen: forward x up
  switch (mesh) {
    case Mesh::ship2:  // nose -x, top +z
      kdAnglesFor(neg(nose), top, &angles[0], &angles[1], &angles[2]);
      break;
    case Mesh::skiff:  // nose -y, top +z, starboard -x
      kdAnglesFor(neg(starboard), top, &angles[0], &angles[1], &angles[2]);
      break;
    case Mesh::station:  // the axis +x
      kdAnglesFor(nose, top, &angles[0], &angles[1], &angles[2]);
      break;
  }
}

// Whole turns added or taken off so that each angle lies within half a turn of `previous`:
// keys in a row then turn the short way.
void nearest(int* angles, const int* previous) {
  for (int k = 0; k < 3; ++k) {
    while (angles[k] - previous[k] > 180) angles[k] -= 360;
    while (angles[k] - previous[k] < -180) angles[k] += 360;
  }
}

KdKey placed(int frame, KdPoint3 at, const int* angles) {
  return KdKey{frame, at.x, at.y, at.z, angles[0], angles[1], angles[2]};
}

// A key that turns a mesh to the heading, continuing from the previous key's angles.
KdKey headed(int frame, Mesh mesh, KdPoint3 at, const Heading& h, const KdKey* previous) {
  int angles[3];
  anglesOf(mesh, h, angles);
  if (previous) {
    const int before[3] = {previous->ax, previous->ay, previous->az};
    nearest(angles, before);
  }
  return placed(frame, at, angles);
}

KdKey look(int frame, KdPoint3 from, KdPoint3 at) { return kdCameraKey(frame, from.x, from.y, from.z, at.x, at.y, at.z); }

// A camera key that keeps its horizon as it was recorded: no roll.
KdKey lookLevel(int frame, KdPoint3 from, KdPoint3 at) {
  KdKey key = look(frame, from, at);
  key.az = 0;
  return key;
}

constexpr KdPoint3 UP{0, -1024, 0};

// The camera's own axes at a key (1024 units long): where the screen's right, its down and
// the view's forward point in the world, as the engine's matrix for those angles has them.
struct Basis {
  KdPoint3 right, down, forward;
};
Basis basisOf(const KdKey& key) {
  auto turn = [](int deg) { return deg * 4096 / 360; };
  const int64_t sx = kdSin(turn(key.ax)), cx = kdCos(turn(key.ax)), sy = kdSin(turn(key.ay)), cy = kdCos(turn(key.ay));
  const int64_t sz = kdSin(turn(key.az)), cz = kdCos(turn(key.az));
  const int64_t one = 16384, d = one / 1024;
  const int64_t sysx = sy * sx / one, sycx = sy * cx / one;
  return {{int(cz * cy / one / d), int((cz * sysx - sz * cx) / one / d), int((cz * sycx + sz * sx) / one / d)},
          {int(sz * cy / one / d), int((sz * sysx + cz * cx) / one / d), int((sz * sycx - cz * sx) / one / d)},
          {int(-sy / d), int(cy * sx / one / d), int(cy * cx / one / d)}};
}

// A point `right` units to the camera's right, `down` below its view and `ahead` in front.
KdPoint3 inView(const KdPoint3& camera, const Basis& b, int right, int down, int ahead) {
  return add(camera, add(add(scaled(b.right, right), scaled(b.down, down)), scaled(b.forward, ahead)));
}

// Scene 1. The station at the origin, its docking port turned towards where the camera ends
// up. The camera drifts in from far out, sweeps round to the port (frame 259, just before the
// briefing), and holds as the two ships launch straight at it and flash past on its right.
constexpr KdPoint3 STATION{0, 0, 0};
constexpr KdPoint3 STATION_AXIS{755, -352, -553};
constexpr int STATION_SPIN = 24;  // degrees it turns about its axis during the flight
constexpr KdPoint3 CAMERA_FAR{-2200, -700, -9600};
constexpr KdPoint3 CAMERA_NEAR{-1944, -618, -8482};  // 1150 units in, towards the station
constexpr KdPoint3 CAMERA_PORT{2170, -930, -2015};
constexpr KdPoint3 CAMERA_END{2090, -890, -2160};
constexpr int DRIFT_END = 120, SWEEP_END = 259, FIGHTER_LAUNCH = 259, SKIFF_LAUNCH = 266;
constexpr int JUMP_FRAME = 16;  // scene 2: where the drives open

KdWorld approach() {
  KdWorld w;
  w.endFrame = KD_FLIGHT_A_END;
  const KdPoint3 axis = scaled(STATION_AXIS, 1024);
  const KdPoint3 port = add(STATION, scaled(axis, 470));
  // Across the port: one way up, the other to its side.
  const KdPoint3 across = scaled(cross(axis, cross(UP, axis)), 150);
  w.camera = {lookLevel(0, CAMERA_FAR, STATION), lookLevel(DRIFT_END, CAMERA_NEAR, STATION),
              lookLevel(SWEEP_END, CAMERA_PORT, port)};
  // As the ships come, the camera drifts back a little, still on the port.
  w.camera.push_back(lookLevel(KD_FLIGHT_A_END - 1, CAMERA_END, port));

  KdWorldObject station{"HQBASE.BIN", {}, {}};
  int angles[3];
  anglesOf(Mesh::station, {axis, UP}, angles);
  station.keys.push_back(placed(0, STATION, angles));
  angles[0] += STATION_SPIN;
  station.keys.push_back(placed(KD_FLIGHT_A_END - 1, STATION, angles));
  station.rest = station.keys[0];

  // The ships wait at the port, noses out, then launch: slow away from it, fast past the
  // camera, gone behind it at the last frame.
  struct Launch {
    const char* mesh;
    Mesh kind;
    KdPoint3 parked;
    int launch;
    KdPoint3 gone;
  };
  // They pass the camera one on each side and end behind it.
  const Basis view = basisOf(w.camera[2]);
  const Launch ships[] = {
      {"SHIP2.BIN", Mesh::ship2, add(port, across), FIGHTER_LAUNCH, inView(CAMERA_PORT, view, 260, 40, -500)},
      {"SKIFF.BIN", Mesh::skiff, sub(port, across), SKIFF_LAUNCH, inView(CAMERA_PORT, view, -230, 70, -300)},
  };
  w.objects.push_back(station);
  for (const Launch& l : ships) {
    KdWorldObject o{l.mesh, {}, {}};
    const Heading out{axis, UP};
    o.keys.push_back(headed(0, l.kind, l.parked, out, nullptr));
    o.keys.push_back(headed(l.launch, l.kind, l.parked, out, &o.keys.back()));
    o.keys.push_back(headed(KD_FLIGHT_A_END - 1, l.kind, l.gone, {sub(l.gone, l.parked), UP}, &o.keys.back()));
    o.rest = o.keys[0];
    w.objects.push_back(o);
  }
  return w;
}

// Scene 2. Behind the two ships as they open their drives: a moment of cruising, then they
// leap away into the distance.
KdWorld jump() {
  KdWorld w;
  w.endFrame = KD_FLIGHT_B_END;
  w.camera = {lookLevel(0, {0, -60, -640}, {0, -30, 3000}), lookLevel(KD_FLIGHT_B_END - 1, {0, -50, -540}, {0, -40, 3000})};
  const Heading ahead{{0, 0, 1024}, UP};
  struct Leap {
    const char* mesh;
    Mesh kind;
    KdPoint3 from, to;
  };
  // Cruising, then the leap: the second stretch starts at many times the first one's speed.
  for (const Leap& l : {Leap{"SHIP2.BIN", Mesh::ship2, {-115, 0, 0}, {-520, -260, 26000}},
                        Leap{"SKIFF.BIN", Mesh::skiff, {135, 30, 160}, {560, -180, 25000}}}) {
    KdWorldObject o{l.mesh, {}, {}};
    const KdPoint3 cruise = add(l.from, {0, 0, 260});
    o.keys.push_back(headed(0, l.kind, l.from, ahead, nullptr));
    o.keys.push_back(headed(JUMP_FRAME, l.kind, cruise, ahead, &o.keys.back()));
    o.keys.push_back(headed(KD_FLIGHT_B_END - 1, l.kind, l.to, {sub(l.to, cruise), UP}, &o.keys.back()));
    o.rest = o.keys[0];
    w.objects.push_back(o);
  }
  return w;
}

}  // namespace

KdWorld kdFlightWorld(const std::string& name) {
  if (name == "scene1.wld") return approach();
  if (name == "scene2.wld") return jump();
  return {};
}

// ---- The tunnel ----------------------------------------------------------------------------

std::vector<uint8_t> kdTunnelMap() {
  std::vector<uint8_t> map = kdSpacePalette();
  // The tunnel's light, from near black through violet and magenta to a hot pink-white: away
  // from the ships' steel blues, so that even a distant ship stands out against it.
  const KdRgb keys[] = {{1, 0, 3}, {6, 0, 14}, {18, 2, 30}, {38, 4, 40}, {58, 22, 44}, {63, 54, 58}};
  kdKeyedRamp(map.data(), KD_TUNNEL_COLOURS.first, KD_TUNNEL_COLOURS.count, keys, 6);
  map.resize(768 + 65536);
  uint8_t* texels = map.data() + 768;
  // Rows run along the tunnel (its depth), columns round it; everything repeats every 256
  // texels both ways, so the texture streams without a seam.
  for (int row = 0; row < 256; ++row)
    for (int col = 0; col < 256; ++col) {
      const int clouds = kdFractalNoise(col, row, 64, 4, 256, 77);
      // Six arms of light winding round the tunnel.
      const int arms = kdSin((col * 6 * 16 + row * 2 * 16 + clouds / 2) & 4095);
      // Rings of energy running down it, four to a turn of the texture.
      const int ring = kdCos((row * 4 * 16 + clouds / 8) & 4095);
      int v = 500 + (clouds - 2048) / 2 + arms / 20 + (ring > 15000 ? (ring - 15000) : 0);
      if (arms > 11000) v += (arms - 11000) * 2 / 5;
      texels[row * 256 + col] = uint8_t(KD_TUNNEL_COLOURS.first + kdDither(v, KD_TUNNEL_COLOURS.count, col, row));
    }
  return map;
}

void kdActTwoFlightFiles(std::vector<KdFile>& out) {
  out.push_back({"HQBASE.BIN", kdSolidBin(kdHqStation())});
  out.push_back({"scene1.wld", kdWldBytes(kdFlightWorld("scene1.wld"))});
  out.push_back({"scene2.wld", kdWldBytes(kdFlightWorld("scene2.wld"))});
  const auto deck = std::make_unique<KdCanvas>(kdHqDeck());
  const auto screen = std::make_unique<KdCanvas>(kdHqBriefingScreen());
  out.push_back({"hq-demo1.pcx", encodePcx(deck->pixels, KD_W, KD_H, deck->palette)});
  out.push_back({"hq-demo2.pcx", encodePcx(screen->pixels, KD_W, KD_H, screen->palette)});
  out.push_back({"tunnel.map", kdTunnelMap()});
}
