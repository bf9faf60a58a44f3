// The mouse module: driver set-up, button clicks, and the pointer drawn with its saved background.
#include "input/mouse.h"

#include <cstring>

#include "kernel/sysmem.h"
#include "kernel/syserror.h"
#include "platform/pc_clock.h"
#include "platform/pc_display.h"
#include "platform/pc_keyboard.h"
#include "video/driver.h"

// The mouse module reports under the revision id of module main.
static const char rcsid[] = "$Id: MAIN.C 3.12 1996/05/25 03:41:55 zorvath Exp $";

MousePointer* _current_pointer = nullptr;
MouseButtons mouse_buttons{};

namespace {

// Side of the square saved under the pointer, and the row stride of the background buffer. A
// pointer of up to 16 by 16 pixels can be fully restored from it.
constexpr int BOX = 16;
constexpr int BACKGROUND_BYTES = 2048;
constexpr int EVENT_MASK = 31;  // movement, left and right press and release
constexpr int EV_LEFT_DOWN = 2, EV_LEFT_UP = 4, EV_RIGHT_DOWN = 8, EV_RIGHT_UP = 16;

int initialised = 0;
int frame_mode = 0;
uint8_t* surface = nullptr;
uint8_t* background = nullptr;
// The box saved under the drawn pointer.
int saved_x = 0, saved_y = 0, saved_w = 0, saved_h = 0;

void save_background() {
  // Both coordinates are copied with interrupts off, so an event cannot change one between the two
  // reads.
  pc_disable_interrupts();
  saved_x = mouse_buttons.x;
  saved_y = mouse_buttons.y;
  pc_enable_interrupts();
  if (saved_x < 0 || saved_y < 0 || saved_x >= 320 || saved_y >= 200) {
    saved_w = saved_h = 0;
    return;
  }
  // The box is clipped at the right and bottom edges: at x 314, 314 + 16 passes 320, so 6 columns
  // are kept.
  saved_w = saved_x + BOX > 320 ? 320 - saved_x : BOX;
  saved_h = saved_y + BOX > 200 ? 200 - saved_y : BOX;
  for (int row = 0; row < saved_h; row++) {
    std::memcpy(background + row * BOX, surface + (saved_y + row) * 320 + saved_x, saved_w);
  }
}

void restore_background() {
  for (int row = 0; row < saved_h; row++) {
    std::memcpy(surface + (saved_y + row) * 320 + saved_x, background + row * BOX, saved_w);
  }
}

void draw_pointer() {
  const MousePointer* p = _current_pointer;
  // Drawing uses the saved corner, not the live position, so the pixels painted over are the ones
  // just saved.
  if (!p || !p->data || saved_x < 0 || saved_y < 0 || saved_x >= 320 || saved_y >= 200) return;
  const int w = saved_x + p->width > 320 ? 320 - saved_x : p->width;
  const int h = saved_y + p->height > 200 ? 200 - saved_y : p->height;
  for (int row = 0; row < h; row++) {
    const uint8_t* src = p->data + row * p->width;
    uint8_t* dst = surface + (saved_y + row) * 320 + saved_x;
    for (int col = 0; col < w; col++) {
      if (src[col] != 255) dst[col] = src[col];
    }
  }
}

void click(int events, int down, int up, volatile int& held, volatile int& clicked, int x, int y) {
  if (events & down) {
    // A click is latched only on the change from released to held, along with its position.
    // Nothing in this module clears the latch, so the reader has to.
    if (!held) {
      clicked = 1;
      mouse_buttons.click_x = x;
      mouse_buttons.click_y = y;
    }
    held = 1;
  } else if (events & up) {
    held = 0;
  }
}

void mouse_event(int events, int driver_x, int driver_y, int) {
  const int x = driver_x >> 1;
  const int y = driver_y;
  click(events, EV_LEFT_DOWN, EV_LEFT_UP, mouse_buttons.left_held, mouse_buttons.left_click, x, y);
  click(events, EV_RIGHT_DOWN, EV_RIGHT_UP, mouse_buttons.right_held, mouse_buttons.right_click, x, y);
  mouse_buttons.x = x;
  mouse_buttons.y = y;
  if (!frame_mode && initialised) {
    // The old box must go back before the new one is saved, or the new background would contain
    // the old pointer. The position is stored first because save_background reads it.
    restore_background();
    save_background();
    draw_pointer();
  }
}

}  // namespace

int mouse_initialised() { return initialised; }

void setup_mouse() {
  if (!_current_pointer) {
    sys_error("setup_mouse: _current_pointer is null, cannot draw mouse pointer.", rcsid, "mouse.c", 81);
  }
  if (!pc_mouse_reset()) sys_error("Error: Mouse driver not present.\n", rcsid, "mouse.c", 86);
  pc_mouse_hide();
  background = static_cast<uint8_t*>(memAlloc(BACKGROUND_BYTES, rcsid, "mouse.c", 94));
  // This is set before the range call, which is fatal while the flag is 0. The surface and buffer
  // are ready before the handler is hooked, as an event draws at once.
  initialised = 1;
  mouse_set_range(0, 0, 628, 194);
  frame_mode = 0;
  surface = pc_display_memory();
  pc_mouse_set_handler(EVENT_MASK, mouse_event);
  // Driver x is twice the screen x, so 320 here matches the 160 stored below.
  pc_mouse_set_position(320, 100);
  mouse_buttons.x = 160;
  mouse_buttons.y = 100;
  save_background();
  draw_pointer();
}

void mouse_set_range(int x0, int y0, int x1, int y1) {
  if (!initialised) sys_error("Mouse system not initialized", rcsid, "mouse.c", 131);
  pc_mouse_set_range_x(x0, x1);
  pc_mouse_set_range_y(y0, y1);
}

void mouse_shutdown() {
  if (!initialised) return;
  pc_mouse_reset();
  memFree(background, rcsid, "mouse.c", 163);
  background = nullptr;
  initialised = 0;
  frame_mode = 0;
  // An empty box makes the next restore copy nothing, so a later set-up starts without stale
  // pixels.
  saved_w = saved_h = 0;
}

void mouse_frame_mode() {
  if (!initialised) return;
  surface = drawTarget;
  // From here the event handler only records buttons and position; the pointer is drawn once per
  // call of this function.
  frame_mode = 1;
  save_background();
  draw_pointer();
}

void mouse_direct_mode() {
  if (!initialised) return;
  surface = pc_display_memory();
  frame_mode = 0;
}
