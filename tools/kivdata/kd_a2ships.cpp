// Act two's ships as solids of convex parts: hulls of point sets and lofted fuselages, each
// face wound outwards and given its own shading type, written as older-build BIN files.
#include "tools/kivdata/kd_a2ships.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

#include "tools/kivdata/kd_math.h"

namespace {

struct V3 {
  int64_t x, y, z;
};
V3 v3(const KdPoint3& p) { return {p.x, p.y, p.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
int64_t dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int b = 0; b < 4; ++b) out.push_back(uint8_t(v >> (8 * b)));
}

// One part being added: its own vertices, shared among its faces only.
struct PartBuilder {
  KdSolid& solid;
  KdLook look;
  const KdUv& uv;
  std::map<std::tuple<int, int, int>, int> index;

  int vertex(const KdPoint3& p) {
    const auto key = std::make_tuple(p.x, p.y, p.z);
    auto it = index.find(key);
    if (it != index.end()) return it->second;
    int u = 0, v = 0;
    if (uv) uv(p, &u, &v);
    solid.vertices.push_back({p.x, p.y, p.z, std::clamp(u, 0, 255), std::clamp(v, 0, 255)});
    const int i = int(solid.vertices.size()) - 1;
    index.emplace(key, i);
    return i;
  }

  // The triangle, wound so that the normal the engine computes for it, (c - a) x (b - a),
  // points along `outward`. Degenerate triangles are left out.
  void triangle(const KdPoint3& a, const KdPoint3& b, const KdPoint3& c, V3 outward) {
    const V3 n = cross(v3(c) - v3(a), v3(b) - v3(a));
    if (n.x == 0 && n.y == 0 && n.z == 0) return;
    const int ia = vertex(a), ib = vertex(b), ic = vertex(c);
    if (dot(n, outward) >= 0) {
      solid.indexes.insert(solid.indexes.end(), {ia, ib, ic});
    } else {
      solid.indexes.insert(solid.indexes.end(), {ia, ic, ib});
    }
    solid.looks.push_back(look);
  }
};

int64_t gcd3(V3 n) { return std::gcd(std::gcd(std::llabs(n.x), std::llabs(n.y)), std::llabs(n.z)); }

// The points of one plane in order round their convex outline (corners only), counter-
// clockwise in the plane's projection along its largest normal component.
std::vector<KdPoint3> planeOutline(const std::vector<KdPoint3>& points, V3 normal) {
  const int64_t ax = std::llabs(normal.x), ay = std::llabs(normal.y), az = std::llabs(normal.z);
  auto project = [&](const KdPoint3& p) -> std::pair<int64_t, int64_t> {
    if (ax >= ay && ax >= az) return {p.y, p.z};
    if (ay >= az) return {p.z, p.x};
    return {p.x, p.y};
  };
  std::vector<KdPoint3> sorted = points;
  std::sort(sorted.begin(), sorted.end(), [&](const KdPoint3& a, const KdPoint3& b) { return project(a) < project(b); });
  sorted.erase(std::unique(sorted.begin(), sorted.end(),
                           [&](const KdPoint3& a, const KdPoint3& b) { return project(a) == project(b); }),
               sorted.end());
  auto turn = [&](const KdPoint3& o, const KdPoint3& a, const KdPoint3& b) {
    const auto [ox, oy] = project(o);
    const auto [px, py] = project(a);
    const auto [qx, qy] = project(b);
    return (px - ox) * (qy - oy) - (py - oy) * (qx - ox);
  };
  // Andrew's monotone chain; points on an edge are dropped.
  std::vector<KdPoint3> hull(2 * sorted.size());
  size_t k = 0;
  for (size_t i = 0; i < sorted.size(); ++i) {
    while (k >= 2 && turn(hull[k - 2], hull[k - 1], sorted[i]) <= 0) k--;
    hull[k++] = sorted[i];
  }
  for (size_t i = sorted.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && turn(hull[k - 2], hull[k - 1], sorted[i]) <= 0) k--;
    hull[k++] = sorted[i];
  }
  hull.resize(k > 1 ? k - 1 : k);
  return hull;
}

}  // namespace

