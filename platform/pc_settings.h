// The KIV_ settings read from the environment: each value checked, a bad one is a clear error.
#pragma once
#include <cstdint>

// The whole-number settings and their ranges. A setting that is unset or empty takes its
// fallback; anything else outside its range (or not a number) is an error.
struct PcIntSetting {
  const char* name;
  uint64_t fallback;
  uint64_t lo, hi;
};
// KIV_SCALE unset: 0, the window backend then fits the window to the desktop.
inline constexpr PcIntSetting PC_SCALE{"KIV_SCALE", 0, 1, 16};
inline constexpr PcIntSetting PC_INTEGER_SCALE{"KIV_INTEGER_SCALE", 0, 0, 1};
inline constexpr PcIntSetting PC_FULLSCREEN{"KIV_FULLSCREEN", 0, 0, 1};
inline constexpr PcIntSetting PC_SDL_STATS{"KIV_SDL_STATS", 0, 0, 1};
inline constexpr PcIntSetting PC_MAX_SECONDS{"KIV_MAX_SECONDS", 1800, 1, 1000000000};

// Decimal digits only (no sign, no blanks), within lo..hi. Pure.
bool pc_parse_uint(const char* text, uint64_t lo, uint64_t hi, uint64_t* value);

// The setting's value. A bad one prints "kiv: NAME=VALUE: want a whole number from LO to HI"
// (or "want 0 or 1") on standard error and ends the process with status 2. Main flow.
uint64_t pc_setting(const PcIntSetting& setting);

// KIV_START=SECONDS: the moment of the show an act starts at (see pc_skip.h), in microseconds;
// 0 when unset or empty. Seconds are a whole number up to PC_START_MAX_SECONDS with at most six
// decimals ("100", "16.5"). A bad value prints "kiv: KIV_START=VALUE: want seconds from 0 to
// 1000000000, such as 100 or 16.5" on standard error and ends the process with status 2.
// Main flow.
inline constexpr uint64_t PC_START_MAX_SECONDS = 1000000000;
uint64_t pc_start_us();

// Decimal seconds (digits, then optionally "." and one to six digits; no sign, no blanks) of
// at most `hi` whole seconds, as microseconds. Pure.
bool pc_parse_seconds(const char* text, uint64_t hi, uint64_t* us);

// Checks every whole-number setting and KIV_START at once, whichever backend will read them,
// so that a bad value is an error in a window and headless alike. pc_start calls it first.
// Main flow.
void pc_check_settings();
