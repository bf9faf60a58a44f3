// Tests of the window painter: picture placement, scaled painting, dirty rows and spans, pointer mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/pc_scale.h"

namespace {

TEST(FitPicture, PlacesTheFourThreePictureInTheWindow) {
  struct Case {
    int w, h;
    bool integer;
    PcPicture want;
  };
  const Case cases[] = {
      {960, 720, false, {0, 0, 960, 720}},      // the default window: exactly 4:3
      {1280, 1024, false, {0, 32, 1280, 960}},  // taller: bars above and below
      {1920, 1080, false, {240, 0, 1440, 1080}},// wider: bars left and right
      {1000, 700, false, {33, 0, 933, 700}},
      // Integer mode: every display pixel the same whole block, 5:6 or the nearest that fits.
      {1600, 1200, true, {0, 0, 1600, 1200}},   // 5x6: the 4:3 shape exactly
      {3840, 2400, true, {320, 0, 3200, 2400}}, // 10x12
      {1920, 1080, true, {320, 40, 1280, 1000}},// 4x5
      {1280, 1024, true, {0, 12, 1280, 1000}},
      {1000, 800, true, {20, 0, 960, 800}},     // 3x4
      {959, 799, true, {159, 199, 640, 400}},       // 2x2
      {639, 479, true, {159, 139, 320, 200}},   // 1x1
      {200, 150, true, {-60, -25, 320, 200}},   // never below 1x1: reaches past the edges
      {0, 0, false, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const PcPicture p = pc_fit_picture(c.w, c.h, c.integer);
    EXPECT_EQ(p.x, c.want.x) << c.w << "x" << c.h << " integer " << c.integer;
    EXPECT_EQ(p.y, c.want.y) << c.w << "x" << c.h << " integer " << c.integer;
    EXPECT_EQ(p.w, c.want.w) << c.w << "x" << c.h << " integer " << c.integer;
    EXPECT_EQ(p.h, c.want.h) << c.w << "x" << c.h << " integer " << c.integer;
  }
}

// A window's size, pixel width and scaling, as the painting tests try them.
struct WindowShape {
  int w, h, bpp;
  bool integer;
};

// A window's pixels with guard bytes after each row's pixels and after the block.
struct Window {
  int w, h, bpp, pitch;
  std::vector<uint8_t> bytes;
  Window(int w_, int h_, int bpp_) : w(w_), h(h_), bpp(bpp_), pitch(w_ * bpp_ + 12) {
    bytes.assign(size_t(pitch) * size_t(h) + 64, 0xEE);
  }
  PcPixels pixels() { return PcPixels{bytes.data(), pitch, w, h, bpp}; }
  uint32_t at(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + size_t(y) * size_t(pitch) + size_t(x) * size_t(bpp), size_t(bpp));
    return v;
  }
};

// Every index a colour of its own, in every pixel width (0 stays black).
void test_colours(uint32_t colours[256]) {
  for (int i = 0; i < 256; i++) colours[i] = uint32_t(i) * 0x010203u;
}

void test_screen(uint8_t* screen) {
  for (int y = 0; y < PC_SCREEN_H; y++)
    for (int x = 0; x < PC_SCREEN_W; x++) screen[y * PC_SCREEN_W + x] = uint8_t(x * 7 + y * 13 + 1);
}

uint32_t mask(int bpp) { return bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * bpp)) - 1; }

// Each window pixel shows the display pixel under its centre; bars are black; nothing is
// written outside the rows' pixels.
void expect_picture(const Window& win, const PcPicture& p, const uint8_t* screen, const uint32_t* colours) {
  for (int y = 0; y < win.h; y++) {
    for (int x = 0; x < win.w; x++) {
      uint32_t want = 0;
      if (x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h) {
        const int sx = (2 * (x - p.x) + 1) * PC_SCREEN_W / (2 * p.w);
        const int sy = (2 * (y - p.y) + 1) * PC_SCREEN_H / (2 * p.h);
        want = colours[screen[sy * PC_SCREEN_W + sx]] & mask(win.bpp);
      }
      ASSERT_EQ(win.at(x, y), want) << "window pixel " << x << "," << y;
    }
    for (int g = win.w * win.bpp; g < win.pitch; g++)
      ASSERT_EQ(win.bytes[size_t(y) * size_t(win.pitch) + size_t(g)], 0xEE) << "row " << y;
  }
  for (size_t g = size_t(win.pitch) * size_t(win.h); g < win.bytes.size(); g++) ASSERT_EQ(win.bytes[g], 0xEE);
}

