// Platform speed: headless shown frames per second of wall time, start to first frame, and
// the window painter's cost per picture (the real-time run's CPU share is in cpu_under_xvfb.sh).
// Goals: at least 20,000 recorded frames a second with a changing screen; first frame < 50 ms;
// a full window picture well under a millisecond, so 70 a second stay within a few percent.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_display.h"
#include "platform/pc_record.h"
#include "platform/pc_scale.h"
#include "platform/pc_test.h"

namespace {

std::string record_dir() {
  char name[] = "/tmp/kiv_bench_XXXXXX";
  return mkdtemp(name);
}

// A palette cycle plus a moving band of pixels: every frame differs in the DAC and in some rows.
void draw_frame(int frame) {
  uint8_t* screen = pc_display_memory();
  const int row = frame % 200;
  for (int x = 0; x < 320; x++) screen[row * 320 + x] = uint8_t(x + frame);
  uint8_t rgb[768];
  for (int i = 0; i < 768; i++) rgb[i] = uint8_t((i + frame) & 63);
  pc_dac_write(0, 256, rgb);
}

void BM_RecordedFrames(benchmark::State& state) {
  const std::string dir = record_dir();
  setenv("KIV_RECORD", dir.c_str(), 1);
  setenv("KIV_MAX_SECONDS", "100000000", 1);
  pc_use_backend(&pc_headless_backend);
  pc_set_mode(0x13);
  int frame = 0;
  for (auto _ : state) {
    draw_frame(frame++);
    while (!pc_in_retrace()) {
    }
  }
  state.counters["frames/s"] = benchmark::Counter(double(frame), benchmark::Counter::kIsRate);
  pc_record_close();
  unsetenv("KIV_RECORD");
}
BENCHMARK(BM_RecordedFrames);

void BM_StartToFirstFrame(benchmark::State& state) {
  const std::string dir = record_dir();
  setenv("KIV_RECORD", dir.c_str(), 1);
  for (auto _ : state) {
    pc_use_backend(&pc_headless_backend);
    pc_set_mode(0x13);
    const uint64_t first = pc_frame_count() + 1;
    while (pc_frame_count() < first) pc_idle();
    pc_record_close();
  }
  unsetenv("KIV_RECORD");
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond);

// One whole picture into a window of the given size (4-byte pixels): what a frame costs when
// every row changed, as under a palette fade.
// With `windows` above 1 the pictures go to that many windows in turn, so that the pixels are
// out of the caches each time, as in a real run where a picture comes every 14 ms or later.
void BM_PaintWindow(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1)), windows = int(state.range(2));
  std::vector<std::vector<uint8_t>> pixels{size_t(windows)};
  std::vector<PcScaler> scalers{size_t(windows)};
  for (int i = 0; i < windows; i++) {
    pixels[size_t(i)].assign(size_t(w) * size_t(h) * 4, 0);
    pc_scaler_setup(scalers[size_t(i)], PcPixels{pixels[size_t(i)].data(), w * 4, w, h, 4}, false);
  }
  std::vector<uint8_t> screen(PC_SCREEN_BYTES);
  for (int i = 0; i < PC_SCREEN_BYTES; i++) screen[size_t(i)] = uint8_t(i * 7 + i / 320);
  uint32_t colours[256];
  for (int i = 0; i < 256; i++) colours[i] = uint32_t(i) * 0x010101u;
  size_t next = 0;
  for (auto _ : state) {
    int first, last;
    pc_scaler_paint(scalers[next], screen.data(), colours, 0, PC_SCREEN_H, &first, &last);
    benchmark::DoNotOptimize(pixels[next].data());
    next = (next + 1) % size_t(windows);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * 4);
}
BENCHMARK(BM_PaintWindow)
    ->Args({960, 720, 1})->Args({960, 720, 24})->Args({1280, 960, 24})->Args({1280, 1024, 1})->Args({1920, 1080, 1})
    ->Unit(benchmark::kMicrosecond);

// Finding the changed rows of a frame whose palette moved, in one colour (a colour cycle)
// or in all of them (a fade): the cost of the check that spares unchanged frames.
void BM_DirtyRows(benchmark::State& state) {
  std::vector<uint8_t> a(PC_SCREEN_BYTES + PC_DAC_BYTES), b;
  for (size_t i = 0; i < a.size(); i++) a[i] = uint8_t(i * 13 + i / 320) & 63;
  b = a;
  const int colours = int(state.range(0));
  for (int i = 0; i < colours; i++) b[size_t(PC_SCREEN_BYTES + 3 * ((5 + i) % 256))] ^= 1;
  bool dirty[PC_SCREEN_H];
  for (auto _ : state)
    benchmark::DoNotOptimize(pc_dirty_rows(a.data(), a.data() + PC_SCREEN_BYTES, b.data(), b.data() + PC_SCREEN_BYTES, dirty));
}
BENCHMARK(BM_DirtyRows)->Arg(1)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
