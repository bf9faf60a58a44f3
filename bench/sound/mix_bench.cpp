// Mixing a whole shipped song headless through the sound layer: the target is 1% of its playing time.
#include <benchmark/benchmark.h>

#include <string>

#include "sound/clockdrv.h"
#include "sound/sound.h"
#include "tests/sound/render.h"

namespace {

using render::clock_us;

void mixSong(benchmark::State& state, const char* file, uint16_t rate, int mode) {
  const std::string path = std::string(KIV_SHOW_DIR) + "/" + file;
  double played = 0;
  for (auto _ : state) {
    clock_us = 0;
    sound_start_on(SoundSetup{rate, mode, false}, &render::silent_output);
    Song* song = song_load(path.c_str());
    if (!song) {
      state.SkipWithError("song missing: build the songs target");
      break;
    }
    song_start(song, song_channels(song));
    while (!song_finished()) {
      clock_us += 13'430;  // one timer tick
      sound_update();
    }
    played += static_cast<double>(clock_us) / 1e6;
    song_free(song);
    sound_end();
  }
  // CPU seconds per second of song; 0.01 is the goal.
  state.counters["cpu_share"] = benchmark::Counter(played, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(mixSong, bishoujo_act_two, "bishoujo.uni", 44100, SOUND_STEREO)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixSong, mind_act_one, "mind.uni", 22050, SOUND_STEREO)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixSong, mind_16bit_interp, "mind.uni", 22050, SOUND_STEREO | SOUND_16BIT | SOUND_INTERP)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
