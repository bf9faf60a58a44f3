// Act two's start-up data: the files DEMO.FB2 holds, in the form the act's readers, palettes
// and effects need.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "engine/engine.h"
#include "engine/object.h"
#include "files/archive.h"
#include "files/igl1lib.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "tests/kivdata/data_suite.h"
#include "tools/kivdata/kd_a2boot.h"
#include "tools/kivdata/kd_a2palettes.h"
#include "tools/kivdata/kd_data.h"
#include "video/font.h"
#include "video/pcx.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

const char* const members[] = {
    "sprites.dat", "sprites.tab", "font2.dat",   "font2.tab",  "mpointer.pal", "mpointer.dat",
    "mpointer.tab", "space.pal",  "texture.pal", "myphong.dat", "myphong.pal", "expl.raw",
    "metal.pcx",   "green.pcx",   "blue.pcx",    "landtex.pcx", "clouds.pcx",  "mcd.pcx",
    "kiv2.pcx",    "epilogue.pcx", "STARS.BIN"};

// A fault report ends the process with status 0, which would pass for success: under these
// tests it ends the process with a failing status instead.
class ActTwoData : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sys_set_error_trap(failingTrap);
    for (KdFile& f : kdActTwoFiles()) {
      order().push_back(f.name);
      files()[f.name] = std::move(f.bytes);
    }
  }
  static std::vector<std::string>& order() {
    static std::vector<std::string> v;
    return v;
  }
  static std::map<std::string, Bytes>& files() {
    static std::map<std::string, Bytes> m;
    return m;
  }
  static const Bytes& file(const std::string& name) {
    EXPECT_TRUE(files().count(name)) << name;
    return files()[name];
  }
  static int brightness(const uint8_t* palette, int i) {
    return palette[3 * i] * 3 + palette[3 * i + 1] * 6 + palette[3 * i + 2];
  }
  // A texture decoded as the act decodes it: 65536 texels, the file's palette aside.
  static Bytes texels(const std::string& name, Bytes* palette = nullptr) {
    const Bytes& f = file(name);
    Bytes px(65536), pal(768);
    EXPECT_TRUE(decodePcx(f.data(), uint32_t(f.size()), px.data(), pal.data(), 65536)) << name;
    if (palette) *palette = pal;
    return px;
  }
  static uint32_t le32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  }
};

TEST_F(ActTwoData, MembersAreTheStartUpListUnderPlain83Names) {
  // The start-up list comes first; the scenes' own files follow it.
  ASSERT_GE(order().size(), sizeof members / sizeof *members);
  for (size_t i = 0; i < order().size(); ++i) {
    if (i < sizeof members / sizeof *members) {
      EXPECT_EQ(order()[i], members[i]);
    }
    EXPECT_EQ(archive_igl1_name_problem(order()[i]), "") << order()[i];
  }
}

TEST_F(ActTwoData, TheSameBytesOnEveryRun) {
  const std::vector<KdFile> again = kdActTwoFiles();
  ASSERT_EQ(again.size(), files().size());
  for (const KdFile& f : again) EXPECT_TRUE(f.bytes == file(f.name)) << f.name;
}

TEST_F(ActTwoData, ScenePalettesLightFacesBrightestAtSixteen) {
  // The older engine's light: 16 for a face turned to the viewer, 86 edge-on, up to 112 at the
  // silhouette; the light-mapped textures land in 16..111 as texel * 8 + level.
  for (const char* name : {"space.pal", "mpointer.pal"}) {
    const Bytes& pal = file(name);
    ASSERT_EQ(pal.size(), 768u) << name;
    for (uint8_t v : pal) ASSERT_LE(v, 63) << name;
    const uint8_t* p = pal.data();
    for (int i = 17; i <= 113; ++i) EXPECT_LE(brightness(p, i), brightness(p, i - 1)) << name << " " << i;
    EXPECT_GE(brightness(p, 16), 580) << name;
    EXPECT_LT(brightness(p, 86), brightness(p, 16) / 2) << name;
    EXPECT_GT(brightness(p, 86), brightness(p, 113)) << name;
    EXPECT_LT(brightness(p, 113), 80) << name;
    for (int t = KD_A2_LAND_FIRST; t <= KD_A2_LAND_LAST; ++t)
      EXPECT_GT(brightness(p, 8 * t), brightness(p, 8 * t + 7)) << name << " texel " << t;
  }
}

