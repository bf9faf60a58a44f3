// Proportional bitmap fonts: checking a font block, measuring and drawing text.
#include "video/font.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "video/bitmap.h"
#include "video/driver.h"

// While this is null, textPrintf draws nothing.
const uint8_t* engineFont = nullptr;

namespace {

[[maybe_unused]] const char rcsid[] = "$Id: FONT.C 1.5 1996/03/28 21:15:07 zorvath Exp $";

// Shared by both printf forms, as one static buffer.
char textBuffer[TEXT_BUFFER_BYTES];

// The block opens with 256 little-endian offsets of four bytes, counted from the start of the
// block. Code 65 is read from bytes 260 to 263.
uint32_t glyphOffset(const uint8_t* font, uint8_t c) {
  const uint8_t* p = font + 4u * c;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A glyph that straddles the frame's edge: only the pixels inside the 64000 bytes are written.
void blitClipped(int width, int height, const uint8_t* source, long at) {
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      // Clipping works on the position in the frame, not on the column, so pixels past the right
      // edge continue at the left of the next row. With `at` = -2, the first two columns of the
      // top row are dropped.
      const long p = at + long(row) * FRAME_W + col;
      const uint8_t c = source[row * width + col];
      if (c != TRANSPARENT_COLOUR && p >= 0 && p < FRAME_BYTES) drawTarget[p] = c;
    }
  }
}

}  // namespace

bool fontCheck(const uint8_t* block, uint32_t size) {
  // This size test also keeps `size - 2` below from wrapping round.
  if (block == nullptr || size < FONT_TABLE_BYTES + 2) return false;
  for (int c = 0; c < 256; ++c) {
    const uint32_t offset = glyphOffset(block, uint8_t(c));
    // Both size bytes must lie inside the block before they are read. The drawing routines repeat
    // none of these tests, so a font should pass here first.
    if (offset < FONT_TABLE_BYTES || offset > size - 2) return false;
    const uint32_t w = block[offset], h = block[offset + 1];
    if (w > uint32_t(FONT_MAX_GLYPH) || h > uint32_t(FONT_MAX_GLYPH)) return false;
    if (uint64_t(offset) + 2 + uint64_t(w) * h > size) return false;
    // Drawn glyphs must have pixels; only the blank record may be empty.
    if (offset != FONT_BLANK_OFFSET && (w == 0 || h == 0)) return false;
  }
  return true;
}

int fontLineHeight(const uint8_t* font) { return font[glyphOffset(font, 0) + 1]; }

// Each glyph counts one extra column for spacing, including the last: widths 5 and 3 give 10.
// Measuring stops at the first newline. Reading unsigned characters keeps codes from 128 up as
// valid table indices.
int textWidth(const char* text, const uint8_t* font) {
  int width = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && *p != '\n'; ++p)
    width += font[glyphOffset(font, *p)] + 1;
  return width;
}

void drawText(int x, int y, const char* text, const uint8_t* font) {
  // Glyph 0 sets the line height for the whole font. A height of 7 gives a step of 8 rows, or 2560
  // bytes.
  const int lineStep = (fontLineHeight(font) + 1) * FRAME_W;
  long lineStart = long(y) * FRAME_W + x;
  long pen = lineStart;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '\n') {
      lineStart += lineStep;
      pen = lineStart;
      continue;
    }
    const uint32_t offset = glyphOffset(font, *p);
    const int width = font[offset];
    if (offset != FONT_BLANK_OFFSET) {
      const int height = font[offset + 1];
      const uint8_t* pixels = font + offset + 2;
      // Index of the glyph's bottom-right pixel. If it and the pen are both inside the frame, so
      // is everything between, and the unclipped blit can be used. A 5 x 7 glyph at 100 ends at
      // 2024.
      const long last = pen + long(height - 1) * FRAME_W + width - 1;
      if (pen >= 0 && last < FRAME_BYTES)
        blitTransparent(width, height, pixels, drawTarget + pen);
      else
        blitClipped(width, height, pixels, pen);
    }
    // Blank glyphs move the pen too, which is how spaces get their width.
    pen += width + 1;
  }
}

void textPrintf(int x, int y, const char* format, ...) {
  if (engineFont == nullptr) return;
  va_list args;
  va_start(args, format);
  // Longer text is cut to fit the buffer and still ends in a zero. Each call overwrites the text
  // of the last one, from either printf form, so calls must not overlap.
  std::vsnprintf(textBuffer, sizeof textBuffer, format, args);
  va_end(args);
  drawText(x, y, textBuffer, engineFont);
}

void textPrintfFont(int x, int y, const uint8_t* font, const char* format, ...) {
  if (font == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(textBuffer, sizeof textBuffer, format, args);
  va_end(args);
  drawText(x, y, textBuffer, font);
}
