// The PCX decoder on arbitrary bytes and pixel counts, the reader over the same bytes, and
// encode-decode round trips of pictures made from them.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_engine.h"
#include "video/pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first three bytes choose the pixel count (up to a little past a texture's) and
  // whether the palette shares the pixel buffer, as a caller that wants none passes it.
  const uint32_t count = size >= 3 ? (data[0] | data[1] << 8 | (data[2] & 1) << 16) % 70000 : 0;
  const bool shared = size >= 3 && (data[2] & 2) && count >= 768;
  // Buffers of exactly their size, so that the sanitizer sees every access outside them.
  const std::vector<uint8_t> file(data, data + size);
  std::vector<uint8_t> pixels(count), palette(768);
  const bool decoded = decodePcx(file.data(), uint32_t(file.size()), pixels.data(),
                                 shared ? pixels.data() : palette.data(), count);
  if (decoded != (size >= 897)) std::abort();

  // The reader gives the same pixels, or its report when the file is short.
  std::vector<uint8_t> again(count), paletteAgain(768);
  bool read = false;
  fuzz_engine::run(data, size, [&](const FileOps& ops) {
    readPcx("INPUT", again.data(), shared ? again.data() : paletteAgain.data(), count, ops);
    read = true;
  });
  if (read != decoded) std::abort();
  if (read && (again != pixels || (!shared && paletteAgain != palette))) std::abort();

  // A picture and palette from the bytes survive the encoder and the decoder.
  if (size < 2) return 0;
  const int width = 1 + data[0] % 97, height = 1 + data[1] % 23;
  std::vector<uint8_t> picture(size_t(width) * size_t(height)), colours(768);
  for (size_t i = 0; i < picture.size(); i++) picture[i] = data[(i * 7) % size];
  for (size_t i = 0; i < colours.size(); i++) colours[i] = data[(i * 3 + 1) % size] & 63;
  const std::vector<uint8_t> packed = encodePcx(picture.data(), width, height, colours.data());
  std::vector<uint8_t> back(picture.size()), backColours(768);
  if (!decodePcx(packed.data(), uint32_t(packed.size()), back.data(), backColours.data(), uint32_t(back.size())))
    std::abort();
  if (back != picture || backColours != colours) std::abort();
  return 0;
}
