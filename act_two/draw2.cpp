// Act two's pixels, lines and small-font text, and the briefing typewriter.
#include "act_two/draw2.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>

#include "act_two/smallfont.h"
#include "act_two/state.h"
#include "engine/engine.h"
#include "platform/pc_clock.h"
#include "video/driver.h"
#include "video/font.h"

static constexpr int64_t LIGHT_MAP_SIDE = 256;
static constexpr int64_t LIGHT_MAP_LAST = 65535;
static constexpr int64_t OVERLAY_LAST = FRAME_BYTES - 1;

static bool onFrame(int64_t x, int64_t y) { return x >= 0 && x < FRAME_W && y >= 0 && y < FRAME_H; }

void scenePixel(int32_t x, int32_t y, uint8_t colour) {
  if (!onFrame(x, y) || backBuffer == nullptr) return;
  backBuffer[x + act2.lineOffset[y]] = colour;
}

void copyExplosionPixel(int32_t x, int32_t y) {
  if (!onFrame(x, y) || backBuffer == nullptr || act2.explosionPicture == nullptr) return;
  const int32_t at = x + act2.lineOffset[y];
  backBuffer[at] = act2.explosionPicture[at];
}

// A pixel of a line, whose coordinates may lie far beyond 32 bits' worth of frame.
static void linePixel(int64_t x, int64_t y, uint8_t colour) {
  if (onFrame(x, y)) scenePixel(static_cast<int32_t>(x), static_cast<int32_t>(y), colour);
}

// The half-open run [from, to) of a major axis, cut to the coordinates 0..limit - 1 that a
// pixel can have on the frame: pixels beyond are clipped anyway.
static void clipRun(int64_t& from, int64_t& to, int64_t limit) {
  from = std::max<int64_t>(from, 0);
  to = std::min<int64_t>(to, limit);
}

// The 22.10 line offset at the other axis's zero: (a1 b0 - a0 b1) 1024 / da, shifted down by
// 10. The products need more than 64 bits for end points near the 32-bit limits; the result
// fits.
static int64_t lineBase(int64_t a0, int64_t b0, int64_t a1, int64_t b1, int64_t da) {
  const __int128 cross = static_cast<__int128>(a1) * b0 - static_cast<__int128>(a0) * b1;
  return static_cast<int64_t>(cross * 1024 / da) >> 10;
}

void sceneLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
  if (x0 == x1 && y0 == y1) return;
  if (x0 == x1) {
    int64_t from = std::min(y0, y1), to = std::max(y0, y1);
    clipRun(from, to, FRAME_H);
    for (int64_t y = from; y < to; y++) linePixel(x0, y, colour);
    return;
  }
  if (y0 == y1) {
    int64_t from = std::min(x0, x1), to = std::max(x0, x1);
    clipRun(from, to, FRAME_W);
    for (int64_t x = from; x < to; x++) linePixel(x, y0, colour);
    return;
  }
  int64_t ax = x0, ay = y0, bx = x1, by = y1;
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const int64_t dx = bx - ax;
  const int64_t dy = by - ay;
  if (dx > std::llabs(dy)) {
    const int64_t slope = dy * 1024 / dx;
    const int64_t base = lineBase(ax, ay, bx, by, dx);
    int64_t from = ax, to = bx;
    clipRun(from, to, FRAME_W);
    for (int64_t x = from; x < to; x++) linePixel(x, base + ((x * slope) >> 10), colour);
  } else {
    const int64_t slope = dx * 1024 / dy;
    const int64_t base = lineBase(ay, ax, by, bx, dy);
    int64_t from = std::min(ay, by), to = std::max(ay, by);
    clipRun(from, to, FRAME_H);
    for (int64_t y = from; y < to; y++) linePixel(base + ((y * slope) >> 10), y, colour);
  }
}

// The set pixels of glyph `ch` into `map` at base + r stride + c, where that offset lies in
// 1..last.
static void drawGlyph(uint8_t* map, int64_t base, int64_t stride, int64_t last, unsigned char ch,
                      uint8_t colour) {
  if (map == nullptr) return;
  const uint8_t* glyph = smallFont[ch];
  for (int r = 0; r < SMALL_FONT_ROWS; r++) {
    for (int c = 0; c < 8; c++) {
      if (!(glyph[r] & (0x80 >> c))) continue;
      const int64_t at = base + r * stride + c;
      if (at >= 1 && at <= last) map[at] = colour;
    }
  }
}

static void char256(int64_t x, int64_t y, unsigned char ch, uint8_t colour) {
  drawGlyph(engineLightMap(), x + LIGHT_MAP_SIDE * y, LIGHT_MAP_SIDE, LIGHT_MAP_LAST, ch, colour);
}

static void char320(int64_t x, int64_t y, unsigned char ch, uint8_t colour) {
  drawGlyph(act2.overlayBuffer, x + FRAME_W * y, FRAME_W, OVERLAY_LAST, ch, colour);
}

void drawChar256(int32_t x, int32_t y, unsigned char ch, uint8_t colour) { char256(x, y, ch, colour); }

void drawText256(int32_t x, int32_t y, uint8_t colour, const char* text) {
  for (int64_t i = 0; text[i]; i++) char256(x + 8 * i, y, static_cast<unsigned char>(text[i]), colour);
}

void drawChar320(int32_t x, int32_t y, unsigned char ch, uint8_t colour) { char320(x, y, ch, colour); }

void drawText320(int32_t x, int32_t y, uint8_t colour, const char* text) {
  for (int64_t i = 0; text[i]; i++) char320(x + 8 * i, y, static_cast<unsigned char>(text[i]), colour);
}

void typeText(int32_t x, int32_t y, const char* text) {
  for (int i = 0; text[i]; i++) {
    // The engine font draws into drawTarget; the typed text belongs to the back buffer.
    uint8_t* const target = drawTarget;
    if (backBuffer != nullptr) drawTarget = backBuffer;
    textPrintf(x + 6 * i, y, "%c", text[i]);
    drawTarget = target;
    if (backBuffer != nullptr) copyFrame(backBuffer, screenPtr);
    pc_delay_ms(5);
  }
}

void scrollOverlay(int32_t rows) {
  const int32_t moved = rows * FRAME_W;
  uint8_t* overlay = act2.overlayBuffer;
  std::memmove(overlay, overlay + moved, FRAME_BYTES - moved);
  std::memset(overlay + FRAME_BYTES - moved, 0, moved);
}

void overlayOverBack(int32_t bytes, uint8_t stamp) {
  const uint8_t* overlay = act2.overlayBuffer;
  // Text and pictures leave long stretches of 0: eight empty bytes at a time are passed over.
  int32_t j = 0;
  for (; j + 8 <= bytes; j += 8) {
    uint64_t eight;
    std::memcpy(&eight, overlay + j, sizeof eight);
    if (eight == 0) continue;
    for (int32_t k = j; k < j + 8; k++) {
      if (overlay[k] != 0) backBuffer[k] = stamp ? stamp : overlay[k];
    }
  }
  for (; j < bytes; j++) {
    if (overlay[j] != 0) backBuffer[j] = stamp ? stamp : overlay[j];
  }
}
