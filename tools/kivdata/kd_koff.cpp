// "KOFF.MAP": the drink's texture sheet, in the act's ramp palette (entry 8r + j is shade j of
// ramp r). Bands from top to bottom: the bottle's label, a chrome sweep for the mirror-like
// scene, brushed metal for caps and can ends, the bottle's amber glass, the can's print.
#include "tools/kivdata/kd_scenes3d.h"

#include <algorithm>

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
      const int d = v < 32 ? v : 63 - v;
      t[v * SIZE + u] = shade(10, kdDither(600 + d * 90, 6, u, v));
      if (v >= 22 && v < 42) t[v * SIZE + u] = shade(14, kdDither(900 + (v - 22) * 56, 4, u, v));  // red band
      if (v == 2 || v == 61 || v == 21 || v == 42) t[v * SIZE + u] = shade(20, 0);                  // rules
    }
  // The fillers hold coordinates to 1..255, so every mirrored face turned more than 30 degrees
  // upwards reads row 1: the sky overhead, bright, with the studio's two lights, so shoulders,
  // cap tops and the glass's floor read as chrome. The label itself starts below it.
  for (int v = 0; v < 2; ++v)
    for (int u = 0; u < SIZE; ++u)
      t[v * SIZE + u] = shade(0, kdDither(3300 + std::max(0, kdCos((u - 64) * 32)) / 20, 8, u, v));
  for (int half = 0; half < 2; ++half) {
    text(t, "LANTERN", 64 + 128 * half, 32, 1, 31, 1, 13);
    text(t, "LAGER", 64 + 128 * half, 11, 1, 0, 0, 10);
    text(t, "brewed by moonlight", 64 + 128 * half, 52, 0, 0, 1, 10);
  }
  // A small lantern mark between the two faces of the label.
  for (int k = 0; k < 2; ++k)
    for (int v = 25; v < 39; ++v)
      for (int u = -3; u <= 3; ++u) t[v * SIZE + ((128 * k + u) & 255)] = shade(29, 7 - (v - 25) / 2);
}

// A studio reflected in a mirror ball: bright sky down to a dark horizon a little below the
// rows of normals that face the camera, so that upright glass reads as sky with the floor
// only on faces turned downwards; the sky deepens towards its top, the grey floor lightens
// towards the metal band below it; two soft lights stand in the sky.
void chrome(std::vector<uint8_t>& t) {
  const int horizon = CHROME_ROW + 96;
  for (int v = CHROME_ROW; v < CHROME_ROW + CHROME_ROWS; ++v)
    for (int u = 0; u < SIZE; ++u) {
      const int h = v - horizon;  // -96..31
      uint8_t c;
      if (h < 0) {
        const int lights = std::max(0, kdCos((u - 64) * 32)) / 5;  // peaks at u = 64 and 192
        const int ripple = kdSin(u * 16 + v * 40) / 40;
        c = shade(0, kdDither(4095 + h * 26 + lights * -h / 96 + ripple, 8, u, v));
      } else if (h < 2) {
        c = shade(20, 0);  // the horizon
      } else {
        c = shade(20, kdDither(300 + h * 80 + kdSin(u * 16) / 64, 8, u, v));
      }
      t[v * SIZE + u] = c;
    }
}

void metal(std::vector<uint8_t>& t) {
  KdRandom r = kdRandomSeed(77);
  for (int v = METAL_ROW; v < METAL_ROW + METAL_ROWS; ++v) {
    const int streak = kdBelow(r, 600);  // brushed: each row a little lighter or darker
    for (int u = 0; u < SIZE; ++u)
      t[v * SIZE + u] = shade(27, kdDither(1400 + streak + kdCos(u * 16) / 10, 8, u, v));
  }
}

void can(std::vector<uint8_t>& t) {
  for (int v = CAN_ROW; v < CAN_ROW + CAN_ROWS; ++v)
    for (int u = 0; u < SIZE; ++u) {
      const int value = 1200 + (v - CAN_ROW) * 45;
      // Silver swooshes rising across the print.
      const int s = (u * 2 + (v - CAN_ROW) * 7) % 96;
      t[v * SIZE + u] = s < 10 ? shade(31, 0) : shade(2, kdDither(value, 5, u, v));
    }
  for (int k = 0; k < 4; ++k) text(t, "LL", 32 + 64 * k, CAN_ROW + 16, 1, 10, 5, 20);
}

void amber(std::vector<uint8_t>& t) {
  for (int v = AMBER_ROW; v < AMBER_ROW + AMBER_ROWS; ++v)
    for (int u = 0; u < SIZE; ++u) {
      // A glint running down the glass every half turn.
      const int glint = kdCos(u * 32) > 15000 ? 2400 : 0;
      t[v * SIZE + u] = shade(21, kdDither(500 + glint + (v - AMBER_ROW) * 60, 8, u, v));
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
