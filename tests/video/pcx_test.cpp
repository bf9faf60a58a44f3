// PCX pictures: the decoder's runs, literals and limits, the palette, the reader over the file
// operations, and files written by the encoder, read back by us and by ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "tests/scratch.h"
#include "video/pcx.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t GUARD = 0xEE;  // stands in the buffers where nothing may be written

// A file of a blank header, `data` as the pixel codes, the marker and `palette` (768 bytes).
Bytes pcxFile(const Bytes& data, const Bytes& palette = Bytes(768, 0x80)) {
  Bytes file(128, 0);
  file.insert(file.end(), data.begin(), data.end());
  file.push_back(0x0C);
  file.insert(file.end(), palette.begin(), palette.end());
  return file;
}

// Decodes `file` into `count` pixels of a buffer that has guard bytes after them.
Bytes decodeGuarded(const Bytes& file, uint32_t count, Bytes* palette = nullptr) {
  Bytes out(count + 64, GUARD), pal(768, GUARD);
  EXPECT_TRUE(decodePcx(file.data(), uint32_t(file.size()), out.data(), pal.data(), count));
  for (size_t i = count; i < out.size(); i++) EXPECT_EQ(out[i], GUARD) << "written past the count at " << i;
  if (palette) *palette = pal;
  out.resize(count);
  return out;
}

// A picture with long runs, short runs, values of 192 and more, and changes at every pixel.
Bytes pattern(int width, int height) {
  Bytes p(size_t(width) * size_t(height));
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      uint8_t v;
      if (y % 4 == 0) v = uint8_t(y);                       // a whole line of one value
      else if (y % 4 == 1) v = uint8_t(x / 7 * 37 + y);     // runs of 7
      else if (y % 4 == 2) v = uint8_t(x * 31 + y * 17);   // no two neighbours alike
      else v = uint8_t(192 + (x / 100) % 64);               // runs of 100, all >= 192
      p[size_t(y) * size_t(width) + size_t(x)] = v;
    }
  return p;
}

Bytes rampPalette() {
  Bytes p(768);
  for (int i = 0; i < 768; i++) p[i] = uint8_t((i * 7 + i / 3) % 64);
  return p;
}

TEST(Pcx, CodesDecodeToPixels) {
  struct Case {
    const char* what;
    Bytes data;
    uint32_t count;
    Bytes pixels;
  } cases[] = {
      {"a run", {0xC5, 0x07}, 5, {7, 7, 7, 7, 7}},
      {"literals below 192", {1, 2, 3, 0xBF}, 4, {1, 2, 3, 191}},
      {"a run of 0 writes nothing", {0xC0, 0x55, 9, 0xC0, 0x01}, 1, {9}},
      {"values of 192 and more as runs", {0xC1, 0xC8, 0xC2, 0xFF}, 3, {200, 255, 255}},
      {"runs and literals mixed", {0xC3, 0, 5, 0xC2, 6}, 6, {0, 0, 0, 5, 6, 6}},
      {"a run crossing the count is cut", {1, 0xC4, 2, 9}, 3, {1, 2, 2}},
      {"a run of 63 cut at 10", {0xFF, 4}, 10, Bytes(10, 4)},
      {"data running out leaves zeros", {1, 2}, 5, {1, 2, 0, 0, 0}},
      {"a run whose value would be the marker", {3, 0xC4}, 4, {3, 0, 0, 0}},
      {"no pixel data at all", {}, 3, {0, 0, 0}},
      {"no pixels asked for", {0xC5, 7}, 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeGuarded(pcxFile(c.data), c.count), c.pixels) << c.what;
}

TEST(Pcx, PixelsTheFileCannotFillAreZeroWhateverTheBufferHeld) {
  Bytes out(8, 0x77), pal(768);
  const Bytes file = pcxFile({0xC2, 5});
  ASSERT_TRUE(decodePcx(file.data(), uint32_t(file.size()), out.data(), pal.data(), 8));
  EXPECT_EQ(out, (Bytes{5, 5, 0, 0, 0, 0, 0, 0}));
}

TEST(Pcx, PaletteBytesLoseTheirLowTwoBits) {
  Bytes palette(768, 0);
  const uint8_t values[][2] = {{255, 63}, {3, 0}, {4, 1}, {252, 63}, {128, 32}, {0, 0}, {131, 32}};
  for (size_t i = 0; i < sizeof values / sizeof values[0]; i++) palette[i] = values[i][0];
  palette[767] = 255;
  Bytes pal;
  decodeGuarded(pcxFile({1}, palette), 1, &pal);
  for (size_t i = 0; i < sizeof values / sizeof values[0]; i++) EXPECT_EQ(pal[i], values[i][1]) << i;
  EXPECT_EQ(pal[767], 63);
}

TEST(Pcx, PaletteInThePixelBufferLeavesThePixelsIntact) {
  const Bytes picture = pattern(320, 200);
  const Bytes file = encodePcx(picture.data(), 320, 200, rampPalette().data());
  Bytes buffer(64000, GUARD);
  ASSERT_TRUE(decodePcx(file.data(), uint32_t(file.size()), buffer.data(), buffer.data(), 64000));
  EXPECT_EQ(buffer, picture);
}

TEST(Pcx, ShortFilesAreRefusedWithNothingWritten) {
  for (uint32_t length : {0u, 1u, 128u, 768u, 896u}) {
    Bytes file(length, 0xC5), out(16, GUARD), pal(768, GUARD);
    EXPECT_FALSE(decodePcx(file.data(), length, out.data(), pal.data(), 16)) << length;
    EXPECT_EQ(out, Bytes(16, GUARD)) << length;
    EXPECT_EQ(pal, Bytes(768, GUARD)) << length;
  }
  // 897 bytes: a header, the marker and the palette, and no pixels.
  EXPECT_EQ(decodeGuarded(pcxFile({}), 4), Bytes(4, 0));
}

TEST(Pcx, SmallPictureAskedForATexturesCountStopsAtTheMarker) {
  const Bytes picture = pattern(320, 200);
  Bytes palette(768, 0xFF);  // a decoder reading on would take these as runs of 63
  for (int i = 0; i < 768; i++) palette[i] = uint8_t(63 - i % 64);
  const Bytes file = encodePcx(picture.data(), 320, 200, palette.data());
  const Bytes out = decodeGuarded(file, 65536);
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), out.begin()));
  EXPECT_EQ(Bytes(out.begin() + 64000, out.end()), Bytes(1536, 0));
}

