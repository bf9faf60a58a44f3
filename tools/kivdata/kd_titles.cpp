// Title screen, group logos and the presents card.
#include <algorithm>

#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_pictures.h"
#include "tools/kivdata/kd_random.h"

KdShader kdMetalShader(KdRange range) {
  return [range](int x, int y, int top, int height) {
    // Bright top rim, dark band just above the middle, rising again to the foot: chrome.
    const int t = (y - top) * 4096 / std::max(height, 1);
    int v = t < 400 ? 4095 - t * 4 : t < 1900 ? 2500 - (t - 400) * 5 / 3 : 0 + (t - 1900) * 17 / 10;
    v = std::clamp(v, 0, 4095);
    return range.first + kdDither(v, range.count, x, y);
  };
}

void kdWaves(KdCanvas& c, KdRange range, int seed, int bright) {
  KdRandom r = kdRandomSeed(uint64_t(seed));
  const int p1 = kdBelow(r, 4096), p2 = kdBelow(r, 4096), p3 = kdBelow(r, 4096);
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      const int w = kdSin(x * 9 + p1 + kdSin(y * 11 + p2) / 40) + kdSin(y * 13 + x * 4 + p3) +
                    kdSin((x - y) * 6 + p2);
      // w in about -49152..49152; fold into a soft band, darker toward the bottom.
      int v = (w + 49152) * bright / 98304 - y * 6;
      c.pixels[y * KD_W + x] = uint8_t(range.first + kdDither(v, range.count, x, y));
    }
}

void kdStars(KdCanvas& c, int count, KdRange range, int seed) {
  KdRandom r = kdRandomSeed(uint64_t(seed));
  for (int i = 0; i < count; ++i) {
    const int x = kdBelow(r, KD_W), y = kdBelow(r, KD_H), b = kdBelow(r, range.count);
    kdPut(c, x, y, uint8_t(range.first + b));
    if (b > range.count * 3 / 4) {  // the brightest get a small cross
      const uint8_t dim = uint8_t(range.first + b / 2);
      kdPut(c, x - 1, y, dim), kdPut(c, x + 1, y, dim), kdPut(c, x, y - 1, dim), kdPut(c, x, y + 1, dim);
    }
  }
}

