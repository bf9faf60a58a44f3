// A picture being made: 320x200 palette indices and the palette, with drawing primitives.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "tools/kivdata/kd_font.h"

inline constexpr int KD_W = 320;
inline constexpr int KD_H = 200;

struct KdRgb {
  int r, g, b;  // 0..63
};

struct KdCanvas {
  uint8_t palette[768] = {};
  uint8_t pixels[KD_W * KD_H] = {};
};

// The raw picture bytes: palette then pixels.
std::vector<uint8_t> kdPictureBytes(const KdCanvas& c);

// Palette entries first..first+count-1 run from `a` to `b` (both ends included).
void kdRamp(uint8_t* palette, int first, int count, KdRgb a, KdRgb b);
void kdSetColour(uint8_t* palette, int index, KdRgb c);

// 4x4 ordered-dither threshold 0..15 for pixel (x, y).
int kdBayer(int x, int y);
// A level 0..(steps-1) for `value` in 0..4095, dithered: smooth gradients from few colours.
int kdDither(int value, int steps, int x, int y);

void kdPut(KdCanvas& c, int x, int y, uint8_t colour);
void kdFillRect(KdCanvas& c, int x0, int y0, int x1, int y1, uint8_t colour);  // [x0,x1) x [y0,y1)
// Outline of the rectangle [x0,x1) x [y0,y1), `t` pixels thick.
void kdFrameRect(KdCanvas& c, int x0, int y0, int x1, int y1, int t, uint8_t colour);
// Inside test of an ellipse centred at (cx, cy) with radii rx, ry (integers, exact).
bool kdInEllipse(int x, int y, int cx, int cy, int rx, int ry);
void kdFillEllipse(KdCanvas& c, int cx, int cy, int rx, int ry, uint8_t colour);
// A stroke of width `t` from (x0,y0) to (x1,y1) with round ends.
void kdStroke(KdCanvas& c, int x0, int y0, int x1, int y1, int t, uint8_t colour);
// Squared distance of (px,py) from the segment, times 1 (integer; rounding toward zero).
int64_t kdSegmentDist2(int px, int py, int x0, int y0, int x1, int y1);
// Filled polygon (even-odd rule, pixel centres).
void kdFillPolygon(KdCanvas& c, const int* xy, int points, uint8_t colour);

// Text set in the typeface and enlarged 2^doublings times, drawn with its top-left at (x, y):
// a shadow `shadowOffset` pixels down-right, an outline `outline` pixels wide, and the ink
// coloured by `fill(x, y)`. Colours of 255 for shadow or outline leave them out.
using KdShader = std::function<int(int x, int y, int top, int height)>;
void kdDrawText(KdCanvas& c, const char* text, int x, int y, int doublings, const KdShader& fill,
                uint8_t outlineColour, int outline, uint8_t shadowColour, int shadowOffset);
// Text centred horizontally on column cx.
void kdDrawTextCentred(KdCanvas& c, const char* text, int cx, int y, int doublings,
                       const KdShader& fill,
                       uint8_t outlineColour, int outline, uint8_t shadowColour, int shadowOffset);
int kdTextWidth(const char* text, int doublings);
