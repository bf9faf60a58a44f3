// Act two's hand-drawn extras: pixels and lines over the rendered frame, small-font text into
// the light map and the overlay, and the briefing's typewriter.
#pragma once
#include <cstdint>

// `colour` into backBuffer at x + lineOffset[y] when 0 <= x <= 319 and 0 <= y <= 199.
void scenePixel(int32_t x, int32_t y, uint8_t colour);
// The same bounds: the byte of act2.explosionPicture at that offset into backBuffer.
void copyExplosionPixel(int32_t x, int32_t y);
// The line from (x0, y0) to (x1, y1) into backBuffer, the end point excluded, in 22.10 fixed
// point along its major axis; every pixel clipped as scenePixel clips. Only the stretch of the
// major axis that can reach the frame is walked, so far-off end points cost nothing extra.
void sceneLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour);

// One smallFont glyph into the engine's current light map (256 x 256), top-left corner at
// offset x + 256 y; a pixel whose offset falls outside 1..65535 is dropped.
void drawChar256(int32_t x, int32_t y, unsigned char ch, uint8_t colour);
// Character i of `text` with drawChar256 at (x + 8 i, y).
void drawText256(int32_t x, int32_t y, uint8_t colour, const char* text);
// One glyph into act2.overlayBuffer (320 wide), top-left corner at offset x + 320 y; a pixel
// whose offset falls outside 1..63999 is dropped.
void drawChar320(int32_t x, int32_t y, unsigned char ch, uint8_t colour);
// Character i of `text` with drawChar320 at (x + 8 i, y).
void drawText320(int32_t x, int32_t y, uint8_t colour, const char* text);

// act2.overlayBuffer, read as a 320 x 200 frame, moved up by `rows` rows; the rows it leaves at
// the bottom are cleared.
void scrollOverlay(int32_t rows);
// Every nonzero pixel among the overlay's first `bytes` bytes into backBuffer at the same offset:
// in the overlay's own colour, or in `stamp` when it is not 0. Colour 0 is see-through.
void overlayOverBack(int32_t bytes, uint8_t stamp = 0);

// The briefing typewriter: character i printed with the engine font at (x + 6 i, y) into
// backBuffer, backBuffer copied to the screen, then 5 ms.
void typeText(int32_t x, int32_t y, const char* text);
