// Act two's textures and maps, computed texel by texel from seeded noise and simple shapes.
#include "tools/kivdata/kd_a2textures.h"

#include <algorithm>
#include <cstddef>

#include "tools/kivdata/kd_a2palettes.h"
#include "tools/kivdata/kd_canvas.h"
#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_noise.h"
#include "video/pcx.h"

namespace {

using Texture = std::vector<uint8_t>;

uint32_t hash2(int a, int b) {
  uint32_t h = uint32_t(a) * 0x9E3779B1u + uint32_t(b) * 0x85EBCA77u + 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// A value 0..4095 (clamped) shown in a palette range, ordered-dithered.
uint8_t inRange(int value, KdRange range, int x, int y) {
  return uint8_t(range.first + kdDither(value, range.count, x, y));
}

int distance(int dx, int dy) { return int(kdIsqrt(uint64_t(dx * dx + dy * dy))); }

// Metal: plates of 64 or 32 texels, each with its own tone and brushing direction, a dark
// seam, a bevel lit from the upper left, rivets in the corners and a little grime.
int metalValue(int x, int y) {
  const int size = (hash2(x / 64, y / 64) & 3) == 0 ? 32 : 64;
  const int ox = x % size, oy = y % size, cx = x / size + 9 * size, cy = y / size;
  const uint32_t plate = hash2(cx, cy);
  int v = 1500 + int(plate % 1100);
  const int line = (plate & 0x100) ? x : y;
  v += int(hash2(line, int(plate % 977)) % 320) - 160;
  v += (kdFractalNoise(x, y, 64, 4, KD_TEX, 31) - 2048) / 3;
  if (ox <= 2 || oy <= 2) v += 800;
  if (ox >= size - 2 || oy >= size - 2) v -= 900;
  if (ox == 0 || oy == 0) v = 250;
  const int in = size == 64 ? 6 : 5;
  for (int ry : {in, size - 1 - in})
    for (int rx : {in, size - 1 - in}) {
      const int dx = ox - rx, dy = oy - ry;
      if (dx * dx + dy * dy <= 4) v = 2900 - (dx + dy) * 600;
    }
  return v;
}

// Environment maps are looked up at (normal.x, normal.y) * 256 + 128, so the centre is what
// a face turned to the viewer shows and the rim what a face seen edge-on shows.
int blueSkyValue(int x, int y) {
  const int r = distance(x - 128, y - 128);
  int v = 3300 - r * 16;
  v += (y < 128 ? 128 - y : 0) * 3;  // the sky brighter above the horizon
  const int sun = distance(x - 104, y - 92);
  if (sun < 28) v += (28 - sun) * 70;
  const int clouds = kdFractalNoise(x, y, 64, 5, KD_TEX, 41);
  v += std::max(clouds - 2000, 0) * 3 / 2;
  return v;
}

int greenPlasmaValue(int x, int y) {
  const int r = distance(x - 128, y - 128);
  const int swirl = kdFractalNoise(x, y, 64, 4, KD_TEX, 53);
  const int ring = kdSin((r * 80 + swirl) & 4095);  // -16384..16384
  int v = 2600 - r * 12 + ring / 14 + (swirl - 2048) / 2;
  if (r < 30) v += (30 - r) * 50;
  return v;
}

int heightAt(int x, int y, uint32_t seed) {
  return kdFractalNoise(x & 255, y & 255, 64, 5, KD_TEX, seed);
}

// Land from above: relief shading from the height's slope, darker valleys, and fields of
// their own tone in the lowlands.
int landValue(int x, int y) {
  const int h = heightAt(x, y, 61);
  const int slope = heightAt(x - 1, y - 1, 61) - heightAt(x + 1, y + 1, 61);
  int v = 2048 + slope * 14 + (h - 2048) * 2 / 3;
  if (h < 2000) {
    const uint32_t field = hash2((x + (y / 24) * 7) / 20, y / 24);
    v += int(field % 700) - 350;
  }
  return v;
}

// Landscape ramp numbers of the planet texture.
enum Ramp : uint8_t {
  SEA = 30, SAND = 20, MEADOW = 29, FOREST = 27, HEATH = 26, ROCK = 9,
  CLIFF = 25, SCREE = 24, SNOW = 23, ICE = 22
};

// The planet's heights, before they are sorted into bands.
std::vector<int> planetHeights() {
  std::vector<int> h(KD_TEX * KD_TEX);
  for (int y = 0; y < KD_TEX; ++y)
    for (int x = 0; x < KD_TEX; ++x) h[y * KD_TEX + x] = kdFractalNoise(x, y, 64, 6, KD_TEX, 71);
  return h;
}

// The height below which a share (in 1/1000, below 1000) of the heights lie.
int heightBelow(const std::vector<int>& heights, int permille) {
  std::vector<int> sorted = heights;
  const size_t at = std::min(sorted.size() * size_t(permille) / 1000, sorted.size() - 1);
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(at), sorted.end());
  return sorted[at];
}

// Shares of the surface by height, from the sea floor up (in 1/1000, cumulative).
struct Band {
  int upTo;
  uint8_t dry, wet;  // the ramp where the ground is dry or wet
};
const Band bands[] = {
    {540, SEA, SEA}, {570, SAND, SAND}, {760, MEADOW, FOREST}, {870, ROCK, HEATH},
    {940, CLIFF, CLIFF}, {975, SCREE, SCREE}, {1000, SNOW, SNOW},
};

uint8_t planetRamp(int x, int y, int height, const int* limits) {
  const int wet = kdFractalNoise(x, y, 32, 4, KD_TEX, 73);
  const int latitude = y < 128 ? 127 - y : y - 128;  // 0 at the equator, 127 at a pole
  // Ice caps with ragged edges round both poles, snow on the poles themselves.
  if (latitude > 120) return SNOW;
  if (latitude + (wet - 2048) / 64 > 112) return ICE;
  for (size_t b = 0; b + 1 < sizeof bands / sizeof *bands; ++b)
    if (height < limits[b]) return wet > 2080 ? bands[b].wet : bands[b].dry;
  return SNOW;
}

// The rings reveal this picture wherever an explosion opens on the screen, so it is fire all
// over: licks of flame over an orange glow, a little hotter towards the middle.
int explosionValue(int x, int y) {
  const int flame = kdFractalNoise(x, y, 32, 5, 512, 83);
  const int r = distance(x - 160, (y - 100) * 4 / 3);
  return 2800 + (flame - 2048) * 5 / 4 + std::max(700 - r * 4, 0);
}

Texture texture(uint8_t (*texel)(int x, int y)) {
  Texture t(KD_TEX * KD_TEX);
  for (int y = 0; y < KD_TEX; ++y)
    for (int x = 0; x < KD_TEX; ++x) t[y * KD_TEX + x] = texel(x, y);
  return t;
}

}  // namespace

