// The portrait, the member list's pictures and the drink's label.
#include <algorithm>

#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_palette.h"
#include "tools/kivdata/kd_pictures.h"
#include "tools/kivdata/kd_random.h"

namespace {

// Hair in the portrait's hair ramp (128..191): a crown round the head, straight falls to
// the shoulders on both sides, and a fringe cut in shallow points over the forehead (`fringe`
// draws only that, over the face). The shape is mirror-symmetric about the face's middle.
// Strands run out from a parting above the crown, so the stripes follow the hair's flow; a
// sheen crosses the crown, lighter on the upper left where the light comes from, and the
// hair darkens towards its outline.
constexpr int HAIR_X = 160, PART_Y = 2;

bool inHair(int x, int y) {
  const int dx = x - HAIR_X < 0 ? HAIR_X - x : x - HAIR_X;
  if (y <= 92) return kdInEllipse(x, y, HAIR_X, 92, 78, 76);
  // The falls narrow a little towards their tips, which are cut in soft points.
  const int half = 78 - (y - 92) / 12;
  const int tip = 196 - 6 * (kdSin(dx * 160) < 0 ? -kdSin(dx * 160) : kdSin(dx * 160)) / 16384;
  return dx <= half && y < tip;
}

bool inFringe(int x, int y) {
  if (!kdInEllipse(x, y, HAIR_X, 100, 52, 64) || !inHair(x, y)) return false;
  const int dx = x - HAIR_X < 0 ? HAIR_X - x : x - HAIR_X;
  // Locks every 16 pixels ending in soft points, a little longer towards the temples.
  const int phase = (x + 1024 - HAIR_X + 8) % 16, s = kdSin(phase * 128);
  return y < 64 + dx / 8 + 8 * s / 16384;
}

void hair(KdCanvas& c, bool fringe) {
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      if (!(fringe ? inFringe(x, y) : inHair(x, y))) continue;
      const int dx = x - HAIR_X, dy = y - PART_Y;
      const int angle = kdAtan2(dy, dx);  // the strand through this pixel
      const int r = int(kdIsqrt(uint64_t(dx * dx + dy * dy)));
      int v = 1900;
      v += kdSin(angle * 37 + r * 9) / 40 + kdSin(angle * 91) / 70;  // strands, fine and broad
      const int ring = 64 - (r - 60 < 0 ? 60 - r : r - 60) * 64 / 20;  // the sheen across the crown
      if (ring > 0 && y < 96) v += ring * (dx < 0 ? 14 : 7);
      const int edge = (dx < 0 ? -dx : dx) * 100 / 78;
      v -= edge * edge / 12;
      if (fringe) v += (y - 40) * 8;  // the fringe catches light towards its points
      c.pixels[y * KD_W + x] = uint8_t(128 + kdDither(v, 60, x, y));
    }
  if (fringe) return;
  // A dark outline where the hair meets the sky.
  for (int y = 1; y < KD_H - 1; ++y)
    for (int x = 1; x < KD_W - 1; ++x)
      if (inHair(x, y) && !(inHair(x - 1, y) && inHair(x + 1, y) && inHair(x, y - 1) && inHair(x, y + 1)))
        c.pixels[y * KD_W + x] = 128;
}

// A portrait in flat poster colours: sky, hair, face, eyes, a scarf. Full screen, with no
// black, because the tile effect leaves uncovered pixels as they were.
KdCanvas portrait() {
  KdCanvas c;
  uint8_t* p = c.palette;
  kdRamp(p, 1, 63, {8, 30, 50}, {60, 40, 50});     // dusk sky
  kdRamp(p, 64, 64, {20, 8, 4}, {63, 52, 42});     // skin
  kdRamp(p, 128, 64, {2, 1, 6}, {30, 14, 36});     // hair
  kdRamp(p, 192, 32, {20, 0, 8}, {63, 20, 30});    // scarf
  kdSetColour(p, 224, {4, 2, 6});
  kdSetColour(p, 225, {63, 63, 63});
  kdSetColour(p, 226, {10, 30, 40});
  kdSetColour(p, 227, {50, 14, 20});
  kdSetColour(p, KD_WHITE, {63, 63, 63});  // the wipe before the picture appears
  kdGradient(c, 0, 0, KD_W, KD_H, KD_BACK, 400, 3800);
  kdStars(c, 0, KD_BACK, 0);
  const KdRange skin{64, 64};
  hair(c, false);                           // the crown and the falls behind the face
  kdTube(c, 160, 150, 160, 210, 22, skin);  // neck
  kdBall(c, 160, 100, 52, 64, skin);        // face
  hair(c, true);                            // the fringe over the forehead
  // Eyes: white, iris, pupil, a light spot; brows; mouth.
  for (int s = -1; s <= 1; s += 2) {
    const int ex = 160 + s * 22;
    kdFillEllipse(c, ex, 100, 13, 8, 225);
    kdFillEllipse(c, ex + 2, 100, 7, 8, 226);
    kdFillEllipse(c, ex + 2, 100, 3, 4, 224);
    kdPut(c, ex + 4, 97, 225), kdPut(c, ex + 5, 97, 225);
    kdStroke(c, ex - 12, 84, ex + 12, 82 - s * 0, 3, 150);
  }
  kdStroke(c, 150, 136, 170, 136, 3, 227);
  kdStroke(c, 158, 106, 156, 122, 2, 100);
  // The scarf across the bottom.
  for (int y = 176; y < KD_H; ++y)
    for (int x = 60; x < 260; ++x) {
      const int v = 1800 + kdSin(x * 40 + y * 30) / 8 + (y - 176) * 40;
      c.pixels[y * KD_W + x] = uint8_t(192 + kdDither(v, 32, x, y));
    }
  return c;
}

