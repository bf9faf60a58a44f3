// The render pipeline: objects through a camera into lit, depth-sorted faces, then drawn.
#include "engine/pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include <emmintrin.h>
#include <xmmintrin.h>

#include "engine/cppoly.h"
#include "engine/engine.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "platform/pc_skip.h"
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

// The kiv1 intensity, inlined for the per-vertex work: e lies in 0..1 after the limits, so the
// colour needs no range check; only NaN (from a damaged normal) gives 0, as truncToInt does.
static inline int32_t shadeOf(const Vector& normal, const Vector& light) {
  const float c = dot(normal, light);
  float e = DIFFUSE * c + SPECULAR * power8(c) + AMBIENT;
  if (e > 1.0f) e = 1.0f;
  if (e < 0.0f) e = 0.0f;
  const float shade = SHADE_BASE + SHADE_RANGE * e;
  return shade == shade ? static_cast<int32_t>(shade) : 0;
}

int32_t pipelineShade(const Vector* normal, const Vector* light) { return shadeOf(*normal, *light); }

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
  pipeline->faceDraw = allocList<FaceDraw>(capacity, __LINE__);
  pipeline->sortPairs = allocList<uint64_t>(2 * std::max(capacity, 1), __LINE__);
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
  if (pipeline->faceDraw != nullptr) memFree(pipeline->faceDraw, rcsid, "pipeline.c", __LINE__);
  if (pipeline->sortPairs != nullptr) memFree(pipeline->sortPairs, rcsid, "pipeline.c", __LINE__);
  if (pipeline->spanLog.words != nullptr) memFree(pipeline->spanLog.words, rcsid, "pipeline.c", __LINE__);
  if (pipeline->spanEntry != nullptr) memFree(pipeline->spanEntry, rcsid, "pipeline.c", __LINE__);
  if (pipeline->spanRun != nullptr) memFree(pipeline->spanRun, rcsid, "pipeline.c", __LINE__);
  memFree(pipeline, rcsid, "pipeline.c", __LINE__);
}

void pipelineReset(Pipeline* pipeline) { pipeline->clearPending = 1; }

void pipelineSetCamera(Pipeline* pipeline, Camera* camera) {
  pipeline->camera = camera;
  camera->changed = 1;
}

// ---------------------------------------------------------------------------------------------
// Transform, cull, light

// Four vertices or faces at a time: the same products and sums in the same order in every lane
// as the scalar code above, so every lane's result is bit for bit the scalar one (SSE2 single
// precision rounds each operation exactly as the scalar instructions do).
struct Lanes {
  __m128 x, y, z;
};

// A matrix with each element in all four lanes.
struct MatrixLanes {
  __m128 m[3][3];
};

static inline MatrixLanes lanesOf(const Matrix& matrix) {
  MatrixLanes l;
  for (int r = 0; r < 3; ++r) {
    l.m[r][0] = _mm_set1_ps(matrix.row[r].x);
    l.m[r][1] = _mm_set1_ps(matrix.row[r].y);
    l.m[r][2] = _mm_set1_ps(matrix.row[r].z);
  }
  return l;
}

// row.x * v.x + row.y * v.y + row.z * v.z, summed left to right as dot() does.
static inline __m128 dotLanes(const __m128* row, const Lanes& v) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(row[0], v.x), _mm_mul_ps(row[1], v.y)), _mm_mul_ps(row[2], v.z));
}

static inline Lanes applyLanes(const MatrixLanes& l, const Lanes& v) {
  return Lanes{dotLanes(l.m[0], v), dotLanes(l.m[1], v), dotLanes(l.m[2], v)};
}

// Four vectors that start at `first`, `stride` bytes apart, as lanes. Each load takes 16 bytes
// of which the fourth float belongs to the next field of the same record.
static inline Lanes loadLanes(const void* first, size_t stride) {
  const char* at = static_cast<const char*>(first);
  __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(at));
  __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(at + stride));
  __m128 c = _mm_loadu_ps(reinterpret_cast<const float*>(at + 2 * stride));
  __m128 d = _mm_loadu_ps(reinterpret_cast<const float*>(at + 3 * stride));
  _MM_TRANSPOSE4_PS(a, b, c, d);
  return Lanes{a, b, c};
}

// truncToInt in four lanes: the conversion truncates toward zero; it gives INT32_MIN for NaN
// and for values outside the range, so those from 2^31 up become INT32_MAX and NaN becomes 0.
static inline __m128i truncLanes(__m128 value) {
  const __m128i converted = _mm_cvttps_epi32(value);
  const __m128i high = _mm_castps_si128(_mm_cmpge_ps(value, _mm_set1_ps(2147483647.0f)));
  const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(value, value));
  const __m128i saturated = _mm_or_si128(_mm_andnot_si128(high, converted),
                                         _mm_and_si128(high, _mm_set1_epi32(INT32_MAX)));
  return _mm_andnot_si128(nan, saturated);
}

