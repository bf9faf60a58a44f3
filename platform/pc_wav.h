// The 44-byte header of a PCM WAV file, shared by the recorder, the sample checker and the
// sample synthesiser. Header only, so that a layer without the platform library may use it.
#pragma once
#include <cstdint>
#include <cstring>

inline constexpr int PC_WAV_HEADER_BYTES = 44;

// Writes into `h` the RIFF header of a PCM WAV holding `data_bytes` bytes of samples: the
// RIFF size field, "fmt " with tag 1, `channels`, `rate`, the byte rate and block align they
// give, `bits`, then the "data" size. Pure; async-signal-safe.
inline void pc_wav_header(uint8_t* h, uint32_t rate, int channels, int bits, uint32_t data_bytes) {
  auto put = [](uint8_t* p, uint32_t v, int n) {
    for (int i = 0; i < n; i++) p[i] = uint8_t(v >> (8 * i));
  };
  const uint32_t block = uint32_t(channels * bits / 8);
  std::memcpy(h, "RIFF", 4);
  put(h + 4, 36 + data_bytes, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put(h + 16, 16, 4);
  put(h + 20, 1, 2);
  put(h + 22, uint32_t(channels), 2);
  put(h + 24, rate, 4);
  put(h + 28, rate * block, 4);
  put(h + 32, block, 2);
  put(h + 34, uint32_t(bits), 2);
  std::memcpy(h + 36, "data", 4);
  put(h + 40, data_bytes, 4);
}
