// Painting the 320x200 display through the DAC into a window's pixels: 4:3 fit, letterbox,
// integer scaling, and repainting only the pixels that changed since the last picture.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/pc_display.h"

// Where the picture lies in a window of `w` x `h` pixels: the 4:3 shape (320x240 logical
// pixels, the 200 rows stretched by 1.2) as large as fits, centred. With `integer_scale` every
// display pixel is the same whole block of window pixels instead: 5k x 6k (the 4:3 shape
// exactly) when the window takes 1600x1200, else the largest of 4x5, 3x4, 2x2 that fits, else
// 1x1, so in a window smaller than 320x200 the picture reaches past the edges (x or y
// negative) and is clipped.
struct PcPicture {
  int x, y, w, h;
};
PcPicture pc_fit_picture(int w, int h, bool integer_scale);

// The window's size factor when KIV_SCALE does not set one: the largest whole multiple of
// 320x240 that fits a desktop whose usable area is `w` x `h` pixels, from 1 (also for a
// desktop smaller than that, or one of unknown size, 0 or less) to `most`.
int pc_default_scale(int w, int h, int most);

// A block of pixels to paint into: 1 to 4 bytes a pixel, values as the colour table gives
// them (the lowest byte first in memory for 3-byte pixels).
struct PcPixels {
  uint8_t* pixels = nullptr;
  int pitch = 0;
  int w = 0, h = 0;
  int bytes_per_pixel = 4;
};

// The maps from window pixels back to display pixels for one picture placement.
struct PcScaler {
  PcPixels target;
  PcPicture picture{};
  int x0 = 0;                     // first visible window column of the picture
  std::vector<uint16_t> columns;  // display column of each visible window column from x0
  int repeat = 0;                 // every display column is this many window columns, none clipped (0: not so)
  int row_start[PC_SCREEN_H + 1]; // first window row showing display row y (clipped)
  int col_start[PC_SCREEN_W + 1]; // first entry of `columns` showing display column x or a later one
  std::vector<uint8_t> line;      // one painted window row (and a vector's store of slack)
};

// A run of display columns [x0, x1) of one row; empty when x0 == x1.
struct PcSpan {
  int x0 = 0, x1 = 0;
};

// Window pixels a paint covered: columns [left, right), rows [first, last).
struct PcArea {
  int left = 0, right = 0, first = 0, last = 0;
};

// The painted areas go to the display in rectangles, added top to bottom (each area below the
// last one's rows): an area joins the last rectangle when the pixels that their common bounding
// box holds outside both are at most `max_waste`, else it starts a rectangle of its own in
// rects[count]. An empty area is passed over. Returns the new count (at most count + 1).
int pc_add_area(PcArea rects[], int count, const PcArea& area, int64_t max_waste);

// Place the picture in `target` (nearest-pixel sampling at pixel centres).
void pc_scaler_setup(PcScaler& scaler, const PcPixels& target, bool integer_scale);

// Black everywhere: the letterbox bars and the picture.
void pc_scaler_clear(PcScaler& scaler);

// Paint display rows [y0, y1) of `screen` through `colours` (a window pixel value for each of
// the 256 indices). Returns the window rows painted as [first, last) in *first / *last.
void pc_scaler_paint(PcScaler& scaler, const uint8_t* screen, const uint32_t colours[256], int y0,
                     int y1, int* first, int* last);

// Paint display columns [x0, x1) of display rows [y0, y1) alone: the window pixels of the other
// columns are left as they are. Returns the window pixels painted.
PcArea pc_scaler_paint_columns(PcScaler& scaler, const uint8_t* screen, const uint32_t colours[256], int y0,
                               int y1, int x0, int x1);

// Which display rows look different between two pictures (screen and DAC each): a row whose
// bytes changed, or which uses a colour index whose DAC entry changed. Fills dirty[200] and
// returns how many rows are dirty.
int pc_dirty_rows(const uint8_t* old_screen, const uint8_t* old_dac, const uint8_t* screen,
                  const uint8_t* dac, bool dirty[PC_SCREEN_H]);

// The same, narrowed to the columns: in each display row, the columns from the first to the
// last pixel that looks different (its byte changed, or its colour's DAC entry did), an empty
// span for a row that looks the same. Returns how many rows are dirty.
int pc_dirty_spans(const uint8_t* old_screen, const uint8_t* old_dac, const uint8_t* screen,
                   const uint8_t* dac, PcSpan spans[PC_SCREEN_H]);

// A pointer position in the window to mouse-driver units (x 0..639, y 0..199, unclamped).
void pc_window_to_mouse(const PcPicture& picture, int wx, int wy, int* mx, int* my);

// The window pixel colour of each index: the 6-bit DAC widened as (v << 2) | (v >> 4), so 63
// is full white, then packed by `pack`. Outside mode 13h everything is black.
void pc_dac_colours(const uint8_t* dac, bool graphics_mode, uint32_t (*pack)(void*, uint8_t, uint8_t, uint8_t),
                    void* context, uint32_t colours[256]);