// One vertex's view-volume test and projection, from its camera-space position and normal.
static inline void acceptVertex(Vertex& vertex, const Vector& view, const Vector& viewNormal,
                                int32_t screenX, int32_t screenY, bool accepted,
                                const RenderProfile& profile) {
  vertex.view = view;
  if (!accepted) {
    vertex.rejected = 1;
    return;
  }
  vertex.rejected = 0;
  vertex.viewNormal = viewNormal;
  vertex.screenX = screenX;
  vertex.screenY = screenY;
  vertex.lit = 0;
  if (profile.shadeFromViewNormal) vertex.shade = pipelineViewShade(viewNormal.z);
}

static void transformVertices(Object* object, const Camera& camera, const RenderProfile& profile) {
  const Matrix& m = object->matrix;
  const Matrix& c = camera.matrix;
  Vertex* const vertices = object->VertexList;
  const uint32_t count = object->vertexCount;
  uint32_t i = 0;
  if (count >= 4) {
    const MatrixLanes ml = lanesOf(m), cl = lanesOf(c);
    const __m128 px = _mm_set1_ps(object->position.x), py = _mm_set1_ps(object->position.y),
                 pz = _mm_set1_ps(object->position.z);
    const __m128 cx = _mm_set1_ps(camera.position.x), cy = _mm_set1_ps(camera.position.y),
                 cz = _mm_set1_ps(camera.position.z);
    const __m128 nearLimit = _mm_set1_ps(profile.nearLimit), farLimit = _mm_set1_ps(profile.farLimit);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 scale = _mm_set1_ps(PROJECTION_SCALE);
    const __m128 centreX = _mm_set1_ps(SCREEN_CENTRE_X), centreY = _mm_set1_ps(SCREEN_CENTRE_Y);
    for (; i + 4 <= count; i += 4) {
      Vertex* v = vertices + i;
      const Lanes turned = applyLanes(ml, loadLanes(&v->position, sizeof(Vertex)));
      const Lanes rel{_mm_sub_ps(_mm_add_ps(turned.x, px), cx), _mm_sub_ps(_mm_add_ps(turned.y, py), cy),
                      _mm_sub_ps(_mm_add_ps(turned.z, pz), cz)};
      const Lanes view = applyLanes(cl, rel);
      // Written as "inside" so that a NaN depth is rejected, as in the scalar test.
      const __m128 depthInside = _mm_and_ps(_mm_cmpgt_ps(view.z, nearLimit), _mm_cmplt_ps(view.z, farLimit));
      const __m128 outsideBoth = _mm_and_ps(_mm_cmpge_ps(_mm_and_ps(view.x, absMask), view.z),
                                            _mm_cmpge_ps(_mm_and_ps(view.y, absMask), view.z));
      const int accepted = _mm_movemask_ps(_mm_andnot_ps(outsideBoth, depthInside));
      alignas(16) float vx[4], vy[4], vz[4], nx[4], ny[4], nz[4];
      alignas(16) int32_t sx[4], sy[4];
      _mm_store_ps(vx, view.x);
      _mm_store_ps(vy, view.y);
      _mm_store_ps(vz, view.z);
      if (accepted != 0) {
        const Lanes normal = applyLanes(cl, applyLanes(ml, loadLanes(&v->normal, sizeof(Vertex))));
        _mm_store_ps(nx, normal.x);
        _mm_store_ps(ny, normal.y);
        _mm_store_ps(nz, normal.z);
        _mm_store_si128(reinterpret_cast<__m128i*>(sx),
                        truncLanes(_mm_add_ps(_mm_mul_ps(_mm_div_ps(view.x, view.z), scale), centreX)));
        _mm_store_si128(reinterpret_cast<__m128i*>(sy),
                        truncLanes(_mm_add_ps(_mm_mul_ps(_mm_div_ps(view.y, view.z), scale), centreY)));
      }
      for (int k = 0; k < 4; ++k) {
        acceptVertex(v[k], Vector{vx[k], vy[k], vz[k]}, Vector{nx[k], ny[k], nz[k]}, sx[k], sy[k],
                     (accepted >> k) & 1, profile);
      }
    }
  }
  for (; i < count; ++i) {
    Vertex& vertex = vertices[i];
    const Vector turned = apply(m, vertex.position);
    const Vector world{turned.x + object->position.x, turned.y + object->position.y,
                       turned.z + object->position.z};
    const Vector rel{world.x - camera.position.x, world.y - camera.position.y,
                     world.z - camera.position.z};
    const Vector view = apply(c, rel);
    // Written as "inside" so that a vertex with a NaN depth (a damaged mesh) is rejected too.
    const bool depthInside = view.z > profile.nearLimit && view.z < profile.farLimit;
    const bool outsideBoth = std::abs(view.x) >= view.z && std::abs(view.y) >= view.z;
    const bool accepted = depthInside && !outsideBoth;
    if (!accepted) {
      acceptVertex(vertex, view, Vector{}, 0, 0, false, profile);
      continue;
    }
    acceptVertex(vertex, view, apply(c, apply(m, vertex.normal)),
                 truncToInt(view.x / view.z * PROJECTION_SCALE + SCREEN_CENTRE_X),
                 truncToInt(view.y / view.z * PROJECTION_SCALE + SCREEN_CENTRE_Y), true, profile);
  }
}

