// Act two's pixels, lines, small-font text and typewriter.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "act_two/draw2.h"
#include "act_two/smallfont.h"
#include "act_two/state.h"
#include "engine/engine.h"
#include "platform/pc_clock.h"
#include "platform/pc_test.h"
#include "video/driver.h"
#include "video/font.h"

namespace {

// The light map is addressed as 256 x 256 bytes, so its last offset is 65535.
constexpr int LIGHT_MAP_BYTES = 65536;
constexpr int GUARD = 4096;  // bytes past each buffer that nothing may touch

// Gives the drawing code buffers owned by the fixture in place of the ones its global pointers
// name. The frame, overlay and light map start at zero and end in a guard zone, so a write past
// the end shows up as a nonzero byte. The explosion picture has no guard, since the tests only
// read from it.
class Draw2 : public testing::Test {
 protected:
  void SetUp() override {
    pc_test_reset();
    fillLineTables();
    frame.assign(FRAME_BYTES + GUARD, 0);
    overlay.assign(ACT2_OVERLAY_BYTES + GUARD, 0);
    explosion.assign(FRAME_BYTES, 0);
    lightMap.assign(LIGHT_MAP_BYTES + GUARD, 0);
    // Because 7 is odd, any 256 neighbouring offsets hold 256 different values, so a pixel copied
    // from a nearby wrong offset is noticed. Some offsets hold 0 (73 is the first), which setBytes
    // would not count as copied.
    for (int i = 0; i < FRAME_BYTES; i++) explosion[i] = static_cast<uint8_t>(i * 7 + 1);
    savedBack = backBuffer;
    // SetUp leaves drawTarget alone, but the typewriter test changes it, so it is saved here for
    // TearDown to put back.
    savedTarget = drawTarget;
    backBuffer = frame.data();
    act2.overlayBuffer = overlay.data();
    act2.explosionPicture = explosion.data();
    // The call returns the map that was current before, which TearDown hands back.
    savedLightMap = engineSetLightMap(lightMap.data());
  }
  // The buffers are destroyed with the fixture, so no global may keep pointing into them. The same
  // goes for engineFont, which the typewriter test points at a vector local to its body.
  void TearDown() override {
    backBuffer = savedBack;
    drawTarget = savedTarget;
    act2.overlayBuffer = nullptr;
    act2.explosionPicture = nullptr;
    engineSetLightMap(savedLightMap);
    engineFont = nullptr;
  }
  // Counts nonzero bytes over the whole buffer, guard zone included. With a zeroed buffer and a
  // nonzero colour this is the number of distinct pixels drawn, stray ones in the guard too.
  // Drawing in colour 0 would go unseen.
  static int setBytes(const std::vector<uint8_t>& buffer) {
    int n = 0;
    for (uint8_t v : buffer) n += v != 0;
    return n;
  }
  static bool guardClear(const std::vector<uint8_t>& buffer, size_t size) {
    for (size_t i = size; i < buffer.size(); i++) {
      if (buffer[i] != 0) return false;
    }
    return true;
  }
  // Checks no bounds: callers keep x in 0..319 and y in 0..199.
  uint8_t pixel(int x, int y) const { return frame[y * FRAME_W + x]; }

