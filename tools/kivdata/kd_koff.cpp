// "KOFF.MAP": the drink's texture sheet, in the act's ramp palette (entry 8r + j is shade j of
// ramp r). Bands from top to bottom: the bottle's label, a mirrored studio for the mirror-like
// scene, brushed metal for caps and can ends, the bottle's amber glass, the can's print.
#include "tools/kivdata/kd_scenes3d.h"

#include <algorithm>

#include "tools/kivdata/kd_canvas.h"
#include "tools/kivdata/kd_font.h"
#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_random.h"

namespace {

constexpr int SIZE = 256;
constexpr int MOON_RADIUS = 5;   // the can's moon, in rows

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

// The studio's two softboxes, by column: where the sky is brightest.
bool skyLight(int u) { return (u >= 40 && u < 72) || (u >= 176 && u < 196); }

// The skyline: how many rows above the horizon the dark block over column u stands. The
// outermost blocks are tall and run into the sheet's dark edge columns (edges below).
int skyline(int u) {
  static const int height[11] = {50, 8, 34, 0, 16, 4, 0, 12, 36, 12, 50};
  return height[(u & 255) / 24];
}

// Fills one row of the sheet from column runs: each run [from, to) of one colour.
void fillRun(std::vector<uint8_t>& t, int v, int from, int to, uint8_t c) {
  for (int u = from; u < to; ++u) t[v * SIZE + (u & 255)] = c;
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
  // upwards reads row 1: the sky overhead. A flat face reads one texel, so this row carries no
  // dither: wide even runs, the sky with the studio's two softboxes.
  for (int v = 0; v < 2; ++v)
    for (int u = 0; u < SIZE; ++u) t[v * SIZE + u] = shade(0, skyLight(u) ? 7 : 6);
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

// A studio reflected in a mirror: a blue sky that deepens upwards, two tall white softboxes
// in it, a skyline of dark blocks standing on a sharp horizon, and a dark floor. Upright chrome reads the rows just above the horizon (its normals lie near row
// 128), so its columns cross blocks, sky and softboxes: hard stripes of dark and light down
// the glass, as chrome shows. A lean tilts the row it reads, which then sweeps over the
// horizon. The middle columns above the horizon are open sky: a face turned straight at the
// camera, such as a cap's top, reads there. Every colour lies in wide runs with no dither: a
// face whose corners all read one texel shows that texel whole, and must not flicker between
// dither levels as it turns.
void chrome(std::vector<uint8_t>& t) {
  for (int v = CHROME_ROW; v < CHROME_ROW + CHROME_ROWS; ++v) {
    const int h = v - CHROME_HORIZON;
    for (int u = 0; u < SIZE; ++u) {
      uint8_t c;
      if (h < 0) {
        // A blue sky in three broad steps, palest nearest the horizon, where upright faces read.
        c = shade(4, h >= -30 ? 5 : h >= -60 ? 3 : 1);
        if (skyLight(u) && h < -6) c = shade(0, 7);
        if (-h <= skyline(u)) c = shade(0, (u / 24) % 2);
      } else if (h < 3) {
        c = shade(20, 0);  // the horizon
      } else {
        c = shade(20, 1 + (h - 3) * 2 / (CHROME_ROW + CHROME_ROWS - CHROME_HORIZON - 2));  // 1 to 2
      }
      t[v * SIZE + u] = c;
    }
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

// The can's print. The can's mapping stretches a texel about six times taller than it is
// wide (32 rows over the can's height, 256 columns round it), and near its silhouette dozens
// of columns crowd into a pixel; so the print is built of wide runs of flat colour, never
// narrower than CAN_MIN_RUN columns, with detail carried by the rows: dark rims, a blue body
// lightest at its middle, a gold band between two white lines, and on the band, at the front
// (column 128; the can's seam is turned to the back), a pale moon drawn round in world units.
void can(std::vector<uint8_t>& t) {
  for (int r = 0; r < CAN_ROWS; ++r) {
    const int v = CAN_ROW + r;
    uint8_t body = shade(2, r < 16 ? 2 + r / 6 : 4 - (r - 16) / 6);
    if (r < 2 || r >= CAN_ROWS - 2) body = shade(20, 0);                    // rims, dark as the floor
    else if (r == 9 || r == 22) body = shade(31, 2);                        // white lines
    else if (r > 9 && r < 22) body = shade(10, r < 12 || r > 19 ? 0 : 1);  // the gold band
    fillRun(t, v, 0, SIZE, body);
    // The moon, MOON_RADIUS rows in radius: 2 x 5 rows of 12 world units, 120 units tall, and
    // round the can's 503 units as wide, 120 x 256 / 503 columns: about 6 columns a row.
    const int dy = 2 * r - 31;  // twice the distance from the band's middle, between rows 15 and 16
    const int inside = 4 * MOON_RADIUS * MOON_RADIUS - dy * dy;
    if (inside <= 0) continue;
    const int half = int(kdIsqrt(uint64_t(inside))) * 3;  // 6 columns a row, halved
    if (2 * half >= CAN_MIN_RUN) fillRun(t, v, 128 - half, 128 + half, shade(31, dy < 0 ? 1 : 0));
  }
}

void amber(std::vector<uint8_t>& t) {
  for (int v = AMBER_ROW; v < AMBER_ROW + AMBER_ROWS; ++v)
    for (int u = 0; u < SIZE; ++u) {
      // A glint running down the glass every half turn.
      const int glint = kdCos(u * 32) > 15000 ? 2400 : 0;
      t[v * SIZE + u] = shade(21, kdDither(500 + glint + (v - AMBER_ROW) * 60, 8, u, v));
    }
}

// The sheet's outer columns: a mirrored face turned more than 30 degrees sideways reads
// column 1 or 255 in whatever row its tilt gives, so below the sky row every band ends in
// the studio's dark outline there, and the rims of the mirrored caps and bottle stay in the
// studio's colours as they turn. The textured drinks do not wrap over them.
void edges(std::vector<uint8_t>& t) {
  for (int v = 2; v < SIZE; ++v) {
    const uint8_t c = v >= CAN_ROW ? shade(20, 0) : shade(0, 0);
    fillRun(t, v, -SHEET_EDGE_COLUMNS, SHEET_EDGE_COLUMNS, c);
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
  edges(t);
  return t;
}
