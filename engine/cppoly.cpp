// The polygon rasterisers: row-by-row scan conversion in fixed point into drawTarget.
#include "engine/cppoly.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include <emmintrin.h>

#include "kernel/syserror.h"
#include "video/driver.h"

static const char rcsid[] = "$Id: CPPOLY.C 1.9 1996/03/02 01:47:31 zorvath Exp $";

uint8_t currentColour = 0;

// Edge and coordinate positions are 16.16 values held in 64 bits: the sums then stay exact for
// corners far outside the screen, where 32-bit positions would wrap into a wrong shape.
using Fixed = int64_t;

static inline Fixed toFixed(int64_t value) { return value * 65536; }

// Truncating division; the 32-bit form when both fit, as they do for every on-screen triangle
// (a 64-bit divide costs several times as much).
static inline int64_t divide(int64_t n, int64_t d) {
  if (n == static_cast<int32_t>(n) && d == static_cast<int32_t>(d) && n != INT32_MIN)
    return static_cast<int32_t>(n) / static_cast<int32_t>(d);
  return n / d;
}

// Division by a small positive divisor as a multiplication by its reciprocal: with
// m = ceil(2^35 / d), (|n| * m) >> 35 is exactly |n| / d for |n| < 2^26 and d < 2^9, because the
// error n * (m - 2^35 / d) / 2^35 stays below 2^-9 < 1 / d. Spans and edges divide by their
// widths and heights, which are small on the screen; a divide instruction takes tens of cycles.
inline constexpr int RECIPROCAL_SHIFT = 35;
inline constexpr int64_t RECIPROCAL_LIMIT = 512;
struct ReciprocalTable {
  uint64_t m[RECIPROCAL_LIMIT];
  constexpr ReciprocalTable() : m{} {
    for (int64_t d = 1; d < RECIPROCAL_LIMIT; ++d) m[d] = ((uint64_t{1} << RECIPROCAL_SHIFT) + d - 1) / d;
  }
};
static constexpr ReciprocalTable reciprocal{};

static inline int64_t divideSmall(int64_t n, int64_t d) {
  const uint64_t magnitude = static_cast<uint64_t>(n < 0 ? -n : n);
  if (d > 0 && d < RECIPROCAL_LIMIT && magnitude < (uint64_t{1} << 26)) {
    const int64_t q = static_cast<int64_t>((magnitude * reciprocal.m[d]) >> RECIPROCAL_SHIFT);
    return n < 0 ? -q : q;
  }
  return divide(n, d);
}

// ((end - start) * 65536) / steps, truncated toward zero.
static inline Fixed stepOf(int64_t start, int64_t end, int64_t steps) {
  return divide(toFixed(end - start), steps);
}

static inline int32_t clampInt(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : (value > high ? high : value);
}

void drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
  const int64_t dx = std::llabs(int64_t{x1} - x0);
  const int64_t dy = std::llabs(int64_t{y1} - y0);
  uint8_t* out = drawTarget;
  if (dx < dy) {
    if (y1 < y0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const Fixed inc = stepOf(x0, x1, dy);
    // Only the rows inside the frame are visited; the others could plot nothing.
    const int64_t first = std::max<int64_t>(0, -int64_t{y0});
    const int64_t last = std::min<int64_t>(dy, int64_t{FRAME_H} - y0);
    Fixed x = toFixed(x0) + inc * first;
    for (int64_t i = first; i < last; ++i, x += inc) {
      const int64_t px = x >> 16;
      if (px >= 0 && px < FRAME_W) out[(y0 + i) * FRAME_W + px] = colour;
    }
  } else if (dx > 0) {
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const Fixed inc = stepOf(y0, y1, dx);
    const int64_t first = std::max<int64_t>(0, -int64_t{x0});
    const int64_t last = std::min<int64_t>(dx, int64_t{FRAME_W} - x0);
    Fixed y = toFixed(y0) + inc * first;
    for (int64_t i = first; i < last; ++i, y += inc) {
      const int64_t py = y >> 16;
      if (py >= 0 && py < FRAME_H) out[py * FRAME_W + x0 + i] = colour;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Flat and gouraud: corners clamped into the buffer, spans from the left edge up to the right.

struct ClampedCorners {
  int32_t x[3], y[3], c[3];
};

// Sorts by y (three conditional swaps) and applies the corner clamps; false when nothing is
// drawn. The clamps move the corners themselves, so a triangle crossing an edge is squeezed.
static inline __attribute__((always_inline)) bool sortAndClamp(ClampedCorners& t, int32_t maxX) {
  auto swapCorners = [&t](int a, int b) {
    std::swap(t.x[a], t.x[b]);
    std::swap(t.y[a], t.y[b]);
    std::swap(t.c[a], t.c[b]);
  };
  if (t.y[1] < t.y[0]) swapCorners(0, 1);
  if (t.y[2] < t.y[1]) swapCorners(1, 2);
  if (t.y[1] < t.y[0]) swapCorners(0, 1);
  for (int32_t& x : t.x) x = clampInt(x, 0, maxX);
  if (t.y[0] > POLY_MAX_ROW) return false;
  if (t.y[0] < 0) t.y[0] = 0;
  t.y[1] = clampInt(t.y[1], 0, POLY_MAX_ROW);
  if (t.y[2] < 0) return false;
  if (t.y[2] > POLY_MAX_ROW) t.y[2] = POLY_MAX_ROW;
  return t.y[0] != t.y[2];
}

// Appends one span of `words` words (its place first) to the span log and returns where its
// remaining words go; a log without room for it is marked incomplete and takes nothing more.
static inline uint32_t* logSpan(int32_t offset, int32_t count, uint32_t words) {
  SpanLog* log = spanLog;
  if (log->full || log->used + words > log->capacity) {
    log->full = true;
    return nullptr;
  }
  uint32_t* at = log->words + log->used;
  at[0] = static_cast<uint32_t>(offset) | (static_cast<uint32_t>(count) << SPAN_COUNT_SHIFT);
  log->used += words;
  ++log->spans;
  return at + 1;
}

// An 8.8 colour and its step per pixel, as a shaded span keeps them in the log.
static inline void logShadedSpan(int32_t offset, int32_t count, uint16_t colour, uint16_t step) {
  if (uint32_t* at = logSpan(offset, count, 2)) at[0] = colour | (static_cast<uint32_t>(step) << 16);
}

template <bool Log>
static inline void fillRun(uint8_t* out, int32_t row, int32_t from, int32_t to, uint8_t colour) {
  from = std::max(from, 0);
  to = std::min(to, FRAME_W);
  if (to <= from) return;
  std::memset(out + row * FRAME_W + from, colour, static_cast<size_t>(to - from));
  // A flat run is a shaded span whose colour does not change.
  if (Log) logShadedSpan(row * FRAME_W + from, to - from, static_cast<uint16_t>(colour << 8), 0);
}

template <bool Log>
static void flatTriangle(TriCorners* tri) {
  ClampedCorners t{{tri->x0, tri->x1, tri->x2}, {tri->y0, tri->y1, tri->y2}, {0, 0, 0}};
  if (!sortAndClamp(t, FRAME_W - 1)) return;
  uint8_t* out = drawTarget;
  const uint8_t colour = currentColour;
  int32_t longX = t.x[0] << 16;
  const int32_t longStep = ((t.x[2] - t.x[0]) << 16) / (t.y[2] - t.y[0]);
  if (t.y[0] != t.y[1]) {
    int32_t shortX = longX;
    const int32_t shortStep = ((t.x[1] - t.x[0]) << 16) / (t.y[1] - t.y[0]);
    const bool longLeft = longStep <= shortStep;
    for (int32_t row = t.y[0]; row < t.y[1]; ++row) {
      const int32_t left = longLeft ? longX : shortX;
      const int32_t right = longLeft ? shortX : longX;
      fillRun<Log>(out, row, left >> 16, right >> 16, colour);
      longX += longStep;
      shortX += shortStep;
    }
  }
  if (t.y[1] != t.y[2]) {
    int32_t shortX = t.x[1] << 16;
    const int32_t shortStep = ((t.x[2] - t.x[1]) << 16) / (t.y[2] - t.y[1]);
    // The edges meet at the bottom corner: at equal positions the left one moves right faster.
    const bool longLeft = longX < shortX || (longX == shortX && longStep > shortStep);
    for (int32_t row = t.y[1]; row < t.y[2]; ++row) {
      const int32_t left = longLeft ? longX : shortX;
      const int32_t right = longLeft ? shortX : longX;
      fillRun<Log>(out, row, left >> 16, right >> 16, colour);
      longX += longStep;
      shortX += shortStep;
    }
  }
}

void drawFlatTriangle(TriCorners* tri) {
  if (spanLog != nullptr) {
    spanLog->kind = SPAN_FLAT;
    flatTriangle<true>(tri);
  } else {
    flatTriangle<false>(tri);
  }
}

// The colour change per pixel across a half: the difference of the edges' colour slopes over
// the difference of their x slopes, in 8.8 (only the low 16 bits count).
static inline uint16_t gouraudPixelStep(int32_t shortC, int32_t longC, int32_t shortX,
                                        int32_t longX) {
  if (shortX == longX) return 0;
  return static_cast<uint16_t>(divide(int64_t{shortC - longC} * (int64_t{1} << 24), shortX - longX) >> 8);
}

// A long span written 16 pixels per store: the 16-bit lanes hold colour + k * step (the same
// wrapping sums as the byte loop) and their upper bytes are packed into one 16-byte store.
static __attribute__((noinline)) void gouraudWideRun(uint8_t* pixel, int32_t count,
                                                     uint16_t colour, uint16_t step) {
  const __m128i lane = _mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0);
  __m128i low = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(colour)),
                              _mm_mullo_epi16(lane, _mm_set1_epi16(static_cast<int16_t>(step))));
  __m128i high = _mm_add_epi16(low, _mm_set1_epi16(static_cast<int16_t>(step * 8)));
  const __m128i sixteen = _mm_set1_epi16(static_cast<int16_t>(step * 16));
  for (; count >= 16; count -= 16, pixel += 16) {
    const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), bytes);
    low = _mm_add_epi16(low, sixteen);
    high = _mm_add_epi16(high, sixteen);
  }
  colour = static_cast<uint16_t>(_mm_cvtsi128_si32(low));
  for (; count > 0; --count) {
    *pixel++ = static_cast<uint8_t>(colour >> 8);
    colour = static_cast<uint16_t>(colour + step);
  }
}