void kdSolidHull(KdSolid& solid, const std::vector<KdPoint3>& points, KdLook look, const KdUv& uv) {
  PartBuilder part{solid, look, uv, {}};
  std::set<std::array<int64_t, 4>> planes;
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      for (size_t k = j + 1; k < n; ++k) {
        const V3 p = v3(points[i]);
        V3 normal = cross(v3(points[j]) - p, v3(points[k]) - p);
        if (normal.x == 0 && normal.y == 0 && normal.z == 0) continue;
        int above = 0, below = 0;
        for (const KdPoint3& q : points) {
          const int64_t side = dot(normal, v3(q) - p);
          above += side > 0;
          below += side < 0;
        }
        if (above && below) continue;  // not a side of the hull
        if (above) normal = {-normal.x, -normal.y, -normal.z};
        const int64_t g = gcd3(normal);
        normal = {normal.x / g, normal.y / g, normal.z / g};
        if (!planes.insert({normal.x, normal.y, normal.z, dot(normal, p)}).second) continue;
        std::vector<KdPoint3> side;
        for (const KdPoint3& q : points)
          if (dot(normal, v3(q) - p) == 0) side.push_back(q);
        const std::vector<KdPoint3> outline = planeOutline(side, normal);
        for (size_t t = 1; t + 1 < outline.size(); ++t) part.triangle(outline[0], outline[t], outline[t + 1], normal);
      }
}

void kdSolidLoft(KdSolid& solid, const std::vector<std::vector<KdPoint3>>& rings, KdLook look, const KdUv& uv) {
  // The rings outline a convex solid, so the solid is their points' hull: rounded corners
  // that fall into a line or a plane then merge instead of leaving slivers.
  std::vector<KdPoint3> points;
  for (const auto& ring : rings) points.insert(points.end(), ring.begin(), ring.end());
  kdSolidHull(solid, points, look, uv);
}

void kdSolidSwapVertices(KdSolid& solid, int a, int b) {
  std::swap(solid.vertices[size_t(a)], solid.vertices[size_t(b)]);
  for (int& i : solid.indexes) i = i == a ? b : i == b ? a : i;
}

std::vector<uint8_t> kdSolidBin(const KdSolid& solid) {
  std::vector<uint8_t> out;
  put32(out, uint32_t(solid.looks.size()));
  put32(out, uint32_t(solid.vertices.size()));
  for (const KdVertex& v : solid.vertices)
    for (int value : {v.x, v.y, v.z, v.u, v.v}) put32(out, uint32_t(value));
  for (size_t f = 0; f < solid.looks.size(); ++f) {
    put32(out, 3);
    for (int k = 0; k < 3; ++k) put32(out, uint32_t(solid.indexes[3 * f + k]));
    put32(out, uint32_t(solid.looks[f].shading));
    put32(out, uint32_t(solid.looks[f].texture));
  }
  return out;
}

// ---- The ships --------------------------------------------------------------------------

namespace {

// A ship is designed in its own axes: `a` forward (towards the nose), `s` to starboard, `h`
// up; each ship says where those axes lie in the mesh.
struct ShipPoint {
  int a, s, h;
};
using ShipAxes = KdPoint3 (*)(const ShipPoint&);

// SHIP2 is built at 4 units to 3, which keeps it on screen through the afterimage's turn.
KdPoint3 ship2Axes(const ShipPoint& p) { return {-(p.a * 3) / 4, p.s * 3 / 4, p.h * 3 / 4}; }
// The skiff is built at 5 units to 4.
KdPoint3 skiffAxes(const ShipPoint& p) { return {-p.s * 4 / 5, -p.a * 4 / 5, p.h * 4 / 5}; }

// A ring round the forward axis at station `a`: `sides` corners of an ellipse `w` wide and
// `t` high (half sizes) about height `c`, the first corner half a side above starboard.
std::vector<ShipPoint> ring(int a, int w, int t, int c, int sides = 8, int s0 = 0) {
  std::vector<ShipPoint> out;
  for (int k = 0; k < sides; ++k) {
    const int angle = (4096 / sides / 2 + k * 4096 / sides) & 4095;
    out.push_back({a, s0 + w * kdCos(angle) / 16384, c + t * kdSin(angle) / 16384});
  }
  return out;
}

std::vector<ShipPoint> mirrored(const std::vector<ShipPoint>& points) {
  std::vector<ShipPoint> out;
  for (const ShipPoint& p : points) out.push_back({p.a, -p.s, p.h});
  return out;
}

struct ShipBuilder {
  ShipAxes axes;
  KdSolid solid;

