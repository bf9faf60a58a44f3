// Key names and the key-script parser.
#include <gtest/gtest.h>

#include <iterator>

#include "platform/pc_keys.h"

namespace {

// Checks how key names and timed key scripts turn into keyboard scan codes. A name lookup gives
// one press code or -1; the script parser uses such names and fills a list of press and release
// events in time order. Names ignore case, and a single character means the key with that label,
// so "1" is 0x02 and "A" is 0x1E, while two digits such as "57" are read as hex.
TEST(Keys, NamesAndHexGiveScanCodes) {
  struct { const char* name; int code; } cases[] = {
      {"Esc", 0x01},  {"ENTER", 0x1C}, {"space", 0x39}, {"Tab", 0x0F}, {"Backspace", 0x0E},
      {"F1", 0x3B},   {"f10", 0x44},   {"F11", 0x57},   {"F12", 0x58}, {"Up", 0x48},
      {"Down", 0x50}, {"Left", 0x4B},  {"Right", 0x4D}, {"LShift", 0x2A}, {"RShift", 0x36},
      {"Ctrl", 0x1D}, {"Alt", 0x38},   {"Del", 0x53},   {"Ins", 0x52}, {"Home", 0x47},
      {"End", 0x4F},  {"PgUp", 0x49},  {"PgDn", 0x51},  {"A", 0x1E},   {"q", 0x10},
      {"M", 0x32},    {"z", 0x2C},     {"1", 0x02},     {"9", 0x0A},   {"0", 0x0B},
      {"0x57", 0x57}, {"57", 0x57},    {"1c", 0x1C},    {"0x7f", 0x7F},
      // Not keys: empty, unknown names, out of range, junk after hex.
      {"", -1},       {"F13", -1},     {"0x80", -1},    {"0x", -1},    {"00", -1},
      {"5g", -1},     {"0x123", -1},   {"Escape", -1},
  };
  for (auto c : cases) EXPECT_EQ(pc_key_code(c.name), c.code) << '"' << c.name << '"';
}

TEST(Keys, ScriptGivesPressesAndReleasesInTimeOrder) {
  std::vector<PcKeyEvent> events;
  std::string error;
  // Script times are milliseconds and event times microseconds. The empty item between the commas
  // is skipped, and the later-written "20:a" comes out first.
  ASSERT_TRUE(pc_parse_keys("1000:F11,,20:a", events, error)) << error;
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].time_us, 20000u);
  EXPECT_EQ(events[0].code, 0x1E);
  EXPECT_EQ(events[1].time_us, 20000u + 14268u);
  EXPECT_EQ(events[1].code, 0x9E);
  EXPECT_EQ(events[2].time_us, 1000000u);
  EXPECT_EQ(events[2].code, 0x57);
  // 0x57 with the release bit 0x80 added.
  EXPECT_EQ(events[3].code, 0xD7);
}

// T:KEY:MS holds the key: the release comes MS milliseconds after the press (0 gives a press
// and a release at the same moment, in that order), and the plain form beside it is unchanged.
TEST(Keys, HoldFormReleasesTheKeyAfterItsMilliseconds) {
  std::vector<PcKeyEvent> events;
  std::string error;
  ASSERT_TRUE(pc_parse_keys("1000:LShift:200,1050:Q,2000:ctrl:0", events, error)) << error;
  // LShift is held from 1000 to 1200 ms, so Q's press and release both fall inside the hold, and
  // the shift release sorts after them.
  const PcKeyEvent expected[] = {
      {1000000u, 0x2A}, {1050000u, 0x10}, {1050000u + 14268u, 0x90},
      {1200000u, 0xAA}, {2000000u, 0x1D}, {2000000u, 0x9D},
  };
  // Must stop the test on a mismatch, since the loop indexes expected by the size of events.
  ASSERT_EQ(events.size(), std::size(expected));
  for (size_t i = 0; i < events.size(); i++) {
    EXPECT_EQ(events[i].time_us, expected[i].time_us) << i;
    EXPECT_EQ(events[i].code, expected[i].code) << i;
  }
}

TEST(Keys, MalformedScriptsAreRefusedWhole) {
  // In "10:Esc,20:Nope" the first item is good, yet the bad second one refuses the whole script.
  for (const char* bad : {"F11", "x:F11", "1000:", ":Esc", "-5:Esc", "10:Esc,20:Nope", "1e3:Esc",
                          "99999999999:Esc", "10:Q:", "10:Q:x", "10:Q:-5", "10:Q:5:5", "10::5",
                          "10:Q:9999999999"}) {
    // Starts with one event already in the list, so a parser that cleared it or added items before
    // finding the error would change the size.
    std::vector<PcKeyEvent> events = {{1, 1}};
    std::string error;
    EXPECT_FALSE(pc_parse_keys(bad, events, error)) << bad;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(events.size(), 1u) << "a refused script leaves the old one";
  }
  std::vector<PcKeyEvent> events;
  std::string error;
  // An empty script is valid and simply holds no events, unlike an item with an empty time or key.
  EXPECT_TRUE(pc_parse_keys("", events, error));
  EXPECT_TRUE(events.empty());
}

}  // namespace
