// Act two's credits scenes as data: the landscape and sphere of the landscape credits, the
// credits world and its meshes.
#include "tools/kivdata/kd_a2credits.h"

#include <algorithm>
#include <cstdlib>

#include "tools/kivdata/kd_a2planet.h"
#include "tools/kivdata/kd_a2textures.h"
#include "tools/kivdata/kd_flights.h"
#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_noise.h"

namespace {

// The older engine's shading types, kept in the files (the scenes set some of them again).
constexpr int GOURAUD = 3;
constexpr int TEXTURED = 5;
constexpr int TEXTURE_AND_LIGHT_MAP = 9;

constexpr int TURN = 4096;  // kdSin's full turn

// a * s / 16384, rounded to nearest (s a sine or cosine of kdSin's scale).
int scaled(int a, int s) {
  const int64_t p = int64_t(a) * s;
  return int(p >= 0 ? (p + 8192) / 16384 : -((-p + 8192) / 16384));
}

// Adds the triangle with its corners in the order that makes the engine's normal, (c - a) x
// (b - a), point along (ox, oy, oz).
void addFacing(KdMesh& mesh, int a, int b, int c, int64_t ox, int64_t oy, int64_t oz) {
  const KdVertex &A = mesh.vertices[a], &B = mesh.vertices[b], &C = mesh.vertices[c];
  const int64_t e1[3] = {B.x - A.x, B.y - A.y, B.z - A.z};
  const int64_t e2[3] = {C.x - A.x, C.y - A.y, C.z - A.z};
  const int64_t n[3] = {e2[1] * e1[2] - e2[2] * e1[1], e2[2] * e1[0] - e2[0] * e1[2], e2[0] * e1[1] - e2[1] * e1[0]};
  if (n[0] * ox + n[1] * oy + n[2] * oz < 0) std::swap(b, c);
  kdMeshTriangle(mesh, a, b, c);
}

// The height picture under a point of the landscape seen from above: 1..255 over its width.
int mapCoord(int along) { return std::clamp(128 + along * 127 / KD_LANDSCAPE_RADIUS, 1, 255); }

int landVertex(KdMesh& mesh, int x, int y, int z) { return kdMeshVertex(mesh, x, y, z, mapCoord(x), mapCoord(z)); }

// The top's height over the valley floor at ring i, segment j: flat out to the floor's edge,
// rising to a crest of mountains whose height varies round the valley, then hills falling
// away to the edge.
int landHeight(int ring, int segment) {
  const int r = KD_LANDSCAPE_RADIUS * ring / KD_LANDSCAPE_RINGS;
  if (r <= KD_LANDSCAPE_FLOOR) return 0;
  constexpr int crestAt = KD_LANDSCAPE_RADIUS * 57 / 100;
  const int peaks = kdFractalNoise(segment * 32, 0, 128, 3, KD_LANDSCAPE_SEGMENTS * 32, 611);
  const int crest = 260 + (peaks - 2048) * 50 / 2048;
  if (r < crestAt) {
    const int t = (r - KD_LANDSCAPE_FLOOR) * 1024 / (crestAt - KD_LANDSCAPE_FLOOR);
    return crest * int(int64_t(t) * t * (3 * 1024 - 2 * t) / (1024 * 1024)) / 1024;
  }
  const int t = (r - crestAt) * 1024 / (KD_LANDSCAPE_RADIUS - crestAt);
  const int hills = kdFractalNoise(segment * 32, ring * 64, 64, 3, KD_LANDSCAPE_SEGMENTS * 32, 619);
  return crest - crest * 62 / 100 * t / 1024 + (hills - 2048) * 40 / 2048;
}

// Rings of points round the y axis, `outer` one or two times as many as `inner`, joined into
// triangles, each face turned along (0, sign, 0).
void joinRings(KdMesh& mesh, const std::vector<int>& inner, const std::vector<int>& outer, int sign) {
  const size_t n = inner.size();
  if (outer.size() == n) {
    for (size_t j = 0; j < n; ++j) {
      const int a = inner[j], b = inner[(j + 1) % n], c = outer[(j + 1) % n], d = outer[j];
      addFacing(mesh, a, b, c, 0, sign, 0);
      addFacing(mesh, a, c, d, 0, sign, 0);
    }
    return;
  }
  for (size_t j = 0; j < n; ++j) {
    const int a = inner[j], b = inner[(j + 1) % n];
    const int c = outer[2 * j], d = outer[2 * j + 1], e = outer[(2 * j + 2) % outer.size()];
    addFacing(mesh, a, c, d, 0, sign, 0);
    addFacing(mesh, a, d, b, 0, sign, 0);
    addFacing(mesh, b, d, e, 0, sign, 0);
  }
}

void fan(KdMesh& mesh, int centre, const std::vector<int>& ring, int sign) {
  for (size_t j = 0; j < ring.size(); ++j) addFacing(mesh, centre, ring[j], ring[(j + 1) % ring.size()], 0, sign, 0);
}

// Ring `ring` of the landscape's top (1..KD_LANDSCAPE_RINGS), its heights from landHeight.
std::vector<int> topRing(KdMesh& mesh, int ring) {
  const int r = KD_LANDSCAPE_RADIUS * ring / KD_LANDSCAPE_RINGS;
  std::vector<int> points;
  for (int j = 0; j < KD_LANDSCAPE_SEGMENTS; ++j) {
    const int a = j * TURN / KD_LANDSCAPE_SEGMENTS;
    points.push_back(landVertex(mesh, scaled(r, kdCos(a)), landHeight(ring, j), scaled(r, kdSin(a))));
  }
  return points;
}

// A ring of `points` of the rock beneath at height y, its radius r give or take 6 per cent.
std::vector<int> rockRing(KdMesh& mesh, int points, int r, int y, uint32_t seed) {
  std::vector<int> ring;
  for (int j = 0; j < points; ++j) {
    const int a = j * TURN / points;
    const int wobble = (kdFractalNoise(j * 32, 0, 64, 2, points * 32, seed) - 2048) * 6 / 2048;
    const int radius = r + r * wobble / 100;
    ring.push_back(landVertex(mesh, scaled(radius, kdCos(a)), y, scaled(radius, kdSin(a))));
  }
  return ring;
}

// Where a sphere's texture coordinates lie: a square of `span` texels from (u0, v0).
struct UvPatch {
  int u0, v0, span;
};
constexpr UvPatch WHOLE_TEXTURE{0, 0, 256};

// A sphere of latitude rings, its radius changed by up to `bump` per cent of noise (0 for a
// smooth one); u once round, v from pole to pole, over `patch`.
KdMesh bumpySphere(int radius, int segments, int stacks, int bump, uint32_t seed, int shading,
                   UvPatch patch = WHOLE_TEXTURE) {
  KdMesh mesh;
  mesh.shading = shading;
  auto point = [&](int k, int j) {
    const int phi = k * (TURN / 2) / stacks, a = (j % segments) * TURN / segments;
    // The poles are one place each, whichever segment reaches them.
    const int at = k == 0 || k == stacks ? 0 : j % segments;
    const int noise = bump ? (kdFractalNoise(at * 32, k * 32, 64, 3, segments * 32, seed) - 2048) : 0;
    const int r = radius + radius * bump * noise / (100 * 2048);
    const int ring = scaled(r, kdSin(phi));
    return kdMeshVertex(mesh, scaled(ring, kdCos(a)), -scaled(r, kdCos(phi)), scaled(ring, kdSin(a)),
                        std::min(255, patch.u0 + patch.span * j / segments),
                        std::min(255, patch.v0 + patch.span * k / stacks));
  };
  for (int k = 0; k < stacks; ++k) {
    for (int j = 0; j < segments; ++j) {
      const int a = point(k, j), b = point(k, j + 1), c = point(k + 1, j + 1), d = point(k + 1, j);
      const KdVertex& m = mesh.vertices[a];
      const KdVertex& n = mesh.vertices[c];
      // Outwards: from the centre through the middle of the quad.
      const int64_t ox = m.x + n.x, oy = m.y + n.y, oz = m.z + n.z;
      if (k > 0) addFacing(mesh, a, b, c, ox, oy, oz);
      if (k + 1 < stacks) addFacing(mesh, a, c, d, ox, oy, oz);
    }
  }
  return mesh;
}

// The patch of the land texture nearest its texel 10 on average, of the fewest levels: what
// the globe shows.
UvPatch globeLandPatch() {
  const std::vector<uint8_t> land = kdLandTexture();
  const int side = KD_CREDITS_GLOBE_PATCH;
  UvPatch best{0, 0, side};
  int bestScore = 1 << 30;
  for (int v0 = 0; v0 + side < KD_TEX; v0 += 8) {
    for (int u0 = 0; u0 + side < KD_TEX; u0 += 8) {
      int low = 255, high = 0, sum = 0;
      for (int v = v0; v <= v0 + side; ++v) {
        for (int u = u0; u <= u0 + side; ++u) {
          const int t = land[v * KD_TEX + u];
          low = std::min(low, t), high = std::max(high, t), sum += t;
        }
      }
      const int mean16 = 16 * sum / ((side + 1) * (side + 1));
      const int score = (high - low) * 16 + std::abs(mean16 - 16 * 10);
      if (score < bestScore) bestScore = score, best = UvPatch{u0, v0, side};
    }
  }
  return best;
}

// The ship: a slim hull turned about its length, nose along +x, a flared tail.
KdMesh shipMesh() {
  KdMesh lathe;
  kdLathe(lathe, {{0, -140, 0}, {14, -110, 0}, {26, -60, 0}, {32, 0, 0}, {30, 60, 0}, {22, 96, 0},
                  {46, 118, 0}, {0, 124, 0}},
          10);
  KdMesh ship;
  ship.shading = GOURAUD;
  // Along y as turned; a quarter turn about z lays the nose along +x (a turn keeps the winding).
  std::vector<int> moved;
  for (const KdVertex& v : lathe.vertices) moved.push_back(kdMeshVertex(ship, -v.y, v.x, v.z, v.u, v.v));
  for (size_t i = 0; i + 2 < lathe.indexes.size(); i += 3)
    kdMeshTriangle(ship, moved[lathe.indexes[i]], moved[lathe.indexes[i + 1]], moved[lathe.indexes[i + 2]]);
  return ship;
}

std::vector<uint8_t> centredBin(KdMesh mesh) {
  kdMeshCentre(mesh);
  return kdBinBytes(mesh);
}

KdKey placed(int frame, int x, int y, int z, int ax = 0, int ay = 0, int az = 0) {
  return KdKey{frame, x, y, z, ax, ay, az};
}

// The frames of the loop's keys: `count` segments from 0 to endFrame - 1.
int keyFrame(int i, int count) { return i * (KD_CREDITS_END_FRAME - 1) / count; }

// A moon on a tilted orbit of `count` keys, turning as it goes; the last key is the first.
KdWorldObject moon(const char* mesh, int radius, int height, int phase, int direction, int count) {
  KdWorldObject o{mesh, {}, {}};
  for (int i = 0; i <= count; ++i) {
    const int a = phase + direction * (i % count) * TURN / count;
    const int y = height + scaled(height / 2, kdSin(a));
    o.keys.push_back(placed(keyFrame(i, count), scaled(radius, kdCos(a)), y, scaled(radius, kdSin(a)), 0,
                            i * 360 / count, 0));
  }
  o.rest = o.keys.front();
  return o;
}

KdWorld creditsWorld() {
  KdWorld world;
  world.endFrame = KD_CREDITS_END_FRAME;
  // The camera sways round the globe and comes back to where the scene puts it.
  const int sway[][3] = {{0, 0, -3000}, {900, -350, -2700}, {0, -600, -2500}, {-900, -300, -2700}, {0, 0, -3000}};
  for (int i = 0; i < 5; ++i)
    world.camera.push_back(kdCameraKey(keyFrame(i, 4), sway[i][0], sway[i][1], sway[i][2], 0, 0, 0));
  // Object 0, the ship: round the globe, across the picture in front of it and back behind
  // it, its nose along its course (it turns a whole turn a loop).
  KdWorldObject ship{"CRSHIP.BIN", {}, {}};
  ship.keys = {placed(keyFrame(0, 4), -3200, -700, 600, 0, 31, 8), placed(keyFrame(1, 4), 0, -300, -1300, 0, 0, 0),
               placed(keyFrame(2, 4), 3200, -700, 600, 0, -31, -8), placed(keyFrame(3, 4), 0, -900, 3500, 0, -180, 0),
               placed(keyFrame(4, 4), -3200, -700, 600, 0, -329, 8)};
  ship.rest = ship.keys.front();
  // Object 2, the globe: at the centre, its axis tilted, one turn a loop.
  KdWorldObject globe{"CRGLOBE.BIN", {}, {}};
  for (int i = 0; i <= 4; ++i) globe.keys.push_back(placed(keyFrame(i, 4), 0, 0, 0, 15, i * 90, 0));
  globe.rest = globe.keys.front();
  world.objects = {ship, moon("CRMOON1.BIN", 1500, -250, 0, 1, 5), globe, moon("CRMOON2.BIN", 1250, 200, TURN / 2, -1, 5)};
  return world;
}

}  // namespace

