// Meshes made by the data generator: integer vertices with texture coordinates, triangles
// wound for the engine, extruded lettering pieces, surfaces of revolution, the ZOB bytes.
#pragma once
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

struct KdVertex {
  int x, y, z;  // world units; y points down the screen, z away from the viewer
  int u, v;     // texels of a 256x256 texture
};

struct KdMesh {
  std::vector<KdVertex> vertices;
  std::vector<int> indexes;  // three per triangle, clockwise on screen as seen from outside
  int shading = 2;           // stored in the file; the act sets its own shading anyway
  // Where each vertex (position and texture coordinates) already is, for sharing.
  std::map<std::tuple<int, int, int, int, int>, int> lookup;
};

// A vertex; vertices at the same place with the same texture coordinates are shared.
int kdMeshVertex(KdMesh& mesh, int x, int y, int z, int u = 0, int v = 0);
// A triangle whose corners run clockwise on screen when seen from outside the solid, which is
// the order in which the engine's normals point outwards.
void kdMeshTriangle(KdMesh& mesh, int a, int b, int c);
// Corners counter-clockwise seen from outside: stored reversed.
void kdMeshTriangleCcw(KdMesh& mesh, int a, int b, int c);

// Moves the mesh so that its vertex mean (rounded) is the origin, as the engine's loaders
// centre every mesh; returns the offset that was taken off, so that a key can put the mesh
// back where it was designed.
struct KdOffset {
  int x, y, z;
};
KdOffset kdMeshCentre(KdMesh& mesh);

// The native mesh file: "ZOB1", "TRI-MESH", counts, vertices, faces.
std::vector<uint8_t> kdZobBytes(const KdMesh& mesh);
// The older binary mesh file (act two's): face and vertex counts, integer vertices with their
// texture coordinates, then each triangle's count, indexes in stored order, shading, texture 0.
std::vector<uint8_t> kdBinBytes(const KdMesh& mesh);

// A flat design made of convex pieces in font units (y up), each counter-clockwise. Pieces that
// touch share whole edges, so the solid's walls are the edges that no other piece runs back.
struct KdPoint {
  int x, y;
};
using KdPiece = std::vector<KdPoint>;

// The pieces extruded to a solid `depth` deep, centred on z = 0: caps front and back, walls
// round the outline. A font unit becomes `scale` world units; font y = 0 lands on world y = 0,
// and x on `left` + x * scale.
void kdExtrude(KdMesh& mesh, const std::vector<KdPiece>& pieces, int left, int scale, int depth);

// A ring band of an ellipse centred at (cx, cy) with outer and inner radii, from angle a0 to
// a1 (1/4096 of a turn, counter-clockwise, a0 < a1), as convex quads about `step` apart.
void kdBand(std::vector<KdPiece>& pieces, int cx, int cy, int rxOut, int ryOut, int rxIn, int ryIn,
            int a0, int a1, int step = 256);
void kdRect(std::vector<KdPiece>& pieces, int x0, int y0, int x1, int y1);

// A surface of revolution about the y axis: profile points (radius, y, texture row), from one
// pole (radius 0) to the other, running down the outside; `segments` around, texture column
// 0..256 once around from `u0` to `u0 + uSpan`. Two points in a row at the same place start a
// new band of texture rows there without faces between them.
struct KdProfilePoint {
  int r, y, v;
};
void kdLathe(KdMesh& mesh, const std::vector<KdProfilePoint>& profile, int segments, int u0 = 0,
             int uSpan = 256);
