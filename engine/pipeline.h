// The render pipeline: transform, view-volume rejection, culling, lighting, sorting and drawing.
#pragma once
#include <cstdint>
#include "engine/camera.h"
#include "engine/cppoly.h"
#include "engine/object.h"

// One visible face as it is drawn: the face, the shading type its record was packed for, and
// the record its filler takes (screen corners, then shades, texture coordinates or normals).
// The sort packs every visible face once per geometry pass, so an unchanged frame draws from
// this compact list without reading the faces' vertices again.
inline constexpr int FACE_DRAW_FIELDS = 18;
struct FaceDraw {
  Face* face;
  int32_t shading;
  int32_t tri[FACE_DRAW_FIELDS];
};

// How one shading type is drawn. `pack` fills the record from the face's corners as they stand
// after this frame's transform and lighting (and leaves in the vertices what the type keeps
// there); `draw` draws a packed record. A type with a null `draw` is not drawn.
struct ShadingOps {
  void (*pack)(Face* face, int32_t* tri);
  void (*draw)(const Face* face, const int32_t* tri);
  // Fields 6..11 of the record are the corners' own u, v, which a scene may change without
  // moving anything: every drawing takes them from the corners as they are then.
  bool vertexCoords = false;
};

// Where the two engine builds differ in the pipeline; the kiv1 record is the default.
struct RenderProfile {
  const char* name;
  float nearLimit;  // camera z at or below it is rejected
  float farLimit;   // camera z at or above it is rejected
  // kiv1 lights flat and gouraud faces from a world-space light while culling; kiv2 gives every
  // accepted vertex a shade from its camera-space normal during the transform and shades flat
  // faces while drawing.
  bool shadeFromViewNormal;
  // kiv2 objects carry a face mode: 1 skips the back-face test, 3 adds no faces.
  bool objectFaceModes;
  // kiv1 sorts on the sum of the deepest and the nearest corner's depth, kiv2 on the deepest.
  bool keyAddsNearest;
  // The operations of each shading type; types outside the table, or with a null draw, are
  // not drawn.
  const ShadingOps* shadingTable;
  int32_t shadingTableSize;
};
extern const RenderProfile kiv1Render;
extern const RenderProfile kiv2Render;

// View constants shared by both builds.
inline constexpr float PROJECTION_SCALE = 500.0f;
inline constexpr float SCREEN_CENTRE_X = 160.0f;
inline constexpr float SCREEN_CENTRE_Y = 100.0f;

// The frame cache below the sorted list: one entry per drawn face, in drawing order, with the
// spans its filler wrote (in the pipeline's span log). Faces whose filler logs nothing (points,
// lines, the per-pixel-normal filler, types not drawn) are drawn as usual when replayed.
struct SpanEntry {
  int32_t draw;             // index of the face's FaceDraw record
  SpanKind kind;            // SPAN_NONE: drawn as usual
  uint32_t spans;           // its spans in the log
  const uint8_t* texture;   // what a textured filler read when it logged them
  const uint8_t* lightMap;
};

// Consecutive entries whose spans are written in one go: the same kind, texture and light map
// (entries of kind SPAN_NONE are drawn one by one).
struct SpanRun {
  SpanKind kind;
  int32_t firstEntry, entries;
  uint32_t spans;
  const uint8_t* texture;
  const uint8_t* lightMap;
};

// What pipelineDraw does next: after a sort it draws as usual; the second drawing of the same
// sorted list also logs its spans; from the third on it writes the logged spans again.
enum PipelineDrawState : int32_t { DRAW_FRESH, DRAW_ONCE, DRAW_LOGGED };

struct Pipeline {
  Camera* camera;
  int32_t capacity;       // entries in each list below
  int32_t facesSeen;      // faces offered by the objects added since the last clearing
  Face** unculledFace;    // allocated with the others, not filled
  Face** visibleFace;     // the faces to draw this frame
  int32_t visibleCount;
  int32_t* indexList1;    // after sorting: the drawing order, nearest first
  int32_t* indexList2;
  uint32_t* MaxZ;         // sort keys, one per visible face
  uint32_t* MinZ;         // allocated with the others, not filled
  int32_t clearPending;   // 1: the lists are emptied before the next object is added
  const RenderProfile* profile;
  int32_t facesDropped;   // visible faces that did not fit since the last clearing
  int32_t sortedCount;    // entries of indexList1 that the last sort filled
  FaceDraw* faceDraw;     // per visible face: its packed record, filled by the sort
  uint64_t* sortPairs;    // 2 x capacity: the sort's (key, index) pairs, in two halves
  PipelineDrawState drawState;
  SpanLog spanLog;        // the spans of the logged drawing (allocated when first needed)
  SpanEntry* spanEntry;   // per sorted face, in drawing order (allocated with the log)
  int32_t spanEntryCount;
  SpanRun* spanRun;       // the entries grouped for writing (allocated with the log)
  int32_t spanRunCount;
  int32_t lastFlatColour; // the current colour the logged drawing left, or -1
};

Pipeline* allocPipeline(int32_t capacity, const RenderProfile& profile = kiv1Render);
void freePipeline(Pipeline* pipeline);
void pipelineReset(Pipeline* pipeline);
void pipelineSetCamera(Pipeline* pipeline, Camera* camera);
// Transforms the object's vertices and appends its visible faces, lit, to the visible list;
// faces beyond the capacity are dropped.
void pipelineAddObject(Object* object, Pipeline* pipeline);
// Orders the visible faces by depth (a stable radix sort of 32-bit keys) into indexList1.
void pipelineSort(Pipeline* pipeline);
// Draws the sorted faces into drawTarget, farthest first.
void pipelineDraw(Pipeline* pipeline);
// One frame: the geometry work when the camera or any object changed, then the drawing; an
// unchanged frame redraws the previous one's faces as they are.
void pipelineRender(Object* const* objects, int32_t count, Pipeline* pipeline);

// Lighting of the kiv1 build: the colour index of a unit normal for the light in camera space.
int32_t pipelineShade(const Vector* normal, const Vector* light);
// Lighting of the kiv2 build: 86 + 40 h - 30 h^8 for the normal's camera-space z.
int32_t pipelineViewShade(float h);
