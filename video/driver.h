// The video driver: mode 13h, the back buffer, whole-frame operations and the division table.
#pragma once
#include <cstdint>

inline constexpr int FRAME_W = 320;
inline constexpr int FRAME_H = 200;
inline constexpr int FRAME_BYTES = FRAME_W * FRAME_H;
// The back-buffer block holds two frames' worth; only the first frame is shown or cleared.
inline constexpr int BACK_BLOCK_BYTES = 2 * FRAME_BYTES;
inline constexpr int DIV_SIDE = 640;
inline constexpr int ROW_OFFSETS = 500;

// A 320x200 picture of palette indices, row-major, stride 320.
using FrameBuffer = uint8_t[FRAME_BYTES];

// The off-screen frame (null before setupMode13h and after videoOff).
extern uint8_t* backBuffer;
// Where the drawing primitives write: the screen until a back buffer exists, then the buffer.
extern uint8_t* drawTarget;
// The screen: the platform's display memory. Nothing changes it.
extern uint8_t* screenPtr;

// n * 65536 / d truncated toward zero, n and d in -320..319; entry (n, d) at
// [(n + 320) * 640 + (d + 320)]; 0 where n or d is 0. Built by setupMode13h.
extern int32_t divTable[DIV_SIDE * DIV_SIDE];
inline int32_t divEntry(int n, int d) { return divTable[(n + 320) * DIV_SIDE + (d + 320)]; }
// Fills divTable. setupMode13h calls it; the older engine start calls it before any display
// is selected.
void buildDivTable();

// y * 320 for rows 0..199; rows 200..499 clamp to row 199 (63680). Filled by setupRowOffset.
extern int32_t rowOffset[ROW_OFFSETS];
void setupRowOffset();

// How showFrame behaves: act one clears the back buffer as it copies and lets the mouse draw
// its pointer first; act two copies only.
struct DriverProfile {
  bool clear_on_show;
  bool mouse_on_show;
};
inline constexpr DriverProfile DRIVER_ACT_ONE{true, true};
inline constexpr DriverProfile DRIVER_ACT_TWO{false, false};
extern DriverProfile driverProfile;  // DRIVER_ACT_ONE unless the program says otherwise

// Boot: divTable, the back-buffer block (memory manager, module "driver"), mode 13h.
// A failed mode set is reported through sys_error and ends the program.
void setupMode13h();
// Remember `buffer` (or null) as the back buffer, point drawTarget, set mode 13h and the
// Miscellaneous Output Register. 1 on success, 0 when the adapter is not in mode 13h.
int selectMode13h(uint8_t* buffer);
// Free the back-buffer block, if any; backBuffer becomes null.
void videoOff();
// Back to 80x25 text mode unless it is current already.
void textMode();
// Copy the back buffer to the screen (see driverProfile); nothing when there is none.
void showFrame();
// One pixel into drawTarget; coordinates outside 320x200 are ignored.
void putPixel(int32_t x, int32_t y, uint8_t colour);
// 64000 bytes as 16000 32-bit words.
void copyFrame(const uint8_t* source, uint8_t* destination);
// `value` replicated into count / 4 words (count a positive multiple of 4).
void fillBytes(void* destination, uint32_t count, uint8_t value);
// Wait for the start of the next vertical retrace (out of it first, then into it).
void waitRetrace();
