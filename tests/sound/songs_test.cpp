// The shipped songs: layout as composed, per-tick timeline against golden text, length and levels.
#include <gtest/gtest.h>
#include <mikmod.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/sound/render.h"
#include "tools/songs/tune.h"
#include "tools/songs/tunecompose.h"

namespace {

constexpr uint16_t RATE = 22050;
// The timer daemon's interval on a 70 Hz display: 16025 counts of 1193182 Hz.
constexpr uint64_t TIMER_TICK_US = 16025ull * 1000000 / 1193182;

// Loads with the UNI loader alone, in a fresh process, and checks what the composer says.
int checkAlone(const char* file) {
  const Tune t = composeSong(file);
  MikMod_RegisterLoader(&load_uni);
  MikMod_RegisterDriver(&drv_nos);
  md_mode |= DMODE_SOFT_MUSIC | DMODE_SOFT_SNDFX;
  if (MikMod_Init("")) return 10;
  MODULE* m = Player_Load(render::show_path(file).c_str(), 64, 0);
  if (!m) return 11;
  int status = 0;
  if (m->numpos != t.orders.size() || m->numpat != t.patterns.size()) status = 12;
  if (m->initspeed != t.speed || m->inittempo != t.tempo || m->numchn != t.channels) status = 13;
  for (int p = 0; p < m->numpat && status == 0; p++)
    if (m->pattrows[p] != t.patterns[p].rows) status = 14;
  Player_Free(m);  // given back, so the leak checker of the sanitized build sees a clean exit
  MikMod_Exit();
  return status;
}

struct Render {
  std::string timeline;
  uint64_t finished_frame = 0;
  double rms_db = 0, peak_db = 0;
};

// Plays a whole song one player tick per update, noting each new position and row.
Render renderSong(const char* file) {
  Render r;
  const Tune t = composeSong(file);
  const uint32_t tick = tuneTickFrames(RATE, t.tempo);
  EXPECT_TRUE(render::start(RATE, SOUND_STEREO | SOUND_16BIT));
  Song* song = song_load(render::show_path(file).c_str());
  EXPECT_NE(song, nullptr) << sound_error();
  if (!song) return r;
  song_start(song, song_channels(song));
  std::ostringstream out;
  int last_pos = -1, last_row = -1;
  for (uint64_t k = 0; !song_finished() && k < 100000; k++) {
    render::clock_us = render::frame_us((k + 1) * tick, RATE);
    sound_update();
    if (song_position() != last_pos || song_row() != last_row) {
      last_pos = song_position();
      last_row = song_row();
      out << k << ' ' << k * tick << ' ' << last_pos << ' ' << last_row << '\n';
    }
  }
  r.finished_frame = clockdrv_frame();
  r.timeline = out.str();
  const std::vector<int16_t> s = render::samples16();
  double sum = 0;
  int peak = 1;
  for (int16_t v : s) {
    sum += static_cast<double>(v) * v;
    peak = std::max(peak, std::abs(static_cast<int>(v)));
  }
  r.rms_db = 20 * std::log10(std::sqrt(sum / std::max<size_t>(s.size(), 1)) / 32768.0);
  r.peak_db = 20 * std::log10(peak / 32768.0);
  song_free(song);
  sound_end();
  return r;
}

class ShippedSong : public testing::TestWithParam<const char*> {};

TEST_P(ShippedSong, LoadsWithTheUniLoaderAloneAsComposed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(checkAlone(GetParam())), testing::ExitedWithCode(0), "");
}

TEST_P(ShippedSong, TimelineLengthAndLevels) {
  const char* file = GetParam();
  const Render r = renderSong(file);
  const Tune t = composeSong(file);

  // The song reports its end at the first update past its last tick.
  const uint64_t end = tuneFrames(t, RATE);
  EXPECT_GT(r.finished_frame, end);
  EXPECT_LE(r.finished_frame, end + tuneTickFrames(RATE, t.tempo));

  // Every order starts, at its entry row, at the frame the composer computes (a pattern break
  // before it skips the rows above that).
  for (size_t o = 0; o < t.orders.size(); o++) {
    const uint64_t f = tuneFrameAt(t, RATE, static_cast<int>(o));
    const std::string line = std::to_string(f / tuneTickFrames(RATE, t.tempo)) + ' ' + std::to_string(f) +
                             ' ' + std::to_string(o) + ' ' + std::to_string(tuneEntryRow(t, static_cast<int>(o))) +
                             '\n';
    EXPECT_NE(r.timeline.find(line), std::string::npos) << file << " order " << o;
  }

  const std::string golden = std::string(KIV_SOURCE_DIR) + "/tests/sound/golden/" + file + ".timeline";
  if (std::getenv("KIV_UPDATE_GOLDEN")) {
    std::ofstream(golden) << r.timeline;
  } else {
    std::ifstream in(golden);
    ASSERT_TRUE(in) << "no golden timeline " << golden << " (run with KIV_UPDATE_GOLDEN=1)";
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(want.str(), r.timeline) << "the timing of " << file << " changed";
  }

  EXPECT_GE(r.rms_db, -20.0) << file;
  EXPECT_LE(r.rms_db, -8.0) << file;
  EXPECT_LT(r.peak_db, -0.5) << file;
  std::printf("%s: RMS %.1f dBFS, peak %.1f dBFS\n", file, r.rms_db, r.peak_db);
}

