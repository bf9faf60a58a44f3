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

struct Dictionary {
  uint8_t byte[DICT_SIZE];
  uint16_t prefix[DICT_SIZE];
  uint8_t stack[DICT_SIZE];  // a string written back to front, then sent front to back
};

struct Decoder {
  Dictionary* dict = nullptr;
  int next = 0;
  int width = 0;
  uint32_t bits = 0;
  int count = 0;
  // The dictionary is given back on every way out, also when a stream operation unwinds.
  ~Decoder() { std::free(dict); }
};

[[noreturn]] void fail(Decoder& d, int status, const char* message) {
  std::free(d.dict);
  d.dict = nullptr;
  codec_abort(status, message);
  std::abort();  // codec_abort does not return
}

int read_code(Decoder& d) {
  while (d.count < d.width) {
    // A stream cut before its end code is damaged: nothing valid follows.
    if (codec_io.at_end()) fail(d, CODEC_EXIT_DAMAGED, "Error unexpected end of LZW stream!\n");
    d.bits = (d.bits << 8) | uint32_t(codec_io.read_byte() & 0xFF);
    d.count += 8;
  }
  d.count -= d.width;
  return int((d.bits >> d.count) & ((1u << d.width) - 1));
}

void clear(Decoder& d) {
  d.next = FIRST_FREE;
  d.width = 9;
}

// Writes the string of `code` (an entry below next) and returns its first byte.
int write_string(Decoder& d, int code) {
  Dictionary& dict = *d.dict;
  int n = 0;
  while (code >= FIRST_FREE) {
    dict.stack[n++] = dict.byte[code];
    code = dict.prefix[code];
  }
  int first = code;
  codec_io.write_byte(first);
  while (n > 0) codec_io.write_byte(dict.stack[--n]);
  return first;
}

}  // namespace

void lzw_decode() {
  if (codec_io.at_end()) return;
  Decoder d;
  d.dict = static_cast<Dictionary*>(std::malloc(sizeof(Dictionary)));
  if (!d.dict) fail(d, CODEC_EXIT_MEMORY, nullptr);
  for (int i = 0; i < 256; ++i) {
    d.dict->byte[i] = uint8_t(i);
    d.dict->prefix[i] = 0;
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
    codec_io.write_byte(code);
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
        write_string(d, prev);
        codec_io.write_byte(first);
      } else {
        first = write_string(d, code);
      }
      d.dict->byte[d.next] = uint8_t(first);
      d.dict->prefix[d.next] = uint16_t(prev);
      ++d.next;
      if (d.next == (1 << d.width) - 1) ++d.width;
      prev = code;
    }
    if (code == END_CODE) break;
  }
}
