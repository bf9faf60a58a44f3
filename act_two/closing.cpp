// The closing scroll.
#include "act_two/closing.h"

#include <cstring>

#include "act_two/boot.h"
#include "act_two/closing_text.h"
#include "act_two/draw2.h"
#include "act_two/fade64.h"
#include "act_two/state.h"
#include "platform/pc_clock.h"
#include "video/driver.h"

// Scrolls centred text up the screen through the overlay, which carries earlier lines from call to
// call.
void scrollTextLine(const char* text) {
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  for (int f = 0; f < 8; f++) {
    scrollOverlay(1);
    // At f = 0 only the glyph's top row fits; each pass uncovers the next. Forty characters start
    // at x = 0.
    drawText320((20 - length / 2) * 8, 199 - f, 15, text);
    waitRetraceBit();
    std::memcpy(screenPtr, act2.overlayBuffer, FRAME_BYTES);
    pc_delay_ms(30);
  }
}

void closingScroll() {
  selectSceneMode();
  // Leftover overlay pixels would otherwise rise ahead of the first line.
  std::memset(act2.overlayBuffer, 0, FRAME_BYTES);
  std::memset(screenPtr, 0, FRAME_BYTES);
  for (const char* line : closingLines) scrollTextLine(line);
}
