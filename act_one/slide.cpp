// The interlaced slide transition, drawn straight into display memory.
#include "act_one/slide.h"

#include <algorithm>
#include <cstring>

#include "act_one/pace.h"
#include "act_one/pictures.h"
#include "video/driver.h"

[[maybe_unused]] static const char rcsid[] = "$Id: SLIDE.C 1.2 1996/05/03 21:55:09 zorvath Exp $";

// One row of `picture` shifted by `shift` columns; only the columns 0..319 are written.
static void slideRow(uint8_t* dest, const uint8_t* source, int shift) {
  int first = std::max(0, -shift);
  int last = std::min(FRAME_W, FRAME_W - shift);
  if (first < last) std::memmove(dest + first + shift, source + first, last - first);
}

void slideStep(uint8_t* screen, const uint8_t* picture, int k, const int32_t* rows) {
  int shift = k - 320;
  for (int y = 0; y < FRAME_H; y += 2) {
    slideRow(screen + rows[y], picture + rows[y], shift);
    slideRow(screen + rows[y + 1], picture + rows[y + 1], -shift);
  }
}

static void slideRun(int from, int to) {
  for (int k = from; k <= to; k += 2) {
    waitRetraces(actPace.slideRetraces);
    slideStep(screenPtr, pictureA, k, rowOffset);
  }
}

void slideIn() { slideRun(0, 320); }
void slideOut() { slideRun(320, 640); }
