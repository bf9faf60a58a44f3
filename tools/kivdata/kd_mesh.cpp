// Mesh building for the data generator: shared vertices, wound triangles, extrusion, lathe, ZOB.
#include "tools/kivdata/kd_mesh.h"

#include <cstring>

#include "tools/kivdata/kd_math.h"

namespace {

// Appends v low byte first by shifting, so the bytes come out the same whatever the byte order of
// the machine.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int b = 0; b < 4; ++b) out.push_back(uint8_t(v >> (8 * b)));
}

// Copies the float's bit pattern into an integer of the same size, so that put32 settles its byte
// order too.
void putFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put32(out, bits);
}

// a * s / 16384, rounded to nearest (s is a sine or cosine scaled by 16384).
int scaled(int a, int s) {
  const int64_t p = int64_t(a) * s;
  // Integer division drops the fraction towards zero, so a negative product is made positive
  // before the half is added. With s = 8192, a = 3 gives 2 and a = -3 gives -2, which keeps
  // mirrored points mirrored.
  return int(p >= 0 ? (p + 8192) / 16384 : -((-p + 8192) / 16384));
}

}  // namespace

// Texture coordinates are part of the key, so one place can hold several vertices. Vertices are
// only appended here, so indexes handed out earlier stay valid.
int kdMeshVertex(KdMesh& mesh, int x, int y, int z, int u, int v) {
  const auto key = std::make_tuple(x, y, z, u, v);
  auto it = mesh.lookup.find(key);
  if (it != mesh.lookup.end()) return it->second;
  mesh.vertices.push_back({x, y, z, u, v});
  const int index = int(mesh.vertices.size() - 1);
  mesh.lookup.emplace(key, index);
  return index;
}

void kdMeshTriangle(KdMesh& mesh, int a, int b, int c) {
  // A triangle with a repeated corner has no area and is dropped. The test compares indexes, so
  // two vertices at one place with different texture coordinates still count as different.
  if (a == b || b == c || a == c) return;
  mesh.indexes.insert(mesh.indexes.end(), {a, b, c});
}

void kdMeshTriangleCcw(KdMesh& mesh, int a, int b, int c) { kdMeshTriangle(mesh, a, c, b); }

KdOffset kdMeshCentre(KdMesh& mesh) {
  int64_t sx = 0, sy = 0, sz = 0;
  // The count is signed because the sums can be negative; an unsigned divisor would turn them into
  // huge positive numbers.
  const int64_t n = int64_t(mesh.vertices.size());
  if (n == 0) return {0, 0, 0};
  for (const KdVertex& v : mesh.vertices) sx += v.x, sy += v.y, sz += v.z;
  // Rounds to nearest with halves away from zero: a sum of -3 over 2 vertices gives -((3 + 1) / 2)
  // = -2.
  auto mean = [n](int64_t s) { return int(s >= 0 ? (s + n / 2) / n : -((-s + n / 2) / n)); };
  const KdOffset o{mean(sx), mean(sy), mean(sz)};
  // The old keys hold positions from before the move and would hand out the wrong vertices later.
  // All vertices shift by the same offset, so distinct keys stay distinct and the triangle indexes
  // need no change.
  mesh.lookup.clear();
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    KdVertex& v = mesh.vertices[i];
    v.x -= o.x, v.y -= o.y, v.z -= o.z;
    mesh.lookup.emplace(std::make_tuple(v.x, v.y, v.z, v.u, v.v), int(i));
  }
  return o;
}

namespace {

// The face records both mesh files share: 3 corners, their indexes, the shading, texture 0.
void putFaces(std::vector<uint8_t>& out, const KdMesh& mesh) {
  for (size_t i = 0; i + 2 < mesh.indexes.size(); i += 3) {
    put32(out, 3);
    for (int k = 0; k < 3; ++k) put32(out, uint32_t(mesh.indexes[i + k]));
    put32(out, uint32_t(mesh.shading));
    put32(out, 0);
  }
}

}  // namespace

std::vector<uint8_t> kdZobBytes(const KdMesh& mesh) {
  const char* magic = "ZOB1TRI-MESH";
  // Copies the 12 letters without the string's terminating zero; the counts follow directly.
  std::vector<uint8_t> out(magic, magic + 12);
  put32(out, uint32_t(mesh.indexes.size() / 3));
  put32(out, uint32_t(mesh.vertices.size()));
  for (const KdVertex& v : mesh.vertices) {
    putFloat(out, float(v.x));
    putFloat(out, float(v.y));
    putFloat(out, float(v.z));
    put32(out, uint32_t(v.u));
    put32(out, uint32_t(v.v));
  }
  putFaces(out, mesh);
  return out;
}

std::vector<uint8_t> kdBinBytes(const KdMesh& mesh) {
  std::vector<uint8_t> out;
  put32(out, uint32_t(mesh.indexes.size() / 3));
  put32(out, uint32_t(mesh.vertices.size()));
  for (const KdVertex& v : mesh.vertices)
    for (int value : {v.x, v.y, v.z, v.u, v.v}) put32(out, uint32_t(value));
  putFaces(out, mesh);
  return out;
}

