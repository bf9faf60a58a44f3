// Seeded value noise for the generated textures: integer only, tileable, the same everywhere.
#pragma once
#include <cstdint>

// Smooth noise 0..4095 at (x, y) over a square lattice of `cell` pixels (a power of two) that
// repeats every `period` pixels (a multiple of `cell`), so a 256-wide texture wraps cleanly.
int kdValueNoise(int x, int y, int cell, int period, uint32_t seed);

// Octaves of value noise from `cell` down, each half the size and half the weight of the one
// before, normalised to 0..4095: clouds, terrain, flames.
int kdFractalNoise(int x, int y, int cell, int octaves, int period, uint32_t seed);
