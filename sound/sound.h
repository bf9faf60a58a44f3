// The sound system over libmikmod: songs, the per-tick mixing, the player values scripts poll, effects.
#pragma once
#include <cstdint>

// ---- act one: the `sound` module -------------------------------------------------------

// Once, from the kernel boot after the timer and before the keyboard and video. Prints
// "sound system.. " then "disabled.. ok\n" (-NoSound) or "ok\n". A second call, or a
// driver that fails to start, ends the program through sys_error. Main flow.
void setup_sound();
// Stops and frees the current song, then loads `name` from data_path and starts it at
// position 0, row 0. A song that cannot be loaded ends the program through sys_error.
void play_song(const char* name);
// Stops playback and frees the song, if one is playing. Also the error-shutdown's call.
void stop_song();
// From the kernel cleanup: stop_song's work, then libmikmod is shut down.
void shutdown_sound();
// The timer daemon's per-tick hook (timer_set_tick_hook(sound_tick), done by the kernel
// boot). Mixes the sample frames the clock says are due, which runs the player. Interrupt
// context; never blocks for long.
void sound_tick();
// libmikmod's player routine: one player tick, then the song's tempo back to the mixer.
// Called by the mixer (inside sound_tick's update) with libmikmod's lock held.
void sound_player();
// Waits until position >= `position` and, at the same time, row >= `row`; Q ends the wait
// early. Returns at once when the sound is off. Main flow.
void wait_song(int position, int row);
// The music volume, 0..100 (100 at start; stays in force for the next song). Main flow.
void set_music_volume(int volume);
int music_volume();

// The player values that scripts poll with plain reads: the order-list index and the
// pattern row of the song as mixed up to the last timer tick. 0 before any song.
// With -NoSound a silent player keeps them moving as if the song played. Any context.
uint16_t song_position();
uint16_t song_row();
// With no timer daemon ("NoTimer") nothing drives the mixer, so the kernel hands sound_tick
// here: every read of the position or row then mixes what the clock says is due first, and
// the scripts' waits still end on time. Null (the default) reads the values alone. Main flow.
void song_set_read_hook(void (*hook)());

// ---- the layer both acts share -----------------------------------------------------------

// Output mode bits as the acts name them (the kernel's sound_flags uses bits 1 and 2).
inline constexpr int SOUND_STEREO = 1;
inline constexpr int SOUND_16BIT = 2;
inline constexpr int SOUND_INTERP = 4;

// What an act asks of the library at start-up.
struct SoundSetup {
  uint16_t mix_rate;  // Hz: act one 22050, act two 44100
  int mode;           // SOUND_* bits
  bool silent;        // mix for the player's timing only, hand nothing to the audio sink
};

// Starts libmikmod: the UNI loader first and the other module loaders after it, the
// no-sound driver then our clock-driven output driver (which is selected), sound_player as
// the player routine. False, with sound_error() saying why, when the driver fails. Main flow.
bool sound_start(const SoundSetup& setup);
// When sound was asked for but the platform found no audio device, sound_start says so in
// one console line, "no audio device (REASON); playing silent", and the same in the debug
// log. This start leaves that line to the caller, who says it with sound_say_no_device once
// its own console line is done. Main flow.
bool sound_start_deferred(const SoundSetup& setup);
// The platform's reason when the last start found no audio device; null when one opened, the
// platform has no devices to find (headless), or silence was asked for.
const char* sound_no_device();
void sound_say_no_device();
// Stops any song and shuts libmikmod down. Main flow.
void sound_end();
bool sound_started();
// libmikmod's text for its last error; a file that cannot be opened reads as
// SOUND_OPENING_FILE_TEXT, whatever the library's own wording.
const char* sound_error();
inline constexpr const char* SOUND_OPENING_FILE_TEXT = "Error opening file";
// The chosen driver's name, for the log.
const char* sound_driver_name();

// A loaded module. The layer owns it; song_free releases it (stopping it if current).
struct Song;
// Loads a module file (UNI, or MOD, S3M, XM, IT): null on failure, with sound_error().
Song* song_load(const char* path);
void song_free(Song* song);
int song_channels(const Song* song);
int song_length(const Song* song);       // entries in the order list
const char* song_title(const Song* song);  // never null
const char* song_type(const Song* song);   // the loader's format name, never null
unsigned song_flags(const Song* song);     // bit 0 XM periods, bit 1 linear periods

// Act two's "prepare, open voices, start output": makes `song` current at position 0,
// row 0 with its own speed and tempo, opens `voices` voices (>= its channels; the effect
// voices come after the song's) and starts output. Cuts every playing voice. Main flow.
void song_start(Song* song, int voices);
// Stops output: the song stops advancing and its voices and the effect voices fall silent.
void song_stop();
// Jumps to order `position`, row 0 (voices are cut until the next notes). Main flow.
void song_set_position(int position);
// True when no song is current or the current one has played past its last order.
bool song_finished();
// The driver update of one timer tick, as sound_tick and act two's tickHook run it: mixes
// the frames that are due unless the song has finished. Interrupt context.
void sound_update();

// A WAV sample (mono RIFF WAVE, 8-bit unsigned or 16-bit signed), owned by the caller.
struct Sample;
// Null on failure, with sound_error() ("Couldn't open wav file", "Not a WAV file", "Only
// mono WAV's are supported" or libmikmod's own text).
Sample* sample_load(const char* path);
void sample_free(Sample* sample);
uint32_t sample_length(const Sample* sample);  // frames

// Effect voices (act two uses 13, 14 and 15 with 16 voices open). Volumes are on the old
// 0..64 scale (64 full), panning 0 (left) .. 255 (right). Calls on a voice that is not open
// are ignored. Main flow.
void voice_set_volume(int voice, int volume);
void voice_set_panning(int voice, int panning);
void voice_set_frequency(int voice, uint32_t hz);
// Plays the whole sample from its first frame, no loop, with the sample's own format.
void voice_play(int voice, const Sample* sample);
// True while the voice sounds (from the first mixing after voice_play until its end).
bool voice_playing(int voice);
