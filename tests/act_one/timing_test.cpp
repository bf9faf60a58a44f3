// Act one's timing against its songs, from one headless run of the whole act (shared by the
// tests of a process): the picture tiles ripple from the chorus on, no picture and no black
// screen stands still for long outside the script's own pauses, and every song has gone quiet
// by the time the script stops it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "act_one/pace.h"
#include "platform/pc_display.h"
#include "tests/scratch.h"
#include "tools/songs/tune.h"
#include "tools/songs/tunecompose.h"

namespace fs = std::filesystem;

// Places print as "position P row R" in failure messages.
void PrintTo(const TunePlace& p, std::ostream* os) { *os << "position " << p.order << " row " << p.row; }

namespace {

constexpr uint32_t MIX_RATE = 22050;  // act one mixes at this rate

struct Frame {
  int64_t us;
  std::string crc;
  int light;  // brightest colour component shown, 0 for a black frame
};

struct Audio {
  int rate = 0, channels = 0;
  std::vector<float> samples;  // interleaved, -1..1; exactly 0 where nothing sounds
  size_t frames() const { return channels ? samples.size() / channels : 0; }
};

struct Recording {
  int status = -1;
  std::string out, log;
  std::vector<Frame> frames;
  size_t logLines = 0, lightLines = 0;
  Audio audio;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

uint32_t le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// An 8- or 16-bit PCM WAV file; empty when it is not one.
Audio readWav(const std::string& b) {
  Audio a;
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return a;
  int bits = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const size_t size = std::min<size_t>(le(b, at + 4, 4), b.size() - at - 8);
    if (id == "fmt " && size >= 16) {
      a.channels = static_cast<int>(le(b, at + 10, 2));
      a.rate = static_cast<int>(le(b, at + 12, 4));
      bits = static_cast<int>(le(b, at + 22, 2));
    } else if (id == "data" && a.channels > 0) {
      if (bits == 8)
        for (size_t i = 0; i < size; i++) a.samples.push_back((static_cast<uint8_t>(b[at + 8 + i]) - 128) / 128.0f);
      if (bits == 16)
        for (size_t i = 0; i + 1 < size; i += 2)
          a.samples.push_back(static_cast<int16_t>(le(b, at + 8 + i, 2)) / 32768.0f);
      return a;
    }
    at += 8 + size + (size & 1);
  }
  return Audio{};
}

// The whole act, headless, with its frame log, its sound and a brightness per shown frame
// (the video pipe through the frame-light program).
Recording record() {
  const fs::path dir = kiv_scratch_path("kiv_act_timing_");
  fs::remove_all(dir);
  fs::create_directories(dir / "rec");
  fs::create_directories(dir / "data");
  kiv_link_show_files(dir, KIV_SHOW_DIR);
  const std::string command = "cd '" + dir.string() +
                              "' && env KIV_VIDEO=headless KIV_RECORD=rec KIV_VIDEO_PIPE=\"'" KIV_FRAME_LIGHT
                              "' > light.txt\" timeout 300 '" KIV_SHOW_DIR "/kiv1.dat' > out.txt 2> err.txt";
  const int raw = std::system(command.c_str());
  Recording r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(dir / "out.txt") + slurp(dir / "err.txt");
  r.log = slurp(dir / "debug.log");
  std::istringstream frames(slurp(dir / "rec" / "frames.log")), light(slurp(dir / "light.txt"));
  std::vector<Frame> logged;
  Frame f;
  while (frames >> f.us >> f.crc) logged.push_back(f);
  std::vector<int> levels;
  for (int v; light >> v;) levels.push_back(v);
  r.logLines = logged.size();
  r.lightLines = levels.size();
  for (size_t i = 0; i < logged.size() && i < levels.size(); i++) {
    r.frames.push_back(logged[i]);
    r.frames.back().light = levels[i];
  }
  r.audio = readWav(slurp(dir / "rec" / "audio.wav"));
  fs::remove_all(dir);
  return r;
}

const Recording& act() {
  static const Recording r = record();
  return r;
}

int64_t framePeriodUs(const Recording& r) {
  return (r.frames.back().us - r.frames.front().us) / static_cast<int64_t>(r.frames.size() - 1);
}

// Stretches where every sample of every channel is exactly 0, at least `least_s` long, in seconds.
struct Span {
  double from, to;
};
std::vector<Span> silences(const Audio& a, double least_s) {
  std::vector<Span> out;
  size_t start = 0;
  bool quiet = false;
  const size_t n = a.frames();
  for (size_t i = 0; i <= n; i++) {
    bool zero = i < n;
    for (int c = 0; zero && c < a.channels; c++) zero = a.samples[i * a.channels + c] == 0.0f;
    if (zero && !quiet) start = i;
    if (!zero && quiet && (i - start) >= least_s * a.rate) out.push_back({double(start) / a.rate, double(i) / a.rate});
    quiet = zero;
  }
  return out;
}

double rmsDb(const Audio& a, double from_s, double to_s) {
  const size_t from = static_cast<size_t>(std::max(0.0, from_s) * a.rate) * a.channels;
  const size_t to = std::min(a.samples.size(), static_cast<size_t>(to_s * a.rate) * a.channels);
  double sum = 0;
  for (size_t i = from; i < to; i++) sum += double(a.samples[i]) * a.samples[i];
  return to > from ? 10 * std::log10(std::max(sum / double(to - from), 1e-20)) : -200;
}

// Where the script stops its songs and starts the next, on the act's clock, found in the
// sound: after each stop the output is exactly silent until the next song starts, and the
// script pauses a fixed time between the two (1000 ms before wenz.uni, 500 ms before
// mind.uni); the last stop is followed only by the act's end.
struct SongTimes {
  double wenzStart, mindStart;         // the first sound of each song
  double actStop, wenzStop, mindStop;  // the stop_song calls; the last at the latest
  double end;                          // the end of the recording
};

SongTimes songTimes(const Audio& a) {
  SongTimes t{};
  const std::vector<Span> quiet = silences(a, 0.45);
  EXPECT_EQ(quiet.size(), 3u) << "three stops, each followed by a pause or the end, and no long silence else";
  if (quiet.size() < 3) return t;
  t.end = double(a.frames()) / a.rate;
  t.wenzStart = quiet[0].to;
  t.mindStart = quiet[1].to;
  t.actStop = t.wenzStart - 1.0;
  t.wenzStop = t.mindStart - 0.5;
  t.mindStop = t.end;
  EXPECT_DOUBLE_EQ(quiet[2].to, t.end);
  // The mixer hands over sound up to its last tick, so the silence that follows a stop starts
  // at the stop or before it (when the song had already gone quiet), never after.
  EXPECT_LE(quiet[0].from, t.actStop + 0.001);
  EXPECT_LE(quiet[1].from, t.wenzStop + 0.001);
  return t;
}

// The place of a song, started at `start` s on the act's clock, at act time `at` s: the row
// whose first tick the player has run by then.
TunePlace placeAt(const Tune& song, double start, double at) {
  const double row_s = double(song.speed * tuneTickFrames(MIX_RATE, song.tempo)) / MIX_RATE;
  return tunePlaceOfRow(song, static_cast<uint64_t>(std::max(0.0, (at - start) / row_s)));
}

double songTime(const Tune& song, double start, int order, int row) {
  return start + double(tuneFrameAt(song, MIX_RATE, order, row)) / MIX_RATE;
}

struct ActTiming : testing::Test {
  void SetUp() override {
    const Recording& r = act();
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_GT(r.frames.size(), 5000u) << "frames.log or the frame-light lines are missing";
    ASSERT_EQ(r.audio.rate, static_cast<int>(MIX_RATE));
    ASSERT_GT(r.audio.frames(), 0u);
  }
};

TEST_F(ActTiming, RecordingHasOneBrightnessPerFrameAndSoundForTheWholeAct) {
  const Recording& r = act();
  // The frame log and the video pipe saw the same frames, and the sound runs as long.
  EXPECT_EQ(r.logLines, r.lightLines);
  const double shown = double(r.frames.back().us) / 1e6, heard = double(r.audio.frames()) / r.audio.rate;
  EXPECT_NEAR(shown, heard, 0.1);
}

// Without playing the act: between the end of the black hole (wenz.uni reaching position 7)
// and the chorus at position 8, the paced steps before the ripple (the WTF slide out, the
// white wipe, the whitening and the un-whitening) leave the picture whole with time to spare.
TEST(ActPace, PictureTilesAreWholeBeforeTheChorus) {
  const Tune wenz = composeSong("wenz.uni");
  const double frame = double(PC_FRAME_US_NUM) / PC_FRAME_US_DEN / 1e6;
  const double window = double(tuneFrameAt(wenz, MIX_RATE, 8) - tuneFrameAt(wenz, MIX_RATE, 7)) / MIX_RATE;
  const double slideOut = 161 * actPace.slideRetraces * frame;
  const double wipe = 200 * actPace.wipeRowMs / 1000.0;
  const double white = 2 * 64 * actPace.whitenFrames * frame;
  EXPECT_GT(window - (slideOut + wipe + white), 0.5) << "the picture is whole only "
                                                      << window - (slideOut + wipe + white) << " s before the chorus";
  // And the ripple has its 32 rows of the chorus.
  EXPECT_GT(double(tuneFrameAt(wenz, MIX_RATE, 8, 32) - tuneFrameAt(wenz, MIX_RATE, 8)) / MIX_RATE, 3.0);
}

// The ripple of the picture-tile step starts on the chorus at wenz.uni's position 8 with the
// picture already whole, and runs on every frame to the position's row 32.
TEST_F(ActTiming, PictureTilesRippleFromTheChorusDownbeat) {
  const Recording& r = act();
  const SongTimes times = songTimes(r.audio);
  const Tune wenz = composeSong("wenz.uni");
  const double chorus = songTime(wenz, times.wenzStart, 8, 0);
  const int64_t period = framePeriodUs(r);

  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.log, m, std::regex("Picture tiles: ripple from song position (\\d+) row (\\d+) at (\\d+) ms")))
      << r.log;
  EXPECT_EQ(std::stoi(m[1]), 8);
  EXPECT_EQ(std::stoi(m[2]), 0);
  const int64_t logged_us = std::stoll(m[3]) * 1000;

  // The first ripple frame: the first change of the screen after the wait returned.
  size_t first = 0;
  for (size_t i = 1; i < r.frames.size() && !first; i++)
    if (r.frames[i].us > logged_us && r.frames[i].crc != r.frames[i - 1].crc) first = i;
  ASSERT_GT(first, 0u);
  const double shown = double(r.frames[first].us) / 1e6;
  EXPECT_EQ(placeAt(wenz, times.wenzStart, shown), (TunePlace{8, 0}));
  // The wait sees position 8 within one 10 ms poll; the first tiles are drawn at the next
  // retrace and shown with the frame after it.
  EXPECT_GE(shown, chorus);
  EXPECT_LE(shown - chorus, 0.010 + 2.0 * period / 1e6) << "ripple starts " << shown - chorus << " s late";
  std::printf("chorus at %.3f s, first ripple frame at %.3f s\n", chorus, shown);

  // The picture was whole before the chorus: the screen did not change in the frame before it.
  size_t before = first;
  while (before > 0 && double(r.frames[before].us) / 1e6 >= chorus) before--;
  ASSERT_GT(before, 0u);
  EXPECT_EQ(r.frames[before].crc, r.frames[first - 1].crc) << "the picture still changed after the chorus began";
  EXPECT_EQ(r.frames[before - 1].crc, r.frames[before].crc) << "the picture was still coming out of white";

  // Every frame changes from the first ripple frame to row 32 (and on through the fade).
  const double row32 = songTime(wenz, times.wenzStart, 8, 32);
  EXPECT_GT(row32 - shown, 3.3);
  for (size_t i = first + 1; i < r.frames.size() && double(r.frames[i].us) / 1e6 < row32; i++)
    ASSERT_NE(r.frames[i].crc, r.frames[i - 1].crc) << "the ripple stood still at " << r.frames[i].us << " us";
}

