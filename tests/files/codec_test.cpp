// The codecs: worked streams bit for bit, round trips over a small corpus, damaged streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "files/codec.h"
#include "kernel/syserror.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(const char* id, const Bytes& in) {
  Bytes out;
  EXPECT_EQ(codec_encode_buffer(id, in.data(), in.size(), out), 1);
  return out;
}
Bytes decode(const char* id, const Bytes& in) {
  Bytes out;
  EXPECT_EQ(codec_decode_buffer(id, in.data(), in.size(), out), 1);
  return out;
}

// Packs (value, width) pairs most significant bit first, zero-filled at the end.
Bytes pack_bits(const std::vector<std::pair<uint32_t, int>>& fields) {
  Bytes out;
  uint32_t acc = 0;
  int n = 0;
  for (auto [value, width] : fields)
    for (int k = width - 1; k >= 0; --k) {
      acc = acc << 1 | ((value >> k) & 1);
      if (++n == 8) {
        out.push_back(uint8_t(acc));
        acc = 0;
        n = 0;
      }
    }
  if (n) out.push_back(uint8_t(acc << (8 - n)));
  return out;
}

// Reads the LZW codes of a stream back with the decoder's widening rule.
std::vector<int> lzw_codes(const Bytes& s) {
  std::vector<int> codes;
  size_t bit = 0;
  int width = 9, next = 258;
  bool after_clear = false;
  while (bit + width <= s.size() * 8) {
    int c = 0;
    for (int k = 0; k < width; ++k, ++bit) c = c << 1 | ((s[bit / 8] >> (7 - bit % 8)) & 1);
    codes.push_back(c);
    if (c == 257) break;
    if (c == 256) {
      width = 9, next = 258, after_clear = true;
      continue;
    }
    if (!after_clear && codes.size() > 1 && ++next == (1 << width) - 1) ++width;
    after_clear = false;
  }
  return codes;
}

Bytes text_like(size_t size, uint32_t seed) {
  static const char* words[] = {"the ", "palette ", "fades ", "into ", "black ", "while ",
                                "stars ", "rotate ", "slowly\n", "and ", "music ", "plays "};
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    const char* w = words[rng() % 12];
    out.insert(out.end(), w, w + strlen(w));
  }
  out.resize(size);
  return out;
}

}  // namespace

TEST(Codec, FindIsExactAndCaseSensitive) {
  EXPECT_EQ(codec_find("NONE"), 0);
  EXPECT_EQ(codec_find("HUFF"), 1);
  EXPECT_EQ(codec_find("LZW1"), 2);
  EXPECT_EQ(codec_find("lzw1"), -1);
  EXPECT_EQ(codec_find("LZW2"), -1);
  Bytes out;
  EXPECT_EQ(codec_encode_buffer("ZIP!", nullptr, 0, out), 0);
  EXPECT_STREQ(codec_table[1].name, "Huffman CODEC");
}

TEST(Lzw, AbababaIsTheWorkedStream) {
  Bytes in{'A', 'B', 'A', 'B', 'A', 'B', 'A'};
  Bytes packed = encode("LZW1", in);
  EXPECT_EQ(packed, pack_bits({{256, 9}, {65, 9}, {66, 9}, {258, 9}, {260, 9}, {257, 9}}));
  EXPECT_EQ(decode("LZW1", packed), in);
}

TEST(Lzw, FullDictionaryWritesA13BitClearAndStartsAgain) {
  Bytes in(200000);
  std::mt19937 rng(7);
  for (auto& b : in) b = uint8_t(rng());
  Bytes packed = encode("LZW1", in);
  std::vector<int> codes = lzw_codes(packed);
  // The first clear after the start follows the code that entered 4095, read here at 13 bits.
  size_t first_clear = 0;
  for (size_t i = 1; i < codes.size(); ++i)
    if (codes[i] == 256) {
      first_clear = i;
      break;
    }
  ASSERT_EQ(first_clear, size_t(1 + 4096 - 258));
  EXPECT_GT(codes.size(), first_clear + 100);  // and the stream goes on at 9 bits
  EXPECT_EQ(codes.back(), 257);
  EXPECT_EQ(decode("LZW1", packed), in);
}

