// Act two's planet: the crew's lander dives into an alien sea, fights its way over the hills,
// takes the key from the aliens' base and leaves the planet, which shows its true colours as
// it turns; then Frenk waves goodbye. Meshes, worlds, height maps, the shadow map and the
// insert picture, all from integer arithmetic.
#include "tools/kivdata/kd_a2planet.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "tools/kivdata/kd_canvas.h"
#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_mesh.h"
#include "tools/kivdata/kd_noise.h"
#include "tools/kivdata/kd_pictures.h"
#include "video/pcx.h"

namespace {

// ---- Meshes with a shading type and texture per face ---------------------------------------

// The older engine's shading types the meshes use.
constexpr int FLAT = 2, GOURAUD = 3, ENV_STORED = 6, LIT_TEXTURE = 9, ENV = 10;
// Texture slots at start-up: 0 metal, 1 green glow, 2 blue sky, 3 land, 4 clouds, 5 planet.
constexpr int METAL = 0, GREEN = 1, BLUE = 2, LAND = 3;

struct Model {
  KdMesh mesh;
  std::vector<int> shading, texture;  // one per triangle
};

struct P3 {
  int x, y, z;
};

// The face normal as the engine computes it (sums over the edges), in 64 bits.
void engineNormal(const KdVertex& a, const KdVertex& b, const KdVertex& c, int64_t n[3]) {
  const KdVertex* v[3] = {&a, &b, &c};
  n[0] = n[1] = n[2] = 0;
  for (int k = 0; k < 3; ++k) {
    const KdVertex& p = *v[k];
    const KdVertex& q = *v[(k + 2) % 3];
    n[0] += int64_t(p.z + q.z) * (p.y - q.y);
    n[1] += int64_t(p.x + q.x) * (p.z - q.z);
    n[2] += int64_t(p.y + q.y) * (p.x - q.x);
  }
}

// A triangle whose engine normal points along `out` (the side it is seen from).
void triangle(Model& m, int a, int b, int c, P3 out, int shading, int texture) {
  if (a == b || b == c || a == c) return;
  int64_t n[3];
  engineNormal(m.mesh.vertices[a], m.mesh.vertices[b], m.mesh.vertices[c], n);
  if (n[0] * out.x + n[1] * out.y + n[2] * out.z < 0) std::swap(b, c);
  m.mesh.indexes.insert(m.mesh.indexes.end(), {a, b, c});
  m.shading.push_back(shading);
  m.texture.push_back(texture);
}

int vertex(Model& m, P3 p, int u = 0, int v = 0) { return kdMeshVertex(m.mesh, p.x, p.y, p.z, u, v); }

// A convex solid of eight corners: 0..3 round one end, 4..7 round the other in the same turn;
// each side faces away from the middle.
void block(Model& m, const P3 (&c)[8], int shading, int texture = METAL) {
  P3 mid{0, 0, 0};
  for (const P3& p : c) mid = {mid.x + p.x, mid.y + p.y, mid.z + p.z};
  mid = {mid.x / 8, mid.y / 8, mid.z / 8};
  const int sides[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
  for (const auto& s : sides) {
    P3 centre{0, 0, 0};
    for (int k : s) centre = {centre.x + c[k].x, centre.y + c[k].y, centre.z + c[k].z};
    const P3 out{centre.x / 4 - mid.x, centre.y / 4 - mid.y, centre.z / 4 - mid.z};
    const int q[4] = {vertex(m, c[s[0]]), vertex(m, c[s[1]]), vertex(m, c[s[2]]), vertex(m, c[s[3]])};
    triangle(m, q[0], q[1], q[2], out, shading, texture);
    triangle(m, q[0], q[2], q[3], out, shading, texture);
  }
}

// A box from (x0, y0, z0) to (x1, y1, z1).
void box(Model& m, P3 lo, P3 hi, int shading, int texture = METAL) {
  const P3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                   {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  block(m, c, shading, texture);
}

// A box whose two ends (at y0 and y1) have their own half sizes: pillars, plinths, rocks.
void frustum(Model& m, P3 centre, int y0, int halfX0, int halfZ0, int y1, int halfX1, int halfZ1,
             int shading, int texture = METAL) {
  const P3 c[8] = {{centre.x - halfX0, y0, centre.z - halfZ0}, {centre.x + halfX0, y0, centre.z - halfZ0},
                   {centre.x + halfX0, y0, centre.z + halfZ0}, {centre.x - halfX0, y0, centre.z + halfZ0},
                   {centre.x - halfX1, y1, centre.z - halfZ1}, {centre.x + halfX1, y1, centre.z - halfZ1},
                   {centre.x + halfX1, y1, centre.z + halfZ1}, {centre.x - halfX1, y1, centre.z + halfZ1}};
  block(m, c, shading, texture);
}

// A part made with the mesh tools, moved by `at`, its faces given one type and texture; the
// lathe winds its faces outwards already.
void append(Model& m, const KdMesh& part, P3 at, int shading, int texture) {
  const int base = int(m.mesh.vertices.size());
  for (const KdVertex& v : part.vertices) m.mesh.vertices.push_back({v.x + at.x, v.y + at.y, v.z + at.z, v.u, v.v});
  for (size_t i = 0; i + 2 < part.indexes.size(); i += 3) {
    for (int k = 0; k < 3; ++k) m.mesh.indexes.push_back(base + part.indexes[i + k]);
    m.shading.push_back(shading);
    m.texture.push_back(texture);
  }
}

// A lathed ball of radius r round (0, 0, 0) with `bands` rings of faces, texture rows v0..v1.
KdMesh ball(int r, int segments, int bands, int v0 = 0, int v1 = 0) {
  std::vector<KdProfilePoint> profile;
  for (int k = 0; k <= bands; ++k) {
    const int a = k * 2048 / bands;  // from the top pole (y = -r) round to the bottom one
    profile.push_back({int(int64_t(r) * kdSin(a) / 16384), int(-int64_t(r) * kdCos(a) / 16384),
                       v0 + (v1 - v0) * k / bands});
  }
  profile.front().r = profile.back().r = 0;
  KdMesh mesh;
  kdLathe(mesh, profile, segments);
  return mesh;
}

// Centred as the loaders centre it, so that a world's positions place the mesh's middle.
std::vector<uint8_t> binBytes(Model m) {
  kdMeshCentre(m.mesh);
  std::vector<uint8_t> out;
  auto put = [&](int v) {
    for (int b = 0; b < 4; ++b) out.push_back(uint8_t(uint32_t(v) >> (8 * b)));
  };
  put(int(m.mesh.indexes.size() / 3));
  put(int(m.mesh.vertices.size()));
  for (const KdVertex& v : m.mesh.vertices)
    for (int value : {v.x, v.y, v.z, v.u, v.v}) put(value);
  for (size_t i = 0; i + 2 < m.mesh.indexes.size(); i += 3) {
    put(3);
    for (int k = 0; k < 3; ++k) put(m.mesh.indexes[i + k]);
    put(m.shading[i / 3]);
    put(m.texture[i / 3]);
  }
  return out;
}

// ---- The meshes -------------------------------------------------------------------------------

// A 24 x 24 surface, vertex 24 * row + column; `up` is the side its faces are seen from.
Model grid(int spacing, int up, int shading, int texture) {
  Model m;
  const int half = spacing * (KD_GRID_SIDE - 1) / 2;
  for (int row = 0; row < KD_GRID_SIDE; ++row)
    for (int col = 0; col < KD_GRID_SIDE; ++col)
      m.mesh.vertices.push_back({col * spacing - half, 0, row * spacing - half, col * 255 / (KD_GRID_SIDE - 1),
                                 row * 255 / (KD_GRID_SIDE - 1)});
  for (int row = 0; row + 1 < KD_GRID_SIDE; ++row)
    for (int col = 0; col + 1 < KD_GRID_SIDE; ++col) {
      const int a = row * KD_GRID_SIDE + col, b = a + 1, c = a + KD_GRID_SIDE + 1, d = a + KD_GRID_SIDE;
      triangle(m, a, b, c, {0, up, 0}, shading, texture);
      triangle(m, a, c, d, {0, up, 0}, shading, texture);
    }
  return m;
}

// The crew's lander, nose along +z: a wedge of a hull with a canopy, two engine pods on short
// wings and a tail fin, about 330 long and 300 wide.
Model lander() {
  Model m;
  const P3 hull[8] = {{-60, -30, -150}, {60, -30, -150}, {60, 40, -150}, {-60, 40, -150},
                      {-14, -6, 180},   {14, -6, 180},   {14, 14, 180},  {-14, 14, 180}};
  block(m, hull, FLAT);
  const P3 canopy[8] = {{-34, -30, -60}, {34, -30, -60}, {34, -30, 90}, {-34, -30, 90},
                        {-20, -58, -30}, {20, -58, -30}, {8, -26, 100}, {-8, -26, 100}};
  block(m, canopy, FLAT);
  for (int side : {-1, 1}) {
    const P3 wing[8] = {{side * 60, 0, -120}, {side * 60, 14, -120}, {side * 60, 14, 40}, {side * 60, 0, 40},
                        {side * 112, 4, -130}, {side * 112, 14, -130}, {side * 112, 14, -40}, {side * 112, 4, -40}};
    block(m, wing, FLAT);
    const P3 pod[8] = {{side * 112 - 26, -20, -160}, {side * 112 + 26, -20, -160},
                       {side * 112 + 26, 30, -160},  {side * 112 - 26, 30, -160},
                       {side * 112 - 16, -10, 60},   {side * 112 + 16, -10, 60},
                       {side * 112 + 16, 20, 60},    {side * 112 - 16, 20, 60}};
    block(m, pod, FLAT);
  }
  const P3 fin[8] = {{-6, -30, -150}, {6, -30, -150}, {6, -30, -60}, {-6, -30, -60},
                     {-3, -100, -170}, {3, -100, -170}, {3, -96, -130}, {-3, -96, -130}};
  block(m, fin, FLAT);
  return m;
}

// The aliens' sea mine: a ball with eight spikes.
Model mine() {
  Model m;
  append(m, ball(80, 10, 6), {0, 0, 0}, FLAT, METAL);
  const P3 dirs[8] = {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
  for (const P3& d : dirs) {
    const P3 tip{d.x * 90, d.y * 90, d.z * 90}, at{d.x * 40, d.y * 40, d.z * 40};
    // A four-sided point rising from inside the ball.
    const P3 base[4] = {{at.x + 18 * d.x, at.y, at.z}, {at.x, at.y + 18 * d.y, at.z}, {at.x - 18 * d.x, at.y, at.z},
                        {at.x, at.y - 18 * d.y, at.z}};
    const int top = vertex(m, tip);
    for (int k = 0; k < 4; ++k) triangle(m, vertex(m, base[k]), vertex(m, base[(k + 1) % 4]), top, d, FLAT, METAL);
  }
  return m;
}

// Rock pillars on the sea floor.
Model rocks() {
  Model m;
  frustum(m, {-700, 0, 300}, 400, 150, 130, -500, 70, 60, FLAT);
  frustum(m, {-520, 0, 700}, 400, 110, 100, -150, 50, 40, FLAT);
  frustum(m, {760, 0, 500}, 400, 170, 150, -380, 60, 80, FLAT);
  return m;
}

// The aliens' saucer: a chrome disc with a dome.
Model saucer() {
  Model m;
  KdMesh disc;
  kdLathe(disc, {{0, -50, 0}, {38, -50, 0}, {56, -28, 0}, {70, -14, 0}, {150, 0, 0}, {70, 16, 0}, {0, 20, 0}}, 16);
  append(m, disc, {0, 0, 0}, ENV_STORED, METAL);
  return m;
}

// The aliens' gun turret: a drum, a cap and a barrel pointing at the sky.
Model turret() {
  Model m;
  KdMesh drum;
  kdLathe(drum, {{0, -60, 0}, {50, -60, 0}, {70, -30, 0}, {90, 0, 0}, {90, 60, 0}, {0, 60, 0}}, 10);
  append(m, drum, {0, 0, 0}, FLAT, METAL);
  const P3 barrel[8] = {{-12, -50, -12}, {12, -50, -12}, {12, -50, 12}, {-12, -50, 12},
                        {-8, -190, 50}, {8, -190, 50}, {8, -186, 70}, {-8, -186, 70}};
  block(m, barrel, FLAT);
  return m;
}

// The aliens' base: a dome on a ring wall.
Model dome() {
  Model m;
  std::vector<KdProfilePoint> profile;
  for (int k = 0; k <= 5; ++k) {
    const int a = k * 1024 / 5;
    profile.push_back({int(int64_t(420) * kdSin(a) / 16384), int(-int64_t(420) * kdCos(a) / 16384), 0});
  }
  profile.front().r = 0;
  profile.push_back({440, 40, 0});
  profile.push_back({0, 40, 0});
  KdMesh mesh;
  kdLathe(mesh, profile, 18);
  append(m, mesh, {0, 0, 0}, ENV, GREEN);
  return m;
}

// The key the crew came for: a ring bow, a shaft and two teeth.
Model key() {
  std::vector<KdPiece> pieces;
  kdBand(pieces, 0, 0, 70, 70, 40, 40, 0, 4096, 256);
  kdRect(pieces, 60, -14, 300, 14);
  kdRect(pieces, 230, -56, 252, -14);
  kdRect(pieces, 268, -44, 290, -14);
  KdMesh mesh;
  kdExtrude(mesh, pieces, 0, 1, 28);
  Model m;
  append(m, mesh, {0, 0, 0}, ENV_STORED, METAL);
  return m;
}

Model plinth() {
  Model m;
  frustum(m, {0, 0, 0}, 120, 130, 130, -60, 95, 95, FLAT);
  frustum(m, {0, 0, 0}, -60, 80, 80, -90, 110, 110, FLAT);
  return m;
}

// Heights of the ground round the base (y up is negative): low rolling hills, flat where the
// base stands.
int groundHeight(int x, int z) {
  const int n = kdFractalNoise((x + 4096) / 24, (z + 4096) / 24, 32, 4, 1024, 211) - 2048;
  const int d = int(kdIsqrt(uint64_t(int64_t(x) * x + int64_t(z) * z)));
  const int away = std::clamp((d - 1400) * 4096 / 1200, 0, 4096);  // 0 on the base's ground
  return -n * 260 / 2048 * away / 4096;
}

// The ground round the base: 20 x 20 light-mapped squares of the land texture.
Model ground() {
  Model m;
  constexpr int side = 20, spacing = 320, half = spacing * (side - 1) / 2;
  for (int row = 0; row < side; ++row)
    for (int col = 0; col < side; ++col) {
      const int x = col * spacing - half, z = row * spacing - half;
      m.mesh.vertices.push_back({x, groundHeight(x, z), z, col * 255 / (side - 1), row * 255 / (side - 1)});
    }
  for (int row = 0; row + 1 < side; ++row)
    for (int col = 0; col + 1 < side; ++col) {
      const int a = row * side + col, b = a + 1, c = a + side + 1, d = a + side;
      triangle(m, a, b, c, {0, -1, 0}, LIT_TEXTURE, LAND);
      triangle(m, a, c, d, {0, -1, 0}, LIT_TEXTURE, LAND);
    }
  return m;
}

// The planet: a ball whose texture rows run pole to pole over the height picture's first 250
// rows and whose columns go once round.
Model globe() {
  Model m;
  append(m, ball(900, 24, 14, 2, KD_GLOBE_ROWS - 2), {0, 0, 0}, ENV_STORED, METAL);
  return m;
}

// Frenk, the crew's robot, modelled upright (y down, face towards -z) and then laid on its
// back, since the finale stands it up by turning it 90 degrees about x: local (x, y, z) goes
// to (x, -z, y).
Model frenk() {
  Model m;
  append(m, ball(78, 14, 8), {0, -210, 0}, ENV, BLUE);                 // the chrome head
  for (int side : {-1, 1}) append(m, ball(24, 8, 4), {side * 34, -222, -66}, ENV, GREEN);  // eyes
  box(m, {-6, -330, -6}, {6, -286, 6}, FLAT);                         // antenna
  append(m, ball(16, 6, 3), {0, -342, 0}, GOURAUD, METAL);
  KdMesh neck, body;
  kdLathe(neck, {{0, -142, 0}, {24, -142, 0}, {30, -118, 0}, {0, -118, 0}}, 10);
  append(m, neck, {0, 0, 0}, GOURAUD, METAL);
  kdLathe(body, {{0, -118, 0}, {62, -118, 0}, {80, -90, 0}, {84, -30, 0}, {72, 30, 0}, {56, 44, 0}, {0, 44, 0}}, 14);
  append(m, body, {0, 0, 0}, GOURAUD, METAL);
  // The right arm waves, the left one hangs.
  const P3 wave[8] = {{70, -100, -16}, {92, -112, -16}, {92, -112, 16}, {70, -100, 16},
                      {150, -250, -12}, {170, -240, -12}, {170, -240, 12}, {150, -250, 12}};
  block(m, wave, FLAT);
  append(m, ball(22, 8, 4), {166, -262, 0}, GOURAUD, METAL);
  KdMesh arm, leg;
  kdLathe(arm, {{0, -100, 0}, {14, -96, 0}, {14, 10, 0}, {0, 14, 0}}, 8);
  append(m, arm, {-96, 0, 0}, GOURAUD, METAL);
  append(m, ball(22, 8, 4), {-96, 30, 0}, GOURAUD, METAL);
  kdLathe(leg, {{0, 40, 0}, {17, 44, 0}, {17, 140, 0}, {0, 142, 0}}, 8);
  for (int side : {-1, 1}) {
    append(m, leg, {side * 36, 0, 0}, GOURAUD, METAL);
    box(m, {side * 36 - 26, 140, -46}, {side * 36 + 26, 164, 26}, FLAT);
  }
  // Three fifths of the size he is drawn at, so that he stands about 160 pixels tall.
  for (KdVertex& v : m.mesh.vertices) {
    const int y = v.y, z = v.z;
    v.x = v.x * 3 / 5;
    v.y = z * 3 / 5;
    v.z = -y * 3 / 5;
  }
  m.mesh.lookup.clear();
  return m;
}

// ---- Worlds -----------------------------------------------------------------------------------

struct MeshFile {
  const char* name;
  Model (*make)();
};
Model sea() { return grid(KD_SEA_SPACING, -1, ENV, BLUE); }
Model hillSurface() { return grid(KD_HILL_SPACING, 1, ENV, GREEN); }
const MeshFile meshFiles[] = {{"LANDER.BIN", lander}, {"MINE.BIN", mine},     {"ROCKS.BIN", rocks},
                              {"SAUCER.BIN", saucer}, {"GROUND.BIN", ground}, {"DOME.BIN", dome},
                              {"TURRET.BIN", turret}, {"KEY.BIN", key},       {"PLINTH.BIN", plinth},
                              {"GLOBE.BIN", globe},   {"FRENK.BIN", frenk},   {"SEA.BIN", sea},
                              {"HILLS.BIN", hillSurface}};

// What the loader's centring takes off a mesh: a world places the mesh's vertex mean, so a
// designed place gets the offset added back.
KdOffset centringOffset(const std::string& mesh) {
  for (const MeshFile& f : meshFiles)
    if (mesh == f.name) {
      Model m = f.make();
      return kdMeshCentre(m.mesh);
    }
  return {0, 0, 0};
}

void put32(std::vector<uint8_t>& out, int32_t v) {
  for (int b = 0; b < 4; ++b) out.push_back(uint8_t(uint32_t(v) >> (8 * b)));
}

void putKey(std::vector<uint8_t>& out, const KdKey& k) {
  for (int v : {k.frame, 1, k.ax, k.ay, k.az, k.x, k.y, k.z}) put32(out, v);
}

KdKey at(int frame, int x, int y, int z, int ax = 0, int ay = 0, int az = 0) {
  return KdKey{frame, x, y, z, ax, ay, az};
}

// Designed places: where the mesh's own origin goes (the turns are small or about the mesh's
// middle, so the offset is added unturned).
KdWorldObject still(const char* mesh, int x, int y, int z, int ax = 0, int ay = 0, int az = 0) {
  const KdOffset o = centringOffset(mesh);
  return KdWorldObject{mesh, {}, at(0, x + o.x, y + o.y, z + o.z, ax, ay, az)};
}

KdWorldObject moving(const char* mesh, std::vector<KdKey> keys) {
  const KdOffset o = centringOffset(mesh);
  for (KdKey& k : keys) k.x += o.x, k.y += o.y, k.z += o.z;
  const KdKey first = keys.front();
  return KdWorldObject{mesh, std::move(keys), first};
}

// The surfaces lie with their faces up; the hills are turned over (a half turn about z), so
// that the heights the approach writes rise above the ground instead of sinking below it.
constexpr int HILLS_TURNED = 180;

// The sea is seen from high above: the environment map shows its bright middle only on faces
// that look towards the viewer, so the ripples shimmer where a low view would see one dark
// colour. A positive first angle lifts a mesh's nose (+z) towards -y.

// Shot 1: high over the sea the lander glides down to the water; the sea starts to boil at
// frame 50 and the lander breaks up into sparks as it dives in at 58.
KdWorld entry() {
  KdWorld w;
  w.endFrame = 120;
  w.camera = {kdCameraKey(0, 0, -1500, -700, 0, 300, 300), kdCameraKey(120, 60, -1250, 100, 40, 300, 1000)};
  w.objects = {moving("LANDER.BIN", {at(0, 120, -650, -200, -10, -8, -14), at(58, 40, 270, 650, -30, 0, -4),
                                     at(120, 0, 520, 900, -40, 0, 0)}),
               still("SEA.BIN", 0, 300, 700)};
  return w;
}

// Shot 2, under the sea: the lander comes to a stop facing a mine and burns it at frame 26.
KdWorld underwater() {
  KdWorld w;
  w.endFrame = 80;
  w.camera = {kdCameraKey(0, 0, 0, -1000, 0, 0, 2000), kdCameraKey(80, 0, -20, -940, 0, -20, 2000)};
  w.objects = {moving("LANDER.BIN", {at(0, 360, 260, -200, 20, -10, 20), at(20, 135, 0, 600, 14, -6, 0),
                                     at(40, 135, 0, 600, 14, -6, 0), at(80, 60, -260, 1500, 24, -8, 0)}),
               moving("MINE.BIN", {at(0, 30, -310, 2000, 0, 0, 0), at(80, 30, -350, 2000, 30, 40, 0)}),
               still("ROCKS.BIN", 0, 500, 1400, 0, 30, 0)};
  return w;
}

// Shot 3: the lander bursts out of the rippling sea and climbs up past the viewer.
KdWorld exitShot() {
  KdWorld w;
  w.endFrame = 180;
  w.camera = {kdCameraKey(0, 0, -1500, -500, 0, 300, 600), kdCameraKey(180, -60, -1450, -420, -20, 300, 640)};
  w.objects = {moving("LANDER.BIN", {at(0, 60, 620, 560, 60, 0, 0), at(45, 40, 240, 580, 62, 10, 0),
                                     at(110, 0, -500, 420, 66, 20, 10), at(180, -80, -1500, 60, 70, 30, 20)}),
               still("SEA.BIN", 0, 300, 700)};
  return w;
}

// Shot 4: over the hills the lander, high above and behind, fires down at the saucer at 62.
KdWorld hills() {
  KdWorld w;
  w.endFrame = 80;
  w.camera = {kdCameraKey(0, 0, -1800, -650, 0, 500, 850), kdCameraKey(80, 0, -1800, -550, 0, 500, 950)};
  w.objects = {moving("LANDER.BIN", {at(0, -200, -500, 250, -30, 8, -10), at(80, -150, -490, 400, -32, 10, -6)}),
               moving("SAUCER.BIN", {at(0, -20, -190, 330, 0, 0, 0), at(80, 20, -175, 460, 0, 140, 0)}),
               still("HILLS.BIN", 0, 500, 700, 0, 0, HILLS_TURNED)};
  return w;
}

// Shot 5: the saucer, hit, bursts over the mountains at frame 22.
KdWorld mountains() {
  KdWorld w;
  w.endFrame = 40;
  w.camera = {kdCameraKey(0, 0, -1900, -650, 0, 700, 850), kdCameraKey(40, 0, -1900, -560, 0, 700, 940)};
  w.objects = {moving("SAUCER.BIN", {at(0, -160, -200, 360, 10, 0, 0), at(40, 80, -180, 500, 20, 80, 0)}),
               still("HILLS.BIN", 0, 700, 700, 0, 0, HILLS_TURNED)};
  return w;
}

// The base: the dome, the turret, the key on its plinth, on the light-mapped ground.
constexpr P3 DOME_AT{-700, -40, 1800};
constexpr P3 TURRET_AT{110, -60, 80};
constexpr P3 PLINTH_AT{0, -120, 0};
constexpr P3 KEY_AT{0, -420, 0};

// Surface shot 1: the lander comes down over the base; a beam from the ship in orbit burns the
// turret at frame 32.
KdWorld landing() {
  KdWorld w;
  w.endFrame = 120;
  w.camera = {kdCameraKey(0, 0, -500, -1600, 0, -100, 1200), kdCameraKey(120, -200, -420, -1400, -100, -120, 1200)};
  w.objects = {still("GROUND.BIN", 0, 0, 1000),
               still("DOME.BIN", DOME_AT.x, DOME_AT.y, DOME_AT.z),
               moving("LANDER.BIN", {at(0, 760, -1000, 1700, -10, -30, 0), at(82, 380, -260, 1450, -4, -24, 0),
                                     at(120, 340, -45, 1400, 0, -20, 0)}),
               still("TURRET.BIN", TURRET_AT.x, TURRET_AT.y, TURRET_AT.z)};
  return w;
}

// Surface shot 2: the key on its plinth, turning, seen from the landed lander.
KdWorld keyShot() {
  KdWorld w;
  w.endFrame = 160;
  w.camera = {kdCameraKey(0, -700, -600, -1900, 0, -320, 0), kdCameraKey(160, 600, -560, -1850, 0, -320, 0)};
  w.objects = {still("GROUND.BIN", 0, 0, 1000),
               moving("KEY.BIN", {at(0, KEY_AT.x, KEY_AT.y, KEY_AT.z, 0, 0, 90), at(160, KEY_AT.x, KEY_AT.y, KEY_AT.z, 0, 200, 90)}),
               still("PLINTH.BIN", PLINTH_AT.x, PLINTH_AT.y, PLINTH_AT.z, 0, 45, 0),
               still("LANDER.BIN", 300, -80, 800, 0, -150, 0)};
  return w;
}

// Surface shot 3: the key rises into the lander and the lander lifts off.
KdWorld liftOff() {
  KdWorld w;
  w.endFrame = 240;
  w.camera = {kdCameraKey(0, 0, -600, -1700, 0, -300, 400), kdCameraKey(240, 0, -900, -2200, 0, -1300, 600)};
  w.objects = {still("GROUND.BIN", 0, 0, 1000),
               moving("KEY.BIN", {at(0, 0, -330, 0, 0, 200, 90), at(80, 0, -520, 0, 0, 300, 90),
                                  at(240, 0, -1700, 200, 0, 340, 90)}),
               still("PLINTH.BIN", PLINTH_AT.x, PLINTH_AT.y, PLINTH_AT.z, 0, 45, 0),
               moving("LANDER.BIN", {at(0, 0, -700, 0, 0, 0, 0), at(80, 0, -660, 0, 0, 20, 0),
                                     at(240, 0, -1860, 200, -30, 40, 0)})};
  return w;
}

// Surface shot 4, at night: the lander with the key streaks up past the viewer.
KdWorld nightPass() {
  KdWorld w;
  w.endFrame = 60;
  w.camera = {kdCameraKey(0, 0, 0, -1200, 0, -100, 1000), kdCameraKey(60, 0, -40, -1200, 0, -200, 1000)};
  w.objects = {moving("LANDER.BIN", {at(0, 300, 500, 1600, -50, 0, 20), at(60, -200, -900, -200, -60, 10, 30)}),
               moving("KEY.BIN", {at(0, 300, 560, 1600, 0, 0, 90), at(60, -200, -840, -200, 0, 90, 90)})};
  return w;
}

// Surface shot 5: the planet, a chrome ball in the dark, with the lander leaving it towards
// the lower left.
KdWorld leaving() {
  KdWorld w;
  w.endFrame = 200;
  w.camera = {kdCameraKey(0, 0, 0, -3600, 0, 0, 3000), kdCameraKey(200, 0, 0, -3000, 0, 0, 3000)};
  w.objects = {moving("GLOBE.BIN", {at(0, 0, 0, 2000, 0, 0, 0), at(200, 0, 0, 2000, 20, 0, -10)}),
               moving("LANDER.BIN", {at(0, 0, 0, 1000, 0, 180, 0), at(200, -700, 450, -1800, -10, 200, 0)})};
  return w;
}

struct Shot {
  const char* name;
  KdWorld (*make)();
};
const Shot shots[] = {{"entry.wld", entry},     {"scene14.wld", underwater}, {"exit.wld", exitShot},
                      {"scene15.wld", hills},   {"scene16.wld", mountains},  {"scene17.wld", landing},
                      {"scene18.wld", keyShot}, {"scene19.wld", liftOff},    {"scene20.wld", nightPass},
                      {"scene21.wld", leaving}};

// ---- Maps -------------------------------------------------------------------------------------

// The value below which `permille` of the values lie.
int valueBelow(std::vector<int> values, int permille) {
  const size_t at = std::min(values.size() * size_t(permille) / 1000, values.size() - 1);
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
  return values[at];
}

// Ramp numbers of the landscape palette.
enum Ramp : uint8_t {
  DEEP = 30, SHORE = 21, SAND = 20, GRASS = 29, FOREST = 27, OCHRE = 14, RUST = 13, DUNE = 12,
  OLIVE = 16, ROCK = 25, CLIFF = 24, SNOW = 23, ICE = 22, CANYON = 28
};

uint8_t heightRamp(int h, int dry, int x, int y, const int* limits) {
  if (h < limits[0]) return DEEP;
  if (h < limits[1]) return (kdBayer(x, y) & 1) ? SHORE : SAND;
  if (h < limits[2]) return dry > 2300 ? ((dry > 2700 && (h & 64)) ? CANYON : OCHRE) : GRASS;
  if (h < limits[3]) return dry > 2300 ? DUNE : FOREST;
  if (h < limits[4]) return dry > 2300 ? RUST : OLIVE;
  if (h < limits[5]) return ROCK;
  if (h < limits[6]) return CLIFF;
  return SNOW;
}

// ---- The insert picture ----------------------------------------------------------------------

// The lander's display as it leaves: the planet with the route from the base up to the ship
// in orbit, the ship marked "HERE".
// Colours: 1..32 the screen's glow, 33..48 the planet, 64..79 the route, 80..95 the text,
// 96 the frame, 97 the grid lines, 98 the base marker, 99 the ship.
constexpr KdRange H_GLOW{1, 32};
constexpr KdRange H_PLANET{33, 16};
constexpr KdRange H_TEXT{80, 16};
constexpr uint8_t H_FRAME = 96, H_GRID = 97, H_BASE = 98, H_SHIP = 99, H_ROUTE = 100;

std::vector<uint8_t> herePicture() {
  auto c = std::make_unique<KdCanvas>();
  kdRamp(c->palette, H_GLOW.first, H_GLOW.count, {0, 3, 4}, {4, 18, 20});
  kdRamp(c->palette, H_PLANET.first, H_PLANET.count, {2, 8, 8}, {20, 50, 44});
  kdRamp(c->palette, H_TEXT.first, H_TEXT.count, {10, 40, 36}, {50, 63, 60});
  kdSetColour(c->palette, H_FRAME, {16, 48, 44});
  kdSetColour(c->palette, H_GRID, {3, 16, 17});
  kdSetColour(c->palette, H_BASE, {63, 20, 12});
  kdSetColour(c->palette, H_SHIP, {63, 60, 30});
  kdSetColour(c->palette, H_ROUTE, {40, 63, 40});
  // The screen: glowing brighter towards its middle, scan lines every other row.
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      const int dx = x - 160, dy = (y - 100) * 8 / 5;
      const int v = std::max(0, 3000 - int(kdIsqrt(uint64_t(dx * dx + dy * dy))) * 16) - (y & 1) * 500;
      kdPut(*c, x, y, uint8_t(H_GLOW.first + kdDither(v, H_GLOW.count, x, y)));
    }
  for (int x = 16; x < KD_W - 16; x += 24) kdFillRect(*c, x, 16, x + 1, KD_H - 16, H_GRID);
  for (int y = 16; y < KD_H - 16; y += 24) kdFillRect(*c, 16, y, KD_W - 16, y + 1, H_GRID);
  kdFrameRect(*c, 10, 10, KD_W - 10, KD_H - 10, 2, H_FRAME);
  // The planet, lit from the upper left, its coasts from the same noise as its height map.
  constexpr int px = 110, py = 120, pr = 62;
  for (int y = py - pr; y <= py + pr; ++y)
    for (int x = px - pr; x <= px + pr; ++x) {
      if (!kdInEllipse(x, y, px, py, pr, pr)) continue;
      const int nx = (x - px) * 4096 / pr, ny = (y - py) * 4096 / pr;
      const int nz = int(kdIsqrt(uint64_t(std::max<int64_t>(int64_t(4096) * 4096 - int64_t(nx) * nx - int64_t(ny) * ny, 0))));
      const int land = kdFractalNoise(x * 3, y * 3, 32, 4, 1024, 307) > 2150 ? 700 : 0;
      kdPut(*c, x, y, uint8_t(H_PLANET.first + kdDither(kdLight(nx, ny, nz) * 3 / 4 + land, H_PLANET.count, x, y)));
    }
  // The route: dots from the base on the planet's face up round to the ship in orbit.
  constexpr int bx = 96, by = 96, sx = 236, sy = 56;
  for (int i = 0; i <= 40; ++i) {
    const int t = i * 4096 / 40;
    const int x = bx + (sx - bx) * t / 4096, y = by + (sy - by) * t / 4096 - kdSin(t / 2) * 40 / 16384;
    if (i % 2 == 0) kdFillRect(*c, x - 1, y - 1, x + 1, y + 1, H_ROUTE);
  }
  kdFrameRect(*c, bx - 4, by - 4, bx + 5, by + 5, 1, H_BASE);
  kdFillRect(*c, bx - 1, by - 1, bx + 2, by + 2, H_BASE);
  // The ship: a small arrowhead, circled, with the label and an arrow pointing at it.
  const int arrow[] = {sx - 8, sy + 5, sx + 9, sy, sx - 8, sy - 5, sx - 4, sy};
  kdFillPolygon(*c, arrow, 4, H_SHIP);
  for (int a = 0; a < 4096; a += 64) {
    kdPut(*c, sx + kdCos(a) * 15 / 16384, sy + kdSin(a) * 15 / 16384, H_SHIP);
  }
  const KdShader ink = [](int, int y, int top, int height) {
    return H_TEXT.first + H_TEXT.count - 1 - std::clamp((y - top) * 6 / std::max(height, 1), 0, 5);
  };
  kdDrawTextCentred(*c, "HERE", sx, sy + 24, 1, ink, 255, 0, 255, 0);
  kdDrawText(*c, "KEY ON BOARD", 24, 22, 0, ink, 255, 0, 255, 0);
  kdDrawText(*c, "RETURN TO SHIP", 24, 34, 0, ink, 255, 0, 255, 0);
  kdDrawText(*c, "BASE", bx - 12, by + 10, 0, ink, 255, 0, 255, 0);
  return encodePcx(c->pixels, KD_W, KD_H, c->palette);
}

}  // namespace

std::vector<uint8_t> kdWldBytes(const KdWorld& world) {
  std::vector<uint8_t> out;
  put32(out, int32_t(world.objects.size()));
  put32(out, int32_t(world.camera.size()));
  put32(out, world.endFrame);
  for (const KdKey& k : world.camera) putKey(out, k);
  for (const KdWorldObject& o : world.objects) {
    char name[12] = {};
    for (size_t i = 0; i < o.mesh.size() && i < sizeof name; ++i) name[i] = o.mesh[i];
    out.insert(out.end(), name, name + sizeof name);
    put32(out, int32_t(o.keys.size()));
    for (const KdKey& k : o.keys) putKey(out, k);
    for (int v : {o.rest.ax, o.rest.ay, o.rest.az, o.rest.x, o.rest.y, o.rest.z}) put32(out, v);
  }
  return out;
}

KdWorld kdPlanetWorld(const std::string& name) {
  for (const Shot& s : shots)
    if (name == s.name) return s.make();
  return {};
}

const std::vector<std::string>& kdPlanetWorldNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Shot& s : shots) v.push_back(s.name);
    return v;
  }();
  return names;
}

