// The render pipeline: objects through a camera into lit, depth-sorted faces, then drawn.
#include "engine/pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "engine/cppoly.h"
#include "engine/engine.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "video/driver.h"

static const char rcsid[] = "$Id: PIPELINE.C 2.3 1996/04/02 18:20:44 zorvath Exp $";

// Lighting of the kiv1 build: one directional light along -z in world space.
static constexpr Vector LIGHT_DIRECTION{0.0f, 0.0f, -1.0f};
static constexpr float DIFFUSE = 0.4f;
static constexpr float SPECULAR = 0.05f;
static constexpr float AMBIENT = 0.2f;
static constexpr float SHADE_BASE = 17.0f;
static constexpr float SHADE_RANGE = 62.0f;
static constexpr float ENV_SCALE = 256.0f;
static constexpr float ENV_OFFSET = 128.0f;
static constexpr float SORT_KEY_SCALE = 65536.0f;

// The products and sums in the order of the math layer, so results match it bit for bit.
static inline float dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
static inline Vector apply(const Matrix& m, const Vector& v) {
  return Vector{dot(m.row[0], v), dot(m.row[1], v), dot(m.row[2], v)};
}

static inline float power8(float c) {
  const float c2 = c * c;
  const float c4 = c2 * c2;
  return c4 * c4;
}

int32_t pipelineShade(const Vector* normal, const Vector* light) {
  const float c = dot(*normal, *light);
  float e = DIFFUSE * c + SPECULAR * power8(c) + AMBIENT;
  if (e > 1.0f) e = 1.0f;
  if (e < 0.0f) e = 0.0f;
  return truncToInt(SHADE_BASE + SHADE_RANGE * e);
}

int32_t pipelineViewShade(float h) { return truncToInt(86.0f + 40.0f * h - 30.0f * power8(h)); }

// ---------------------------------------------------------------------------------------------
// Lists

template <typename T>
static T* allocList(int32_t capacity, int line) {
  const uint32_t entries = static_cast<uint32_t>(std::max(capacity, 1));
  return static_cast<T*>(memAlloc(entries * sizeof(T), rcsid, "pipeline.c", line));
}

Pipeline* allocPipeline(int32_t capacity, const RenderProfile& profile) {
  if (capacity < 0) capacity = 0;
  auto* pipeline = static_cast<Pipeline*>(memAlloc(sizeof(Pipeline), rcsid, "pipeline.c", __LINE__));
  std::memset(pipeline, 0, sizeof(Pipeline));
  pipeline->capacity = capacity;
  pipeline->unculledFace = allocList<Face*>(capacity, __LINE__);
  pipeline->visibleFace = allocList<Face*>(capacity, __LINE__);
  pipeline->indexList1 = allocList<int32_t>(capacity, __LINE__);
  pipeline->indexList2 = allocList<int32_t>(capacity, __LINE__);
  pipeline->MaxZ = allocList<uint32_t>(capacity, __LINE__);
  pipeline->MinZ = allocList<uint32_t>(capacity, __LINE__);
  pipeline->clearPending = 1;
  pipeline->profile = &profile;
  return pipeline;
}

void freePipeline(Pipeline* pipeline) {
  if (pipeline == nullptr) sys_error("freePipeline: Invalid pipeline pointer", rcsid, "pipeline.c", __LINE__);
  if (pipeline->unculledFace == nullptr)
    sys_error("freePipeline: Invalid unculledFace base", rcsid, "pipeline.c", __LINE__);
  if (pipeline->visibleFace == nullptr)
    sys_error("freePipeline: Invalid visibleFace base", rcsid, "pipeline.c", __LINE__);
  if (pipeline->indexList1 == nullptr)
    sys_error("freePipeline: Invalid index list 1", rcsid, "pipeline.c", __LINE__);
  if (pipeline->indexList2 == nullptr)
    sys_error("freePipeline: Invalid index list 2", rcsid, "pipeline.c", __LINE__);
  if (pipeline->MinZ == nullptr) sys_error("freePipeline: Invalid MinZ list", rcsid, "pipeline.c", __LINE__);
  if (pipeline->MaxZ == nullptr) sys_error("freePipeline: Invalid MaxZ list", rcsid, "pipeline.c", __LINE__);
  memFree(pipeline->unculledFace, rcsid, "pipeline.c", __LINE__);
  memFree(pipeline->visibleFace, rcsid, "pipeline.c", __LINE__);
  memFree(pipeline->indexList1, rcsid, "pipeline.c", __LINE__);
  memFree(pipeline->indexList2, rcsid, "pipeline.c", __LINE__);
  memFree(pipeline->MinZ, rcsid, "pipeline.c", __LINE__);
  memFree(pipeline->MaxZ, rcsid, "pipeline.c", __LINE__);
  memFree(pipeline, rcsid, "pipeline.c", __LINE__);
}

