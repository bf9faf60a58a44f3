// The clock-driven libmikmod output driver: mixes what the clock says is due and hands it to a sink.
//
// Frame f of the output belongs to clock time f / rate seconds (origin 0). Each update mixes
// every frame due up to now through libmikmod's software mixer, which runs the player at
// the song's tick boundaries, so the song position follows the clock whatever the sink.
// The due frame is recomputed from the clock each time, so the audio never drifts.
#include "sound/clockdrv.h"

#include <mikmod.h>

#include <algorithm>
#include <atomic>
#include <cstring>

[[maybe_unused]] static const char rcsid[] = "$Id: CLOCKDRV.C 1.3 1996/04/02 18:40:51 zorvath Exp $";

namespace {

constexpr uint32_t CHUNK_FRAMES = 4096;  // largest pull; the mixer works in pieces this big
constexpr int MAX_FRAME_BYTES = 4;       // 16-bit stereo

const SoundOutput* output = nullptr;
bool silent = false;
bool sink_ok = false;
uint32_t rate = 0;
int frame_bytes = 4;
bool playing = false;       // between PlayStart and PlayStop
std::atomic<bool> held{false};  // song_start is rewinding: mix nothing yet
uint64_t mixed_to = 0;      // every frame before this one is mixed or skipped
uint64_t sink_to = 0;       // every frame before this one went to the sink (or was dropped)
uint64_t next_tick = 0;     // the frame at which the player's next tick runs
uint32_t tick_frames = 1;   // the length of the tick that ran last
SBYTE buffer[CHUNK_FRAMES * MAX_FRAME_BYTES];

uint64_t now() { return output ? output->now_us() : 0; }

uint32_t queue_limit() { return rate * CLOCKDRV_MAX_QUEUE_MS / 1000; }

// Silence for frames the sink missed while nothing played (stopped, finished), so a
// recording stays on the clock. A real-time queue only gets a lead of half its limit:
// the rest of the gap has passed unheard anyway.
void fill_gap(uint64_t upto) {
  const uint32_t lead = queue_limit() / 2;
  while (sink_to < upto) {
    if (output->queued() >= lead) break;
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(upto - sink_to, CHUNK_FRAMES));
    VC_SilenceBytes(buffer, n * frame_bytes);
    output->write(buffer, n);
    sink_to += n;
  }
  sink_to = upto;
}

void deliver(const SBYTE* data, uint32_t frames) {
  if (!silent && sink_ok) {
    if (sink_to < mixed_to) fill_gap(mixed_to);
    // A stalled real-time device: drop rather than let the ear fall behind the song.
    if (output->queued() <= queue_limit()) output->write(data, frames);
  }
  mixed_to += frames;
  sink_to = mixed_to;
}

BOOL drv_is_present() { return 1; }

int drv_init() {
  md_mode |= DMODE_SOFT_MUSIC | DMODE_SOFT_SNDFX;
  md_mode &= ~DMODE_FLOAT;
  if (VC_Init()) return 1;
  rate = md_mixfreq;
  const int channels = (md_mode & DMODE_STEREO) ? 2 : 1;
  const int bits = (md_mode & DMODE_16BITS) ? 16 : 8;
  frame_bytes = channels * bits / 8;
  sink_ok = !silent && output && output->open(static_cast<int>(rate), channels, bits);
  playing = false;
  mixed_to = sink_to = clockdrv_due(now());
  if (sink_ok) sink_to = 0;  // a recording starts at clock 0: the first write pads to now
  return 0;
}

void drv_exit() {
  VC_Exit();
  if (sink_ok) output->close();
  sink_ok = false;
  playing = false;
}

int drv_play_start() {
  // Playback (re)starts now: the time since the last mixing passed in silence.
  mixed_to = std::max(mixed_to, clockdrv_due(now()));
  next_tick = mixed_to;  // the mixer runs the first tick at its first frame
  tick_frames = rate * 125 / (125 * 50);
  playing = true;
  return VC_PlayStart();
}