// One span of 8.8 colours, from `from` up to, not including, `to`. Mesh faces give spans of a
// few pixels, so the byte loop is the common case and long spans go to the 16-pixel stores.
// `frameEnd` is the end of the visible frame in the buffer drawn into.
static inline void gouraudRun(uint8_t* row, int32_t from, int32_t to, uint16_t colour,
                              uint16_t step, const uint8_t* frameEnd) {
  uint8_t* pixel = row + from;
  int32_t count = to - from;
  if (count <= 0) return;
  // The merge below touches up to seven bytes after the span: at most column 326 of the same
  // row, inside the next row. Row 199 may end a 64000-byte screen, so it is written byte by
  // byte; the rows below it are in the 400-row buffer that the fillers may write anyway.
  if (count <= 8 && (pixel + 8 <= frameEnd || pixel >= frameEnd)) {
    // Up to eight pixels without a loop (whose exit would be mispredicted for every short
    // span): the eight colours are made at once, and the span's bytes are merged into the
    // eight bytes at the span's start, the others written back as they were.
    const __m128i lanes = _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(colour)),
                                        _mm_mullo_epi16(_mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0),
                                                        _mm_set1_epi16(static_cast<int16_t>(step))));
    const __m128i bytes = _mm_packus_epi16(_mm_srli_epi16(lanes, 8), _mm_setzero_si128());
    const uint64_t values = static_cast<uint64_t>(_mm_cvtsi128_si64(bytes));
    const uint64_t mask = ~uint64_t{0} >> (64 - 8 * count);
    uint64_t old;
    std::memcpy(&old, pixel, 8);
    old = (old & ~mask) | (values & mask);
    std::memcpy(pixel, &old, 8);
    return;
  }
  if (__builtin_expect(count >= 32, 0)) {
    gouraudWideRun(pixel, count, colour, step);
    return;
  }
  for (; count > 0; --count) {
    *pixel++ = static_cast<uint8_t>(colour >> 8);
    colour = static_cast<uint16_t>(colour + step);
  }
}

// Rows `from` up to `to` of one half: the colour runs along the left edge, the right edge only
// bounds the span.
template <bool Log>
static inline void gouraudHalf(uint8_t* out, int32_t from, int32_t to, int32_t leftX,
                               int32_t leftStep, int32_t rightX, int32_t rightStep,
                               uint32_t leftC, int32_t leftCStep, uint16_t pixelStep) {
  uint8_t* row = out + from * FRAME_W;
  for (int32_t n = to - from; n > 0; --n, row += FRAME_W) {
    const int32_t left = leftX >> 16, right = rightX >> 16;
    gouraudRun(row, left, right, static_cast<uint16_t>(leftC), pixelStep, out + FRAME_BYTES);
    if (Log && right > left) {
      logShadedSpan(static_cast<int32_t>(row - out) + left, right - left, static_cast<uint16_t>(leftC), pixelStep);
    }
    leftX += leftStep;
    rightX += rightStep;
    leftC += static_cast<uint32_t>(leftCStep);
  }
}

static inline void swapCorner(int32_t& xa, int32_t& ya, int32_t& ca, int32_t& xb, int32_t& yb,
                              int32_t& cb) {
  std::swap(xa, xb);
  std::swap(ya, yb);
  std::swap(ca, cb);
}

template <bool Log>
static void gouraudTriangle(TriGouraud* tri) {
  // Colours are palette indexes; clamping them keeps the slope lookups inside divTable.
  int32_t x0 = tri->x0, y0 = tri->y0, c0 = clampInt(tri->c0, 0, 255);
  int32_t x1 = tri->x1, y1 = tri->y1, c1 = clampInt(tri->c1, 0, 255);
  int32_t x2 = tri->x2, y2 = tri->y2, c2 = clampInt(tri->c2, 0, 255);
  if (y1 < y0) swapCorner(x0, y0, c0, x1, y1, c1);
  if (y2 < y1) swapCorner(x1, y1, c1, x2, y2, c2);
  if (y1 < y0) swapCorner(x0, y0, c0, x1, y1, c1);
  // The clamps move the corners themselves, so a triangle crossing an edge is squeezed.
  if (y0 > POLY_MAX_ROW || y2 < 0) return;
  x0 = clampInt(x0, 0, FRAME_W - 2);
  x1 = clampInt(x1, 0, FRAME_W - 2);
  x2 = clampInt(x2, 0, FRAME_W - 2);
  y0 = std::max(y0, 0);
  y1 = clampInt(y1, 0, POLY_MAX_ROW);
  y2 = std::min(y2, POLY_MAX_ROW);
  if (y0 == y2) return;
  uint8_t* out = drawTarget;
  // Every slope is a divTable quotient in 16.16; colour slopes are shifted down to 8.8. The
  // differences stay inside the table: columns 0..318, rows 0..319, colours 0..255.
  const int32_t longStep = divEntry(x2 - x0, y2 - y0);
  const int32_t longCStep = divEntry(c2 - c0, y2 - y0) >> 8;
  int32_t longX = x0 << 16;
  uint32_t longC = static_cast<uint32_t>(c0) << 8;

  if (y0 != y1) {
    const int32_t shortStep = divEntry(x1 - x0, y1 - y0);
    const int32_t shortCStep = divEntry(c1 - c0, y1 - y0) >> 8;
    const uint16_t pixelStep = gouraudPixelStep(shortCStep, longCStep, shortStep, longStep);
    // Both edges start at corner 0: the one with the smaller slope is the left one.
    if (longStep <= shortStep) {
      gouraudHalf<Log>(out, y0, y1, longX, longStep, longX, shortStep, longC, longCStep, pixelStep);
    } else {
      gouraudHalf<Log>(out, y0, y1, longX, shortStep, longX, longStep, longC, shortCStep, pixelStep);
    }
    // The long edge as it stands after the upper half's rows (the same sums, all at once).
    longX += (y1 - y0) * longStep;
    longC += static_cast<uint32_t>((y1 - y0) * longCStep);
  }
  if (y1 != y2) {
    const int32_t shortX = x1 << 16;
    const int32_t shortStep = divEntry(x2 - x1, y2 - y1);
    const int32_t shortCStep = divEntry(c2 - c1, y2 - y1) >> 8;
    const uint32_t shortC = static_cast<uint32_t>(c1) << 8;
    const uint16_t pixelStep = gouraudPixelStep(shortCStep, longCStep, shortStep, longStep);
    // The edges meet at the bottom corner: at equal positions the left one moves right faster.
    if (longX < shortX || (longX == shortX && longStep > shortStep)) {
      gouraudHalf<Log>(out, y1, y2, longX, longStep, shortX, shortStep, longC, longCStep, pixelStep);
    } else {
      gouraudHalf<Log>(out, y1, y2, shortX, shortStep, longX, longStep, shortC, shortCStep, pixelStep);
    }
  }
}

