// Proportional bitmap fonts and text drawing into drawTarget.
#pragma once
#include <cstdint>

// A font block: 256 little-endian 32-bit glyph offsets (one per character code, counted from
// the start of the block), then glyph records of width, height (one byte each) and
// width x height pixel bytes, row-major, 255 transparent. The record right after the table is
// the blank glyph: a character whose offset is FONT_BLANK_OFFSET is not drawn, the pen only
// moves on by that record's width plus one. The line height is the height of character 0.
inline constexpr uint32_t FONT_TABLE_BYTES = 1024;
inline constexpr uint32_t FONT_BLANK_OFFSET = 1024;
inline constexpr int FONT_MAX_GLYPH = 128;

// The formatted text of textPrintf and textPrintfFont: one static buffer of this size;
// longer text is cut.
inline constexpr int TEXT_BUFFER_BYTES = 512;

// The engine font ("root/font2.dat"), set by the engine set-up after fontCheck has passed it;
// null until then, and textPrintf draws nothing while it is null.
extern const uint8_t* engineFont;

// True when `size` bytes at `block` form a whole font block: the table and the blank glyph
// are present and every glyph record lies inside the block, 1..128 by 1..128 pixels (the
// blank glyph may be 0 high). Loaders call it on a font read from a file before drawing
// with it; drawText trusts its font.
bool fontCheck(const uint8_t* block, uint32_t size);

// Line height of a font: the height of character 0's glyph.
int fontLineHeight(const uint8_t* font);

// Width in pixels that drawText's pen moves over the first line of `text`, the one-pixel gap
// after the last glyph included.
int textWidth(const char* text, const uint8_t* font);

// Draws the text into drawTarget with its top-left corner at (x, y). Newline (10) starts a
// new line one line height plus one row lower, at x again. Text that runs past the right edge
// continues on the next rows as the frame's layout gives; pixels that would fall outside the
// 64000-byte frame are dropped.
void drawText(int x, int y, const char* text, const uint8_t* font);

// Formats the arguments (printf rules) and draws the text with the engine font; does nothing
// while no engine font is set.
void textPrintf(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same with the given font; does nothing when `font` is null.
void textPrintfFont(int x, int y, const uint8_t* font, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
