// The black hole: a tunnel seen end-on, sampled through a map of angle and radius per pixel.
#include "act_one/hole.h"

#include <cmath>
#include <cstring>

#include "act_one/pace.h"
#include "act_one/pictures.h"
#include "act_one/sync.h"
#include "files/filelib.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "video/driver.h"

static const char rcsid[] = "$Id: TEST.C 1.5 1996/05/11 04:18:36 zorvath Exp $";

int32_t holeSin[HOLE_TRIG_ENTRIES];
int32_t holeCos[HOLE_TRIG_ENTRIES];
uint8_t holeU, holeV;

// 6.28 for a full turn over 4095 steps: the last entries overlap the first a little.
void buildHoleTrig() {
  for (int i = 0; i < HOLE_TRIG_ENTRIES; i++) {
    double a = i * 6.28 * 0.0002442002442002442;
    holeSin[i] = static_cast<int32_t>(1024 * std::sin(a));
    holeCos[i] = static_cast<int32_t>(1024 * std::cos(a));
  }
}

void buildHoleMap(HoleEntry* map, const int32_t* rows) {
  for (int n = 196; n >= 1; n--) {
    for (int i = 0; i < HOLE_TRIG_ENTRIES; i++) {
      int y = 100 - ((holeCos[i] * n) >> 10);
      int x = ((holeSin[i] * n) >> 10) + 160;
      // Samples off the top or bottom go to the last row, those off the left to column 1 of
      // the next row; later, smaller radii overwrite them where they belong.
      if (y < 0) y = 201;
      if (x < 0) x = 321;
      if (y > 202) y = 201;
      HoleEntry& e = map[rows[y] + x];
      e.angle = static_cast<uint16_t>(i);
      e.radius = static_cast<uint16_t>(n);
    }
  }
}

static void paintDot(uint8_t* texture, int offset, uint8_t colour) {
  if (offset >= 0 && offset < HOLE_TEXTURE_BYTES) texture[offset] = colour;
}

// The texture byte under one map entry with the scroll (u, v): angle and radius both wrap.
static uint8_t holeSample(const uint8_t* texture, HoleEntry e, uint8_t u, uint8_t v) {
  unsigned tu = ((e.angle >> 4) + u) & 255u;
  unsigned tv = (e.radius + v) & 255u;
  return texture[tv << 8 | tu];
}

// True when none of the eight bytes of `w` is zero: the usual has-a-zero-byte test, negated.
// It is exact for the word as a whole, since a borrow can only mark a byte above a real zero.
static bool noZeroByte(uint64_t w) {
  return ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) == 0;
}

void holeFrame(uint8_t* back, uint8_t* texture, const HoleEntry* map, const uint8_t* overlay,
               HoleTurn turn) {
  uint8_t u = holeU, v = holeV;
  paintDot(texture, 128 * v + u, 32);
  paintDot(texture, 128 * (holeSin[u] / 256) + u, 33);
  paintDot(texture, 128 * (holeSin[v + 3] / 256) + u, 33);
  // The picture on top is laid in the same pass: the sample under it would be overwritten.
  // The slid-in picture covers most of the screen in long runs, so the pixels go eight at a
  // time: eight it covers whole are copied as one word, eight it leaves open are all sampled
  // without a test each, and only those on its edges are tested pixel by pixel.
  for (int p = 0; p < 64000; p += 8) {
    uint64_t top;
    std::memcpy(&top, overlay + p, sizeof top);
    if (noZeroByte(top)) {
      std::memcpy(back + p, &top, sizeof top);
    } else if (top == 0) {
      for (int i = p; i < p + 8; i++) back[i] = holeSample(texture, map[i], u, v);
    } else {
      for (int i = p; i < p + 8; i++) back[i] = overlay[i] ? overlay[i] : holeSample(texture, map[i], u, v);
    }
  }
  if (turn == HoleTurn::A) {
    holeU = static_cast<uint8_t>(u + 6);
    holeV = static_cast<uint8_t>(v - 4);
  } else {
    holeU = static_cast<uint8_t>(u - 6);
    holeV = static_cast<uint8_t>(v + 4);
  }
}

// "hole.raw": a palette that the effect skips (the slid-in picture's palette stays), then the
// 256x256 texture.
static void loadHoleTexture() {
  uint8_t palette[768];
  int handle = file_open("hole.raw");
  if (file_read(handle, palette, sizeof palette) != int(sizeof palette) ||
      file_read(handle, pictureB, HOLE_TEXTURE_BYTES) != HOLE_TEXTURE_BYTES)
    sys_error("blackHole: \"hole.raw\" is too short", rcsid, "test.c", __LINE__);
  file_close(handle);
}

void blackHoleEffect() {
  auto* map = static_cast<HoleEntry*>(
      memAlloc(HOLE_MAP_ENTRIES * sizeof(HoleEntry), rcsid, "test.c", __LINE__));
  std::memset(map, 0, HOLE_MAP_ENTRIES * sizeof(HoleEntry));
  loadHoleTexture();
  buildHoleTrig();
  buildHoleMap(map, rowOffset);
  int c = 0;
  while (!songAtPosition(7)) {
    c += 1;
    holeFrame(backBuffer, pictureB, map, pictureA, c < 200 ? HoleTurn::B : HoleTurn::A);
    c %= 400;
    waitRetraces(actPace.holeRetraces);
    copyFrame(backBuffer, screenPtr);
  }
  memFree(map, rcsid, "test.c", __LINE__);
}
