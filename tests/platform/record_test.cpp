// The recorder: frame CRCs, the frame log's determinism, snapshots and the WAV file; checked
// writes that stop a recording whole, and the signals that close it.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/pc_audio.h"
#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_dos.h"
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

// --- checked writes ---

uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 |
                  uint32_t(uint8_t(b[at + 3])) << 24);
}

// What a recording left: its frame log's lines (each checked whole) and its WAV's data.
struct Left {
  int lines = 0;
  uint64_t last_us = 0;
  uint64_t wav_data = 0;  // the header's data size, checked against the file
  double wav_seconds = 0;
};

Left left_in(const std::string& dir) {
  Left l;
  std::istringstream log(slurp(dir + "/frames.log"));
  std::string line;
  while (std::getline(log, line)) {
    unsigned long long t;
    char hex[9] = {};
    EXPECT_EQ(std::sscanf(line.c_str(), "%llu %8[0-9a-f]", &t, hex), 2) << line;
    EXPECT_EQ(std::string(hex).size(), 8u) << line;
    l.lines++;
    l.last_us = t;
  }
  EXPECT_TRUE(slurp(dir + "/frames.log").empty() || slurp(dir + "/frames.log").back() == '\n');
  const std::string wav = slurp(dir + "/audio.wav");
  if (wav.size() >= 44) {
    l.wav_data = le32(wav, 40);
    EXPECT_EQ(l.wav_data, wav.size() - 44) << "the header counts exactly the samples in the file";
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(l.wav_data % 4, 0u);
    l.wav_seconds = double(l.wav_data) / (22050.0 * 4);
  }
  return l;
}

// `seconds` of headless recording: a changing picture, 20 ms of sound at a time.
void record_for(double seconds, bool sound = true) {
  static int16_t samples[2 * 441];
  const int steps = int(seconds * 50 + 0.5);
  for (int i = 0; i < steps; i++) {
    pc_display_memory()[i % 64000] = uint8_t(i);
    if (sound) pc_audio_write(samples, 441);
    pc_delay_ms(20);
  }
}

void start_recording(const std::string& dir, const char* pipe = nullptr, bool sound = true) {
  setenv("KIV_RECORD", dir.c_str(), 1);
  if (pipe) setenv("KIV_VIDEO_PIPE", pipe, 1);
  pc_use_backend(&pc_headless_backend);
  unsetenv("KIV_RECORD");
  unsetenv("KIV_VIDEO_PIPE");
  if (sound) pc_audio_open(22050, 2, 16);
}

// A disk that fills up: any one file takes `bytes` and no more (EFBIG past that).
void limit_file_size(long long bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = rlim_t(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST(RecordFailure, AFullDiskIsReportedOnceAndEndsTheRunWithItsFilesWhole) {
  struct Case {
    bool sound;
    long long limit;  // bytes any one file may hold
    const char* file;  // the one the message names
  };
  for (const Case c : {Case{true, 20000, "audio.wav"}, Case{false, 3000, "frames.log"}}) {
    const std::string dir = temp_dir();
    const std::string err = dir + ".err";
    EXPECT_EXIT(
        {
          if (!std::freopen(err.c_str(), "w", stderr)) std::abort();
          limit_file_size(c.limit);
          start_recording(dir, nullptr, c.sound);
          record_for(4, c.sound);
          pc_exit(0);
        },
        testing::ExitedWithCode(1), "")
        << c.file;
    EXPECT_EQ(slurp(err), "kiv: cannot write " + dir + "/" + c.file + ": File too large\n");
    const Left l = left_in(dir);
    EXPECT_GT(l.lines, 10) << c.file;
    EXPECT_LE(slurp(dir + "/frames.log").size(), size_t(c.limit));
  }
}

TEST(RecordFailure, AFolderRemovedUnderTheRecordingIsFoundWithinASecond) {
  const std::string dir = temp_dir();
  start_recording(dir, nullptr, false);
  record_for(0.5, false);
  std::remove((dir + "/frames.log").c_str());
  std::remove(dir.c_str());
  testing::internal::CaptureStderr();
  record_for(1.5, false);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "kiv: cannot write " + dir + "/frames.log: No such file or directory\n");
  EXPECT_FALSE(pc_record_close());
  pc_test_reset();
}

TEST(RecordFailure, TheVideoPipeIsCheckedToItsEnd) {
  struct Case {
    const char* command;
    std::string message;  // after "kiv: "
  };
  const Case cases[] = {
      {"cat > /dev/null", ""},
      {"head -c 1000 > /dev/null", "cannot write the video pipe \"head -c 1000 > /dev/null\": Broken pipe"},
      {"cat > /dev/null; exit 3", "the video pipe \"cat > /dev/null; exit 3\" ended with status 3"},
  };
  for (const Case& c : cases) {
    const std::string dir = temp_dir();
    testing::internal::CaptureStderr();
    start_recording(dir, c.command, false);
    record_for(1, false);
    const bool ok = pc_record_close();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.message.empty()) << c.command;
    EXPECT_EQ(err, c.message.empty() ? "" : "kiv: " + c.message + "\n") << c.command;
    pc_test_reset();
  }
}

TEST(Record, TheWavHeaderCountsTheSoundOnDiskEverySecond) {
  const std::string dir = temp_dir();
  start_recording(dir);
  record_for(2.5);
  // Read while the recording runs, as after a kill: the header matches what the file holds.
  const Left l = left_in(dir);
  EXPECT_GE(l.wav_seconds, 2.0);
  EXPECT_GE(l.lines, 130);
  pc_record_close();
  EXPECT_NEAR(left_in(dir).wav_seconds, 2.5, 0.011);
  pc_test_reset();
}

// --- signals ---

TEST(RecordSignals, AStopSignalClosesTheRecordingAndEndsWith128PlusTheSignal) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string dir = temp_dir();
    EXPECT_EXIT(
        {
          std::signal(sig, SIG_DFL);
          start_recording(dir);
          record_for(1.3);
          std::raise(sig);
          record_for(1);  // the next step of the clock ends the act
          std::_Exit(99);
        },
        testing::ExitedWithCode(128 + sig), "kiv: stopped by signal")
        << sig;
    const Left l = left_in(dir);
    EXPECT_NEAR(l.last_us / 1e6, 1.3, 0.03) << sig;
    EXPECT_NEAR(l.wav_seconds, l.last_us / 1e6, 0.1) << sig;
  }
}

TEST(RecordSignals, TheIgnoredBreakLetsSigintPass) {
  const std::string dir = temp_dir();
  EXPECT_EXIT(
      {
        start_recording(dir);
        pc_ignore_break();
        record_for(0.5);
        std::raise(SIGINT);
        record_for(0.5);
        pc_exit(7);
      },
      testing::ExitedWithCode(7), "");
  EXPECT_NEAR(left_in(dir).wav_seconds, 1.0, 0.011);
}

TEST(RecordSignals, ASecondSignalEndsAtOnceWithTheWavHeaderFixed) {
  const std::string dir = temp_dir();
  EXPECT_EXIT(
      {
        start_recording(dir);
        record_for(2.2);
        std::raise(SIGTERM);  // noted; the main flow has not stepped the clock since
        std::raise(SIGTERM);
        std::_Exit(99);
      },
      testing::ExitedWithCode(143), "");
  // Only what reached the file counts: the header matches the file, the last second or less
  // of buffered sound is lost.
  const Left l = left_in(dir);
  EXPECT_GE(l.wav_seconds, 1.9);
  EXPECT_LE(l.wav_seconds, 2.2);
}

}  // namespace
