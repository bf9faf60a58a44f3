// The briefing's two headquarters pictures: the observation deck with its great window, where
// the stars stream past behind the commander, and the briefing screen the orders are typed on.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "tools/kivdata/kd_a2flight.h"
#include "tools/kivdata/kd_a2palettes.h"
#include "tools/kivdata/kd_canvas.h"
#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_noise.h"
#include "tools/kivdata/kd_palette.h"
#include "tools/kivdata/kd_random.h"
#include "tools/kivdata/kd_shade.h"

namespace {

void shade(KdCanvas& c, int x, int y, int value, KdRange ramp) {
  kdPut(c, x, y, uint8_t(ramp.first + kdDither(value, ramp.count, x, y)));
}

KdShader flat(int colour) {
  return [colour](int, int, int, int) { return colour; };
}

// A filled polygon from a list of corners.
void polygon(KdCanvas& c, std::initializer_list<int> xy, uint8_t colour) {
  const std::vector<int> points(xy);
  kdFillPolygon(c, points.data(), int(points.size() / 2), colour);
}

// ---- The observation deck --------------------------------------------------------------

// Colours: 0 the window (the stars show through it), 1..47 the deck's steel, 48..63 amber
// lamps, 64..79 console screens, 80..87 warning red; the rest is never drawn and holds star
// colours, so that most of the stars' random colours come out as stars.
inline constexpr KdRange D_STEEL{1, 47};
inline constexpr KdRange D_AMBER{48, 16};
inline constexpr KdRange D_SCREEN{64, 16};
inline constexpr KdRange D_RED{80, 8};
inline constexpr int D_STAR_FIRST = 88;

constexpr int SILL = 136;                   // the window's lower edge
constexpr int DOME_X = 160, DOME_Y = -300;  // where the mullions would meet above the deck
constexpr int MULLIONS[] = {12, 86, 160, 234, 308};

int windowTop(int x) { return 14 + (x - 160) * (x - 160) / 1000; }

// The mullion's middle at row y, running up from `foot` on the sill towards the dome.
int mullionAt(int foot, int y) { return foot + (DOME_X - foot) * (SILL - y) / (SILL - DOME_Y); }

void deckPalette(uint8_t* p) {
  const KdRgb steel[] = {{1, 1, 3}, {6, 7, 12}, {14, 16, 24}, {28, 31, 40}, {48, 52, 60}};
  kdKeyedRamp(p, D_STEEL.first, D_STEEL.count, steel, 5);
  kdRamp(p, D_AMBER.first, D_AMBER.count, {16, 7, 1}, {63, 52, 22});
  kdRamp(p, D_SCREEN.first, D_SCREEN.count, {1, 7, 10}, {40, 63, 63});
  kdRamp(p, D_RED.first, D_RED.count, {22, 2, 2}, {63, 24, 18});
  // Star colours: mostly white, some blue, some gold, all bright enough to read as stars.
  KdRandom r = kdRandomSeed(1029);
  for (int i = D_STAR_FIRST; i < 256; ++i) {
    const int v = 40 + kdBelow(r, 24), kind = kdBelow(r, 6);
    const KdRgb c = kind == 0 ? KdRgb{v * 3 / 4, v * 5 / 6, 63} : kind == 1 ? KdRgb{63, v, v * 2 / 3} : KdRgb{v, v, v};
    kdSetColour(p, i, c);
  }
}

bool inWindow(int x, int y) { return y > windowTop(x) && y < SILL; }

// Walls and ceiling: steel plates with seams running up into the dome, darker high up.
void walls(KdCanvas& c) {
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      if (inWindow(x, y)) continue;
      int v = 700 + y * 9 + (kdFractalNoise(x, y, 32, 3, 256, 5) - 2048) / 6;
      if (y >= SILL) v = 1300 - (y - SILL) * 6;
      shade(c, x, y, v, D_STEEL);
    }
  // The ceiling's ribs continue the mullions up to the top edge.
  for (int foot : MULLIONS)
    for (int y = 0; y <= windowTop(mullionAt(foot, 0)); ++y) {
      const int m = mullionAt(foot, y);
      for (int x = m - 2; x <= m + 2; ++x) shade(c, x, y, 1500 + (x - m) * 300, D_STEEL);
    }
  // Lamps along the ceiling.
  for (int x = 20; x < KD_W; x += 40) {
    const int y = windowTop(x) / 2;
    kdFillEllipse(c, x, y, 3, 1, uint8_t(D_AMBER.first + 12));
    kdPut(c, x, y, uint8_t(D_AMBER.first + 15));
  }
}

