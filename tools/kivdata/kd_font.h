// Our pixel typefaces: the picture typeface with its smoothed enlargements, and the small
// engine typeface of the font block.
#pragma once
#include <cstdint>
#include <vector>

inline constexpr int KD_GLYPH_ROWS = 9;      // 7 above the baseline, 2 below
inline constexpr int KD_GLYPH_BASE = 7;
inline constexpr int KD_GLYPH_MAX_W = 8;

struct KdGlyph {
  int width;
  uint8_t ink[KD_GLYPH_ROWS][KD_GLYPH_MAX_W];
};

// The design of a character; false for a code the typeface does not have.
bool kdGlyph(unsigned char code, KdGlyph* out);
// A design drawn as rows from the top separated by '/', '#' for ink; rows not given are blank.
void kdGlyphFromArt(const char* rows, KdGlyph* out);

// The small engine typeface: capitals 5 rows high, at most 4 pixels wide, so that with a
// shadow below-right every glyph fits 5 x 6 and text typed at a fixed 6-pixel step, 6 rows
// a line, stays clear of its neighbours.
inline constexpr int KD_SMALL_ROWS = 5;
inline constexpr int KD_SMALL_MAX_W = 4;
bool kdSmallGlyph(unsigned char code, KdGlyph* out);

// A one-bit picture: w x h cells, 1 where there is ink.
struct KdMask {
  int w = 0, h = 0;
  std::vector<uint8_t> ink;
  uint8_t at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h ? ink[y * w + x] : 0; }
};

// The text set in the typeface (one line), letters one cell apart, spaces 3 cells wide,
// then enlarged 2^doublings times with corner smoothing, so large letters get round
// shoulders and clean diagonals instead of staircases.
KdMask kdTextMask(const char* text, int doublings);
// One doubling with corner smoothing (EPX rule).
KdMask kdDouble(const KdMask& in);
// Ink grown by `radius` cells (a square neighbourhood): outlines and glows.
KdMask kdGrow(const KdMask& in, int radius);

// The engine font block: every character of the small typeface, glyph pixels in `ink` and a
// one-pixel shadow below-right in `shade` (255 = none); other codes map to the blank glyph.
std::vector<uint8_t> kdFontBlock(uint8_t ink, uint8_t shade);