void drv_play_stop() {
  playing = false;
  VC_PlayStop();
}

// The player's tick boundaries: libmikmod's interpolating mixer ramps a voice's volume
// over the first frames after a change and restarts that ramp wherever a pull is cut, so a
// pull never ends within RAMP frames after a tick. Pieces are cut at the boundaries, where
// the mixer cuts them itself; the tick that starts a piece tells its length.
void drv_update() {
  if (!playing || held.load()) return;
  uint64_t target = clockdrv_due(now());
  while (mixed_to < target) {
    uint64_t n = std::min<uint64_t>(target - mixed_to, CHUNK_FRAMES);
    if (mixed_to < next_tick) {
      n = std::min(n, next_tick - mixed_to);
    } else {  // a tick starts here: mix through its ramp, then its length is known
      target = std::max(target, next_tick + CLOCKDRV_RAMP);
      n = CLOCKDRV_RAMP;
    }
    const uint64_t start = mixed_to;
    VC_WriteBytes(buffer, static_cast<ULONG>(n * frame_bytes));
    deliver(buffer, static_cast<uint32_t>(n));
    if (start == next_tick) next_tick = start + tick_frames;
  }
}

void drv_pause() {
  // A paused module: time passes in silence.
  if (!playing) return;
  const uint64_t due = clockdrv_due(now());
  while (mixed_to < due) {
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(due - mixed_to, CHUNK_FRAMES));
    VC_SilenceBytes(buffer, n * frame_bytes);
    deliver(buffer, n);
  }
}

MDRIVER drv_kiv = {
    .next = nullptr,
    .Name = "KIV clock-driven output",
    .Version = "KIV clock-driven output 1.3",
    .HardVoiceLimit = 0,
    .SoftVoiceLimit = 255,
    .Alias = "kiv",
    .CmdLineHelp = nullptr,
    .CommandLine = nullptr,
    .IsPresent = drv_is_present,
    .SampleLoad = VC_SampleLoad,
    .SampleUnload = VC_SampleUnload,
    .FreeSampleSpace = VC_SampleSpace,
    .RealSampleLength = VC_SampleLength,
    .Init = drv_init,
    .Exit = drv_exit,
    .Reset = nullptr,
    .SetNumVoices = VC_SetNumVoices,
    .PlayStart = drv_play_start,
    .PlayStop = drv_play_stop,
    .Update = drv_update,
    .Pause = drv_pause,
    .VoiceSetVolume = VC_VoiceSetVolume,
    .VoiceGetVolume = VC_VoiceGetVolume,
    .VoiceSetFrequency = VC_VoiceSetFrequency,
    .VoiceGetFrequency = VC_VoiceGetFrequency,
    .VoiceSetPanning = VC_VoiceSetPanning,
    .VoiceGetPanning = VC_VoiceGetPanning,
    .VoicePlay = VC_VoicePlay,
    .VoiceStop = VC_VoiceStop,
    .VoiceStopped = VC_VoiceStopped,
    .VoiceGetPosition = VC_VoiceGetPosition,
    .VoiceRealVolume = VC_VoiceRealVolume,
};

}  // namespace

void clockdrv_configure(const SoundOutput* out, bool quiet) {
  output = out;
  silent = quiet;
}

void clockdrv_tick(int bpm) {
  // The mixer's own rule for the length of the tick that has just started.
  if (bpm > 0) tick_frames = std::max<uint32_t>(1, rate * 125u / (static_cast<uint32_t>(bpm) * 50u));
}

void clockdrv_hold(bool hold) { held.store(hold); }

MDRIVER* clockdrv_driver() { return &drv_kiv; }

uint64_t clockdrv_frame() { return mixed_to; }

uint64_t clockdrv_due(uint64_t us) {
  // The product in 128 bits: no clock value can wrap it.
  return static_cast<uint64_t>(static_cast<unsigned __int128>(us) * rate / 1000000u);
}

bool clockdrv_sink_open() { return sink_ok; }