// The window: its frame along the top and the sill, and the mullions between the panes.
void window(KdCanvas& c) {
  for (int y = 0; y < SILL; ++y)
    for (int x = 0; x < KD_W; ++x)
      if (inWindow(x, y)) c.pixels[y * KD_W + x] = 0;
  for (int x = 0; x < KD_W; ++x) {
    const int top = windowTop(x);
    for (int k = 0; k < 3; ++k) shade(c, x, top + 1 + k, 2600 - k * 700, D_STEEL);
    for (int k = 0; k < 4; ++k) shade(c, x, SILL - 4 + k, 1200 + k * 700, D_STEEL);
  }
  for (int foot : MULLIONS)
    for (int y = windowTop(mullionAt(foot, 0)); y < SILL; ++y) {
      const int m = mullionAt(foot, y), half = 2 + (y - 14) * 2 / (SILL - 14);
      if (y <= windowTop(m)) continue;
      for (int x = m - half; x <= m + half; ++x) shade(c, x, y, 800 + (x - m + half) * 2600 / (2 * half + 1), D_STEEL);
    }
}

// The deck below the window: a railing, the floor and a console on either side.
void deck(KdCanvas& c) {
  kdTube(c, -10, 150, 330, 150, 3, D_STEEL);
  for (int x = 10; x < KD_W; x += 50) kdTube(c, x, 152, x, 175, 2, D_STEEL);
  for (int side : {0, 1}) {
    auto sx = [side](int x) { return side ? KD_W - 1 - x : x; };
    polygon(c, {sx(0), 160, sx(96), 166, sx(108), 200, sx(0), 200}, uint8_t(D_STEEL.first + 10));
    polygon(c, {sx(0), 152, sx(92), 158, sx(96), 166, sx(0), 160}, uint8_t(D_STEEL.first + 22));
    // Screens with lines of figures, and a warning lamp.
    for (int k = 0; k < 3; ++k) {
      const int x0 = 6 + k * 30, y0 = 172 + k * 2;
      for (int y = y0; y < y0 + 16; ++y)
        for (int x = x0; x < x0 + 24; ++x) {
          const bool figure = (y - y0) % 4 == 1 && (kdFractalNoise(x * 8, y, 8, 1, 256, 13 + k) > 1900);
          shade(c, sx(x), y, figure ? 3900 : 900 + (y - y0) * 60, D_SCREEN);
        }
    }
    kdFillEllipse(c, sx(86), 170, 2, 2, uint8_t(D_RED.first + 6));
    kdPut(c, sx(86), 169, uint8_t(D_RED.first + 7));
  }
}

// The commander, seen from behind at the railing, looking out; rim-lit by the starlight.
void commander(KdCanvas& c) {
  auto mask = std::make_unique<KdCanvas>();
  const uint8_t in = 1;
  kdFillEllipse(*mask, 139, 101, 5, 7, in);                                       // head
  kdFillEllipse(*mask, 139, 94, 6, 3, in);                                        // cap
  polygon(*mask, {131, 96, 147, 96, 148, 98, 130, 98}, in);                       // its brim
  kdFillRect(*mask, 136, 106, 143, 112, in);                                      // neck
  polygon(*mask, {128, 111, 150, 111, 158, 120, 160, 152, 164, 200, 114, 200, 118, 152, 120, 120},
          in);                                                                    // coat
  kdFillEllipse(*mask, 124, 118, 6, 5, in);                                       // shoulders
  kdFillEllipse(*mask, 154, 118, 6, 5, in);
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      if (!mask->pixels[y * KD_W + x]) continue;
      const bool rim = !mask->pixels[(y - 1) * KD_W + x] || !mask->pixels[y * KD_W + x + 1];
      // The arms hang close to the coat, the hands clasped behind the back above the belt.
      const bool fold = (y > 120 && y < 146 && (x == 123 || x == 155)) || (y == 150 && x > 118 && x < 160) ||
                        (y > 140 && y < 147 && x > 131 && x < 147);
      kdPut(c, x, y, uint8_t(D_STEEL.first + (rim ? 22 : fold ? 0 : 3)));
    }
}

// ---- The briefing screen -----------------------------------------------------------------

// Colours: 1 the font's shadow, 2 the text panel, 3..14 the screen's cyan rules, 15 the
// font's ink, 16..47 the console around the screen, 48..79 the planet, 80..95 its ice,
// 96..111 alien markers, 112..127 the route, 128..143 labels, 144..159 the map's grid,
// 160..175 the fleet's gold emblem.
inline constexpr uint8_t S_PANEL = 2;
inline constexpr KdRange S_RULE{3, 12};
inline constexpr KdRange S_BEZEL{16, 32};
inline constexpr KdRange S_PLANET{48, 32};
inline constexpr KdRange S_ICE{80, 16};
inline constexpr KdRange S_ALIEN{96, 16};
inline constexpr KdRange S_ROUTE{112, 16};
inline constexpr KdRange S_LABEL{128, 16};
inline constexpr KdRange S_GRID{144, 16};
inline constexpr KdRange S_GOLD{160, 16};

