// Act two's title and ending pictures: 320x200 PCX files that fade in from black.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/kivdata/kd_a2pictures.h"
#include "video/pcx.h"

namespace {

struct Decoded {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000);
  std::vector<uint8_t> palette = std::vector<uint8_t>(768);
};

int word(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }

class ActTwoPictures : public testing::Test {
 protected:
  static void SetUpTestSuite() { files() = kdActTwoPictures(); }
  static std::vector<KdFile>& files() {
    static std::vector<KdFile> f;
    return f;
  }
  static Decoded decode(const KdFile& f) {
    Decoded d;
    EXPECT_TRUE(decodePcx(f.bytes.data(), uint32_t(f.bytes.size()), d.pixels.data(), d.palette.data(), 64000))
        << f.name;
    return d;
  }
};

TEST_F(ActTwoPictures, TheTitleAndTheEndingUnderTheirNames) {
  ASSERT_EQ(files().size(), 2u);
  EXPECT_EQ(files()[0].name, "kiv2.pcx");
  EXPECT_EQ(files()[1].name, "epilogue.pcx");
  const std::vector<KdFile> again = kdActTwoPictures();
  for (size_t i = 0; i < files().size(); ++i) {
    EXPECT_TRUE(again[i].bytes == files()[i].bytes) << files()[i].name;
  }
}

TEST_F(ActTwoPictures, AreWholePcxPicturesOf320By200) {
  for (const KdFile& f : files()) {
    const std::vector<uint8_t>& b = f.bytes;
    ASSERT_GT(b.size(), 128u + 769u) << f.name;
    EXPECT_EQ(b[0], 10) << f.name;  // ZSoft, version 5, run-length, 8 bits, one plane
    EXPECT_EQ(b[1], 5) << f.name;
    EXPECT_EQ(b[2], 1) << f.name;
    EXPECT_EQ(b[3], 8) << f.name;
    EXPECT_EQ(b[65], 1) << f.name;
    EXPECT_EQ(word(b, 8) - word(b, 4) + 1, 320) << f.name;
    EXPECT_EQ(word(b, 10) - word(b, 6) + 1, 200) << f.name;
    EXPECT_EQ(word(b, 66), 320) << f.name;  // bytes per line: one continuous stream
    EXPECT_EQ(b[b.size() - 769], 0x0C) << f.name;
    // The pixel data holds exactly the picture: encoding what it decodes to gives the file back.
    const Decoded d = decode(f);
    EXPECT_TRUE(encodePcx(d.pixels.data(), 320, 200, d.palette.data()) == b) << f.name;
  }
}

TEST_F(ActTwoPictures, LeaveColour255ToTheModeAndAreDesigned) {
  std::vector<std::vector<uint8_t>> palettes;
  for (const KdFile& f : files()) {
    const Decoded d = decode(f);
    int count[256] = {};
    for (uint8_t p : d.pixels) ++count[p];
    // Shown while 0..254 are black and 255 keeps the mode's colour, then faded in.
    EXPECT_EQ(count[255], 0) << f.name;
    const int distinct = int(std::count_if(count, count + 256, [](int n) { return n > 0; }));
    EXPECT_GE(distinct, 120) << f.name;
    EXPECT_LT(*std::max_element(count, count + 256), 64000 / 8) << f.name;  // no flat backdrop
    palettes.push_back(d.palette);
  }
  ASSERT_EQ(palettes.size(), 2u);
  EXPECT_NE(palettes[0], palettes[1]);  // each has its own
}

}  // namespace
