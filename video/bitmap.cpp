// Sprite tables and the transparent blits; raw picture loading.
#include "video/bitmap.h"

#include <cstdio>
#include <cstring>

#include "files/filelib.h"
#include "kernel/syserror.h"
#include "video/driver.h"

namespace {

const char rcsid[] = "$Id: BITMAP.C 1.6 1996/03/28 21:14:52 zorvath Exp $";

// Building the value from single bytes works at any alignment and on any byte order, which matters
// because 6-byte records leave many offsets unaligned. Bytes 10 27 00 00 give 10000.
uint32_t readLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

uint32_t spriteCount(uint32_t tableBytes) { return tableBytes / SPRITE_RECORD_BYTES; }

// The sprites keep pointers into `pixels`, so that buffer must stay in place for as long as they
// are used. The table itself is not referred to after the call.
void spriteTableBind(const uint8_t* table, uint32_t tableBytes, const uint8_t* pixels,
                     uint32_t pixelBytes, Sprite* out, const char* tableName) {
  const uint32_t count = spriteCount(tableBytes);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = table + i * SPRITE_RECORD_BYTES;
    const uint32_t offset = readLe32(record);
    const uint32_t size = uint32_t(record[4]) * record[5];
    // 64-bit sum: an offset near 4 GB must not wrap round into the data.
    if (uint64_t(offset) + size > pixelBytes) {
      static char message[160];
      std::snprintf(message, sizeof message, "spriteTableBind: sprite %u of \"%s\" lies outside its data.",
                    unsigned(i), tableName ? tableName : "?");
      sys_error(message, rcsid, "bitmap.c", __LINE__);
    }
    out[i].pixels = pixels + offset;
    out[i].width = record[4];
    out[i].height = record[5];
  }
}

void blitTransparent(int width, int height, const uint8_t* source, uint8_t* dest) {
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const uint8_t c = source[col];
      if (c != TRANSPARENT_COLOUR) dest[col] = c;
    }
    source += width;
    dest += FRAME_W;
  }
}

void drawSprite(int x, int y, const Sprite* sprite) {
  // The frame has no room to the left of column 0 or above row 0; such an origin would write
  // outside it, so it draws nothing.
  if (x < 0 || y < 0 || x >= FRAME_W || y >= FRAME_H) return;
  int h = sprite->height;
  // A 16-row sprite at y = 190 keeps its first 10 rows.
  if (y + h >= FRAME_H) h = FRAME_H - y;
  int w = sprite->width;
  int skip = 0;
  if (x + w >= FRAME_W) {
    // The cut-off columns still have to be stepped over in the source. A 32-wide sprite at x = 300
    // draws 20 columns and skips 12. `skip` must be worked out before `w` is reduced.
    skip = x + w - FRAME_W;
    w = FRAME_W - x;
  }
  const uint8_t* source = sprite->pixels;
  uint8_t* dest = drawTarget + y * FRAME_W + x;
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      const uint8_t c = *source++;
      if (c != TRANSPARENT_COLOUR) *dest = c;
      ++dest;
    }
    // The inner loop has already moved `dest` on by `w`, so the rest of the stride brings it to
    // the sprite's left column one row down, while `source` passes the clipped pixels.
    dest += FRAME_W - w;
    source += skip;
  }
}
// The two reads must stay in this order, because the second continues where the palette ends. The
// file is closed before the counts are tested, so the handle is released before a short file is
// reported.
void pictureLoad(const char* name, uint8_t* palette, uint8_t* pixels) {
  const int handle = file_open(name);
  const int gotPalette = file_read(handle, palette, PIC_PALETTE_BYTES);
  const int gotPixels = file_read(handle, pixels, PIC_PIXEL_BYTES);
  file_close(handle);
  if (gotPalette != int(PIC_PALETTE_BYTES) || gotPixels != int(PIC_PIXEL_BYTES)) {
    static char message[128];
    std::snprintf(message, sizeof message, "pictureLoad: \"%s\" is not a 320x200 picture.", name);
    sys_error(message, rcsid, "bitmap.c", __LINE__);
  }
}
