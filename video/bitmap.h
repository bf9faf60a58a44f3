// Raw pictures, sprite tables and the transparent blits that draw sprites into drawTarget.
#pragma once
#include <cstdint>

// Raw picture (".pic"): a 768-byte palette, then 320 x 200 pixel bytes, no header.
inline constexpr uint32_t PIC_PALETTE_BYTES = 768;
inline constexpr uint32_t PIC_PIXEL_BYTES = 64000;
inline constexpr uint32_t PIC_FILE_BYTES = PIC_PALETTE_BYTES + PIC_PIXEL_BYTES;

// Colour index 255 is transparent in every sprite and glyph.
inline constexpr uint8_t TRANSPARENT_COLOUR = 255;
// The largest block blitTransparent takes, in either direction.
inline constexpr int BLIT_MAX = 128;

// A sprite table file (".tab") is an array of 6-byte records, no header: a little-endian
// 32-bit byte offset into the pixel file (".dat"), then width and height (one byte each).
inline constexpr uint32_t SPRITE_RECORD_BYTES = 6;

// A sprite in memory: its record with the offset turned into the address of its pixels
// (width x height bytes, row-major, 255 transparent). The mouse pointer uses the same record.
struct Sprite {
  const uint8_t* pixels;
  uint8_t width;
  uint8_t height;
};

// Number of records in a table file of `tableBytes` bytes (a partial last record is ignored).
uint32_t spriteCount(uint32_t tableBytes);

// Turns the records of a loaded table file into sprites whose pixels point into the loaded
// pixel file. `out` holds spriteCount(tableBytes) entries. A record whose pixels do not lie
// wholly inside the pixel file is reported through sys_error, naming `tableName`; so a
// damaged pair of files never leads a later draw outside the data.
void spriteTableBind(const uint8_t* table, uint32_t tableBytes, const uint8_t* pixels,
                     uint32_t pixelBytes, Sprite* out, const char* tableName);

// Copies a width x height block (1..128 each, caller's duty) to `dest` with a row stride of
// 320, leaving the destination alone where the source byte is 255. No clipping.
void blitTransparent(int width, int height, const uint8_t* source, uint8_t* dest);

// Draws the sprite into drawTarget with its top-left corner at (x, y), clipped at the right
// and bottom edges of the frame. An origin outside the frame draws nothing.
void drawSprite(int x, int y, const Sprite* sprite);

// Reads a raw picture through the file library: the palette into `palette` (768 bytes) and
// the pixels into `pixels` (64000 bytes), with two reads of exactly those sizes. A missing
// file ends the program through file_open's report; a short file through sys_error.
void pictureLoad(const char* name, uint8_t* palette, uint8_t* pixels);