TEST(Codecs, RoundTripCorpus) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
  Bytes random(1 << 20);
  std::mt19937 rng(1);
  for (auto& b : random) b = uint8_t(rng());
  Bytes skewed(300000);
  for (size_t i = 0; i < skewed.size(); ++i) skewed[i] = uint8_t(i % 7 == 0 ? rng() : 'x');
  const std::vector<std::pair<const char*, Bytes>> corpus = {
      {"one byte", {42}}, {"all values", all}, {"random 1 MB", random},
      {"text 1 MB", text_like(1 << 20, 3)}, {"skewed", skewed}, {"zeros", Bytes(70000, 0)}};
  for (const char* id : {"NONE", "HUFF", "LZW1"})
    for (const auto& [name, data] : corpus) {
      SCOPED_TRACE(std::string(id) + " " + name);
      Bytes packed = encode(id, data);
      EXPECT_EQ(decode(id, packed), data);
    }
}

TEST(Lzw, EveryLengthRoundTrips) {
  // The end code's width depends on where the dictionary stands when the input ends: every
  // prefix of a text crosses the 511, 1023 and 2047 boundaries once.
  Bytes text = text_like(12000, 4);
  for (size_t n = 0; n <= text.size(); n += (n < 3000 ? 1 : 7)) {
    Bytes in(text.begin(), text.begin() + long(n));
    ASSERT_EQ(decode("LZW1", encode("LZW1", in)), in) << n;
  }
}

TEST(Codecs, EmptyInputPacksAndUnpacksToNothing) {
  for (const char* id : {"NONE", "HUFF", "LZW1"}) {
    EXPECT_TRUE(encode(id, {}).empty()) << id;
    EXPECT_TRUE(decode(id, {}).empty()) << id;
  }
}

TEST(Codecs, FileFormMatchesMemoryForm) {
  Bytes in = text_like(50000, 9);
  for (const char* id : {"HUFF", "LZW1"}) {
    FILE* src = std::tmpfile();
    FILE* dst = std::tmpfile();
    std::fwrite(in.data(), 1, in.size(), src);
    std::rewind(src);
    ASSERT_EQ(codec_encode_file(id, src, dst), 1);
    Bytes packed(size_t(std::ftell(dst)));
    std::rewind(dst);
    ASSERT_EQ(std::fread(packed.data(), 1, packed.size(), dst), packed.size());
    EXPECT_EQ(packed, encode(id, in)) << id;
    std::fclose(src);
    std::fclose(dst);
  }
}

TEST(Huff, RepeatedByteIsTheWorkedStream) {
  Bytes in(100, 0x41);
  std::vector<std::pair<uint32_t, int>> f = {{0, 1}, {0, 5}, {0x41, 8},
                                             {0, 1}, {0, 5}, {0, 1},   // 41h: code 0
                                             {0, 1}, {0, 5}, {1, 1}};  // end: code 1
  for (int i = 0; i < 100; ++i) f.push_back({0, 1});
  f.push_back({1, 1});
  Bytes packed = encode("HUFF", in);
  EXPECT_EQ(packed, pack_bits(f));
  EXPECT_EQ(decode("HUFF", packed), in);
}

