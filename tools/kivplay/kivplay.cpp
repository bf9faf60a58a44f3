// kivplay FILE: plays a module through the show's sound layer and timer, printing position and row.
//
// In a window-less run it plays on the sound card in real time; headless with KIV_RECORD=DIR
// the platform renders DIR/audio.wav on its virtual clock, faster than real time.
#include <cstdio>
#include <cstdlib>

#include "input/timer.h"
#include "platform/pc_clock.h"
#include "platform/pc_dos.h"
#include "sound/sound.h"

static void tick() { sound_update(); }

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kivplay FILE [RATE]\n");
    return 2;
  }
  pc_start(argc, argv);
  const int rate = argc > 2 ? std::atoi(argv[2]) : 44100;
  if (rate < 8000 || rate > 48000) {
    std::fprintf(stderr, "kivplay: rate must be 8000..48000\n");
    pc_exit(2);
  }
  if (!sound_start(SoundSetup{static_cast<uint16_t>(rate), SOUND_STEREO | SOUND_16BIT | SOUND_INTERP, false})) {
    std::fprintf(stderr, "kivplay: Driver error: %s.\n", sound_error());
    pc_exit(1);
  }
  Song* song = song_load(argv[1]);
  if (!song) {
    std::fprintf(stderr, "kivplay: (%s) MikMod Error: %s\n", argv[1], sound_error());
    sound_end();
    pc_exit(1);
  }
  std::printf("%s: \"%s\" (%s), %d channels, %d orders, via %s\n", argv[1], song_title(song),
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
