// Act two's title (a fighter leaving a ringed giant under fire) and its epilogue (the crew's
// ship on a shore at dusk), each with its own palette. The act shows them while colours
// 0..254 are black and fades them in; colour 255 keeps the mode's own value, so no pixel
// uses it.
#include "tools/kivdata/kd_a2pictures.h"

#include <algorithm>
#include <memory>

#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_noise.h"
#include "tools/kivdata/kd_pictures.h"
#include "tools/kivdata/kd_random.h"
#include "video/pcx.h"

namespace {

// The brightest colour either picture may use: 255 is left to the mode's palette.
inline constexpr uint8_t LAST_COLOUR = 254;

// Soft clouds 0..4095 of four octaves from `cell` (a power of two) down; the pictures never
// reach the lattice's period, so nothing repeats.
int clouds(int x, int y, int cell, int seed) { return kdFractalNoise(x, y, cell, 4, 4096, uint32_t(seed)); }

void shade(KdCanvas& c, int x, int y, int value, KdRange ramp) {
  kdPut(c, x, y, uint8_t(ramp.first + kdDither(value, ramp.count, x, y)));
}

KdShader flatShader(int colour) {
  return [colour](int, int, int, int) { return colour; };
}

// A point rotated by `angle` (1/4096 turn) about the origin, then moved to (ox, oy).
void place(const int* local, int points, int angle, int ox, int oy, int* out) {
  const int cs = kdCos(angle), sn = kdSin(angle);
  for (int i = 0; i < points; ++i) {
    const int x = local[2 * i], y = local[2 * i + 1];
    out[2 * i] = ox + (x * cs - y * sn) / 16384;
    out[2 * i + 1] = oy + (x * sn + y * cs) / 16384;
  }
}

// ---- The title -------------------------------------------------------------------------

// Colours: 1..63 the nebula, 64..111 the gas giant, 112..127 stars, 128..191 the chrome
// lettering, 192..223 engine and laser fire, 224 outline, 225 drop shadow, 226..241 the
// rings, 242..253 the fighter's hull, 254 white.
inline constexpr KdRange T_SKY{1, 63};
inline constexpr KdRange T_PLANET{64, 48};
inline constexpr KdRange T_STARS{112, 16};
inline constexpr KdRange T_CHROME{128, 64};
inline constexpr KdRange T_FIRE{192, 32};
inline constexpr KdRange T_RING{226, 16};
inline constexpr KdRange T_HULL{242, 12};

void titlePalette(uint8_t* p) {
  kdRamp(p, 1, 16, {0, 0, 3}, {4, 3, 14});
  kdRamp(p, 17, 16, {4, 3, 14}, {14, 5, 26});
  kdRamp(p, 33, 16, {14, 5, 26}, {34, 10, 36});
  kdRamp(p, 49, 15, {34, 10, 36}, {56, 30, 46});
  kdRamp(p, 64, 16, {2, 1, 2}, {26, 10, 6});
  kdRamp(p, 80, 16, {26, 10, 6}, {52, 30, 14});
  kdRamp(p, 96, 16, {52, 30, 14}, {63, 56, 40});
  kdRamp(p, 112, 16, {10, 12, 22}, {63, 63, 63});
  kdRamp(p, 128, 20, {2, 3, 14}, {16, 26, 52});
  kdRamp(p, 148, 24, {16, 26, 52}, {52, 60, 63});
  kdRamp(p, 172, 20, {52, 60, 63}, {63, 63, 63});
  kdRamp(p, 192, 12, {12, 0, 2}, {50, 6, 4});
  kdRamp(p, 204, 10, {50, 6, 4}, {63, 40, 8});
  kdRamp(p, 214, 10, {63, 40, 8}, {63, 63, 48});
  kdSetColour(p, KD_OUTLINE, {1, 1, 6});
  kdSetColour(p, KD_DROP, {0, 0, 2});
  kdRamp(p, 226, 16, {8, 6, 6}, {58, 52, 42});
  kdRamp(p, 242, 12, {4, 5, 9}, {44, 48, 56});
  kdSetColour(p, LAST_COLOUR, {63, 63, 63});
}

// A nebula drifting across the sky from the lower left to the upper right.
void nebula(KdCanvas& c) {
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      const int lane = y - (172 - x * 150 / KD_W);  // distance above the band's middle
      const int near = std::max(0, 4096 - std::abs(lane) * 4096 / 96);
      const int cloud = clouds(x, y, 64, 7);
      const int wisps = clouds(x * 2, y * 3, 32, 19);
      int v = 150 + (cloud * near / 4096) * 3 / 4 + (wisps - 2048) * near / 4096 / 3;
      v = v * v / 2400;  // deeper darks, brighter knots
      shade(c, x, y, v, T_SKY);
    }
}

