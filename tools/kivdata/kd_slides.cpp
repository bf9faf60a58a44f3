// The slide pictures, the posing figure and the black hole's texture.
#include <algorithm>

#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_pictures.h"
#include "tools/kivdata/kd_random.h"

namespace {

// The hole's texture is shown through the palette of "WTF.PIC", so both are made together:
// entries 1..31 are the tunnel's ramp, 32 and 33 the dots the effect paints into it.
inline constexpr KdRange HOLE_RAMP{1, 31};
inline constexpr uint8_t HOLE_DOT = 32, HOLE_DOT2 = 33;

void wtfPalette(uint8_t* p) {
  kdRamp(p, 1, 16, {2, 0, 8}, {30, 6, 40});
  kdRamp(p, 17, 15, {32, 8, 40}, {63, 50, 60});
  kdSetColour(p, HOLE_DOT, {63, 63, 40});
  kdSetColour(p, HOLE_DOT2, {20, 63, 63});
  kdRamp(p, 64, 64, {4, 6, 12}, {50, 56, 63});     // the frame's steel
  kdRamp(p, 128, 32, {63, 63, 50}, {63, 36, 0});   // lettering
  kdRamp(p, 160, 32, {63, 36, 0}, {30, 4, 0});
  kdSetColour(p, KD_OUTLINE, {6, 1, 2});
  kdSetColour(p, KD_DROP, {2, 1, 4});
  kdSetColour(p, KD_WHITE, {63, 63, 63});
}

// A slide with a round window in the middle: everything outside the window is the frame
// (never index 0, so it covers the texture), inside is index 0, where the hole shows.
KdCanvas wtf() {
  KdCanvas c;
  wtfPalette(c.palette);
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      const int v = 1400 + kdSin(x * 20) / 12 + kdSin(y * 26 + x * 8) / 14 + (y < 100 ? 0 : -300);
      c.pixels[y * KD_W + x] = uint8_t(64 + kdDither(v, 40, x, y));
    }
  // Rivets along the border.
  for (int x = 8; x < KD_W; x += 24) kdBall(c, x, 6, 3, 3, KD_SOLID), kdBall(c, x, 193, 3, 3, KD_SOLID);
  // The window's rim: a lit torus, then the hole.
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      const int dx = x - 160, dy = y - 104;
      const int r = int(kdIsqrt(uint64_t(dx * dx * 9 / 16 + dy * dy)));  // wider than high
      if (r < 62) c.pixels[y * KD_W + x] = 0;
      else if (r < 70) {
        const int a = kdAtan2(-dy, dx);
        const int v = 2000 + kdCos(a - 512) * (r < 66 ? -1 : 1) / 10;
        c.pixels[y * KD_W + x] = uint8_t(64 + kdDither(v, 64, x, y));
      }
    }
  kdDrawTextCentred(c, "WHAT NOW?", 160, 2, 2, kdMetalShader({128, 64}), KD_OUTLINE, 2, KD_DROP, 2);
  kdDrawTextCentred(c, "hold on to something", 160, 176, 1,
                    [](int x, int y, int, int) { return 128 + kdDither(600 + x * 6, 32, x, y); },
                    KD_OUTLINE, 1, 255, 0);
  return c;
}

// The tunnel's wall: bricks that run round the hole, each with a bevelled face and its own
// tone, darker mortar between them, and a bright seam every few rows.
std::vector<uint8_t> holeFile() {
  std::vector<uint8_t> out(768 + 65536, 0);
  wtfPalette(out.data());
  KdRandom r = kdRandomSeed(77);
  int tone[16][8];
  for (auto& row : tone)
    for (int& t : row) t = kdBelow(r, 900);
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) {
      const int row = v / 16, bu = (u + (row & 1) * 16) & 255, col = bu / 32;
      const int iu = bu % 32, iv = v % 16;
      int value;
      if (iu < 2 || iv < 2) {
        value = 250;  // mortar
      } else {
        const int edge = std::min({iu - 2, 31 - iu, iv - 2, 15 - iv});
        value = 1600 + tone[row][col] + (edge < 2 ? (iv < 5 || iu < 5 ? 900 : -500) : 0);
      }
      if (row % 4 == 3 && iv == 8) value = 4095;
      out[768 + v * 256 + u] = uint8_t(HOLE_RAMP.first + kdDither(value, HOLE_RAMP.count, u, v));
    }
  return out;
}

void cardPalette(uint8_t* p, KdRgb deep, KdRgb mid, KdRgb letterTop, KdRgb letterFoot) {
  kdRamp(p, 1, 32, {0, 0, 0}, deep);
  kdRamp(p, 33, 31, deep, mid);
  kdRamp(p, 64, 64, {6, 4, 4}, {60, 56, 50});
  kdRamp(p, 128, 24, {63, 63, 63}, letterTop);
  kdRamp(p, 152, 40, letterTop, letterFoot);
  kdRamp(p, 192, 32, {20, 4, 0}, {63, 54, 20});
  kdSetColour(p, KD_OUTLINE, {2, 1, 1});
  kdSetColour(p, KD_DROP, {1, 0, 1});
  kdSetColour(p, KD_WHITE, {63, 63, 63});
}