constexpr int PLANET_X = 206, PLANET_Y = 150, PLANET_R = 38;

void screenPalette(uint8_t* p) {
  kdSetColour(p, KD_A2_SHADOW, {1, 1, 3});
  kdSetColour(p, S_PANEL, {4, 9, 19});
  kdRamp(p, S_RULE.first, S_RULE.count, {6, 16, 26}, {30, 58, 63});
  kdSetColour(p, KD_A2_INK, {60, 63, 63});
  const KdRgb bezel[] = {{1, 1, 2}, {7, 8, 11}, {18, 20, 26}, {40, 43, 50}};
  kdKeyedRamp(p, S_BEZEL.first, S_BEZEL.count, bezel, 4);
  const KdRgb planet[] = {{1, 3, 6}, {4, 14, 22}, {14, 30, 30}, {34, 42, 26}, {56, 54, 40}};
  kdKeyedRamp(p, S_PLANET.first, S_PLANET.count, planet, 5);
  kdRamp(p, S_ICE.first, S_ICE.count, {20, 28, 38}, {63, 63, 63});
  kdRamp(p, S_ALIEN.first, S_ALIEN.count, {24, 2, 2}, {63, 30, 22});
  kdRamp(p, S_ROUTE.first, S_ROUTE.count, {2, 20, 6}, {36, 63, 36});
  kdRamp(p, S_LABEL.first, S_LABEL.count, {30, 18, 2}, {63, 54, 22});
  kdRamp(p, S_GRID.first, S_GRID.count, {2, 5, 12}, {10, 22, 38});
  kdRamp(p, S_GOLD.first, S_GOLD.count, {22, 14, 3}, {63, 58, 32});
}

// The console: brushed steel with a lit top edge.
void bezel(KdCanvas& c) {
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) shade(c, x, y, 1300 + (kdFractalNoise(x * 4, y, 64, 3, 256, 9) - 2048) / 5 - y * 3, S_BEZEL);
}

// The text panel, one plain colour, with its rules above, below and to the left.
void textPanel(KdCanvas& c) {
  kdFillRect(c, KD_BRIEFING_LEFT, KD_BRIEFING_TOP, KD_BRIEFING_RIGHT, KD_BRIEFING_BOTTOM, S_PANEL);
  for (int x = KD_BRIEFING_LEFT - 2; x < KD_W; ++x) {
    kdPut(c, x, KD_BRIEFING_TOP - 2, uint8_t(S_RULE.first + 11));
    kdPut(c, x, KD_BRIEFING_BOTTOM + 1, uint8_t(S_RULE.first + 11));
    kdPut(c, x, KD_BRIEFING_TOP - 1, uint8_t(S_RULE.first + 2));
    kdPut(c, x, KD_BRIEFING_BOTTOM, uint8_t(S_RULE.first + 2));
  }
  for (int y = KD_BRIEFING_TOP - 2; y <= KD_BRIEFING_BOTTOM + 1; ++y) {
    kdPut(c, KD_BRIEFING_LEFT - 2, y, uint8_t(S_RULE.first + 11));
    kdPut(c, KD_BRIEFING_LEFT - 1, y, uint8_t(S_RULE.first + 2));
  }
}

// The fleet's emblem: a gold ring with a four-pointed star and wings, over "FLEET HQ".
void emblem(KdCanvas& c) {
  const int cx = 31, cy = 38;
  for (int y = cy - 22; y <= cy + 22; ++y)
    for (int x = cx - 22; x <= cx + 22; ++x) {
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      if (d2 <= 20 * 20 && d2 >= 16 * 16) shade(c, x, y, 3400 - (y - cy + 20) * 50, S_GOLD);
      else if (d2 < 16 * 16) shade(c, x, y, 300, S_RULE);
    }
  for (int k = 0; k < 4; ++k) {
    const int dx = k == 0 ? 1 : k == 2 ? -1 : 0, dy = k == 1 ? 1 : k == 3 ? -1 : 0;
    polygon(c, {cx + dx * 14, cy + dy * 14, cx + dy * 3, cy - dx * 3, cx - dy * 3, cy + dx * 3}, uint8_t(S_GOLD.first + 14));
  }
  kdFillEllipse(c, cx, cy, 3, 3, uint8_t(S_GOLD.first + 15));
  for (int side : {-1, 1})
    polygon(c, {cx + side * 20, cy - 2, cx + side * 30, cy - 10, cx + side * 28, cy - 2, cx + side * 22, cy + 4},
            uint8_t(S_GOLD.first + 9));
  kdDrawTextCentred(c, "FLEET", cx, 66, 0, flat(S_LABEL.first + 14), 255, 0, KD_A2_SHADOW, 1);
  kdDrawTextCentred(c, "HQ", cx, 77, 0, flat(S_LABEL.first + 14), 255, 0, KD_A2_SHADOW, 1);
}