static inline void lightFace(Face& face, const Vector& light) {
  if (face.shading == 2) {
    if (face.lit == 0) {
      face.shade = shadeOf(face.viewNormal, light);
      face.lit = 1;
    }
  } else if (face.shading == 3) {
    for (Vertex* corner : face.corner) {
      if (corner->lit == 0) {
        corner->shade = shadeOf(corner->viewNormal, light);
        corner->lit = 1;
      }
    }
  }
}

// One face after its view normal is known: the back-face test, the list, the light.
static inline void offerFace(Face& face, int32_t faceMode, const Vector& light, Pipeline* pipeline) {
  if (faceMode != 1 && !(dot(face.viewNormal, face.corner[0]->view) < 0.0f)) return;
  face.lit = 0;
  if (pipeline->visibleCount >= pipeline->capacity) {
    ++pipeline->facesDropped;
    return;
  }
  pipeline->visibleFace[pipeline->visibleCount++] = &face;
  if (!pipeline->profile->shadeFromViewNormal) lightFace(face, light);
}

static inline bool cornersAccepted(const Face& face) {
  Vertex* const* corner = face.corner;
  if (corner[0] == nullptr || corner[1] == nullptr || corner[2] == nullptr) return false;
  return !(corner[0]->rejected || corner[1]->rejected || corner[2]->rejected);
}

static void cullFaces(Object* object, Pipeline* pipeline) {
  const RenderProfile& profile = *pipeline->profile;
  const Matrix& m = object->matrix;
  const Matrix& c = pipeline->camera->matrix;
  pipeline->facesSeen += static_cast<int32_t>(object->faceCount);
  const int32_t faceMode = profile.objectFaceModes ? object->faceMode : 0;
  if (faceMode == 3) return;
  const Vector light = apply(c, LIGHT_DIRECTION);
  Face* const faces = object->FaceList;
  const uint32_t count = object->faceCount;
  uint32_t i = 0;
  if (count >= 4) {
    const MatrixLanes ml = lanesOf(m), cl = lanesOf(c);
    for (; i + 4 <= count; i += 4) {
      Face* f = faces + i;
      const int ready = cornersAccepted(f[0]) | cornersAccepted(f[1]) << 1 | cornersAccepted(f[2]) << 2 |
                        cornersAccepted(f[3]) << 3;
      if (ready == 0) continue;
      const Lanes normal = applyLanes(cl, applyLanes(ml, loadLanes(&f->normal, sizeof(Face))));
      alignas(16) float nx[4], ny[4], nz[4];
      _mm_store_ps(nx, normal.x);
      _mm_store_ps(ny, normal.y);
      _mm_store_ps(nz, normal.z);
      for (int k = 0; k < 4; ++k) {
        if (!((ready >> k) & 1)) continue;
        f[k].viewNormal = Vector{nx[k], ny[k], nz[k]};
        offerFace(f[k], faceMode, light, pipeline);
      }
    }
  }
  for (; i < count; ++i) {
    Face& face = faces[i];
    if (!cornersAccepted(face)) continue;
    face.viewNormal = apply(c, apply(m, face.normal));
    offerFace(face, faceMode, light, pipeline);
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
    pipeline->drawState = DRAW_FRESH;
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
  // Below 2^32 here: the signed conversion is exact and cheaper than the unsigned one.
  return static_cast<uint64_t>(static_cast<int64_t>(scaled));
}

static void packFace(const RenderProfile& profile, Face* face, FaceDraw* draw);

// One counting pass of the radix sort over (key, index) pairs: the byte of the key at `shift`
// picks the bucket, and equal bytes keep their order.
template <int Shift>
static void radixPass(const uint64_t* from, uint64_t* to, int32_t count, int32_t* bucketStart) {
  int32_t sum = 0;
  for (int b = 0; b < 256; ++b) {
    const int32_t n = bucketStart[b];
    bucketStart[b] = sum;
    sum += n;
  }
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t pair = from[i];
    to[bucketStart[(pair >> (32 + Shift)) & 255]++] = pair;
  }
}

