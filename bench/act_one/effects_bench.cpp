// What one frame of each act-one 2D effect costs on one core (the goal is under 0.2 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "act_one/hole.h"
#include "act_one/polar.h"
#include "act_one/slide.h"
#include "act_one/tiles.h"

namespace {

// Fills a buffer with repeatable, scattered bytes: bits 24 to 31 of the index times the
// multiplier, the cast dropping everything above. Index 0 gives 0, 1 gives 158 and 2 gives 60.
std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> p(size);
  for (size_t i = 0; i < size; i++) p[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  return p;
}

// Row starts in a 320-wide picture, clamped from row 199 on: entries 199 to 499 all hold 63680, so
// a row past the bottom still lands inside the 64000 bytes.
std::vector<int32_t> rowOffsets() {
  std::vector<int32_t> rows(500);
  for (int y = 0; y < 500; y++) rows[y] = std::min(y, 199) * 320;
  return rows;
}

void BM_PolarFrame(benchmark::State& state) {
  // Built ahead of the loop, so the tables' cost stays out of the frame time.
  buildPolarTables();
  std::vector<uint8_t> screen = pattern(64000), back(64000);
  int32_t t = 0;
  for (auto _ : state) {
    polarFrame(screen.data(), back.data(), t++);
    // Exchanges the vectors' storage without copying pixels, so the two buffers trade roles for
    // the next frame at almost no cost.
    std::swap(screen, back);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PolarFrame)->Unit(benchmark::kMicrosecond);

void BM_HoleFrame(benchmark::State& state) {
  buildHoleTrig();
  std::vector<HoleEntry> map(HOLE_MAP_ENTRIES, HoleEntry{0, 0});
  // The row table is a temporary, gone once this statement ends.
  buildHoleMap(map.data(), rowOffsets().data());
  std::vector<uint8_t> texture = pattern(HOLE_TEXTURE_BYTES), back(64000), overlay(64000, 0);
  // A picture over a third of the screen in bands, as the slid-in picture's words cover it.
  for (int p = 0; p < 64000; p++) overlay[p] = (p / 320 % 24 < 8 && p % 320 > 40) ? 5 : 0;
  for (auto _ : state) {
    holeFrame(back.data(), texture.data(), map.data(), overlay.data(), HoleTurn::A);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HoleFrame)->Unit(benchmark::kMicrosecond);

void BM_Tiles(benchmark::State& state, const TileRule* rule) {
  buildTileTable();
  buildTileCos();
  std::vector<uint8_t> source = pattern(64000), dest(64000);
  int32_t phase = 0;
  for (auto _ : state) {
    drawTiles(dest.data(), source.data(), *rule, phase);
    // Moves the phase on, so the iterations don't all time the same one.
    phase += 16;
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_Tiles, ripple, &tileRipple)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Tiles, pump, &tilePump)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Tiles, burst, &tileBurst)->Unit(benchmark::kMicrosecond);

void BM_SlideStep(benchmark::State& state) {
  std::vector<int32_t> rows = rowOffsets();
  std::vector<uint8_t> picture = pattern(64000), screen(64000);
  int k = 0;
  for (auto _ : state) {
    slideStep(screen.data(), picture.data(), k, rows.data());
    // Steps through the even values 0 to 640, then 642 wraps to 0: 321 steps a round.
    k = (k + 2) % 642;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SlideStep)->Unit(benchmark::kMicrosecond);

}  // namespace
