// The member list: the 8x8 font's text, the quarter frames, and an entry's timing on the beat.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "act_one/font8.h"
#include "act_one/members.h"
#include "act_one/pictures.h"
#include "act_one/sync.h"
#include "video/driver.h"

namespace {

struct Frames : testing::Test {
  std::vector<uint8_t> frame = std::vector<uint8_t>(64000, 7);
  void SetUp() override { setupRowOffset(); }
};

TEST_F(Frames, GlyphsHoldTheirRows) {
  const uint8_t a[8] = {0x7C, 0x44, 0x44, 0xFE, 0xC2, 0xC2, 0xC2, 0x00};
  const uint8_t zero[8] = {0xFE, 0xC6, 0xD6, 0xD6, 0xD6, 0xC6, 0xFE, 0x00};
  EXPECT_EQ(std::memcmp(font8x8['A'], a, 8), 0);
  EXPECT_EQ(std::memcmp(font8x8['0'], zero, 8), 0);
  // Every character the list uses has a glyph, the space none.
  for (const MemberGroup& g : memberGroups)
    for (int i = 0; i < g.count; i++)
      for (const char* t : {g.members[i].name, g.members[i].role}) {
        EXPECT_LE(std::strlen(t), 17u) << t;
        for (const char* c = t; *c; c++) {
          bool blank = true;
          for (uint8_t row : font8x8[static_cast<unsigned char>(*c)]) blank = blank && row == 0;
          EXPECT_EQ(blank, *c == ' ') << t << ": '" << *c << "'";
        }
      }
}

TEST_F(Frames, CharacterSetsBitsAndLeavesTheRest) {
  drawChar8(frame.data(), 10, 20, 'A', 255);
  for (int r = 0; r < 8; r++)
    for (int b = 0; b < 8; b++) {
      uint8_t want = (font8x8['A'][r] & (0x80 >> b)) ? 255 : 7;
      ASSERT_EQ(frame[(20 + r) * 320 + 10 + b], want) << r << "," << b;
    }
  std::vector<uint8_t> before = frame;
  drawChar8(frame.data(), 10, 20, 200, 255);  // no glyph above 127
  EXPECT_EQ(frame, before);
  // At the frame's end: rows 196..199 are drawn (row 3, FE, reaches column 319), the glyph's
  // lower rows would lie past the 64000 bytes and are dropped.
  drawChar8(frame.data(), 316, 196, 'A', 255);
  EXPECT_EQ(frame[199 * 320 + 319], 255);
  EXPECT_EQ(frame[196 * 320 + 317], 255);
}

TEST_F(Frames, TextIsShadowedOnePixelDownAndRight) {
  drawText8(frame.data(), 2, 50, "AA");
  // Second 'A' starts 8 pixels on; its top row 7C has bits 1..5 set.
  EXPECT_EQ(frame[50 * 320 + 2 + 8 + 1], 255);
  EXPECT_EQ(frame[50 * 320 + 2 + 8], 7);
  // The shadow of row 3 (FE) shows one pixel right of its last set bit, one row down.
  EXPECT_EQ(frame[(50 + 4) * 320 + 2 + 7], 0);
  // The shadow is drawn first: the text covers it where they overlap.
  EXPECT_EQ(frame[(50 + 4) * 320 + 2 + 1], 255);
}

TEST_F(Frames, OutlineFramesTheQuarter) {
  struct Case {
    int slot, left, top;
  } cases[] = {{0, 0, 0}, {1, 160, 0}, {2, 0, 100}, {3, 160, 100}};
  for (const Case& c : cases) {
    std::fill(frame.begin(), frame.end(), 7);
    memberOutline(frame.data(), c.slot);
    int count = 0;
    for (uint8_t p : frame) count += p == 255;
    EXPECT_EQ(count, 2 * 160 + 2 * 98) << c.slot;
    EXPECT_EQ(frame[c.top * 320 + c.left], 255);
    EXPECT_EQ(frame[(c.top + 99) * 320 + c.left + 159], 255);
    EXPECT_EQ(frame[(c.top + 50) * 320 + c.left + 1], 7);
    EXPECT_EQ(memberTextX(c.slot), c.left + 2);
    EXPECT_EQ(memberTextY(c.slot), c.top + 50);
  }
}

// A song that moves on one row per 10 ms of pauses; each pause notes what the screen shows.
int scriptedRow;
std::vector<std::string> seen;  // what the screen showed at each row, by row
std::string showing() {
  // The name's and the role's first letters in slot 0 tell them apart.
  for (char c : {'N', 'R'}) {
    bool all = true;
    for (int r = 0; r < 8 && all; r++)
      for (int b = 0; b < 8; b++) {
        bool set = font8x8[static_cast<unsigned char>(c)][r] & (0x80 >> b);
        if (set && screenPtr[(50 + r) * 320 + 2 + b] != 255) all = false;
      }
    if (all) return std::string(1, c);
  }
  return "-";
}
int scriptedPosition() { return 0; }
int scriptedRowNow() { return scriptedRow; }
void scriptedPause(uint32_t ms) {
  for (uint32_t i = 0; i < ms; i += 10) {
    seen.push_back(showing());
    scriptedRow++;
  }
}
bool scriptedFinished() { return false; }
const SongClock scripted = {.position = scriptedPosition,
                            .row = scriptedRowNow,
                            .pause = scriptedPause,
                            .finished = scriptedFinished};

struct Entry : testing::Test {
  std::vector<uint8_t> screen = std::vector<uint8_t>(64000, 0);
  std::vector<uint8_t> back = std::vector<uint8_t>(64000, 0);
  uint8_t* savedScreen = screenPtr;
  uint8_t* savedBack = backBuffer;
  void SetUp() override {
    setupRowOffset();
    screenPtr = screen.data();
    backBuffer = back.data();
    std::memset(pictureA, 3, 64000);
    std::memcpy(backBuffer, pictureA, 64000);
    songClock = &scripted;
    seen.clear();
  }
  void TearDown() override {
    songClock = &songPlayer;
    screenPtr = savedScreen;
    backBuffer = savedBack;
  }
};

// Rows from `start`: what the screen showed at each, and the row the entry ended on.
struct Timing {
  int start;
  std::string shown;
  int end;
};

TEST_F(Entry, NameFromTheBeatsStartRoleFromItsEighthRow) {
  const Member m = {"N", "R", 0};
  Timing cases[] = {
      // Starting mid-beat waits for the next beat's row 0; name at 16..22, role at 23..
      {3, "-------------NNNNNNNRRRRRRRR", 31},
      // Starting on beat row 0 or 1 shows the name at once.
      {0, "NNNNNNNRRRRRRRR", 15},
      {1, "NNNNNNRRRRRRRR", 15},
      // On row 15 the entry waits a whole beat: 15 is not 0 or 1.
      {15, "-NNNNNNNRRRRRRRR", 31},
  };
  for (const Timing& t : cases) {
    scriptedRow = t.start;
    seen.clear();
    std::memset(screenPtr, 0, 64000);
    memberEntry(m);
    std::string shown;
    for (const std::string& s : seen) shown += s;
    EXPECT_EQ(shown, t.shown) << "from row " << t.start;
    EXPECT_EQ(scriptedRow, t.end) << "from row " << t.start;
    // The back buffer holds the bare picture again.
    EXPECT_EQ(std::memcmp(backBuffer, pictureA, 64000), 0);
  }
}

TEST_F(Entry, SlotThreeEntriesReplaceEachOther) {
  scriptedRow = 0;
  memberEntry({"Brasswyrm", "Musician", 3});
  memberEntry({"Fennoscan", "Musician", 3});
  std::vector<uint8_t> expect(pictureA, pictureA + 64000);
  memberOutline(expect.data(), 3);
  drawText8(expect.data(), 162, 150, "Musician");
  EXPECT_EQ(screen, expect);
}

}  // namespace