void pipelineSort(Pipeline* pipeline) {
  if (pipeline->clearPending == 1) return;
  const RenderProfile& profile = *pipeline->profile;
  const int32_t count = pipeline->visibleCount;
  uint32_t* key = pipeline->MaxZ;
  // The keys travel with their indexes as (key << 32 | index) pairs, so a pass reads each key
  // where it is instead of through the index.
  uint64_t* pairs = pipeline->sortPairs;
  int32_t start[4][256] = {};
  for (int32_t i = 0; i < count; ++i) {
    Face* face = pipeline->visibleFace[i];
    // Packed here, in face order, where the corners are read anyway for the keys.
    packFace(profile, face, &pipeline->faceDraw[i]);
    Vertex* const* corner = face->corner;
    const float z0 = corner[0]->view.z, z1 = corner[1]->view.z, z2 = corner[2]->view.z;
    const float zmax = std::max(z0, std::max(z1, z2));
    uint64_t value = depthKey(zmax);
    if (profile.keyAddsNearest) value += depthKey(std::min(z0, std::min(z1, z2)));
    const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(value, 0xFFFFFFFFu));
    key[i] = k;
    pairs[i] = (uint64_t{k} << 32) | static_cast<uint32_t>(i);
    // The four histograms from this one reading of the keys.
    ++start[0][k & 255];
    ++start[1][(k >> 8) & 255];
    ++start[2][(k >> 16) & 255];
    ++start[3][k >> 24];
  }
  // Four stable counting passes of 8 bits, lowest byte first, between the two pair lists. A
  // pass whose byte is the same for every key would leave the order as it is: it is skipped.
  uint64_t* from = pairs;
  uint64_t* to = pairs + std::max(pipeline->capacity, 1);
  auto pass = [&](int n, auto radix) {
    if (count == 0 || start[n][(key[0] >> (8 * n)) & 255] == count) return;
    radix(from, to, count, start[n]);
    std::swap(from, to);
  };
  pass(0, radixPass<0>);
  pass(1, radixPass<8>);
  pass(2, radixPass<16>);
  pass(3, radixPass<24>);
  for (int32_t i = 0; i < count; ++i) pipeline->indexList1[i] = static_cast<int32_t>(static_cast<uint32_t>(from[i]));
  pipeline->sortedCount = count;
  pipeline->drawState = DRAW_FRESH;
}

// ---------------------------------------------------------------------------------------------
// Draw

static const ShadingOps* opsOf(const RenderProfile& profile, int32_t shading) {
  if (shading < 0 || shading >= profile.shadingTableSize) return nullptr;
  const ShadingOps* ops = &profile.shadingTable[shading];
  return ops->draw != nullptr ? ops : nullptr;
}

static void packFace(const RenderProfile& profile, Face* face, FaceDraw* draw) {
  draw->face = face;
  draw->shading = face->shading;
  if (const ShadingOps* ops = opsOf(profile, face->shading)) ops->pack(face, draw->tri);
}

// A frame drawn from the sorted list keeps the screen positions and shades of the last
// geometry pass, but takes the texture coordinates that its types read from the vertices as
// the corners hold them now: a scene may change them without moving anything.
static inline bool cornerCoordsSame(const FaceDraw& draw) {
  const Vertex* const* corner = draw.face->corner;
  const int32_t* uv = draw.tri + 6;
  for (int k = 0; k < 3; ++k) {
    if (uv[2 * k] != corner[k]->u || uv[2 * k + 1] != corner[k]->v) return false;
  }
  return true;
}

static inline void takeCornerCoords(FaceDraw& draw) {
  const Vertex* const* corner = draw.face->corner;
  int32_t* uv = draw.tri + 6;
  for (int k = 0; k < 3; ++k) {
    uv[2 * k] = corner[k]->u;
    uv[2 * k + 1] = corner[k]->v;
  }
}

// One face of the sorted list made ready to draw as it stands: its record packed again when its
// type changed since the sort, with the corners' current u, v. Its current type's operations,
// or null for a type that draws nothing.
static inline const ShadingOps* prepareFace(const RenderProfile& profile, FaceDraw& draw) {
  Face* face = draw.face;
  const ShadingOps* ops = opsOf(profile, face->shading);
  if (ops == nullptr) return nullptr;
  // A face given another shading type since the sort is drawn from its corners as they are.
  if (face->shading != draw.shading) packFace(profile, face, &draw);
  if (ops->vertexCoords) takeCornerCoords(draw);
  return ops;
}

