// The show data generator: every file act one reads, in the form its readers and effects need.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "files/archive.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "tests/kivdata/data_suite.h"
#include "tools/kivdata/kd_data.h"
#include "tools/kivdata/kd_palette.h"
#include "video/bitmap.h"
#include "video/font.h"

namespace {

// A fault report ends the process with status 0, which would pass for success: under these
// tests it ends the process with a failing status instead.
class Generated : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sys_set_error_trap(failingTrap);
    for (KdFile& f : kdActOneFiles()) files()[f.name] = std::move(f.bytes);
  }
  static std::map<std::string, std::vector<uint8_t>>& files() {
    static std::map<std::string, std::vector<uint8_t>> m;
    return m;
  }
  static const std::vector<uint8_t>& file(const std::string& name) {
    EXPECT_TRUE(files().count(name)) << name;
    return files()[name];
  }
  static int brightness(const uint8_t* palette, int i) {
    return palette[3 * i] * 3 + palette[3 * i + 1] * 6 + palette[3 * i + 2];
  }
};

const char* const pictures[] = {"KIV1/KIV1.pic", "KIV1/qzlogo.pic", "KIV1/presents.pic", "WTF.PIC",
                                "KNOW.PIC", "KOFFADV.PIC", "POSE1.PIC", "girl.pic", "qzlog2.pic",
                                "4.pic", "42.pic", "43.pic", "KOFFLAB.PIC"};
const char* const palettes[] = {"root/mpointer.pal", "root/space.pal", "root/texture.pal",
                                "root/myphong.pal"};

TEST_F(Generated, TheSameBytesOnEveryRun) {
  const std::vector<KdFile> again = kdActOneFiles();
  ASSERT_EQ(again.size(), files().size());
  for (const KdFile& f : again) EXPECT_TRUE(f.bytes == file(f.name)) << f.name;
}

TEST_F(Generated, PicturesAreRawPicturesThatStartOnBlack) {
  for (const char* name : pictures) {
    const std::vector<uint8_t>& b = file(name);
    ASSERT_EQ(b.size(), PIC_FILE_BYTES) << name;
    for (int i = 0; i < 768; ++i) ASSERT_LE(b[i], 63) << name << " palette byte " << i;
    // The slides and fades begin on a screen of index 0: entry 0 must be black. (The label
    // is shown with the built-in ramp palette instead of its own.)
    if (std::string(name) != "KOFFLAB.PIC") {
      EXPECT_EQ(b[0] + b[1] + b[2], 0) << name;
    }
    // Designed, not blank: a picture uses a good spread of colours.
    bool used[256] = {};
    int distinct = 0;
    for (uint32_t p = 768; p < b.size(); ++p) distinct += !used[b[p]], used[b[p]] = true;
    EXPECT_GE(distinct, 16) << name;
  }
}

TEST_F(Generated, PalettesAreWholeAndTheShadeRampRisesSmoothly) {
  for (const char* name : palettes) {
    const std::vector<uint8_t>& p = file(name);
    ASSERT_EQ(p.size(), 768u) << name;
    for (uint8_t v : p) ASSERT_LE(v, 63) << name;
  }
  // The pipeline lights flat faces into 17..57: each shade at least as bright as the last.
  for (const char* name : {"root/mpointer.pal", "root/space.pal"}) {
    const uint8_t* p = file(name).data();
    for (int i = 18; i <= 57; ++i) EXPECT_GE(brightness(p, i), brightness(p, i - 1)) << name << " " << i;
    EXPECT_GT(brightness(p, 57), brightness(p, 17) + 300) << name;
  }
  // The scene palette's shade ramp is four hues laid end to end over the lit shades 17..57.
  EXPECT_EQ(KD_SCENE_SHADOW.first, 17);
  EXPECT_EQ(KD_SCENE_SHADOW.first + KD_SCENE_SHADOW.count, KD_SCENE_TEAL.first);
  EXPECT_EQ(KD_SCENE_TEAL.first + KD_SCENE_TEAL.count, KD_SCENE_ROSE.first);
  EXPECT_EQ(KD_SCENE_ROSE.first + KD_SCENE_ROSE.count, KD_SCENE_GOLD.first);
  EXPECT_EQ(KD_SCENE_GOLD.first + KD_SCENE_GOLD.count, 58);
  // Light-mapped fillers use 8 shades per colour: each group rises from dark to full.
  for (const char* name : {"root/texture.pal", "root/myphong.pal"}) {
    const uint8_t* p = file(name).data();
    for (int g = 0; g < 32; ++g)
      for (int j = 1; j < 8; ++j) EXPECT_GT(brightness(p, 8 * g + j), brightness(p, 8 * g + j - 1));
  }
}

