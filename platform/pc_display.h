// The PC's display as the show sees it: mode 13h, display memory, the DAC, the retrace bit.
#pragma once
#include <cstdint>

// Size of the mode-13h frame and of the DAC, in bytes.
inline constexpr int PC_SCREEN_W = 320;
inline constexpr int PC_SCREEN_H = 200;
inline constexpr int PC_SCREEN_BYTES = PC_SCREEN_W * PC_SCREEN_H;
inline constexpr int PC_DAC_BYTES = 768;
// Display memory reaches past the visible frame, as the adapter's does: drawing that runs below
// row 199 (the rasterisers may write rows up to 318 into a back-buffer block of the same size)
// lands in memory nobody sees instead of outside the platform's buffer.
inline constexpr int PC_DISPLAY_MEMORY_BYTES = 2 * PC_SCREEN_BYTES;

// The mode-13h display: 800 x 449 dots at 25.175 MHz, 70.086 Hz. Frame k's vertical retrace
// starts at exactly k * PC_FRAME_US_NUM / PC_FRAME_US_DEN microseconds of the platform clock.
inline constexpr uint64_t PC_FRAME_US_NUM = 14368000;
inline constexpr uint64_t PC_FRAME_US_DEN = 1007;

// BIOS video service 00h: select a video mode (0x13 or 0x03) and clear display memory; mode
// 13h also loads the adapter's standard 256-colour table into the DAC (15 white, 248..255
// black). Main flow only; never blocks.
void pc_set_mode(int mode);
// BIOS video service 0Fh: the current video mode. Main flow only.
int pc_get_mode();

// Display memory (what the show calls the screen, address 0xA0000): the first 64000 of its
// PC_DISPLAY_MEMORY_BYTES bytes are the frame.
// Valid for the whole process; the backend scans it out at every retrace that passes
// while the program is inside a platform call.
uint8_t* pc_display_memory();

// DAC: write or read `count` entries from `first`, three 6-bit components (0..63) each.
// Values above 63 keep their low six bits, as the hardware does. Main flow only.
void pc_dac_write(int first, int count, const uint8_t* rgb);
void pc_dac_read(int first, int count, uint8_t* rgb);

// Input Status Register 1 (port 3DAh), bit 3: true while the vertical retrace is on.
// A read lets time pass: it is how busy retrace waits advance the clock, so a loop polling
// it never spins without the clock moving (headless: the clock jumps to the next edge or
// interrupt; sdl: the first read after an edge returns at once, a further read in the same
// half-frame sleeps until the next edge). Main flow only.
bool pc_in_retrace();

// Miscellaneous Output Register (port 3C2h): recorded, readable for tests.
void pc_write_misc_output(uint8_t value);
uint8_t pc_read_misc_output();
