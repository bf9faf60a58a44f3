// The act-one sound module on the headless platform: set-up messages, failures, -NoSound, song waits.
#include <gtest/gtest.h>
#include <mikmod.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "input/timer.h"
#include "kernel/settings.h"
#include "platform/pc_clock.h"
#include "platform/pc_test.h"
#include "sound/clockdrv.h"
#include "sound/sound.h"
#include "tools/songs/tune.h"
#include "tools/songs/tunecompose.h"

namespace {

// Microseconds from the start of act.uni (mixed at act one's 22050 Hz) to its order 1, and to
// its end.
uint64_t actSongUs(bool toEnd) {
  const Tune t = composeSong("act.uni");
  return (toEnd ? tuneFrames(t, 22050) : tuneFrameAt(t, 22050, 1)) * 1'000'000 / 22050;
}

struct SoundModule : testing::Test {
  void SetUp() override {
    ASSERT_EQ(chdir(KIV_SHOW_DIR), 0);  // songs are plain files in the current directory
    pc_test_reset();
    settings_reset();
    timer_install();
    timer_set_tick_hook(sound_tick);
  }
  void TearDown() override {
    shutdown_sound();
    timer_set_tick_hook(nullptr);
    timer_remove();
    set_music_volume(100);
  }
  // What the report prints goes to standard output; death tests read standard error.
  static void toStderr() {
    std::fflush(stdout);
    dup2(2, 1);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
  }
};

TEST_F(SoundModule, SetupPrintsItsProgressAndRefusesASecondCall) {
  testing::internal::CaptureStdout();
  setup_sound();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sound system.. ok\n");
  EXPECT_EXIT((toStderr(), setup_sound()), testing::ExitedWithCode(0),
              "sound system.. SYSTEM ERROR: setup_sound: already initialized");
}

TEST_F(SoundModule, MissingSongEndsTheProgramSayingErrorOpeningFile) {
  setup_sound();
  play_song("act.uni");
  // The report's own wording, not 3.3's "Could not open requested file".
  EXPECT_EXIT((toStderr(), play_song("nosuch.uni")), testing::ExitedWithCode(0),
              "SYSTEM ERROR: \\(\\./nosuch\\.uni\\) MikMod Error: Error opening file\n");
}

TEST_F(SoundModule, NoSoundIsQuietButTheSongStillKeepsTime) {
  no_sound = 1;
  testing::internal::CaptureStdout();
  setup_sound();
  play_song("act.uni");
  pc_test_advance_us(actSongUs(false) + 100'000);  // into order 1 of act.uni
  stop_song();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sound system.. disabled.. ok\n");
  // The position moved on while nothing reached the sink.
  EXPECT_FALSE(clockdrv_sink_open());
  play_song("act.uni");
  EXPECT_EQ(song_position(), 0);
  pc_test_advance_us(actSongUs(false) + 100'000);
  EXPECT_EQ(song_position(), 1);
}

TEST_F(SoundModule, WaitSongNeedsBothPositionAndRowAtOnce) {
  setup_sound();
  play_song("mind.uni");  // 150 ms rows, 9.6 s orders
  song_set_position(3);
  pc_test_advance_us(5 * 150'000 + 20'000);
  ASSERT_EQ(song_position(), 3);
  ASSERT_EQ(song_row(), 5);
  const uint64_t entered = pc_now_us();
  wait_song(2, 32);  // position 3 row 5 satisfies the position only
  EXPECT_EQ(song_position(), 3);
  EXPECT_EQ(song_row(), 32);
  const double waited = static_cast<double>(pc_now_us() - entered) / 1e6;
  EXPECT_NEAR(waited, 27 * 0.15, 0.05);
}

TEST_F(SoundModule, FinishedSongGetsNoMoreUpdates) {
  setup_sound();
  play_song("act.uni");
  pc_test_advance_us(actSongUs(true) + 300'000);
  EXPECT_TRUE(song_finished());
  const uint64_t frame = clockdrv_frame();
  const uint16_t pos = song_position();
  pc_test_advance_us(2'000'000);
  EXPECT_EQ(clockdrv_frame(), frame);
  EXPECT_EQ(song_position(), pos);
  EXPECT_EQ(pos, composeSong("act.uni").orders.size());  // one past the last order
}

}  // namespace