TEST_F(ActTwoData, ScenePalettesKeepTheActsFixedColours) {
  for (const char* name : {"space.pal", "mpointer.pal"}) {
    const uint8_t* p = file(name).data();
    EXPECT_EQ(brightness(p, 0), 0) << name;
    EXPECT_GE(brightness(p, KD_A2_INK), 580) << name;
    EXPECT_LE(brightness(p, KD_A2_SHADOW), 60) << name;
    // Stars (128 + rand % 64), sparks (140, 191) and dots (128) show on black.
    for (int i = 128; i <= 191; ++i) EXPECT_GE(brightness(p, i), 300) << name << " " << i;
    // The laser stands out on black and on the pale background colour 254.
    EXPECT_GE(brightness(p, KD_A2_LASER), 300) << name;
    EXPECT_EQ(p[3 * KD_A2_LASER], 63) << name;
    // Texture ranges run dark to bright, each in its own hue.
    struct Range {
      KdRange range;
      int hue;  // 0 red, 1 green, 2 blue leads; -1 none
    } ranges[] = {{KD_A2_METAL, -1}, {KD_A2_GREEN, 1}, {KD_A2_BLUE, 2}, {KD_A2_CLOUD, -1}, {KD_A2_FIRE, 0}};
    for (const Range& r : ranges) {
      const int first = r.range.first, last = r.range.first + r.range.count - 1;
      EXPECT_LE(last, 253);
      for (int i = first + 1; i <= last; ++i) EXPECT_GE(brightness(p, i), brightness(p, i - 1)) << name << " " << i;
      EXPECT_GT(brightness(p, last), brightness(p, first) + 250) << name << " " << first;
      if (r.hue < 0) continue;
      const int mid = (first + last) / 2;
      for (int k = 0; k < 3; ++k) {
        if (k == r.hue) continue;
        EXPECT_GT(p[3 * mid + r.hue], p[3 * mid + k]) << name << " " << mid;
      }
    }
  }
}

TEST_F(ActTwoData, SparePalettesAreWholeAndNotEmpty) {
  for (const char* name : {"texture.pal", "myphong.pal"}) {
    const Bytes& p = file(name);
    ASSERT_EQ(p.size(), 768u) << name;
    std::set<int> colours;
    for (int i = 0; i < 256; ++i) {
      ASSERT_LE(std::max({p[3 * i], p[3 * i + 1], p[3 * i + 2]}), 63) << name;
      colours.insert(p[3 * i] << 12 | p[3 * i + 1] << 6 | p[3 * i + 2]);
    }
    EXPECT_GE(colours.size(), 64u) << name;
  }
}

TEST_F(ActTwoData, LightMapIsBrightestWhereAFaceLooksAtTheLight) {
  const Bytes& m = file("myphong.dat");
  ASSERT_EQ(m.size(), 65536u);
  for (uint8_t v : m) ASSERT_LE(v, 7);
  EXPECT_EQ(m[128 * 256 + 128], 0);
  EXPECT_EQ(m[0], 7);
  EXPECT_EQ(m[65535], 7);
  for (int p = 129; p < 256; ++p) EXPECT_GE(m[128 * 256 + p], m[128 * 256 + p - 1]) << p;
  for (int q = 129; q < 256; ++q) EXPECT_GE(m[q * 256 + 128], m[(q - 1) * 256 + 128]) << q;
  int lit = 0;
  for (uint8_t v : m) lit += v <= 3;
  EXPECT_GT(lit, 65536 / 5);  // a broad spot, not a pin-point
}

