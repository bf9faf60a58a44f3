// The polar feedback effect: the screen re-read through a polar map, halved, with moving clusters.
#pragma once
#include <cstdint>

inline constexpr int POLAR_WAVE_ENTRIES = 512;
inline constexpr int POLAR_ROW_ENTRIES = 264;

// W[i] = trunc(sin(i pi / 256) * 127 + 128), 1..255.
extern int32_t polarWave[POLAR_WAVE_ENTRIES];
// ((i * 200) >> 8) * 320 for 0..255, then the last row's offset.
extern int32_t polarRows[POLAR_ROW_ENTRIES];
// Per screen pixel, the frame offset it reads: column = angle about the centre, row = distance
// plus one. Every entry lies in 320..60668, inside the frame.
extern uint16_t polarMap[64000];
// Frames drawn since init.
extern int32_t polarTime;

void buildPolarTables();
// The grey ramp (i / 2) mod 64 twice over, into `palette`.
void polarGreyPalette(uint8_t* palette);

// One frame: `back` = `screen` read through the map and halved, plus the 256 clusters of
// frame `t`. Does not show it.
void polarFrame(const uint8_t* screen, uint8_t* back, int32_t t);

// Runs the effect through the frame driver until the song reaches position 4 (or Esc).
void polarFeedbackEffect();