// The gas giant, its centre below the lower right corner, with its rings round it, seen from
// a little below their plane: the near side of the rings crosses the giant's face.
constexpr int PLANET_X = 262, PLANET_Y = 216, PLANET_R = 112;
constexpr int RING_TILT = 120;  // 1/4096 turn: the rings rise to the left

// A pixel's place in the ring plane: `along` the rings' long axis and `across` it, the latter
// stretched so the flattened rings become circles; the near side has `across` below 0.
void ringPlane(int x, int y, int* along, int* across) {
  const int dx = x - PLANET_X, dy = y - PLANET_Y, cs = kdCos(RING_TILT), sn = kdSin(RING_TILT);
  *along = (dx * cs + dy * sn) / 16384;
  *across = (-dx * sn + dy * cs) * 100 / 30 / 16384;
}

// Brightness of the rings at radius r, or -1 where they have a gap.
int ringLight(int r) {
  const int inner = PLANET_R * 128 / 100, outer = PLANET_R * 178 / 100;
  if (r < inner || r >= outer) return -1;
  const int t = (r - inner) * 4096 / (outer - inner);
  if (t > 2600 && t < 2850) return -1;  // the dark gap between the two rings
  int v = 1700 + kdSin(r * 97) / 12 + kdSin(r * 23 + 300) / 9 + kdSin(r * 311) / 30;
  if (t < 700) v -= (700 - t) * 2;  // the faint inner edge
  if (t > 3600) v -= (t - 3600) * 3;
  return v;
}

void rings(KdCanvas& c, bool near) {
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      int along, across;
      ringPlane(x, y, &along, &across);
      if ((across < 0) != near) continue;
      const int v = ringLight(int(kdIsqrt(uint64_t(along * along + across * across))));
      if (v < 0) continue;
      // The far side lies in the giant's shadow where it passes behind, away from the light.
      const bool shadowed = !near && along > -PLANET_R / 2 && along < PLANET_R;
      shade(c, x, y, shadowed ? v / 5 : v - along * 3, T_RING);
    }
}

void giant(KdCanvas& c) {
  for (int y = PLANET_Y - PLANET_R; y <= PLANET_Y + PLANET_R; ++y)
    for (int x = PLANET_X - PLANET_R; x <= PLANET_X + PLANET_R; ++x) {
      if (!kdInEllipse(x, y, PLANET_X, PLANET_Y, PLANET_R, PLANET_R)) continue;
      const int nx = (x - PLANET_X) * 4096 / PLANET_R, ny = (y - PLANET_Y) * 4096 / PLANET_R;
      const int64_t rest = int64_t(4096) * 4096 - int64_t(nx) * nx - int64_t(ny) * ny;
      const int nz = int(kdIsqrt(uint64_t(std::max<int64_t>(rest, 0))));
      // Bands of weather along the tilted latitudes, with a little turbulence between them.
      const int latitude = ny + nx * 180 / 1000;
      const int swirl = clouds(x * 3, y * 8, 32, 31) - 2048;
      const int band = kdSin(latitude / 3 + swirl / 6) / 8 + kdSin(latitude + 700) / 14;
      const int light = kdLight(nx, ny, nz);
      int v = light * (4096 + band) / 4096 - 200;
      if (nz < 900) v -= (900 - nz) * 2;  // darker towards the rim
      // The near rings' shadow, cast down and to the right across the face.
      int along, across;
      ringPlane(x - 5, y - 9, &along, &across);
      if (across < 0 && ringLight(int(kdIsqrt(uint64_t(along * along + across * across)))) >= 0)
        v = v * 2 / 5;
      shade(c, x, y, v, T_PLANET);
    }
}

