// Huffman encoder ("HUFF"): a static code built from the input's byte counts, table in front.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/codec.h"
#include "files/huff.h"

// Packs the input in two passes over codec_io. The first counts the byte values; build_codes then
// joins the counts into a tree, and assign walks it to give each symbol its bits. A header with
// the byte values present and their codes goes out next, and the second pass writes the code of
// each input byte, with the end code last.
[[maybe_unused]] static const char rcsid[] = "$Id: CODHUFF.C 1.4 1996/02/18 12:07:33 zorvath Exp $";

namespace {

struct Node {
  uint32_t count;
  int symbol;     // HUFF_INNER for an inner node
  int one, zero;  // children (indexes), -1 for a leaf
};

struct Tables {
  Node nodes[2 * HUFF_SYMBOLS];
  HuffCode codes[HUFF_SYMBOLS];
};

struct BitWriter {
  uint32_t bits = 0;
  int count = 0;
  // At most 7 bits wait between calls, so one byte out is enough: 3 waiting and 8 new make 11,
  // which leaves 3.
  void put(uint32_t value, int width) {  // width <= 8
    bits = (bits << width) | (value & ((1u << width) - 1));
    count += width;
    if (count >= 8) {
      count -= 8;
      codec_io.write_byte(int((bits >> count) & 0xFF));
    }
  }
  // A code's first bit is its highest: for length 11 the low 3 bits of bits[1] go out, then
  // bits[0].
  void put_code(const HuffCode& c) {
    int whole = c.length / 8;
    int top = c.length % 8;
    if (top) put(c.bits[whole], top);
    for (int i = whole - 1; i >= 0; --i) put(c.bits[i], 8);
  }
  void flush() {
    if (count > 0) codec_io.write_byte(int((bits << (8 - count)) & 0xFF));
    count = 0;
  }
};

// Walks the tree, appending a 1 for the one child and a 0 for the zero child.
void assign(Tables& t, int node, HuffCode& path) {
  const Node& n = t.nodes[node];
  if (n.one < 0) {
    t.codes[n.symbol] = path;
    return;
  }
  for (int bit = 1; bit >= 0; --bit) {
    HuffCode next = path;
    // Shift the code left by one bit across its 32 bytes and add the new bit.
    for (int i = HUFF_CODE_BYTES - 1; i > 0; --i)
      next.bits[i] = uint8_t(next.bits[i] << 1 | next.bits[i - 1] >> 7);
    next.bits[0] = uint8_t(next.bits[0] << 1 | bit);
    next.length = path.length + 1;
    assign(t, bit ? n.one : n.zero, next);
  }
}

// With counts a 5, b 2 and end 1, the end and b join first (3), then that node and a: a gets 0, b
// 10 and the end 11.
void build_codes(Tables& t, const uint32_t* counts) {
  int order[2 * HUFF_SYMBOLS];
  int live = 0;
  for (int s = 0; s < HUFF_SYMBOLS; ++s) {
    t.nodes[s] = {counts[s], s, -1, -1};
    if (counts[s]) order[live++] = s;
  }
  int made = HUFF_SYMBOLS;
  auto by_count = [&](int a, int b) { return t.nodes[a].count > t.nodes[b].count; };
  std::stable_sort(order, order + live, by_count);
  while (live > 1) {
    int smallest = order[live - 1];
    int second = order[live - 2];
    t.nodes[made] = {t.nodes[smallest].count + t.nodes[second].count, HUFF_INNER, smallest, second};
    order[live - 2] = made++;
    --live;
    std::stable_sort(order, order + live, by_count);
  }
  HuffCode root{};
  assign(t, order[0], root);
}

}  // namespace

void huff_encode() {
  if (codec_io.at_end()) return;
  Tables* t = static_cast<Tables*>(std::calloc(1, sizeof(Tables)));
  if (!t) {
    codec_abort(CODEC_EXIT_MEMORY, nullptr);
    return;
  }
  uint32_t counts[HUFF_SYMBOLS] = {};
  while (!codec_io.at_end()) ++counts[codec_io.read_byte() & 0xFF];
  // With at least one input byte this makes two leaves or more, so no code is empty and length 0
  // can mean an absent symbol.
  counts[HUFF_END] = 1;
  build_codes(*t, counts);

  BitWriter w;
  int present = 0;
  for (int s = 0; s < 256; ++s) present += t->codes[s].length > 0;
  // Listing 31 values takes 5 + 31 * 8 = 253 bits, less than the 256 flags; 32 would take 261.
  if (present >= 32) {
    w.put(1, 1);
    for (int s = 0; s < 256; ++s) w.put(t->codes[s].length > 0, 1);
  } else {
    w.put(0, 1);
    w.put(uint32_t(present - 1), 5);
    for (int s = 0; s < 256; ++s)
      if (t->codes[s].length) w.put(uint32_t(s), 8);
  }
  for (int s = 0; s < HUFF_SYMBOLS; ++s) {
    const HuffCode& c = t->codes[s];
    if (!c.length) continue;
    if (c.length > 32) {
      w.put(1, 1);
      w.put(uint32_t(c.length - 1), 8);
    } else {
      w.put(0, 1);
      w.put(uint32_t(c.length - 1), 5);
    }
    w.put_code(c);
  }
  // The input must give the same bytes again: a value not counted has no code and would write
  // nothing.
  codec_io.rewind();
  while (!codec_io.at_end()) w.put_code(t->codes[codec_io.read_byte() & 0xFF]);
  // Marks where the data stops, ahead of the zero bits that flush adds to fill the last byte.
  w.put_code(t->codes[HUFF_END]);
  w.flush();
  std::free(t);
}
