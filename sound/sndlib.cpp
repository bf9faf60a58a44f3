// The libmikmod layer both acts share: start-up, songs, the player routine, samples and effect voices.
#include <mikmod.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sound/clockdrv.h"
#include "sound/sndfile.h"
#include "sound/sound.h"

[[maybe_unused]] static const char rcsid[] = "$Id: SNDLIB.C 1.6 1996/04/11 23:17:09 zorvath Exp $";

struct Song {
  MODULE* module;
};

struct Sample {
  SAMPLE* sample;
};

namespace {

constexpr int MAX_VOICES = 64;

bool started = false;
MikMod_player_t library_tick = nullptr;  // libmikmod's own player tick
Song* current = nullptr;                 // the song made current by song_start
std::atomic<MODULE*> current_module{nullptr};
std::atomic<uint16_t> position{0};
std::atomic<uint16_t> row{0};
std::atomic<int> volume{100};  // the scripts' music volume, 0..100
int music_voices = 0;
int effect_voices = 0;
char error_text[160] = "";

void set_error(const char* text) { std::snprintf(error_text, sizeof error_text, "%s", text); }
// libmikmod's text for an error, but for a file it cannot open: 3.3 says "Could not open
// requested file", and the show's report for a missing song reads "Error opening file".
const char* library_text(int error) {
  return error == MMERR_OPENING_FILE ? SOUND_OPENING_FILE_TEXT : MikMod_strerror(error);
}
void set_library_error() { set_error(library_text(MikMod_errno)); }

// The scripts' volumes come from an older library where 100 (music) and 64 (voice) were
// full scale; 3.3.11 counts music to 128 and voices to 256. Rounding keeps 100 full and
// every step of a 99..1 ramp distinct (each step is 1.28 units).
UBYTE music_level(int v) { return static_cast<UBYTE>((std::clamp(v, 0, 100) * 128 + 50) / 100); }
UWORD voice_level(int v) { return static_cast<UWORD>(std::clamp(v, 0, 64) * 4); }

void register_once() {
  static bool done = false;
  if (done) return;
  done = true;
  MikMod_InitThreads();
  // The UNI loader first, so our own songs never meet another loader's guess.
  MikMod_RegisterLoader(&load_uni);
  MikMod_RegisterLoader(&load_it);
  MikMod_RegisterLoader(&load_xm);
  MikMod_RegisterLoader(&load_s3m);
  MikMod_RegisterLoader(&load_mod);
  MikMod_RegisterDriver(&drv_nos);
  MikMod_RegisterDriver(clockdrv_driver());
  library_tick = MikMod_RegisterPlayer(sound_player);
}

void publish(MODULE* m) {
  position.store(m ? static_cast<uint16_t>(std::max<int>(m->sngpos, 0)) : 0);
  row.store(m ? m->patpos : 0);
}

bool valid_voice(int v) { return v >= 0 && v < music_voices + effect_voices && v < MAX_VOICES; }

}  // namespace

void sound_player() {
  // Inside the mixer with libmikmod's lock held: plain field access only. The library's own
  // tick hands the song's tempo back to the mixer itself.
  md_musicvolume = music_level(volume.load());
  if (library_tick) library_tick();
  MODULE* m = current_module.load();
  if (m) clockdrv_tick(m->bpm);
  publish(m);
}

bool sound_start_on(const SoundSetup& setup, const SoundOutput* output) {
  if (started) return true;
  register_once();
  clockdrv_configure(output, setup.silent);
  md_device = static_cast<UWORD>(MikMod_DriverFromAlias("kiv"));
  md_mixfreq = setup.mix_rate;
  md_mode = DMODE_SOFT_MUSIC | DMODE_SOFT_SNDFX;
  if (setup.mode & SOUND_STEREO) md_mode |= DMODE_STEREO;
  if (setup.mode & SOUND_16BIT) md_mode |= DMODE_16BITS;
  if (setup.mode & SOUND_INTERP) md_mode |= DMODE_INTERP;
  md_pansep = 128;
  md_reverb = 0;
  if (MikMod_Init("")) {
    set_library_error();
    return false;
  }
  started = true;
  music_voices = effect_voices = 0;
  publish(nullptr);
  return true;
}

void sound_end() {
  if (!started) return;
  song_stop();
  current = nullptr;
  current_module.store(nullptr);
  MikMod_Exit();
  started = false;
}

bool sound_started() { return started; }
const char* sound_error() { return error_text; }
const char* sound_driver_name() { return md_driver && md_driver->Name ? md_driver->Name : "none"; }

