// LZW encoder ("LZW1"): the writing side of the stream that dcodlzw.cpp reads.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/codec.h"

[[maybe_unused]] static const char rcsid[] = "$Id: CODLZW.C 1.6 1996/02/11 19:30:44 zorvath Exp $";

namespace {

constexpr int CLEAR_CODE = 256;
constexpr int END_CODE = 257;
constexpr int FIRST_FREE = 258;
constexpr int DICT_SIZE = 4096;
// Children are found through a hash of (parent code, byte); twice the codes keeps probes short.
constexpr int HASH_SIZE = 8192;

struct Tree {
  int32_t key[HASH_SIZE];   // parent << 8 | byte, or -1 for an empty slot
  uint16_t code[HASH_SIZE];
};

struct Encoder {
  Tree* tree;
  int next;
  int width;
  uint32_t bits;
  int count;
};

void put_code(Encoder& e, int code) {
  e.bits = (e.bits << e.width) | uint32_t(code);
  e.count += e.width;
  while (e.count >= 8) {
    e.count -= 8;
    codec_io.write_byte(int((e.bits >> e.count) & 0xFF));
  }
}

void empty_tree(Encoder& e) {
  std::memset(e.tree->key, 0xFF, sizeof e.tree->key);
  e.next = FIRST_FREE;
  e.width = 9;
}

int slot_of(const Tree& t, int32_t key) {
  uint32_t h = (uint32_t(key) * 2654435761u) >> 19;  // 13 bits
  while (t.key[h] != -1 && t.key[h] != key) h = (h + 1) & (HASH_SIZE - 1);
  return int(h);
}

}  // namespace

void lzw_encode() {
  // An empty input packs to an empty stream, which the decoder reads as no bytes.
  if (codec_io.at_end()) return;
  Encoder e{};
  e.tree = static_cast<Tree*>(std::malloc(sizeof(Tree)));
  if (!e.tree) {
    codec_abort(CODEC_EXIT_MEMORY, nullptr);
    return;
  }
  empty_tree(e);
  put_code(e, CLEAR_CODE);
  int current = codec_io.read_byte() & 0xFF;
  while (!codec_io.at_end()) {
    int b = codec_io.read_byte() & 0xFF;
    int32_t key = int32_t(current) << 8 | b;
    int slot = slot_of(*e.tree, key);
    if (e.tree->key[slot] == key) {
      current = e.tree->code[slot];
      continue;
    }
    put_code(e, current);
    e.tree->key[slot] = key;
    e.tree->code[slot] = uint16_t(e.next);
    ++e.next;
    if (e.next == (1 << e.width)) ++e.width;
    if (e.next == DICT_SIZE) {
      put_code(e, CLEAR_CODE);
      empty_tree(e);
    }
    current = b;
  }
  put_code(e, current);
  // The decoder enters a string for that last code too, and widens when its next free code
  // reaches 2^width - 1: the end code must go out at the width the decoder will read it.
  if (e.next == (1 << e.width) - 1) ++e.width;
  put_code(e, END_CODE);
  if (e.count > 0) codec_io.write_byte(int((e.bits << (8 - e.count)) & 0xFF));
  std::free(e.tree);
}
