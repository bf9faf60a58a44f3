// The recorder: frame CRCs, the frame log's determinism, snapshots and the WAV file.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/pc_audio.h"
#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_record.h"
#include "platform/pc_test.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string temp_dir() {
  char name[] = "/tmp/kiv_record_XXXXXX";
  return mkdtemp(name);
}

uint32_t whole_crc(const uint8_t* display, const uint8_t* dac) {
  uLong crc = crc32(0, display, PC_SCREEN_BYTES);
  return uint32_t(crc32(crc, dac, PC_DAC_BYTES));
}

TEST(Record, CrcMatchesOnePassOverPixelsAndDac) {
  static uint8_t display[PC_SCREEN_BYTES];
  uint8_t dac[PC_DAC_BYTES] = {};
  // Each change lands in a different stripe of the cache, or in the DAC, or nowhere.
  struct { int pixel; int dac_byte; uint8_t value; } changes[] = {
      {0, -1, 1}, {639, -1, 2}, {640, -1, 3}, {63999, -1, 4}, {-1, 0, 5}, {-1, 767, 63},
      {-1, -1, 0}, {31999, 100, 9}, {0, -1, 0}};
  for (auto c : changes) {
    if (c.pixel >= 0) display[c.pixel] = c.value;
    if (c.dac_byte >= 0) dac[c.dac_byte] = c.value;
    EXPECT_EQ(pc_frame_crc(display, dac), whole_crc(display, dac)) << c.pixel << " " << c.dac_byte;
  }
}

TEST(Record, WidensSixBitComponents) {
  static uint8_t display[PC_SCREEN_BYTES];
  static uint8_t rgb[PC_SCREEN_BYTES * 3];
  uint8_t dac[PC_DAC_BYTES] = {63, 32, 1};
  display[5] = 0;
  pc_frame_rgb(display, dac, rgb);
  EXPECT_EQ(rgb[15], 255);
  EXPECT_EQ(rgb[16], 130);
  EXPECT_EQ(rgb[17], 4);
}

// A short headless run that changes the screen and palette and makes some sound.
std::string recorded_run(const std::string& dir) {
  setenv("KIV_RECORD", dir.c_str(), 1);
  setenv("KIV_SNAPSHOTS", "100", 1);
  pc_use_backend(&pc_headless_backend);
  unsetenv("KIV_RECORD");
  unsetenv("KIV_SNAPSHOTS");
  EXPECT_TRUE(pc_audio_open(22050, 2, 16));
  int16_t sound[2 * 441] = {};
  for (int i = 0; i < 30; i++) {
    pc_display_memory()[i * 1000] = uint8_t(i + 1);
    const uint8_t grey[3] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    pc_dac_write(i + 1, 1, grey);
    sound[i] = int16_t(i * 100);
    pc_audio_write(sound, 441);
    pc_delay_ms(10);
  }
  pc_record_close();
  return slurp(dir + "/frames.log");
}

TEST(Record, SameRunGivesSameFrameLog) {
  const std::string a = temp_dir(), b = temp_dir();
  const std::string log = recorded_run(a);
  EXPECT_EQ(log, recorded_run(b));
  // 300 ms: frames 1..21, one line each, "<µs> <8 hex digits>".
  std::istringstream lines(log);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    n++;
    unsigned long long t;
    char hex[9];
    ASSERT_EQ(std::sscanf(line.c_str(), "%llu %8[0-9a-f]", &t, hex), 2) << line;
    EXPECT_EQ(t, pc_frame_start(n));
    EXPECT_EQ(std::string(hex).size(), 8u);
  }
  EXPECT_EQ(n, 21);
  pc_test_reset();
}

TEST(Record, SnapshotAndWavAreWritten) {
  const std::string dir = temp_dir();
  recorded_run(dir);
  // The WAV header holds the sizes of what was written: 30 x 441 frames of 4 bytes.
  const std::string wav = slurp(dir + "/audio.wav");
  ASSERT_EQ(wav.size(), 44u + 30 * 441 * 4);
  auto le32 = [&](int at) { return uint32_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8 |
                                             uint8_t(wav[at + 2]) << 16 | uint32_t(uint8_t(wav[at + 3])) << 24); };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(4), wav.size() - 8);
  EXPECT_EQ(le32(24), 22050u);
  EXPECT_EQ(le32(40), 30u * 441 * 4);
  // The snapshot is the first frame at or after 100 ms (frame 8 at 114.1 ms), 320x200 RGB.
  FILE* f = std::fopen((dir + "/snap_100.png").c_str(), "rb");
  ASSERT_TRUE(f);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  EXPECT_EQ(png_get_image_width(png, info), 320u);
  EXPECT_EQ(png_get_image_height(png, info), 200u);
  png_bytepp rows = png_get_rows(png, info);
  // Pixel (160, 12) was set to colour 5 at 40 ms, whose grey level 4 widens to 16.
  EXPECT_EQ(rows[12][160 * 3], 16);
  EXPECT_EQ(rows[0][0], 0);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  pc_test_reset();
}

}  // namespace
