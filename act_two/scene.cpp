// Act two's frame driver.
#include "act_two/scene.h"

#include "act_two/state.h"
#include "input/key.h"
#include "kernel/frame.h"
#include "platform/pc_clock.h"

void measureTicksPerSecond() {
  const uint32_t start = act2.tickCount;
  pc_delay_ms(1000);
  act2.ticksPerSecond = act2.tickCount - start;
}

void playScene(int32_t (*update)(), void (*draw)()) {
  uint32_t framesToRun = 1;
  uint32_t start = act2.tickCount;
  act2.frameIndex = 0;
  // A rate never measured (a scene run on its own) paces one update per tick instead of
  // dividing by zero.
  float ticksPerFrame = static_cast<float>(act2.ticksPerSecond) / static_cast<float>(act2.sceneFps);
  if (!(ticksPerFrame > 0.0f)) ticksPerFrame = 1.0f;
  bool running = true;
  while (running) {
    for (uint32_t i = 0; i < framesToRun; i++) {
      if (!update()) {
        running = false;
        break;
      }
    }
    draw();
    for (;;) {
      framesToRun = frame_updates_due(act2.tickCount - start, ticksPerFrame);
      if (key_fetch_held() == SC_ESC) return;
      if (framesToRun != 0) break;
      pc_idle();
    }
    start = act2.tickCount;
  }
}