TEST_F(ActTwoData, ExplosionPictureIsFireFromTheSpacePalette) {
  const Bytes& e = file("expl.raw");
  ASSERT_EQ(e.size(), 64000u);
  std::set<int> used;
  for (uint8_t v : e) {
    ASSERT_GE(v, KD_A2_FIRE.first);
    ASSERT_LT(v, KD_A2_FIRE.first + KD_A2_FIRE.count);
    used.insert(v);
  }
  EXPECT_GE(used.size(), 12u);
  auto mean = [&](int x0, int y0) {
    int sum = 0;
    for (int y = y0; y < y0 + 20; ++y)
      for (int x = x0; x < x0 + 20; ++x) sum += e[y * 320 + x];
    return sum / 400;
  };
  EXPECT_GT(mean(150, 90), mean(0, 0));  // hotter at the centre than in a corner
}

TEST_F(ActTwoData, TexturesAre256SquarePcxFilesInTheirRanges) {
  struct Case {
    const char* name;
    int low, high;      // every texel in low..high, or 0
    int distinct;       // at least this many texel values
    bool spacePalette;  // the file's palette is the space palette
  } cases[] = {
      {"metal.pcx", KD_A2_METAL.first, KD_A2_METAL.first + KD_A2_METAL.count - 1, 8, true},
      {"green.pcx", KD_A2_GREEN.first, KD_A2_GREEN.first + KD_A2_GREEN.count - 1, 8, true},
      {"blue.pcx", KD_A2_BLUE.first, KD_A2_BLUE.first + KD_A2_BLUE.count - 1, 8, true},
      {"landtex.pcx", KD_A2_LAND_FIRST, KD_A2_LAND_LAST, 10, false},
      {"clouds.pcx", KD_A2_CLOUD.first, KD_A2_CLOUD.first + KD_A2_CLOUD.count - 1, 6, true},
      {"mcd.pcx", 0, 31, 6, false},
  };
  const Bytes& space = file("space.pal");
  for (const Case& c : cases) {
    const Bytes& f = file(c.name);
    ASSERT_GE(f.size(), 128u + 769u) << c.name;
    EXPECT_EQ(f[0], 10) << c.name;
    EXPECT_EQ(f[3], 8) << c.name;
    EXPECT_EQ(f[65], 1) << c.name;
    EXPECT_EQ(le32(f, 8) & 0xFFFF, 255u) << c.name;           // x max
    EXPECT_EQ(le32(f, 10) & 0xFFFF, 255u) << c.name;          // y max
    EXPECT_EQ(f[66] | f[67] << 8, 256) << c.name;              // bytes per line
    Bytes palette;
    const Bytes t = texels(c.name, &palette);
    std::set<int> used;
    int clear = 0;
    for (uint8_t v : t) {
      used.insert(v);
      if (std::string(c.name) == "clouds.pcx" && v == 0) {
        ++clear;
        continue;
      }
      ASSERT_TRUE(v >= c.low && v <= c.high) << c.name << " texel " << int(v);
    }
    EXPECT_GE(int(used.size()), c.distinct) << c.name;
    if (c.spacePalette) {
      for (int i = 0; i < 768; ++i) ASSERT_EQ(palette[i], space[i]) << c.name << " palette byte " << i;
    }
    if (std::string(c.name) == "clouds.pcx") {
      // Sky shows through between the clouds: a good share of texels are the transparent 0.
      EXPECT_GT(clear, 65536 / 5);
      EXPECT_LT(clear, 65536 * 4 / 5);
    }
  }
}

TEST_F(ActTwoData, PlanetTextureShowsSeaLandAndIce) {
  const Bytes t = texels("mcd.pcx");
  std::map<int, int> ramps;
  for (uint8_t v : t) ++ramps[v];
  EXPECT_GT(ramps[30], 65536 / 4);   // sea
  EXPECT_GT(ramps[29] + ramps[27], 65536 / 20);  // plains and forests
  EXPECT_GT(ramps[23] + ramps[22], 65536 / 50);  // snow and ice
  // The ice caps run along the poles: the top and bottom rows are ice or snow.
  for (int x = 0; x < 256; ++x) {
    EXPECT_TRUE(t[x] == 22 || t[x] == 23) << x;
    EXPECT_TRUE(t[255 * 256 + x] == 22 || t[255 * 256 + x] == 23) << x;
  }
}