// The pauses that the running order itself makes, on the act's clock, where the screen is
// black and stays so: a still stretch may overlap them freely.
std::vector<Span> scriptPauses(const SongTimes& t) {
  const double ramp = 99 * 0.020;  // the volume ramp: 99 steps of 20 ms
  return {
      // After the title: stop_song, then delay(1000) before wenz.uni starts.
      {t.actStop, t.wenzStart},
      // After the picture tiles: volume ramp, delay(500), stop_song, delay(500), play_song
      // mind.uni and delay(500) before the WHO scene.
      {t.wenzStop - 0.5 - ramp, t.mindStart + 0.5},
      // After the logo tiles: volume ramp, delay(1000), stop_song; the act then ends.
      {t.mindStop - 1.0 - ramp - 0.05, t.end + 1.0},
  };
}

// The part of [from, to] outside every pause.
double outsidePauses(double from, double to, const std::vector<Span>& pauses) {
  double length = to - from;
  for (const Span& p : pauses) length -= std::max(0.0, std::min(to, p.to) - std::max(from, p.from));
  return length;
}

// Runs of frames that `same` says belong together, with the part of each outside the pauses.
struct Stretch {
  double from, to, outside;
};
template <typename Same>
std::vector<Stretch> runs(const Recording& r, const std::vector<Span>& pauses, Same same) {
  std::vector<Stretch> out;
  const double period = double(framePeriodUs(r)) / 1e6;
  size_t start = 0;
  for (size_t i = 1; i <= r.frames.size(); i++) {
    if (i < r.frames.size() && same(r.frames[start], r.frames[i])) continue;
    // A frame stands until the next one is shown.
    const double from = double(r.frames[start].us) / 1e6, to = double(r.frames[i - 1].us) / 1e6 + period;
    out.push_back({from, to, outsidePauses(from, to, pauses)});
    start = i;
  }
  return out;
}