void pipelineReset(Pipeline* pipeline) { pipeline->clearPending = 1; }

void pipelineSetCamera(Pipeline* pipeline, Camera* camera) {
  pipeline->camera = camera;
  camera->changed = 1;
}

// ---------------------------------------------------------------------------------------------
// Transform, cull, light

static void transformVertices(Object* object, const Camera& camera, const RenderProfile& profile) {
  const Matrix& m = object->matrix;
  const Matrix& c = camera.matrix;
  for (uint32_t i = 0; i < object->vertexCount; ++i) {
    Vertex& vertex = object->VertexList[i];
    const Vector turned = apply(m, vertex.position);
    const Vector world{turned.x + object->position.x, turned.y + object->position.y,
                       turned.z + object->position.z};
    const Vector rel{world.x - camera.position.x, world.y - camera.position.y,
                     world.z - camera.position.z};
    const Vector view = apply(c, rel);
    vertex.view = view;
    // Written as "inside" so that a vertex with a NaN depth (a damaged mesh) is rejected too.
    const bool depthInside = view.z > profile.nearLimit && view.z < profile.farLimit;
    const bool outsideBoth = std::abs(view.x) >= view.z && std::abs(view.y) >= view.z;
    if (!depthInside || outsideBoth) {
      vertex.rejected = 1;
      continue;
    }
    vertex.rejected = 0;
    vertex.viewNormal = apply(c, apply(m, vertex.normal));
    vertex.screenX = truncToInt(view.x / view.z * PROJECTION_SCALE + SCREEN_CENTRE_X);
    vertex.screenY = truncToInt(view.y / view.z * PROJECTION_SCALE + SCREEN_CENTRE_Y);
    vertex.lit = 0;
    if (profile.shadeFromViewNormal) vertex.shade = pipelineViewShade(vertex.viewNormal.z);
  }
}

static void lightFace(Face& face, const Vector& light) {
  if (face.shading == 2) {
    if (face.lit == 0) {
      face.shade = pipelineShade(&face.viewNormal, &light);
      face.lit = 1;
    }
  } else if (face.shading == 3) {
    for (Vertex* corner : face.corner) {
      if (corner->lit == 0) {
        corner->shade = pipelineShade(&corner->viewNormal, &light);
        corner->lit = 1;
      }
    }
  }
}

static void cullFaces(Object* object, Pipeline* pipeline) {
  const RenderProfile& profile = *pipeline->profile;
  const Matrix& m = object->matrix;
  const Matrix& c = pipeline->camera->matrix;
  pipeline->facesSeen += static_cast<int32_t>(object->faceCount);
  const int32_t faceMode = profile.objectFaceModes ? object->faceMode : 0;
  if (faceMode == 3) return;
  const Vector light = apply(c, LIGHT_DIRECTION);
  for (uint32_t i = 0; i < object->faceCount; ++i) {
    Face& face = object->FaceList[i];
    Vertex* const* corner = face.corner;
    if (corner[0] == nullptr || corner[1] == nullptr || corner[2] == nullptr) continue;
    if (corner[0]->rejected || corner[1]->rejected || corner[2]->rejected) continue;
    face.viewNormal = apply(c, apply(m, face.normal));
    if (faceMode != 1 && !(dot(face.viewNormal, corner[0]->view) < 0.0f)) continue;
    face.lit = 0;
    if (pipeline->visibleCount >= pipeline->capacity) {
      ++pipeline->facesDropped;
      continue;
    }
    pipeline->visibleFace[pipeline->visibleCount++] = &face;
    if (!profile.shadeFromViewNormal) lightFace(face, light);
  }
}

