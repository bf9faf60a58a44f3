// Starting at any moment and skipping ahead: KIV_START's value, the skip's virtual clock, a
// headless recording that starts at a moment (the full run's tail, frames and sound), and the
// window's start and F9 on SDL's dummy driver.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc_audio.h"
#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_display.h"
#include "platform/pc_dos.h"
#include "platform/pc_keyboard.h"
#include "platform/pc_settings.h"
#include "platform/pc_skip.h"
#include "platform/pc_test.h"
#include "platform/pc_timer.h"
#include "tests/kernel/exit_capture.h"
#include "tests/platform/dummy_window.h"
#include "tests/run_program.h"
#include "tests/scratch.h"

namespace {

namespace fs = std::filesystem;

// --- the setting ---

TEST(StartSetting, SecondsAreAWholeNumberWithUpToSixDecimals) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t us;
  } cases[] = {
      {"0", true, 0},         {"100", true, 100000000},    {"16.5", true, 16500000},
      {"0.000001", true, 1},  {"7.123456", true, 7123456}, {"007.50", true, 7500000},
      {"1000", true, 1000000000},
      {"1001", false, 0},     {"", false, 0},              {"abc", false, 0},
      {"-1", false, 0},       {"+1", false, 0},            {"1.", false, 0},
      {".5", false, 0},       {"1.2.3", false, 0},         {"1.1234567", false, 0},
      {"1 ", false, 0},       {"1,5", false, 0},           {"1e3", false, 0},
  };
  for (const Case& c : cases) {
    uint64_t us = 12345;
    EXPECT_EQ(pc_parse_seconds(c.text, 1000, &us), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(us, c.us) << c.text;
    }
  }
  uint64_t us = 0;
  EXPECT_TRUE(pc_parse_seconds("1000000000.999999", PC_START_MAX_SECONDS, &us));
  EXPECT_EQ(us, 1000000000999999u);
}

TEST(StartSettingDeath, ABadValueIsAClearErrorWithStatus2) {
  for (const char* value : {"abc", "-5", "1.", "2.5s", "1000000001", "99999999999999999999"}) {
    EXPECT_EXIT(
        {
          setenv("KIV_VIDEO", "headless", 1);
          setenv("KIV_START", value, 1);
          pc_start(0, nullptr);
          std::_Exit(0);
        },
        testing::ExitedWithCode(2),
        std::string("kiv: KIV_START=.*: want seconds from 0 to 1000000000, such as 100 or 16.5"))
        << value;
  }
}

TEST(StartSetting, UnsetOrEmptyIsTheBeginning) {
  unsetenv("KIV_START");
  EXPECT_EQ(pc_start_us(), 0u);
  setenv("KIV_START", "", 1);
  EXPECT_EQ(pc_start_us(), 0u);
  setenv("KIV_START", "2.25", 1);
  EXPECT_EQ(pc_start_us(), 2250000u);
  unsetenv("KIV_START");
}

// --- the skip's clock ---

// The time of every IRQ 0 and whether a skip delivered it.
std::vector<uint64_t> irq_times;
std::vector<bool> irq_in_skip;
void note_irq0() { irq_times.push_back(pc_skip_now()); }
void note_irq0_and_eoi() {
  irq_times.push_back(pc_now_us());
  irq_in_skip.push_back(pc_skip_active());
  pc_eoi();
}

// Channel 0 at 1193 counts (about 1 kHz), then reprogrammed to 5966 counts at 0.4 s.
void program_fast_timer() { pc_pit_program(2, 1193); }

