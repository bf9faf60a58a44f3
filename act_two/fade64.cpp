// Act two's palette routines: 64-step fades, the white flash, the red steps and the beat tints.
#include "act_two/fade64.h"

#include <algorithm>
#include <cstring>

#include "act_two/pace.h"
#include "act_two/state.h"
#include "platform/pc_clock.h"
#include "platform/pc_display.h"
#include "video/driver.h"

void (*fade64Hook)() = nullptr;

static PaletteTable landPaletteStore = landPaletteBuiltIn;
uint8_t (&landPalette)[PALETTE_BYTES] = landPaletteStore.rgb;

// Every level of every ramp stays a DAC intensity.
static constexpr bool landRampsInRange() {
  for (const LandRamp& ramp : landRamps) {
    for (int c = 0; c < 3; c++) {
      const int last = ramp.base[c] - (LAND_RAMP_LEVELS - 1) * ramp.step[c];
      if (ramp.base[c] > 63 || last < 0) return false;
    }
  }
  return true;
}
static_assert(landRampsInRange());

static constexpr int ENTRIES = PALETTE_BYTES / 3;
static constexpr int STEPS = 64;

void waitRetraceBit() {
  while (!pc_in_retrace()) {
  }
}

// `count` entries of `palette` from entry `first` into the same DAC entries.
static void writeEntries(const uint8_t* palette, int first, int count) {
  pc_dac_write(first, count, palette + 3 * first);
  if (fade64Hook) fade64Hook();
}

static void writeAll(const uint8_t* palette) { writeEntries(palette, 0, ENTRIES); }

static void stepPause(uint32_t delayMs) {
  pc_delay_ms(delayMs);
  waitRetraceBit();
}

static constexpr uint8_t black[PALETTE_BYTES] = {};
static constexpr PaletteTable white = [] {
  PaletteTable table{};
  for (uint8_t& v : table.rgb) v = 63;
  return table;
}();

// Every component of `work` below its goal rises by one.
static void rise(uint8_t* work, const uint8_t* goal) {
  for (int i = 0; i < PALETTE_BYTES; i++) {
    if (work[i] < goal[i]) work[i]++;
  }
}

// Every component of `work` above its goal falls by one.
static void fall(uint8_t* work, const uint8_t* goal) {
  for (int i = 0; i < PALETTE_BYTES; i++) {
    if (work[i] > goal[i]) work[i]--;
  }
}

// 64 steps of `move` from `work` towards `goal`, each written whole, then `delayMs` and a
// retrace wait.
static void fade(uint8_t* work, void (*move)(uint8_t*, const uint8_t*), const uint8_t* goal,
                 uint32_t delayMs) {
  for (int step = 0; step < STEPS; step++) {
    move(work, goal);
    writeAll(work);
    stepPause(delayMs);
  }
}

void fadeIn64(const uint8_t* target, uint32_t delayMs) {
  uint8_t work[PALETTE_BYTES] = {};
  fade(work, rise, target, delayMs);
}

void fadeOut64(uint8_t* palette, uint32_t delayMs) { fade(palette, fall, black, delayMs); }

void fadeFromWhite64(const uint8_t* target) {
  uint8_t work[PALETTE_BYTES];
  std::memset(work, 63, sizeof work);
  fade(work, fall, target, 10);
}

void fadeToWhite64(const uint8_t* palette) {
  uint8_t work[PALETTE_BYTES];
  std::memcpy(work, palette, sizeof work);
  fade(work, rise, white.rgb, 10);
}

void flashWhite(const uint8_t* palette) {
  act2.clockRunning = 0;
  uint8_t work[PALETTE_BYTES];
  std::memcpy(work, palette, sizeof work);
  for (int step = 1; step <= STEPS; step++) {
    rise(work, white.rgb);
    writeAll(work);
    // Written faster than the display scans, the raises would all fall between two shown
    // frames: a retrace every few of them lets the white reach the screen.
    if (step % actTwoPace.flashStepsPerRetrace == 0) waitRetrace();
  }
  fillBytes(screenPtr, FRAME_BYTES, 128);
  writeAll(palette);
  act2.clockRunning = 1;
}

void blueTint(const uint8_t* palette) {
  uint8_t work[PALETTE_BYTES];
  std::memcpy(work, palette, sizeof work);
  for (int step = 0; step < 32; step++) {
    for (int e = 0; e < ENTRIES; e++) {
      uint8_t* rgb = work + 3 * e;
      if (rgb[0] > 0) rgb[0]--;
      if (rgb[1] > 0) rgb[1]--;
      if (rgb[2] < 63) rgb[2]++;
    }
    work[3 * 254 + 0] = 0;
    work[3 * 254 + 1] = 0;
    work[3 * 254 + 2] = 23;
    writeEntries(work, 0, 255);
  }
}

// Entries first..last of `palette` one step redder.
static void redden(uint8_t* palette, int first, int last) {
  for (int e = first; e <= last; e++) {
    uint8_t* rgb = palette + 3 * e;
    if (rgb[0] < 63) rgb[0]++;
    if (rgb[1] > 0) rgb[1]--;
    if (rgb[2] > 0) rgb[2]--;
  }
}

void redShift() {
  redden(act2.picturePalette, 1, 63);
  writeAll(act2.picturePalette);
}

void redTint(uint8_t* palette) {
  redden(palette, 1, 255);
  // Each DAC entry from its own palette entry; 0 and 251..255 are left as they are, so the
  // colours the scene keeps (254, the background) stay.
  writeEntries(palette, 1, 250);
}

// The beat tints: 64 passes lowering each component of `work`, all 63, by one while above its
// goal leave it at the goal (at 63 for a goal above that).
struct Goal {
  int red, green, blue;
};

template <typename GoalOf>
static void tint(uint8_t* work, const uint8_t* target, GoalOf goalOf) {
  for (int e = 0; e < ENTRIES - 1; e++) {
    const Goal goal = goalOf(target + 3 * e);
    work[3 * e + 0] = static_cast<uint8_t>(std::min(goal.red, 63));
    work[3 * e + 1] = static_cast<uint8_t>(std::min(goal.green, 63));
    work[3 * e + 2] = static_cast<uint8_t>(std::min(goal.blue, 63));
  }
  std::memset(work + 3 * (ENTRIES - 1), 63, 3);
  writeAll(work);
}

void tintRed(uint8_t* work, const uint8_t* target) {
  tint(work, target, [](const uint8_t* t) { return Goal{t[0], 0, 0}; });
}

void tintGreen(uint8_t* work, const uint8_t* target) {
  tint(work, target, [](const uint8_t* t) { return Goal{0, t[1], 0}; });
}

void tintMagenta(uint8_t* work, const uint8_t* target) {
  tint(work, target, [](const uint8_t* t) { return Goal{t[0], 0, t[2]}; });
}

void tintCyan(uint8_t* work, const uint8_t* target) {
  tint(work, target, [](const uint8_t* t) { return Goal{0, t[1], std::min(t[0] + 2, 63)}; });
}