  std::vector<uint8_t> frame, overlay, explosion, lightMap;
  uint8_t* savedBack = nullptr;
  uint8_t* savedTarget = nullptr;
  uint8_t* savedLightMap = nullptr;
};

// The line of the running order drawn plainly: every step of the major axis walked, in exact
// 128-bit arithmetic, the arithmetic shifts as floor divisions. Ranges too long to walk in a
// test are walked over [-2^15, 2^15) only: a pixel's major coordinate is its loop value, so
// none outside that window can fall on the frame.
using Wide = __int128;

// Division in C++ truncates toward zero while an arithmetic shift rounds down, so a negative value
// with a remainder needs one less. For -1025 the quotient is -1 with remainder -1, giving -2.
Wide floorShift10(Wide v) {
  Wide q = v / 1024;
  if (v % 1024 != 0 && v < 0) q -= 1;
  return q;
}

// The bounds are tested on the wide values, before the casts to int could cut them down to
// something that looks valid. The colour 255 is the one the comparison test passes to sceneLine.
void referencePixel(std::vector<uint8_t>& out, Wide x, Wide y) {
  if (x >= 0 && x < FRAME_W && y >= 0 && y < FRAME_H) out[static_cast<int>(y) * FRAME_W + static_cast<int>(x)] = 255;
}

// Narrows the half-open range from..to in place. Ranges of up to 65536 steps stay whole. A long
// range lying wholly outside the window ends up with from beyond to, so the caller's loop runs
// zero times.
void referenceRun(Wide& from, Wide& to) {
  constexpr Wide WINDOW = Wide{1} << 15;
  if (to - from <= 2 * WINDOW) return;
  if (from < -WINDOW) from = -WINDOW;
  if (to > WINDOW) to = WINDOW;
}

// Returns a whole frame holding the expected line. Equal points give a blank frame, and
// axis-aligned lines are walked directly, which also keeps dx and dy from being zero in the
// divisions further down. In all cases the larger end of the walked axis is left out.
std::vector<uint8_t> referenceLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  std::vector<uint8_t> out(FRAME_BYTES, 0);
  Wide ax = x0, ay = y0, bx = x1, by = y1;
  if (ax == bx && ay == by) return out;
  if (ax == bx || ay == by) {
    const bool vertical = ax == bx;
    Wide from = vertical ? std::min(ay, by) : std::min(ax, bx);
    Wide to = vertical ? std::max(ay, by) : std::max(ax, bx);
    referenceRun(from, to);
    for (Wide v = from; v < to; v++) referencePixel(out, vertical ? ax : v, vertical ? v : ay);
    return out;
  }
  // Ordering the ends by x makes dx positive, so the direction of the line is carried by the sign
  // of dy alone.
  if (ax > bx) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const Wide dx = bx - ax, dy = by - ay;
  // The longer axis is walked; a line at exactly 45 degrees counts as steep and goes by rows.
  if (dx > (dy < 0 ? -dy : dy)) {
    // The slope is in 1024ths and truncated by the division; only the later shift rounds down.
    // From (0, 0) to (3, 1) it is 341, and x = 0, 1, 2 give 0, 341 and 682, all below 1024, so all
    // three pixels lie on row 0.
    const Wide slope = dy * 1024 / dx;
    // The base is the line's y at x = 0, rounded to a whole pixel before the slope term is added.
    // With ends at the 32-bit limits the products times 1024 outgrow 64 bits, hence the wide type.
    const Wide base = floorShift10((bx * ay - ax * by) * 1024 / dx);
    Wide from = ax, to = bx;
    referenceRun(from, to);
    for (Wide x = from; x < to; x++) referencePixel(out, x, base + floorShift10(x * slope));
  } else {
    const Wide slope = dx * 1024 / dy;
    const Wide base = floorShift10((by * ax - ay * bx) * 1024 / dy);
    // The ends were ordered by x, so y may run either way and its range is ordered separately. The
    // slope needs no change, since its sign comes from dy.
    Wide from = std::min(ay, by), to = std::max(ay, by);
    referenceRun(from, to);
    for (Wide y = from; y < to; y++) referencePixel(out, base + floorShift10(y * slope), y);
  }
  return out;
}

}  // namespace

