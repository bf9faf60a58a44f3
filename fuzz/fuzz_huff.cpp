// HUFF decoder on arbitrary bytes, and encode-decode round trips of the same bytes.
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_install_error_trap();
  std::vector<uint8_t> out;
  try {
    codec_decode_buffer("HUFF", data, size, out);
  } catch (const FaultExit& e) {
    if (e.status != CODEC_EXIT_DAMAGED) std::abort();
  }
  std::vector<uint8_t> packed, back;
  codec_encode_buffer("HUFF", data, size, packed);
  codec_decode_buffer("HUFF", packed.data(), packed.size(), back);
  if (back != std::vector<uint8_t>(data, data + size)) std::abort();
  return 0;
}
