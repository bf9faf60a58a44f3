// The data tools' own seeded random stream: the same numbers on every machine.
#pragma once
#include <cstdint>

struct KdRandom {
  uint64_t state;
};

inline KdRandom kdRandomSeed(uint64_t seed) { return KdRandom{seed * 0x9E3779B97F4A7C15ull + 1}; }
// SplitMix64 step, reduced to 32 bits.
inline uint32_t kdNext(KdRandom& r) {
  uint64_t z = (r.state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return uint32_t((z ^ (z >> 31)) >> 32);
}
// 0..n-1 (n > 0).
inline int kdBelow(KdRandom& r, int n) { return int(kdNext(r) % uint32_t(n)); }