void kdExtrude(KdMesh& mesh, const std::vector<KdPiece>& pieces, int left, int scale, int depth) {
  // Taking back from depth keeps the full thickness when depth is odd: 5 gives front -2 and back
  // 3.
  const int front = -depth / 2, back = depth - depth / 2;
  auto wx = [&](const KdPoint& p) { return left + p.x * scale; };
  auto wy = [&](const KdPoint& p) { return -p.y * scale; };
  // Directed outline edges; an edge run both ways lies inside the solid and gets no wall.
  std::map<std::tuple<int, int, int, int>, int> edges;
  for (const KdPiece& piece : pieces) {
    const size_t n = piece.size();
    for (size_t i = 0; i < n; ++i) {
      const KdPoint &p = piece[i], &q = piece[(i + 1) % n];
      // Edges of all the pieces must be recorded before the first wall is tried, hence the second
      // loop over the pieces below.
      edges[{p.x, p.y, q.x, q.y}]++;
    }
    // Caps: the pieces are convex, a fan covers them. Front faces the viewer (-z).
    for (size_t i = 1; i + 1 < n; ++i) {
      const KdPoint &a = piece[0], &b = piece[i], &c = piece[i + 1];
      kdMeshTriangleCcw(mesh, kdMeshVertex(mesh, wx(a), wy(a), front), kdMeshVertex(mesh, wx(b), wy(b), front),
                        kdMeshVertex(mesh, wx(c), wy(c), front));
      // Seen from behind, the outline is mirrored and already runs clockwise, so the back cap
      // keeps the order that the front cap has to reverse.
      kdMeshTriangle(mesh, kdMeshVertex(mesh, wx(a), wy(a), back), kdMeshVertex(mesh, wx(b), wy(b), back),
                     kdMeshVertex(mesh, wx(c), wy(c), back));
    }
  }
  for (const KdPiece& piece : pieces) {
    const size_t n = piece.size();
    for (size_t i = 0; i < n; ++i) {
      const KdPoint &p = piece[i], &q = piece[(i + 1) % n];
      // Rectangles (0,0)-(10,10) and (10,0)-(20,10) run their common side up in one and down in
      // the other, so both skip it. The end points must match exactly: a side that only partly
      // overlaps keeps its walls.
      if (edges.count({q.x, q.y, p.x, p.y})) continue;
      const int pf = kdMeshVertex(mesh, wx(p), wy(p), front), qf = kdMeshVertex(mesh, wx(q), wy(q), front);
      const int pb = kdMeshVertex(mesh, wx(p), wy(p), back), qb = kdMeshVertex(mesh, wx(q), wy(q), back);
      kdMeshTriangle(mesh, pf, qf, qb);
      kdMeshTriangle(mesh, pf, qb, pb);
    }
  }
}

void kdBand(std::vector<KdPiece>& pieces, int cx, int cy, int rxOut, int ryOut, int rxIn, int ryIn, int a0,
            int a1, int step) {
  // Rounds the number of slices up, with at least one: a span of 1000 at step 256 gives 1255 / 256
  // = 4 slices of 250.
  const int n = (a1 - a0 + step - 1) / step < 1 ? 1 : (a1 - a0 + step - 1) / step;
  auto at = [&](int i, int rx, int ry) {
    // Interpolating between the ends makes the last slice land exactly on a1. The mask brings
    // negative angles into range and maps 4096 to 0, so a full ring closes on its first points.
    const int a = (a0 + int(int64_t(a1 - a0) * i / n)) & 4095;
    return KdPoint{cx + scaled(rx, kdCos(a)), cy + scaled(ry, kdSin(a))};
  };
  // Neighbouring quads run their common radial edge in opposite directions, which lets kdExtrude
  // leave out the walls between them.
  for (int i = 0; i < n; ++i)
    pieces.push_back({at(i, rxOut, ryOut), at(i + 1, rxOut, ryOut), at(i + 1, rxIn, ryIn), at(i, rxIn, ryIn)});
}

void kdRect(std::vector<KdPiece>& pieces, int x0, int y0, int x1, int y1) {
  pieces.push_back({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

void kdLathe(KdMesh& mesh, const std::vector<KdProfilePoint>& profile, int segments, int u0, int uSpan) {
  auto vertex = [&](size_t k, int j) {
    // At j = segments the angle wraps to 0 but the texture column does not, so the seam has two
    // vertices at one place and the last strip does not run the texture backwards.
    const int a = (j * 4096 / segments) & 4095;
    const KdProfilePoint& p = profile[k];
    return kdMeshVertex(mesh, scaled(p.r, kdCos(a)), p.y, scaled(p.r, kdSin(a)), u0 + uSpan * j / segments, p.v);
  };
  for (size_t k = 0; k + 1 < profile.size(); ++k) {
    // Two points at one place start a new band of the texture: no faces between them.
    if (profile[k].r == profile[k + 1].r && profile[k].y == profile[k + 1].y) continue;
    for (int j = 0; j < segments; ++j) {
      const int a = vertex(k, j), b = vertex(k, j + 1), c = vertex(k + 1, j + 1), d = vertex(k + 1, j);
      // At a pole two corners of the quad fall together, but their texture columns can differ, so
      // kdMeshTriangle would not see a repeated index. The radius tests leave out the flat half
      // instead.
      if (profile[k].r != 0) kdMeshTriangle(mesh, a, b, c);
      if (profile[k + 1].r != 0) kdMeshTriangle(mesh, a, c, d);
    }
  }
}
