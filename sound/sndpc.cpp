// The platform's clock and audio sink as the output driver sees them, and the start-up that uses them.
#include <cstdio>

#include "kernel/syserror.h"
#include "platform/pc_audio.h"
#include "platform/pc_clock.h"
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
  if (!sound_start_on(setup, &sound_output_platform)) return false;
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