KdMesh kdLandscapeMesh() {
  KdMesh mesh;
  mesh.shading = TEXTURE_AND_LIGHT_MAP;
  // The top: the centre, then the rings outwards, every face turned up.
  const int centre = landVertex(mesh, 0, 0, 0);
  std::vector<std::vector<int>> rings;
  for (int i = 1; i <= KD_LANDSCAPE_RINGS; ++i) rings.push_back(topRing(mesh, i));
  fan(mesh, centre, rings.front(), 1);
  for (size_t i = 0; i + 1 < rings.size(); ++i) joinRings(mesh, rings[i], rings[i + 1], 1);
  // The rock beneath: from the edge in coarser rings to a point, every face turned down. Its
  // few vertices keep the mean high, over the valley floor.
  const int half = KD_LANDSCAPE_SEGMENTS / 2, quarter = KD_LANDSCAPE_SEGMENTS / 4;
  const std::vector<int> shoulder = rockRing(mesh, half, KD_LANDSCAPE_RADIUS * 88 / 100, -60, 613);
  const std::vector<int> waist = rockRing(mesh, quarter, KD_LANDSCAPE_RADIUS * 48 / 100, -130, 617);
  joinRings(mesh, shoulder, rings.back(), -1);
  joinRings(mesh, waist, shoulder, -1);
  fan(mesh, landVertex(mesh, 0, -160, 0), waist, -1);
  return mesh;
}

KdMesh kdSphereMesh() { return bumpySphere(KD_SPHERE_RADIUS, 20, 10, 0, 0, TEXTURE_AND_LIGHT_MAP); }

std::vector<uint8_t> kdCreditsWorld() { return kdWldBytes(creditsWorld()); }

void kdActTwoCreditFiles(std::vector<KdFile>& out) {
  out.push_back({"GLIMBO.BIN", centredBin(kdLandscapeMesh())});
  out.push_back({"SPHERE.BIN", centredBin(kdSphereMesh())});
  out.push_back({"credits.wld", kdCreditsWorld()});
  out.push_back({"CRSHIP.BIN", centredBin(shipMesh())});
  out.push_back({"CRMOON1.BIN", centredBin(bumpySphere(170, 14, 9, 14, 631, TEXTURED))});
  out.push_back({"CRGLOBE.BIN", centredBin(bumpySphere(KD_CREDITS_GLOBE_RADIUS, 24, 14, 0, 0, TEXTURE_AND_LIGHT_MAP,
                                                      globeLandPatch()))});
  out.push_back({"CRMOON2.BIN", centredBin(bumpySphere(120, 12, 8, 18, 641, TEXTURED))});
}