static inline void drawFace(const RenderProfile& profile, FaceDraw& draw) {
  if (const ShadingOps* ops = prepareFace(profile, draw)) ops->draw(draw.face, draw.tri);
}

static void drawSorted(Pipeline* pipeline) {
  const RenderProfile& profile = *pipeline->profile;
  FaceDraw* const draws = pipeline->faceDraw;
  const int32_t* order = pipeline->indexList1;
  for (int32_t k = pipeline->sortedCount - 1; k >= 0; --k) {
    // The drawing order visits the records out of memory order: fetch ahead.
    if (k >= 16) __builtin_prefetch(&draws[order[k - 16]]);
    if (k >= 8) __builtin_prefetch(draws[order[k - 8]].face);
    drawFace(profile, draws[order[k]]);
  }
}

// The span log's room: a start that holds a mesh frame of small faces, doubled whenever a
// drawing did not fit, up to a limit past which frames are simply drawn as usual.
static constexpr uint32_t SPAN_WORDS_PER_FACE = 16;
static constexpr uint32_t SPAN_WORDS_LIMIT = 1u << 24;

static bool makeSpanRoom(Pipeline* pipeline) {
  SpanLog& log = pipeline->spanLog;
  if (pipeline->spanEntry == nullptr) {
    pipeline->spanEntry = allocList<SpanEntry>(pipeline->capacity, __LINE__);
    pipeline->spanRun = allocList<SpanRun>(pipeline->capacity, __LINE__);
  }
  if (log.words != nullptr && !log.full) return true;
  uint32_t capacity = std::max<uint32_t>(static_cast<uint32_t>(std::max(pipeline->capacity, 1)) * SPAN_WORDS_PER_FACE, 4096);
  if (log.words != nullptr) {
    if (log.capacity >= SPAN_WORDS_LIMIT) return false;
    capacity = std::min(log.capacity * 2, SPAN_WORDS_LIMIT);
    memFree(log.words, rcsid, "pipeline.c", __LINE__);
  }
  log.words = static_cast<uint32_t*>(memAlloc(capacity * sizeof(uint32_t), rcsid, "pipeline.c", __LINE__));
  log.capacity = capacity;
  log.full = false;
  return true;
}

// Groups the logged entries into runs written in one go.
static void groupSpanRuns(Pipeline* pipeline) {
  const SpanEntry* entry = pipeline->spanEntry;
  SpanRun* run = pipeline->spanRun - 1;
  pipeline->lastFlatColour = -1;
  for (int32_t i = 0; i < pipeline->spanEntryCount; ++i) {
    const SpanEntry& e = entry[i];
    // Flat spans are shaded spans whose colour does not change.
    const SpanKind kind = e.kind == SPAN_FLAT ? SPAN_SHADED : e.kind;
    if (e.kind == SPAN_FLAT) pipeline->lastFlatColour = pipeline->faceDraw[e.draw].tri[6];
    if (i > 0 && kind != SPAN_NONE && run->kind == kind && run->texture == e.texture &&
        run->lightMap == e.lightMap) {
      ++run->entries;
      run->spans += e.spans;
      continue;
    }
    *++run = SpanRun{kind, i, 1, e.spans, e.texture, e.lightMap};
  }
  pipeline->spanRunCount = static_cast<int32_t>(run + 1 - pipeline->spanRun);
}

// Draws the sorted list as usual and logs the spans of each face.
static void drawLogged(Pipeline* pipeline) {
  pipeline->drawState = DRAW_ONCE;
  if (!makeSpanRoom(pipeline)) {
    drawSorted(pipeline);
    return;
  }
  const RenderProfile& profile = *pipeline->profile;
  SpanLog& log = pipeline->spanLog;
  log.used = 0;
  log.spans = 0;
  log.full = false;
  spanLog = &log;
  FaceDraw* const draws = pipeline->faceDraw;
  const int32_t* order = pipeline->indexList1;
  SpanEntry* entry = pipeline->spanEntry;
  for (int32_t k = pipeline->sortedCount - 1; k >= 0; --k, ++entry) {
    const uint32_t before = log.spans;
    log.kind = SPAN_NONE;
    log.texture = log.lightMap = nullptr;
    drawFace(profile, draws[order[k]]);
    *entry = SpanEntry{order[k], log.kind, log.spans - before, log.texture, log.lightMap};
  }
  spanLog = nullptr;
  pipeline->spanEntryCount = pipeline->sortedCount;
  if (log.full) return;
  groupSpanRuns(pipeline);
  pipeline->drawState = DRAW_LOGGED;
}