TEST(ScalerPaint, FullPaintMatchesNearestSamplingInEveryShape) {
  const WindowShape cases[] = {
      {960, 720, 4, false}, {1000, 700, 4, false}, {700, 1000, 4, false}, {1000, 800, 4, true},
      {200, 150, 4, true},  // clipped on all four sides
      {160, 100, 4, false}, // shrunk: some display rows and columns are not shown at all
      {641, 481, 2, false}, {333, 250, 3, false}, {320, 240, 1, true},
  };
  uint8_t screen[PC_SCREEN_BYTES];
  test_screen(screen);
  uint32_t colours[256];
  test_colours(colours);
  for (const WindowShape& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bpp " << c.bpp << " integer " << c.integer);
    Window win(c.w, c.h, c.bpp);
    PcScaler scaler;
    pc_scaler_setup(scaler, win.pixels(), c.integer);
    pc_scaler_clear(scaler);
    int first = -1, last = -1;
    pc_scaler_paint(scaler, screen, colours, 0, PC_SCREEN_H, &first, &last);
    EXPECT_EQ(first, std::max(scaler.picture.y, 0));
    EXPECT_EQ(last, std::min(scaler.picture.y + scaler.picture.h, c.h));
    expect_picture(win, scaler.picture, screen, colours);
  }
}

TEST(ScalerPaint, RepaintingTheDirtyRowsGivesTheFullPicture) {
  uint8_t old_screen[PC_SCREEN_BYTES], screen[PC_SCREEN_BYTES], old_dac[PC_DAC_BYTES], dac[PC_DAC_BYTES];
  test_screen(old_screen);
  std::memcpy(screen, old_screen, sizeof screen);
  for (int i = 0; i < PC_DAC_BYTES; i++) old_dac[i] = dac[i] = uint8_t(i % 64);
  screen[17 * PC_SCREEN_W + 5] ^= 0x55;   // one pixel of row 17
  screen[199 * PC_SCREEN_W + 319] ^= 1;   // the last pixel
  const uint8_t colour = screen[120 * PC_SCREEN_W];  // a colour row 120 uses
  dac[colour * 3 + 2] ^= 1;

  bool dirty[PC_SCREEN_H];
  const int count = pc_dirty_rows(old_screen, old_dac, screen, dac, dirty);
  std::vector<int> rows;
  for (int y = 0; y < PC_SCREEN_H; y++)
    if (dirty[y]) rows.push_back(y);
  for (int y : {17, 120, 199}) EXPECT_NE(std::find(rows.begin(), rows.end(), y), rows.end()) << y;
  EXPECT_EQ(count, int(rows.size()));
  // Only rows holding the changed pixels or the changed colour.
  for (int y : rows) {
    bool uses = y == 17 || y == 199;
    for (int x = 0; x < PC_SCREEN_W; x++) uses |= screen[y * PC_SCREEN_W + x] == colour;
    EXPECT_TRUE(uses) << "row " << y << " marked dirty";
  }
  EXPECT_EQ(pc_dirty_rows(screen, dac, screen, dac, dirty), 0);

  uint32_t old_colours[256], colours[256];
  test_colours(old_colours);
  std::memcpy(colours, old_colours, sizeof colours);
  colours[colour] ^= 0x00FF0000u;
  Window win(1000, 700, 4);
  PcScaler scaler;
  pc_scaler_setup(scaler, win.pixels(), false);
  pc_scaler_clear(scaler);
  int first, last;
  pc_scaler_paint(scaler, old_screen, old_colours, 0, PC_SCREEN_H, &first, &last);
  pc_dirty_rows(old_screen, old_dac, screen, dac, dirty);
  for (int y = 0; y < PC_SCREEN_H; y++)
    if (dirty[y]) pc_scaler_paint(scaler, screen, colours, y, y + 1, &first, &last);
  expect_picture(win, scaler.picture, screen, colours);
}

