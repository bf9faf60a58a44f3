// LZW decoder ("LZW1"): variable-width codes 9 to 13 bits, clear code 256, end code 257.
#include <cstdint>
#include <cstdlib>

#include "files/codec.h"

[[maybe_unused]] static const char rcsid[] = "$Id: DCODLZW.C 1.5 1996/02/11 19:32:08 zorvath Exp $";

namespace {

constexpr int CLEAR_CODE = 256;
constexpr int END_CODE = 257;
constexpr int FIRST_FREE = 258;
constexpr int DICT_SIZE = 4096;
constexpr size_t OUT_SIZE = 65536;
// Longest string the dictionary can hold (each entry is one byte longer than its prefix), plus
// the extra byte of a code the decoder has not entered yet.
constexpr size_t LONGEST = DICT_SIZE + 1;

// The strings are written straight into `out` from their last byte back to the first, which
// needs each entry's length; decoded bytes are sent in blocks when the streams take them.
struct Dictionary {
  uint16_t prefix[DICT_SIZE];
  uint16_t length[DICT_SIZE];
  uint8_t byte[DICT_SIZE];
  uint8_t out[OUT_SIZE];
};

struct Decoder {
  Dictionary* dict = nullptr;
  size_t held = 0;  // bytes decoded into dict->out and not yet sent
  const uint8_t* in = nullptr;  // input taken through read_block and not yet read
  size_t in_left = 0;
  int next = 0;
  int width = 0;
  uint32_t bits = 0;
  int count = 0;
  // The dictionary is given back on every way out, also when a stream operation unwinds.
  ~Decoder() { std::free(dict); }
};

void flush(Decoder& d) {
  size_t n = d.held;
  d.held = 0;
  codec_write_block(d.dict->out, n);
}

// Everything decoded before the fault has been written, in the order it was decoded, so a
// fault that the output raises (a full block) comes first.
[[noreturn]] void fail(Decoder& d, int status, const char* message) {
  if (d.dict && d.held) flush(d);
  std::free(d.dict);
  d.dict = nullptr;
  codec_abort(status, message);
}

// The next input byte, or -1 at the end of the input. Inlined into the code loop: a call for
// each code cost a fifth of the decoding time.
inline __attribute__((always_inline)) int next_byte(Decoder& d) {
  if (!codec_io.read_block) return codec_io.at_end() ? -1 : codec_io.read_byte() & 0xFF;
  if (d.in_left == 0 && (d.in_left = codec_io.read_block(&d.in)) == 0) return -1;
  --d.in_left;
  return *d.in++;
}

inline __attribute__((always_inline)) int read_code(Decoder& d) {
  while (d.count < d.width) {
    const int b = next_byte(d);
    // A stream cut before its end code is damaged: nothing valid follows.
    if (b < 0) fail(d, CODEC_EXIT_DAMAGED, "Error unexpected end of LZW stream!\n");
    d.bits = (d.bits << 8) | uint32_t(b);
    d.count += 8;
  }
  d.count -= d.width;
  return int((d.bits >> d.count) & ((1u << d.width) - 1));
}

void clear(Decoder& d) {
  d.next = FIRST_FREE;
  d.width = 9;
}

// Puts the string of `code` (an entry below next) into the output and returns its first byte.
int put_string(Decoder& d, int code) {
  Dictionary& dict = *d.dict;
  size_t n = dict.length[code];
  uint8_t* p = dict.out + d.held + n - 1;
  while (code >= FIRST_FREE) {
    *p-- = dict.byte[code];
    code = dict.prefix[code];
  }
  *p = uint8_t(code);
  d.held += n;
  return code;
}

// Without write_block every string goes out before the next code is read, as byte writes.
void sent(Decoder& d) {
  if (!codec_io.write_block || d.held > OUT_SIZE - LONGEST) flush(d);
}

}  // namespace

void lzw_decode() {
  Decoder d;
  if (codec_io.read_block ? (d.in_left = codec_io.read_block(&d.in)) == 0 : codec_io.at_end()) return;
  d.dict = static_cast<Dictionary*>(std::malloc(sizeof(Dictionary)));
  if (!d.dict) fail(d, CODEC_EXIT_MEMORY, nullptr);
  for (int i = 0; i < 256; ++i) {
    d.dict->byte[i] = uint8_t(i);
    d.dict->prefix[i] = 0;
    d.dict->length[i] = 1;
  }
  clear(d);
  if (read_code(d) != CLEAR_CODE) fail(d, CODEC_EXIT_DAMAGED, "Error bad init code in LZW stream!\n");

  int code = read_code(d);
  for (;;) {
    // The first code after a clear code: a single byte, or another clear, or the end.
    while (code == CLEAR_CODE) {
      clear(d);
      code = read_code(d);
    }
    if (code == END_CODE) break;
    if (code > 255) fail(d, CODEC_EXIT_DAMAGED, "Error bad code in LZW stream!\n");
    d.dict->out[d.held++] = uint8_t(code);
    sent(d);
    int prev = code;
    int first = code;
    for (;;) {
      code = read_code(d);
      if (code == END_CODE || code == CLEAR_CODE) break;
      if (code > d.next) fail(d, CODEC_EXIT_DAMAGED, "Error bad code in LZW stream!\n");
      if (d.next == DICT_SIZE)
        fail(d, CODEC_EXIT_FULL, "Error in LZW steam, surpassed dictionary size!\n");
      if (code == d.next) {
        // Entered by the encoder but not yet here: the previous string and its first byte.
        put_string(d, prev);
        d.dict->out[d.held++] = uint8_t(first);
      } else {
        first = put_string(d, code);
      }
      sent(d);
      d.dict->byte[d.next] = uint8_t(first);
      d.dict->prefix[d.next] = uint16_t(prev);
      d.dict->length[d.next] = uint16_t(d.dict->length[prev] + 1);
      ++d.next;
      if (d.next == (1 << d.width) - 1) ++d.width;
      prev = code;
    }
    if (code == END_CODE) break;
  }
  flush(d);
}
