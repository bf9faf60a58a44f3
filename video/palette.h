// Palettes and fades: load the DAC in the retrace, copy, fill, and fade over whole frames.
#pragma once
#include <cstdint>

inline constexpr int PALETTE_BYTES = 768;
// 256 entries of red, green, blue; each a 6-bit DAC intensity 0..63.
using Palette = uint8_t[PALETTE_BYTES];

// The fades' work area, zero at program start and kept between fades.
struct FadeWork {
  Palette working;       // what the fades write to the DAC
  uint8_t accum[PALETTE_BYTES];  // fractional progress per component
  uint8_t second[PALETTE_BYTES]; // a copy of the target, then (63-step fades) target - start
};
extern FadeWork fadeWork;
// Called once after every fade step; set to an empty routine by the first fade when null.
extern void (*fadeHook)();

// Wait for the start of the next retrace, then load all 256 entries.
void setPalette(const uint8_t* palette);
void copyPalette(const uint8_t* source, uint8_t* destination);
void fillPalette(uint8_t* palette, uint8_t red, uint8_t green, uint8_t blue);
// 32 frames from `palette` to black (the working palette ends all zero).
void fadeOut(const uint8_t* palette);
// 32 frames from `palette` to white, changing `palette` itself.
void fadeToWhite(uint8_t* palette);
// 32 frames adding `target` onto the working palette (black after a fadeOut).
void fadeIn(const uint8_t* target);
// 63 frames from white to `target`.
void fadeFromWhite(const uint8_t* target);
// 63 frames from `start` to `target`.
void fadeBetween(const uint8_t* start, const uint8_t* target);