// Walks the codes of an encoded picture and checks that every run is at most 63 long, that
// no literal is 192 or more, and that lines end between codes.
void expectRunsWithinLines(const Bytes& file, int width, int height) {
  size_t k = 128, j = 0;
  const size_t end = file.size() - 769;
  while (k < end) {
    size_t n = 1;
    if (file[k] >= 0xC0) {
      n = file[k] - 0xC0;
      EXPECT_GE(n, 1u) << "empty run at " << k;
      k += 2;
    } else {
      k += 1;
    }
    const size_t line = j / size_t(width);
    j += n;
    EXPECT_TRUE(j / size_t(width) == line || j % size_t(width) == 0) << "a run crosses line " << line;
  }
  EXPECT_EQ(k, end);
  EXPECT_EQ(j, size_t(width) * size_t(height));
  EXPECT_EQ(file[end], 0x0C);
}

uint16_t word(const Bytes& file, size_t at) { return uint16_t(file[at] | file[at + 1] << 8); }

TEST(Pcx, EncodedPicturesDecodeToThemselves) {
  struct { int width, height; } sizes[] = {{320, 200}, {256, 256}, {1, 1}, {63, 2}, {64, 3}};
  const Bytes palette = rampPalette();
  for (auto s : sizes) {
    const Bytes picture = pattern(s.width, s.height);
    const Bytes file = encodePcx(picture.data(), s.width, s.height, palette.data());
    ASSERT_GE(file.size(), 897u);
    EXPECT_EQ(file[0], 10);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[2], 1);
    EXPECT_EQ(file[3], 8);
    EXPECT_EQ(word(file, 4), 0);
    EXPECT_EQ(word(file, 6), 0);
    EXPECT_EQ(word(file, 8), s.width - 1);
    EXPECT_EQ(word(file, 10), s.height - 1);
    EXPECT_EQ(file[65], 1);
    EXPECT_EQ(word(file, 66), s.width);
    EXPECT_EQ(word(file, 68), 1);
    expectRunsWithinLines(file, s.width, s.height);
    Bytes pal;
    EXPECT_EQ(decodeGuarded(file, uint32_t(picture.size()), &pal), picture) << s.width << "x" << s.height;
    EXPECT_EQ(pal, palette);
    for (int i = 0; i < 768; i++)  // widened so that 63 is full: 255
      ASSERT_EQ(file[file.size() - 768 + size_t(i)], palette[i] << 2 | palette[i] >> 4) << i;
  }
  const Bytes line = {0, 0, 200, 7};
  const Bytes small = encodePcx(line.data(), 4, 1, palette.data());
  EXPECT_EQ(Bytes(small.begin() + 128, small.end() - 769), (Bytes{0xC2, 0, 0xC1, 200, 7}));
  EXPECT_TRUE(encodePcx(line.data(), 0, 1, palette.data()).empty());
}

// The file operations over one file held in memory, counting opens and closes.
struct MemoryFile {
  Bytes data;
  size_t position = 0;
  size_t gives = SIZE_MAX;  // a damaged member gives fewer bytes than its length
  int opens = 0, closes = 0;
};
MemoryFile memoryFile;
int memOpen(const char*) {
  memoryFile.opens++;
  memoryFile.position = 0;
  return 5;
}
int memRead(int, void* destination, int count) {
  const size_t n = std::min({size_t(count), memoryFile.data.size() - memoryFile.position, memoryFile.gives});
  std::memcpy(destination, memoryFile.data.data() + memoryFile.position, n);
  memoryFile.position += n;
  return int(n);
}
int memSeek(int, int32_t, int) { return 0; }
int memLength(int) { return int(memoryFile.data.size()); }
int memClose(int) {
  memoryFile.closes++;
  return 1;
}
const FileOps memoryOps = {
    .open = memOpen, .read = memRead, .seek = memSeek, .filelength = memLength, .close = memClose};

