// Act two's palettes: one layout, two lights, plus the spare palettes of the engine's list.
#include "tools/kivdata/kd_a2palettes.h"

#include <cstring>
#include <utility>

#include "act_two/fade64.h"
#include "tools/kivdata/kd_canvas.h"
#include "tools/kivdata/kd_palette.h"

namespace {

// A key of a ramp: a palette index and its colour.
struct Key {
  int index;
  KdRgb colour;
};

// Runs the palette through the keys, linearly between each pair (keys in rising index order).
void keyed(uint8_t* p, const Key* keys, int n) {
  for (int k = 0; k + 1 < n; ++k)
    kdRamp(p, keys[k].index, keys[k + 1].index - keys[k].index + 1, keys[k].colour, keys[k + 1].colour);
}

// Everything but the lighting ramp. Each key is no brighter in any component than the one
// before it (lighting) or after it (textures), so every ramp is monotone in brightness.
void commonLayout(uint8_t* p) {
  kdSetColour(p, 0, {0, 0, 0});
  kdRamp(p, KD_A2_SHADOW, 15, {3, 3, 8}, {63, 63, 60});  // 1 shadow .. 15 ink
  kdRamp(p, KD_A2_STARS.first, KD_A2_STARS.count, {32, 34, 42}, {63, 63, 63});
  const Key metal[] = {{192, {5, 6, 8}}, {198, {28, 30, 34}}, {203, {60, 62, 63}}};
  keyed(p, metal, 3);
  const Key green[] = {{204, {0, 6, 2}}, {209, {8, 30, 10}}, {215, {44, 63, 36}}};
  keyed(p, green, 3);
  const Key blue[] = {{216, {0, 2, 10}}, {221, {4, 18, 40}}, {227, {44, 58, 63}}};
  keyed(p, blue, 3);
  kdRamp(p, KD_A2_CLOUD.first, KD_A2_CLOUD.count, {26, 28, 32}, {63, 63, 63});
  const Key fire[] = {{236, {12, 0, 0}}, {241, {40, 4, 0}}, {246, {60, 28, 0}}, {250, {63, 52, 12}},
                      {253, {63, 63, 48}}};
  keyed(p, fire, 5);
  kdSetColour(p, 254, {41, 58, 63});
  kdSetColour(p, KD_A2_LASER, {63, 30, 20});
}

}  // namespace

std::vector<uint8_t> kdSpacePalette() {
  std::vector<uint8_t> p(768, 0);
  commonLayout(p.data());
  // Steel lit white-hot where a face looks at the viewer, deep navy at the silhouette.
  const Key light[] = {{16, {63, 63, 63}}, {24, {56, 59, 63}}, {40, {40, 46, 56}}, {60, {25, 31, 44}},
                       {86, {12, 16, 28}}, {113, {3, 4, 10}},  {127, {1, 1, 4}}};
  keyed(p.data(), light, 7);
  return p;
}

std::vector<uint8_t> kdActTwoPointerPalette() {
  std::vector<uint8_t> p(768, 0);
  commonLayout(p.data());
  // The same fall-off under a warm, sunlit light.
  const Key light[] = {{16, {63, 63, 58}}, {24, {63, 58, 48}}, {40, {54, 44, 32}}, {60, {40, 29, 20}},
                       {86, {22, 15, 11}}, {113, {7, 4, 3}},   {127, {2, 1, 1}}};
  keyed(p.data(), light, 7);
  return p;
}

std::vector<uint8_t> kdActTwoSparePalette(int variant) {
  // Act one's groups of 8 shades turned round: light level 0 is the brightest in act two.
  std::vector<uint8_t> p = kdShadeGroupPalette(variant);
  for (int g = 0; g < 32; ++g)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 3; ++k) std::swap(p[3 * (8 * g + j) + k], p[3 * (8 * g + 7 - j) + k]);
  return p;
}

void kdLandPalette(uint8_t* palette) {
  // The program's own table, so the planet texture is made for exactly the colours it is shown in.
  std::memcpy(palette, landPaletteBuiltIn.rgb, PALETTE_BYTES);
}
