// The platform's clock and audio sink as the output driver sees them, and the start-up that uses them.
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

bool sound_start(const SoundSetup& setup) { return sound_start_on(setup, &sound_output_platform); }
