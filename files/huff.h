// Shared records of the Huffman encoder and decoder.
#pragma once
#include <cstdint>

inline constexpr int HUFF_SYMBOLS = 257;   // the byte values and the end symbol
inline constexpr int HUFF_END = 256;
inline constexpr int HUFF_INNER = 257;     // symbol value of an inner node
inline constexpr int HUFF_CODE_BYTES = 32; // codes of up to 256 bits

// One code: `length` bits, least significant byte first; the top bit is sent first.
struct HuffCode {
  int length;
  uint8_t bits[HUFF_CODE_BYTES];
};