TEST(Huff, AllValuesUsePresenceBits) {
  Bytes in(256);
  for (int i = 0; i < 256; ++i) in[size_t(i)] = uint8_t(i);
  Bytes packed = encode("HUFF", in);
  // Presence mode 1 then 256 one bits: 0xFF in the first 32 bytes, a 1 bit into the 33rd.
  ASSERT_GT(packed.size(), 33u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(packed[size_t(i)], 0xFF) << i;
  EXPECT_EQ(packed[32] & 0x80, 0x80);
}

TEST(Huff, LongCodesUseTheEightBitLengthForm) {
  // The end symbol's 1 and Fibonacci counts 1, 2, 3, 5, ... for bytes 0..32 make the tree a
  // chain of depth 33: byte 0 and the end symbol have the longest codes, 33 bits.
  Bytes in;
  uint32_t a = 1, b = 2;
  for (int s = 0; s < 33; ++s) {
    in.insert(in.end(), a, uint8_t(s));
    uint32_t c = a + b;
    a = b;
    b = c;
  }
  Bytes packed = encode("HUFF", in);
  // 33 byte values: presence mode 1 and 256 bits, then byte 0's form bit at bit 257.
  auto bit = [&](size_t k) { return (packed[k / 8] >> (7 - k % 8)) & 1; };
  EXPECT_EQ(bit(257), 1);
  int length = 0;
  for (size_t k = 258; k < 266; ++k) length = length << 1 | bit(k);
  EXPECT_EQ(length + 1, 33);
  EXPECT_EQ(decode("HUFF", packed), in);
}

TEST(CodecDeath, DamagedStreamsEndTheProcess) {
  struct Case {
    const char* id;
    Bytes stream;
    int status;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"LZW1", pack_bits({{65, 9}, {257, 9}}), 4, "Error bad init code in LZW stream!"},
      {"LZW1", pack_bits({{256, 9}, {65, 9}, {300, 9}, {257, 9}}), 4, "Error bad code in LZW stream!"},
      {"LZW1", pack_bits({{256, 9}, {258, 9}, {257, 9}}), 4, "Error bad code in LZW stream!"},
      {"LZW1", pack_bits({{256, 9}, {65, 9}, {66, 9}}), 4, "unexpected end of LZW stream"},
      {"HUFF", Bytes{0x00}, 4, "unexpected end of HUFF stream"},
      // 41h has code 0 and the end symbol code 10: the bits 11 lead to a missing child.
      {"HUFF", pack_bits({{0, 1}, {0, 5}, {0x41, 8}, {0, 1}, {0, 5}, {0, 1}, {0, 1}, {1, 5},
                          {2, 2}, {0, 1}, {3, 2}}),
       4, "Error bad code in HUFF stream!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EXIT(decode(c.id, c.stream), testing::ExitedWithCode(c.status), c.message);
  }
}

TEST(CodecDeath, LzwCodeAfterAFullDictionaryIsStatusFive) {
  // Fill the dictionary from the decoder's side, then send a byte code instead of a clear.
  std::vector<std::pair<uint32_t, int>> f = {{256, 9}, {65, 9}};
  int width = 9, next = 258;
  while (next < 4096) {
    f.push_back({65, width});
    if (++next == (1 << width) - 1) ++width;
  }
  f.push_back({65, 13});
  f.push_back({257, 13});
  Bytes stream = pack_bits(f);
  EXPECT_EXIT(decode("LZW1", stream), testing::ExitedWithCode(5),
              "Error in LZW steam, surpassed dictionary size!");
}

namespace {

// What a decoder left behind: the bytes it wrote and how it ended (-1: returned normally).
struct Outcome {
  Bytes out;
  int status = -1;
  std::string message;
  bool operator==(const Outcome&) const = default;
};

struct TrapEnd {
  int status;
  std::string message;
};
void throwing_trap(int status, const char* message) { throw TrapEnd{status, message ? message : ""}; }

const Bytes* run_in = nullptr;
size_t run_pos = 0;
Bytes* run_out = nullptr;
int run_at_end() { return run_pos >= run_in->size(); }
int run_read_byte() { return run_pos < run_in->size() ? (*run_in)[run_pos++] : 0; }
void run_write_byte(int b) { run_out->push_back(uint8_t(b)); }
void run_write_block(const uint8_t* p, size_t n) { run_out->insert(run_out->end(), p, p + n); }
void run_rewind() { run_pos = 0; }
// Input blocks of 1 to run_block_size bytes, the size changing from one call to the next.
size_t run_block_size = 0;
size_t run_read_block(const uint8_t** bytes) {
  const size_t left = run_in->size() - run_pos;
  const size_t n = std::min(left, 1 + (run_pos * 7 + left) % run_block_size);
  *bytes = run_in->data() + run_pos;
  run_pos += n;
  return n;
}

// Runs `decode` on `in` with the error trap set, with or without the block write, and with
// input blocks of up to `in_blocks` bytes (0: byte by byte).
Outcome run_decoder(void (*decode)(), const Bytes& in, bool blocks, size_t in_blocks = 0) {
  Outcome o;
  run_in = &in;
  run_pos = 0;
  run_out = &o.out;
  run_block_size = in_blocks;
  codec_io = {.at_end = run_at_end, .read_byte = run_read_byte, .write_byte = run_write_byte,
              .rewind = run_rewind, .write_block = blocks ? run_write_block : nullptr,
              .read_block = in_blocks ? run_read_block : nullptr};
  sys_set_error_trap(throwing_trap);
  try {
    decode();
  } catch (const TrapEnd& e) {
    o.status = e.status;
    o.message = e.message;
  }
  sys_set_error_trap(nullptr);
  return o;
}

// The HUFF decoder as the stream format reads: the header, the tree, one bit at a time.
Outcome reference_huff(const Bytes& in) {
  Outcome o;
  size_t pos = 0;
  uint32_t bits = 0;
  int count = 0;
  auto ended = [&] { o.status = 4, o.message = "Error unexpected end of HUFF stream!\n"; };
  auto get = [&](int width, uint32_t* v) {
    while (count < width) {
      if (pos >= in.size()) return false;
      bits = bits << 8 | in[pos++], count += 8;
    }
    count -= width;
    *v = (bits >> count) & ((1u << width) - 1);
    return true;
  };
  if (in.empty()) return o;
  bool present[257] = {};
  std::vector<std::vector<int>> codes(257);
  uint32_t v = 0, form = 0, n = 0;
  if (!get(1, &form)) return ended(), o;
  for (int s = 0; form && s < 256; ++s) {
    if (!get(1, &v)) return ended(), o;
    present[s] = v;
  }
  if (!form && !get(5, &n)) return ended(), o;
  for (uint32_t i = 0; !form && i <= n; ++i) {
    if (!get(8, &v)) return ended(), o;
    present[v] = true;
  }
  present[256] = true;
  for (int s = 0; s < 257; ++s) {
    if (!present[s]) continue;
    uint32_t length = 0;
    if (!get(1, &form) || !get(form ? 8 : 5, &length)) return ended(), o;
    for (uint32_t k = 0; k <= length; ++k) {
      if (!get(1, &v)) return ended(), o;
      codes[size_t(s)].push_back(int(v));
    }
  }
  struct Node { int child[2] = {0, 0}; int symbol = 257; };
  std::vector<Node> tree(1);
  for (int s = 0; s < 257; ++s) {
    if (!present[s]) continue;
    int node = 0;
    for (int bit : codes[size_t(s)]) {
      if (!tree[size_t(node)].child[bit]) {
        tree[size_t(node)].child[bit] = int(tree.size());
        tree.emplace_back();
      }
      node = tree[size_t(node)].child[bit];
    }
    tree[size_t(node)].symbol = s;
  }
  for (int node = 0;;) {
    if (!get(1, &v)) return ended(), o;
    node = tree[size_t(node)].child[v];
    if (!node) return o.status = 4, o.message = "Error bad code in HUFF stream!\n", o;
    int s = tree[size_t(node)].symbol;
    if (s == 256) return o;
    if (s != 257) o.out.push_back(uint8_t(s)), node = 0;
  }
}

}  // namespace

TEST(Huff, DecoderMatchesTheBitByBitWalkOnSoundAndDamagedStreams) {
  // Short codes (text), codes longer than one lookup (a Fibonacci chain 16 deep), every byte value.
  Bytes chain;
  for (uint32_t s = 0, a = 1, b = 2; s < 16; ++s, b = a + b, a = b - a) chain.insert(chain.end(), a, uint8_t(s));
  Bytes random(5000);
  std::mt19937 rng(5);
  for (auto& b : random) b = uint8_t(rng());
  for (const Bytes& input : {text_like(6000, 2), chain, random, Bytes(300, 7)}) {
    const Bytes packed = encode("HUFF", input);
    ASSERT_EQ(reference_huff(packed).out, input);
    for (int trial = 0; trial < 200; ++trial) {
      Bytes damaged = packed;
      if (trial % 3 == 0) damaged.resize(rng() % damaged.size());  // cut anywhere
      for (int flips = trial % 3; flips > 0 && !damaged.empty(); --flips)
        damaged[rng() % damaged.size()] ^= uint8_t(1u << (rng() % 8));
      const Outcome expected = reference_huff(damaged);
      SCOPED_TRACE(trial);
      ASSERT_EQ(run_decoder(huff_decode, damaged, true), expected);
      ASSERT_EQ(run_decoder(huff_decode, damaged, false), expected);
    }
  }
}

TEST(Lzw, BlockAndByteOutputAgreeAlsoUpToAFault) {
  std::mt19937 rng(8);
  const Bytes packed = encode("LZW1", text_like(200000, 6));
  for (int trial = 0; trial < 40; ++trial) {
    Bytes damaged = packed;
    if (trial % 2) damaged.resize(rng() % damaged.size());
    if (trial) damaged[rng() % damaged.size()] ^= uint8_t(1u << (rng() % 8));
    SCOPED_TRACE(trial);
    const Outcome bytewise = run_decoder(lzw_decode, damaged, false);
    ASSERT_EQ(run_decoder(lzw_decode, damaged, true), bytewise);
    // Input taken in blocks, of one byte up to many, gives the same.
    for (size_t in_blocks : {1, 5, 4096}) ASSERT_EQ(run_decoder(lzw_decode, damaged, true, in_blocks), bytewise) << in_blocks;
    if (trial == 0) {
      ASSERT_EQ(bytewise.out, text_like(200000, 6));
    }
  }
}

TEST(Codec, ErrorTrapSeesCodecEndsAndReports) {
  const Outcome o = run_decoder(lzw_decode, pack_bits({{65, 9}, {257, 9}}), true);
  EXPECT_EQ(o.status, 4);
  EXPECT_EQ(o.message, "Error bad init code in LZW stream!\n");
  sys_set_error_trap(throwing_trap);
  try {
    sys_error("a report", "id", "codec.c", 1);
  } catch (const TrapEnd& e) {
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.message, "a report");
  }
  sys_set_error_trap(nullptr);
}
