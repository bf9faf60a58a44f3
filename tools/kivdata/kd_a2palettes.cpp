// Act two's palettes: one layout, two lights, plus the spare palettes of the engine's list.
#include "tools/kivdata/kd_a2palettes.h"

#include <utility>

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
  static const uint8_t ramps[32][6] = {
      {0, 0, 0, 0, 0, 0},       {2, 4, 2, 0, 0, 0},       {6, 8, 6, 0, 1, 0},
      {12, 12, 8, 1, 1, 1},     {12, 14, 8, 1, 1, 1},     {16, 16, 8, 2, 2, 1},
      {20, 16, 10, 2, 2, 1},    {22, 18, 10, 2, 2, 1},    {24, 16, 10, 3, 2, 1},
      {26, 18, 8, 3, 2, 1},     {34, 22, 8, 4, 2, 1},     {28, 16, 2, 3, 2, 0},
      {36, 28, 4, 4, 3, 0},     {44, 28, 0, 5, 3, 0},     {53, 42, 10, 6, 5, 1},
      {45, 44, 30, 5, 5, 3},    {40, 38, 16, 5, 4, 2},    {40, 32, 6, 5, 4, 0},
      {34, 25, 13, 4, 3, 1},    {38, 35, 14, 4, 4, 1},    {44, 40, 16, 5, 5, 2},
      {47, 40, 31, 5, 5, 3},    {50, 49, 37, 6, 6, 4},    {63, 58, 48, 7, 7, 6},
      {52, 45, 32, 6, 5, 4},    {37, 30, 23, 4, 3, 2},    {20, 16, 3, 2, 2, 0},
      {10, 14, 10, 1, 1, 1},    {28, 12, 2, 3, 1, 0},     {48, 54, 9, 6, 6, 1},
      {34, 34, 52, 4, 4, 6},    {53, 10, 10, 6, 1, 1}};
  for (int g = 0; g < 32; ++g)
    for (int k = 0; k < 8; ++k)
      for (int c = 0; c < 3; ++c) palette[3 * (8 * g + k) + c] = uint8_t(ramps[g][c] - k * ramps[g][c + 3]);
}
