// Sprite clipping, transparent blits, sprite tables, font checking and text drawing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "kernel/sysmem.h"
#include "video/bitmap.h"
#include "video/driver.h"
#include "video/font.h"

namespace {

// A frame with guard bytes on both sides, so a write outside the frame is seen.
struct Frame {
  static constexpr int GUARD = 4096;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(GUARD + FRAME_BYTES + GUARD, 0xAA);
  uint8_t* frame() { return bytes.data() + GUARD; }
  uint8_t at(int x, int y) { return frame()[y * FRAME_W + x]; }
  bool guardsIntact() {
    for (int i = 0; i < GUARD; ++i)
      if (bytes[i] != 0xAA || bytes[GUARD + FRAME_BYTES + i] != 0xAA) return false;
    return true;
  }
};

class Drawing : public testing::Test {
 protected:
  void SetUp() override {
    std::memset(f.frame(), 0, FRAME_BYTES);
    saved = drawTarget;
    drawTarget = f.frame();
  }
  void TearDown() override {
    drawTarget = saved;
    engineFont = nullptr;
  }
  int changedColumns(int y) {
    int n = 0;
    for (int x = 0; x < FRAME_W; ++x) n += f.at(x, y) != 0;
    return n;
  }
  int changedRows() {
    int n = 0;
    for (int y = 0; y < FRAME_H; ++y) n += changedColumns(y) != 0;
    return n;
  }
  Frame f;
  uint8_t* saved = nullptr;
};

struct SpriteCase {
  int x, y, w, h;
  int columns, rows;
};

TEST_F(Drawing, SpriteClipsAtTheRightAndBottomEdges) {
  const SpriteCase cases[] = {
      {300, 10, 40, 10, 20, 10}, {280, 10, 40, 10, 40, 10}, {10, 180, 10, 30, 10, 20},
      {310, 195, 20, 20, 10, 5}, {0, 0, 1, 1, 1, 1},
  };
  for (const SpriteCase& c : cases) {
    std::memset(f.frame(), 0, FRAME_BYTES);
    // Each source row counts 1..w, so a skipped remainder shows as a wrong first column.
    std::vector<uint8_t> pixels(size_t(c.w) * c.h);
    for (int r = 0; r < c.h; ++r)
      for (int k = 0; k < c.w; ++k) pixels[r * c.w + k] = uint8_t(1 + k + r);
    const Sprite s{pixels.data(), uint8_t(c.w), uint8_t(c.h)};
    drawSprite(c.x, c.y, &s);
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    EXPECT_EQ(changedColumns(c.y), c.columns);
    EXPECT_EQ(changedRows(), c.rows);
    for (int r = 0; r < c.rows; ++r) EXPECT_EQ(f.at(c.x, c.y + r), 1 + r);
    EXPECT_TRUE(f.guardsIntact());
  }
}

TEST_F(Drawing, SpriteOriginOutsideTheFrameDrawsNothing) {
  const uint8_t pixels[4] = {7, 7, 7, 7};
  const Sprite s{pixels, 2, 2};
  for (auto [x, y] : {std::pair{-1, 5}, {5, -1}, {320, 5}, {5, 200}}) drawSprite(x, y, &s);
  EXPECT_EQ(changedRows(), 0);
  EXPECT_TRUE(f.guardsIntact());
}

TEST_F(Drawing, OnlyColour255IsTransparent) {
  std::memset(f.frame(), 9, FRAME_BYTES);
  const uint8_t pixels[3] = {255, 0, 254};
  blitTransparent(3, 1, pixels, f.frame());
  EXPECT_EQ(f.at(0, 0), 9);
  EXPECT_EQ(f.at(1, 0), 0);
  EXPECT_EQ(f.at(2, 0), 254);
}

// A font of glyphs as tall as wide: 'A' 3x4 of colour 1, 'B' 2x4 of colour 0, '~' 3x4 with a
// transparent middle; character 0 and ' ' use the blank glyph (width 4, height 4).
std::vector<uint8_t> smallFont() {
  std::vector<uint8_t> b(1024, 0);
  auto offset = [&](int c, uint32_t o) { std::memcpy(&b[4 * c], &o, 4); };
  for (int c = 0; c < 256; ++c) offset(c, 1024);
  b.insert(b.end(), {4, 4});
  b.insert(b.end(), 16, 255);
  auto glyph = [&](int c, int w, std::vector<uint8_t> px) {
    offset(c, uint32_t(b.size()));
    b.push_back(uint8_t(w));
    b.push_back(4);
    b.insert(b.end(), px.begin(), px.end());
  };
  glyph('A', 3, std::vector<uint8_t>(12, 1));
  glyph('B', 2, std::vector<uint8_t>(8, 0));
  glyph('~', 3, {2, 2, 2, 2, 255, 2, 2, 255, 2, 2, 2, 2});
  return b;
}

TEST_F(Drawing, TextStartsANewLineOneLineHeightPlusOneBelow) {
  std::memset(f.frame(), 7, FRAME_BYTES);
  const std::vector<uint8_t> font = smallFont();
  ASSERT_TRUE(fontCheck(font.data(), uint32_t(font.size())));
  drawText(10, 20, "A\nB", font.data());
  EXPECT_EQ(f.at(10, 20), 1);
  EXPECT_EQ(f.at(12, 23), 1);
  EXPECT_EQ(f.at(10, 24), 7);  // the gap row between the lines
  EXPECT_EQ(f.at(10, 25), 0);  // B: black pixels are drawn
  EXPECT_EQ(f.at(11, 28), 0);
  EXPECT_EQ(f.at(12, 25), 7);
}

TEST_F(Drawing, BlankGlyphsOnlyMoveThePen) {
  std::memset(f.frame(), 7, FRAME_BYTES);
  const std::vector<uint8_t> font = smallFont();
  drawText(0, 0, "A  A", font.data());
  // A (3 + 1), two blanks of (4 + 1) each, then the second A at 4 + 10 = 14.
  for (int x = 4; x < 14; ++x) EXPECT_EQ(f.at(x, 0), 7) << x;
  EXPECT_EQ(f.at(14, 0), 1);
  EXPECT_EQ(f.at(17, 0), 7);
  EXPECT_EQ(textWidth("A  A", font.data()), 18);
  drawText(0, 10, "~", font.data());
  EXPECT_EQ(f.at(1, 11), 7);  // transparent glyph pixel leaves the frame alone
  EXPECT_EQ(f.at(0, 11), 2);
}

TEST_F(Drawing, TextPastTheFrameNeverWritesOutsideIt) {
  const std::vector<uint8_t> font = smallFont();
  drawText(318, 198, "AAAA\nAAAA", font.data());
  drawText(-5, -2, "AAAA", font.data());
  EXPECT_TRUE(f.guardsIntact());
  EXPECT_EQ(f.at(318, 198), 1);  // what lies inside the frame is still drawn
  EXPECT_EQ(f.at(0, 1), 1);      // (-5 + 4 + 1) = column 0 of the second A
}

TEST_F(Drawing, PrintfFormsNeedAFontAndCutLongText) {
  const std::vector<uint8_t> font = smallFont();
  textPrintf(0, 0, "A");
  textPrintfFont(0, 0, nullptr, "A");
  EXPECT_EQ(changedRows(), 0);
  textPrintfFont(0, 0, font.data(), "%c%d", 'A', 7);
  EXPECT_EQ(f.at(0, 0), 1);
  engineFont = font.data();
  const std::string longText(4 * TEXT_BUFFER_BYTES, 'A');
  textPrintf(0, 100, "%s", longText.c_str());  // cut to the buffer, wrapping row by row
  EXPECT_TRUE(f.guardsIntact());
  EXPECT_EQ(f.at(0, 100), 1);
}

TEST(FontCheck, RefusesDamagedBlocks) {
  const std::vector<uint8_t> good = smallFont();
  EXPECT_TRUE(fontCheck(good.data(), uint32_t(good.size())));
  EXPECT_EQ(fontLineHeight(good.data()), 4);
  struct Damage {
    const char* what;
    void (*apply)(std::vector<uint8_t>&);
  } cases[] = {
      {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
      {"table only", [](std::vector<uint8_t>& b) { b.resize(1024); }},
      {"offset into the table", [](std::vector<uint8_t>& b) { b[4 * 'A'] = 10, b[4 * 'A' + 1] = 0; }},
      {"offset past the end", [](std::vector<uint8_t>& b) { b[4 * 'A' + 3] = 0x7F; }},
      {"glyph too wide", [](std::vector<uint8_t>& b) { b[1024 + 18] = 200; }},
      {"empty drawn glyph", [](std::vector<uint8_t>& b) { b[1024 + 19] = 0; }},
  };
  for (const Damage& d : cases) {
    std::vector<uint8_t> b = good;
    d.apply(b);
    EXPECT_FALSE(fontCheck(b.data(), uint32_t(b.size()))) << d.what;
  }
  EXPECT_FALSE(fontCheck(nullptr, 0));
}

class SpriteTables : public testing::Test {
 protected:
  static void SetUpTestSuite() { init_mem(); }
};

TEST_F(SpriteTables, RecordsBecomeAddressesInsideTheData) {
  const uint8_t data[10] = {};
  const uint8_t table[13] = {0, 0, 0, 0, 2, 2, 4, 0, 0, 0, 3, 2, 99};  // a partial third record
  ASSERT_EQ(spriteCount(sizeof table), 2u);
  Sprite s[2];
  spriteTableBind(table, sizeof table, data, sizeof data, s, "test.tab");
  EXPECT_EQ(s[0].pixels, data);
  EXPECT_EQ(s[1].pixels, data + 4);
  EXPECT_EQ(s[1].width, 3);
  EXPECT_EQ(s[1].height, 2);
}

TEST_F(SpriteTables, ARecordOutsideTheDataIsReported) {
  const uint8_t data[10] = {};
  const uint8_t past[6] = {5, 0, 0, 0, 3, 2};           // 5 + 6 > 10
  const uint8_t wraps[6] = {0xFF, 0xFF, 0xFF, 0xFF, 2, 1};  // offset + size wraps 32 bits
  Sprite s[1];
  // The report goes to standard output; the death test reads standard error.
  EXPECT_EXIT((dup2(2, 1), spriteTableBind(past, 6, data, sizeof data, s, "bad.tab")),
              testing::ExitedWithCode(0), "sprite 0 of \"bad.tab\" lies outside its data");
  EXPECT_EXIT((dup2(2, 1), spriteTableBind(wraps, 6, data, sizeof data, s, "bad.tab")),
              testing::ExitedWithCode(0), "outside its data");
}

}  // namespace
