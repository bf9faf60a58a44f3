// The keyframe editor's files: the act-two texture designs as raw 256 x 256 textures, and the
// camera marker as an ASC mesh.
#include "tools/kivdata/kd_editor.h"

#include <string>
#include <utility>

#include "tools/kivdata/kd_a2textures.h"

namespace {

struct P {
  int x, y, z;
};

P sub(P a, P b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
int64_t dot(P a, P b) { return int64_t(a.x) * b.x + int64_t(a.y) * b.y + int64_t(a.z) * b.z; }
P cross(P a, P b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A planar convex quad of a convex piece whose inside contains `inner`. On the screen (x right,
// y down) a triangle runs clockwise seen from outside when (b - a) x (c - a) points inwards.
void quad(KdMesh& mesh, P a, P b, P c, P d, P inner) {
  if (dot(cross(sub(b, a), sub(c, a)), sub(inner, a)) < 0) std::swap(b, d);
  const int ia = kdMeshVertex(mesh, a.x, a.y, a.z), ib = kdMeshVertex(mesh, b.x, b.y, b.z);
  const int ic = kdMeshVertex(mesh, c.x, c.y, c.z), id = kdMeshVertex(mesh, d.x, d.y, d.z);
  kdMeshTriangle(mesh, ia, ib, ic);
  kdMeshTriangle(mesh, ia, ic, id);
}

// A closed frustum along z: the rectangle (half sizes w0, h0) at z0 to (w1, h1) at z1, centred
// on (cx, cy). A box is the frustum with equal ends.
void frustum(KdMesh& mesh, int cx, int cy, int z0, int w0, int h0, int z1, int w1, int h1) {
  const P n[4] = {{cx - w0, cy - h0, z0}, {cx + w0, cy - h0, z0}, {cx + w0, cy + h0, z0}, {cx - w0, cy + h0, z0}};
  const P f[4] = {{cx - w1, cy - h1, z1}, {cx + w1, cy - h1, z1}, {cx + w1, cy + h1, z1}, {cx - w1, cy + h1, z1}};
  const P inner{cx, cy, (z0 + z1) / 2};
  quad(mesh, n[0], n[1], n[2], n[3], inner);
  quad(mesh, f[0], f[1], f[2], f[3], inner);
  for (int i = 0; i < 4; ++i) quad(mesh, n[i], n[(i + 1) % 4], f[(i + 1) % 4], f[i], inner);
}

// A box from (x0, y0, z0) to (x1, y1, z1).
void box(KdMesh& mesh, int x0, int y0, int z0, int x1, int y1, int z1) {
  frustum(mesh, (x0 + x1) / 2, (y0 + y1) / 2, z0, (x1 - x0) / 2, (y1 - y0) / 2, z1, (x1 - x0) / 2, (y1 - y0) / 2);
}

std::string ascNumber(int value) { return std::to_string(value) + ".000000"; }

}  // namespace

KdMesh kdCameraMesh() {
  KdMesh mesh;
  box(mesh, -60, -40, -90, 60, 40, 40);           // body
  frustum(mesh, 0, 0, 40, 24, 24, 120, 44, 36);   // lens hood, open towards +z
  box(mesh, -20, -60, -60, 20, -40, 0);           // viewfinder
  box(mesh, -50, -110, -80, -10, -60, -70);       // rear reel
  box(mesh, 10, -110, -40, 50, -60, -30);         // front reel
  kdMeshCentre(mesh);
  mesh.shading = 3;
  return mesh;
}

std::vector<uint8_t> kdAscBytes(const KdMesh& mesh, const char* objectName) {
  std::string text = "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n\n";
  text += "Named object: \"" + std::string(objectName) + "\"\n";
  text += "Tri-mesh, Vertices: " + std::to_string(mesh.vertices.size()) +
          "     Faces: " + std::to_string(mesh.indexes.size() / 3) + "\n";
  text += "Vertex list:\n";
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const KdVertex& v = mesh.vertices[i];
    text += "Vertex " + std::to_string(i) + ":  X: " + ascNumber(v.x) + "     Y: " + ascNumber(v.y) +
            "     Z: " + ascNumber(v.z) + "\n";
  }
  text += "Face list:\n";
  for (size_t i = 0; i + 2 < mesh.indexes.size(); i += 3) {
    // The reader stores (C, B, A).
    text += "Face " + std::to_string(i / 3) + ":    A:" + std::to_string(mesh.indexes[i + 2]) +
            " B:" + std::to_string(mesh.indexes[i + 1]) + " C:" + std::to_string(mesh.indexes[i]) +
            " AB:1 BC:1 CA:1\n";
    text += "Material:\"DEFAULT\"\nSmoothing:  1\n";
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

void kdEditorFiles(std::vector<KdFile>& out) {
  out.push_back({"metal.pic", kdMetalTexture()});
  out.push_back({"green.pic", kdGreenEnvironment()});
  out.push_back({"blue.pic", kdBlueEnvironment()});
  out.push_back({"landtex.pic", kdLandTexture()});
  out.push_back({"clouds.pic", kdCloudTexture()});
  out.push_back({"mcd.pic", kdPlanetTexture()});
  out.push_back({"camera.asc", kdAscBytes(kdCameraMesh(), "Camera")});
}
