// PCX pictures: the run-length decoder of act two's pictures and the encoder of the data tools.
#include "video/pcx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kernel/syserror.h"
#include "kernel/sysmem.h"

static const char rcsid[] = "$Id: PCX.C 1.3 1996/02/11 18:27:45 zorvath Exp $";

// The file's parts: a 128-byte header, the pixel data, the 0Ch marker, 768 palette bytes.
static constexpr uint32_t HEADER_BYTES = 128;
static constexpr uint32_t PALETTE_BYTES = 768;
static constexpr uint32_t SHORTEST_FILE = HEADER_BYTES + 1 + PALETTE_BYTES;
static constexpr uint8_t RUN_FLAG = 0xC0;   // a byte with both top bits set starts a run
static constexpr uint8_t MAX_RUN = 63;
static constexpr uint8_t PALETTE_MARKER = 0x0C;

bool decodePcx(const uint8_t* file, uint32_t length, uint8_t* pixels, uint8_t* palette,
               uint32_t count) {
  if (length < SHORTEST_FILE) return false;
  // The palette goes first: a caller that wants none passes the pixels, which then overwrite it.
  const uint8_t* source = file + length - PALETTE_BYTES;
  for (uint32_t i = 0; i < PALETTE_BYTES; i++) palette[i] = source[i] >> 2;
  // The pixel data ends where the marker sits; a picture that runs out there leaves the rest
  // of the buffer black, and a run past `count` is cut.
  const uint32_t end = length - PALETTE_BYTES - 1;
  uint32_t k = HEADER_BYTES, j = 0;
  while (j < count && k < end) {
    const uint8_t b = file[k];
    if (b < RUN_FLAG) {
      pixels[j++] = b;
      k += 1;
      continue;
    }
    if (k + 1 >= end) break;  // the run's value would be the marker
    const uint32_t run = std::min<uint32_t>(b - RUN_FLAG, count - j);
    std::memset(pixels + j, file[k + 1], run);
    j += run;
    k += 2;
  }
  if (j < count) std::memset(pixels + j, 0, count - j);
  return true;
}

[[noreturn]] static void tooShort(const char* name, int line) {
  static char message[160];
  std::snprintf(message, sizeof message, "readPcx: %.64s is too short for a PCX picture", name);
  sys_error(message, rcsid, "pcx.c", line);
}

void readPcx(const char* name, uint8_t* pixels, uint8_t* palette, uint32_t count,
             const FileOps& ops) {
  const int handle = ops.open(name);
  const int length = ops.filelength(handle);
  if (length < static_cast<int>(SHORTEST_FILE)) {
    ops.close(handle);
    tooShort(name, __LINE__);
  }
  const uint32_t size = static_cast<uint32_t>(length) + 1;
  uint8_t* file = static_cast<uint8_t*>(memAlloc(size, rcsid, "pcx.c", __LINE__));
  const int got = ops.read(handle, file, length);
  ops.close(handle);
  // A member that gives less than its length is decoded as what it gave, and only if that
  // still holds a header and a palette.
  const bool decoded = decodePcx(file, got > 0 ? static_cast<uint32_t>(got) : 0, pixels, palette, count);
  memFree(file, rcsid, "pcx.c", __LINE__);
  if (!decoded) tooShort(name, __LINE__);
}

static void put16(uint8_t* at, int value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// A 6-bit DAC component widened to 8 bits so that 63 is full and >> 2 gives it back.
static uint8_t widen(uint8_t v) {
  v &= 63;
  return static_cast<uint8_t>(v << 2 | v >> 4);
}

// One scan line as runs of up to 63 equal bytes; a lone byte below 192 stands for itself.
static void encodeLine(const uint8_t* line, int width, std::vector<uint8_t>& out) {
  for (int i = 0; i < width;) {
    const uint8_t v = line[i];
    int run = 1;
    while (i + run < width && run < MAX_RUN && line[i + run] == v) run++;
    if (run > 1 || v >= RUN_FLAG) out.push_back(static_cast<uint8_t>(RUN_FLAG | run));
    out.push_back(v);
    i += run;
  }
}

std::vector<uint8_t> encodePcx(const uint8_t* pixels, int width, int height,
                               const uint8_t* palette) {
  if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF) return {};
  std::vector<uint8_t> out(HEADER_BYTES, 0);
  uint8_t* h = out.data();
  h[0] = 10;  // ZSoft
  h[1] = 5;   // version 5: 256-colour palette at the end
  h[2] = 1;   // run-length encoding
  h[3] = 8;   // bits per pixel and plane
  put16(h + 4, 0);  // window: x min, y min, x max, y max (inclusive)
  put16(h + 6, 0);
  put16(h + 8, width - 1);
  put16(h + 10, height - 1);
  put16(h + 12, 72);  // resolution in dots per inch
  put16(h + 14, 72);
  for (int i = 0; i < 48; i++) h[16 + i] = widen(palette[i]);  // the 16-colour header palette
  h[65] = 1;  // planes
  put16(h + 66, width);  // bytes per line: the decoder reads one continuous stream
  put16(h + 68, 1);      // palette information: colour
  put16(h + 70, width);  // screen size
  put16(h + 72, height);
  out.reserve(HEADER_BYTES + size_t(width) * size_t(height) + 1 + PALETTE_BYTES);
  for (int y = 0; y < height; y++) encodeLine(pixels + size_t(y) * size_t(width), width, out);
  out.push_back(PALETTE_MARKER);
  for (uint32_t i = 0; i < PALETTE_BYTES; i++) out.push_back(widen(palette[i]));
  return out;
}