static inline uint32_t wordsPerSpan(SpanKind kind) {
  switch (kind) {
    case SPAN_SHADED:
    case SPAN_FLAT: return 2;
    case SPAN_TEXTURED:
    case SPAN_MASKED: return 5;
    case SPAN_LIT: return 9;
    case SPAN_LEVEL: return 7;
    case SPAN_NONE: break;
  }
  return 0;
}

// Whether every face is as it was when its spans were logged: its type, the texture and light
// map it read, and the corners' u, v its type reads.
static bool loggedFacesUnchanged(const Pipeline* pipeline) {
  const FaceDraw* const draws = pipeline->faceDraw;
  const SpanEntry* entry = pipeline->spanEntry;
  const SpanEntry* const end = entry + pipeline->spanEntryCount;
  for (; entry < end; ++entry) {
    const FaceDraw& draw = draws[entry->draw];
    const Face* face = draw.face;
    if (face->shading != draw.shading) return false;
    if (entry->kind >= SPAN_TEXTURED) {
      if (textureLookup(face->texture) != entry->texture) return false;
      if (entry->kind == SPAN_LIT && phongTable != entry->lightMap) return false;
      // Spans logged with other texture coordinates would write the old ones again.
      const ShadingOps* ops = opsOf(*pipeline->profile, draw.shading);
      if (ops != nullptr && ops->vertexCoords && !cornerCoordsSame(draw)) return false;
    }
  }
  return true;
}

// Writes the logged frame again, or, when a face changed since, draws and logs it anew.
static void replayLogged(Pipeline* pipeline) {
  if (!loggedFacesUnchanged(pipeline)) {
    drawLogged(pipeline);
    return;
  }
  const RenderProfile& profile = *pipeline->profile;
  FaceDraw* const draws = pipeline->faceDraw;
  const uint32_t* words = pipeline->spanLog.words;
  const SpanRun* run = pipeline->spanRun;
  const SpanRun* const end = run + pipeline->spanRunCount;
  for (; run < end; ++run) {
    if (run->kind == SPAN_NONE) {
      for (int32_t i = 0; i < run->entries; ++i) {
        const SpanEntry& e = pipeline->spanEntry[run->firstEntry + i];
        drawFace(profile, draws[e.draw]);
        words += e.spans * wordsPerSpan(e.kind);
      }
      continue;
    }
    words = replaySpans(words, run->spans, run->kind, run->texture, run->lightMap);
  }
  // The flat filler leaves its colour as the current one.
  if (pipeline->lastFlatColour >= 0) currentColour = static_cast<uint8_t>(pipeline->lastFlatColour);
}

static void drawFlat(const Face*, const int32_t* tri);

// A drawing's effects other than its pixels, without the pixels: every face made ready as a
// drawing makes it, and the flat filler's colour left as the current one.
static void passOverFaces(Pipeline* pipeline) {
  const RenderProfile& profile = *pipeline->profile;
  FaceDraw* const draws = pipeline->faceDraw;
  const int32_t* order = pipeline->indexList1;
  for (int32_t k = pipeline->sortedCount - 1; k >= 0; --k) {
    FaceDraw& draw = draws[order[k]];
    const ShadingOps* ops = prepareFace(profile, draw);
    if (ops != nullptr && ops->draw == drawFlat) currentColour = static_cast<uint8_t>(draw.tri[6]);
  }
  // The spans logged so far may not be this frame's any more: the next drawing starts afresh.
  pipeline->drawState = DRAW_FRESH;
}

// While a start or a skip runs to a moment this far away, nothing drawn now can be seen: every
// picture shown at the moment is drawn anew on the way there, since a scene clears its frame
// for every picture and no picture of faces stands that long.
static constexpr uint64_t UNSEEN_FACES_US = 10000000;