TEST(DirtySpans, RunFromTheFirstToTheLastPixelThatLooksDifferent) {
  uint8_t old_screen[PC_SCREEN_BYTES], old_dac[PC_DAC_BYTES];
  for (int i = 0; i < PC_SCREEN_BYTES; i++) old_screen[i] = uint8_t(i % 200);  // colours 200..255 unused
  for (int i = 0; i < PC_DAC_BYTES; i++) old_dac[i] = uint8_t(i % 64);
  struct Case {
    const char* what;
    std::vector<int> pixels;   // display offsets whose byte changes
    std::vector<int> colours;  // DAC entries that change
    int row;
    PcSpan want;
  };
  const int row5 = 5 * PC_SCREEN_W;
  const Case cases[] = {
      {"one pixel", {row5 + 77}, {}, 5, {77, 78}},
      {"the first and last pixels", {row5, row5 + 319}, {}, 5, {0, 320}},
      {"a word's last byte and the next word's first", {row5 + 7, row5 + 8}, {}, 5, {7, 9}},
      {"the last pixel", {row5 + 319}, {}, 5, {319, 320}},
      // Row 1 holds colours 120..199, 0..199, 0..39: colour 100 once, at column 180.
      {"a colour only", {}, {100}, 1, {180, 181}},
      {"a colour left of a changed byte", {PC_SCREEN_W + 250}, {100}, 1, {180, 251}},
      {"a colour right of a changed byte", {PC_SCREEN_W + 5}, {100}, 1, {5, 181}},
      {"a colour no pixel uses", {}, {230}, 1, {0, 0}},
      {"nothing", {}, {}, 5, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t screen[PC_SCREEN_BYTES], dac[PC_DAC_BYTES];
    std::memcpy(screen, old_screen, sizeof screen);
    std::memcpy(dac, old_dac, sizeof dac);
    for (int i : c.pixels) screen[i] = uint8_t(screen[i] + 1) % 200;
    for (int i : c.colours) dac[3 * i + 1] ^= 1;
    PcSpan spans[PC_SCREEN_H];
    const int count = pc_dirty_spans(old_screen, old_dac, screen, dac, spans);
    EXPECT_EQ(spans[c.row].x0, c.want.x0);
    EXPECT_EQ(spans[c.row].x1, c.want.x1);
    int dirty = 0;
    for (int y = 0; y < PC_SCREEN_H; y++) dirty += spans[y].x0 < spans[y].x1;
    EXPECT_EQ(count, dirty);
    if (c.colours.empty()) {
      EXPECT_EQ(count, c.want.x0 < c.want.x1 ? 1 : 0);
    }
  }
  // A fade: every row's every pixel.
  uint8_t dac[PC_DAC_BYTES];
  for (int i = 0; i < PC_DAC_BYTES; i++) dac[i] = uint8_t(old_dac[i] / 2);
  PcSpan spans[PC_SCREEN_H];
  EXPECT_EQ(pc_dirty_spans(old_screen, old_dac, old_screen, dac, spans), PC_SCREEN_H);
  for (int y = 0; y < PC_SCREEN_H; y++) EXPECT_TRUE(spans[y].x0 == 0 && spans[y].x1 == PC_SCREEN_W) << y;
}

// Painting each dirty row's span alone over the old picture gives the new one in every window
// shape, and no window pixel outside the areas the paints return is written.
TEST(ScalerPaint, RepaintingTheDirtySpansGivesTheFullPicture) {
  const WindowShape cases[] = {
      {1280, 960, 4, false}, {1600, 1200, 4, false}, {320, 240, 4, false}, {1000, 700, 4, false},
      {200, 150, 4, true}, {160, 100, 4, false}, {641, 481, 2, false}, {333, 250, 3, false},
  };
  uint8_t old_screen[PC_SCREEN_BYTES], screen[PC_SCREEN_BYTES], old_dac[PC_DAC_BYTES], dac[PC_DAC_BYTES];
  test_screen(old_screen);
  std::memcpy(screen, old_screen, sizeof screen);
  for (int i = 0; i < PC_DAC_BYTES; i++) old_dac[i] = dac[i] = uint8_t(i % 64);
  for (int y = 40; y < 90; y++)  // a moving shape in the middle of the picture
    for (int x = 100 + y % 7; x < 180 + y % 11; x++) screen[y * PC_SCREEN_W + x] ^= 0x5A;
  screen[0] ^= 1;
  screen[PC_SCREEN_BYTES - 1] ^= 1;
  const uint8_t colour = screen[150 * PC_SCREEN_W + 33];
  dac[colour * 3] ^= 1;
  PcSpan spans[PC_SCREEN_H];
  ASSERT_GT(pc_dirty_spans(old_screen, old_dac, screen, dac, spans), 0);
  uint32_t old_colours[256], colours[256];
  test_colours(old_colours);
  std::memcpy(colours, old_colours, sizeof colours);
  colours[colour] ^= 0x00FF00FFu;
  for (const WindowShape& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bpp " << c.bpp << " integer " << c.integer);
    Window win(c.w, c.h, c.bpp);
    PcScaler scaler;
    pc_scaler_setup(scaler, win.pixels(), c.integer);
    pc_scaler_clear(scaler);
    int first, last;
    pc_scaler_paint(scaler, old_screen, old_colours, 0, PC_SCREEN_H, &first, &last);
    const std::vector<uint8_t> before = win.bytes;
    std::vector<PcArea> areas;
    for (int y = 0; y < PC_SCREEN_H; y++)
      if (spans[y].x0 < spans[y].x1)
        areas.push_back(pc_scaler_paint_columns(scaler, screen, colours, y, y + 1, spans[y].x0, spans[y].x1));
    expect_picture(win, scaler.picture, screen, colours);
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++) {
        const size_t at = size_t(y) * size_t(win.pitch) + size_t(x) * size_t(c.bpp);
        if (std::memcmp(&before[at], &win.bytes[at], size_t(c.bpp)) == 0) continue;
        const bool inside = std::any_of(areas.begin(), areas.end(), [&](const PcArea& a) {
          return x >= a.left && x < a.right && y >= a.first && y < a.last;
        });
        ASSERT_TRUE(inside) << "window pixel " << x << "," << y << " changed outside the painted areas";
      }
  }
}

