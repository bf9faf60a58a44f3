// The built-in stand-in effect: fixed rings of colour indices under a palette that rolls.
#include "kernel/demo_effect.h"

#include <cstdint>
#include <cstring>

#include "kernel/frame.h"
#include "kernel/settings.h"
#include "video/driver.h"
#include "video/palette.h"

namespace {

constexpr int STEPS = 120;  // four seconds at 30 updates a second

uint8_t pattern[FRAME_BYTES];
uint8_t palette[768];
int step = 0;

// Rings around the centre, twisted a little by the angle, so rolling the palette moves them.
void build_pattern() {
  for (int y = 0; y < FRAME_H; y++) {
    for (int x = 0; x < FRAME_W; x++) {
      const int dx = x - FRAME_W / 2, dy = y - FRAME_H / 2;
      const int ring = (dx * dx + dy * dy) >> 5;
      pattern[y * FRAME_W + x] = static_cast<uint8_t>(ring + ((dx ^ dy) >> 3));
    }
  }
}

// A smooth 6-bit triangle wave per component, out of phase, shifted by the step.
uint8_t wave(int i) {
  const int t = i & 127;
  return static_cast<uint8_t>((t < 64 ? t : 127 - t));
}

void init() {
  build_pattern();
  step = 0;
}

int update() {
  step += 1;
  return step < STEPS;
}

void draw() {
  for (int i = 0; i < 256; i++) {
    palette[i * 3 + 0] = wave(i * 2 + step * 4);
    palette[i * 3 + 1] = wave(i * 2 + step * 4 + 42);
    palette[i * 3 + 2] = wave(i * 2 + step * 4 + 85);
  }
  std::memcpy(drawTarget, pattern, FRAME_BYTES);
  setPalette(palette);
  showFrame();
}

}  // namespace

void demo_effect() {
  effect_rate = 30;
  run_effect(init, update, draw);
}