void drawGouraudTriangle(TriGouraud* tri) {
  if (spanLog != nullptr) {
    spanLog->kind = SPAN_SHADED;
    gouraudTriangle<true>(tri);
  } else {
    gouraudTriangle<false>(tri);
  }
}

// ---------------------------------------------------------------------------------------------
// Textured fillers: rows clipped (rows above the screen only advance the edges), spans clipped,
// texture coordinates interpolated along a long edge (corner 0 to 2) and a short one.

template <int N>
struct TexCorner {
  int32_t x, y;
  int32_t q[N];
};

// (difference * 65536) / width truncated toward zero, for the 16-bit differences in the first
// N of four 32-bit lanes (the others give 0), in double precision: no branch on the signs,
// which vary from span to span. Exact for width < 2^22: |difference * 65536| is at most 2^31,
// an exact double, and a quotient that is not a whole number lies at least 1 / width from one,
// more than the rounding error of a double below 2^31 (2^-22), so truncating the rounded
// quotient gives the integer quotient. Below RECIPROCAL_LIMIT a product with 65536 / width
// replaces the division: its two roundings err by at most 2^-21, and a nudge of 2^-20 away
// from zero keeps a whole quotient from truncating to the one below, while no nudged value
// reaches the next whole number, which is at least 1 / width > 2^-9 away.
inline constexpr int64_t DOUBLE_DIVISOR_LIMIT = int64_t{1} << 22;
struct FixedReciprocalTable {
  double r[RECIPROCAL_LIMIT];
  constexpr FixedReciprocalTable() : r{} {
    for (int64_t d = 1; d < RECIPROCAL_LIMIT; ++d) r[d] = 65536.0 / static_cast<double>(d);
  }
};
static constexpr FixedReciprocalTable fixedReciprocal{};

template <int N>
static inline __m128i fixedQuotients(__m128i differences, int64_t width) {
  const __m128d low = _mm_cvtepi32_pd(differences);
  const __m128d high = _mm_cvtepi32_pd(_mm_unpackhi_epi64(differences, differences));
  __m128d qLow, qHigh;
  if (width < RECIPROCAL_LIMIT) {
    const __m128d r = _mm_set1_pd(fixedReciprocal.r[width]);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d nudge = _mm_set1_pd(1.0 / (1 << 20));
    auto nudged = [&](__m128d q) { return _mm_add_pd(q, _mm_or_pd(_mm_and_pd(q, sign), nudge)); };
    qLow = nudged(_mm_mul_pd(low, r));
    qHigh = nudged(_mm_mul_pd(high, r));
  } else {
    const __m128d scale = _mm_set1_pd(65536.0);
    const __m128d divisor = _mm_set1_pd(static_cast<double>(width));
    qLow = _mm_div_pd(_mm_mul_pd(low, scale), divisor);
    qHigh = _mm_div_pd(_mm_mul_pd(high, scale), divisor);
  }
  // Two coordinates need only the low pair; the conversion leaves the high lanes 0.
  if (N <= 2) return _mm_cvttpd_epi32(qLow);
  return _mm_unpacklo_epi64(_mm_cvttpd_epi32(qLow), _mm_cvttpd_epi32(qHigh));
}

// An edge's position and its coordinates in 16.16. The coordinates sit in 64-bit lanes, two to
// a register (the lanes past N hold 0), so that a row steps them with one add per register and
// a span reads them without going through memory.
template <int N>
struct TexEdge {
  Fixed x, dx;
  __m128i q01, q23, dq01, dq23;