KdCanvas know() {
  KdCanvas c;
  cardPalette(c.palette, {4, 10, 24}, {20, 40, 56}, {50, 60, 63}, {8, 20, 50});
  // A spotlight falling on a floor.
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      const int beam = std::abs(x - 160) * 64 - y * 40;
      int v = beam < 0 ? 2600 - std::abs(x - 160) * 10 : 900 - y * 2;
      if (y > 160) v = 1500 - std::abs(x - 160) * 8 - (y - 160) * 10;
      c.pixels[y * KD_W + x] = uint8_t(1 + kdDither(v, 63, x, y));
    }
  kdDrawTextCentred(c, "NOW YOU", 160, 34, 2, kdMetalShader({128, 64}), KD_OUTLINE, 2, KD_DROP, 3);
  kdDrawTextCentred(c, "KNOW", 160, 78, 3, kdMetalShader({128, 64}), KD_OUTLINE, 2, KD_DROP, 4);
  kdDrawTextCentred(c, "who made the noise", 160, 182, 0, [](int, int, int, int) { return 130; }, 255,
                    0, KD_DROP, 1);
  return c;
}

// An advertisement for an invented drink: a bottle in the light, the brand and a slogan.
KdCanvas advert() {
  KdCanvas c;
  cardPalette(c.palette, {24, 10, 2}, {56, 34, 8}, {63, 58, 30}, {40, 16, 2});
  kdGradient(c, 0, 0, KD_W, KD_H, {1, 63}, 3600, 600);
  // Sun rays behind the bottle.
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      const int a = kdAtan2(120 - y, x - 230);
      if (((a + 64) / 128) % 2 == 0) {
        uint8_t& p = c.pixels[y * KD_W + x];
        p = uint8_t(std::min(63, p + 6));
      }
    }
  // The bottle: body, shoulder, neck, cap, and its label.
  kdTube(c, 230, 120, 230, 178, 26, {64, 64});
  kdBall(c, 230, 106, 26, 22, {64, 64});
  kdTube(c, 230, 50, 230, 100, 9, {64, 64});
  kdTube(c, 230, 44, 230, 48, 11, {192, 32});
  kdFillRect(c, 206, 120, 255, 158, 226);
  kdSetColour(c.palette, 226, {60, 54, 40});
  kdFrameRect(c, 208, 122, 253, 156, 1, 160);
  kdDrawTextCentred(c, "LL", 230, 130, 1, [](int, int, int, int) { return 170; }, 255, 0, 255, 0);
  kdDrawText(c, "LANTERN", 14, 20, 2, kdMetalShader({128, 64}), KD_OUTLINE, 2, KD_DROP, 3);
  kdDrawText(c, "LAGER", 14, 62, 2, kdMetalShader({128, 64}), KD_OUTLINE, 2, KD_DROP, 3);
  kdDrawText(c, "brewed for", 16, 120, 1, [](int, int, int, int) { return 135; }, KD_OUTLINE, 1, 255, 0);
  kdDrawText(c, "long nights", 16, 142, 1, [](int, int, int, int) { return 135; }, KD_OUTLINE, 1, 255, 0);
  kdDrawText(c, "ask for it by its glow", 16, 182, 0, [](int, int, int, int) { return 128; }, 255, 0,
             KD_DROP, 1);
  return c;
}

// A figure striking a pose: round-tube limbs, a ball head, on a stage with a spotlight.
KdCanvas pose() {
  KdCanvas c;
  cardPalette(c.palette, {20, 2, 18}, {50, 20, 40}, {63, 60, 63}, {40, 10, 50});
  kdRamp(c.palette, 64, 64, {8, 2, 2}, {63, 50, 40});  // warm skin-like solids
  kdRamp(c.palette, 192, 32, {2, 4, 18}, {30, 44, 63});  // a blue suit
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      const int d = kdIsqrt(uint64_t((x - 150) * (x - 150) + (y - 90) * (y - 90) * 2));
      c.pixels[y * KD_W + x] = uint8_t(1 + kdDither(3400 - d * 22, 63, x, y));
    }
  kdFillEllipse(c, 150, 184, 80, 10, 20);  // the stage's light pool
  const KdRange suit{192, 32}, skin{64, 64};
  // Legs apart, one knee bent; hips at (150,120).
  kdTube(c, 142, 122, 122, 152, 9, suit), kdTube(c, 122, 152, 116, 182, 8, suit);
  kdTube(c, 158, 122, 178, 150, 9, suit), kdTube(c, 178, 150, 196, 180, 8, suit);
  kdTube(c, 150, 72, 150, 122, 17, suit);  // body
  // One arm up with the hand open, the other on the hip.
  kdTube(c, 162, 78, 188, 56, 7, suit), kdTube(c, 188, 56, 200, 28, 6, skin);
  kdBall(c, 202, 22, 7, 7, skin);
  kdTube(c, 138, 80, 116, 102, 7, suit), kdTube(c, 116, 102, 138, 118, 6, skin);
  kdTube(c, 150, 56, 150, 66, 6, skin);  // neck
  kdBall(c, 150, 44, 15, 17, skin);      // head
  kdTube(c, 112, 184, 124, 184, 5, {33, 20}), kdTube(c, 192, 184, 204, 184, 5, {33, 20});
  kdDrawText(c, "STRIKE", 12, 30, 1, kdMetalShader({128, 64}), KD_OUTLINE, 1, KD_DROP, 2);
  kdDrawText(c, "A POSE", 12, 54, 1, kdMetalShader({128, 64}), KD_OUTLINE, 1, KD_DROP, 2);
  return c;
}

}  // namespace

void kdSlidePictures(std::vector<KdFile>& out) {
  out.push_back({"WTF.PIC", kdPictureBytes(wtf())});
  out.push_back({"hole.raw", holeFile()});
  out.push_back({"KNOW.PIC", kdPictureBytes(know())});
  out.push_back({"KOFFADV.PIC", kdPictureBytes(advert())});
  out.push_back({"POSE1.PIC", kdPictureBytes(pose())});
}
