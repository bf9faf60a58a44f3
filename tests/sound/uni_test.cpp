// The UNI writer: what libmikmod's UNI loader reads back, and the songs it refuses to write.
#include <gtest/gtest.h>
#include <mikmod.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/scratch.h"
#include "tests/sound/render.h"
#include "tests/sound/small_tune.h"
#include "tools/songs/tune.h"

// Places print as "position P row R" in failure messages.
void PrintTo(const TunePlace& p, std::ostream* os) { *os << "position " << p.order << " row " << p.row; }

namespace {

// Loads with nothing but the UNI loader and the no-sound driver, in a fresh process.
int loadAlone(const std::vector<uint8_t>& uni, const Tune& t) {
  // Registration is process-wide in libmikmod. With load_uni as the only loader here, no other
  // format's loader can accept the bytes, and a load that fails shows up as status 11.
  MikMod_RegisterLoader(&load_uni);
  MikMod_RegisterDriver(&drv_nos);
  md_mode |= DMODE_SOFT_MUSIC | DMODE_SOFT_SNDFX;
  // Each check has its own exit status, so a failing child names the field that was read back
  // wrongly; 0 means that all of them matched.
  if (MikMod_Init("")) return 10;
  MODULE* m = Player_LoadMem(reinterpret_cast<const char*>(uni.data()), static_cast<int>(uni.size()), 64, 0);
  if (!m) return 11;
  if (m->numchn != t.channels) return 12;
  if (m->numpos != t.orders.size()) return 13;
  if (m->numpat != t.patterns.size()) return 14;
  if (m->initspeed != t.speed || m->inittempo != t.tempo) return 15;
  if (std::string(m->songname) != t.title) return 16;
  for (size_t p = 0; p < t.patterns.size(); p++)
    if (m->pattrows[p] != t.patterns[p].rows) return 17;
  // Sample 0 is the square wave, pushed as 64 values, so its length must come back in samples
  // rather than bytes.
  if (m->numsmp != t.samples.size() || m->samples[0].length != 64) return 18;
  // The square has loop_end 64 and must loop; the click has loop_end 0 and must not.
  if (!(m->samples[0].flags & SF_LOOP) || (m->samples[1].flags & SF_LOOP)) return 19;
  if (m->panning[1] != 255 || m->panning[0] != 0) return 20;
  Player_Free(m);
  MikMod_Exit();
  return 0;
}

TEST(UniWriter, SongLoadsWithTheUniLoaderAlone) {
  // This style runs the test program anew for the child, so nothing registered by earlier tests in
  // this process is present there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Tune t = smallTune();
  std::vector<uint8_t> uni;
  std::string error;
  ASSERT_TRUE(tuneToUni(t, &uni, &error)) << error;
  EXPECT_EXIT(std::exit(loadAlone(uni, t)), testing::ExitedWithCode(0), "");
}

TEST(UniWriter, EqualColumnsShareOneTrack) {
  Tune t = smallTune();
  t.patterns.push_back(t.patterns[0]);  // an exact copy adds no track
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(tuneToUni(smallTune(), &a, nullptr));
  ASSERT_TRUE(tuneToUni(t, &b, nullptr));
  // The track count is read as two bytes, high byte first, at offsets 13 and 14 of the written
  // song.
  const int numtrk_a = a[13] << 8 | a[14], numtrk_b = b[13] << 8 | b[14];
  EXPECT_EQ(numtrk_a, numtrk_b);
  // The copied pattern is not added to the orders, so the order list keeps its size. The growth is
  // 2 bytes for the row count plus a 2-byte track number for each of 3 channels, 8 in all.
  EXPECT_EQ(b.size(), a.size() + 2 + 3 * 2);  // one more row count and track table row
}

TEST(UniWriter, RefusesSongsTheLoaderWouldMisread) {
  struct Case {
    const char* what;
    void (*spoil)(Tune&);
  };
  const Case cases[] = {
      {"no channels", [](Tune& t) { t.channels = 0; }},
      {"65 channels", [](Tune& t) { t.channels = 65; }},
      {"empty order list", [](Tune& t) { t.orders.clear(); }},
      {"order past the patterns", [](Tune& t) { t.orders.push_back(2); }},
      {"cell names a missing sample", [](Tune& t) { t.patterns[0].cells[0].sample = 2; }},
      {"note above 119", [](Tune& t) { t.patterns[0].cells[0].note = 120; }},
      {"volume above 64", [](Tune& t) { t.patterns[0].cells[0].volume = 65; }},
      {"loop past the data", [](Tune& t) { t.samples[0].loop_end = 65; }},
      {"tempo below 32", [](Tune& t) { t.tempo = 31; }},
      // Orders 0, 1, 0: pattern 0 has 64 rows, pattern 1 has 32.
      {"break on the last order", [](Tune& t) { t.patterns[0].next_row = 16; }},
      {"break past the next pattern's rows", [](Tune& t) {
         // Pattern 1 has rows 0 to 31, so row 32 is the first one that a break into it cannot
         // reach.
         t.orders = {0, 1};
         t.patterns[0].next_row = 32;
       }},
      {"break past its own pattern's rows", [](Tune& t) {
         // Row 40 exists in pattern 0, which follows, but not in the 32 rows of pattern 1 itself,
         // so only the limit on the breaking pattern can refuse this song.
         t.orders = {1, 0};
         t.patterns[1].next_row = 40;
       }},
      {"no samples", [](Tune& t) {
         // The cells are cleared as well, otherwise the song would also break the rule against
         // naming a missing sample.
         t.samples.clear();
         for (auto& p : t.patterns)
           for (auto& c : p.cells) c.sample = -1;
       }},
  };
  for (const Case& c : cases) {
    // Each case spoils a fresh valid song, so no damage carries over from the case before.
    Tune t = smallTune();
    c.spoil(t);
    std::vector<uint8_t> uni;
    std::string error;
    EXPECT_FALSE(tuneToUni(t, &uni, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(UniWriter, TimingFollowsTheMixersTickLength) {
  Tune t = smallTune();  // tempo 150: 22050 * 125 / 7500 = 367 frames a tick (367.5 cut)
  EXPECT_EQ(tuneTickFrames(22050, 150), 367u);
  EXPECT_EQ(tuneTickFrames(44100, 125), 882u);
  EXPECT_EQ(tuneFrameAt(t, 22050, 1), 64u * 4 * 367);
  // The last argument is a row within the order: 99 rows of 4 ticks of 367 frames come to frame
  // 145332.
  EXPECT_EQ(tuneFrameAt(t, 22050, 2, 3), (64u + 32 + 3) * 4 * 367);
  EXPECT_EQ(tuneFrames(t, 22050), (64u + 32 + 64) * 4 * 367);
}

// Pattern 1 breaks to row 16 of the order after it: that order plays rows 16..63 only.
Tune brokenTune() {
  // The break belongs to the pattern being left. The last order plays pattern 0, which has none,
  // so the writer still accepts the song.
  Tune t = smallTune();
  t.patterns[1].next_row = 16;
  return t;
}

TEST(UniWriter, TimingSkipsTheRowsAboveABreaksEntry) {
  const Tune t = brokenTune();
  const uint64_t row = 4 * 367;
  EXPECT_EQ(tuneEntryRow(t, 0), 0);
  EXPECT_EQ(tuneEntryRow(t, 1), 0);
  EXPECT_EQ(tuneEntryRow(t, 2), 16);
  EXPECT_EQ(tunePlayedRows(t, 2), 48);
  EXPECT_EQ(tuneFrameAt(t, 22050, 2), (64u + 32) * row);
  EXPECT_EQ(tuneFrameAt(t, 22050, 2, 16), (64u + 32) * row);
  EXPECT_EQ(tuneFrameAt(t, 22050, 2, 3), (64u + 32) * row) << "a row that never plays counts as the entry";
  EXPECT_EQ(tuneFrameAt(t, 22050, 2, 20), (64u + 32 + 4) * row);
  EXPECT_EQ(tuneFrames(t, 22050), (64u + 32 + 48) * row);
  struct Case {
    // Counts rows as they are played, without the skipped ones: 96 is the first row of order 2,
    // which is row 16. From 144, the total, every count gives the place past the end.
    uint64_t played;
    TunePlace place;
  } cases[] = {{0, {0, 0}}, {63, {0, 63}}, {64, {1, 0}}, {95, {1, 31}},
               {96, {2, 16}}, {143, {2, 63}}, {144, {3, 0}}, {1000, {3, 0}}};
  for (const Case& c : cases) EXPECT_EQ(tunePlaceOfRow(t, c.played), c.place) << c.played;
}

// The player follows the break: the order after it begins at the entry row, at the frame the
// timing says, and the song ends when it says.
TEST(UniWriter, PlayerFollowsAPatternBreak) {
  const Tune t = brokenTune();
  std::vector<uint8_t> uni;
  std::string error;
  ASSERT_TRUE(tuneToUni(t, &uni, &error)) << error;
  // song_load takes a path, so the song goes through a scratch file, closed before loading so that
  // all its bytes are written out.
  const std::string path = kiv_scratch_path("kiv_break_").string() + ".uni";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(uni.data(), 1, uni.size(), f), uni.size());
  std::fclose(f);

  constexpr uint32_t rate = 22050;
  const uint32_t tick = tuneTickFrames(rate, t.tempo);
  ASSERT_TRUE(render::start(rate, SOUND_STEREO | SOUND_16BIT));
  Song* song = song_load(path.c_str());
  ASSERT_NE(song, nullptr) << sound_error();
  song_start(song, song_channels(song));
  std::vector<std::pair<uint64_t, TunePlace>> starts;  // the frame at which each place began
  // No real place equals this one, so the first update always records a start.
  TunePlace last{-1, -1};
  uint64_t k = 0;
  // The song lasts 144 * 4 = 576 ticks; the cap only stops a player that never finishes.
  for (; !song_finished() && k < 10000; k++) {
    // The time is rounded up so that the frame is really due: frame 367 falls just before 16644
    // us, and at 16643 us only 366 would be.
    render::clock_us = render::frame_us((k + 1) * tick, rate);
    sound_update();
    const TunePlace now{song_position(), song_row()};
    // Update k runs the tick that starts at frame k * tick, so that is where a newly seen place
    // began.
    if (!(now == last)) starts.push_back({k * tick, now});
    last = now;
  }
  song_free(song);
  sound_end();
  std::remove(path.c_str());

  ASSERT_EQ(starts.size(), 64u + 32 + 48 + 1);  // and the place past the end once it is over
  for (size_t i = 0; i < starts.size(); i++) {
    EXPECT_EQ(starts[i].second, tunePlaceOfRow(t, i)) << "played row " << i;
    // Row 96, the one entered by the break, must start at 96 * 4 * 367 = frame 140928. The final
    // entry, 144, checks the end of the song the same way.
    EXPECT_EQ(starts[i].first, i * t.speed * tick) << "played row " << i;
  }
  // The loop adds one to k after the update that sees the end, hence the allowance of one tick.
  EXPECT_LE(k * tick, tuneFrames(t, rate) + tick);
}

}  // namespace
