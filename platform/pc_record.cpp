// The headless recorder: the frame log with its CRCs, snapshots, the video pipe, the WAV file.
#include "platform/pc_record.h"

#include <png.h>
#include <sys/stat.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/pc_display.h"

namespace {

// The CRC is kept per stripe of two rows so that an unchanged stripe costs one memcmp.
constexpr int STRIPE = 640;
constexpr int STRIPES = PC_SCREEN_BYTES / STRIPE;

struct CrcCache {
  bool valid = false;
  uint8_t last[PC_SCREEN_BYTES + PC_DAC_BYTES];
  uint32_t part[STRIPES + 1];
  uLong op_stripe = 0, op_dac = 0;
};
CrcCache crc_cache;

struct Recorder {
  bool open = false;
  PcRecordSettings settings;
  FILE* log = nullptr;
  FILE* pipe = nullptr;
  size_t next_snapshot = 0;
  FILE* wav = nullptr;
  int channels = 0, bits = 0, rate = 0;
  uint64_t wav_bytes = 0;
};
Recorder rec;

void put_le(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; i++) p[i] = uint8_t(v >> (8 * i));
}

void write_wav_header() {
  if (!rec.wav) return;
  const uint32_t data = rec.wav_bytes > 0xFFFFFFD3u ? 0xFFFFFFD3u : uint32_t(rec.wav_bytes);
  const int block = rec.channels * rec.bits / 8;
  uint8_t h[44];
  std::memcpy(h, "RIFF", 4);
  put_le(h + 4, 36 + data, 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_le(h + 16, 16, 4);
  put_le(h + 20, 1, 2);
  put_le(h + 22, uint32_t(rec.channels), 2);
  put_le(h + 24, uint32_t(rec.rate), 4);
  put_le(h + 28, uint32_t(rec.rate * block), 4);
  put_le(h + 32, uint32_t(block), 2);
  put_le(h + 34, uint32_t(rec.bits), 2);
  std::memcpy(h + 36, "data", 4);
  put_le(h + 40, data, 4);
  const long at = std::ftell(rec.wav);
  std::fseek(rec.wav, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, rec.wav);
  std::fseek(rec.wav, at < 44 ? 44 : at, SEEK_SET);
  std::fflush(rec.wav);
}

void snapshot(uint64_t time_us, const uint8_t* display, const uint8_t* dac) {
  const auto& times = rec.settings.snapshots_ms;
  if (rec.next_snapshot >= times.size() || time_us < times[rec.next_snapshot] * 1000) return;
  static uint8_t rgb[PC_SCREEN_BYTES * 3];
  pc_frame_rgb(display, dac, rgb);
  // Several requested times may fall before this one frame: each gets its file.
  while (rec.next_snapshot < times.size() && time_us >= times[rec.next_snapshot] * 1000) {
    const std::string path =
        rec.settings.dir + "/snap_" + std::to_string(times[rec.next_snapshot]) + ".png";
    if (!pc_write_png(path, rgb)) std::fprintf(stderr, "kiv: cannot write %s\n", path.c_str());
    rec.next_snapshot++;
  }
}

void pipe_frame(const uint8_t* display, const uint8_t* dac) {
  static uint8_t rgb[PC_SCREEN_BYTES * 3];
  pc_frame_rgb(display, dac, rgb);
  if (std::fwrite(rgb, 1, sizeof rgb, rec.pipe) != sizeof rgb) {
    std::fprintf(stderr, "kiv: the video pipe closed; no more frames go to it\n");
    pclose(rec.pipe);
    rec.pipe = nullptr;
  }
}

}  // namespace