void pipelineDraw(Pipeline* pipeline) {
  if (pc_unseen_us() > UNSEEN_FACES_US) {
    passOverFaces(pipeline);
    return;
  }
  switch (pipeline->drawState) {
    case DRAW_FRESH:
      drawSorted(pipeline);
      pipeline->drawState = DRAW_ONCE;
      break;
    case DRAW_ONCE: drawLogged(pipeline); break;
    case DRAW_LOGGED: replayLogged(pipeline); break;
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
// The operations of the shading types. Faces reach them with all three corners accepted, so
// their screen positions, shades and view normals are this frame's. Each pack writes the
// record of its filler; each draw hands a copy of it to the filler, which may change its copy.

static inline int32_t envCoord(float component) { return truncToInt(component * ENV_SCALE + ENV_OFFSET); }

template <typename Tri>
static inline Tri recordOf(const int32_t* tri) {
  static_assert(sizeof(Tri) <= FACE_DRAW_FIELDS * sizeof(int32_t));
  Tri record;
  std::memcpy(&record, tri, sizeof(Tri));
  return record;
}

// Fields 0..5: the screen corners.
static inline void packCorners(const Face* face, int32_t* tri) {
  const Vertex* const* c = face->corner;
  for (int k = 0; k < 3; ++k) {
    tri[2 * k] = c[k]->screenX;
    tri[2 * k + 1] = c[k]->screenY;
  }
}

// Six texture coordinates from `at`: the vertices' own, or from their view normals.
static inline void packCoords(const Face* face, int32_t* at, bool fromNormals) {
  const Vertex* const* c = face->corner;
  for (int k = 0; k < 3; ++k) {
    at[2 * k] = fromNormals ? envCoord(c[k]->viewNormal.x) : c[k]->u;
    at[2 * k + 1] = fromNormals ? envCoord(c[k]->viewNormal.y) : c[k]->v;
  }
}

static void packPlain(Face* face, int32_t* tri) { packCorners(face, tri); }

static void drawCornerPoints(const int32_t* tri, uint8_t colour) {
  for (int k = 0; k < 3; ++k) putPixel(tri[2 * k], tri[2 * k + 1], colour);
}

static void drawPoints(const Face*, const int32_t* tri) { drawCornerPoints(tri, 255); }

static void drawWire(const Face*, const int32_t* t) {
  drawLine(t[0], t[1], t[2], t[3], 255);
  drawLine(t[2], t[3], t[4], t[5], 255);
  drawLine(t[4], t[5], t[0], t[1], 255);
}

// Field 6: the flat colour.
static void packFlat(Face* face, int32_t* tri) {
  packCorners(face, tri);
  tri[6] = face->shade;
}

// kiv2: flat faces take their colour from the face's view normal when they are drawn.
static void packFlatViewShaded(Face* face, int32_t* tri) {
  face->shade = pipelineViewShade(face->viewNormal.z);
  packFlat(face, tri);
}

static void drawFlat(const Face*, const int32_t* tri) {
  currentColour = static_cast<uint8_t>(tri[6]);
  TriCorners record = recordOf<TriCorners>(tri);
  drawFlatTriangle(&record);
}

static void packGouraud(Face* face, int32_t* tri) {
  packCorners(face, tri);
  for (int k = 0; k < 3; ++k) tri[6 + k] = face->corner[k]->shade;
}

static void drawGouraud(const Face*, const int32_t* tri) {
  TriGouraud record = recordOf<TriGouraud>(tri);
  drawGouraudTriangle(&record);
}

static void packTextured(Face* face, int32_t* tri) {
  packCorners(face, tri);
  packCoords(face, tri + 6, false);
}

static void packEnvironment(Face* face, int32_t* tri) {
  packCorners(face, tri);
  packCoords(face, tri + 6, true);
}

// The environment types that keep their coordinates in the vertices.
static void packEnvironmentStored(Face* face, int32_t* tri) {
  for (Vertex* corner : face->corner) {
    corner->envU = envCoord(corner->viewNormal.x);
    corner->envV = envCoord(corner->viewNormal.y);
  }
  packEnvironment(face, tri);
}

static void drawTextured(const Face* face, const int32_t* tri) {
  const uint8_t* texture = textureLookup(face->texture);
  if (texture == nullptr) return;
  TriTextured record = recordOf<TriTextured>(tri);
  drawTexturedTriangle(&record, texture);
}

static void drawMasked(const Face* face, const int32_t* tri) {
  const uint8_t* texture = textureLookup(face->texture);
  if (texture == nullptr) return;
  TriTextured record = recordOf<TriTextured>(tri);
  drawMaskedTriangle(&record, texture);
}

// Light-map coordinates always come from the view normals; the texture's from the vertices or
// from the normals too.
static void packLitVertexUV(Face* face, int32_t* tri) {
  packTextured(face, tri);
  packCoords(face, tri + 12, true);
}

static void packLitEnvironment(Face* face, int32_t* tri) {
  packEnvironment(face, tri);
  packCoords(face, tri + 12, true);
}

static void drawLit(const Face* face, const int32_t* tri) {
  const uint8_t* texture = textureLookup(face->texture);
  if (texture == nullptr || phongTable == nullptr) return;
  TriLitTextured record = recordOf<TriLitTextured>(tri);
  drawLitTexturedTriangle(&record, texture, phongTable);
}

// kiv2: fields 6..14 hold the three corner normals.
static void packPhong(Face* face, int32_t* tri) {
  packCorners(face, tri);
  for (int k = 0; k < 3; ++k) std::memcpy(tri + 6 + 3 * k, &face->corner[k]->viewNormal, sizeof(Vector));
}

static void drawPhong(const Face*, const int32_t* tri) {
  Vector normals[3];
  std::memcpy(normals, tri + 6, sizeof normals);
  TriCorners record = recordOf<TriCorners>(tri);
  drawPhongTriangle(&record, normals);
}

// kiv2: fixed texture corners and light levels 0, 8 and 4 (the filler limits 8 to 7).
static void packLevelTextured(Face* face, int32_t* tri) {
  packCorners(face, tri);
  static constexpr int32_t fixed[9] = {0, 0, 255, 0, 128, 255, 0, 8, 4};
  std::memcpy(tri + 6, fixed, sizeof fixed);
}

static void drawLevelTextured(const Face* face, const int32_t* tri) {
  const uint8_t* texture = textureLookup(face->texture);
  if (texture == nullptr) return;
  TriLevelTextured record = recordOf<TriLevelTextured>(tri);
  drawLevelTexturedTriangle(&record, texture);
}

static void drawDots(const Face*, const int32_t* tri) { drawCornerPoints(tri, 128); }

// kiv2: a 4x4 spark with its top-left pixel at each corner, clipped to the frame.
static constexpr uint8_t SPARK_PATTERN[16] = {
    0,   140, 140, 0,
    140, 191, 191, 140,
    140, 191, 191, 140,
    0,   140, 140, 0,
};

static void drawSparks(const Face*, const int32_t* tri) {
  for (int k = 0; k < 3; ++k) {
    for (int dy = 0; dy < 4; ++dy) {
      for (int dx = 0; dx < 4; ++dx) {
        putPixel(tri[2 * k] + dx, tri[2 * k + 1] + dy, SPARK_PATTERN[dy * 4 + dx]);
      }
    }
  }
}

static constexpr ShadingOps kiv1ShadingTable[] = {
    {.pack = packPlain, .draw = drawPoints},                             // 0: corners as pixels of colour 255
    {.pack = packPlain, .draw = drawWire},                               // 1: edges as lines of colour 255
    {.pack = packFlat, .draw = drawFlat},                                // 2: flat
    {.pack = packGouraud, .draw = drawGouraud},                          // 3: gouraud
    {.pack = packTextured, .draw = drawTextured, .vertexCoords = true},  // 4: textured, vertex u, v
    {.pack = packEnvironmentStored, .draw = drawTextured},               // 5: environment-mapped, kept
    {.pack = packTextured, .draw = drawMasked, .vertexCoords = true},    // 6: texel 0 transparent
    {.pack = packLitVertexUV, .draw = drawLit, .vertexCoords = true},    // 7: textured, lit (phong)
    {.pack = packLitEnvironment, .draw = drawLit},                       // 8: environment-mapped and lit
};

static constexpr ShadingOps kiv2ShadingTable[] = {
    {.pack = nullptr, .draw = nullptr},                                  // 0
    {.pack = nullptr, .draw = nullptr},                                  // 1
    {.pack = packFlatViewShaded, .draw = drawFlat},                      // 2: flat
    {.pack = packGouraud, .draw = drawGouraud},                          // 3: gouraud
    {.pack = packPhong, .draw = drawPhong},                              // 4: per-pixel normal
    {.pack = packTextured, .draw = drawTextured, .vertexCoords = true},  // 5: textured
    {.pack = packEnvironmentStored, .draw = drawTextured},               // 6: environment-mapped, kept
    {.pack = packLevelTextured, .draw = drawLevelTextured},              // 7: fixed corners, light levels
    {.pack = nullptr, .draw = nullptr},                                  // 8
    {.pack = packLitVertexUV, .draw = drawLit, .vertexCoords = true},    // 9: texture, light map
    {.pack = packEnvironment, .draw = drawTextured},                     // 10: environment-mapped
    {.pack = packPlain, .draw = drawDots},                               // 11: corners as pixels of colour 128
    {.pack = packPlain, .draw = drawSparks},                             // 12: a 4x4 spark at each corner
    {.pack = packTextured, .draw = drawMasked, .vertexCoords = true},    // 13: transparent
};

const RenderProfile kiv1Render{
    .name = "kiv1",
    .nearLimit = 10.0f,
    .farLimit = 60000.0f,
    .shadeFromViewNormal = false,
    .objectFaceModes = false,
    .keyAddsNearest = true,
    .shadingTable = kiv1ShadingTable,
    .shadingTableSize = static_cast<int32_t>(std::size(kiv1ShadingTable)),
};

const RenderProfile kiv2Render{
    .name = "kiv2",
    .nearLimit = 0.0f,
    .farLimit = 30000.0f,
    .shadeFromViewNormal = true,
    .objectFaceModes = true,
    .keyAddsNearest = false,
    .shadingTable = kiv2ShadingTable,
    .shadingTableSize = static_cast<int32_t>(std::size(kiv2ShadingTable)),
};