  void start(const TexCorner<N>& a, const TexCorner<N>& b) {
    const int64_t rows = int64_t{b.y} - a.y;
    x = toFixed(a.x);
    dx = divideSmall(toFixed(int64_t{b.x} - a.x), rows);
    // The fillers clamp the coordinates into 0..255, so the differences are those
    // fixedQuotients takes; the general division is kept for any others.
    const __m128i from = cornerLanes(a), to = cornerLanes(b);
    const __m128i differences = _mm_sub_epi32(to, from);
    const __m128i limit = _mm_set1_epi32(INT16_MAX);
    const bool small = _mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi32(differences, limit),
                                                      _mm_cmplt_epi32(differences, _mm_sub_epi32(_mm_setzero_si128(), limit)))) == 0;
    if (rows < DOUBLE_DIVISOR_LIMIT && small) {
      const __m128i steps = fixedQuotients<N>(differences, rows);
      const __m128i signs = _mm_srai_epi32(steps, 31);
      dq01 = _mm_unpacklo_epi32(steps, signs);
      dq23 = _mm_unpackhi_epi32(steps, signs);
      const __m128i fromSigns = _mm_srai_epi32(from, 31);
      q01 = _mm_slli_epi64(_mm_unpacklo_epi32(from, fromSigns), 16);
      q23 = _mm_slli_epi64(_mm_unpackhi_epi32(from, fromSigns), 16);
      return;
    }
    Fixed q[4] = {}, dq[4] = {};
    for (int k = 0; k < N; ++k) {
      q[k] = toFixed(a.q[k]);
      dq[k] = divideSmall(toFixed(int64_t{b.q[k]} - a.q[k]), rows);
    }
    set(q, dq);
  }
  static __m128i cornerLanes(const TexCorner<N>& c) {
    return _mm_set_epi32(N > 3 ? c.q[3] : 0, N > 2 ? c.q[2] : 0, c.q[1], c.q[0]);
  }
  void advance(int64_t rows) {
    x += dx * rows;
    alignas(16) Fixed q[4], dq[4];
    get(q, dq);
    for (int k = 0; k < N; ++k) q[k] += dq[k] * rows;
    set(q, dq);
  }
  void step() {
    x += dx;
    q01 = _mm_add_epi64(q01, dq01);
    if (N > 2) q23 = _mm_add_epi64(q23, dq23);
  }
  void set(const Fixed* q, const Fixed* dq) {
    q01 = _mm_set_epi64x(q[1], q[0]);
    q23 = _mm_set_epi64x(q[3], q[2]);
    dq01 = _mm_set_epi64x(dq[1], dq[0]);
    dq23 = _mm_set_epi64x(dq[3], dq[2]);
  }
  void get(Fixed* q, Fixed* dq) const {
    _mm_store_si128(reinterpret_cast<__m128i*>(q), q01);
    _mm_store_si128(reinterpret_cast<__m128i*>(q + 2), q23);
    _mm_store_si128(reinterpret_cast<__m128i*>(dq), dq01);
    _mm_store_si128(reinterpret_cast<__m128i*>(dq + 2), dq23);
  }
};

// The low 32 bits of four 64-bit lanes, in order, as the 32-bit lanes of one register.
static inline __m128i lowHalves(__m128i lanes01, __m128i lanes23) {
  return _mm_unpacklo_epi64(_mm_shuffle_epi32(lanes01, _MM_SHUFFLE(3, 1, 2, 0)),
                            _mm_shuffle_epi32(lanes23, _MM_SHUFFLE(3, 1, 2, 0)));
}

// The low 32 bits of each 32-bit lane times `factor`.
static inline __m128i multiplyLanes(__m128i lanes, uint32_t factor) {
  const __m128i f = _mm_set1_epi32(static_cast<int32_t>(factor));
  const __m128i even = _mm_mul_epu32(lanes, f);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(lanes, 32), f);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}


// The pixel of each textured kind from two texel indexes: `at`, the texture's texel v * 256 + u,
// and `second`, the light map's texel q * 256 + p or the level's low byte.
struct TexturedPlot {
  const uint8_t* texture;
  void operator()(uint8_t* pixel, uint32_t at, uint32_t) const { *pixel = texture[at]; }
};
struct MaskedPlot {
  const uint8_t* texture;
  void operator()(uint8_t* pixel, uint32_t at, uint32_t) const {
    const uint8_t value = texture[at];
    if (value != 0) *pixel = value;
  }
};
struct LitPlot {
  const uint8_t* texture;
  const uint8_t* lightMap;
  void operator()(uint8_t* pixel, uint32_t at, uint32_t second) const {
    *pixel = static_cast<uint8_t>(texture[at] * 8u + lightMap[second]);
  }
};
struct LevelPlot {
  const uint8_t* texture;
  void operator()(uint8_t* pixel, uint32_t at, uint32_t second) const {
    *pixel = static_cast<uint8_t>(second + texture[at] * 8u);
  }
};

// The low bytes of the integer parts of eight 16.16 coordinates (the 32-bit lanes of a, then
// of b), one to a 16-bit lane. Only those bytes are used: a texture is 256 texels wide and a
// level counts modulo 256. The arithmetic shift leaves bits 16..31 as a value that packs into
// 16 bits unchanged.
static inline __m128i intPartBytes(__m128i a, __m128i b) {
  const __m128i words = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
  return _mm_and_si128(words, _mm_set1_epi16(0xff));
}

// A logged span's N coordinates (or their steps) in the lanes of one register, the others zero.
template <int N>
static inline __m128i coordinateLanes(const int32_t* values) {
  return _mm_set_epi32(N > 3 ? values[3] : 0, N > 2 ? values[2] : 0, values[1], values[0]);
}

