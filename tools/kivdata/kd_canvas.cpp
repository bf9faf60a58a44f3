// Drawing primitives for the generated pictures: integer arithmetic only.
#include "tools/kivdata/kd_canvas.h"

#include <algorithm>
#include <cstring>

// Draws into a 320 x 200 indexed picture and packs palette and pixels into one byte string. Shapes
// visit their bounding box, or for polygons the whole canvas, and test each pixel; ellipse, stroke
// and text write through kdPut, so they may hang over the edge. Text goes through the font masks,
// stacked as shadow, outline, ink. Later calls overwrite earlier ones, so drawing order is
// layering order.
std::vector<uint8_t> kdPictureBytes(const KdCanvas& c) {
  std::vector<uint8_t> out(c.palette, c.palette + 768);
  out.insert(out.end(), c.pixels, c.pixels + KD_W * KD_H);
  return out;
}

void kdSetColour(uint8_t* palette, int index, KdRgb c) {
  palette[3 * index] = uint8_t(std::clamp(c.r, 0, 63));
  palette[3 * index + 1] = uint8_t(std::clamp(c.g, 0, 63));
  palette[3 * index + 2] = uint8_t(std::clamp(c.b, 0, 63));
}

// A count of 1 would divide by zero, so n falls back to 1 and the entry gets `a`. From 0 to 10
// over four entries the steps are 0, 3, 7, 10.
void kdRamp(uint8_t* palette, int first, int count, KdRgb a, KdRgb b) {
  for (int i = 0; i < count; ++i) {
    const int n = count > 1 ? count - 1 : 1;
    // Rounded to nearest: (2 * a * (n - i) + 2 * b * i + n) / (2 * n).
    auto mix = [&](int p, int q) { return (2 * p * (n - i) + 2 * q * i + n) / (2 * n); };
    kdSetColour(palette, first + i, {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)});
  }
}

int kdBayer(int x, int y) {
  static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return m[y & 3][x & 3];
}

int kdDither(int value, int steps, int x, int y) {
  value = std::clamp(value, 0, 4095);
  // Value 2048 with 4 steps gives 24, which is level 1 and 8/16; the thresholds 0..7 lie below 8,
  // so half the pixels of a 4x4 tile go up to level 2.
  const int scaled = value * (steps - 1) * 16 / 4095;  // in 1/16 of a step
  int level = scaled / 16;
  if (scaled % 16 > kdBayer(x, y)) ++level;
  return std::min(level, steps - 1);
}

void kdPut(KdCanvas& c, int x, int y, uint8_t colour) {
  if (x >= 0 && y >= 0 && x < KD_W && y < KD_H) c.pixels[y * KD_W + x] = colour;
}

void kdFillRect(KdCanvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
  // Clipping first keeps the direct pixel writes in bounds; a reversed or fully outside rectangle
  // leaves empty loops.
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, KD_W), y1 = std::min(y1, KD_H);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) c.pixels[y * KD_W + x] = colour;
}

void kdFrameRect(KdCanvas& c, int x0, int y0, int x1, int y1, int t, uint8_t colour) {
  kdFillRect(c, x0, y0, x1, y0 + t, colour);
  kdFillRect(c, x0, y1 - t, x1, y1, colour);
  kdFillRect(c, x0, y0, x0 + t, y1, colour);
  kdFillRect(c, x1 - t, y0, x1, y1, colour);
}

bool kdInEllipse(int x, int y, int cx, int cy, int rx, int ry) {
  if (rx <= 0 || ry <= 0) return false;
  const int64_t dx = x - cx, dy = y - cy;
  // Multiplied out to avoid division; 64 bits are needed because radii of 320 already give about
  // 10^10. Points on the rim count as inside.
  return dx * dx * ry * ry + dy * dy * rx * rx <= int64_t(rx) * rx * ry * ry;
}

void kdFillEllipse(KdCanvas& c, int cx, int cy, int rx, int ry, uint8_t colour) {
  for (int y = cy - ry; y <= cy + ry; ++y)
    for (int x = cx - rx; x <= cx + rx; ++x)
      if (kdInEllipse(x, y, cx, cy, rx, ry)) kdPut(c, x, y, colour);
}