  std::vector<KdPoint3> mesh(const std::vector<ShipPoint>& points) const {
    std::vector<KdPoint3> out;
    for (const ShipPoint& p : points) out.push_back(axes(p));
    return out;
  }
  void hull(const std::vector<ShipPoint>& points, KdLook look, const KdUv& uv = nullptr) {
    kdSolidHull(solid, mesh(points), look, uv);
  }
  // The part and its mirror image across the ship's middle.
  void pair(const std::vector<ShipPoint>& starboard, KdLook look, const KdUv& uv = nullptr) {
    hull(starboard, look, uv);
    hull(mirrored(starboard), look, uv);
  }
  void loft(const std::vector<std::vector<ShipPoint>>& rings, KdLook look) {
    std::vector<std::vector<KdPoint3>> out;
    for (const auto& r : rings) out.push_back(mesh(r));
    kdSolidLoft(solid, out, look);
  }
  // A round nacelle along the forward axis at (s, h): its rings' stations and radii.
  void nacelle(int s, int h, const std::vector<std::pair<int, int>>& stations, KdLook look, int sides = 8) {
    std::vector<std::vector<ShipPoint>> rings;
    for (auto [a, r] : stations) rings.push_back(ring(a, r, r, h, sides, s));
    loft(rings, look);
  }
  int find(const ShipPoint& p) const {
    const KdPoint3 m = axes(p);
    for (size_t i = 0; i < solid.vertices.size(); ++i) {
      const KdVertex& v = solid.vertices[i];
      if (v.x == m.x && v.y == m.y && v.z == m.z) return int(i);
    }
    return -1;
  }
};

constexpr KdLook HULL{KD_A2_GOURAUD, KD_A2_METAL_SLOT};
constexpr KdLook PLATES{KD_A2_TEXTURED, KD_A2_METAL_SLOT};
constexpr KdLook FACETS{KD_A2_FLAT, KD_A2_METAL_SLOT};
constexpr KdLook GLASS{KD_A2_ENVIRONMENT, KD_A2_BLUE_SLOT};
constexpr KdLook GLOW{KD_A2_ENVIRONMENT, KD_A2_GREEN_SLOT};

// Metal plates laid flat over the part seen from above: texture columns along the ship,
// rows across it.
KdUv platesFromAbove(ShipAxes axes, int along, int across) {
  return [axes, along, across](const KdPoint3& p, int* u, int* v) {
    // The ship axes lie along the mesh axes (turned, mirrored, scaled): a point's ship
    // coordinates are its dot products with the axes' directions.
    auto sign = [](KdPoint3 q) { return KdPoint3{(q.x > 0) - (q.x < 0), (q.y > 0) - (q.y < 0), (q.z > 0) - (q.z < 0)}; };
    const KdPoint3 fwd = sign(axes({64, 0, 0})), side = sign(axes({0, 64, 0}));
    const int pa = p.x * fwd.x + p.y * fwd.y + p.z * fwd.z;
    const int ps = p.x * side.x + p.y * side.y + p.z * side.z;
    *u = pa + along;
    *v = ps + across;
  };
}

}  // namespace