uint32_t pc_frame_crc(const uint8_t* display, const uint8_t* dac) {
  CrcCache& c = crc_cache;
  if (!c.op_stripe) {
    c.op_stripe = crc32_combine_gen(STRIPE);
    c.op_dac = crc32_combine_gen(PC_DAC_BYTES);
  }
  for (int s = 0; s < STRIPES; s++) {
    const uint8_t* src = display + s * STRIPE;
    uint8_t* old = c.last + s * STRIPE;
    if (c.valid && std::memcmp(src, old, STRIPE) == 0) continue;
    std::memcpy(old, src, STRIPE);
    c.part[s] = uint32_t(crc32(0, src, STRIPE));
  }
  uint8_t* old_dac = c.last + PC_SCREEN_BYTES;
  if (!c.valid || std::memcmp(dac, old_dac, PC_DAC_BYTES) != 0) {
    std::memcpy(old_dac, dac, PC_DAC_BYTES);
    c.part[STRIPES] = uint32_t(crc32(0, dac, PC_DAC_BYTES));
  }
  c.valid = true;
  uLong crc = c.part[0];
  for (int s = 1; s < STRIPES; s++) crc = crc32_combine_op(crc, c.part[s], c.op_stripe);
  return uint32_t(crc32_combine_op(crc, c.part[STRIPES], c.op_dac));
}

void pc_frame_rgb(const uint8_t* display, const uint8_t* dac, uint8_t* rgb) {
  uint8_t wide[PC_DAC_BYTES];
  for (int i = 0; i < PC_DAC_BYTES; i++) {
    const uint8_t v = dac[i] & 63;
    wide[i] = uint8_t(v << 2 | v >> 4);
  }
  for (int i = 0; i < PC_SCREEN_BYTES; i++) std::memcpy(rgb + i * 3, wide + display[i] * 3, 3);
}

bool pc_write_png(const std::string& path, const uint8_t* rgb, int width, int height) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

bool pc_record_open(const PcRecordSettings& settings) {
  pc_record_close();
  rec.settings = settings;
  rec.next_snapshot = 0;
  if (!settings.dir.empty()) {
    mkdir(settings.dir.c_str(), 0777);  // may exist already; fopen tells if it is unusable
    const std::string path = settings.dir + "/frames.log";
    rec.log = std::fopen(path.c_str(), "w");
    if (!rec.log) {
      std::fprintf(stderr, "kiv: cannot write %s\n", path.c_str());
      return false;
    }
    static char buffer[1 << 16];
    std::setvbuf(rec.log, buffer, _IOFBF, sizeof buffer);
  }
  if (!settings.pipe_command.empty()) {
    std::signal(SIGPIPE, SIG_IGN);  // a dead reader shows as a failed write, not a killed show
    rec.pipe = popen(settings.pipe_command.c_str(), "w");
    if (!rec.pipe) {
      std::fprintf(stderr, "kiv: cannot start the video pipe \"%s\"\n", settings.pipe_command.c_str());
      return false;
    }
  }
  rec.open = true;
  return true;
}

bool pc_record_active() { return rec.open; }

uint32_t pc_record_frame(uint64_t time_us, const uint8_t* display, const uint8_t* dac) {
  const uint32_t crc = pc_frame_crc(display, dac);
  if (!rec.open) return crc;
  if (rec.log) std::fprintf(rec.log, "%llu %08x\n", static_cast<unsigned long long>(time_us), crc);
  if (!rec.settings.dir.empty()) snapshot(time_us, display, dac);
  if (rec.pipe) pipe_frame(display, dac);
  return crc;
}

bool pc_record_audio_open(int rate, int channels, int bits) {
  pc_record_audio_close();
  if (!rec.open || rec.settings.dir.empty()) return true;  // the sound is discarded
  const std::string path = rec.settings.dir + "/audio.wav";
  rec.wav = std::fopen(path.c_str(), "wb");
  if (!rec.wav) {
    std::fprintf(stderr, "kiv: cannot write %s; the sound is discarded\n", path.c_str());
    return true;
  }
  rec.rate = rate;
  rec.channels = channels;
  rec.bits = bits;
  rec.wav_bytes = 0;
  write_wav_header();
  return true;
}

void pc_record_audio(const void* data, size_t frames) {
  if (!rec.wav) return;
  const size_t bytes = frames * size_t(rec.channels * rec.bits / 8);
  rec.wav_bytes += std::fwrite(data, 1, bytes, rec.wav);
}

void pc_record_audio_close() {
  if (!rec.wav) return;
  write_wav_header();
  std::fclose(rec.wav);
  rec.wav = nullptr;
}

void pc_record_close() {
  pc_record_audio_close();
  if (rec.log) std::fclose(rec.log);
  rec.log = nullptr;
  if (rec.pipe) pclose(rec.pipe);
  rec.pipe = nullptr;
  rec.open = false;
}
