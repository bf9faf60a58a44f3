// Act two's built-in 8x8 font: square-cut letters for the text written into the light map and
// the overlay.
#pragma once
#include <cstdint>

inline constexpr int SMALL_FONT_GLYPHS = 256;
inline constexpr int SMALL_FONT_ROWS = 8;

// Indexed by the character code as an unsigned byte; byte r is pixel row r from the top, its
// most significant bit the leftmost pixel. Codes 0, 32, 129, 130 and 225..255 are blank; the
// printable codes hold letters 7 pixels wide and high, the others block and line graphics.
extern const uint8_t smallFont[SMALL_FONT_GLYPHS][SMALL_FONT_ROWS];
