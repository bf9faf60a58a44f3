// Decode speed of a 320x200 PCX picture of the kind act two shows (goal: under 0.2 ms; about
// 0.06 ms here), and of the decoder's worst case, noise: no runs, a quarter of the pixels
// written as two-byte codes, one unpredictable branch per code (about 0.25 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "video/pcx.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Smooth bands with dithered edges and some noise: runs of all lengths and many literals.
Bytes picture(bool noisy) {
  Bytes p(64000);
  uint32_t seed = 12345;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      seed = seed * 1103515245u + 12345u;
      const uint8_t band = uint8_t(16 + (x + y / 2) / 24 * 3);
      p[y * 320 + x] = noisy ? uint8_t(seed >> 16) : uint8_t(band + ((seed >> 16) % 8 == 0 ? 1 : 0));
    }
  return p;
}

void decodeBench(benchmark::State& state, bool noisy) {
  Bytes palette(768);
  for (int i = 0; i < 768; i++) palette[i] = uint8_t(i % 64);
  const Bytes pixels = picture(noisy);
  const Bytes file = encodePcx(pixels.data(), 320, 200, palette.data());
  Bytes out(64000), pal(768);
  for (auto _ : state) {
    decodePcx(file.data(), uint32_t(file.size()), out.data(), pal.data(), 64000);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  if (out != pixels) state.SkipWithError("the picture did not decode to itself");
  state.SetBytesProcessed(int64_t(state.iterations()) * 64000);
  state.counters["file_bytes"] = double(file.size());
}

void BM_DecodePcxPicture(benchmark::State& state) { decodeBench(state, false); }
void BM_DecodePcxNoise(benchmark::State& state) { decodeBench(state, true); }
BENCHMARK(BM_DecodePcxPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePcxNoise)->Unit(benchmark::kMicrosecond);

}  // namespace
