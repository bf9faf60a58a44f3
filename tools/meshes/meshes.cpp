// Procedural meshes: cube, torus, sphere and ship, built as objects ready to draw.
#include "tools/meshes/meshes.h"

#include <cmath>
#include <vector>

namespace {

// Collects vertices and triangles in growing lists and turns them into an engine object in one
// final step. Each mesh function adds its vertices first, keeps or computes their indexes, joins
// them with triangle and quad, and ends with build. Indexes are positions in the order of adding,
// so the index formulas of the torus and the sphere must match their vertex loops. The caller owns
// the returned object and frees it.
struct Builder {
  std::vector<Vector> positions;
  // Parallel to positions: entry i of each list belongs to vertex i.
  std::vector<int32_t> us, vs;
  std::vector<int32_t> indexes;  // three per triangle

  int32_t vertex(float x, float y, float z, float u, float v) {
    positions.push_back(Vector{x, y, z});
    // Texture coordinates are cut to whole texels: 255 * 1 / 24 = 10.625 becomes 10.
    us.push_back(static_cast<int32_t>(u));
    vs.push_back(static_cast<int32_t>(v));
    return static_cast<int32_t>(positions.size() - 1);
  }
  // Corners counter-clockwise as seen from outside the mesh.
  void triangle(int32_t a, int32_t b, int32_t c) {
    // The last two corners are swapped, so the engine's lists run in the opposite direction to the
    // order given here.
    indexes.insert(indexes.end(), {a, c, b});
  }
  // Takes the corners in order around the edge and splits along a-c; a crossed order would fold
  // the face.
  void quad(int32_t a, int32_t b, int32_t c, int32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }

  Object* build(const char* name) const {
    const uint32_t faces = static_cast<uint32_t>(indexes.size() / 3);
    // The object's sizes are fixed here, which is why the lists are complete before build runs.
    Object* object = allocObject(static_cast<uint32_t>(positions.size()), faces, 3 * faces);
    for (size_t i = 0; i < positions.size(); i++) {
      object->VertexList[i].position = positions[i];
      object->VertexList[i].u = us[i];
      object->VertexList[i].v = vs[i];
    }
    for (uint32_t f = 0; f < faces; f++) {
      // A face's index array has to exist before its three corners are stored.
      allocfaceVertexIndexes(object, f, 3);
      for (int k = 0; k < 3; k++) object->FaceList[f].VertexIndex[k] = indexes[3 * f + k];
      object->FaceList[f].shading = 3;
    }
    // Moves the finished positions about the origin, so the coordinates in the mesh functions are
    // relative only.
    objectCenter(object);
    objectFinishLoad(object, name, kiv1Engine);
    return object;
  }
};

constexpr float kPi = 3.14159265358979f;

}  // namespace

// Makes 24 vertices and 12 triangles.
Object* meshCube(float size) {
  Builder b;
  const float h = size / 2;
  // Each side has its own four corners so that its texture covers it whole.
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& d : n) {
    // Two axes across the side, chosen so that (s x t) = d.
    float s[3] = {d[1] + d[2], 0, 0}, t[3] = {0, 0, 0};
    // For d = (1, 0, 0), s = (0, 1, 0) and t = (0, 0, 1), whose cross product is d again. The sign
    // of d goes into s alone, so opposite sides are wound oppositely and both face outward.
    if (d[0] != 0) { s[0] = 0; s[1] = d[0]; t[2] = 1; }
    else if (d[1] != 0) { s[0] = 0; s[2] = d[1]; t[0] = 1; }
    else { s[0] = d[2]; t[1] = 1; }
    int32_t c[4];
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; k++) {
      float p[3];
      // With size 200, the first corner of side (1, 0, 0) is 100 * (1, -1, -1) = (100, -100,
      // -100), with texture corner 0, 0.
      for (int a = 0; a < 3; a++) p[a] = h * (d[a] + corner[k][0] * s[a] + corner[k][1] * t[a]);
      c[k] = b.vertex(p[0], p[1], p[2], corner[k][0] > 0 ? 255 : 0, corner[k][1] > 0 ? 255 : 0);
    }
    b.quad(c[0], c[1], c[2], c[3]);
  }
  return b.build("cube");
}

