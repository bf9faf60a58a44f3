// The recorder: frame CRCs, the frame log's determinism, snapshots and the WAV file; checked
// writes that stop a recording whole, and the signals that close it.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc_audio.h"
#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_dos.h"
#include "platform/pc_mkv.h"
#include "platform/pc_record.h"
#include "platform/pc_test.h"
#include "platform/pc_wav.h"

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

TEST(Record, CrcOfBusyFramesMatchesOnePass) {
  // Frames full of noise, then steps that change only the palette or only a few pixels: the
  // fast CRC over whole frames, and the palette-only shortcut, against zlib's one pass.
  static uint8_t display[PC_SCREEN_BYTES];
  uint8_t dac[PC_DAC_BYTES];
  std::mt19937 noise(7);
  for (uint8_t& b : display) b = uint8_t(noise());
  for (uint8_t& b : dac) b = uint8_t(noise() & 63);
  for (int step = 0; step < 40; step++) {
    switch (step % 4) {
      case 0: dac[noise() % PC_DAC_BYTES] = uint8_t(noise() & 63); break;
      case 1: display[noise() % PC_SCREEN_BYTES] ^= 0x55; break;
      case 2: for (uint8_t& b : display) b = uint8_t(noise()); break;
      case 3: break;  // the same frame again
    }
    EXPECT_EQ(pc_frame_crc(display, dac), whole_crc(display, dac)) << "step " << step;
  }
}

TEST(Record, WavHeaderHoldsTheFormatAndSizes) {
  struct Case {
    uint32_t rate;
    int channels, bits;
    uint32_t data;
    uint32_t byte_rate;
    uint16_t align;
  };
  for (const Case c : {Case{22050, 2, 8, 1000, 44100, 2}, Case{44100, 2, 16, 7, 176400, 4},
                       Case{15000, 1, 16, 30000, 30000, 2}, Case{8000, 1, 8, 0, 8000, 1}}) {
    uint8_t h[PC_WAV_HEADER_BYTES];
    pc_wav_header(h, c.rate, c.channels, c.bits, c.data);
    auto le = [&](int at, int n) {
      uint32_t v = 0;
      for (int i = n - 1; i >= 0; i--) v = v << 8 | h[at + i];
      return v;
    };
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h), 4), "RIFF");
    EXPECT_EQ(le(4, 4), 36 + c.data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h) + 8, 8), "WAVEfmt ");
    EXPECT_EQ(le(16, 4), 16u);
    EXPECT_EQ(le(20, 2), 1u);
    EXPECT_EQ(le(22, 2), uint32_t(c.channels));
    EXPECT_EQ(le(24, 4), c.rate);
    EXPECT_EQ(le(28, 4), c.byte_rate);
    EXPECT_EQ(le(32, 2), c.align);
    EXPECT_EQ(le(34, 2), uint32_t(c.bits));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h) + 36, 4), "data");
    EXPECT_EQ(le(40, 4), c.data);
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

// --- the Matroska stream of the video pipe ---

struct MkvBlock {
  int track;
  uint64_t time_us;
  std::string data;
};

struct MkvRead {
  bool head = false;  // the EBML header and a segment of unknown size
  int tracks = 0;
  std::vector<MkvBlock> blocks;
};

// An EBML number at `at`: an ID keeps its length marker, a size or track number drops it.
uint64_t ebml_number(const std::string& b, size_t& at, bool keep_marker) {
  if (at >= b.size()) return 0;
  const uint8_t first = uint8_t(b[at]);
  int n = 1;
  while (n <= 8 && !(first & (0x80 >> (n - 1)))) n++;
  uint64_t v = keep_marker ? first : first & (0xFF >> n);
  for (int i = 1; i < n && at + i < b.size(); i++) v = v << 8 | uint8_t(b[at + i]);
  at += size_t(n);
  return v;
}

uint64_t ebml_uint(const std::string& b, size_t at, uint64_t n) {
  uint64_t v = 0;
  for (uint64_t i = 0; i < n; i++) v = v << 8 | uint8_t(b[at + i]);
  return v;
}

