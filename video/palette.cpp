// Palettes and fades: each fade step waits for the retrace and loads all 256 DAC entries.
#include "video/palette.h"

#include <cstring>

#include "platform/pc_display.h"

// Runs palette fades that block the caller until their last frame. Each fade computes the next
// colours in integer steps, then hands them to step, which loads them in a retrace and calls the
// hook. The working palette and remainders in fadeWork are shared, so one fade must finish before
// another starts.
FadeWork fadeWork;
void (*fadeHook)() = nullptr;

static void noHook() {}

// Must run before the first step of a fade, because step calls the hook without a null check.
static void useHook() {
  if (!fadeHook) fadeHook = noHook;
}

void setPalette(const uint8_t* palette) {
  // Lets a retrace already under way pass, so the load starts at the beginning of one and two
  // calls never share it.
  while (pc_in_retrace()) {
  }
  while (!pc_in_retrace()) {
  }
  pc_dac_write(0, 256, palette);
}

static void step(const uint8_t* palette) {
  setPalette(palette);
  fadeHook();
}

void copyPalette(const uint8_t* source, uint8_t* destination) {
  std::memcpy(destination, source, PALETTE_BYTES);
}

void fillPalette(uint8_t* palette, uint8_t red, uint8_t green, uint8_t blue) {
  for (int i = 0; i < 256; i++) {
    palette[i * 3] = red;
    palette[i * 3 + 1] = green;
    palette[i * 3 + 2] = blue;
  }
}

void fadeOut(const uint8_t* palette) {
  useHook();
  uint8_t* w = fadeWork.working;
  copyPalette(palette, w);
  for (int s = 0; s < 32; s++) {
    // 63 is down to 1 after 31 steps; the clamp makes the last step 0 instead of wrapping.
    for (int i = 0; i < PALETTE_BYTES; i++) w[i] = w[i] <= 1 ? 0 : uint8_t(w[i] - 2);
    step(w);
  }
}

void fadeToWhite(uint8_t* palette) {
  useHook();
  for (int s = 0; s < 32; s++) {
    for (int i = 0; i < PALETTE_BYTES; i++) {
      const uint8_t v = palette[i];
      palette[i] = v == 63 ? 63 : v == 62 ? 63 : uint8_t(v + 2);
    }
    step(palette);
  }
}

void fadeIn(const uint8_t* target) {
  useHook();
  std::memset(fadeWork.accum, 0, sizeof fadeWork.accum);
  std::memset(fadeWork.second, 0, sizeof fadeWork.second);
  uint8_t* w = fadeWork.working;
  for (int s = 0; s < 32; s++) {
    for (int i = 0; i < PALETTE_BYTES; i++) {
      int a = fadeWork.accum[i] + target[i];
      // A target of 63 adds 1 and keeps 31, then 31 + 63 = 94 adds 2; 32 steps add exactly the
      // target.
      while (a >= 32) {
        w[i]++;
        a -= 32;
      }
      fadeWork.accum[i] = uint8_t(a);
    }
    step(w);
  }
}

// The 63 steps from the working palette toward it plus the differences in `second`.
static void fade63() {
  uint8_t* w = fadeWork.working;
  for (int s = 0; s < 63; s++) {
    for (int i = 0; i < PALETTE_BYTES; i++) {
      const int d = int8_t(fadeWork.second[i]);
      const int a = fadeWork.accum[i] + (d >= 0 ? d : -d);
      // With differences within 63 either way, the sum stays below 126, so one move per step is
      // enough.
      if (a >= 63) {
        w[i] = uint8_t(d >= 0 ? w[i] + 1 : w[i] - 1);
        fadeWork.accum[i] = uint8_t(a - 63);
      } else {
        fadeWork.accum[i] = uint8_t(a);
      }
    }
    step(w);
  }
}

// Expects the start in working and the target in second, which it overwrites with signed
// differences.
static void prepareDifferences() {
  for (int i = 0; i < PALETTE_BYTES; i++)
    fadeWork.second[i] = uint8_t(int8_t(fadeWork.second[i] - fadeWork.working[i]));
  std::memset(fadeWork.accum, 0, sizeof fadeWork.accum);
}

void fadeFromWhite(const uint8_t* target) {
  useHook();
  copyPalette(target, fadeWork.second);
  fillPalette(fadeWork.working, 63, 63, 63);
  prepareDifferences();
  fade63();
}

void fadeBetween(const uint8_t* start, const uint8_t* target) {
  useHook();
  copyPalette(start, fadeWork.working);
  copyPalette(target, fadeWork.second);
  prepareDifferences();
  fade63();
}
