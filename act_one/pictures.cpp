// The act-one picture stores and the ways the script puts pictures on the screen.
#include "act_one/pictures.h"

#include "platform/pc_display.h"
#include "video/bitmap.h"
#include "video/driver.h"

// Loads pictures and brings them to the screen behind a black palette, and paces loops by the
// vertical retrace. Each load overwrites picturePalette, so a later fade out works on the picture
// loaded last.
[[maybe_unused]] static const char rcsid[] = "$Id: PICTURES.C 1.3 1996/05/06 18:20:51 zorvath Exp $";

Palette picturePalette;
alignas(4) uint8_t pictureA[PICTURE_STORE_BYTES];
alignas(4) uint8_t pictureB[PICTURE_STORE_BYTES];

void clearScreens() {
  fillBytes(screenPtr, FRAME_BYTES, 0);
  fillBytes(backBuffer, FRAME_BYTES, 0);
}

void blackPalette(uint8_t* frame) {
  fillBytes(frame, FRAME_BYTES, 0);
  setPalette(frame);
}

void showPicture(const char* name) {
  blackPalette(backBuffer);
  pictureLoad(name, picturePalette, backBuffer);
  // The palette is still black, so this copy stays unseen until the fade below.
  copyFrame(backBuffer, screenPtr);
  fadeIn(picturePalette);
}

void loadSlidePicture(const char* name) {
  blackPalette(pictureA);
  pictureLoad(name, picturePalette, pictureA);
  setPalette(picturePalette);
}

void waitRetraceOn() {
  while (!pc_in_retrace()) {
  }
}

void waitRetraces(int count) {
  for (int i = 0; i < count; i++) waitRetrace();
}
