// The built-in 8x8 font of the member list and its shadowed text.
#pragma once
#include <cstdint>

inline constexpr int FONT8_GLYPHS = 128;

// Glyph rows top to bottom, the most significant bit the leftmost pixel. Codes 0..31 and 127
// are blank.
extern const uint8_t font8x8[FONT8_GLYPHS][8];

// Sets the pixels of character `c` with its top-left corner at (x, y) of `frame`, rows from
// rowOffset (y 0..499); clear bits leave the frame alone and pixels outside the 64000 bytes are
// dropped. Codes of 128 and above have no glyph and draw nothing.
void drawChar8(uint8_t* frame, int x, int y, unsigned char c, uint8_t colour);
// The text in colour 255 over its shadow in colour 0 one pixel down and right, 8 pixels a
// character, no line breaks.
void drawText8(uint8_t* frame, int x, int y, const char* text);
