// Lit solids: normals from the shape, one light, ordered dithering into a palette ramp.
#include "tools/kivdata/kd_shade.h"

#include <algorithm>

#include "tools/kivdata/kd_math.h"

namespace {

// The solids get a normal for each covered pixel from the shape itself, kdLight turns it into an
// intensity, and this picks the ramp step by dithering on the pixel's position; the gradient skips
// the normal and passes its blend straight in.
void shadeInto(KdCanvas& c, int x, int y, int intensity, KdRange ramp) {
  kdPut(c, x, y, uint8_t(ramp.first + kdDither(intensity, ramp.count, x, y)));
}

}  // namespace

// A normal facing the viewer, (0, 0, 4096), gives diffuse 2867 and highlight 235, so 500 + 2150 +
// 117 = 2767.
int kdLight(int nx, int ny, int nz) {
  // Light direction (-0.45, -0.55, 0.70) scaled by 4096.
  const int d = (-1843 * nx - 2253 * ny + 2867 * nz) / 4096;
  const int diffuse = std::max(d, 0);
  // A tight highlight: the diffuse term to the 8th power.
  int64_t s = diffuse;
  for (int i = 0; i < 3; ++i) s = s * s / 4096;
  // A normal pointing at the light would sum to about 5500, hence the clamp.
  return std::clamp(500 + diffuse * 3 / 4 + int(s) / 2, 0, 4095);
}

void kdBall(KdCanvas& c, int cx, int cy, int rx, int ry, KdRange ramp) {
  for (int y = cy - ry; y <= cy + ry; ++y)
    for (int x = cx - rx; x <= cx + rx; ++x) {
      if (!kdInEllipse(x, y, cx, cy, rx, ry)) continue;
      // Dividing by each radius maps the ellipse onto a unit sphere; both must be non-zero.
      const int nx = (x - cx) * 4096 / rx, ny = (y - cy) * 4096 / ry;
      const int64_t rest = int64_t(4096) * 4096 - int64_t(nx) * nx - int64_t(ny) * ny;
      const int nz = int(kdIsqrt(uint64_t(std::max<int64_t>(rest, 0))));
      shadeInto(c, x, y, kdLight(nx, ny, nz), ramp);
    }
}

void kdTube(KdCanvas& c, int x0, int y0, int x1, int y1, int r, KdRange ramp) {
  const int64_t dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  for (int y = std::min(y0, y1) - r; y <= std::max(y0, y1) + r; ++y)
    for (int x = std::min(x0, x1) - r; x <= std::max(x0, x1) + r; ++x) {
      // Offset from the nearest point of the axis, in 1/len2 units then pixels.
      int64_t t = len2 > 0 ? std::clamp<int64_t>((x - x0) * dx + (y - y0) * dy, 0, len2) : 0;
      // Clamping t rounds the ends: for axis (0,0)-(10,0) and pixel (13,4), t stops at 100,
      // leaving offset (3,4), inside radius 5.
      const int64_t ox = len2 > 0 ? ((x - x0) * len2 - dx * t) / len2 : x - x0;
      const int64_t oy = len2 > 0 ? ((y - y0) * len2 - dy * t) / len2 : y - y0;
      const int64_t d2 = ox * ox + oy * oy;
      if (d2 > int64_t(r) * r) continue;
      const int nx = int(ox * 4096 / r), ny = int(oy * 4096 / r);
      const int64_t rest = int64_t(4096) * 4096 - int64_t(nx) * nx - int64_t(ny) * ny;
      const int nz = int(kdIsqrt(uint64_t(std::max<int64_t>(rest, 0))));
      shadeInto(c, x, y, kdLight(nx, ny, nz), ramp);
    }
}

void kdGradient(KdCanvas& c, int x0, int y0, int x1, int y1, KdRange ramp, int from, int to) {
  for (int y = std::max(y0, 0); y < std::min(y1, KD_H); ++y) {
    // Blending from the unclipped y0 keeps the slope when rows are cut off; the last row gets
    // exactly `to`.
    const int v = y1 - 1 > y0 ? from + (to - from) * (y - y0) / (y1 - 1 - y0) : from;
    for (int x = std::max(x0, 0); x < std::min(x1, KD_W); ++x) shadeInto(c, x, y, v, ramp);
  }
}