int64_t kdSegmentDist2(int px, int py, int x0, int y0, int x1, int y1) {
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const int64_t len2 = dx * dx + dy * dy;
  int64_t ex = px - x0, ey = py - y0;
  if (len2 > 0) {
    int64_t t = ex * dx + ey * dy;  // projection, in units of 1/len2
    // Clamping pins points beyond either end to that end, which gives kdStroke its round caps.
    t = std::clamp<int64_t>(t, 0, len2);
    // Nearest point = start + d * t / len2; work in len2 units to stay exact, then divide.
    const int64_t nx = ex * len2 - dx * t, ny = ey * len2 - dy * t;
    // Each component is truncated before squaring. For (5,3) against (0,0)-(10,0), len2 is 100, t
    // is 50, nx is 0 and ny is 300, so the result is 9.
    return (nx / len2) * (nx / len2) + (ny / len2) * (ny / len2);
  }
  return ex * ex + ey * ey;
}

void kdStroke(KdCanvas& c, int x0, int y0, int x1, int y1, int t, uint8_t colour) {
  const int r = (t + 1) / 2;
  // Half the width, squared and rounded down: t = 3 gives 2, so a horizontal stroke covers three
  // rows.
  const int64_t r2 = int64_t(t) * t / 4;
  for (int y = std::min(y0, y1) - r; y <= std::max(y0, y1) + r; ++y)
    for (int x = std::min(x0, x1) - r; x <= std::max(x0, x1) + r; ++x)
      if (kdSegmentDist2(x, y, x0, y0, x1, y1) <= r2) kdPut(c, x, y, colour);
}

void kdFillPolygon(KdCanvas& c, const int* xy, int points, uint8_t colour) {
  for (int y = 0; y < KD_H; ++y) {
    // Crossings of the row's centre line, in 1/2-pixel units to keep it integer.
    std::vector<int> cross;
    for (int i = 0; i < points; ++i) {
      const int ax = xy[2 * i], ay = xy[2 * i + 1];
      const int bx = xy[2 * ((i + 1) % points)], by = xy[2 * ((i + 1) % points) + 1];
      const int yc2 = 2 * y + 1;
      // An even 2 * ay never equals the odd yc2, so no vertex lies on the centre line and
      // crossings come in pairs. Horizontal edges are skipped here, which keeps the division below
      // from hitting zero.
      if ((2 * ay <= yc2) == (2 * by <= yc2)) continue;
      // x at the centre line: ax + (bx - ax) * (yc - ay) / (by - ay), doubled.
      const int num = (2 * ax) * (2 * (by - ay)) + (2 * (bx - ax)) * (yc2 - 2 * ay);
      // Doubled x: the edge (0,0)-(10,10) at row 3 has yc2 = 7 and gives 140 / 20 = 7, meaning x =
      // 3.5.
      cross.push_back(num / (2 * (by - ay)));
    }
    std::sort(cross.begin(), cross.end());
    // Sorted crossings pair up as entry and exit. The half-open span keeps a pixel centre on a
    // shared edge from being filled by both neighbours.
    for (size_t i = 0; i + 1 < cross.size(); i += 2)
      for (int x = 0; x < KD_W; ++x)
        if (2 * x + 1 >= cross[i] && 2 * x + 1 < cross[i + 1]) c.pixels[y * KD_W + x] = colour;
  }
}

int kdTextWidth(const char* text, int doublings) { return kdTextMask(text, doublings).w; }

void kdDrawText(KdCanvas& c, const char* text, int x, int y, int doublings, const KdShader& fill,
                uint8_t outlineColour, int outline, uint8_t shadowColour, int shadowOffset) {
  const KdMask ink = kdTextMask(text, doublings);
  // With no outline the shadow takes the shape of the ink itself.
  const KdMask rim = outline > 0 ? kdGrow(ink, outline) : ink;
  if (shadowColour != 255)
    for (int j = 0; j < rim.h; ++j)
      for (int i = 0; i < rim.w; ++i)
        if (rim.at(i, j)) kdPut(c, x + i + shadowOffset, y + j + shadowOffset, shadowColour);
  if (outlineColour != 255 && outline > 0)
    for (int j = 0; j < rim.h; ++j)
      for (int i = 0; i < rim.w; ++i)
        if (rim.at(i, j)) kdPut(c, x + i, y + j, outlineColour);
  // The shader gets canvas coordinates plus the text's top row and height, so a gradient can
  // follow the letters wherever they stand.
  for (int j = 0; j < ink.h; ++j)
    for (int i = 0; i < ink.w; ++i)
      if (ink.at(i, j)) kdPut(c, x + i, y + j, uint8_t(fill(x + i, y + j, y, ink.h)));
}

void kdDrawTextCentred(KdCanvas& c, const char* text, int cx, int y, int doublings, const KdShader& fill,
                       uint8_t outlineColour, int outline, uint8_t shadowColour, int shadowOffset) {
  const int w = kdTextWidth(text, doublings);
  kdDrawText(c, text, cx - w / 2, y, doublings, fill, outlineColour, outline, shadowColour,
             shadowOffset);
}