TEST_F(ActTiming, NoStillOrBlackStretchOutsideTheScriptsPauses) {
  const Recording& r = act();
  const std::vector<Span> pauses = scriptPauses(songTimes(r.audio));
  const double fade = 32 * double(framePeriodUs(r)) / 1e6;
  const double most = 4.0;
  int stills = 0, blacks = 0;
  for (const Stretch& run : runs(r, pauses, [](const Frame& a, const Frame& b) { return a.crc == b.crc; })) {
    stills++;
    EXPECT_LE(run.outside, most) << "the screen stands still from " << run.from << " s to " << run.to << " s";
    if (run.outside > 2.0) std::printf("still %8.3f .. %8.3f s: %.2f s outside the pauses\n", run.from, run.to, run.outside);
  }
  // A black stretch may also take in the dark end of the fade out before it and the dark
  // start of the fade in after it.
  const auto black = [](const Frame& f) { return f.light == 0; };
  for (const Stretch& run : runs(r, pauses, [&](const Frame& a, const Frame& b) { return black(a) == black(b); })) {
    const auto at = std::find_if(r.frames.begin(), r.frames.end(),
                                 [&](const Frame& f) { return double(f.us) / 1e6 >= run.from; });
    if (at == r.frames.end() || !black(*at)) continue;
    blacks++;
    EXPECT_LE(run.outside, most + 2 * fade) << "black from " << run.from << " s to " << run.to << " s";
    if (run.outside > 2.0) std::printf("black %8.3f .. %8.3f s: %.2f s outside the pauses\n", run.from, run.to, run.outside);
  }
  EXPECT_GT(stills, 1000);
  EXPECT_GT(blacks, 5);
}