// The fighter seen from above: a long fuselage between swept wings with a cannon at each
// tip, nose along +x in its own frame (units of 1/8 pixel times `scale`), turned by `angle`
// and centred at (cx, cy). Each facet has its own light, brightening towards the nose so the
// metal reads as curved; a dark edge keeps it clear of the nebula.
void fighter(KdCanvas& c, int cx, int cy, int angle, int scale) {
  struct Facet {
    int points[8];
    int light;  // 0..4095
  };
  const Facet facets[] = {
      {{12, -6, -16, -34, -26, -34, -18, -5}, 2700},  // left wing, towards the light
      {{12, 6, -18, 5, -26, 34, -16, 34}, 1000},      // right wing
      {{52, 0, 10, -7, -22, -5, -22, 0}, 3300},       // fuselage, lit half
      {{52, 0, -22, 0, -22, 5, 10, 7}, 1600},         // fuselage, shaded half
  };
  auto toScreen = [&](const int* local, int points, int* xy) {
    int scaled[8];
    for (int i = 0; i < 2 * points; ++i) scaled[i] = local[i] * scale / 8;
    place(scaled, points, angle, cx, cy, xy);
  };
  auto mask = std::make_unique<KdCanvas>();
  for (size_t f = 0; f < std::size(facets); ++f) {
    int xy[8];
    toScreen(facets[f].points, 4, xy);
    kdFillPolygon(*mask, xy, 4, uint8_t(f + 1));
  }
  const int cs = kdCos(angle), sn = kdSin(angle);
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      const int f = mask->pixels[y * KD_W + x];
      if (!f) continue;
      const int along = ((x - cx) * cs + (y - cy) * sn) / 16384 * 8 / scale;
      shade(c, x, y, facets[f - 1].light + along * 20, T_HULL);
    }
  for (int y = 1; y < KD_H - 1; ++y)
    for (int x = 1; x < KD_W - 1; ++x) {
      const uint8_t* m = &mask->pixels[y * KD_W + x];
      if (*m && !(m[-1] && m[1] && m[-KD_W] && m[KD_W])) c.pixels[y * KD_W + x] = uint8_t(T_HULL.first + 1);
    }
  // Wing-tip cannons, the canopy with a glint of the giant's light, and the engines.
  for (int side : {-1, 1}) {
    const int cannon[4] = {-24, side * 34, 6, side * 34};
    int xy[4];
    toScreen(cannon, 2, xy);
    kdStroke(c, xy[0], xy[1], xy[2], xy[3], 2, uint8_t(T_HULL.first + 3));
    kdPut(c, xy[2], xy[3], uint8_t(T_HULL.first + 11));
  }
  const int canopy[8] = {34, 0, 20, -4, 10, 0, 20, 4};
  int xy[8];
  toScreen(canopy, 4, xy);
  kdFillPolygon(c, xy, 4, uint8_t(T_CHROME.first + 22));
  const int glint[2] = {24, -1};
  toScreen(glint, 1, xy);
  kdPut(c, xy[0], xy[1], uint8_t(T_CHROME.first + 60));
  for (int side : {-1, 1}) {
    const int nozzle[2] = {-22, side * 3};
    int e[2];
    toScreen(nozzle, 1, e);
    for (int y = e[1] - 6; y <= e[1] + 6; ++y)
      for (int x = e[0] - 6; x <= e[0] + 6; ++x) {
        const int d2 = (x - e[0]) * (x - e[0]) + (y - e[1]) * (y - e[1]);
        if (d2 < 26) shade(c, x, y, 4095 - d2 * 110, T_FIRE);
      }
  }
}

// The exhaust trail: a glowing wedge behind the ship that fades as it widens.
void trail(KdCanvas& c, int x0, int y0, int x1, int y1, int width) {
  const int dx = x1 - x0, dy = y1 - y0;
  const int len = int(kdIsqrt(uint64_t(dx * dx + dy * dy)));
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      const int ex = x - x0, ey = y - y0;
      const int t = (ex * dx + ey * dy) / len;  // pixels from the ship along the trail
      if (t < 0 || t > len) continue;
      const int off = std::abs(ex * dy - ey * dx) / len;  // pixels off its middle
      const int half = 2 + width * t / len;
      if (off > half) continue;
      const int v = 4095 - t * 4095 / len - off * 1800 / half;
      if (v > 300) shade(c, x, y, v, T_FIRE);
    }
}