std::vector<uint8_t> kdPlasmaMap() {
  // Rounded hills of five octaves, stretched so that the tops of the highest (about one map
  // cell in ten) stand above 202, where the approach flattens them into mesas.
  std::vector<int> h(KD_MAP_SIDE * KD_MAP_SIDE);
  for (int y = 0; y < KD_MAP_SIDE; ++y)
    for (int x = 0; x < KD_MAP_SIDE; ++x) h[y * KD_MAP_SIDE + x] = kdFractalNoise(x, y, 16, 4, KD_MAP_SIDE, 401);
  const int low = valueBelow(h, 20), peak = valueBelow(h, 950);
  std::vector<uint8_t> map(h.size());
  for (size_t i = 0; i < h.size(); ++i)
    map[i] = uint8_t(std::clamp((h[i] - low) * KD_PLASMA_PEAK / std::max(peak - low, 1), 0, 255));
  return map;
}

std::vector<uint8_t> kdHeightPicture() {
  std::vector<int> h(KD_MAP_SIDE * KD_MAP_SIDE);
  for (int y = 0; y < KD_MAP_SIDE; ++y)
    for (int x = 0; x < KD_MAP_SIDE; ++x) h[y * KD_MAP_SIDE + x] = kdFractalNoise(x, y, 64, 6, KD_MAP_SIDE, 503);
  // Shares of the surface from the sea floor up, in 1/1000.
  const int shares[] = {430, 460, 620, 740, 850, 930, 975};
  int limits[7];
  for (int i = 0; i < 7; ++i) limits[i] = valueBelow(h, shares[i]);
  std::vector<uint8_t> map(h.size());
  for (int y = 0; y < KD_MAP_SIDE; ++y)
    for (int x = 0; x < KD_MAP_SIDE; ++x) {
      const int dry = kdFractalNoise(x, y, 128, 3, KD_MAP_SIDE, 509);
      // The poles of the globe lie at rows 2 and 247: ice round both, ragged at the edge.
      const int pole = std::min(y, std::max(KD_GLOBE_ROWS - 1 - y, 0));
      const int ragged = (kdFractalNoise(x, y, 16, 3, KD_MAP_SIDE, 521) - 2048) / 256;
      uint8_t ramp = heightRamp(h[y * KD_MAP_SIDE + x], dry, x, y, limits);
      if (pole + ragged < 14) ramp = pole + ragged < 8 ? SNOW : ICE;
      map[y * KD_MAP_SIDE + x] = ramp;
    }
  return map;
}

