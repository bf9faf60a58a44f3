// The mouse module: the platform's mouse driver and a pointer drawn on the 320x200 surface.
#pragma once
#include <cstdint>

// A pointer image: width x height bytes, row after row; 255 is transparent.
struct MousePointer {
  uint8_t* data;
  uint8_t width;
  uint8_t height;
};

// The pointer shape; the 3D engine's set-up points it at the pointer table's second record.
extern MousePointer* _current_pointer;

// Button state written by the driver's event handler.
struct MouseButtons {
  volatile int left_held, left_click;
  volatile int right_held, right_click;
  volatile int click_x, click_y;
  volatile int x, y;  // pointer position in screen pixels
};
extern MouseButtons mouse_buttons;

// Start the driver, draw the pointer on the screen. Failures are fatal. Main flow.
void setup_mouse();
// Driver-unit ranges (x is twice the screen x). Fatal when not set up.
void mouse_set_range(int x0, int y0, int x1, int y1);
void mouse_shutdown();
// showFrame calls this before it copies a finished frame: when the mouse is set up, the
// pointer is drawn into drawTarget (its background saved first); otherwise nothing happens.
void mouse_frame_mode();
// Back to drawing the pointer straight onto the screen.
void mouse_direct_mode();
int mouse_initialised();