TEST_F(ActTwoData, PicturesAreFullScreenPcxFiles) {
  for (const char* name : {"kiv2.pcx", "epilogue.pcx"}) {
    const Bytes& f = file(name);
    ASSERT_GE(f.size(), 128u + 769u) << name;
    EXPECT_EQ(le32(f, 8) & 0xFFFF, 319u) << name;
    EXPECT_EQ(le32(f, 10) & 0xFFFF, 199u) << name;
    EXPECT_EQ(f[66] | f[67] << 8, 320) << name;
    Bytes px(64000), pal(768);
    EXPECT_TRUE(decodePcx(f.data(), uint32_t(f.size()), px.data(), pal.data(), 64000)) << name;
  }
}

// Every glyph of a font block: width, height and pixels.
void expectSmallFont(const Bytes& font, uint8_t ink, uint8_t shade, const char* name) {
  ASSERT_TRUE(fontCheck(font.data(), uint32_t(font.size()))) << name;
  // Lines are typed 6 rows apart and glyphs 6 pixels apart: glyph and shadow fit in 5 x 6.
  EXPECT_EQ(fontLineHeight(font.data()), 6) << name;
  for (int c = 0; c < 256; ++c) {
    const uint32_t at = uint32_t(font[4 * c]) | uint32_t(font[4 * c + 1]) << 8 |
                        uint32_t(font[4 * c + 2]) << 16 | uint32_t(font[4 * c + 3]) << 24;
    const bool letter = std::isalnum(c) != 0;
    if (at == FONT_BLANK_OFFSET) {
      EXPECT_FALSE(letter) << name << ": no glyph for '" << char(c) << "'";
      continue;
    }
    const int w = font[at], h = font[at + 1];
    EXPECT_LE(w, 5) << name << " code " << c;
    EXPECT_LE(h, 6) << name << " code " << c;
    int inked = 0;
    for (int i = 0; i < w * h; ++i) {
      const uint8_t v = font[at + 2 + i];
      EXPECT_TRUE(v == ink || v == shade || v == 255) << name << " code " << c;
      inked += v == ink;
    }
    EXPECT_GT(inked, 0) << name << " code " << c;
  }
  EXPECT_EQ(textWidth("A", font.data()), 6) << name;
}

TEST_F(ActTwoData, EngineFontIsTheSmallFontInTheSceneTextColours) {
  expectSmallFont(file("font2.dat"), KD_A2_INK, KD_A2_SHADOW, "font2.dat");
  EXPECT_EQ(file("font2.tab"), (Bytes{0, 0, 0, 0}));
}

TEST_F(ActTwoData, SpriteAndPointerRecordsLieInsideTheirPixels) {
  for (auto [dat, tab, least] : {std::tuple{"sprites.dat", "sprites.tab", 1u},
                                 std::tuple{"mpointer.dat", "mpointer.tab", 2u}}) {
    const Bytes& d = file(dat);
    const Bytes& t = file(tab);
    ASSERT_EQ(t.size() % 6, 0u) << tab;
    ASSERT_GE(t.size() / 6, least) << tab;
    for (size_t r = 0; r < t.size(); r += 6) {
      const uint32_t offset = le32(t, r), w = t[r + 4], h = t[r + 5];
      EXPECT_GT(w * h, 0u) << tab;
      EXPECT_LE(uint64_t(offset) + w * h, d.size()) << tab << " record " << r / 6;
    }
  }
}

TEST_F(ActTwoData, StarObjectTiesEveryVertexIntoATriangle) {
  const Bytes& b = file("STARS.BIN");
  const uint32_t faces = le32(b, 0), vertices = le32(b, 4);
  EXPECT_EQ(vertices, uint32_t(KD_A2_STAR_VERTICES));
  EXPECT_LE(vertices, 2000u);  // the star colour table's size
  ASSERT_EQ(b.size(), 8 + 20 * size_t(vertices) + 24 * size_t(faces));
  std::vector<bool> used(vertices);
  for (size_t f = 0, at = 8 + 20 * size_t(vertices); f < faces; ++f, at += 24) {
    ASSERT_EQ(le32(b, at), 3u);
    for (int k = 1; k <= 3; ++k) {
      const uint32_t i = le32(b, at + 4 * k);
      ASSERT_LT(i, vertices);
      used[i] = true;
    }
  }
  EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }));
}