// Each coordinate must be checked by itself, not just the offset: (320, 0) has offset 320, which
// is a valid byte at the start of row 1. (0, 200) would hit the first guard byte, and (17, 3)
// gives 3 * 320 + 17 = 977.
TEST_F(Draw2, ScenePixelWritesOnlyInsideTheFrame) {
  const struct {
    int32_t x, y;
    int offset;  // -1: nothing written
  } cases[] = {
      {320, 0, -1}, {0, 200, -1}, {-1, 0, -1}, {0, -1, -1}, {INT32_MAX, 5, -1}, {5, INT32_MIN, -1},
      {5, 600, -1}, {319, 199, 63999}, {0, 0, 0}, {17, 3, 977},
  };
  for (const auto& c : cases) {
    std::fill(frame.begin(), frame.end(), 0);
    scenePixel(c.x, c.y, 9);
    if (c.offset < 0) {
      EXPECT_EQ(setBytes(frame), 0) << c.x << "," << c.y;
    } else {
      EXPECT_EQ(setBytes(frame), 1) << c.x << "," << c.y;
      EXPECT_EQ(frame[c.offset], 9) << c.x << "," << c.y;
    }
  }
}

TEST_F(Draw2, ExplosionPixelsCopyTheSameOffsetWithinTheFrame) {
  copyExplosionPixel(319, 199);
  copyExplosionPixel(10, 20);
  EXPECT_EQ(frame[63999], explosion[63999]);
  EXPECT_EQ(frame[20 * 320 + 10], explosion[20 * 320 + 10]);
  // The count works because both copied values are nonzero: offset 63999 holds 250 and offset 6410
  // holds 71.
  EXPECT_EQ(setBytes(frame), 2);
  // (320, 0) and (-1, 5) would land on offsets 320 and 1599 inside the frame, where the picture is
  // nonzero, so a missing check on x would raise the count.
  for (auto [x, y] : {std::pair{320, 0}, {0, 200}, {-1, 5}, {5, -1}, {5, 600}, {5, INT32_MIN}, {INT32_MIN, 5}})
    copyExplosionPixel(x, y);
  EXPECT_EQ(setBytes(frame), 2) << "points off the frame copy nothing";
}

// Both lines are given with the larger end first, so the order of the ends must not decide which
// one is dropped: y = 50 and x = 9 stay empty.
TEST_F(Draw2, VerticalAndHorizontalRunsExcludeTheLargerEnd) {
  sceneLine(10, 50, 10, 40, 5);
  for (int y = 0; y < FRAME_H; y++) EXPECT_EQ(pixel(10, y), y >= 40 && y <= 49 ? 5 : 0) << y;
  EXPECT_EQ(setBytes(frame), 10);
  std::fill(frame.begin(), frame.end(), 0);
  sceneLine(9, 7, 2, 7, 6);
  for (int x = 0; x < FRAME_W; x++) EXPECT_EQ(pixel(x, 7), x >= 2 && x <= 8 ? 6 : 0) << x;
  EXPECT_EQ(setBytes(frame), 7);
}

TEST_F(Draw2, SteepLineDrawsOnePixelOnEachRow) {
  sceneLine(50, 80, 100, 20, 7);
  for (int y = 0; y < FRAME_H; y++) {
    int n = 0;
    for (int x = 0; x < FRAME_W; x++) n += pixel(x, y) != 0;
    EXPECT_EQ(n, y >= 20 && y <= 79 ? 1 : 0) << "row " << y;
  }
  // Worked by the reference formula: the slope is 50 * 1024 / -60 = -853 and the base 116. Row 20
  // gives -17060 / 1024, rounded down to -17, so x = 99; row 79 gives -66, so x = 50.
  EXPECT_EQ(pixel(99, 20), 7);
  EXPECT_EQ(pixel(50, 79), 7);
}

TEST_F(Draw2, EqualPointsDrawNothing) {
  sceneLine(30, 30, 30, 30, 8);
  sceneLine(-5, 400, -5, 400, 8);
  EXPECT_EQ(setBytes(frame), 0);
}

