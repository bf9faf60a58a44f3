// Integer trigonometry and roots for the data tools: exact on every machine.
#pragma once
#include <cstdint>

// Angles in 1/4096 of a turn; results scaled by 16384.
int kdSin(int angle);
int kdCos(int angle);
// Angle of (x, y) in 1/4096 of a turn, 0 along +x, counter-clockwise with y up.
int kdAtan2(int y, int x);
// Floor of the square root.
uint32_t kdIsqrt(uint64_t v);
