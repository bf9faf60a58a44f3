// Kernel costs by hand: the memory manager's table scans and the paced frame driver headless.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "input/timer.h"
#include "kernel/frame.h"
#include "kernel/settings.h"
#include "kernel/sysmem.h"
#include "platform/pc_test.h"
#include "video/driver.h"

namespace {

const char rcsid[] = "$Id: BENCH.C 1.0 1996/05/25 00:00:00 zorvath Exp $";

// The worst case: a table almost full, so each allocation and free scans to its end.
void BM_MemAllocFreeFullTable(benchmark::State& state) {
  init_mem();
  static void* blocks[MEM_TABLE_SIZE - 1];
  for (auto& b : blocks) b = memAlloc(16, rcsid, "bench.c", 1);
  for (auto _ : state) {
    void* p = memAlloc(64, rcsid, "bench.c", 2);
    memFree(p, rcsid, "bench.c", 3);
  }
  reset_mem();
}
BENCHMARK(BM_MemAllocFreeFullTable);

// Draws and shown frames (one per retrace passed) per second of wall time for a full-frame effect on the headless clock.
int frames_left = 0;
void init() {}
int update() { return frames_left > 0; }
void draw() {
  frames_left--;
  for (int i = 0; i < FRAME_BYTES; i += 64) drawTarget[i] = static_cast<uint8_t>(frames_left + i);
  showFrame();
}

void BM_PacedFramesHeadless(benchmark::State& state) {
  pc_test_reset();
  init_mem();
  setupMode13h();
  timer_install();
  effect_rate = 30;
  const uint64_t shown = pc_frame_count();
  for (auto _ : state) {
    frames_left = 1000;
    run_effect(init, update, draw);
  }
  state.counters["draws/s"] = benchmark::Counter(1000.0 * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["shown/s"] =
      benchmark::Counter(static_cast<double>(pc_frame_count() - shown), benchmark::Counter::kIsRate);
  timer_remove();
  videoOff();
  reset_mem();
}
BENCHMARK(BM_PacedFramesHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
