// Engine palettes: shade ramps laid out where the pipeline and the fillers expect them.
#include "tools/kivdata/kd_palette.h"

#include "tools/kivdata/kd_canvas.h"

namespace {

void engineCommon(uint8_t* p) {
  kdSetColour(p, 0, {0, 0, 0});
  kdSetColour(p, KD_SHADE, {2, 2, 4});
  kdSetColour(p, KD_INK, {62, 62, 58});
}

}  // namespace

std::vector<uint8_t> kdScenePalette() {
  std::vector<uint8_t> p(768, 0);
  kdRamp(p.data(), 2, 15, {1, 1, 4}, {8, 6, 18});  // night backdrop below the shades
  // The shade ramp in four hues, each brighter than the last, so that how much light a face
  // takes picks its colour as well as its brightness: faces turned from the light in violet,
  // faces half lit in teal, well lit in rose, facing the light in gold.
  kdRamp(p.data(), KD_SCENE_SHADOW.first, KD_SCENE_SHADOW.count, {2, 2, 10}, {16, 6, 24});
  kdRamp(p.data(), KD_SCENE_TEAL.first, KD_SCENE_TEAL.count, {4, 14, 22}, {12, 36, 44});
  kdRamp(p.data(), KD_SCENE_ROSE.first, KD_SCENE_ROSE.count, {52, 16, 44}, {62, 30, 46});
  kdRamp(p.data(), KD_SCENE_GOLD.first, KD_SCENE_GOLD.count, {62, 40, 14}, {63, 54, 24});
  kdRamp(p.data(), 58, 6, {63, 61, 56}, {63, 63, 63});
  const KdRgb cool[] = {{0, 4, 10}, {4, 22, 34}, {20, 48, 58}, {56, 63, 63}};
  kdKeyedRamp(p.data(), 64, 64, cool, 4);
  kdRamp(p.data(), 128, 64, {0, 0, 0}, {63, 63, 63});
  const KdRgb ember[] = {{6, 0, 0}, {40, 8, 0}, {63, 40, 4}, {63, 63, 40}};
  kdKeyedRamp(p.data(), 192, 61, ember, 4);
  engineCommon(p.data());
  kdSetColour(p.data(), 254, {63, 56, 10});
  kdSetColour(p.data(), 255, {63, 63, 63});
  return p;
}

std::vector<uint8_t> kdEditorPalette() {
  std::vector<uint8_t> p(768, 0);
  kdRamp(p.data(), 2, 15, {2, 3, 6}, {6, 8, 14});
  const KdRgb keys[] = {{6, 8, 14}, {20, 26, 36}, {42, 48, 56}, {62, 63, 63}};
  kdKeyedRamp(p.data(), 17, 41, keys, 4);
  kdRamp(p.data(), 58, 64, {0, 10, 0}, {30, 63, 30});
  kdRamp(p.data(), 128, 64, {0, 0, 0}, {63, 63, 63});
  engineCommon(p.data());
  kdSetColour(p.data(), 254, {10, 63, 20});  // axis gizmo lines
  kdSetColour(p.data(), 255, {63, 60, 0});   // wireframe corners and edges
  return p;
}

std::vector<uint8_t> kdShadeGroupPalette(int variant) {
  std::vector<uint8_t> p(768, 0);
  for (int g = 0; g < 32; ++g) {
    // Hues round a colour wheel in 32 steps, two saturations alternating by variant.
    const int h = (g * 6 * 64 / 32 + variant * 32) % 384;  // 6 sextants of 64
    const int s = h % 64, sextant = h / 64;
    const int up = s * 63 / 63, down = 63 - s;
    int r = 0, gr = 0, b = 0;
    switch (sextant) {
      case 0: r = 63, gr = up, b = 0; break;
      case 1: r = down, gr = 63, b = 0; break;
      case 2: r = 0, gr = 63, b = up; break;
      case 3: r = 0, gr = down, b = 63; break;
      case 4: r = up, gr = 0, b = 63; break;
      default: r = 63, gr = 0, b = down; break;
    }
    const int grey = g % 2 ? 24 : 8;  // paler colours on odd groups
    r = (r * (63 - grey) + 63 * grey) / 63;
    gr = (gr * (63 - grey) + 63 * grey) / 63;
    b = (b * (63 - grey) + 63 * grey) / 63;
    // Light levels 0..7: from a dim tenth of the colour to the full colour.
    kdRamp(p.data(), 8 * g, 8, {r / 10, gr / 10, b / 10}, {r, gr, b});
  }
  return p;
}

void kdKeyedRamp(uint8_t* p, int first, int count, const KdRgb* keys, int nkeys) {
  const int spans = nkeys - 1;
  for (int s = 0; s < spans; ++s) {
    const int a = first + (count - 1) * s / spans, b = first + (count - 1) * (s + 1) / spans;
    kdRamp(p, a, b - a + 1, keys[s], keys[s + 1]);
  }
}

void kdRampPalette(uint8_t* palette) {
  static const int table[32][6] = {
      {2, 4, 11, 7, 7, 6},     {5, 7, 9, 7, 7, 6},      {10, 14, 21, 6, 6, 5},
      {18, 19, 34, 5, 5, 3},   {32, 41, 56, 3, 2, 0},   {41, 41, 47, 2, 2, 2},
      {30, 31, 28, 4, 4, 4},   {21, 18, 28, 5, 5, 4},   {18, 15, 18, 5, 6, 5},
      {23, 20, 16, 5, 5, 5},   {39, 32, 14, 3, 3, 6},   {42, 22, 22, 2, 5, 5},
      {22, 12, 17, 5, 6, 5},   {26, 8, 6, 4, 6, 7},     {47, 19, 12, 2, 5, 6},
      {46, 24, 20, 2, 4, 5},   {34, 35, 28, 3, 3, 4},   {21, 23, 33, 5, 5, 3},
      {34, 29, 24, 3, 4, 4},   {30, 17, 19, 4, 5, 5},   {13, 12, 6, 6, 6, 7},
      {36, 18, 8, 3, 5, 6},    {31, 29, 40, 4, 4, 2},   {45, 35, 37, 2, 3, 3},
      {60, 33, 24, 0, 3, 4},   {57, 50, 43, 0, 1, 2},   {49, 56, 51, 1, 0, 1},
      {38, 40, 43, 3, 2, 2},   {33, 39, 50, 3, 3, 1},   {52, 51, 34, 1, 1, 3},
      {53, 55, 41, 1, 1, 2},   {58, 60, 52, 0, 0, 1}};
  for (int r = 0; r < 32; ++r)
    for (int j = 0; j < 8; ++j)
      for (int k = 0; k < 3; ++k) palette[3 * (8 * r + j) + k] = uint8_t(table[r][k] + j * table[r][k + 3]);
}
