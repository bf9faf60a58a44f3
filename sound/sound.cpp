// The act-one sound module: set-up, one song at a time, the per-tick hook and the song waits.
#include "sound/sound.h"

#include <cstdio>

#include "files/filelib.h"
#include "input/key.h"
#include "kernel/settings.h"
#include "kernel/syserror.h"
#include "platform/pc_clock.h"

static const char rcsid[] = "$Id: SOUND.C 1.9 1996/04/12 20:11:05 zorvath Exp $";

namespace {

constexpr uint16_t MIX_RATE = 22050;
constexpr uint8_t SCAN_Q = 0x10;

int initialised = 0;
int playing = 0;
// -NoSound: the layer stays uninitialised, but a player that mixes into nothing keeps the
// song position and row moving, so the script's waits on them still end.
bool silent = false;
Song* song = nullptr;

bool active() { return initialised || silent; }

void free_song() {
  song_stop();
  song_free(song);
  song = nullptr;
  playing = 0;
}

void log_song(const Song* s) {
  debug_printf("  Songname: %s\n  Modtype : %s\n", song_title(s), song_type(s));
  debug_printf("  Periods : ");
  debug_printf("%s", (song_flags(s) & 1) ? "XM type" : "mod type");
  debug_printf("%s", (song_flags(s) & 2) ? ",Linear\n" : ",Log\n");
}

}  // namespace

void setup_sound() {
  std::printf("sound system.. ");
  std::fflush(stdout);
  if (initialised) sys_error("setup_sound: already initialized", rcsid, "sound.c", __LINE__);
  const int mode = SOUND_STEREO | (sound_flags & (SOUND_16BIT | SOUND_INTERP));
  if (no_sound) {
    std::printf("disabled.. ok\n");
    if (!silent) silent = sound_start(SoundSetup{MIX_RATE, mode, true});
    return;
  }
  if (!sound_start_deferred(SoundSetup{MIX_RATE, mode, false})) {
    char message[200];
    std::snprintf(message, sizeof message, "Driver error: %s.\n", sound_error());
    sys_error(message, rcsid, "sound.c", __LINE__);
  }
  if (!sound_no_device())
    debug_printf("Using %s for %d bit %s %s sound at %u Hz\n\n", sound_driver_name(),
                 (mode & SOUND_16BIT) ? 16 : 8, (mode & SOUND_INTERP) ? "interpolated" : "normal",
                 (mode & SOUND_STEREO) ? "stereo" : "mono", static_cast<unsigned>(MIX_RATE));
  initialised = 1;
  playing = 0;
  std::printf("ok\n");
  sound_say_no_device();  // on a line of its own, after "ok"
}

void play_song(const char* name) {
  if (!active()) return;
  if (playing) free_song();
  char path[300];
  std::snprintf(path, sizeof path, "%s%s", data_path, name);
  song = song_load(path);
  if (initialised) debug_printf("play_song: \"%s\"\n", path);
  if (!song) {
    // Also with -NoSound: without its song the script would wait for ever.
    char message[400];
    std::snprintf(message, sizeof message, "(%s) MikMod Error: %s\n", path, sound_error());
    sys_error(message, rcsid, "sound.c", __LINE__);
  }
  if (initialised) log_song(song);
  song_start(song, song_channels(song));
  playing = 1;
}

void stop_song() {
  if (active() && playing) free_song();
}

void shutdown_sound() {
  if (!active()) return;
  if (playing) free_song();
  sound_end();
  initialised = 0;
  silent = false;
}

void sound_tick() {
  if (active() && playing) sound_update();
}

void wait_song(int position, int row) {
  if (!initialised) return;
  for (;;) {
    if (song_position() >= position && song_row() >= row) return;
    if (key_fetch() == SCAN_Q) return;
    pc_idle();
  }
}
