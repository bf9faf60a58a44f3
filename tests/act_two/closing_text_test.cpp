// The texts of the landscape credits, the credits world and the closing scroll: counts, block
// layout and widths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "act_two/closing_text.h"

namespace {

// A line's kind: 'E' empty, 'D' a heading's line of dashes, 'T' text.
char kindOf(const char* line) {
  if (line[0] == '\0') return 'E';
  return std::strspn(line, "-") == std::strlen(line) ? 'D' : 'T';
}

std::string kindsOf(const char* const* lines, int count) {
  std::string s;
  for (int i = 0; i < count; i++) s += lines[i] ? kindOf(lines[i]) : '?';
  return s;
}

// The expected layout, built block by block from the line counts of each part.
struct Layout {
  std::string kinds;
  std::vector<size_t> blockEnds;
  void add(const std::string& s) { kinds += s; }
  void text(int n) { kinds += std::string(size_t(n), 'T'); }
  void empty(int n) { kinds += std::string(size_t(n), 'E'); }
  void endBlock() { blockEnds.push_back(kinds.size()); }
};

Layout closingLayout() {
  Layout l;
  l.add("TDETE");  // title, dashes, empty, production line, empty
  l.endBlock();
  l.text(7), l.text(1), l.empty(2);  // the party paragraph, its signature
  l.endBlock();
  l.add("TDE");
  for (int i = 0; i < 3; i++) l.text(2), l.empty(1);  // code, art, music
  l.endBlock();
  l.text(4), l.empty(1), l.text(1), l.empty(1);  // making-of, the guest-artist note
  l.endBlock();
  l.add("TDE");
  for (int reasons : {2, 9, 11, 2, 2, 2, 2, 2, 1, 1}) l.text(1 + reasons), l.empty(1);
  l.empty(2);
  l.endBlock();
  bool first = true;
  for (int greetings : {20, 3, 4, 14, 16, 22}) {
    l.add(first ? "TDE" : "TD");
    l.text(greetings), l.empty(1);
    first = false;
  }
  l.empty(2);
  l.endBlock();
  l.add("TDE");
  first = true;
  for (int entry : {2, 2, 2, 2, 2, 2, 3, 2, 3}) {
    if (!first) l.empty(1);
    l.text(entry);
    first = false;
  }
  l.empty(2);
  l.endBlock();
  l.text(8), l.empty(2), l.text(2), l.empty(26);
  l.endBlock();
  return l;
}

Layout creditsWorldLayout() {
  Layout l;
  l.add("TDETE");  // the act's title, dashes, empty, the makers, empty
  l.add("TDE");    // "Credits"
  bool first = true;
  for (int credits : {1, 8, 6, 7, 6}) {  // title screen, space, hyperspace, planet, base
    if (!first) l.empty(1);
    l.add("TD"), l.text(credits);
    first = false;
  }
  l.empty(1 + 15);
  return l;
}

Layout landscapeLayout() {
  Layout l;
  for (int credits : {1, 3, 2, 3, 2, 3, 3, 3, 3, 3}) {
    l.empty(1), l.text(1 + credits);  // the effect's name, then who made it
    l.endBlock();
  }
  l.empty(1 + 15);
  return l;
}

void expectPlainLines(const char* const* lines, int count, size_t widest) {
  for (int i = 0; i < count; i++) {
    ASSERT_NE(lines[i], nullptr) << "line " << i;
    EXPECT_LE(std::strlen(lines[i]), widest) << "line " << i << ": " << lines[i];
    for (const char* c = lines[i]; *c; c++)
      EXPECT_TRUE(*c >= 32 && *c < 127) << "line " << i << ": " << lines[i];
    // Nothing leads or trails with spaces: the lines are centred by their length.
    const size_t n = std::strlen(lines[i]);
    if (n > 0) {
      EXPECT_TRUE(lines[i][0] != ' ' && lines[i][n - 1] != ' ') << "line " << i;
    }
  }
}

TEST(ClosingText, BlocksHoldTheirLineCounts) {
  const Layout l = closingLayout();
  ASSERT_EQ(l.kinds.size(), size_t(CLOSING_LINES));
  const std::vector<size_t> ends = {5, 15, 27, 34, 93, 193, 226, 264};  // 5 10 12 7 59 100 33 38
  EXPECT_EQ(l.blockEnds, ends);
  EXPECT_EQ(sizeof closingLines / sizeof closingLines[0], size_t(CLOSING_LINES));
  EXPECT_EQ(kindsOf(closingLines, CLOSING_LINES), l.kinds);
}

TEST(ClosingText, LinesFitTheScreenInPlainText) {
  expectPlainLines(closingLines, CLOSING_LINES, CLOSING_LINE_MAX);
}

TEST(ClosingText, NamedLinesStandWhereTheBlocksSay) {
  struct Case {
    int line;
    const char* text;
  };
  const Case cases[] = {
      {15, "Credits"},                  // the third block's heading
      {34, "Special thanks"},           // the fifth block's
      {236, "Thank you for watching"},  // after the farewell's paragraph and two empty lines
  };
  for (const Case& c : cases) EXPECT_STREQ(closingLines[c.line], c.text) << "line " << c.line;
  // Every heading's dashes are as long as the heading above them.
  for (int i = 1; i < CLOSING_LINES; i++) {
    if (kindOf(closingLines[i]) == 'D') {
      EXPECT_EQ(std::strlen(closingLines[i]), std::strlen(closingLines[i - 1])) << "line " << i;
    }
  }
}

TEST(ClosingText, ThanksGiveTheirReasonsInParentheses) {
  int line = 34 + 3;
  for (int reasons : {2, 9, 11, 2, 2, 2, 2, 2, 1, 1}) {
    const char* open = closingLines[line + 1];
    const char* close = closingLines[line + reasons];
    EXPECT_EQ(open[0], '(') << "line " << line + 1;
    EXPECT_EQ(close[std::strlen(close) - 1], ')') << "line " << line + reasons;
    line += 1 + reasons + 1;
  }
  EXPECT_EQ(line + 2, 93);
}

TEST(CreditsWorldText, SectionsHoldTheirLineCounts) {
  const Layout l = creditsWorldLayout();
  ASSERT_EQ(l.kinds.size(), size_t(CREDITS_WORLD_LINES));
  EXPECT_EQ(sizeof creditsWorldLines / sizeof creditsWorldLines[0], size_t(CREDITS_WORLD_LINES));
  EXPECT_EQ(kindsOf(creditsWorldLines, CREDITS_WORLD_LINES), l.kinds);
  EXPECT_STREQ(creditsWorldLines[5], "Credits");
  for (int i = 1; i < CREDITS_WORLD_LINES; i++) {
    if (kindOf(creditsWorldLines[i]) == 'D') {
      EXPECT_EQ(std::strlen(creditsWorldLines[i]), std::strlen(creditsWorldLines[i - 1])) << "line " << i;
    }
  }
}

TEST(CreditsWorldText, LinesFitTheLightMap) {
  expectPlainLines(creditsWorldLines, CREDITS_WORLD_LINES, CREDITS_WORLD_LINE_MAX);
}

TEST(LandscapeCreditText, TenGroupsOfAnEffectAndItsMakers) {
  const Layout l = landscapeLayout();
  ASSERT_EQ(l.kinds.size(), size_t(LANDSCAPE_CREDIT_LINES));
  EXPECT_EQ(sizeof landscapeCreditLines / sizeof landscapeCreditLines[0], size_t(LANDSCAPE_CREDIT_LINES));
  EXPECT_EQ(kindsOf(landscapeCreditLines, LANDSCAPE_CREDIT_LINES), l.kinds);
  // In each group the line after the empty one names the effect; the others say who made it.
  const char* const makers[] = {"Code: ", "Art: ", "Music: ", "Code, Art, Music: "};
  auto namesMakers = [&](const char* line) {
    for (const char* m : makers) {
      if (std::strncmp(line, m, std::strlen(m)) == 0 && line[std::strlen(m)] != '\0') return true;
    }
    return false;
  };
  size_t start = 0;
  for (size_t end : l.blockEnds) {
    EXPECT_FALSE(namesMakers(landscapeCreditLines[start + 1])) << "line " << start + 1;
    for (size_t i = start + 2; i < end; i++) EXPECT_TRUE(namesMakers(landscapeCreditLines[i])) << "line " << i;
    start = end;
  }
}

TEST(LandscapeCreditText, LinesFitTheScreen) {
  expectPlainLines(landscapeCreditLines, LANDSCAPE_CREDIT_LINES, LANDSCAPE_CREDIT_LINE_MAX);
}

}  // namespace