INSTANTIATE_TEST_SUITE_P(Songs, ShippedSong, testing::ValuesIn(tune_song_files),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

// The title song ends at order 1 with one hit that is over well inside act one's title fade
// (32 frames, 0.46 s), after which the script stops it: from 0.4 s into order 1 on, nothing
// sounds. The hit itself is heard.
TEST(ActSong, EndsWithAHitThatIsSilentWithinTheTitlesFade) {
  const Tune t = composeSong("act.uni");
  ASSERT_EQ(t.orders.size(), 2u);
  const uint32_t tick = tuneTickFrames(RATE, t.tempo);
  ASSERT_TRUE(render::start(RATE, SOUND_STEREO | SOUND_16BIT));
  Song* song = song_load(render::show_path("act.uni").c_str());
  ASSERT_NE(song, nullptr) << sound_error();
  song_start(song, song_channels(song));
  for (uint64_t k = 0; !song_finished() && k < 100000; k++) {
    render::clock_us = render::frame_us((k + 1) * tick, RATE);
    sound_update();
  }
  song_free(song);
  sound_end();
  const std::vector<int16_t> s = render::samples16();
  const auto rms = [&](double from_s, double to_s) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = static_cast<size_t>(from_s * RATE) * 2; i < s.size() && i < to_s * RATE * 2; i++, n++)
      sum += static_cast<double>(s[i]) * s[i];
    return 20 * std::log10(std::sqrt(sum / std::max<size_t>(n, 1)) / 32768.0 + 1e-12);
  };
  const double hit = static_cast<double>(tuneFrameAt(t, RATE, 1)) / RATE;
  EXPECT_GT(rms(hit, hit + 0.1), -24.0) << "the last hit";
  EXPECT_LT(rms(hit + 0.4, hit + 2.0), -90.0) << "still sounding 0.4 s after the hit";
  EXPECT_GT(rms(0, hit), -26.0) << "the intro under the title";
}

// Mixes `seconds` of a song with updates at the times `next` picks; returns the sound.
template <typename Next>
std::vector<uint8_t> mixWith(const char* file, int mode, double seconds, Next next) {
  EXPECT_TRUE(render::start(RATE, mode));
  Song* song = song_load(render::show_path(file).c_str());
  EXPECT_NE(song, nullptr);
  song_start(song, song_channels(song));
  while (render::clock_us < seconds * 1e6) {
    render::clock_us = next(render::clock_us);
    sound_update();
  }
  song_free(song);
  sound_end();
  return render::sunk;
}

TEST(SongMixing, SameSoundWhateverThePullSizes) {
  const int mode = SOUND_STEREO | SOUND_16BIT | SOUND_INTERP;
  auto headless = [](uint64_t t) { return t + TIMER_TICK_US; };
  uint32_t seed = 12345;
  auto jittery = [&seed](uint64_t t) {  // a real-time timer: 6 to 60 ms apart
    seed = seed * 1103515245 + 12345;
    return t + 6000 + (seed >> 8) % 54000;
  };
  const std::vector<uint8_t> a = mixWith("wenz.uni", mode, 20, headless);
  const std::vector<uint8_t> b = mixWith("wenz.uni", mode, 20, headless);
  const std::vector<uint8_t> c = mixWith("wenz.uni", mode, 20, jittery);
  ASSERT_GT(a.size(), 20u * RATE * 4 - 4096);
  EXPECT_TRUE(a == b) << "two headless renders differ";
  const size_t n = std::min(a.size(), c.size());
  const size_t first = std::mismatch(a.begin(), a.begin() + n, c.begin()).first - a.begin();
  EXPECT_EQ(first, n) << "pull sizes changed the sound from frame " << first / 4;
}

TEST(SongMixing, PositionReadAtAnyTimeIsThePlayersAtThatFrame) {
  const Tune t = composeSong("mind.uni");
  const uint32_t tick = tuneTickFrames(RATE, t.tempo);
  ASSERT_TRUE(render::start(RATE, SOUND_STEREO));
  Song* song = song_load(render::show_path("mind.uni").c_str());
  ASSERT_NE(song, nullptr);
  song_start(song, song_channels(song));
  for (int i = 0; i < 6500; i++) {  // past both of its pattern breaks (orders 1 and 8)
    render::clock_us += TIMER_TICK_US;
    sound_update();
    // The mixer has run every player tick that starts before the frame due now.
    const uint64_t due = clockdrv_due(render::clock_us);
    ASSERT_GE(clockdrv_frame(), due);
    ASSERT_LE(clockdrv_frame(), due + CLOCKDRV_RAMP);
    const uint64_t ticks_run = (due + tick - 1) / tick;
    const TunePlace place = tunePlaceOfRow(t, (ticks_run - 1) / t.speed);
    ASSERT_EQ(song_position(), place.order) << "at " << render::clock_us << " us";
    ASSERT_EQ(song_row(), place.row) << "at " << render::clock_us << " us";
  }
  song_free(song);
  sound_end();
}

}  // namespace