TEST(SkipClock, DeliversTheTimerInterruptsAtTheHeadlessClocksTimes) {
  // The headless clock from 0 to 1 s, channel 0 reprogrammed on the way.
  pc_test_reset();
  program_fast_timer();
  pc_irq_set(0, note_irq0_and_eoi);
  pc_test_advance_us(400000);
  pc_pit_program(2, 5966);
  pc_test_advance_us(600000);
  const std::vector<uint64_t> headless = irq_times;
  ASSERT_GT(headless.size(), 500u);

  // The skip's clock over the same second, moved the way a waiting main flow moves it.
  pc_test_reset();
  program_fast_timer();
  irq_times.clear();
  pc_skip_begin(0, 1000000);
  ASSERT_TRUE(pc_skip_active());
  bool reprogrammed = false;
  while (pc_skip_active()) {
    const uint64_t next = pc_skip_next_event(64);
    ASSERT_GT(next, pc_skip_now());
    ASSERT_LE(next, 1000000u);
    if (!reprogrammed && next > 400000) {
      pc_skip_advance(400000, note_irq0);
      pc_pit_count = 5966;
      pc_pit_start = pc_pit_index(pc_skip_now());
      pc_skip_pit_changed();
      reprogrammed = true;
      continue;
    }
    pc_skip_advance(next, note_irq0);
  }
  EXPECT_EQ(irq_times, headless);
  EXPECT_EQ(pc_skip_now(), 1000000u);
  EXPECT_EQ(pc_skip_end(), 1000000u);
  pc_test_reset();
}

// How long nothing is seen: up to the headless start's moment, or a skip's end, from the clock.
TEST(SkipClock, TheUnseenStretchRunsToTheStartOrTheSkipsEnd) {
  pc_test_reset();
  EXPECT_EQ(pc_unseen_us(), 0u);
  pc_skip_unseen_until(3000000);
  EXPECT_EQ(pc_unseen_us(), 3000000u);
  pc_test_advance_us(1000000);
  EXPECT_EQ(pc_unseen_us(), 2000000u);
  pc_test_advance_us(2500000);
  EXPECT_EQ(pc_unseen_us(), 0u);
  pc_test_reset();
  pc_skip_begin(0, 7000000);
  EXPECT_EQ(pc_unseen_us(), 7000000u);
  pc_skip_advance(7000000, [] {});
  EXPECT_EQ(pc_unseen_us(), 0u);
  pc_test_reset();
}

TEST(SkipClock, StopsAtItsEndAndASkipBackwardsDoesNothing) {
  pc_test_reset();
  pc_skip_begin(5000, 20000);
  pc_skip_advance(1000000, [] {});
  EXPECT_FALSE(pc_skip_active());
  EXPECT_EQ(pc_skip_now(), 20000u);
  pc_skip_begin(30000, 30000);
  EXPECT_FALSE(pc_skip_active());
  pc_skip_begin(30000, 10000);
  EXPECT_FALSE(pc_skip_active());
}

TEST(SkipSound, TheCutFallsOnTheMixersFrameOfTheStart) {
  struct Sample {
    uint64_t us;
    int rate;
    uint64_t frame;
  } samples[] = {
      {0, 22050, 0},          {100000000, 22050, 2205000}, {100000000, 44100, 4410000},
      {16500000, 44100, 727650}, {22675, 44100, 999},      {22676, 44100, 1000},
      {1, 48000, 0},          {1000000000000000, 48000, 48000000000000}, {5, 0, 0},
  };
  for (const Sample& s : samples) EXPECT_EQ(pc_skip_sample(s.us, s.rate), s.frame) << s.us << " " << s.rate;

  PcSoundCut cut{1000, 0};
  const size_t blocks[] = {600, 600, 600, 0, 5};
  const size_t drops[] = {600, 400, 0, 0, 0};
  for (int i = 0; i < 5; i++) EXPECT_EQ(pc_skip_cut(cut, blocks[i]), drops[i]) << i;
  PcSoundCut none;
  EXPECT_EQ(pc_skip_cut(none, 4096), 0u);
}

// --- a headless recording that starts at a moment ---

struct Recording {
  std::vector<std::string> log;  // frames.log's lines
  std::string wav;               // audio.wav, whole
};

