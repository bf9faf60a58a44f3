// The frame driver: an effect's updates paced by timer ticks, one draw per frame.
#include "kernel/frame.h"

#include <cmath>

#include "input/timer.h"
#include "kernel/settings.h"
#include "platform/pc_clock.h"

InputDevice* key_device = nullptr;

namespace {

// The key the frame starts with; 0 when no keyboard is open (tools and tests).
int poll_key() {
  if (!key_device) return 0;
  key_device->poll(key_device);
  return key_device->key;
}

void clear_key() {
  if (!key_device) return;
  key_device->key = 0;
  key_device->ascii = 0;
}

// One update per draw, no waiting: the effect's speed follows the drawing speed. The platform
// step once a frame lets the clock (and the key script) move when draw itself never waits.
void run_unpaced(int (*update)(), void (*draw)()) {
  for (;;) {
    if (poll_key() == 1) return;
    if (!update()) return;
    draw();
    pc_idle();
  }
}

void run_paced(int (*update)(), void (*draw)()) {
  const float ticks_per_update = static_cast<float>(timer_rate.load()) / static_cast<float>(effect_rate);
  uint32_t pending = 1;
  timer_ticking = 1;
  bool running = true;
  uint32_t mark = timer_ticks;
  while (running) {
    const int k = poll_key();
    for (float i = 0; static_cast<uint32_t>(i) < pending; i += 1) {
      const int more = update();
      clear_key();
      if (!more) {
        running = false;
        break;
      }
    }
    draw();
    if (k == 1) return;
    for (;;) {
      pending = frame_updates_due(timer_ticks - mark, ticks_per_update);
      if (pending >= 1) break;
      pc_idle();
    }
    mark = timer_ticks;
  }
  timer_ticking = 0;
}

}  // namespace

uint32_t frame_updates_due(uint32_t elapsed, float ticks_per_update) {
  const float due = std::trunc(static_cast<float>(elapsed) / ticks_per_update);
  // A rate of zero must not turn into an undefined conversion, and the update loop's float
  // counter counts exactly only up to 2^24.
  if (!(due >= 0.0f)) return 0;
  if (due >= 16777216.0f) return 16777216u;
  return static_cast<uint32_t>(due);
}

void run_effect(void (*init)(), int (*update)(), void (*draw)()) {
  init();
  if (!frame_skipping) {
    run_unpaced(update, draw);
    return;
  }
  run_paced(update, draw);
}