std::vector<uint8_t> kdShadowLevels() {
  // The map is read at (normal x, normal y) * 256 + 128 of a face's view normal, held to the
  // edges beyond half a unit: each cell stands for a normal facing the viewer, lit by a sun at
  // the upper left and a little behind the viewer; faces turned right and down fall into shadow.
  std::vector<uint8_t> map(KD_MAP_SIDE * KD_MAP_SIDE);
  const int sun[3] = {-2458, -2458, -2176};  // towards the sun, 4096 = 1
  for (int q = 0; q < KD_MAP_SIDE; ++q)
    for (int p = 0; p < KD_MAP_SIDE; ++p) {
      const int nx = (p - 128) * 16, ny = (q - 128) * 16;
      const int nz = -int(kdIsqrt(uint64_t(int64_t(4096) * 4096 - int64_t(nx) * nx - int64_t(ny) * ny)));
      const int lit = int((int64_t(nx) * sun[0] + int64_t(ny) * sun[1] + int64_t(nz) * sun[2]) / 4096);
      // Full light from 0.95 down, night below -0.2.
      const int dark = std::clamp((3891 - lit) * 4095 / (3891 + 819), 0, 4095);
      map[q * KD_MAP_SIDE + p] = uint8_t(kdDither(dark, KD_SHADOW_LEVELS, p, q));
    }
  return map;
}

void kdActTwoPlanetFiles(std::vector<KdFile>& out) {
  out.push_back({"PLASMA.RAW", kdPlasmaMap()});
  out.push_back({"glimbo.map", kdHeightPicture()});
  {
    // A viewer shows the shadow picture as grey levels, 0 white.
    uint8_t palette[768] = {};
    for (int l = 0; l < KD_SHADOW_LEVELS; ++l) kdSetColour(palette, l, {63 - 9 * l, 63 - 9 * l, 63 - 9 * l});
    out.push_back({"shadwmap.pcx", encodePcx(kdShadowLevels().data(), KD_MAP_SIDE, KD_MAP_SIDE, palette)});
  }
  out.push_back({"here.pcx", herePicture()});
  for (const MeshFile& m : meshFiles) out.push_back({m.name, binBytes(m.make())});
  for (const Shot& s : shots) out.push_back({s.name, kdWldBytes(s.make())});
}