Texture kdMetalTexture() {
  return texture([](int x, int y) { return inRange(metalValue(x, y), KD_A2_METAL, x, y); });
}

Texture kdGreenEnvironment() {
  return texture([](int x, int y) { return inRange(greenPlasmaValue(x, y), KD_A2_GREEN, x, y); });
}

Texture kdBlueEnvironment() {
  return texture([](int x, int y) { return inRange(blueSkyValue(x, y), KD_A2_BLUE, x, y); });
}

Texture kdLandTexture() {
  return texture([](int x, int y) {
    const int levels = KD_A2_LAND_LAST - KD_A2_LAND_FIRST + 1;
    return uint8_t(KD_A2_LAND_LAST - kdDither(landValue(x, y), levels, x, y));
  });
}

Texture kdCloudTexture() {
  return texture([](int x, int y) {
    const int density = (kdFractalNoise(x, y, 128, 6, KD_TEX, 97) - 2080) * 9;
    return density <= 0 ? uint8_t(0) : inRange(density, KD_A2_CLOUD, x, y);
  });
}

Texture kdPlanetTexture() {
  const std::vector<int> heights = planetHeights();
  int limits[sizeof bands / sizeof *bands] = {};
  for (size_t b = 0; b + 1 < sizeof bands / sizeof *bands; ++b) limits[b] = heightBelow(heights, bands[b].upTo);
  Texture t(KD_TEX * KD_TEX);
  for (int y = 0; y < KD_TEX; ++y)
    for (int x = 0; x < KD_TEX; ++x) t[y * KD_TEX + x] = planetRamp(x, y, heights[y * KD_TEX + x], limits);
  return t;
}

std::vector<uint8_t> kdActTwoLightMap() {
  // The map is read at (normal.x, normal.y) * 256 + 128: level 0 where a face looks straight
  // at the light, then darker with the square of the distance, reaching 7 in the corners.
  std::vector<uint8_t> map(KD_TEX * KD_TEX);
  constexpr int reach = 170;
  for (int q = 0; q < KD_TEX; ++q)
    for (int p = 0; p < KD_TEX; ++p) {
      const int dx = p - 128, dy = q - 128;
      map[q * KD_TEX + p] = uint8_t(std::min(7, (7 * (dx * dx + dy * dy) + reach * reach / 2) / (reach * reach)));
    }
  return map;
}

std::vector<uint8_t> kdExplosionPicture() {
  std::vector<uint8_t> p(KD_W * KD_H);
  for (int y = 0; y < KD_H; ++y)
    for (int x = 0; x < KD_W; ++x) p[y * KD_W + x] = inRange(explosionValue(x, y), KD_A2_FIRE, x, y);
  return p;
}

void kdActTwoTextureFiles(std::vector<KdFile>& out) {
  const std::vector<uint8_t> space = kdSpacePalette();
  // The reader discards a texture's palette; each file carries the palette its texels are
  // shown under, so that a picture viewer shows them as the act does. The light-mapped
  // textures hold ramp numbers: their palette gives ramp t the colour of its brightest level.
  std::vector<uint8_t> land = space, planet = space, landscape(768);
  kdLandPalette(landscape.data());
  for (int t = 0; t < 32; ++t)
    for (int k = 0; k < 3; ++k) {
      land[3 * t + k] = space[3 * (8 * t) + k];
      planet[3 * t + k] = landscape[3 * (8 * t) + k];
    }
  auto pcx = [](const Texture& t, const std::vector<uint8_t>& palette) {
    return encodePcx(t.data(), KD_TEX, KD_TEX, palette.data());
  };
  out.push_back({"metal.pcx", pcx(kdMetalTexture(), space)});
  out.push_back({"green.pcx", pcx(kdGreenEnvironment(), space)});
  out.push_back({"blue.pcx", pcx(kdBlueEnvironment(), space)});
  out.push_back({"landtex.pcx", pcx(kdLandTexture(), land)});
  out.push_back({"clouds.pcx", pcx(kdCloudTexture(), space)});
  out.push_back({"mcd.pcx", pcx(kdPlanetTexture(), planet)});
}