// The ring lies around the y axis; radius reaches to the middle of the tube. 24 segments of 12
// sides give 288 shared vertices and 576 triangles.
Object* meshTorus(float radius, float tube, int segments, int sides) {
  Builder b;
  for (int i = 0; i < segments; i++) {
    const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    for (int j = 0; j < sides; j++) {
      const float t = 2 * kPi * static_cast<float>(j) / static_cast<float>(sides);
      // Distance from the y axis: with 300 and 100 it runs from 400 on the outer rim to 200 on the
      // inner one.
      const float r = radius + tube * std::cos(t);
      b.vertex(r * std::cos(a), tube * std::sin(t), r * std::sin(a), 255.0f * i / segments, 255.0f * j / sides);
    }
  }
  // The remainders close both circles: with 24 by 12, at(23, 11) is 287 and at(24, 12) is 0 again.
  auto at = [&](int i, int j) { return static_cast<int32_t>((i % segments) * sides + (j % sides)); };
  for (int i = 0; i < segments; i++)
    for (int j = 0; j < sides; j++) b.quad(at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
  return b.build("torus");
}

// Needs at least 2 rings, since the caps use rings 1 and rings - 1. The poles are single vertices
// on the y axis, with the top at negative y.
Object* meshSphere(float radius, int rings, int segments) {
  Builder b;
  const int32_t top = b.vertex(0, -radius, 0, 128, 0);
  for (int i = 1; i < rings; i++) {
    const float p = kPi * static_cast<float>(i) / static_cast<float>(rings);
    for (int j = 0; j < segments; j++) {
      const float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
      b.vertex(radius * std::sin(p) * std::cos(a), -radius * std::cos(p), radius * std::sin(p) * std::sin(a),
               255.0f * j / segments, 255.0f * i / rings);
    }
  }
  const int32_t bottom = b.vertex(0, radius, 0, 128, 255);
  // Rings count from 1, and the leading 1 skips the top pole. With 12 rings of 16, at(11, 15) is
  // 176 and the bottom pole is 177.
  auto at = [&](int ring, int j) { return static_cast<int32_t>(1 + (ring - 1) * segments + (j % segments)); };
  for (int j = 0; j < segments; j++) {
    b.triangle(top, at(1, j), at(1, j + 1));
    // The ring corners run the other way than in the top cap, because this cap is seen from the
    // opposite side.
    b.triangle(bottom, at(rings - 1, j + 1), at(rings - 1, j));
  }
  // Joins ring i to ring i + 1, so it stops one short of the last ring; with 2 rings there are no
  // bands, only the caps.
  for (int i = 1; i < rings - 1; i++)
    for (int j = 0; j < segments; j++) b.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
  return b.build("sphere");
}

Object* meshShip(float length) {
  Builder b;
  // For length 600: l = 300, w = 108 and h = 60, so the hull runs from z = 300 to -300.
  const float l = length / 2, w = length * 0.18f, h = length * 0.1f;
  // Hull: a nose, four body corners and a tail plate.
  const int32_t nose = b.vertex(0, 0, l, 128, 0);
  const int32_t tl = b.vertex(-w, -h, -l * 0.3f, 0, 128), tr = b.vertex(w, -h, -l * 0.3f, 255, 128);
  const int32_t bl = b.vertex(-w, h, -l * 0.3f, 0, 200), br = b.vertex(w, h, -l * 0.3f, 255, 200);
  const int32_t atl = b.vertex(-w * 0.6f, -h * 0.6f, -l, 40, 255), atr = b.vertex(w * 0.6f, -h * 0.6f, -l, 215, 255);
  const int32_t abl = b.vertex(-w * 0.6f, h * 0.6f, -l, 40, 255), abr = b.vertex(w * 0.6f, h * 0.6f, -l, 215, 255);
  b.triangle(nose, tr, tl);  // top (y negative is up on screen)
  b.triangle(nose, bl, br);  // bottom
  b.triangle(nose, tl, bl);  // left
  b.triangle(nose, br, tr);  // right
  b.quad(tl, tr, atr, atl);
  b.quad(bl, abl, abr, br);
  b.quad(tl, atl, abl, bl);
  b.quad(tr, br, abr, atr);
  b.quad(atl, atr, abr, abl);  // tail plate
  // Wings: a thin wedge on each side, with a fin on top.
  for (int side = -1; side <= 1; side += 2) {
    // Mirrors x only: at length 600 the tips lie at x = 360 and -360.
    const float s = static_cast<float>(side);
    const int32_t root0 = b.vertex(s * w, 0, l * 0.1f, 128, 128);
    const int32_t root1 = b.vertex(s * w, 0, -l * 0.8f, 128, 255);
    const int32_t tip = b.vertex(s * length * 0.6f, h * 0.3f, -l * 0.9f, side > 0 ? 255 : 0, 255);
    const int32_t up = b.vertex(s * w, -h * 0.3f, -l * 0.4f, 128, 200);
    // Mirroring reverses the winding, so the other branch swaps two corners of each triangle to
    // keep both wings facing alike.
    if (side > 0) {
      b.triangle(root0, tip, up);
      b.triangle(up, tip, root1);
      b.triangle(root0, root1, tip);
    } else {
      b.triangle(root0, up, tip);
      b.triangle(up, root1, tip);
      b.triangle(root0, tip, root1);
    }
  }
  const int32_t fin0 = b.vertex(0, -h, -l * 0.3f, 128, 0), fin1 = b.vertex(0, -h, -l, 128, 255);
  // At length 600 the fin rises from y = -60 to -210, up being negative.
  const int32_t finTop = b.vertex(0, -h * 3.5f, -l * 0.95f, 128, 128);
  const int32_t finL = b.vertex(-w * 0.15f, -h, -l * 0.7f, 0, 128), finR = b.vertex(w * 0.15f, -h, -l * 0.7f, 255, 128);
  b.triangle(fin0, finTop, finR);
  b.triangle(finR, finTop, fin1);
  b.triangle(fin0, finL, finTop);
  b.triangle(finL, fin1, finTop);
  return b.build("ship");
}
