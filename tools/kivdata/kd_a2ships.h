// Act two's solid meshes built from convex parts, and its two ships: the fighter "SHIP2.BIN"
// and the smaller skiff "SKIFF.BIN".
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/kivdata/kd_engine.h"
#include "tools/kivdata/kd_mesh.h"

// How a part's faces are drawn: the older engine's shading type and texture slot, both kept
// in the BIN file for every face.
struct KdLook {
  int shading;
  int texture;
};
// The older engine's shading types the meshes use, and the texture slots they read.
inline constexpr int KD_A2_FLAT = 2;
inline constexpr int KD_A2_GOURAUD = 3;
inline constexpr int KD_A2_TEXTURED = 5;
inline constexpr int KD_A2_ENVIRONMENT = 6;
inline constexpr int KD_A2_METAL_SLOT = 0;  // "metal.pcx"
inline constexpr int KD_A2_GREEN_SLOT = 1;  // "green.pcx": a glowing plasma, for engines
inline constexpr int KD_A2_BLUE_SLOT = 2;   // "blue.pcx": a sky, for glass

struct KdPoint3 {
  int x, y, z;
};
// Texture coordinates of a point of a part (0..255 each).
using KdUv = std::function<void(const KdPoint3& p, int* u, int* v)>;

// A mesh of closed convex parts. No vertex is shared between parts, so each part keeps its
// own normals (sharp edges between parts), and every face is wound so that its normal points
// out of its part.
struct KdSolid {
  std::vector<KdVertex> vertices;
  std::vector<int> indexes;   // three per face
  std::vector<KdLook> looks;  // one per face
};

// The convex hull of `points` (at least four, not all in a plane) as one part: each flat side
// becomes a fan of triangles over its corners; points inside the hull or inside a side's
// edges are left out.
void kdSolidHull(KdSolid& solid, const std::vector<KdPoint3>& points, KdLook look, const KdUv& uv = nullptr);
// A loft: rings of points round an axis (a ring of one point is a tip), joined ring to ring
// and closed at both ends. The rings must outline a convex solid: the part is their hull.
void kdSolidLoft(KdSolid& solid, const std::vector<std::vector<KdPoint3>>& rings, KdLook look,
                 const KdUv& uv = nullptr);
// Swaps two vertices' places in the vertex list, so that a vertex the scenes name by index
// sits there.
void kdSolidSwapVertices(KdSolid& solid, int a, int b);
// The older-build BIN file: counts, integer vertices with texture coordinates, and each
// triangle's three indexes with its own shading type and texture.
std::vector<uint8_t> kdSolidBin(const KdSolid& solid);

// The ships' axes. SHIP2's nose points along -x, its top along +z, its wings span y (+y to
// starboard); the skiff's nose points along -y, its top along +z, its engine pods lie along x
// (-x to starboard). So the hyperspace angles (90, 270, 0) and (90, 0, 0) fly each ship nose
// first at the viewer, right way up, and the afterimage's (90, 180, 45) lays SHIP2 along the
// screen diagonal, rolling about its length.
// SHIP2's vertex at this index is the muzzle of its starboard wing cannon, where a laser
// drawn from it starts.
inline constexpr int KD_SHIP2_MUZZLE_VERTEX = 122;
// The largest length and radius (from the vertex mean, which the loader centres on) of the
// ships: the afterimage turns SHIP2 574 units in front of the camera.
inline constexpr int KD_SHIP_MAX_LENGTH = 300;
inline constexpr int KD_SHIP_MAX_RADIUS = 200;

KdSolid kdShip2();
KdSolid kdSkiff();

// Appends "SHIP2.BIN" and "SKIFF.BIN".
void kdActTwoShipFiles(std::vector<KdFile>& out);
