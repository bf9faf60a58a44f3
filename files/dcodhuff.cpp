// Huffman decoder ("HUFF"): reads the code table in front of the stream, builds the tree, walks it.
#include <cstdint>
#include <cstdlib>

#include "files/codec.h"
#include "files/huff.h"

[[maybe_unused]] static const char rcsid[] = "$Id: DCODHUFF.C 1.4 1996/02/18 12:09:15 zorvath Exp $";

namespace {

// Tree nodes in one block: child[n][bit], 0 for a missing child (the root is never a child).
struct Tree {
  int32_t (*child)[2];
  int16_t* symbol;
  int count;
};

void give_back(struct Reader& r);

struct Reader {
  uint32_t bits = 0;
  int count = 0;
  Tree tree{};
  HuffCode* codes = nullptr;
  // The tree is given back on every way out, also when a stream operation unwinds.
  ~Reader() { give_back(*this); }
};

void give_back(Reader& r) {
  std::free(r.tree.child);
  std::free(r.tree.symbol);
  std::free(r.codes);
  r.tree = {};
  r.codes = nullptr;
}

// A stream that ends early or leads to a missing node is damaged; decoding it would run on
// undefined data, so it ends the process like a damaged LZW stream.
[[noreturn]] void damaged(Reader& r, const char* message) {
  give_back(r);
  codec_abort(CODEC_EXIT_DAMAGED, message);
  std::abort();
}

[[noreturn]] void out_of_memory(Reader& r) {
  give_back(r);
  codec_abort(CODEC_EXIT_MEMORY, nullptr);
  std::abort();
}

constexpr const char* kEnded = "Error unexpected end of HUFF stream!\n";

uint32_t get(Reader& r, int width) {  // width <= 8
  while (r.count < width) {
    if (codec_io.at_end()) damaged(r, kEnded);
    r.bits = (r.bits << 8) | uint32_t(codec_io.read_byte() & 0xFF);
    r.count += 8;
  }
  r.count -= width;
  return (r.bits >> r.count) & ((1u << width) - 1);
}

void read_header(Reader& r, bool* present) {
  if (get(r, 1)) {
    for (int s = 0; s < 256; ++s) present[s] = get(r, 1);
  } else {
    int n = int(get(r, 5)) + 1;
    for (int i = 0; i < n; ++i) present[get(r, 8)] = true;
  }
  present[HUFF_END] = true;
  for (int s = 0; s < HUFF_SYMBOLS; ++s) {
    if (!present[s]) continue;
    HuffCode& c = r.codes[s];
    c.length = get(r, 1) ? int(get(r, 8)) + 1 : int(get(r, 5)) + 1;
    // Bits arrive most significant first; bit k of the code counts from the low end.
    for (int k = c.length - 1; k >= 0; --k)
      if (get(r, 1)) c.bits[k / 8] |= uint8_t(1u << (k % 8));
  }
}

void build_tree(Reader& r, const bool* present) {
  int capacity = 1;
  for (int s = 0; s < HUFF_SYMBOLS; ++s)
    if (present[s]) capacity += r.codes[s].length;
  r.tree.child = static_cast<int32_t(*)[2]>(std::calloc(size_t(capacity), sizeof(int32_t[2])));
  r.tree.symbol = static_cast<int16_t*>(std::malloc(size_t(capacity) * sizeof(int16_t)));
  if (!r.tree.child || !r.tree.symbol) out_of_memory(r);
  r.tree.symbol[0] = HUFF_INNER;
  r.tree.count = 1;
  for (int s = 0; s < HUFF_SYMBOLS; ++s) {
    if (!present[s]) continue;
    const HuffCode& c = r.codes[s];
    int node = 0;
    for (int k = c.length - 1; k >= 0; --k) {
      int bit = (c.bits[k / 8] >> (k % 8)) & 1;
      if (!r.tree.child[node][bit]) {
        int made = r.tree.count++;
        r.tree.symbol[made] = HUFF_INNER;
        r.tree.child[node][bit] = made;
      }
      node = r.tree.child[node][bit];
    }
    r.tree.symbol[node] = int16_t(s);
  }
}

void decode_data(Reader& r) {
  const int32_t(*child)[2] = r.tree.child;
  const int16_t* symbol = r.tree.symbol;
  uint32_t byte = r.bits;
  int held = r.count;
  int node = 0;
  for (;;) {
    if (held == 0) {
      if (codec_io.at_end()) damaged(r, kEnded);
      byte = uint32_t(codec_io.read_byte());
      held = 8;
    }
    --held;
    node = child[node][(byte >> held) & 1];
    if (node == 0) damaged(r, "Error bad code in HUFF stream!\n");
    int s = symbol[node];
    if (s != HUFF_INNER) {
      if (s == HUFF_END) return;
      codec_io.write_byte(s);
      node = 0;
    }
  }
}

}  // namespace

void huff_decode() {
  if (codec_io.at_end()) return;
  Reader r;
  r.codes = static_cast<HuffCode*>(std::calloc(HUFF_SYMBOLS, sizeof(HuffCode)));
  if (!r.codes) out_of_memory(r);
  bool present[HUFF_SYMBOLS] = {};
  read_header(r, present);
  build_tree(r, present);
  decode_data(r);
}
