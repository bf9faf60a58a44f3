// "KOFF.MAP": the drink's texture sheet, in the act's ramp palette (entry 8r + j is shade j of
// ramp r). Bands from top to bottom: the bottle's label, a chrome sweep for the mirror-like
// scene, the can's print, the bottle's amber glass, brushed metal for caps and can ends.
#include "tools/kivdata/kd_scenes3d.h"

#include "tools/kivdata/kd_canvas.h"
#include "tools/kivdata/kd_font.h"
#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_random.h"

namespace {

constexpr int SIZE = 256;

uint8_t shade(int ramp, int j) { return uint8_t(8 * ramp + (j < 0 ? 0 : j > 7 ? 7 : j)); }

// Text from our typeface onto the sheet, centred on (cx, cy), wrapping round in u.
void text(std::vector<uint8_t>& t, const char* s, int cx, int cy, int doublings, int ramp, int j,
          int shadowRamp) {
  const KdMask m = kdTextMask(s, doublings);
  const int x0 = cx - m.w / 2, y0 = cy - m.h / 2;
  for (int pass = 0; pass < 2; ++pass)
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x) {
        if (!m.at(x, y)) continue;
        const int o = pass == 0 ? 1 : 0;  // a shadow one texel down-right first
        const int ty = y0 + y + o;
        if (ty < 0 || ty >= SIZE) continue;
        t[ty * SIZE + ((x0 + x + o) & 255)] = pass == 0 ? shade(shadowRamp, 0) : shade(ramp, j);
      }
}

void label(std::vector<uint8_t>& t) {
  for (int v = 0; v < LABEL_ROWS; ++v)
    for (int u = 0; u < SIZE; ++u) {
      // Gold, brightest across the middle of the label, dithered into ramp 10.
      const int d = v < 48 ? v : 95 - v;
      t[v * SIZE + u] = shade(10, kdDither(600 + d * 60, 6, u, v));
      if (v >= 34 && v < 62) t[v * SIZE + u] = shade(14, kdDither(900 + (v - 34) * 40, 4, u, v));  // red band
      if (v == 2 || v == 93 || v == 33 || v == 62) t[v * SIZE + u] = shade(20, 0);                   // rules
    }
  for (int half = 0; half < 2; ++half) {
    text(t, "LANTERN", 64 + 128 * half, 48, 1, 31, 1, 13);
    text(t, "LAGER", 64 + 128 * half, 18, 1, 0, 0, 10);
    text(t, "brewed by moonlight", 64 + 128 * half, 78, 0, 0, 1, 10);
  }
  // A small lantern mark between the two faces of the label.
  for (int k = 0; k < 2; ++k)
    for (int v = 40; v < 56; ++v)
      for (int u = -3; u <= 3; ++u) t[v * SIZE + ((128 * k + u) & 255)] = shade(29, 7 - (v - 40) / 3);
}

void chrome(std::vector<uint8_t>& t) {
  for (int v = CHROME_ROW; v < CHROME_ROW + CHROME_ROWS; ++v)
    for (int u = 0; u < SIZE; ++u) {
      // Two soft studio lights either side of the middle, a dark floor reflection below.
      const int lights = kdCos((u - 128) * 32) / 6;             // one period per 128 texels
      const int sky = 2600 - (v - CHROME_ROW) * 40;              // brighter at the top
      t[v * SIZE + u] = shade(0, kdDither(sky + lights + (kdSin(u * 16 + v * 48) / 16), 8, u, v));
    }
}

void can(std::vector<uint8_t>& t) {
  for (int v = CAN_ROW; v < CAN_ROW + CAN_ROWS; ++v)
    for (int u = 0; u < SIZE; ++u) {
      int value = 1200 + (v - CAN_ROW) * 30;
      // Silver swooshes rising across the print.
      const int s = (u * 2 + (v - CAN_ROW) * 5) % 96;
      t[v * SIZE + u] = s < 10 ? shade(31, 0) : shade(2, kdDither(value, 5, u, v));
    }
  for (int k = 0; k < 4; ++k) text(t, "LL", 32 + 64 * k, CAN_ROW + 24, 1, 10, 5, 20);
}

void amber(std::vector<uint8_t>& t) {
  for (int v = AMBER_ROW; v < AMBER_ROW + AMBER_ROWS; ++v)
    for (int u = 0; u < SIZE; ++u) {
      // A glint running down the glass every half turn.
      const int glint = kdCos(u * 32) > 15000 ? 2400 : 0;
      t[v * SIZE + u] = shade(21, kdDither(500 + glint + (v - AMBER_ROW) * 20, 8, u, v));
    }
}

void metal(std::vector<uint8_t>& t) {
  KdRandom r = kdRandomSeed(77);
  for (int v = METAL_ROW; v < SIZE; ++v) {
    const int streak = kdBelow(r, 600);  // brushed: each row a little lighter or darker
    for (int u = 0; u < SIZE; ++u)
      t[v * SIZE + u] = shade(27, kdDither(1400 + streak + kdCos(u * 16) / 10, 8, u, v));
  }
}

}  // namespace

std::vector<uint8_t> kdKoffMap() {
  std::vector<uint8_t> t(SIZE * SIZE, 0);
  label(t);
  chrome(t);
  can(t);
  amber(t);
  metal(t);
  return t;
}
