// The keyboard controller, the BIOS keyboard buffer and the mouse driver services.
#pragma once
#include <cstdint>

// Port 60h: the scan code byte of the keyboard interrupt in progress (set 1; bit 7 = release).
// Read by the IRQ 1 handler. Interrupt context.
uint8_t pc_kbd_data();

// BIOS keyboard services: is a keystroke waiting (int 16h, 01h), read one (00h: scan code in
// the high byte, character in the low byte). Any context; never block.
bool pc_bios_key_waiting();
uint16_t pc_bios_key_read();

// Mouse driver services (int 33h). Reset answers whether a driver is present.
using PcMouseHandler = void (*)(int events, int x, int y, int buttons);
bool pc_mouse_reset();                                   // service 0
void pc_mouse_hide();                                    // service 2
void pc_mouse_set_position(int x, int y);                // service 4
void pc_mouse_set_range_x(int x0, int x1);               // service 7
void pc_mouse_set_range_y(int y0, int y1);               // service 8
void pc_mouse_set_handler(int mask, PcMouseHandler fn);  // service 0Ch; called in interrupt context
