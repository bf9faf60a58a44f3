// The codecs: worked streams bit for bit, round trips over a small corpus, damaged streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "files/codec.h"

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