// Every song has ended, or been ramped down, before the script stops it: in the 50 ms before
// each stop the sound is below -40 dBFS RMS, so the stop cuts nothing that can be heard.
TEST_F(ActTiming, SongsAreQuietWhenTheScriptStopsThem) {
  const Recording& r = act();
  const SongTimes t = songTimes(r.audio);
  struct Case {
    const char* what;
    double stop, before;  // the stop and the stretch before it measured, in seconds
  } cases[] = {
      {"act.uni after the title", t.actStop, 0.05},
      {"wenz.uni after the volume ramp", t.wenzStop, 0.05},
      // The act ends a frame or so after its last stop: the 100 ms before the end hold the
      // 50 ms before the stop.
      {"mind.uni at the end", t.mindStop, 0.1},
  };
  for (const Case& c : cases) {
    const double level = rmsDb(r.audio, c.stop - c.before, c.stop);
    EXPECT_LT(level, -40.0) << c.what << " at " << c.stop << " s";
    std::printf("%-32s stop at %8.3f s: %6.1f dBFS RMS before it\n", c.what, c.stop, level);
  }
  // The title song was heard up to the stop's fade: it is not silent throughout.
  EXPECT_GT(rmsDb(r.audio, 0, t.actStop - 0.5), -30.0);
}

}  // namespace