// Painted areas go out in rectangles: an area joins the rectangle above it only while that
// sends few unchanged pixels more; every area lies inside the rectangles that come out.
TEST(AddArea, JoinsTheRectangleAboveWhileLittleIsWasted) {
  struct Case {
    const char* what;
    std::vector<PcArea> areas;  // left, right, first, last; top to bottom
    int64_t max_waste;
    std::vector<PcArea> want;
  };
  const Case cases[] = {
      {"rows of the same span make one", {{0, 100, 0, 5}, {0, 100, 5, 10}, {0, 100, 10, 14}}, 0, {{0, 100, 0, 14}}},
      {"a wider row below wastes the corners", {{10, 20, 0, 4}, {0, 30, 4, 8}}, 80, {{0, 30, 0, 8}}},
      {"too many corners: a rectangle of its own", {{10, 20, 0, 4}, {0, 30, 4, 8}}, 79, {{10, 20, 0, 4}, {0, 30, 4, 8}}},
      {"a gap of unchanged rows counts as waste", {{0, 10, 0, 2}, {0, 10, 5, 7}}, 30, {{0, 10, 0, 7}}},
      {"far apart spans of a row stay apart", {{0, 10, 0, 5}, {1000, 1010, 5, 10}}, 1024, {{0, 10, 0, 5}, {1000, 1010, 5, 10}}},
      {"empty areas are passed over", {{0, 0, 0, 5}, {3, 9, 5, 5}, {0, 10, 5, 6}}, 0, {{0, 10, 5, 6}}},
      {"a join is measured against the grown rectangle", {{0, 10, 0, 1}, {0, 20, 1, 2}, {0, 20, 2, 3}}, 10,
       {{0, 20, 0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PcArea rects[PC_SCREEN_H];
    int count = 0;
    for (const PcArea& a : c.areas) count = pc_add_area(rects, count, a, c.max_waste);
    ASSERT_EQ(count, int(c.want.size()));
    for (int i = 0; i < count; i++) {
      EXPECT_EQ(rects[i].left, c.want[size_t(i)].left) << i;
      EXPECT_EQ(rects[i].right, c.want[size_t(i)].right) << i;
      EXPECT_EQ(rects[i].first, c.want[size_t(i)].first) << i;
      EXPECT_EQ(rects[i].last, c.want[size_t(i)].last) << i;
    }
    for (const PcArea& a : c.areas) {
      if (a.left == a.right || a.first == a.last) continue;
      EXPECT_TRUE(std::any_of(rects, rects + count, [&](const PcArea& r) {
        return r.left <= a.left && a.right <= r.right && r.first <= a.first && a.last <= r.last;
      })) << "area " << a.left << ".." << a.right << " x " << a.first << ".." << a.last << " is not sent";
    }
  }
}

TEST(DacColours, WidensSixBitsAndBlanksTextMode) {
  uint8_t dac[PC_DAC_BYTES] = {};
  dac[0] = 63, dac[1] = 32, dac[2] = 1;  // index 0
  dac[255 * 3 + 1] = 0x7F;                // only the low six bits count
  auto pack = [](void*, uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; };
  uint32_t colours[256];
  pc_dac_colours(dac, true, pack, nullptr, colours);
  EXPECT_EQ(colours[0], 0xFF8204u);
  EXPECT_EQ(colours[255], 0x00FF00u);
  EXPECT_EQ(colours[1], 0u);
  pc_dac_colours(dac, false, pack, nullptr, colours);
  for (uint32_t c : colours) EXPECT_EQ(c, 0u);
}

TEST(WindowToMouse, PictureCornersAreTheDriverRange) {
  const PcPicture p = pc_fit_picture(1920, 1080, false);  // 1440x1080 at x 240
  int mx, my;
  pc_window_to_mouse(p, 240, 0, &mx, &my);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(my, 0);
  pc_window_to_mouse(p, 240 + 1439, 1079, &mx, &my);
  EXPECT_EQ(mx, 639);
  EXPECT_EQ(my, 199);
  pc_window_to_mouse(p, 0, 0, &mx, &my);  // in the bar: left of the range, clamped later
  EXPECT_LT(mx, 0);
}

}  // namespace