// The act's start-up reads, through the older file library from an archive of the generated
// files: the engine's file list with its tables bound, the star object and every texture.
// Runs in a child that ends with status 42 only when every step has passed; a fault report
// or a failed check ends it otherwise.
TEST_F(ActTwoData, TheActsStartUpReadsEveryFileFromTheArchive) {
  const fs::path dir = fs::path(testing::TempDir()) / ("kiv_act2data_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  std::vector<ArchiveMember> m;
  for (const std::string& name : order()) m.push_back({name, file(name)});
  std::string error;
  ASSERT_TRUE(archive_write_igl1((dir / "DEMO.FB2").string(), m, &error)) << error;
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  EXPECT_EXIT(
      {
        auto check = [](bool ok, const char* what) {
          if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            std::_Exit(1);
          }
        };
        init_mem();
        igl1::init_filelib();
        startEngineTables();
        startEngineResources(igl1::load_all_data, igl1::free_all_data);
        check(engineFontCount == 1 && engineFont != nullptr, "one engine font");
        check(enginePointerCount >= 2 && engineSpriteCount >= 1, "pointer and sprite sets");
        check(phongTable != nullptr && phongTable[128 * 256 + 128] == 0, "light map");
        Object* stars = objectLoadBinary("STARS.BIN", 0, igl1_file_ops);
        check(stars->vertexCount == uint32_t(KD_A2_STAR_VERTICES), "star vertices");
        freeObject(stars);
        static uint8_t texture[65536];
        for (const char* name : {"metal.pcx", "green.pcx", "blue.pcx", "landtex.pcx", "clouds.pcx", "mcd.pcx"})
          readPcx(name, texture, texture, 65536, igl1_file_ops);
        static uint8_t explosion[64000];
        const int h = igl1::file_open("expl.raw");
        check(igl1::file_read(h, explosion, 64000) == 64000, "64000 bytes of expl.raw");
        igl1::file_close(h);
        stopEngineResources();
        std::fflush(stdout);
        std::_Exit(42);
      },
      testing::ExitedWithCode(42), "");
  fs::current_path(previous);
  fs::remove_all(dir);
}

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST_F(ActTwoData, ShowDirectoryHoldsDemoArchiveAndAnEmptyDataFolder) {
  const std::string path = std::string(KIV_SHOW_DIR) + "/DEMO.FB2";
  ArchiveContents contents;
  std::string error;
  if (!archive_read(path, &contents, &error)) GTEST_SKIP() << "no archive built: " << error;
  EXPECT_EQ(contents.format, "IGL1");
  ASSERT_EQ(contents.members.size(), files().size());
  for (const ArchiveMember& am : contents.members) EXPECT_TRUE(am.data == file(am.name)) << am.name;
  EXPECT_TRUE(fs::is_directory(std::string(KIV_SHOW_DIR) + "/data"));
  // The archive tool lists the same members.
  const std::string kivpack = std::string(KIV_SHOW_DIR) + "/../tools/kivpack/kivpack";
  if (!fs::exists(kivpack)) GTEST_SKIP() << "no " << kivpack;
  const std::string listing = run(kivpack + " list " + path);
  EXPECT_NE(listing.find("IGL1"), std::string::npos) << listing;
  for (const char* name : members) EXPECT_NE(listing.find("  " + std::string(name) + "\n"), std::string::npos) << name;
}

TEST_F(ActTwoData, ImageMagickReadsEveryPcx) {
  if (std::system("command -v identify > /dev/null 2>&1") != 0) GTEST_SKIP() << "no identify";
  const fs::path dir = fs::path(testing::TempDir()) / ("kiv_act2pcx_" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const std::string& name : order()) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".pcx") continue;
    const fs::path p = dir / name;
    const Bytes& b = file(name);
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    const std::string size = run("identify -format '%w %h' '" + p.string() + "' 2>&1");
    // The size the file's header gives: the readers' own checks are the other tests'.
    const std::string header = std::to_string((le32(b, 8) & 0xFFFF) + 1) + " " + std::to_string((le32(b, 10) & 0xFFFF) + 1);
    EXPECT_EQ(size, header) << name;
  }
  fs::remove_all(dir);
}

}  // namespace