// `count` pixels from `pixel`, the coordinates stepped after each one, four pixels at a time:
// the coordinates of four pixels are stepped together by four times the step (the same
// wrapping 32-bit sums as stepping one pixel at a time), their integer parts packed into texel
// indexes, and the pixels written one by one; a span's last group writes only its own pixels.
// Reading a texel is safe for any coordinates, as the indexes never leave the 256 x 256 map.
// Mesh faces give spans of a few pixels, so the set-up is kept to a few instructions.
// Two coordinates (u, v) take two pixels to a register, three or four one pixel to a register.
template <int N, typename Plot>
static inline __attribute__((always_inline)) void texturedPixels(uint8_t* pixel, int32_t count,
                                                                 __m128i start, __m128i step,
                                                                 const Plot& plotRef) {
  static_assert(N >= 2 && N <= 4);
  // The plot is copied into a local: the byte stores could alias anything reached through a
  // pointer, which would make the compiler reload it for every pixel.
  const Plot plot = plotRef;
  alignas(16) uint16_t at[8];
  if constexpr (N == 2) {
    const __m128i s = start;
    const __m128i d = _mm_unpacklo_epi64(step, _mm_setzero_si128());
    const __m128i twice = _mm_add_epi32(_mm_unpacklo_epi64(d, d), _mm_unpacklo_epi64(d, d));
    const __m128i four = _mm_add_epi32(twice, twice);
    __m128i pixels01 = _mm_add_epi32(_mm_unpacklo_epi64(s, s), _mm_slli_si128(d, 8));
    __m128i pixels23 = _mm_add_epi32(pixels01, twice);
    for (; count > 0; count -= 4, pixel += 4) {
      const __m128i words = intPartBytes(pixels01, pixels23);
      // Word k is pixel k's texel index v * 256 + u.
      _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(words, words));
      if (count >= 4) {
        plot(pixel, at[0], 0);
        plot(pixel + 1, at[1], 0);
        plot(pixel + 2, at[2], 0);
        plot(pixel + 3, at[3], 0);
      } else {
        for (int32_t k = 0; k < count; ++k) plot(pixel + k, at[k], 0);
      }
      pixels01 = _mm_add_epi32(pixels01, four);
      pixels23 = _mm_add_epi32(pixels23, four);
    }
  } else {
    const __m128i d = step;
    const __m128i four = _mm_slli_epi32(d, 2);
    __m128i pixel0 = start;
    __m128i pixel1 = _mm_add_epi32(pixel0, d);
    __m128i pixel2 = _mm_add_epi32(pixel1, d);
    __m128i pixel3 = _mm_add_epi32(pixel2, d);
    for (; count > 0; count -= 4, pixel += 4) {
      // Words 2k and 2k + 1 are pixel k's texel index and its second index.
      _mm_store_si128(reinterpret_cast<__m128i*>(at),
                      _mm_packus_epi16(intPartBytes(pixel0, pixel1), intPartBytes(pixel2, pixel3)));
      if (count >= 4) {
        plot(pixel, at[0], at[1]);
        plot(pixel + 1, at[2], at[3]);
        plot(pixel + 2, at[4], at[5]);
        plot(pixel + 3, at[6], at[7]);
      } else {
        for (int32_t k = 0; k < count; ++k) plot(pixel + k, at[2 * k], at[2 * k + 1]);
      }
      pixel0 = _mm_add_epi32(pixel0, four);
      pixel1 = _mm_add_epi32(pixel1, four);
      pixel2 = _mm_add_epi32(pixel2, four);
      pixel3 = _mm_add_epi32(pixel3, four);
    }
  }
}

// One span between two edges on `row`: both ends drawn, the coordinates stepped per pixel.
template <int N, bool Log, typename Plot>
static inline __attribute__((always_inline)) void texturedSpan(const TexEdge<N>& a, const TexEdge<N>& b,
                                                               int32_t row, const Plot& plot) {
  const TexEdge<N>* ea = &a;
  const TexEdge<N>* eb = &b;
  int64_t xa = a.x >> 16;
  int64_t xb = b.x >> 16;
  if (xb < xa) {
    std::swap(xa, xb);
    std::swap(ea, eb);
  }
  if (xa == xb || xa > FRAME_W - 1 || xb < 0) return;
  const int64_t width = xb - xa;
  // The span starts at the edge's full 16.16 values, but its increments come from the integer
  // parts of its two ends: ((b - a) * 65536) / width with b - a a signed 16-bit difference.
  // The quotients fit 32 bits, and a span wider than 2^31 pixels steps by 0.
  __m128i start = lowHalves(ea->q01, ea->q23);
  const __m128i ends = _mm_sub_epi32(lowHalves(_mm_srli_epi64(eb->q01, 16), _mm_srli_epi64(eb->q23, 16)),
                                     lowHalves(_mm_srli_epi64(ea->q01, 16), _mm_srli_epi64(ea->q23, 16)));
  const __m128i differences = _mm_srai_epi32(_mm_slli_epi32(ends, 16), 16);
  __m128i step;
  if (width < DOUBLE_DIVISOR_LIMIT) {
    step = fixedQuotients<N>(differences, width);
  } else {
    alignas(16) int32_t difference[4];
    alignas(16) int32_t dq[4] = {};
    _mm_store_si128(reinterpret_cast<__m128i*>(difference), differences);
    for (int k = 0; k < N; ++k)
      dq[k] = width <= INT32_MAX ? static_cast<int32_t>(divide(toFixed(difference[k]), width)) : 0;
    step = _mm_load_si128(reinterpret_cast<const __m128i*>(dq));
  }
  if (xa < 0) {
    // -xa is less than the width, so the product stays inside the coordinates' range.
    start = _mm_add_epi32(start, multiplyLanes(step, static_cast<uint32_t>(-xa)));
    xa = 0;
  }
  if (xb > FRAME_W - 1) xb = FRAME_W - 1;
  const int32_t offset = row * FRAME_W + static_cast<int32_t>(xa);
  const int32_t count = static_cast<int32_t>(xb - xa) + 1;
  if (Log) {
    if (uint32_t* at = logSpan(offset, count, 1 + 2 * N)) {
      alignas(16) uint32_t q[4], dq[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(q), start);
      _mm_store_si128(reinterpret_cast<__m128i*>(dq), step);
      for (int k = 0; k < N; ++k) {
        at[k] = q[k];
        at[N + k] = dq[k];
      }
    }
  }
  texturedPixels<N>(drawTarget + offset, count, start, step, plot);
}

