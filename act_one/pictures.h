// The picture stores shared by the act-one script and its effects, and the ways it shows them.
#pragma once
#include <cstdint>

#include "video/palette.h"

inline constexpr int PICTURE_STORE_BYTES = 65536;

// Every picture's palette is read here.
extern Palette picturePalette;
// Two picture stores: a picture fills the first 64000 bytes; the effects use them as work
// frames, and the black hole keeps its 256x256 texture in the whole of pictureB.
alignas(4) extern uint8_t pictureA[PICTURE_STORE_BYTES];
alignas(4) extern uint8_t pictureB[PICTURE_STORE_BYTES];

// The screen and the back buffer to index 0.
void clearScreens();
// Fill `frame` (64000 bytes) with 0 and load its first 768 bytes as the (black) palette.
void blackPalette(uint8_t* frame);
// Black palette, the picture into picturePalette and the back buffer, onto the screen, fade in.
void showPicture(const char* name);
// Black palette from a cleared pictureA, the picture into picturePalette and pictureA, and its
// palette loaded at once: the screen still holds index 0, so nothing shows until it is drawn.
void loadSlidePicture(const char* name);
// Wait until a vertical retrace is in progress (no wait when one already is).
void waitRetraceOn();
// Wait for `count` retrace starts: a loop paced by this runs `count` retraces a step.
void waitRetraces(int count);
