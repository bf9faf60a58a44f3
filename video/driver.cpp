// The video driver: mode 13h, the back buffer, whole-frame copies and fills, the retrace wait,
// and the division and row tables the rasterisers and effects read.
#include "video/driver.h"

#include <cstring>

#include "input/mouse.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "platform/pc_display.h"

static const char rcsid[] = "$Id: DRIVER.C 1.7 1996/04/28 14:52:19 zorvath Exp $";

uint8_t* backBuffer = nullptr;
uint8_t* drawTarget = pc_display_memory();
uint8_t* screenPtr = pc_display_memory();
int32_t divTable[DIV_SIDE * DIV_SIDE];
int32_t rowOffset[ROW_OFFSETS];
DriverProfile driverProfile = DRIVER_ACT_ONE;

// The block setupMode13h allocated; videoOff frees exactly this one.
static uint8_t* backBlock = nullptr;

void buildDivTable() {
  for (int n = -320; n < 320; n++) {
    int32_t* row = divTable + (n + 320) * DIV_SIDE;
    for (int d = -320; d < 320; d++)
      row[d + 320] = (n == 0 || d == 0) ? 0 : int32_t((int64_t(n) << 32) / (int64_t(d) * 65536));
  }
}

void setupRowOffset() {
  for (int y = 0; y < ROW_OFFSETS; y++) rowOffset[y] = (y < FRAME_H ? y : FRAME_H - 1) * FRAME_W;
}

void setupMode13h() {
  buildDivTable();
  backBlock = static_cast<uint8_t*>(memAlloc(BACK_BLOCK_BYTES, rcsid, "driver.c", __LINE__));
  fillBytes(backBlock, FRAME_BYTES, 0);
  if (!selectMode13h(backBlock))
    sys_error("setupMode13h: cannot select video mode.", rcsid, "driver.c", __LINE__);
}

int selectMode13h(uint8_t* buffer) {
  backBuffer = buffer;
  if (buffer) {
    drawTarget = buffer;
    fillBytes(buffer, FRAME_BYTES, 0);
  } else {
    drawTarget = screenPtr;
  }
  pc_set_mode(0x13);
  if (pc_get_mode() != 0x13) return 0;
  // Colour I/O, memory on, 25 MHz clock, high page, both syncs negative.
  pc_write_misc_output(0xE3);
  return 1;
}

void videoOff() {
  if (backBlock) {
    memFree(backBlock, rcsid, "driver.c", __LINE__);
    backBlock = nullptr;
  }
  backBuffer = nullptr;
}

void textMode() {
  if (pc_get_mode() != 0x03) pc_set_mode(0x03);
}

// True when the `count` bytes at `a` and at `b` share any byte.
static bool overlaps(const uint8_t* a, const uint8_t* b, uintptr_t count) {
  uintptr_t x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
  return x < y + count && y < x + count;
}

void showFrame() {
  if (!backBuffer) return;
  if (driverProfile.mouse_on_show) mouse_frame_mode();
  if (!driverProfile.clear_on_show) {
    std::memmove(screenPtr, backBuffer, FRAME_BYTES);
    return;
  }
  // One pass, a 32-bit word at a time: each word goes to the screen and is cleared at once,
  // so the buffer is black for the next frame after a single walk over it. The pointers are
  // held in locals, as the byte stores could otherwise change them for all the compiler knows.
  uint8_t* const screen = screenPtr;
  uint8_t* const back = backBuffer;
  if (!overlaps(screen, back, FRAME_BYTES)) {
    // Separate buffers, the usual case, end the same whatever the order: 64 bytes at a time,
    // which the compiler copies and clears with its widest moves.
    constexpr int BLOCK = 64;
    static_assert(FRAME_BYTES % BLOCK == 0, "the frame is a whole number of blocks");
    for (int offset = 0; offset < FRAME_BYTES; offset += BLOCK) {
      uint8_t block[BLOCK];
      std::memcpy(block, back + offset, BLOCK);
      std::memcpy(screen + offset, block, BLOCK);
      std::memset(back + offset, 0, BLOCK);
    }
    return;
  }
  const uint32_t black = 0;
  for (int offset = 0; offset < FRAME_BYTES; offset += 4) {
    uint32_t word;
    std::memcpy(&word, back + offset, 4);
    std::memcpy(screen + offset, &word, 4);
    std::memcpy(back + offset, &black, 4);
  }
}

void putPixel(int32_t x, int32_t y, uint8_t colour) {
  if (x < 0 || x >= FRAME_W || y < 0 || y >= FRAME_H) return;
  drawTarget[y * FRAME_W + x] = colour;
}

void copyFrame(const uint8_t* source, uint8_t* destination) {
  std::memmove(destination, source, FRAME_BYTES);
}

void fillBytes(void* destination, uint32_t count, uint8_t value) {
  std::memset(destination, value, count & ~3u);
}

void waitRetrace() {
  while (pc_in_retrace()) {
  }
  while (!pc_in_retrace()) {
  }
}
