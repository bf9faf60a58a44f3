// Act two's palette routines: 64-step fades that block while they run, the white explosion
// flash, the instant tints of the beats, and the act's built-in landscape palette.
#pragma once
#include <cstdint>

#include "video/palette.h"

// Polls the retrace bit until it is set: inside a retrace already, it returns at once (it does
// not wait for a new one to start). The fades pause with it, and the closing scroll too.
void waitRetraceBit();

// 64 steps from black up to `target`: every component rises by one a step while below the
// target's, all 256 entries are written, then `delayMs` and a retrace wait. The caller's
// palette is not changed.
void fadeIn64(const uint8_t* target, uint32_t delayMs);
// 64 steps lowering every component of `palette` itself by one while above 0 (it ends all
// zero), each written whole and followed by `delayMs` and a retrace wait.
void fadeOut64(uint8_t* palette, uint32_t delayMs);
// 64 steps from white down to `target`, 10 ms and a retrace wait each.
void fadeFromWhite64(const uint8_t* target);
// 64 steps from `palette` up to white (in a copy), 10 ms and a retrace wait each.
void fadeToWhite64(const uint8_t* palette);
// The explosion flash: with the act's clock stopped, 64 raises of a copy of `palette` towards
// white, each written, a retrace wait after every actTwoPace.flashStepsPerRetrace of them so
// the white is seen; then the screen filled with colour 128, `palette` written and the clock
// running again.
void flashWhite(const uint8_t* palette);
// 32 steps on a copy of `palette`, each lowering red and green and raising blue by one and
// setting entry 254 to (0, 0, 23), with entries 0..254 written; no pause.
void blueTint(const uint8_t* palette);
// One step on act2.picturePalette itself: entries 1..63 redder by one (red up, green and blue
// down), then all 256 entries written.
void redShift();
// One step on `palette` itself: entries 1..255 redder by one; DAC entries 1..250 are loaded
// from the same entries of `palette`, DAC 0 and 251..255 keep their colours.
void redTint(uint8_t* palette);

// The beat tints: `work` becomes, for entries 0..254, the goal colour taken from `target`
// (below), entry 255 white, and is written whole once.
//   tintRed (T red, 0, 0)   tintGreen (0, T green, 0)   tintMagenta (T red, 0, T blue)
//   tintCyan (0, T green, min(T red + 2, 63))
void tintRed(uint8_t* work, const uint8_t* target);
void tintGreen(uint8_t* work, const uint8_t* target);
void tintMagenta(uint8_t* work, const uint8_t* target);
void tintCyan(uint8_t* work, const uint8_t* target);

// Called after every palette write of these routines when set (tests watch the steps); null
// in the show.
extern void (*fade64Hook)();

// The landscape palette: 32 ramps of 8 entries; entry 8g + k has each component base - k * step
// of ramp g.
inline constexpr int LAND_RAMPS = 32;
inline constexpr int LAND_RAMP_LEVELS = 8;
struct LandRamp {
  uint8_t base[3];  // red, green, blue of level 0
  uint8_t step[3];  // what each further level takes off
};
inline constexpr LandRamp landRamps[LAND_RAMPS] = {
    {{0, 0, 0}, {0, 0, 0}},       {{2, 4, 2}, {0, 0, 0}},       {{6, 8, 6}, {0, 1, 0}},
    {{12, 12, 8}, {1, 1, 1}},     {{12, 14, 8}, {1, 1, 1}},     {{16, 16, 8}, {2, 2, 1}},
    {{20, 16, 10}, {2, 2, 1}},    {{22, 18, 10}, {2, 2, 1}},    {{24, 16, 10}, {3, 2, 1}},
    {{26, 18, 8}, {3, 2, 1}},     {{34, 22, 8}, {4, 2, 1}},     {{28, 16, 2}, {3, 2, 0}},
    {{36, 28, 4}, {4, 3, 0}},     {{44, 28, 0}, {5, 3, 0}},     {{53, 42, 10}, {6, 5, 1}},
    {{45, 44, 30}, {5, 5, 3}},    {{40, 38, 16}, {5, 4, 2}},    {{40, 32, 6}, {5, 4, 0}},
    {{34, 25, 13}, {4, 3, 1}},    {{38, 35, 14}, {4, 4, 1}},    {{44, 40, 16}, {5, 5, 2}},
    {{47, 40, 31}, {5, 5, 3}},    {{50, 49, 37}, {6, 6, 4}},    {{63, 58, 48}, {7, 7, 6}},
    {{52, 45, 32}, {6, 5, 4}},    {{37, 30, 23}, {4, 3, 2}},    {{20, 16, 3}, {2, 2, 0}},
    {{10, 14, 10}, {1, 1, 1}},    {{28, 12, 2}, {3, 1, 0}},     {{48, 54, 9}, {6, 6, 1}},
    {{34, 34, 52}, {4, 4, 6}},    {{53, 10, 10}, {6, 1, 1}},
};

struct PaletteTable {
  uint8_t rgb[PALETTE_BYTES];
};
constexpr PaletteTable buildLandPalette() {
  PaletteTable table{};
  for (int g = 0; g < LAND_RAMPS; g++) {
    for (int k = 0; k < LAND_RAMP_LEVELS; k++) {
      for (int c = 0; c < 3; c++) {
        const int value = landRamps[g].base[c] - k * landRamps[g].step[c];
        table.rgb[3 * (LAND_RAMP_LEVELS * g + k) + c] = static_cast<uint8_t>(value);
      }
    }
  }
  return table;
}
// landPalette as compiled in.
inline constexpr PaletteTable landPaletteBuiltIn = buildLandPalette();
// The act's copy, starting as landPaletteBuiltIn; the landscape credits set its entry 255 to
// white.
extern uint8_t (&landPalette)[PALETTE_BYTES];
