// The platform's clock and audio sink as the output driver sees them, and the start-up that uses them.
#include <cstdio>

#include "kernel/syserror.h"
#include "platform/pc_audio.h"
#include "platform/pc_clock.h"
#include "platform/pc_record.h"
#include "sound/clockdrv.h"
#include "sound/sound.h"

const SoundOutput sound_output_platform = {
    .now_us = pc_now_us,
    .open = pc_audio_open,
    .write = pc_audio_write,
    .queued = pc_audio_queued,
    .close = pc_audio_close,
};

namespace {

const char* no_device = nullptr;

}  // namespace

bool sound_start_deferred(const SoundSetup& setup) {
  no_device = nullptr;
  // A recording asked for high quality (KIV_RECORD_AUDIO=hq) mixes at 44100 Hz, 16-bit.
  SoundSetup mix = setup;
  if (!setup.silent && pc_record_audio_hq()) {
    mix.mix_rate = 44100;
    mix.mode |= SOUND_16BIT;
  }
  if (!sound_start_on(mix, &sound_output_platform)) return false;
  if (!setup.silent) no_device = pc_audio_missing();  // also while a recording takes the sound
  return true;
}

bool sound_start(const SoundSetup& setup) {
  if (!sound_start_deferred(setup)) return false;
  sound_say_no_device();
  return true;
}

const char* sound_no_device() { return no_device; }

void sound_say_no_device() {
  if (!no_device) return;
  std::printf("no audio device (%s); playing silent\n", no_device);
  std::fflush(stdout);
  debug_printf("no audio device (%s); playing silent\n", no_device);
}
