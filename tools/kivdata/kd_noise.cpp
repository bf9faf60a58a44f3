// Value noise: hashed lattice values blended with a smoothstep, summed over octaves.
#include "tools/kivdata/kd_noise.h"

namespace {

// A lattice value 0..4095 from its cell coordinates and the seed (an integer hash).
int lattice(int ix, int iy, uint32_t seed) {
  uint32_t h = uint32_t(ix) * 0x8DA6B343u ^ uint32_t(iy) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x85EBCA6Bu;
  h ^= h >> 16;
  return int(h & 4095);
}

// Smoothstep of t in 0..256, result in 0..256.
int smooth(int t) { return t * t * (768 - 2 * t) / 65536; }

int wrap(int v, int n) { return ((v % n) + n) % n; }

}  // namespace

int kdValueNoise(int x, int y, int cell, int period, uint32_t seed) {
  const int cells = period / cell;
  const int cx = x >= 0 ? x / cell : -((-x + cell - 1) / cell);
  const int cy = y >= 0 ? y / cell : -((-y + cell - 1) / cell);
  const int tx = smooth((x - cx * cell) * 256 / cell), ty = smooth((y - cy * cell) * 256 / cell);
  const int x0 = wrap(cx, cells), x1 = wrap(cx + 1, cells);
  const int y0 = wrap(cy, cells), y1 = wrap(cy + 1, cells);
  const int top = lattice(x0, y0, seed) * (256 - tx) + lattice(x1, y0, seed) * tx;
  const int bottom = lattice(x0, y1, seed) * (256 - tx) + lattice(x1, y1, seed) * tx;
  return int((int64_t(top) * (256 - ty) + int64_t(bottom) * ty) / 65536);
}

int kdFractalNoise(int x, int y, int cell, int octaves, int period, uint32_t seed) {
  int64_t sum = 0, weight = 0;
  int w = 1 << octaves;
  for (int o = 0; o < octaves && cell >= 1; ++o, cell /= 2, w /= 2) {
    sum += int64_t(kdValueNoise(x, y, cell, period, seed + uint32_t(o) * 7919u)) * w;
    weight += w;
  }
  return weight ? int(sum / weight) : 0;
}