// The tactical map below the orders: Oriel with its northern ice and the Key beneath it, the
// Skarr pickets on their orbit, and the route that slips between them.
void tacticalMap(KdCanvas& c) {
  const int x0 = 8, y0 = 100, x1 = 312, y1 = 194;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const bool line = (x - x0) % 16 == 0 || (y - y0) % 16 == 0;
      shade(c, x, y, line ? 2600 : 700 + (y - y0) * 6, S_GRID);
    }
  kdFrameRect(c, x0 - 1, y0 - 1, x1 + 1, y1 + 1, 1, uint8_t(S_RULE.first + 8));
  // The pickets' orbit, dotted, and the pickets on it.
  for (int a = 0; a < 4096; a += 24) {
    const int ox = PLANET_X + 68 * kdCos(a) / 16384, oy = PLANET_Y + 26 * kdSin(a) / 16384;
    if (oy > y0 && oy < y1) kdPut(c, ox, oy, uint8_t(S_ALIEN.first + 6));
  }
  kdBall(c, PLANET_X, PLANET_Y, PLANET_R, PLANET_R, S_PLANET);
  // The ice cap on the northern part of the globe, lit like the rest.
  for (int y = PLANET_Y - PLANET_R; y < PLANET_Y - PLANET_R / 2; ++y)
    for (int x = PLANET_X - PLANET_R; x <= PLANET_X + PLANET_R; ++x) {
      if (!kdInEllipse(x, y, PLANET_X, PLANET_Y, PLANET_R, PLANET_R)) continue;
      const int edge = PLANET_Y - PLANET_R / 2 - y + (kdSin(x * 300) / 4000);
      if (edge > 0) shade(c, x, y, 1800 + edge * 80 - (x - PLANET_X) * 30, S_ICE);
    }
  for (int a : {300, 1100, 1900, 2900, 3500}) {
    const int px = PLANET_X + 68 * kdCos(a) / 16384, py = PLANET_Y + 26 * kdSin(a) / 16384;
    polygon(c, {px, py - 4, px + 4, py + 3, px - 4, py + 3}, uint8_t(S_ALIEN.first + 15));
  }
  // The route: in from the lower left, over the pickets' orbit and down to the Key.
  const int keyX = PLANET_X - 8, keyY = PLANET_Y - PLANET_R + 8;
  int px = 20, py = 186;
  for (int t = 1; t <= 64; ++t) {
    // A quadratic curve through a point high above the orbit.
    const int cx = 120, cy = 96;
    const int x = ((64 - t) * (64 - t) * 20 + 2 * t * (64 - t) * cx + t * t * keyX) / 4096;
    const int y = ((64 - t) * (64 - t) * 186 + 2 * t * (64 - t) * cy + t * t * keyY) / 4096;
    if (t % 4 < 3) kdStroke(c, px, py, x, y, 1, uint8_t(S_ROUTE.first + 13));
    px = x, py = y;
  }
  // The Key's mark: a ring and a cross over the ice.
  for (int a = 0; a < 4096; a += 64) kdPut(c, keyX + 6 * kdCos(a) / 16384, keyY + 6 * kdSin(a) / 16384, uint8_t(S_LABEL.first + 15));
  kdStroke(c, keyX - 3, keyY, keyX + 3, keyY, 1, uint8_t(S_LABEL.first + 15));
  kdStroke(c, keyX, keyY - 3, keyX, keyY + 3, 1, uint8_t(S_LABEL.first + 15));
  kdDrawText(c, "ORIEL", PLANET_X + PLANET_R + 18, PLANET_Y + 16, 0, flat(S_ICE.first + 14), 255, 0, KD_A2_SHADOW, 1);
  kdDrawText(c, "KEY", keyX - 30, keyY - 12, 0, flat(S_LABEL.first + 15), 255, 0, KD_A2_SHADOW, 1);
  kdDrawText(c, "SKARR PICKETS", PLANET_X + 10, y0 + 5, 0, flat(S_ALIEN.first + 14), 255, 0, KD_A2_SHADOW, 1);
  kdDrawText(c, "ROUTE", 24, y1 - 24, 0, flat(S_ROUTE.first + 14), 255, 0, KD_A2_SHADOW, 1);
}

}  // namespace

KdCanvas kdHqDeck() {
  auto c = std::make_unique<KdCanvas>();
  deckPalette(c->palette);
  walls(*c);
  window(*c);
  deck(*c);
  commander(*c);
  return *c;
}

KdCanvas kdHqBriefingScreen() {
  auto c = std::make_unique<KdCanvas>();
  screenPalette(c->palette);
  bezel(*c);
  textPanel(*c);
  emblem(*c);
  tacticalMap(*c);
  return *c;
}