// Rows `from` up to `to` between two edges. The edges are worked on as local copies (the pixel
// stores would otherwise make the compiler reload them for every row); the long edge is handed
// back as it ends, for the lower half.
template <int N, bool Log, typename Plot>
static inline __attribute__((always_inline)) void texturedRows(TexEdge<N>& longOut, const TexEdge<N>& shortIn,
                                                               int32_t from, int32_t to, const Plot& plot) {
  TexEdge<N> longEdge = longOut, shortEdge = shortIn;
  // Rows above the screen only advance the edges, all at once.
  if (from < 0) {
    const int64_t skipped = int64_t{std::min(to, 0)} - from;
    longEdge.advance(skipped);
    shortEdge.advance(skipped);
    from = std::min(to, 0);
  }
  for (int32_t row = from; row < to; ++row) {
    texturedSpan<N, Log>(longEdge, shortEdge, row, plot);
    longEdge.step();
    shortEdge.step();
  }
  longOut = longEdge;
}

template <int N, bool Log, typename Plot>
static void texturedTriangle(TexCorner<N> c[3], const Plot& plot) {
  if (c[1].y < c[0].y) std::swap(c[0], c[1]);
  if (c[2].y < c[1].y) std::swap(c[1], c[2]);
  if (c[1].y < c[0].y) std::swap(c[0], c[1]);
  const int32_t y0 = c[0].y;
  if (y0 > POLY_MAX_ROW) return;
  const int32_t ym = std::min(c[1].y, POLY_MAX_ROW);
  const int32_t ye = std::min(c[2].y, POLY_MAX_ROW);
  if (ye == y0) return;

  TexEdge<N> longEdge, shortEdge;
  longEdge.start(c[0], c[2]);
  if (ym != y0) {
    shortEdge.start(c[0], c[1]);
    texturedRows<N, Log>(longEdge, shortEdge, y0, ym, plot);
  }
  if (ye != ym) {
    shortEdge.start(c[1], c[2]);
    texturedRows<N, Log>(longEdge, shortEdge, ym, ye, plot);
  }
}

// The filler with its spans logged while a span log is set.
template <int N, typename Plot>
static void texturedFill(TexCorner<N> c[3], const Plot& plot, SpanKind kind, const uint8_t* texture,
                         const uint8_t* lightMap) {
  if (spanLog != nullptr) {
    spanLog->kind = kind;
    spanLog->texture = texture;
    spanLog->lightMap = lightMap;
    texturedTriangle<N, true>(c, plot);
  } else {
    texturedTriangle<N, false>(c, plot);
  }
}

static inline int32_t clampCoord(int32_t value) { return clampInt(value, 1, 255); }

void drawTexturedTriangle(TriTextured* t, const uint8_t* texture) {
  TexCorner<2> c[3] = {{t->x0, t->y0, {clampCoord(t->u0), clampCoord(t->v0)}},
                       {t->x1, t->y1, {clampCoord(t->u1), clampCoord(t->v1)}},
                       {t->x2, t->y2, {clampCoord(t->u2), clampCoord(t->v2)}}};
  texturedFill<2>(c, TexturedPlot{texture}, SPAN_TEXTURED, texture, nullptr);
}

void drawMaskedTriangle(TriTextured* t, const uint8_t* texture) {
  TexCorner<2> c[3] = {{t->x0, t->y0, {clampCoord(t->u0), clampCoord(t->v0)}},
                       {t->x1, t->y1, {clampCoord(t->u1), clampCoord(t->v1)}},
                       {t->x2, t->y2, {clampCoord(t->u2), clampCoord(t->v2)}}};
  texturedFill<2>(c, MaskedPlot{texture}, SPAN_MASKED, texture, nullptr);
}

void drawLitTexturedTriangle(TriLitTextured* t, const uint8_t* texture, const uint8_t* lightMap) {
  TexCorner<4> c[3] = {
      {t->x0, t->y0, {clampCoord(t->u0), clampCoord(t->v0), clampCoord(t->p0), clampCoord(t->q0)}},
      {t->x1, t->y1, {clampCoord(t->u1), clampCoord(t->v1), clampCoord(t->p1), clampCoord(t->q1)}},
      {t->x2, t->y2, {clampCoord(t->u2), clampCoord(t->v2), clampCoord(t->p2), clampCoord(t->q2)}}};
  texturedFill<4>(c, LitPlot{texture, lightMap}, SPAN_LIT, texture, lightMap);
}

