// The editor's line input: a prompt, the text typed so far and a blinking cursor.
#include <cstdint>

#include "input/key.h"
#include "kfedit/kfedit.h"
#include "kfedit/screen.h"
#include "video/font.h"

namespace {

constexpr int CARRIAGE_RETURN = 0x0D;

}  // namespace

int kfEditPrompt(int x, int y, const char* prompt, char* buffer, int size) {
  if (size <= 0) return 0;
  int length = 0;
  buffer[0] = 0;
  for (uint32_t frame = 0;; frame++) {
    const KfEditKey typed = kfEditPoll();
    if (typed.key == SC_ESC) {
      length = 0;
      buffer[0] = 0;
      return 0;
    }
    if (typed.key == SC_BACKSPACE) {
      if (length > 0) buffer[--length] = 0;
    } else if (typed.ascii == CARRIAGE_RETURN) {
      return length;
    } else if (typed.ascii >= 0x20) {  // control characters other than Enter are ignored
      buffer[length++] = static_cast<char>(typed.ascii);
      buffer[length] = 0;
      if (length >= size - 1) return length;
    }
    textPrintf(x, y, "%s%s%s", prompt, buffer, frame % 2 == 0 ? "_" : "");
    kfEditShow();
  }
}
