// Setting text in our typeface: masks for pictures and the engine font block.
#include "tools/kivdata/kd_font.h"

#include <algorithm>

KdMask kdDouble(const KdMask& in) {
  KdMask out;
  out.w = in.w * 2;
  out.h = in.h * 2;
  out.ink.assign(size_t(out.w) * out.h, 0);
  for (int y = 0; y < in.h; ++y) {
    for (int x = 0; x < in.w; ++x) {
      const uint8_t p = in.at(x, y);
      const uint8_t a = in.at(x, y - 1), b = in.at(x + 1, y), c = in.at(x - 1, y), d = in.at(x, y + 1);
      uint8_t q[4] = {p, p, p, p};
      if (!p) {
        // An empty cell between two inked sides gets its corner filled: a diagonal stroke.
        if (c && a && !d && !b) q[0] = 1;
        if (a && b && !c && !d) q[1] = 1;
        if (d && c && !a && !b) q[2] = 1;
        if (b && d && !a && !c) q[3] = 1;
      } else {
        // An inked cell that sticks out at a corner gets the corner cut: round shoulders.
        if (!c && !a && d && b) q[0] = 0;
        if (!a && !b && c && d) q[1] = 0;
        if (!d && !c && a && b) q[2] = 0;
        if (!b && !d && a && c) q[3] = 0;
      }
      out.ink[(2 * y) * out.w + 2 * x] = q[0];
      out.ink[(2 * y) * out.w + 2 * x + 1] = q[1];
      out.ink[(2 * y + 1) * out.w + 2 * x] = q[2];
      out.ink[(2 * y + 1) * out.w + 2 * x + 1] = q[3];
    }
  }
  return out;
}

KdMask kdGrow(const KdMask& in, int radius) {
  KdMask out = in;
  for (int y = 0; y < in.h; ++y)
    for (int x = 0; x < in.w; ++x) {
      uint8_t v = 0;
      for (int dy = -radius; dy <= radius && !v; ++dy)
        for (int dx = -radius; dx <= radius && !v; ++dx) v = in.at(x + dx, y + dy);
      out.ink[y * in.w + x] = v;
    }
  return out;
}

KdMask kdTextMask(const char* text, int doublings) {
  int width = 0;
  for (const char* p = text; *p; ++p) {
    KdGlyph g;
    width += (kdGlyph(static_cast<unsigned char>(*p), &g) ? g.width : 2) + 1;
  }
  KdMask m;
  m.w = std::max(width + 1, 1);  // one empty cell each side lets the smoothing see the edges
  m.h = KD_GLYPH_ROWS;
  m.ink.assign(size_t(m.w) * m.h, 0);
  int pen = 0;
  for (const char* p = text; *p; ++p) {
    KdGlyph g;
    if (!kdGlyph(static_cast<unsigned char>(*p), &g)) {
      pen += 3;
      continue;
    }
    for (int y = 0; y < KD_GLYPH_ROWS; ++y)
      for (int x = 0; x < g.width; ++x) m.ink[y * m.w + pen + x] = g.ink[y][x];
    pen += g.width + 1;
  }
  for (int i = 0; i < doublings; ++i) m = kdDouble(m);
  return m;
}

namespace {

void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

}  // namespace

std::vector<uint8_t> kdFontBlock(uint8_t ink, uint8_t shade) {
  const bool shadow = shade != 255;
  std::vector<uint8_t> block(1024, 0);
  // The blank glyph: 3 wide, as high as a line, so that character 0 (mapped to it) sets the
  // line height.
  const int lineH = KD_SMALL_ROWS + (shadow ? 1 : 0);
  block.push_back(3);
  block.push_back(uint8_t(lineH));
  block.insert(block.end(), size_t(3) * lineH, 255);
  for (int c = 0; c < 256; ++c) {
    KdGlyph g;
    if (c == ' ' || !kdSmallGlyph(uint8_t(c), &g)) {
      put32(block, size_t(4) * c, 1024);
      continue;
    }
    put32(block, size_t(4) * c, uint32_t(block.size()));
    const int w = g.width + (shadow ? 1 : 0);
    block.push_back(uint8_t(w));
    block.push_back(uint8_t(lineH));
    for (int y = 0; y < lineH; ++y)
      for (int x = 0; x < w; ++x) {
        const bool on = y < KD_SMALL_ROWS && x < g.width && g.ink[y][x];
        const bool under = shadow && y > 0 && x > 0 && y - 1 < KD_SMALL_ROWS &&
                           x - 1 < g.width && g.ink[y - 1][x - 1];
        block.push_back(on ? ink : under ? shade : 255);
      }
  }
  return block;
}