MkvRead read_mkv(const std::string& b) {
  MkvRead r;
  size_t at = 0;
  if (ebml_number(b, at, true) != 0x1A45DFA3) return r;
  at += ebml_number(b, at, false);
  if (ebml_number(b, at, true) != 0x18538067 || ebml_number(b, at, false) != (uint64_t(1) << 56) - 1) return r;
  r.head = true;
  while (at < b.size()) {
    const uint64_t id = ebml_number(b, at, true), size = ebml_number(b, at, false);
    const size_t end = at + size;
    if (id == 0x1654AE6B) {  // tracks: count the entries
      for (size_t p = at; p < end;) {
        if (ebml_number(b, p, true) == 0xAE) r.tracks++;
        p += ebml_number(b, p, false);
      }
    } else if (id == 0x1F43B675) {  // a cluster: its time, then its one block
      MkvBlock block{0, 0, ""};
      for (size_t p = at; p < end;) {
        const uint64_t child = ebml_number(b, p, true), n = ebml_number(b, p, false);
        if (child == 0xE7) block.time_us = ebml_uint(b, p, n);
        if (child == 0xA3) {
          size_t q = p;
          block.track = int(ebml_number(b, q, false));
          q += 3;  // time offset and flags
          block.data = b.substr(q, p + n - q);
        }
        p += n;
      }
      r.blocks.push_back(block);
    }
    at = end;
  }
  return r;
}

TEST(RecordMkv, TheStreamHoldsTheChangedFramesAndTheSoundOfTheirSpan) {
  struct Case {
    int bits;  // 0: no sound
    int tracks;
  };
  for (const Case c : {Case{16, 2}, Case{8, 2}, Case{0, 1}}) {
    SCOPED_TRACE(c.bits);
    const std::string dir = temp_dir();
    const std::string command = "cat > " + dir + "/stream.mkv";
    setenv("KIV_VIDEO_PIPE_FORMAT", "mkv", 1);
    start_recording(dir, command.c_str(), false);
    unsetenv("KIV_VIDEO_PIPE_FORMAT");
    if (c.bits) pc_audio_open(22050, 2, c.bits);
    // 3 s in steps of 20 ms (441 frames of sound each, its value from the step's number); the
    // picture changes every other step, and not at all in the last second.
    static int16_t wide[2 * 441];
    static uint8_t narrow[2 * 441];
    for (int i = 0; i < 150; i++) {
      if (i % 2 == 0 && i < 100) pc_display_memory()[i] = uint8_t(i + 1);
      for (int k = 0; k < 2 * 441; k++) {
        wide[k] = int16_t(i % 100 * 100);
        narrow[k] = uint8_t(128 + i % 100);
      }
      if (c.bits) pc_audio_write(c.bits == 16 ? static_cast<const void*>(wide) : narrow, 441);
      pc_delay_ms(20);
    }
    ASSERT_TRUE(pc_record_close());
    pc_test_reset();

    // The frames that differ from the one before, and the last.
    std::istringstream log(slurp(dir + "/frames.log"));
    std::vector<uint64_t> changed;
    unsigned long long t = 0, first = 0, last = 0;
    std::string crc, before;
    while (log >> t >> crc) {
      if (changed.empty()) first = t;
      if (crc != before) changed.push_back(t);
      before = crc;
      last = t;
    }
    if (changed.back() != last) changed.push_back(last);
    const MkvRead r = read_mkv(slurp(dir + "/stream.mkv"));
    ASSERT_TRUE(r.head);
    EXPECT_EQ(r.tracks, c.tracks);
    std::vector<uint64_t> pictures;
    uint64_t sound_frames = 0, sound_from = UINT64_MAX, previous_sound = 0;
    for (const MkvBlock& b : r.blocks) {
      if (b.track == PC_MKV_VIDEO_TRACK) {
        EXPECT_EQ(b.data.size(), size_t(PC_SCREEN_BYTES * 3));
        pictures.push_back(b.time_us);
        continue;
      }
      ASSERT_EQ(b.track, PC_MKV_AUDIO_TRACK);
      EXPECT_GE(b.time_us, previous_sound);
      previous_sound = b.time_us;
      const uint64_t at = b.time_us == 0 ? 0 : (b.time_us * 22050 + 999999) / 1000000;  // its first frame
      if (sound_from == UINT64_MAX) sound_from = at;
      EXPECT_EQ(at, sound_from + sound_frames) << "the blocks follow each other without a gap";
      // Each frame's value tells the step that wrote it; past the last step it is silence.
      for (size_t k = 0; k < b.data.size() / 4; k++) {
        const uint64_t frame = at + k;
        const int step = int(frame / 441);
        int16_t left;
        std::memcpy(&left, b.data.data() + 4 * k, 2);
        const int want = step >= 150 ? 0 : step % 100 * (c.bits == 16 ? 100 : 256);
        if (left != want) {
          ADD_FAILURE() << "frame " << frame << ": " << left << ", want " << want;
          break;
        }
      }
      sound_frames += b.data.size() / 4;
    }
    EXPECT_EQ(pictures, changed);
    EXPECT_GT(changed.size(), 20u);
    if (c.bits) {
      // From the first retrace to the end of the last one's frame.
      EXPECT_EQ(sound_from, first * 22050 / 1000000);
      EXPECT_EQ(sound_from + sound_frames, (last + 14268) * 22050 / 1000000);
    } else {
      EXPECT_EQ(sound_frames, 0u);
    }
  }
}

