// Headless platform speed: shown frames per second of wall time, and start to first frame.
// Goals: at least 20,000 recorded frames a second with a changing screen; first frame < 50 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_display.h"
#include "platform/pc_record.h"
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

}  // namespace