// A laser bolt: a red stroke with a hot core.
void bolt(KdCanvas& c, int x0, int y0, int x1, int y1) {
  kdStroke(c, x0, y0, x1, y1, 3, uint8_t(T_FIRE.first + 12));
  kdStroke(c, x0, y0, x1, y1, 2, uint8_t(T_FIRE.first + 28));
}

// A distant raider: a small dark dart with a lit edge.
void raider(KdCanvas& c, int cx, int cy, int angle) {
  const int body[8] = {9, 0, -6, -6, -3, 0, -6, 6};
  int xy[8];
  place(body, 4, angle, cx, cy, xy);
  kdFillPolygon(c, xy, 4, uint8_t(T_HULL.first + 2));
  kdStroke(c, xy[0], xy[1], xy[2], xy[3], 1, uint8_t(T_HULL.first + 9));
  kdPut(c, xy[4], xy[5], uint8_t(T_FIRE.first + 20));
}

KdCanvas title() {
  KdCanvas c;
  titlePalette(c.palette);
  nebula(c);
  kdStars(c, 220, T_STARS, 41);
  kdBall(c, 292, 74, 7, 7, T_RING);  // a small moon of the giant's
  rings(c, false);
  giant(c);
  rings(c, true);
  // The raiders come round the giant's limb and fire past the fighter.
  raider(c, 214, 108, 2048 + 160);
  raider(c, 240, 126, 2048 + 60);
  raider(c, 262, 100, 2048 + 220);
  bolt(c, 200, 112, 168, 121);
  bolt(c, 226, 128, 186, 134);
  bolt(c, 150, 96, 120, 102);
  // The fighter climbs away to the upper left, its trail back towards the giant.
  trail(c, 112, 123, 214, 180, 10);
  fighter(c, 96, 112, 2048 + 360, 9);
  kdDrawTextCentred(c, KD_TITLE, 160, 10, 2, kdMetalShader(T_CHROME), KD_OUTLINE, 2, KD_DROP, 3);
  kdDrawTextCentred(c, "act two", 160, 52, 1, [](int x, int y, int top, int height) {
    return T_FIRE.first + kdDither(4095 - (y - top) * 2600 / height, T_FIRE.count, x, y);
  }, KD_OUTLINE, 1, 255, 0);
  const char* makers = "a moonwire production  -  1996";
  kdDrawText(c, makers, KD_W - 6 - kdTextWidth(makers, 0), 188, 0, flatShader(T_STARS.first + 13), 255,
             0, KD_DROP, 1);
  return c;
}

// ---- The epilogue ----------------------------------------------------------------------

// Colours: 1..63 the dusk sky, 64..95 the sun, 96..111 the far hills, 112..127 the shore
// and the ship, 128..191 golden lettering, 192..223 the sea, 224 outline, 225 drop shadow,
// 226..241 the moon, 254 white.
inline constexpr KdRange E_SKY{1, 63};
inline constexpr KdRange E_SUN{64, 32};
inline constexpr KdRange E_HILLS{96, 16};
inline constexpr KdRange E_SHORE{112, 16};
inline constexpr KdRange E_GOLD{128, 64};
inline constexpr KdRange E_SEA{192, 32};
inline constexpr KdRange E_MOON{226, 16};

constexpr int HORIZON = 138;
constexpr int SUN_X = 204, SUN_Y = 126, SUN_R = 34;

