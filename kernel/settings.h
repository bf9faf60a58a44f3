// The kernel settings of the act-one program: set by the command line, read by the services.
#pragma once

inline constexpr int FIB_NAME_SIZE = 64;

extern int debug_log_on;     // "NoDebugLog" clears it
extern int mem_info;         // "MemInfo" sets it (default on)
extern int sound_flags;      // 2: 16-bit mixing, 4: interpolation
extern int frame_skipping;   // "NoSkips" / "NoTimer" clear it
extern int no_timer;         // "NoTimer"
extern int no_sound;         // "NoSound"
extern char fib_name[FIB_NAME_SIZE];  // default archive, "ROOT.FIB"
extern int effect_rate;      // updates per second for the next run_effect

// Back to the defaults (for tests; the program starts with them).
void settings_reset();