struct TrapEnd {
  int status;
  std::string message;
};
void throwingTrap(int status, const char* message) { throw TrapEnd{status, message ? message : ""}; }

class PcxReader : public testing::Test {
 protected:
  static void SetUpTestSuite() { init_mem(); }
  static void TearDownTestSuite() { reset_mem(); }
  // A report ends in a TrapEnd exception, which fails a test that does not expect one.
  void SetUp() override {
    memoryFile = MemoryFile{};
    sys_set_error_trap(throwingTrap);
  }
  void TearDown() override { sys_set_error_trap(nullptr); }
};

TEST_F(PcxReader, ReadsThroughTheFileOperationsAndFreesItsBuffer) {
  const Bytes picture = pattern(256, 256);
  memoryFile.data = encodePcx(picture.data(), 256, 256, rampPalette().data());
  Bytes pixels(65536, GUARD), palette(768, GUARD);
  const int blocks = mem_live_blocks();
  readPcx("green.pcx", pixels.data(), palette.data(), 65536, memoryOps);
  EXPECT_EQ(pixels, picture);
  EXPECT_EQ(palette, rampPalette());
  EXPECT_EQ(memoryFile.opens, 1);
  EXPECT_EQ(memoryFile.closes, 1);
  EXPECT_EQ(mem_live_blocks(), blocks);
}

TEST_F(PcxReader, ShortFileIsAClearError) {
  // Files of 0 and 896 bytes, and one whose 2000 bytes come as only 600.
  for (size_t length : {size_t(0), size_t(896), size_t(2000)}) {
    memoryFile = MemoryFile{};
    memoryFile.data = Bytes(length, 0xC1);
    if (length == 2000) memoryFile.gives = 600;
    Bytes pixels(16, GUARD), palette(768, GUARD);
    const int blocks = mem_live_blocks();
    TrapEnd end{-1, ""};
    try {
      readPcx("kiv2.pcx", pixels.data(), palette.data(), 16, memoryOps);
    } catch (const TrapEnd& e) {
      end = e;
    }
    EXPECT_EQ(end.status, 0) << length;
    EXPECT_EQ(end.message, "readPcx: kiv2.pcx is too short for a PCX picture") << length;
    EXPECT_EQ(pixels, Bytes(16, GUARD));
    EXPECT_EQ(memoryFile.closes, 1) << "the file is closed before the report";
    EXPECT_EQ(mem_live_blocks(), blocks);
  }
}

// Runs `command` and gives what it printed on standard output.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

bool onPath(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// ImageMagick reads our files as the pictures they are: size and the colour of a few pixels.
TEST(PcxImageMagick, ReadsEveryPictureWeWrite) {
  if (!onPath("convert") || !onPath("identify")) GTEST_SKIP() << "ImageMagick is not on PATH";
  const std::filesystem::path dir = kiv_scratch_path("kiv_pcx_");
  std::filesystem::create_directories(dir);
  const Bytes palette = rampPalette();
  struct { int width, height; } sizes[] = {{320, 200}, {256, 256}};
  for (auto s : sizes) {
    const Bytes picture = pattern(s.width, s.height);
    const std::string path = (dir / ("p" + std::to_string(s.width) + ".pcx")).string();
    const Bytes file = encodePcx(picture.data(), s.width, s.height, palette.data());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    EXPECT_EQ(run("identify -format '%w %h' '" + path + "'"),
              std::to_string(s.width) + " " + std::to_string(s.height));
    // "x,y: (r,g,b) ..." for every pixel: the colours the palette gives the picture's indexes.
    std::istringstream text(run("convert '" + path + "' -depth 8 txt:-"));
    std::map<std::pair<int, int>, std::string> colour;
    std::string line;
    while (std::getline(text, line)) {
      int x, y, r, g, b;
      if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b) == 5)
        colour[{x, y}] = std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
    }
    EXPECT_EQ(colour.size(), picture.size());
    const std::pair<int, int> probes[] = {{0, 0}, {5, 1}, {6, 2}, {199, 3}, {s.width - 1, s.height - 1}, {100, 150}};
    for (auto [x, y] : probes) {
      const uint8_t* c = &palette[picture[size_t(y) * size_t(s.width) + size_t(x)] * 3];
      auto widen = [](uint8_t v) { return std::to_string(v << 2 | v >> 4); };
      const std::string seen = colour[std::make_pair(x, y)];
      EXPECT_EQ(seen, widen(c[0]) + "," + widen(c[1]) + "," + widen(c[2])) << x << "," << y;
    }
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
