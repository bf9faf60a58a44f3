// The polar feedback effect: old frames wrap around the centre and fade as new clusters arrive.
#include "act_one/polar.h"

#include <cmath>
#include <cstring>

#include "act_one/pictures.h"
#include "act_one/sync.h"
#include "kernel/frame.h"
#include "video/driver.h"
#include "video/palette.h"

// Feeds the screen back into itself: each frame reads the shown one through a fixed map at half
// brightness, adds new bright clusters and is shown in turn, becoming the next frame's source.
// run_effect drives polarInit, polarUpdate and polarDraw. The tables must be built and the screen
// cleared before the first frame, or old pixels would be drawn into the loop.
[[maybe_unused]] static const char rcsid[] = "$Id: POLAR.C 1.2 1996/04/28 17:03:22 zorvath Exp $";

int32_t polarWave[POLAR_WAVE_ENTRIES];
int32_t polarRows[POLAR_ROW_ENTRIES];
uint16_t polarMap[64000];
int32_t polarTime;

void buildPolarTables() {
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < POLAR_WAVE_ENTRIES; i++)
    polarWave[i] = static_cast<int32_t>(std::sin(i * pi * (1.0 / 256)) * 127 + 128);
  for (int i = 0; i < POLAR_ROW_ENTRIES; i++)
    polarRows[i] = i < 256 ? ((i * 200) >> 8) * 320 : 63680;
  uint16_t* m = polarMap;
  for (int i = -100; i < 100; i++) {
    for (int j = -160; j < 160; j++) {
      // The added 1 keeps the row at 1 or more, so a negative column below still lands inside the
      // frame. The far corner (-100, -160) gives row 189.
      int32_t v = static_cast<int32_t>(std::sqrt(double(i * i + j * j)) + 1);
      // The half keeps the divisor from being zero at j = 0. atan covers only half a turn, -79..79
      // here, so the left half of the screen is moved on by 160. A negative u falls at the end of
      // the row above: i = -100, j = 0 gives u = -79, v = 101, which is row 100, column 241.
      int32_t u = static_cast<int32_t>(std::atan(i / (j + 0.5)) * 160 * 0.3183098861837907);
      if (j < 0) u += 160;
      *m++ = static_cast<uint16_t>(u + 320 * v);
    }
  }
}

void polarGreyPalette(uint8_t* palette) {
  // Entry 127 is the brightest grey, 63, and entry 128 is black again.
  for (int i = 0; i < 256; i++)
    std::memset(palette + 3 * i, (i / 2) % 64, 3);
}

// The two frames must not be the same memory: the map reads from all over the screen, and would
// pick up pixels already written.
void polarFrame(const uint8_t* screen, uint8_t* back, int32_t t) {
  // Four pixels a word; the mask keeps each byte's low bit from sliding into its neighbour.
  for (int p = 0; p < 64000; p += 4) {
    uint32_t w = uint32_t(screen[polarMap[p]]) | uint32_t(screen[polarMap[p + 1]]) << 8 |
                 uint32_t(screen[polarMap[p + 2]]) << 16 | uint32_t(screen[polarMap[p + 3]]) << 24;
    w = (w >> 1) & 0x7F7F7F7Fu;
    std::memcpy(back + p, &w, 4);
  }
  const int32_t* W = polarWave;
  for (int32_t n = 0; n < 256; n++) {
    // Each sum is at most 255 + 255 + 15 = 525, so x stays within 302 and y within 238, and the
    // table row within 185. The masks wrap the wave index as t grows.
    int32_t s1 = W[(n + 16 * t) & 511] + W[(n + 17 * t) & 511] + (W[(7 * n + 99 * t) & 511] >> 4);
    int32_t s2 = W[(n + 14 * t) & 511] + W[(n + 15 * t) & 511] + (W[(8 * n + 112 * t) & 511] >> 4);
    int32_t x = 304 * s1 / 528;
    int32_t y = 240 * s2 / 528;
    // A cluster is 16 dots in four rows, each one line down and 56 columns right of the last (376
    // = 320 + 56). The furthest dot lies 1192 bytes on, still inside the frame from row 185.
    uint8_t* q = back + polarRows[y] + x;
    // Runs from 0 to 63, so clusters 0 to 3 add nothing. Where dots pile up the byte may pass 127
    // and turn dark again.
    uint8_t add = static_cast<uint8_t>(n >> 2);
    for (int k = 0; k < 4; k++)
      for (int m = 1; m <= 4; m++) q[376 * k + 16 * m] += add;
  }
}

static void polarInit() {
  buildPolarTables();
  polarGreyPalette(picturePalette);
  setPalette(picturePalette);
  polarTime = 0;
  fillBytes(screenPtr, FRAME_BYTES, 0);
}

// The motion follows the drawn frames; update only watches the song.
static int polarUpdate() { return !songAtPosition(4); }

static void polarDraw() {
  polarFrame(screenPtr, backBuffer, polarTime);
  copyFrame(backBuffer, screenPtr);
  polarTime++;
}

void polarFeedbackEffect() {
  run_effect(polarInit, polarUpdate, polarDraw);
}