TEST(RecordMkv, SettingsTakeTheirValuesOrSayWhatTheyWant) {
  struct Case {
    const char* name;
    const char* value;
    std::string error;  // "" when the value is taken
    PcPipeFormat format;
    bool hq;
  };
  const Case cases[] = {
      {"KIV_VIDEO_PIPE_FORMAT", "mkv", "", PcPipeFormat::mkv, false},
      {"KIV_VIDEO_PIPE_FORMAT", "raw", "", PcPipeFormat::raw, false},
      {"KIV_VIDEO_PIPE_FORMAT", "", "", PcPipeFormat::raw, false},
      {"KIV_VIDEO_PIPE_FORMAT", "webm", "kiv: KIV_VIDEO_PIPE_FORMAT=webm: want raw or mkv\n", PcPipeFormat::raw, false},
      {"KIV_RECORD_AUDIO", "hq", "", PcPipeFormat::raw, true},
      {"KIV_RECORD_AUDIO", "", "", PcPipeFormat::raw, false},
      {"KIV_RECORD_AUDIO", "HQ", "kiv: KIV_RECORD_AUDIO=HQ: want hq\n", PcPipeFormat::raw, false},
  };
  for (const Case& c : cases) {
    setenv(c.name, c.value, 1);
    PcRecordSettings settings;
    testing::internal::CaptureStderr();
    const bool ok = pc_record_read_options(settings);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error) << c.name << "=" << c.value;
    unsetenv(c.name);
    EXPECT_EQ(ok, c.error.empty()) << c.name << "=" << c.value;
    if (!ok) continue;
    EXPECT_EQ(settings.pipe_format, c.format) << c.name << "=" << c.value;
    EXPECT_EQ(settings.audio_hq, c.hq) << c.name << "=" << c.value;
  }
}

TEST(RecordMkv, HighQualitySoundIsAskedForOnlyWhileARecordingAsksForIt) {
  EXPECT_FALSE(pc_record_audio_hq());
  for (bool hq : {false, true}) {
    const std::string dir = temp_dir();
    if (hq) setenv("KIV_RECORD_AUDIO", "hq", 1);
    start_recording(dir, nullptr, false);
    unsetenv("KIV_RECORD_AUDIO");
    EXPECT_EQ(pc_record_audio_hq(), hq);
    pc_record_close();
    EXPECT_FALSE(pc_record_audio_hq());
    pc_test_reset();
  }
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