// A member-list picture: four quarters, each a tinted panel with a motif in its lower part.
// The name band (rows 46..62 of a quarter) is kept calm and dark so the white 8x8 text with
// its black shadow reads well; colour 255 is white for the frames and the text.
KdCanvas members(int group) {
  KdCanvas c;
  uint8_t* p = c.palette;
  static const KdRgb tints[3][4] = {
      {{40, 10, 20}, {10, 20, 44}, {14, 36, 18}, {44, 30, 6}},
      {{30, 10, 44}, {6, 36, 40}, {44, 14, 6}, {24, 30, 40}},
      {{10, 30, 44}, {44, 10, 30}, {36, 36, 8}, {20, 40, 30}}};
  for (int q = 0; q < 4; ++q) kdRamp(p, 1 + q * 48, 48, {1, 1, 2}, tints[group][q]);
  kdSetColour(p, 0, {0, 0, 0});
  kdSetColour(p, 250, {4, 4, 6});
  kdSetColour(p, KD_WHITE, {63, 63, 63});
  KdRandom r = kdRandomSeed(uint64_t(300 + group));
  for (int q = 0; q < 4; ++q) {
    const int x0 = (q % 2) * 160, y0 = (q / 2) * 100;
    const KdRange ramp{1 + q * 48, 48};
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 160; ++x) {
        int v = 1200 + y * 16 + kdSin(x * 30 + y * 12 + q * 700) / 20;
        if (y >= 44 && y <= 64) v = 500;  // the name band
        c.pixels[(y0 + y) * KD_W + x0 + x] = uint8_t(ramp.first + kdDither(v, ramp.count, x, y));
      }
    // The motif: a cluster of shaded balls, different in every quarter.
    for (int i = 0; i < 5; ++i)
      kdBall(c, x0 + 14 + kdBelow(r, 132), y0 + 72 + kdBelow(r, 16), 4 + kdBelow(r, 7),
             4 + kdBelow(r, 7), ramp);
    kdFillRect(c, x0 + 2, y0 + 44, x0 + 158, y0 + 45, 250);
    kdFillRect(c, x0 + 2, y0 + 64, x0 + 158, y0 + 65, 250);
  }
  static const char* const titles[3] = {"the crew  1/3", "the crew  2/3", "the crew  3/3"};
  kdDrawText(c, titles[group], 6, 8, 1, [](int, int, int, int) { return KD_WHITE; }, 0, 1, 255, 0);
  return c;
}

// The drink's label, drawn for the ramp palette it is shown with: entry 8r + j is shade j
// of ramp r. Its own palette is the same ramp palette, so the file previews true.
KdCanvas label() {
  KdCanvas c;
  kdRampPalette(c.palette);
  auto ramp = [](int r) { return KdRange{8 * r, 8}; };
  kdGradient(c, 0, 0, KD_W, KD_H, ramp(2), 4095, 0);       // blue night backdrop
  kdBall(c, 160, 100, 120, 84, ramp(10));                 // the gold oval
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) {
      const bool in = kdInEllipse(x, y, 160, 100, 120, 84), inner = kdInEllipse(x, y, 160, 100, 112, 76);
      if (in && !inner) c.pixels[y * KD_W + x] = uint8_t(8 * 13 + kdDither(2600, 8, x, y));
    }
  kdFillRect(c, 60, 86, 260, 118, uint8_t(8 * 13 + 2));  // the red band
  kdDrawTextCentred(c, "LANTERN", 160, 36, 1, [](int x, int y, int, int) { return 8 * 31 + kdDither(3000, 8, x, y); },
                    uint8_t(8 * 20), 1, 255, 0);
  kdDrawTextCentred(c, "LAGER", 160, 92, 1, [](int, int, int, int) { return 8 * 25 + 7; }, uint8_t(8 * 20), 1,
                    255, 0);
  kdDrawTextCentred(c, "brewed by moonlight", 160, 138, 0, [](int, int, int, int) { return 8 * 20; }, 255, 0,
                    255, 0);
  return c;
}

}  // namespace

void kdGalleryPictures(std::vector<KdFile>& out) {
  out.push_back({"girl.pic", kdPictureBytes(portrait())});
  out.push_back({"4.pic", kdPictureBytes(members(0))});
  out.push_back({"42.pic", kdPictureBytes(members(1))});
  out.push_back({"43.pic", kdPictureBytes(members(2))});
  out.push_back({"KOFFLAB.PIC", kdPictureBytes(label())});
}