void drawLevelTexturedTriangle(TriLevelTextured* t, const uint8_t* texture) {
  TexCorner<3> c[3] = {
      {t->x0, t->y0, {clampCoord(t->u0), clampCoord(t->v0), clampInt(t->l0, 0, 7)}},
      {t->x1, t->y1, {clampCoord(t->u1), clampCoord(t->v1), clampInt(t->l1, 0, 7)}},
      {t->x2, t->y2, {clampCoord(t->u2), clampCoord(t->v2), clampInt(t->l2, 0, 7)}}};
  texturedFill<3>(c, LevelPlot{texture}, SPAN_LEVEL, texture, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Writing logged spans again.

SpanLog* spanLog = nullptr;

template <int N, typename Plot>
static const uint32_t* replayTextured(uint8_t* out, const uint32_t* w, uint32_t spans, const Plot& plot) {
  for (; spans > 0; --spans, w += 1 + 2 * N) {
    int32_t q[N], dq[N];
    for (int k = 0; k < N; ++k) {
      q[k] = static_cast<int32_t>(w[1 + k]);
      dq[k] = static_cast<int32_t>(w[1 + N + k]);
    }
    texturedPixels<N>(out + (w[0] & SPAN_OFFSET_MASK), static_cast<int32_t>(w[0] >> SPAN_COUNT_SHIFT),
                      coordinateLanes<N>(q), coordinateLanes<N>(dq), plot);
  }
  return w;
}

const uint32_t* replaySpans(const uint32_t* words, uint32_t spans, SpanKind kind,
                            const uint8_t* texture, const uint8_t* lightMap) {
  uint8_t* out = drawTarget;
  switch (kind) {
    case SPAN_SHADED:
    case SPAN_FLAT:
      for (; spans > 0; --spans, words += 2) {
        const uint32_t place = words[0], colour = words[1];
        gouraudRun(out + (place & SPAN_OFFSET_MASK), 0, static_cast<int32_t>(place >> SPAN_COUNT_SHIFT),
                   static_cast<uint16_t>(colour), static_cast<uint16_t>(colour >> 16), out + FRAME_BYTES);
      }
      return words;
    case SPAN_TEXTURED: return replayTextured<2>(out, words, spans, TexturedPlot{texture});
    case SPAN_MASKED: return replayTextured<2>(out, words, spans, MaskedPlot{texture});
    case SPAN_LIT: return replayTextured<4>(out, words, spans, LitPlot{texture, lightMap});
    case SPAN_LEVEL: return replayTextured<3>(out, words, spans, LevelPlot{texture});
    case SPAN_NONE: break;
  }
  return words;
}

// ---------------------------------------------------------------------------------------------
// Per-pixel normal: the rows and spans of the textured fillers, the normal in single precision.

struct PhongCorner {
  int32_t x, y;
  Vector n;
};

struct PhongEdge {
  Fixed x, dx;
  float n[3], dn[3];

  void start(const PhongCorner& a, const PhongCorner& b) {
    const int64_t rows = int64_t{b.y} - a.y;
    x = toFixed(a.x);
    dx = stepOf(a.x, b.x, rows);
    const float an[3] = {a.n.x, a.n.y, a.n.z};
    const float bn[3] = {b.n.x, b.n.y, b.n.z};
    for (int k = 0; k < 3; ++k) {
      n[k] = an[k];
      dn[k] = (bn[k] - an[k]) / static_cast<float>(rows);
    }
  }
  void advance(int64_t rows) {
    x += dx * rows;
    for (int k = 0; k < 3; ++k) n[k] += dn[k] * static_cast<float>(rows);
  }
};

static uint8_t phongColour(const float n[3]) {
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length == 0.0f) sys_error("length == 0\n", rcsid, "cppoly.c", __LINE__);
  const float h = n[2] / length;
  const float h2 = h * h;
  const float h4 = h2 * h2;
  return static_cast<uint8_t>(static_cast<int32_t>(h * 40.0f - h4 * h4 * 30.0f + 86.0f));
}

static void phongSpan(const PhongEdge& a, const PhongEdge& b, int32_t row) {
  const PhongEdge* ea = &a;
  const PhongEdge* eb = &b;
  int64_t xa = a.x >> 16;
  int64_t xb = b.x >> 16;
  if (xb < xa) {
    std::swap(xa, xb);
    std::swap(ea, eb);
  }
  if (xa == xb || xa > FRAME_W - 1 || xb < 0) return;
  const float width = static_cast<float>(xb - xa);
  float n[3], dn[3];
  for (int k = 0; k < 3; ++k) {
    dn[k] = (eb->n[k] - ea->n[k]) / width;
    n[k] = ea->n[k];
  }
  if (xa < 0) {
    for (int k = 0; k < 3; ++k) n[k] += dn[k] * static_cast<float>(-xa);
    xa = 0;
  }
  if (xb > FRAME_W - 1) xb = FRAME_W - 1;
  uint8_t* pixel = drawTarget + row * FRAME_W + xa;
  for (int64_t x = xa; x <= xb; ++x, ++pixel) {
    *pixel = phongColour(n);
    for (int k = 0; k < 3; ++k) n[k] += dn[k];
  }
}

void drawPhongTriangle(TriCorners* t, const Vector normals[3]) {
  PhongCorner c[3] = {{t->x0, t->y0, normals[0]}, {t->x1, t->y1, normals[1]},
                      {t->x2, t->y2, normals[2]}};
  if (c[1].y < c[0].y) std::swap(c[0], c[1]);
  if (c[2].y < c[1].y) std::swap(c[1], c[2]);
  if (c[1].y < c[0].y) std::swap(c[0], c[1]);
  const int32_t y0 = c[0].y;
  if (y0 > POLY_MAX_ROW) return;
  const int32_t ym = std::min(c[1].y, POLY_MAX_ROW);
  const int32_t ye = std::min(c[2].y, POLY_MAX_ROW);
  if (ye == y0) return;
  PhongEdge longEdge, shortEdge;
  longEdge.start(c[0], c[2]);
  auto runRows = [&](int32_t from, int32_t to) {
    if (from < 0) {
      const int64_t skipped = int64_t{std::min(to, 0)} - from;
      longEdge.advance(skipped);
      shortEdge.advance(skipped);
      from = std::min(to, 0);
    }
    for (int32_t row = from; row < to; ++row) {
      phongSpan(longEdge, shortEdge, row);
      longEdge.advance(1);
      shortEdge.advance(1);
    }
  };
  if (ym != y0) {
    shortEdge.start(c[0], c[1]);
    runRows(y0, ym);
  }
  if (ye != ym) {
    shortEdge.start(c[1], c[2]);
    runRows(ym, ye);
  }
}