std::vector<std::string> frame_log(const fs::path& rec) {
  std::vector<std::string> lines;
  std::istringstream log(kiv_read_text((rec / "frames.log").string()));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

struct StartAt : ShowScratch {
  StartAt() : ShowScratch("kiv_start_", KIV_SHOW_DIR, true) {}

  // The act recorded into `rec`, to `max_seconds` of its clock (it ends there with status 2).
  Recording record(const std::string& program, const std::string& rec, const std::string& max_seconds,
                   std::vector<std::pair<std::string, std::string>> env) {
    env.push_back({"KIV_VIDEO", "headless"});
    env.push_back({"KIV_RECORD", rec});
    env.push_back({"KIV_MAX_SECONDS", max_seconds});
    ProgramOptions options;
    options.dir = dir.string();
    options.env = env;
    const ProgramRun run = kiv_run_program({std::string(KIV_SHOW_DIR) + "/" + program}, options);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("KIV_MAX_SECONDS"), std::string::npos) << run.err;
    Recording r;
    r.log = frame_log(dir / rec);
    r.wav = kiv_read_text((dir / rec / "audio.wav").string());
    return r;
  }

  static uint32_t le(const std::string& s, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
  }
};

TEST_F(StartAt, TheRecordingIsTheFullRunsTailFromTheMoment) {
  struct Case {
    const char* program;
    const char* max_seconds;
    std::vector<const char*> starts;
  } cases[] = {
      {"kiv1.dat", "104", {"100", "16.5"}},
      {"kiv2.dat", "103", {"100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const Recording full = record(c.program, "full", c.max_seconds, {});
    ASSERT_GT(full.log.size(), 1000u);
    ASSERT_GT(full.wav.size(), 44u);
    const uint32_t rate = le(full.wav, 24, 4), block = le(full.wav, 32, 2);
    ASSERT_GT(rate, 0u);
    for (const char* start : c.starts) {
      SCOPED_TRACE(start);
      const Recording part = record(c.program, std::string("from_") + start, c.max_seconds, {{"KIV_START", start}});
      uint64_t start_us = 0;
      ASSERT_TRUE(pc_parse_seconds(start, 1000, &start_us));
      // The lines from the first retrace at or after the moment on, every one of them.
      std::vector<std::string> tail;
      for (const std::string& line : full.log)
        if (std::stoull(line) >= start_us) tail.push_back(line);
      ASSERT_FALSE(tail.empty());
      EXPECT_EQ(part.log, tail);
      // The same header fields and the samples from the mixer's frame of the moment on.
      ASSERT_GT(part.wav.size(), 44u);
      EXPECT_EQ(part.wav.substr(20, 20), full.wav.substr(20, 20)) << "format";
      EXPECT_EQ(le(part.wav, 40, 4), part.wav.size() - 44) << "the header counts the samples";
      const size_t from = 44 + size_t(pc_skip_sample(start_us, int(rate))) * block;
      ASSERT_LT(from, full.wav.size());
      EXPECT_TRUE(part.wav.compare(44, std::string::npos, full.wav, from, std::string::npos) == 0)
          << "the sound differs: " << part.wav.size() - 44 << " against " << full.wav.size() - from << " bytes";
    }
  }
}

TEST_F(StartAt, SnapshotsBeforeTheMomentAreNotTakenAndTheOthersAreTheFullRuns) {
  const Recording full = record("kiv1.dat", "full", "22", {{"KIV_SNAPSHOTS", "19000,20000,21500"}});
  const Recording part =
      record("kiv1.dat", "part", "22", {{"KIV_SNAPSHOTS", "19000,20000,21500"}, {"KIV_START", "20"}});
  EXPECT_FALSE(fs::exists(dir / "part" / "snap_19000.png"));
  for (const char* name : {"snap_20000.png", "snap_21500.png"}) {
    ASSERT_TRUE(fs::exists(dir / "part" / name)) << name;
    EXPECT_EQ(kiv_read_text((dir / "part" / name).string()), kiv_read_text((dir / "full" / name).string())) << name;
  }
  ASSERT_FALSE(part.log.empty());
  EXPECT_EQ(std::stoull(part.log.front()), pc_frame_start(pc_frame_at(20000000) + 1));
}

// Starts spread over both acts, a few seconds apart, all in scenes of every kind: each gives the
// full run's frames from its moment on, although the way there leaves out the pixels of faces
// drawn long before the moment. The starts run side by side, eight at a time.
TEST_F(StartAt, StartsAllOverBothActsGiveTheFullRunsFrames) {
  struct Case {
    const char* program;
    const char* max_seconds;  // the full run's end, past the last start's stretch
  } cases[] = {{"kiv1.dat", "154"}, {"kiv2.dat", "242"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const Recording full = record(c.program, "full", c.max_seconds, {});
    ASSERT_GT(full.log.size(), 1000u);
    struct Start {
      uint64_t us;
      fs::path rec;
      pid_t pid = -1;
    };
    std::vector<Start> starts;
    const uint64_t last_us = (std::stoull(c.max_seconds) - 4) * 1000000;
    for (uint64_t us = 10700000; us < last_us; us += 4300000)
      starts.push_back({us, dir / ("from_" + std::to_string(us))});
    // Each start records two seconds and a little more of its act (up to KIV_MAX_SECONDS).
    auto launch = [&](Start& start) {
      fs::create_directories(start.rec);
      ProgramOptions options;
      options.dir = dir.string();
      options.env = {{"KIV_VIDEO", "headless"},
                     {"KIV_RECORD", start.rec.string()},
                     {"KIV_START", std::to_string(start.us / 1000000) + "." + std::to_string(start.us % 1000000 / 100000)},
                     {"KIV_MAX_SECONDS", std::to_string(start.us / 1000000 + 3)}};
      start.pid = kiv_spawn_program({std::string(KIV_SHOW_DIR) + "/" + c.program}, options, "/dev/null", "/dev/null");
    };
    auto finish = [&](Start& start) {
      EXPECT_EQ(kiv_wait_program(start.pid), 2) << start.us << " us";
      const std::vector<std::string> part = frame_log(start.rec);
      std::vector<std::string> tail;
      for (const std::string& line : full.log)
        if (std::stoull(line) >= start.us && tail.size() < part.size()) tail.push_back(line);
      EXPECT_GT(part.size(), 100u) << start.us << " us";
      EXPECT_EQ(part, tail) << "from " << start.us << " us";
    };
    constexpr size_t AT_ONCE = 8;
    for (size_t i = 0; i < starts.size(); i++) {
      if (i >= AT_ONCE) finish(starts[i - AT_ONCE]);
      launch(starts[i]);
    }
    for (size_t i = starts.size() > AT_ONCE ? starts.size() - AT_ONCE : 0; i < starts.size(); i++) finish(starts[i]);
  }
}

// --- the window, on SDL's dummy drivers ---

std::vector<uint8_t> key_bytes;
void note_key() {
  key_bytes.push_back(pc_kbd_data());
  pc_eoi();
}

// The IRQ 0s the skip from `from` to `to` delivered follow channel 0's schedule exactly, one
// after the other, from the first after `from` to the last at or before `to`; how many there were.
bool exact_chain(uint64_t from, uint64_t to, size_t* count) {
  *count = 0;
  uint64_t expect = pc_next_irq0_us(from);
  for (size_t i = 0; i < irq_times.size(); i++) {
    if (!irq_in_skip[i]) continue;
    if (irq_times[i] != expect || irq_times[i] > to) return false;
    expect = pc_next_irq0_us(irq_times[i]);
    ++*count;
  }
  return expect > to;
}

// KIV_START=5: the act's first five seconds pass unseen and unheard on the skip's clock, with
// every IRQ 0 at its time; then the wall clock goes on from there, the timer thread with it.
void start_in_the_window(const char* rec) {
  setenv("KIV_START", "5", 1);
  setenv("KIV_RECORD", rec, 1);
  open_window();
  program_fast_timer();
  pc_irq_set(0, note_irq0_and_eoi);
  if (!pc_audio_open(22050, 2, 16)) std::_Exit(1);
  const int16_t frames[2 * 441] = {};
  size_t queued_in_skip = 0;
  uint64_t written = 0;
  while (pc_now_us() < 5000000) {
    // What the clock says is due, handed over as the mixer does.
    const uint64_t due = pc_now_us() * 22050 / 1000000;
    for (uint64_t n; written < due; written += n) {
      n = std::min<uint64_t>(441, due - written);
      pc_audio_write(frames, size_t(n));
    }
    queued_in_skip += pc_audio_queued();
    pc_display[0]++;
    pc_delay_ms(10);
  }
  size_t count = 0;
  const bool chain = exact_chain(0, 5000000, &count);
  const size_t before = irq_times.size();
  pc_delay_ms(50);
  // The first block after the moment reaches back before it: only its frames from the
  // moment's sample on (110250 at 22050 Hz) are kept.
  const uint64_t due = pc_now_us() * 22050 / 1000000;
  const uint64_t last = std::min<uint64_t>(441, due - written);
  pc_audio_write(frames, size_t(last));
  const uint64_t kept = written + last - 110250;
  std::printf("chain %d, %s IRQ 0s, queued in the skip %zu, after it %s, clock %s\n", chain,
              count == size_t(pc_pit_index(5000000) / 1193) ? "all" : "missing", queued_in_skip,
              irq_times.size() > before ? "ticking" : "stopped", pc_now_us() >= 5050000 ? "on" : "behind");
  pc_audio_close();
  std::printf("kept %s\n", fs::file_size(fs::path(rec) / "audio.wav") == 44 + 4 * kept ? "from the moment's sample" : "wrong");
  pc_exit(0);
}

TEST(WindowStartDeath, KivStartRunsUnseenToItsMomentThenOnTheWallClock) {
  const fs::path rec = kiv_scratch_path("kiv_window_start_");
  fs::remove_all(rec);
  const std::string r = rec.string();
  EXPECT_EXIT_PRINTS(start_in_the_window(r.c_str()), 0,
                     "chain 1, all IRQ 0s, queued in the skip 0, after it ticking, clock on\n"
                     "kept from the moment's sample\n");
  std::istringstream log(kiv_read_text((rec / "frames.log").string()));
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  EXPECT_GE(std::stoull(line), 5000000u) << "nothing recorded before the moment";
  fs::remove_all(rec);
}

// F9 skips ten seconds the same way; the keyboard interrupt never hears of it.
void press_f9() {
  open_window();
  program_fast_timer();
  pc_irq_set(0, note_irq0_and_eoi);
  pc_irq_set(1, note_key);
  pc_delay_ms(30);
  const uint64_t pressed = pc_now_us();
  for (SDL_Scancode key : {SDL_SCANCODE_F9, SDL_SCANCODE_A}) {
    push_key(key, true);
    push_key(key, false);
  }
  // The main flow waits on, as a show does: the skip runs in its waits.
  for (int i = 0; i < 5000 && pc_now_us() < pressed + PC_SKIP_KEY_US + 30000; i++) pc_delay_ms(10);
  const uint64_t after = pc_now_us();
  size_t count = 0;
  const bool chain = exact_chain(pc_skip_end() - PC_SKIP_KEY_US, pc_skip_end(), &count);
  for (uint8_t b : key_bytes) std::printf("key %02X\n", b);
  std::printf("skipped %s, chain %d over %s\n",
              after >= pressed + PC_SKIP_KEY_US && after < pressed + PC_SKIP_KEY_US + 1000000 ? "10 s" : "wrong",
              chain, count > 9900 ? "the ten seconds" : "less");
  pc_exit(0);
}

TEST(WindowSkipDeath, F9SkipsTenSecondsAndNeverReachesTheShow) {
  EXPECT_EXIT_PRINTS(press_f9(), 0, "key 1E\nkey 9E\nskipped 10 s, chain 1 over the ten seconds\n");
}

}  // namespace