void epiloguePalette(uint8_t* p) {
  kdRamp(p, 1, 14, {1, 1, 7}, {8, 4, 20});
  kdRamp(p, 15, 14, {8, 4, 20}, {26, 8, 32});
  kdRamp(p, 29, 13, {26, 8, 32}, {48, 16, 30});
  kdRamp(p, 42, 12, {48, 16, 30}, {62, 34, 20});
  kdRamp(p, 54, 10, {62, 34, 20}, {63, 54, 34});
  kdRamp(p, 64, 16, {63, 28, 8}, {63, 48, 14});
  kdRamp(p, 80, 16, {63, 48, 14}, {63, 63, 44});
  kdRamp(p, 96, 16, {12, 4, 20}, {36, 14, 34});
  kdRamp(p, 112, 16, {1, 0, 3}, {40, 20, 16});
  kdRamp(p, 128, 20, {14, 4, 2}, {48, 20, 4});
  kdRamp(p, 148, 24, {48, 20, 4}, {63, 48, 14});
  kdRamp(p, 172, 20, {63, 48, 14}, {63, 63, 52});
  kdRamp(p, 192, 12, {1, 1, 6}, {16, 6, 24});
  kdRamp(p, 204, 10, {16, 6, 24}, {46, 18, 24});
  kdRamp(p, 214, 10, {46, 18, 24}, {63, 52, 28});
  kdSetColour(p, KD_OUTLINE, {3, 1, 4});
  kdSetColour(p, KD_DROP, {1, 0, 3});
  kdRamp(p, 226, 16, {4, 4, 12}, {56, 58, 63});
  kdSetColour(p, LAST_COLOUR, {63, 63, 63});
}

int sunGlow(int x, int y) {
  const int dx = x - SUN_X, dy = (y - SUN_Y) * 2;
  const int d = int(kdIsqrt(uint64_t(dx * dx + dy * dy)));
  return std::max(0, 1500 - d * 9);
}

void dusk(KdCanvas& c) {
  for (int y = 0; y < HORIZON; ++y)
    for (int x = 0; x < KD_W; ++x) {
      // Night above, the afterglow low down, thin clouds lit from below near the horizon.
      int v = y * y * 3400 / (HORIZON * HORIZON) + sunGlow(x, y);
      const int cloud = clouds(x, y * 4, 128, 53);
      if (cloud > 2300 && y > 60) v += (cloud - 2300) * (y - 60) / 40;
      shade(c, x, y, v, E_SKY);
    }
  // Stars only where the sky is dark.
  KdRandom r = kdRandomSeed(61);
  for (int i = 0; i < 160; ++i) {
    const int x = kdBelow(r, KD_W), y = kdBelow(r, 80), b = kdBelow(r, 12);
    if (kdBelow(r, 80) < y) continue;
    kdPut(c, x, y, b > 10 ? LAST_COLOUR : uint8_t(E_MOON.first + 6 + b / 2));
  }
}

// The sun sinking behind the sea, its lower half cut into bands by the haze.
void sun(KdCanvas& c) {
  for (int y = SUN_Y - SUN_R; y < HORIZON; ++y) {
    const int below = y - (SUN_Y - 6);
    if (below > 0 && below % 7 < 1 + below / 8) continue;
    for (int x = SUN_X - SUN_R; x <= SUN_X + SUN_R; ++x)
      if (kdInEllipse(x, y, SUN_X, SUN_Y, SUN_R, SUN_R))
        shade(c, x, y, 4095 - (y - SUN_Y + SUN_R) * 4095 / (2 * SUN_R), E_SUN);
  }
}

// The sister moon: a thin crescent lit by the low sun from the lower right.
void moon(KdCanvas& c, int cx, int cy, int r) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) {
      if (!kdInEllipse(x, y, cx, cy, r, r)) continue;
      const bool lit = !kdInEllipse(x, y, cx - r / 3, cy - r / 4, r, r);
      const int nx = (x - cx) * 4096 / r, ny = (y - cy) * 4096 / r;
      const int v = lit ? 2600 + (nx + ny) / 5 : 500 + clouds(x * 4, y * 4, 32, 71) / 8;
      shade(c, x, y, v, E_MOON);
    }
}

// The far shore: hills rising on both sides of the pass where the sun goes down, dark against
// the light with their crests lit by it.
void hills(KdCanvas& c) {
  for (int x = 0; x < KD_W; ++x) {
    const int rise = std::max(0, std::abs(x - SUN_X) - 36) / 4;
    const int rough = kdSin(x * 29 + 600) / 4000 + (clouds(x, 7, 32, 5) - 2048) * rise / 40000;
    const int top = HORIZON - 2 - rise - rough;
    for (int y = std::max(top, 0); y < HORIZON; ++y) {
      const int crest = y - top < 2 ? 1400 : 0;
      shade(c, x, y, 500 + sunGlow(x, y) * 2 / 3 + crest + (HORIZON - y) * 8, E_HILLS);
    }
  }
}