void pipelineAddObject(Object* object, Pipeline* pipeline) {
  if (pipeline->camera == nullptr)
    sys_error("pipelineAddObject: pipeline has no camera", rcsid, "pipeline.c", __LINE__);
  if (pipeline->clearPending == 1) {
    pipeline->visibleCount = 0;
    pipeline->facesSeen = 0;
    pipeline->facesDropped = 0;
    pipeline->sortedCount = 0;
    pipeline->clearPending = 0;
  }
  transformVertices(object, *pipeline->camera, *pipeline->profile);
  cullFaces(object, pipeline);
  object->moved = 0;
  object->turned = 0;
  pipeline->camera->changed = 0;
}

// ---------------------------------------------------------------------------------------------
// Sort

// 65536 per unit of depth. Depths from 65536 on saturate, and a kiv1 key that overflows stays
// at the largest value: such faces are drawn first, behind everything nearer.
static inline uint64_t depthKey(float z) {
  const float scaled = SORT_KEY_SCALE * z;
  if (!(scaled > 0.0f)) return 0;
  if (scaled >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<uint64_t>(scaled);
}

void pipelineSort(Pipeline* pipeline) {
  if (pipeline->clearPending == 1) return;
  const int32_t count = pipeline->visibleCount;
  uint32_t* key = pipeline->MaxZ;
  for (int32_t i = 0; i < count; ++i) {
    Vertex* const* corner = pipeline->visibleFace[i]->corner;
    const float z0 = corner[0]->view.z, z1 = corner[1]->view.z, z2 = corner[2]->view.z;
    const float zmax = std::max(z0, std::max(z1, z2));
    uint64_t value = depthKey(zmax);
    if (pipeline->profile->keyAddsNearest) value += depthKey(std::min(z0, std::min(z1, z2)));
    key[i] = static_cast<uint32_t>(std::min<uint64_t>(value, 0xFFFFFFFFu));
    pipeline->indexList1[i] = i;
  }
  // Four stable counting passes of 8 bits, lowest byte first: 1 -> 2 -> 1 -> 2 -> 1.
  int32_t* from = pipeline->indexList1;
  int32_t* to = pipeline->indexList2;
  for (int shift = 0; shift < 32; shift += 8) {
    int32_t start[256] = {};
    for (int32_t i = 0; i < count; ++i) ++start[(key[from[i]] >> shift) & 255];
    int32_t sum = 0;
    for (int32_t& bucket : start) {
      const int32_t n = bucket;
      bucket = sum;
      sum += n;
    }
    for (int32_t i = 0; i < count; ++i) to[start[(key[from[i]] >> shift) & 255]++] = from[i];
    std::swap(from, to);
  }
  pipeline->sortedCount = count;
}

// ---------------------------------------------------------------------------------------------
// Draw

void pipelineDraw(Pipeline* pipeline) {
  const RenderProfile& profile = *pipeline->profile;
  Face* const* visible = pipeline->visibleFace;
  const int32_t* order = pipeline->indexList1;
  for (int32_t k = pipeline->sortedCount - 1; k >= 0; --k) {
    // The sorted order visits faces and vertices out of memory order: fetch ahead.
    if (k >= 16) __builtin_prefetch(visible[order[k - 16]]);
    if (k >= 8) {
      const Face* ahead = visible[order[k - 8]];
      for (const Vertex* corner : ahead->corner) __builtin_prefetch(&corner->screenX);
    }
    Face* face = visible[order[k]];
    const int32_t shading = face->shading;
    if (shading < 0 || shading >= profile.drawTableSize) continue;
    const FaceDrawFn draw = profile.drawTable[shading];
    if (draw != nullptr) draw(face);
  }
}

void pipelineRender(Object* const* objects, int32_t count, Pipeline* pipeline) {
  if (pipeline->camera == nullptr)
    sys_error("pipelineRender: pipeline has no camera", rcsid, "pipeline.c", __LINE__);
  bool work = pipeline->camera->changed == 1;
  for (int32_t i = count - 1; i >= 0 && !work; --i) {
    work = objects[i]->moved == 1 || objects[i]->turned == 1;
  }
  if (work) {
    pipelineReset(pipeline);
    for (int32_t i = count - 1; i >= 0; --i) pipelineAddObject(objects[i], pipeline);
    pipelineSort(pipeline);
  }
  pipelineDraw(pipeline);
}

// ---------------------------------------------------------------------------------------------
// The draw operations of the shading types. Faces reach them with all three corners accepted,
// so their screen positions, shades and view normals are this frame's.

static inline int32_t envCoord(float component) { return truncToInt(component * ENV_SCALE + ENV_OFFSET); }

static void drawCornerPoints(Face* face, uint8_t colour) {
  for (const Vertex* corner : face->corner) putPixel(corner->screenX, corner->screenY, colour);
}

static void drawPoints(Face* face) { drawCornerPoints(face, 255); }

static void drawWire(Face* face) {
  const Vertex* const* c = face->corner;
  drawLine(c[0]->screenX, c[0]->screenY, c[1]->screenX, c[1]->screenY, 255);
  drawLine(c[1]->screenX, c[1]->screenY, c[2]->screenX, c[2]->screenY, 255);
  drawLine(c[2]->screenX, c[2]->screenY, c[0]->screenX, c[0]->screenY, 255);
}

static TriCorners cornersOf(const Face* face) {
  const Vertex* const* c = face->corner;
  return TriCorners{c[0]->screenX, c[0]->screenY, c[1]->screenX, c[1]->screenY,
                    c[2]->screenX, c[2]->screenY};
}

static void drawFlat(Face* face) {
  currentColour = static_cast<uint8_t>(face->shade);
  TriCorners tri = cornersOf(face);
  drawFlatTriangle(&tri);
}

static void drawGouraud(Face* face) {
  const Vertex* const* c = face->corner;
  TriGouraud tri{c[0]->screenX, c[0]->screenY, c[1]->screenX, c[1]->screenY,
                 c[2]->screenX, c[2]->screenY, c[0]->shade,   c[1]->shade,   c[2]->shade};
  drawGouraudTriangle(&tri);
}

// Texture coordinates of the three corners: the vertices' own, or from their view normals.
static TriTextured texturedOf(const Face* face, bool fromNormals) {
  const Vertex* const* c = face->corner;
  TriTextured tri{c[0]->screenX, c[0]->screenY, c[1]->screenX, c[1]->screenY,
                  c[2]->screenX, c[2]->screenY, 0, 0, 0, 0, 0, 0};
  int32_t* uv = &tri.u0;
  for (int k = 0; k < 3; ++k) {
    uv[2 * k] = fromNormals ? envCoord(c[k]->viewNormal.x) : c[k]->u;
    uv[2 * k + 1] = fromNormals ? envCoord(c[k]->viewNormal.y) : c[k]->v;
  }
  return tri;
}

static void storeEnvCoords(Face* face) {
  for (Vertex* corner : face->corner) {
    corner->envU = envCoord(corner->viewNormal.x);
    corner->envV = envCoord(corner->viewNormal.y);
  }
}

static void drawTextured(Face* face) {
  const uint8_t* texture = textureLookup(face->texture);
  if (texture == nullptr) return;
  TriTextured tri = texturedOf(face, false);
  drawTexturedTriangle(&tri, texture);
}

static void drawEnvironment(Face* face, bool store) {
  const uint8_t* texture = textureLookup(face->texture);
  if (store) storeEnvCoords(face);
  if (texture == nullptr) return;
  TriTextured tri = texturedOf(face, true);
  drawTexturedTriangle(&tri, texture);
}

static void drawEnvironmentStored(Face* face) { drawEnvironment(face, true); }
static void drawEnvironmentUnstored(Face* face) { drawEnvironment(face, false); }

static void drawMasked(Face* face) {
  const uint8_t* texture = textureLookup(face->texture);
  if (texture == nullptr) return;
  TriTextured tri = texturedOf(face, false);
  drawMaskedTriangle(&tri, texture);
}

// Light-map coordinates always come from the view normals; the texture's from the vertices or
// from the normals too.
static void drawLit(Face* face, bool textureFromNormals) {
  const uint8_t* texture = textureLookup(face->texture);
  if (texture == nullptr || phongTable == nullptr) return;
  const TriTextured t = texturedOf(face, textureFromNormals);
  const TriTextured env = texturedOf(face, true);
  TriLitTextured tri{t.x0,  t.y0,  t.x1,  t.y1,  t.x2,  t.y2,  t.u0,  t.v0,  t.u1,
                     t.v1,  t.u2,  t.v2,  env.u0, env.v0, env.u1, env.v1, env.u2, env.v2};
  drawLitTexturedTriangle(&tri, texture, phongTable);
}

static void drawLitVertexUV(Face* face) { drawLit(face, false); }
static void drawLitEnvironment(Face* face) { drawLit(face, true); }

// kiv2: flat faces take their colour from the face's view normal while drawing.
static void drawFlatViewShaded(Face* face) {
  face->shade = pipelineViewShade(face->viewNormal.z);
  drawFlat(face);
}

static void drawPhong(Face* face) {
  const Vertex* const* c = face->corner;
  const Vector normals[3] = {c[0]->viewNormal, c[1]->viewNormal, c[2]->viewNormal};
  TriCorners tri = cornersOf(face);
  drawPhongTriangle(&tri, normals);
}

// kiv2: fixed texture corners and light levels 0, 8 and 4 (the filler limits 8 to 7).
static void drawLevelTextured(Face* face) {
  const uint8_t* texture = textureLookup(face->texture);
  if (texture == nullptr) return;
  const TriCorners p = cornersOf(face);
  TriLevelTextured tri{p.x0, p.y0, p.x1, p.y1, p.x2, p.y2, 0, 0, 255, 0, 128, 255, 0, 8, 4};
  drawLevelTexturedTriangle(&tri, texture);
}

static void drawDots(Face* face) { drawCornerPoints(face, 128); }

// kiv2: a 4x4 spark with its top-left pixel at each corner, clipped to the frame.
static constexpr uint8_t SPARK_PATTERN[16] = {
    0,   140, 140, 0,
    140, 191, 191, 140,
    140, 191, 191, 140,
    0,   140, 140, 0,
};

static void drawSparks(Face* face) {
  for (const Vertex* corner : face->corner) {
    for (int dy = 0; dy < 4; ++dy) {
      for (int dx = 0; dx < 4; ++dx) {
        putPixel(corner->screenX + dx, corner->screenY + dy, SPARK_PATTERN[dy * 4 + dx]);
      }
    }
  }
}

static constexpr FaceDrawFn kiv1DrawTable[] = {
    drawPoints,          // 0: corners as pixels of colour 255
    drawWire,            // 1: edges as lines of colour 255
    drawFlat,            // 2: flat
    drawGouraud,         // 3: gouraud
    drawTextured,        // 4: textured with the vertex u, v
    drawEnvironmentStored,  // 5: environment-mapped, coordinates kept in the vertices
    drawMasked,          // 6: textured, texel 0 transparent
    drawLitVertexUV,     // 7: textured and lit through the phong table
    drawLitEnvironment,  // 8: environment-mapped and lit
};

static constexpr FaceDrawFn kiv2DrawTable[] = {
    nullptr,                  // 0
    nullptr,                  // 1
    drawFlatViewShaded,       // 2: flat
    drawGouraud,              // 3: gouraud
    drawPhong,                // 4: per-pixel normal
    drawTextured,             // 5: textured
    drawEnvironmentStored,    // 6: environment-mapped, coordinates kept in the vertices
    drawLevelTextured,        // 7: fixed texture corners with light levels
    nullptr,                  // 8
    drawLitVertexUV,          // 9: texture with light map
    drawEnvironmentUnstored,  // 10: environment-mapped
    drawDots,                 // 11: corners as pixels of colour 128
    drawSparks,               // 12: a 4x4 spark at each corner
    drawMasked,               // 13: transparent-textured
};

const RenderProfile kiv1Render{
    .name = "kiv1",
    .nearLimit = 10.0f,
    .farLimit = 60000.0f,
    .shadeFromViewNormal = false,
    .objectFaceModes = false,
    .keyAddsNearest = true,
    .drawTable = kiv1DrawTable,
    .drawTableSize = static_cast<int32_t>(std::size(kiv1DrawTable)),
};

const RenderProfile kiv2Render{
    .name = "kiv2",
    .nearLimit = 0.0f,
    .farLimit = 30000.0f,
    .shadeFromViewNormal = true,
    .objectFaceModes = true,
    .keyAddsNearest = false,
    .drawTable = kiv2DrawTable,
    .drawTableSize = static_cast<int32_t>(std::size(kiv2DrawTable)),
};