Song* song_load(const char* path) {
  std::vector<char> data;
  if (!sndfile_read(path, &data)) {
    set_error(library_text(MMERR_OPENING_FILE));
    return nullptr;
  }
  if (const char* bad = sndfile_check_module(data)) {
    set_error(bad);
    return nullptr;
  }
  MODULE* m = Player_LoadMem(data.data(), static_cast<int>(data.size()), MAX_VOICES, 0);
  if (!m) {
    set_library_error();
    return nullptr;
  }
  if (const char* bad = sndfile_check_loaded(m)) {
    Player_Free(m);
    set_error(bad);
    return nullptr;
  }
  m->loop = 0;  // a backward jump must not keep a song from ending
  m->wrap = 0;
  return new Song{m};
}

void song_free(Song* song) {
  if (!song) return;
  if (song == current) {
    song_stop();
    current = nullptr;
    current_module.store(nullptr);
  }
  Player_Free(song->module);
  delete song;
}

int song_channels(const Song* song) { return song->module->numchn; }
int song_length(const Song* song) { return song->module->numpos; }
const char* song_title(const Song* song) {
  return song->module->songname ? song->module->songname : "";
}
const char* song_type(const Song* song) {
  return song->module->modtype ? song->module->modtype : "";
}
unsigned song_flags(const Song* song) { return song->module->flags & (UF_XMPERIODS | UF_LINEAR); }

void song_start(Song* song, int voices) {
  if (!started || !song) return;
  song_stop();
  MODULE* m = song->module;
  music_voices = m->numchn;
  effect_voices = std::clamp(voices - music_voices, 0, MAX_VOICES - music_voices);
  MikMod_SetNumVoices(music_voices, effect_voices);
  // The mixer may not run between starting the module and rewinding it, or the song would
  // begin a tick late; hold it and let it catch up from the start frame.
  clockdrv_hold(true);
  current = song;
  current_module.store(m);
  Player_Start(m);
  Player_SetPosition(0);
  publish(m);
  clockdrv_hold(false);
}

void song_stop() {
  if (!started) return;
  Player_Stop();
  for (int v = 0; v < music_voices + effect_voices; v++) Voice_Stop(static_cast<SBYTE>(v));
  MikMod_DisableOutput();
}

void song_set_position(int pos) {
  if (!started || !current) return;
  clockdrv_hold(true);
  Player_SetPosition(static_cast<UWORD>(std::clamp(pos, 0, 0xFFFF)));
  publish(current->module);
  clockdrv_hold(false);
}

bool song_finished() {
  if (!started || !current_module.load()) return true;
  return !Player_Active();
}

void sound_update() {
  if (song_finished()) return;
  MikMod_Update();
}

static void (*read_hook)() = nullptr;

void song_set_read_hook(void (*hook)()) { read_hook = hook; }

uint16_t song_position() {
  if (read_hook) read_hook();
  return position.load();
}

uint16_t song_row() {
  if (read_hook) read_hook();
  return row.load();
}

void set_music_volume(int v) { volume.store(std::clamp(v, 0, 100)); }
int music_volume() { return volume.load(); }

Sample* sample_load(const char* path) {
  std::vector<char> data;
  if (!sndfile_read(path, &data)) {
    set_error("Couldn't open wav file");
    return nullptr;
  }
  std::vector<char> clean;
  if (const char* bad = sndfile_check_wav(data, &clean)) {
    set_error(bad);
    return nullptr;
  }
  SAMPLE* s = Sample_LoadMem(clean.data(), static_cast<int>(clean.size()));
  if (!s) {
    set_library_error();
    return nullptr;
  }
  return new Sample{s};
}

void sample_free(Sample* sample) {
  if (!sample) return;
  // A voice still playing it must let go first; libmikmod does not lock here.
  for (int v = 0; v < music_voices + effect_voices; v++) Voice_Stop(static_cast<SBYTE>(v));
  MikMod_Lock();
  Sample_Free(sample->sample);
  MikMod_Unlock();
  delete sample;
}

uint32_t sample_length(const Sample* sample) { return sample->sample->length; }

void voice_set_volume(int v, int vol) {
  if (valid_voice(v)) Voice_SetVolume(static_cast<SBYTE>(v), voice_level(vol));
}
void voice_set_panning(int v, int pan) {
  if (valid_voice(v)) Voice_SetPanning(static_cast<SBYTE>(v), static_cast<ULONG>(std::clamp(pan, 0, 255)));
}
void voice_set_frequency(int v, uint32_t hz) {
  if (valid_voice(v)) Voice_SetFrequency(static_cast<SBYTE>(v), hz);
}
void voice_play(int v, const Sample* sample) {
  if (!valid_voice(v) || !sample) return;
  SAMPLE* s = sample->sample;
  // The whole sample from its first frame, no loop, its own format.
  s->loopstart = 0;
  s->loopend = 0;
  s->flags &= ~(SF_LOOP | SF_BIDI);
  Voice_Play(static_cast<SBYTE>(v), s, 0);
}
bool voice_playing(int v) { return valid_voice(v) && !Voice_Stopped(static_cast<SBYTE>(v)); }
