// The interlaced slide: even rows of a picture enter from one side, odd rows from the other.
#pragma once
#include <cstdint>

// One step of the slide: draws `picture` onto `screen` with its even rows shifted right by
// k - 320 and its odd rows left by the same, writing only columns 0..319. Columns a row does
// not reach keep what they held, so a row sliding out leaves its edge pixels streaked behind.
void slideStep(uint8_t* screen, const uint8_t* picture, int k, const int32_t* rows);

// pictureA onto the screen: k = 0, 2, ..., 320 (in) and 320, 322, ..., 640 (out), one step
// per pace-table retrace.
void slideIn();
void slideOut();