void sea(KdCanvas& c) {
  for (int y = HORIZON; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      const int depth = y - HORIZON;
      // The sky mirrored, darker towards the viewer, with slow swells.
      int v = 2700 - depth * 34 + kdSin(y * 300 + kdSin(x * 23 + y * 40) / 40) / 14;
      // The sun's path: broken dashes of light, wider nearer the shore.
      const int half = 14 + depth * 3 / 4;
      const int off = std::abs(x - SUN_X);
      const int glitter = kdSin(x * 90 + depth * depth * 7 + kdSin(y * 700) / 20);
      if (off < half && glitter > 4000 + off * 16384 / half / 2)
        v = 3900 - depth * 10;
      shade(c, x, y, v, E_SEA);
    }
}

// The headland in the lower left: a level top where the ship stands, falling to the sea.
int shoreTop(int x) {
  const int rough = kdSin(x * 41) / 3000 + kdSin(x * 13 + 500) / 2500;
  return 158 + rough + (x > 118 ? (x - 118) * (x - 118) / 60 : 0);
}

// A filled polygon shaded per pixel by `light` (0..4095) into the ramp.
template <typename Light>
void shadedPolygon(KdCanvas& c, const int* xy, int points, KdRange ramp, Light light) {
  auto mask = std::make_unique<KdCanvas>();
  kdFillPolygon(*mask, xy, points, 1);
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x)
      if (mask->pixels[y * KD_W + x]) shade(c, x, y, light(x, y), ramp);
}

// The crew's ship, landed: a long hull with its nose to the sunset, a tail fin, the canopy
// and the open door glowing warm, the ramp down to the rock.
void landedShip(KdCanvas& c) {
  const uint8_t dark = uint8_t(E_SHORE.first);
  const int fin[] = {12, 139, 4, 116, 13, 116, 34, 134};
  shadedPolygon(c, fin, 4, E_SHORE, [](int x, int) { return 300 + x * 12; });
  kdStroke(c, 4, 116, 13, 116, 1, uint8_t(E_SHORE.first + 9));
  const int hull[] = {6, 140, 26, 133, 64, 131, 90, 137, 108, 146, 92, 150, 14, 150, 4, 146};
  shadedPolygon(c, hull, 8, E_SHORE, [](int x, int y) { return 200 + x * 10 - (y - 131) * 30; });
  kdStroke(c, 26, 133, 64, 131, 1, uint8_t(E_SHORE.first + 10));  // the crest catches the sky
  kdStroke(c, 64, 131, 90, 137, 1, uint8_t(E_SHORE.first + 13));
  kdStroke(c, 90, 137, 108, 146, 1, uint8_t(E_SHORE.first + 15));
  kdStroke(c, 18, 143, 96, 143, 1, uint8_t(E_GOLD.first + 16));  // the stripe along its side
  const int canopy[] = {66, 132, 82, 135, 94, 141, 74, 140};
  shadedPolygon(c, canopy, 4, E_SUN, [](int x, int y) { return 600 + (x - 66) * 90 - (y - 132) * 200; });
  kdFillRect(c, 0, 139, 6, 148, dark);  // the engine, cold now
  kdFillRect(c, 44, 142, 52, 150, uint8_t(E_SUN.first + 10));  // the open door
  const int ramp[] = {44, 150, 52, 150, 50, 158, 38, 158};
  kdFillPolygon(c, ramp, 4, uint8_t(E_SHORE.first + 5));
  for (int leg : {22, 84}) {
    kdStroke(c, leg, 150, leg + (leg < 50 ? -4 : 4), 157, 2, dark);
    kdFillRect(c, leg + (leg < 50 ? -7 : 2), 157, leg + (leg < 50 ? -1 : 8), 159, dark);
  }
}

