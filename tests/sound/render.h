// A clock the tests move by hand and a sink that keeps every frame (or none), for driving the
// sound layer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sound/clockdrv.h"
#include "sound/sound.h"

namespace render {

inline uint64_t clock_us = 0;
inline std::vector<uint8_t> sunk;  // every byte the driver handed over
inline int sink_bits = 0, sink_channels = 0, sink_rate = 0;

inline const SoundOutput output = {
    .now_us = [] { return clock_us; },
    .open =
        [](int rate, int channels, int bits) {
          sink_rate = rate;
          sink_channels = channels;
          sink_bits = bits;
          return true;
        },
    .write =
        [](const void* data, size_t frames) {
          const auto* p = static_cast<const uint8_t*>(data);
          sunk.insert(sunk.end(), p, p + frames * sink_channels * sink_bits / 8);
        },
    .queued = [] { return size_t{0}; },
    .close = [] {},
};

// The hand clock with a sink that keeps nothing, for runs that only need the mixing done.
inline const SoundOutput silent_output = {
    .now_us = [] { return clock_us; },
    .open = [](int, int, int) { return true; },
    .write = [](const void*, size_t) {},
    .queued = [] { return size_t{0}; },
    .close = [] {},
};

// Starts the layer on the hand clock at time 0 with an empty sink.
inline bool start(uint16_t rate, int mode) {
  clock_us = 0;
  sunk.clear();
  return sound_start_on(SoundSetup{rate, mode, false}, &output);
}

// The clock time at which frame `f` is due.
inline uint64_t frame_us(uint64_t f, uint32_t rate) { return (f * 1000000 + rate - 1) / rate; }

#ifdef KIV_SHOW_DIR
inline std::string show_path(const char* file) { return std::string(KIV_SHOW_DIR) + "/" + file; }
#endif

// 16-bit samples of the sink.
inline std::vector<int16_t> samples16() {
  std::vector<int16_t> s(sunk.size() / 2);
  for (size_t i = 0; i < s.size(); i++) s[i] = static_cast<int16_t>(sunk[2 * i] | sunk[2 * i + 1] << 8);
  return s;
}

}  // namespace render
