// The clock-driven libmikmod output driver: mixes what the clock says is due and hands it to a sink.
#pragma once
#include <cstddef>
#include <cstdint>

struct MDRIVER;

// Where the driver takes its time from and where the mixed frames go.
struct SoundOutput {
  uint64_t (*now_us)();                              // the clock, microseconds
  bool (*open)(int rate, int channels, int bits);    // false: no device, run on silently
  void (*write)(const void* frames, size_t count);   // never blocks
  size_t (*queued)();                                // frames written but not yet heard
  void (*close)();
};

// The platform's clock and audio sink (SDL audio, the WAV recorder or nothing).
extern const SoundOutput sound_output_platform;

// libmikmod's interpolating mixer ramps a voice's volume over this many frames after a
// change; a pull cut inside a ramp would change the sound, so pulls never end there.
inline constexpr uint32_t CLOCKDRV_RAMP = 64;
// How far ahead of the ear the sink may run: a real-time sink holds at most this much.
inline constexpr uint32_t CLOCKDRV_MAX_QUEUE_MS = 40;

// Choose the output before libmikmod starts the driver. `silent`: mix for the player's timing
// only and hand nothing to the sink (the -NoSound player). Main flow.
void clockdrv_configure(const SoundOutput* output, bool silent);
// The player routine reports each tick it runs with the song's tempo after it.
// Inside the mixer.
void clockdrv_tick(int bpm);
// While held, updates mix nothing; the frames stay due and are mixed after release.
void clockdrv_hold(bool hold);
// The driver record to register with libmikmod (its alias is "kiv").
MDRIVER* clockdrv_driver();

// The frame the mixer has reached, counted on the clock from its origin (for tests and the
// position read-outs): the driver has mixed or skipped every frame before it.
uint64_t clockdrv_frame();
// The frame that is due at clock time `us`: floor(us * rate / 1000000) from the origin.
uint64_t clockdrv_due(uint64_t us);
// Whether the sink accepted the driver at start-up.
bool clockdrv_sink_open();

// sound_start with another clock and sink (tests, tools); null output: silent.
struct SoundSetup;
bool sound_start_on(const SoundSetup& setup, const SoundOutput* output);
