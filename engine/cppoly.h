// The polygon rasterisers: clipped pixels and lines and the triangle fillers of the pipeline.
#pragma once
#include <cstdint>
#include "engine/vector.h"

// Every filler writes into drawTarget (video/driver.h). The fillers may write rows 0..318 of the
// 128000-byte back-buffer block: rows 200..319 are a guard band that is never shown. Lines clip
// to the visible 320x200. A triangle costs no more than its rows and columns inside that area,
// wherever its corners lie.
inline constexpr int POLY_MAX_ROW = 319;

// A 256 x 256 texture or light map: texel (u, v) is byte v * 256 + u.
inline constexpr int TEXTURE_SIDE = 256;
inline constexpr uint32_t TEXTURE_BYTES = TEXTURE_SIDE * TEXTURE_SIDE;

// Triangle records. The fillers may reorder and clamp the fields of the record they are given.
struct TriCorners {
  int32_t x0, y0, x1, y1, x2, y2;
};
struct TriGouraud {
  int32_t x0, y0, x1, y1, x2, y2;
  int32_t c0, c1, c2;  // colour index at each corner
};
struct TriTextured {
  int32_t x0, y0, x1, y1, x2, y2;
  int32_t u0, v0, u1, v1, u2, v2;
};
struct TriLitTextured {
  int32_t x0, y0, x1, y1, x2, y2;
  int32_t u0, v0, u1, v1, u2, v2;
  int32_t p0, q0, p1, q1, p2, q2;  // light-map coordinates
};
// The older engine's textured triangle with a light level (0..7) per corner.
struct TriLevelTextured {
  int32_t x0, y0, x1, y1, x2, y2;
  int32_t u0, v0, u1, v1, u2, v2;
  int32_t l0, l1, l2;
};

// The colour of drawFlatTriangle, set by the pipeline before each flat face.
extern uint8_t currentColour;

// A line of single pixels; the far end point is never plotted; clipped to 320x200.
void drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour);

// Corners clamped into the buffer (a triangle crossing an edge is drawn squeezed, not cut);
// rows from the top corner up to, not including, the bottom one; spans likewise exclusive.
void drawFlatTriangle(TriCorners* tri);
// As the flat filler with the colour interpolated in 8.8, slopes read from divTable.
void drawGouraudTriangle(TriGouraud* tri);

// Texture coordinates clamped into 1..255; rows clipped; spans inclusive of their right end.
void drawTexturedTriangle(TriTextured* tri, const uint8_t* texture);
// As textured; texel value 0 leaves the pixel untouched.
void drawMaskedTriangle(TriTextured* tri, const uint8_t* texture);
// texel * 8 + light level, modulo 256.
void drawLitTexturedTriangle(TriLitTextured* tri, const uint8_t* texture, const uint8_t* lightMap);
// level + texel * 8, modulo 256, with the corner levels clamped into 0..7 (older engine).
void drawLevelTexturedTriangle(TriLevelTextured* tri, const uint8_t* texture);
// Per-pixel normal, lit from (0, 0, 1): colour h * 40 - h^8 * 30 + 86 with h the z of the
// normalized normal. A normal that interpolates to zero length is fatal ("length == 0\n").
void drawPhongTriangle(TriCorners* tri, const Vector normals[3]);

// The span log: while `spanLog` points at a log, the flat, gouraud and textured fillers append
// every span they write (its place, length and starting values) and say which kind of spans
// they wrote, so that the pipeline can write an unchanged frame again without any triangle
// set-up. The other fillers log nothing and leave `kind` as the caller set it.
enum SpanKind : uint32_t { SPAN_NONE, SPAN_SHADED, SPAN_FLAT, SPAN_TEXTURED, SPAN_MASKED, SPAN_LIT, SPAN_LEVEL };
// A span's first word: its offset in the buffer (below 2^17) and its pixel count above it.
inline constexpr uint32_t SPAN_COUNT_SHIFT = 17;
inline constexpr uint32_t SPAN_OFFSET_MASK = (1u << SPAN_COUNT_SHIFT) - 1;
struct SpanLog {
  uint32_t* words;
  uint32_t capacity;  // words
  uint32_t used;      // words
  uint32_t spans;     // spans appended since the caller last cleared it
  bool full;          // a span did not fit: the log is incomplete
  SpanKind kind;      // what the last filler logged
  const uint8_t* texture;   // the texture and light map the last textured filler read
  const uint8_t* lightMap;
};
extern SpanLog* spanLog;
// Writes `spans` logged spans of one kind again into drawTarget, reading the texture and light
// map they need as they are now; returns the word after the last span.
const uint32_t* replaySpans(const uint32_t* words, uint32_t spans, SpanKind kind,
                            const uint8_t* texture, const uint8_t* lightMap);