// One of the crew, looking at the sunset; the one who points holds up the key they came for.
void crewMember(KdCanvas& c, int x, int foot, int height, bool pointing) {
  const uint8_t dark = uint8_t(E_SHORE.first), rim = uint8_t(E_SHORE.first + 13);
  kdFillEllipse(c, x + 1, foot - height - 2, 2, 2, dark);
  kdFillRect(c, x, foot - height, x + 3, foot - 4, dark);
  kdStroke(c, x, foot - 4, x, foot, 1, dark);
  kdStroke(c, x + 2, foot - 4, x + 3, foot, 1, dark);
  for (int y = foot - height; y < foot - 4; ++y) kdPut(c, x + 3, y, rim);
  kdPut(c, x + 3, foot - height - 2, rim);
  if (!pointing) return;
  kdStroke(c, x + 3, foot - height + 1, x + 7, foot - height - 4, 1, dark);
  kdPut(c, x + 8, foot - height - 5, uint8_t(E_SUN.first + 28));
}

// The shore in the lower left, the crew's ship on it and two of the crew at the edge.
void shore(KdCanvas& c) {
  for (int x = 0; x < KD_W; ++x) {
    const int top = shoreTop(x);
    for (int y = std::max(top, HORIZON); y < KD_H; ++y) {
      const int v = y - top < 2 ? 2200 : 600 - (y - top) * 10 + clouds(x * 3, y * 3, 16, 83) / 12;
      shade(c, x, y, v, E_SHORE);
    }
  }
  landedShip(c);
  crewMember(c, 104, 158, 13, true);
  crewMember(c, 113, 158, 11, false);
}

// Large lettering that keeps its square corners (smoothing would round the D into an O):
// the typeface enlarged four times by repetition, with an outline and a drop shadow.
void blockTextCentred(KdCanvas& c, const char* text, int cx, int y, const KdShader& fill) {
  const KdMask small = kdTextMask(text, 0);
  KdMask ink;
  ink.w = small.w * 4, ink.h = small.h * 4;
  ink.ink.resize(size_t(ink.w) * ink.h);
  for (int j = 0; j < ink.h; ++j)
    for (int i = 0; i < ink.w; ++i) ink.ink[size_t(j) * ink.w + i] = small.at(i / 4, j / 4);
  const KdMask rim = kdGrow(ink, 2);
  const int x = cx - ink.w / 2;
  for (int j = 0; j < rim.h; ++j)
    for (int i = 0; i < rim.w; ++i)
      if (rim.at(i, j)) kdPut(c, x + i + 3, y + j + 3, KD_DROP);
  for (int j = 0; j < rim.h; ++j)
    for (int i = 0; i < rim.w; ++i)
      if (rim.at(i, j)) kdPut(c, x + i, y + j, KD_OUTLINE);
  for (int j = 0; j < ink.h; ++j)
    for (int i = 0; i < ink.w; ++i)
      if (ink.at(i, j)) kdPut(c, x + i, y + j, uint8_t(fill(x + i, y + j, y, ink.h)));
}

KdCanvas epilogue() {
  KdCanvas c;
  epiloguePalette(c.palette);
  dusk(c);
  moon(c, 58, 46, 20);
  sun(c);
  hills(c);
  sea(c);
  shore(c);
  kdStroke(c, 262, 27, 292, 17, 1, uint8_t(E_MOON.first + 12));  // a falling star
  kdPut(c, 292, 17, LAST_COLOUR);
  blockTextCentred(c, "THE END", 160, 14, kdMetalShader(E_GOLD));
  kdDrawTextCentred(c, "mission accomplished", 160, 58, 0, flatShader(E_MOON.first + 14), 255, 0, KD_DROP,
                    1);
  kdDrawText(c, "moonwire 1996", 226, 188, 0, flatShader(E_SEA.first + 24), 255, 0, KD_DROP, 1);
  return c;
}

KdFile pcxFile(const char* name, const KdCanvas& c) {
  return {name, encodePcx(c.pixels, KD_W, KD_H, c.palette)};
}

}  // namespace

std::vector<KdFile> kdActTwoPictures() {
  auto t = std::make_unique<KdCanvas>(title());
  auto e = std::make_unique<KdCanvas>(epilogue());
  return {pcxFile("kiv2.pcx", *t), pcxFile("epilogue.pcx", *e)};
}