namespace {

void titlePalette(KdCanvas& c) {
  kdRamp(c.palette, 1, 63, {0, 0, 3}, {14, 6, 24});
  kdRamp(c.palette, 64, 32, {6, 2, 14}, {40, 30, 63});
  kdRamp(c.palette, 96, 32, {40, 30, 63}, {63, 63, 63});
  kdRamp(c.palette, 128, 24, {63, 63, 63}, {40, 44, 63});
  kdRamp(c.palette, 152, 40, {14, 10, 40}, {63, 50, 30});
  kdRamp(c.palette, 192, 32, {10, 0, 6}, {63, 20, 30});
  kdSetColour(c.palette, KD_OUTLINE, {3, 1, 8});
  kdSetColour(c.palette, KD_DROP, {1, 0, 2});
  kdSetColour(c.palette, 226, {63, 16, 16});
  kdSetColour(c.palette, 227, {63, 48, 0});
  kdSetColour(c.palette, 228, {50, 63, 10});
  kdSetColour(c.palette, 229, {10, 60, 40});
  kdSetColour(c.palette, 230, {10, 36, 63});
  kdSetColour(c.palette, 231, {40, 16, 63});
  kdSetColour(c.palette, KD_WHITE, {63, 63, 63});
}

// The title's fan: from rows [128, 140) at column 172 to rows [108, 202) at the right edge.
void fan(KdCanvas& c) {
  constexpr int x0 = 172, x1 = 320, top0 = 128, top1 = 108, foot0 = 140, foot1 = 202;
  for (int x = x0; x < x1; ++x) {
    // Top and foot of the fan at this column, in 1/(2 (x1 - x0)) of a pixel.
    const int top = 2 * (top0 * (x1 - x0) + (top1 - top0) * (x - x0));
    const int foot = 2 * (foot0 * (x1 - x0) + (foot1 - foot0) * (x - x0));
    for (int y = 0; y < KD_H; ++y) {
      const int centre = (2 * y + 1) * (x1 - x0);
      if (centre < top || centre >= foot) continue;
      kdPut(c, x, y, uint8_t(KD_FAN_FIRST + KD_FAN_BANDS * (centre - top) / (foot - top)));
    }
  }
}

// Title: a prism on a night sky splitting one white beam into a fan of colours, the title
// above in chrome letters.
KdCanvas title() {
  KdCanvas c;
  titlePalette(c);
  kdWaves(c, KD_BACK, 11, 2600);
  kdStars(c, 140, {96, 32}, 12);
  // The beam comes in from the left and runs on under the prism, which is drawn over its end,
  // so that it meets the prism's face wherever the outline falls.
  kdStroke(c, 0, 150, KD_BEAM_END_X, KD_BEAM_END_Y, 3, KD_WHITE);
  // The fan of six colours leaves the prism to the right: one wedge from a narrow start inside
  // the prism to the right edge, each pixel given to the band its centre falls in, so that
  // the bands meet edge to edge with nothing between them.
  fan(c);
  // The prism: a triangle of glass with a lit face.
  const int prism[6] = {160, 88, 204, 168, 116, 168};
  kdFillPolygon(c, prism, 3, 70);
  const int lit[6] = {160, 96, 196, 163, 160, 163};
  kdFillPolygon(c, lit, 3, 110);
  kdStroke(c, 160, 88, 204, 168, 2, 127);
  kdStroke(c, 160, 88, 116, 168, 2, 127);
  kdStroke(c, 116, 168, 204, 168, 2, 90);
  kdDrawTextCentred(c, KD_TITLE, 160, 14, 2, kdMetalShader({128, 64}), KD_OUTLINE, 2, KD_DROP, 3);
  kdDrawTextCentred(c, "act one", 160, 56, 1, [](int, int, int, int) { return 120; }, KD_OUTLINE, 1,
                    255, 0);
  kdDrawTextCentred(c, "a moonwire production  -  1996", 160, 184, 0,
                    [](int, int, int, int) { return 100; }, 255, 0, KD_DROP, 1);
  return c;
}

// The group logo: a crescent moon strung on a wire, the name in chrome across it.
void logoInto(KdCanvas& c, int cy, bool backdrop) {
  titlePalette(c);
  if (backdrop) kdWaves(c, KD_BACK, 21, 2000);
  kdBall(c, 160, cy, 56, 56, {64, 64});
  // Bite the crescent out with the backdrop's colour (or black).
  for (int y = cy - 60; y <= cy + 60; ++y)
    for (int x = 110; x <= 240; ++x)
      if (kdInEllipse(x, y, 184, cy - 14, 50, 50) && kdInEllipse(x, y, 160, cy, 57, 57))
        kdPut(c, x, y, backdrop ? uint8_t(KD_BACK.first + kdDither(900, KD_BACK.count, x, y)) : 0);
  // The wire: a sagging line across the screen with beads.
  for (int x = 0; x < KD_W; ++x) {
    const int sag = (x - 160) * (x - 160) / 640;
    kdPut(c, x, cy + 40 - sag, 127);
    kdPut(c, x, cy + 41 - sag, 90);
  }
  for (int i = 0; i < 7; ++i) {
    const int x = 28 + i * 44, y = cy + 40 - (x - 160) * (x - 160) / 640;
    kdBall(c, x, y, 4, 4, {192, 32});
  }
  kdDrawTextCentred(c, KD_GROUP, 160, cy - 16, 2, kdMetalShader({128, 64}), KD_OUTLINE, 2, KD_DROP, 3);
}

KdCanvas logo() {
  KdCanvas c;
  logoInto(c, 96, true);
  kdDrawTextCentred(c, "demo division", 160, 172, 0, [](int, int, int, int) { return 120; }, 255, 0,
                    KD_DROP, 1);
  return c;
}

// The logo for the tile effect: on black, nothing in the last row.
KdCanvas logoOnBlack() {
  KdCanvas c;
  logoInto(c, 100, false);
  return c;
}

KdCanvas presents() {
  KdCanvas c;
  titlePalette(c);
  for (int y = 0; y < KD_H; ++y)  // a dark vignette: brightest in the middle band
    for (int x = 0; x < KD_W; ++x) {
      const int d = std::abs(y - 100) * 40 + std::abs(x - 160) * 6;
      c.pixels[y * KD_W + x] = uint8_t(1 + kdDither(2200 - d, 40, x, y));
    }
  kdFillRect(c, 40, 99, 280, 100, 100);
  kdDrawTextCentred(c, "moonwire", 160, 62, 1, kdMetalShader({128, 64}), KD_OUTLINE, 1, KD_DROP, 2);
  kdDrawTextCentred(c, "presents", 160, 110, 1, [](int x, int y, int, int) {
    return 152 + kdDither(1500 + (x - 100) * 20, 40, x, y);
  }, KD_OUTLINE, 1, KD_DROP, 2);
  return c;
}

}  // namespace

void kdTitlePictures(std::vector<KdFile>& out) {
  out.push_back({"KIV1/KIV1.pic", kdPictureBytes(title())});
  out.push_back({"KIV1/qzlogo.pic", kdPictureBytes(logo())});
  out.push_back({"KIV1/presents.pic", kdPictureBytes(presents())});
  KdCanvas two = logoOnBlack();
  std::fill(two.pixels + 199 * KD_W, two.pixels + 200 * KD_W, 0);
  out.push_back({"qzlog2.pic", kdPictureBytes(two)});
}