// The clipped walk gives the plain loop's pixels, for random segments of every size and for
// end points at the 32-bit limits (which also must not take the plain loop's billions of
// steps).
TEST_F(Draw2, LinesMatchThePlainLoopForRandomAndExtremeSegments) {
  struct Segment {
    int32_t x0, y0, x1, y1;
  };
  // Hand-picked cases: ends at or near the 32-bit limits, both axis directions, lines that start
  // off the frame, and very short ones.
  std::vector<Segment> segments = {
      {2000000000, 100, 100, 50},        {-2000000000, -2000000000, 2000000000, 2000000000},
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX - 1}, {INT32_MAX, 0, INT32_MIN, 199},
      {160, INT32_MIN, 161, INT32_MAX},  {INT32_MIN, 100, INT32_MAX, 100},
      {150, INT32_MAX, 150, INT32_MIN},  {INT32_MAX, INT32_MAX, INT32_MAX - 3, INT32_MAX - 2},
      {-5, -7, -300, 250},               {-1, -1, -1000, 300},
      {-40, 210, 360, -10},              {319, 0, 0, 199},
      {-2000000000, 150, 2000000000, 20}, {100, -2000000000, 200, 2000000000},
      {0, 0, 3, 1},                      {-3, -1, 0, 0},
  };
  // The fixed seed repeats the same segments on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(20240917);
  const int32_t spans[] = {400, 5000, 1 << 20, INT32_MAX};
  for (int32_t span : spans) {
    std::uniform_int_distribution<int32_t> near(-span / 2, span / 2 + 320);
    std::uniform_int_distribution<int32_t> anywhere(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 150; i++) {
      // For the largest span the ends come from the full 32-bit range, otherwise from a range
      // around the frame, such as -200..520 for a span of 400.
      auto pick = [&] { return span == INT32_MAX ? anywhere(random) : near(random); };
      Segment s{pick(), pick(), pick(), pick()};
      // One end on or near the frame, so that the far end's arithmetic decides what is seen.
      if (i % 2) s.x0 = static_cast<int32_t>(random() % 320), s.y0 = static_cast<int32_t>(random() % 200);
      segments.push_back(s);
    }
  }
  // Two blank frames also compare equal, so the segments that drew something are counted to show
  // that the comparison had pixels to work on.
  int drawn = 0;
  for (const Segment& s : segments) {
    std::fill(frame.begin(), frame.end(), 0);
    sceneLine(s.x0, s.y0, s.x1, s.y1, 255);
    const std::vector<uint8_t> expected = referenceLine(s.x0, s.y0, s.x1, s.y1);
    ASSERT_EQ(std::memcmp(frame.data(), expected.data(), FRAME_BYTES), 0)
        << "(" << s.x0 << ", " << s.y0 << ") to (" << s.x1 << ", " << s.y1 << ")";
    // The comparison above covers the visible frame only; writes beyond it are caught here.
    ASSERT_TRUE(guardClear(frame, FRAME_BYTES));
    drawn += setBytes(frame) > 0;
  }
  EXPECT_GT(drawn, 200) << "most segments cross the frame";
}