TEST_F(Generated, EngineFontAndSpriteTablesPassTheirReaders) {
  init_mem();
  const std::vector<uint8_t>& font = file("root/font2.dat");
  ASSERT_TRUE(fontCheck(font.data(), uint32_t(font.size())));
  EXPECT_EQ(fontLineHeight(font.data()), 6);  // the small engine font, as in act two
  for (int c = 0; c < 256; ++c) {
    const uint32_t at = uint32_t(font[4 * c]) | uint32_t(font[4 * c + 1]) << 8 |
                        uint32_t(font[4 * c + 2]) << 16 | uint32_t(font[4 * c + 3]) << 24;
    EXPECT_LE(font[at], 5) << "code " << c;
    EXPECT_LE(font[at + 1], 6) << "code " << c;
    for (int i = 0; i < font[at] * font[at + 1]; ++i) {
      const uint8_t v = font[at + 2 + i];
      EXPECT_TRUE(v == KD_INK || v == KD_SHADE || v == 255) << "code " << c;
    }
  }
  EXPECT_GT(textWidth("Keyframe 12", font.data()), 40);
  for (auto [dat, tab, least] : {std::tuple{"root/sprites.dat", "root/sprites.tab", 1u},
                                 std::tuple{"root/mpointer.dat", "root/mpointer.tab", 2u}}) {
    const std::vector<uint8_t>& d = file(dat);
    const std::vector<uint8_t>& t = file(tab);
    ASSERT_EQ(t.size() % SPRITE_RECORD_BYTES, 0u);
    const uint32_t n = spriteCount(uint32_t(t.size()));
    ASSERT_GE(n, least) << tab;
    std::vector<Sprite> s(n);
    spriteTableBind(t.data(), uint32_t(t.size()), d.data(), uint32_t(d.size()), s.data(), tab);
    for (const Sprite& one : s) EXPECT_GT(one.width * one.height, 0) << tab;
  }
  reset_mem();
}

TEST_F(Generated, HoleTextureAndItsSlideShareOnePalette) {
  const std::vector<uint8_t>& hole = file("hole.raw");
  const std::vector<uint8_t>& wtf = file("WTF.PIC");
  ASSERT_EQ(hole.size(), 768u + 65536u);
  // The texture is shown through the slide's palette, so the texture stays in the tunnel
  // ramp (1..31) and the effect's painted dots (32, 33) stand out from it.
  for (size_t i = 768; i < hole.size(); ++i) ASSERT_TRUE(hole[i] >= 1 && hole[i] <= 31) << i;
  EXPECT_TRUE(std::equal(hole.begin(), hole.begin() + 768, wtf.begin()));
  // The slide covers the hole wherever it is not 0: a window in the middle, a frame around.
  const uint8_t* px = wtf.data() + 768;
  EXPECT_EQ(px[100 * 320 + 160], 0);
  int open = 0;
  for (int i = 0; i < 64000; ++i) open += px[i] == 0;
  EXPECT_GT(open, 15000);
  EXPECT_LT(open, 40000);
  for (int x = 0; x < 320; ++x) EXPECT_NE(px[x], 0) << "top row, column " << x;
}

TEST_F(Generated, TilePicturesAndMemberPicturesSuitTheirEffects) {
  // The logo tiles run on black with the last row cleared.
  const uint8_t* logo = file("qzlog2.pic").data() + 768;
  for (int x = 0; x < 320; ++x) EXPECT_EQ(logo[199 * 320 + x], 0);
  // The member list draws frames and names in 255 with shadows in 0: white on black, and
  // the name bands are dark enough for the text to read.
  for (const char* name : {"4.pic", "42.pic", "43.pic"}) {
    const std::vector<uint8_t>& b = file(name);
    EXPECT_EQ(brightness(b.data(), 255), 630) << name;
    for (int y : {50, 54, 150, 154})
      for (int x = 2; x < 300; x += 7)
        ASSERT_LT(brightness(b.data(), b[768 + y * 320 + x]), 200) << name << " " << x << "," << y;
  }
  // The label is shown with the built-in ramp palette; its own palette is that one.
  uint8_t ramp[768];
  kdRampPalette(ramp);
  EXPECT_TRUE(std::equal(ramp, ramp + 768, file("KOFFLAB.PIC").begin()));
  EXPECT_EQ(ramp[3 * 7] + 0, 51);
  EXPECT_EQ(ramp[3 * 255 + 2] + 0, 59);
  // The picture-tile wipe fills the screen with 255 before the picture: a bright colour.
  EXPECT_GT(brightness(file("girl.pic").data(), 255), 500);
}

TEST_F(Generated, LightMapHoldsLevelsZeroToSevenBrightestAtTheCentre) {
  const std::vector<uint8_t>& m = file("root/myphong.dat");
  ASSERT_EQ(m.size(), 65536u);
  for (uint8_t v : m) ASSERT_LE(v, 7);
  EXPECT_EQ(m[128 * 256 + 128], 7);
  EXPECT_EQ(m[0], 0);
}

// The build packs the data into the show directory's archive; what the act reads from it
// is exactly what the generator made.
TEST_F(Generated, DrinkSheetGivesUpturnedMirrorsABrightSky) {
  // The fillers hold texture coordinates to 1..255, so every mirrored face turned well up
  // (the bottle's shoulders, cap tops, the glass's floor) reads row 1 of the sheet: it must be
  // bright sky, not the label's gold or its dark rules.
  const std::vector<uint8_t>& t = file("KOFF.MAP");
  ASSERT_EQ(t.size(), 65536u);
  uint8_t ramp[768];
  kdRampPalette(ramp);
  for (int u = 1; u < 256; ++u) {
    const uint8_t c = t[256 + u];
    EXPECT_GE(brightness(ramp, c), 380) << "texel " << u << ",1 is colour " << int(c);
  }
}

TEST_F(Generated, ShowArchiveHoldsTheGeneratedFilesPackedWithLzw) {
  const std::string path = std::string(KIV_SHOW_DIR) + "/ROOT.FIB";
  ArchiveContents contents;
  std::string error;
  if (!archive_read(path, &contents, &error)) GTEST_SKIP() << "no archive built: " << error;
  EXPECT_EQ(contents.format, "FIB2");
  EXPECT_EQ(contents.codec, "LZW1");
  ASSERT_EQ(contents.members.size(), files().size());
  for (const ArchiveMember& m : contents.members) EXPECT_TRUE(m.data == file(m.name)) << m.name;
}

}  // namespace