KdSolid kdShip2() {
  ShipBuilder b{ship2Axes, {}};
  // The fuselage: a needle nose swelling into an eight-sided body that tapers to the engines.
  b.loft({{{142, 0, 0}},
          ring(126, 5, 4, 0),
          ring(105, 12, 9, 0),
          ring(84, 17, 13, 1),
          ring(60, 22, 16, 1),
          ring(30, 25, 18, 2),
          ring(0, 27, 19, 2),
          ring(-70, 27, 19, 2),
          ring(-118, 22, 16, 2)},
         HULL);
  // The canopy, a glass blister over the front of the body.
  b.hull({{100, 0, 8}, {80, 8, 12}, {80, -8, 12}, {50, 11, 17}, {50, -11, 17}, {62, 0, 27}, {32, 0, 25},
          {22, 10, 18}, {22, -10, 18}},
         GLASS);
  // Swept wings of riveted plates, drooping to the tips so that they show even head-on.
  const KdUv plates = platesFromAbove(ship2Axes, 110, 128);
  b.pair({{45, 0, 4}, {45, 0, -4}, {-85, 0, 5}, {-85, 0, -5}, {-52, 112, -26}, {-52, 112, -31}, {-92, 112, -26},
          {-92, 112, -31}},
         PLATES, plates);
  // A cannon along each wing tip, its muzzle a point ahead of the wing.
  const std::vector<ShipPoint> cannon = {{-100, 107, -23}, {-100, 117, -23}, {-100, 107, -33}, {-100, 117, -33},
                                         {25, 107, -23},   {25, 117, -23},   {25, 107, -33},   {25, 117, -33},
                                         {50, 112, -28}};
  b.pair(cannon, FACETS);
  // Canards by the nose and the tail fin.
  b.pair({{82, 10, 3}, {82, 10, -2}, {62, 10, 3}, {62, 10, -2}, {58, 36, 11}, {58, 36, 9}, {66, 36, 11},
          {66, 36, 9}},
         FACETS);
  b.hull({{-60, 2, 16}, {-60, -2, 16}, {-112, 2, 16}, {-112, -2, 16}, {-122, 1, 58}, {-122, -1, 58},
          {-100, 1, 58}, {-100, -1, 58}},
         FACETS);
  // Two engines glowing at the stern.
  for (int s : {11, -11}) b.nacelle(s, 2, {{-112, 8}, {-128, 8}}, GLOW, 6);
  const int muzzle = b.find({50, 112, -28});
  kdSolidSwapVertices(b.solid, muzzle, KD_SHIP2_MUZZLE_VERTEX);
  return b.solid;
}

KdSolid kdSkiff() {
  ShipBuilder b{skiffAxes, {}};
  // A broad, blunt-nosed body.
  b.loft({ring(85, 8, 5, -2), ring(60, 24, 14, 0), ring(10, 32, 20, 2), ring(-50, 32, 20, 2), ring(-80, 26, 16, 2)},
         HULL);
  // The cockpit's windows over the nose.
  b.hull({{74, 0, 7}, {62, 12, 11}, {62, -12, 11}, {40, 15, 20}, {40, -15, 20}, {46, 0, 24}, {28, 10, 22},
          {28, -10, 22}},
         GLASS);
  // Engine pods on short plated pylons, each pod glowing at its stern.
  const KdUv plates = platesFromAbove(skiffAxes, 128, 128);
  b.pair({{-4, 20, 3}, {-4, 20, -3}, {-45, 20, 3}, {-45, 20, -3}, {-14, 54, 2}, {-14, 54, -2}, {-48, 54, 2},
          {-48, 54, -2}},
         PLATES, plates);
  for (int s : {56, -56}) {
    b.nacelle(s, -2, {{34, 4}, {18, 10}, {-54, 11}, {-78, 9}}, HULL);
    b.nacelle(s, -2, {{-76, 7}, {-84, 7}}, GLOW);
  }
  // A dorsal antenna blade.
  b.hull({{-20, 2, 20}, {-20, -2, 20}, {-60, 2, 20}, {-60, -2, 20}, {-64, 1, 38}, {-54, 1, 38}, {-64, -1, 38},
          {-54, -1, 38}},
         FACETS);
  return b.solid;
}

void kdActTwoShipFiles(std::vector<KdFile>& out) {
  out.push_back({"SHIP2.BIN", kdSolidBin(kdShip2())});
  out.push_back({"SKIFF.BIN", kdSolidBin(kdSkiff())});
}