// Each byte is one row from the top, with bit 0x80 as the leftmost pixel. The 0x7C on top of 'A'
// sets columns 1 to 5.
TEST_F(Draw2, GlyphExamplesAreExact) {
  const struct {
    unsigned char code;
    uint8_t rows[8];
  } cases[] = {
      {'A', {0x7C, 0x44, 0x44, 0xFE, 0xC2, 0xC2, 0xC2, 0x00}},
      {'a', {0x00, 0x00, 0x7E, 0x06, 0xFE, 0xCE, 0xFE, 0x00}},
      {'0', {0xFE, 0xC6, 0xD6, 0xD6, 0xD6, 0xC6, 0xFE, 0x00}},
      {'-', {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},
      {1, {0xF0, 0xF0, 0xF0, 0xF0, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::memcmp(smallFont[c.code], c.rows, 8), 0) << "code " << int(c.code);
  }
}

TEST_F(Draw2, BlankCodesAreBlankAndTheOthersAreNot) {
  for (int code = 0; code < SMALL_FONT_GLYPHS; code++) {
    const bool blank = code == 0 || code == 32 || code == 129 || code == 130 || code >= 225;
    int bits = 0;
    for (int r = 0; r < SMALL_FONT_ROWS; r++) bits += __builtin_popcount(smallFont[code][r]);
    EXPECT_EQ(bits == 0, blank) << "code " << code;
  }
}

// Characters are placed 8 pixels apart, so the empty column 7 (bit 1) keeps neighbouring letters
// from touching. The dash is not held to this: its row is 0xFF, so a run of dashes forms an
// unbroken line.
TEST_F(Draw2, LettersAndDigitsKeepTheLastRowAndColumnEmpty) {
  std::string codes;
  for (char c = 'A'; c <= 'Z'; c++) codes += c;
  for (char c = 'a'; c <= 'z'; c++) codes += c;
  for (char c = '0'; c <= '9'; c++) codes += c;
  for (unsigned char c : codes) {
    EXPECT_EQ(smallFont[c][7], 0) << c;
    for (int r = 0; r < 8; r++) EXPECT_EQ(smallFont[c][r] & 1, 0) << c << " row " << r;
  }
}

TEST_F(Draw2, TextIntoTheLightMapLosesOffsetsBelow1AndPast65535) {
  // The full block at (0, 0): offset 0 is never written.
  drawChar256(0, 0, 31, 4);
  EXPECT_EQ(lightMap[0], 0);
  for (int r = 0; r < 8; r++) {
    for (int c = 0; c < 8; c++) {
      if (r || c) {
        EXPECT_EQ(lightMap[256 * r + c], 4) << r << "," << c;
      }
    }
  }
  EXPECT_EQ(setBytes(lightMap), 63);

  // Left of the map: the pixels whose offset falls below 1 are lost, the rest are drawn where
  // their offsets land.
  std::fill(lightMap.begin(), lightMap.end(), 0);
  // 'A' starts at x = -12, so its top row is lost entirely, while its second row starts at offset
  // 256 - 12 = 244 and shows at the right end of map row 0. 'B' starts at -4, and only its columns
  // 5 to 7 can appear in the top row.
  drawText256(-12, 0, 7, "AB");
  int expected = 0;
  for (int i = 0; i < 2; i++) {
    const unsigned char ch = "AB"[i];
    for (int r = 0; r < 8; r++) {
      for (int c = 0; c < 8; c++) {
        if (!(smallFont[ch][r] & (0x80 >> c))) continue;
        const int at = -12 + 8 * i + 256 * r + c;
        if (at < 1) continue;
        expected++;
        EXPECT_EQ(lightMap[at], 7) << "offset " << at;
      }
    }
  }
  EXPECT_EQ(setBytes(lightMap), expected);

  // Past the end of the map nothing is written.
  std::fill(lightMap.begin(), lightMap.end(), 0);
  // The block starts at 255 * 256 + 250 = 65530, so six pixels of its top row fit and everything
  // after them is past the end.
  drawChar256(250, 255, 31, 3);
  EXPECT_EQ(setBytes(lightMap), 6);
  for (int at = 65530; at < 65536; at++) EXPECT_EQ(lightMap[at], 3) << at;
  drawText256(0, 256, 3, "AAAA");
  // 256 times these y values does not fit in 32 bits; a wrapped offset could fall back inside the
  // map. The six bytes from the block above must remain the only ones set.
  drawText256(INT32_MAX - 4, INT32_MAX, 3, "AAAA");
  drawText256(INT32_MIN, INT32_MIN, 3, "AAAA");
  EXPECT_EQ(setBytes(lightMap), 6);
  EXPECT_TRUE(guardClear(lightMap, LIGHT_MAP_BYTES));
}

// The text routine must look up the current map on each call rather than hold on to an earlier
// pointer.
TEST_F(Draw2, TextFollowsTheLightMapThatIsCurrent) {
  std::vector<uint8_t> other(LIGHT_MAP_BYTES, 0);
  uint8_t* const before = engineSetLightMap(other.data());
  EXPECT_EQ(before, lightMap.data());
  drawText256(16, 16, 9, "Hi");
  EXPECT_GT(setBytes(other), 0);
  EXPECT_EQ(setBytes(lightMap), 0);
  engineSetLightMap(nullptr);
  drawText256(16, 16, 9, "Hi");  // no light map: nothing to draw into
  engineSetLightMap(before);
}

TEST_F(Draw2, TextIntoTheOverlayStaysInOffsets1To63999) {
  drawChar320(10, 10, ' ', 15);
  drawText320(10, 20, 15, "   ");
  EXPECT_EQ(setBytes(overlay), 0) << "a space draws nothing";

  // The top row covers offsets -1 to 6. The first is before the buffer and offset 0 is never
  // written, which leaves 1 to 6.
  drawChar320(-1, 0, 31, 15);
  EXPECT_EQ(overlay[0], 0);
  for (int at = 1; at <= 6; at++) EXPECT_EQ(overlay[at], 15) << at;
  std::fill(overlay.begin(), overlay.end(), 0);
  // 199 * 320 + 316 = 63996, so four pixels fit before offset 64000.
  drawChar320(316, 199, 31, 15);
  EXPECT_EQ(setBytes(overlay), 4);
  for (int at = 63996; at < 64000; at++) EXPECT_EQ(overlay[at], 15) << at;
  EXPECT_TRUE(guardClear(overlay, FRAME_BYTES)) << "nothing from offset 64000 on";

  std::fill(overlay.begin(), overlay.end(), 0);
  drawText320(8, 16, 15, "A-");
  for (int r = 0; r < 8; r++) {
    for (int c = 0; c < 8; c++) {
      EXPECT_EQ(overlay[(16 + r) * 320 + 8 + c] != 0, (smallFont['A'][r] & (0x80 >> c)) != 0);
      // The dash follows 8 pixels after the 'A', at x = 16, and fills row 3 across all eight
      // columns.
      EXPECT_EQ(overlay[(16 + r) * 320 + 16 + c] != 0, r == 3);
    }
  }
}

// The font built here is a table of 256 four-byte offsets, low byte first, followed by records of
// width, height and one colour byte per pixel.
TEST_F(Draw2, TypeTextPrintsEachCharacterSixPixelsOnAndShowsIt) {
  // A font of one 2 x 2 glyph for 'X' in colour 9; every other code is the blank record.
  std::vector<uint8_t> font(FONT_TABLE_BYTES + 2 + 2 + 4, 0);
  for (int c = 0; c < 256; c++) {
    const uint32_t offset = c == 'X' ? FONT_TABLE_BYTES + 2 : FONT_BLANK_OFFSET;
    for (int b = 0; b < 4; b++) font[4 * c + b] = static_cast<uint8_t>(offset >> (8 * b));
  }
  font[FONT_TABLE_BYTES] = 3;  // blank: 3 wide, 0 high
  font[FONT_TABLE_BYTES + 2] = 2;
  font[FONT_TABLE_BYTES + 3] = 2;
  std::fill(font.end() - 4, font.end(), 9);
  ASSERT_TRUE(fontCheck(font.data(), static_cast<uint32_t>(font.size())));
  engineFont = font.data();
  drawTarget = screenPtr;  // the typewriter prints into the back buffer all the same

  std::memset(screenPtr, 0, FRAME_BYTES);
  const uint64_t start = pc_now_us();
  typeText(10, 20, "X XX");
  EXPECT_GE(pc_now_us() - start, 4 * 5000u) << "5 ms after each character";
  // The characters start at x = 10, 16, 22 and 28 whatever their glyph's width. The space at 16
  // draws nothing but still takes its step and its 5 ms, leaving three 2 x 2 glyphs, or 12 pixels.
  for (int x : {10, 11, 22, 23, 28, 29}) {
    EXPECT_EQ(pixel(x, 20), 9) << x;
    EXPECT_EQ(pixel(x, 21), 9) << x;
  }
  EXPECT_EQ(setBytes(frame), 12);
  EXPECT_EQ(std::memcmp(screenPtr, frame.data(), FRAME_BYTES), 0) << "the screen shows the back buffer";
  EXPECT_EQ(drawTarget, screenPtr) << "drawTarget is left as it was";
}
