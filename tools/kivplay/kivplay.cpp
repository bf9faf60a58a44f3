// kivplay [--headless] FILE [RATE]: plays a module through the show's sound layer and timer,
// printing position and row.
//
// It plays through the audio device in real time, with or without a display (SDL's audio
// alone, no window); headless with KIV_RECORD=DIR the platform renders DIR/audio.wav on its
// virtual clock, faster than real time.
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/timer.h"
#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_dos.h"
#include "platform/pc_settings.h"
#include "sound/sound.h"
#include "tools/cli/cli.h"

static void tick() { sound_update(); }

// The platform: the audio backend (wall clock and audio device, no window), or with --headless
// or KIV_VIDEO=headless the virtual clock. A KIV_VIDEO that names no backend is pc_start's to
// report.
static void startPlatform(bool headless, int argc, char** argv) {
  const char* video = std::getenv("KIV_VIDEO");
  const bool named = video && *video;
  if (headless || (named && std::strcmp(video, "sdl") != 0)) {
    if (headless) setenv("KIV_VIDEO", "headless", 1);
    pc_start(argc, argv);
    return;
  }
  pc_open_std_streams();
  pc_check_settings();
  pc_use_backend(&pc_sdl_audio_backend);
  if (!pc_backend_started()) {
    std::fprintf(stderr, "kivplay: the audio backend cannot start here\n");
    pc_exit(1);
  }
}

static const CliTool kTool = {
    .name = "kivplay",
    .usage = "usage: kivplay [--headless] FILE [RATE]\n"
             "Plays the module FILE (UNI, MOD, S3M, XM, ...) through the show's sound layer at\n"
             "RATE samples a second (8000..48000, default 44100), printing the song position and\n"
             "row as it goes. It plays through the audio device in real time, with or without a\n"
             "display (KIV_AUDIO_DEVICE picks the device; without one it plays silent).\n"
             "  --headless  no sound card: run on the virtual clock, faster than real time\n"
             "              (same as KIV_VIDEO=headless; with KIV_RECORD=DIR the sound goes to\n"
             "              DIR/audio.wav)\n"
             "  --help      this text;  --version  the version\n"};

// A whole decimal sample rate in 8000..48000; 0 for anything else.
static int parseRate(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno != 0 || value < 8000 || value > 48000) return 0;
  return static_cast<int>(value);
}

int main(int argc, char** argv) {
  bool headless = false;
  const CliParse parse = cliParse(kTool, argc, argv,
                                  {{.name = "--headless", .takesValue = false,
                                    .apply = [&](const char*) { return headless = true; }}});
  if (!parse.run) return parse.status;
  if (parse.operands.empty() || parse.operands.size() > 2) return cliUsageError(kTool, "give one FILE and at most a RATE");
  const std::string file = parse.operands[0];
  const int rate = parse.operands.size() > 1 ? parseRate(parse.operands[1]) : 44100;
  if (rate == 0) return cliUsageError(kTool, "RATE must be a whole number in 8000..48000");
  startPlatform(headless, argc, argv);
  if (!sound_start(SoundSetup{static_cast<uint16_t>(rate), SOUND_STEREO | SOUND_16BIT | SOUND_INTERP, false})) {
    std::fprintf(stderr, "kivplay: Driver error: %s.\n", sound_error());
    pc_exit(1);
  }
  Song* song = song_load(file.c_str());
  if (!song) {
    std::fprintf(stderr, "kivplay: (%s) MikMod Error: %s\n", file.c_str(), sound_error());
    sound_end();
    pc_exit(1);
  }
  std::printf("%s: \"%s\" (%s), %d channels, %d orders, via %s\n", file.c_str(), song_title(song),
              song_type(song), song_channels(song), song_length(song), sound_driver_name());
  timer_set_tick_hook(tick);
  timer_install();
  song_start(song, song_channels(song));
  int pos = -1, row = -1;
  while (!song_finished()) {
    if (song_position() != pos || song_row() / 16 != row / 16) {
      pos = song_position();
      row = song_row();
      std::printf("%8.3f s  position %3d  row %2d\n", static_cast<double>(pc_now_us()) / 1e6, pos, row);
      std::fflush(stdout);
    }
    pc_delay_ms(10);
  }
  std::printf("%8.3f s  end\n", static_cast<double>(pc_now_us()) / 1e6);
  timer_remove();
  timer_set_tick_hook(nullptr);
  song_free(song);
  sound_end();
  pc_exit(0);
}
