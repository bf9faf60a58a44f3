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
  uint64_t bits = 0;  // the data's lookups keep up to 64 bits ahead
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
  return uint32_t(r.bits >> r.count) & ((1u << width) - 1);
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

// The next TABLE_BITS bits looked up at once. Each entry says where the bit-by-bit walk from
// the root would be after them: at a symbol (after `length` bits), at a missing child (after
// `length` bits: a damaged stream), or still at inner node `value`. When a byte value's code
// leaves room for a second whole byte value's code, the entry holds both (`second`, `pair`).
constexpr int TABLE_BITS = 11;
enum : uint8_t { AT_SYMBOL, AT_MISSING, AT_INNER };
struct Step {
  int32_t value;  // the symbol, or the inner node
  uint8_t length;
  uint8_t kind;
  uint8_t second;
  uint8_t pair;   // 1 when `second` follows `value`
};

// Walks a TABLE_BITS pattern from the root, starting after its first `from` bits.
Step walk_pattern(const Tree& tree, uint32_t pattern, int from) {
  int node = 0;
  for (int k = from + 1; k <= TABLE_BITS; ++k) {
    node = tree.child[node][(pattern >> (TABLE_BITS - k)) & 1];
    if (node == 0) return {.value = 0, .length = uint8_t(k - from), .kind = AT_MISSING, .second = 0, .pair = 0};
    if (tree.symbol[node] != HUFF_INNER)
      return {.value = tree.symbol[node], .length = uint8_t(k - from), .kind = AT_SYMBOL, .second = 0, .pair = 0};
  }
  return {.value = node, .length = uint8_t(TABLE_BITS - from), .kind = AT_INNER, .second = 0, .pair = 0};
}

void build_table(const Tree& tree, Step* table) {
  for (uint32_t pattern = 0; pattern < (1u << TABLE_BITS); ++pattern) {
    Step step = walk_pattern(tree, pattern, 0);
    if (step.kind == AT_SYMBOL && step.value != HUFF_END && step.length < TABLE_BITS) {
      Step next = walk_pattern(tree, pattern, step.length);
      if (next.kind == AT_SYMBOL && next.value != HUFF_END) {
        step.second = uint8_t(next.value);
        step.pair = 1;
        step.length = uint8_t(step.length + next.length);
      }
    }
    table[pattern] = step;
  }
}

constexpr size_t OUT_SIZE = 65536;

// Decoded bytes, sent in blocks when the streams take them, else each one as it is decoded.
struct Output {
  uint8_t bytes[OUT_SIZE];
  size_t held = 0;
};

void flush(Output& out) {
  size_t n = out.held;
  out.held = 0;
  codec_write_block(out.bytes, n);
}

// What was decoded before a fault is written first, in order, as the byte-wise decoder did.
[[noreturn]] void damaged_after(Reader& r, Output& out, const char* message) {
  if (out.held) flush(out);
  damaged(r, message);
}

// Walks on from `node`, one bit at a time, to the node holding a symbol.
int walk(Reader& r, Output& out, int node) {
  for (;;) {
    if (r.count == 0) {
      if (codec_io.at_end()) damaged_after(r, out, kEnded);
      r.bits = uint64_t(codec_io.read_byte() & 0xFF);
      r.count = 8;
    }
    --r.count;
    node = r.tree.child[node][(r.bits >> r.count) & 1];
    if (node == 0) damaged_after(r, out, "Error bad code in HUFF stream!\n");
    int s = r.tree.symbol[node];
    if (s != HUFF_INNER) return s;
  }
}

void decode_data(Reader& r, const Step* table, Output& out) {
  const bool blocks = codec_io.write_block != nullptr;
  // The bit buffer lives in locals here and goes back to `r` around the bit-by-bit walk.
  uint64_t bits = r.bits;
  int count = r.count;
  uint8_t* bytes = out.bytes;
  size_t held = out.held;
  for (;;) {
    // Whole bytes are taken while they exist, so that a lookup sees TABLE_BITS bits; near the
    // end of the input the walk goes on bit by bit and reports a cut stream where it is cut.
    if (count < TABLE_BITS)
      while (count <= 56 && !codec_io.at_end()) {
        bits = (bits << 8) | uint64_t(codec_io.read_byte() & 0xFF);
        count += 8;
      }
    int s;
    Step step{.value = 0, .length = 0, .kind = AT_INNER, .second = 0, .pair = 0};
    if (count >= TABLE_BITS) {
      step = table[uint32_t(bits >> (count - TABLE_BITS)) & ((1u << TABLE_BITS) - 1)];
      count -= step.length;
    }
    if (step.kind == AT_SYMBOL) {
      s = step.value;
    } else {
      r.bits = bits;
      r.count = count;
      out.held = held;
      if (step.kind == AT_MISSING) damaged_after(r, out, "Error bad code in HUFF stream!\n");
      s = walk(r, out, step.value);
      bits = r.bits;
      count = r.count;
    }
    if (s == HUFF_END) break;
    if (blocks) {
      // Both bytes are stored and the second counted only when the entry holds a pair.
      bytes[held] = uint8_t(s);
      bytes[held + 1] = step.second;
      held += 1u + step.pair;
      if (held < OUT_SIZE - 1) continue;
    } else {
      bytes[held++] = uint8_t(s);
      if (step.pair) {
        out.held = held;
        flush(out);
        held = 0;
        bytes[held++] = step.second;
      }
    }
    out.held = held;
    flush(out);
    held = 0;
  }
  out.held = held;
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
  Step table[1 << TABLE_BITS];
  build_table(r.tree, table);
  static Output out;  // one codec runs at a time
  out.held = 0;
  decode_data(r, table, out);
  flush(out);
}
