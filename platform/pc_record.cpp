// The headless recorder: the frame log with its CRCs, snapshots, the video pipe, the WAV file.
// Every write is checked; the first failure stops the whole recording with its files whole.
#include "platform/pc_record.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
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

constexpr size_t BUFFER_BYTES = 1 << 16;
constexpr uint64_t WAV_HEADER_BYTES = 44;
constexpr uint64_t WAV_MAX_DATA = 0xFFFFFFD3u;  // the RIFF size field must not pass 32 bits
// The files on disk are brought up to date this often (virtual time), so that a process killed
// outright loses at most this much.
constexpr uint64_t SYNC_US = 1000000;

// A file written through a buffer of our own, so that what reached the file is known to the
// byte: a write the disk takes only part of is cut back to its last whole record, and the WAV
// header never counts a byte the file does not hold.
struct Output {
  int fd = -1;
  std::string path;  // DIR/FILE, as messages name it
  uint8_t buffer[BUFFER_BYTES];
  size_t used = 0;
  uint64_t size = 0;  // bytes in the file
};

struct Recorder {
  bool open = false;
  bool stopped = false;  // a failure ended the recording early
  bool failed = false;   // a failure was reported
  PcRecordSettings settings;
  size_t next_snapshot = 0;
  uint64_t next_sync_us = 0;
  uint64_t last_time_us = 0;
  FILE* pipe = nullptr;
  int channels = 0, bits = 0, rate = 0;
};
Recorder rec;
Output log_out;
Output wav_out;

volatile sig_atomic_t interrupted = 0;
// What a signal handler needs to fix the WAV header: published with atomics it may read.
std::atomic<int> signal_wav_fd{-1};
std::atomic<uint64_t> signal_wav_size{0};

void put_le(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; i++) p[i] = uint8_t(v >> (8 * i));
}

// The 44-byte header of a PCM WAV holding the whole sample frames among `file_size` bytes.
// Pure, so that a signal handler may call it.
void wav_header(uint8_t* h, uint64_t file_size, int rate, int channels, int bits) {
  const uint32_t block = uint32_t(channels * bits / 8);
  uint64_t data = file_size > WAV_HEADER_BYTES ? file_size - WAV_HEADER_BYTES : 0;
  if (data > WAV_MAX_DATA) data = WAV_MAX_DATA;
  data -= block ? data % block : 0;
  std::memcpy(h, "RIFF", 4);
  put_le(h + 4, uint32_t(36 + data), 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put_le(h + 16, 16, 4);
  put_le(h + 20, 1, 2);
  put_le(h + 22, uint32_t(channels), 2);
  put_le(h + 24, uint32_t(rate), 4);
  put_le(h + 28, uint32_t(rate) * block, 4);
  put_le(h + 32, block, 2);
  put_le(h + 34, uint32_t(bits), 2);
  std::memcpy(h + 36, "data", 4);
  put_le(h + 40, uint32_t(data), 4);
}

// --- failures ---

// The first failure is the one the viewer hears of; later ones follow from it.
void report_text(const std::string& text) {
  if (!rec.failed) std::fprintf(stderr, "kiv: %s\n", text.c_str());
  rec.failed = true;
}

void report(const std::string& what, int error) {
  report_text("cannot write " + what + ": " + std::strerror(error));
}

std::string pipe_name() { return "the video pipe \"" + rec.settings.pipe_command + "\""; }

// --- files ---

int open_output(Output& o, const std::string& path) {
  o.path = path;
  o.used = 0;
  o.size = 0;
  o.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return o.fd;
}

// Appends `n` bytes at the file's end; false (errno says why) when the file took fewer.
bool write_all(Output& o, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(o.fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    o.size += uint64_t(w);
    if (&o == &wav_out) signal_wav_size = o.size;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Writes the buffer out. A file that took only part of it is cut back to the end of its last
// whole record, as `whole` finds it from where this flush started; false with errno saying why.
bool flush(Output& o, uint64_t (*whole)(const Output&, uint64_t start)) {
  const uint64_t start = o.size;
  const bool ok = write_all(o, o.buffer, o.used);
  const int error = errno;
  if (!ok) {
    const uint64_t keep = whole(o, start);
    if (keep < o.size && ftruncate(o.fd, off_t(keep)) == 0) o.size = keep;
  }
  o.used = 0;
  if (&o == &wav_out) signal_wav_size = o.size;
  errno = error;
  return ok;
}

// frames.log's buffer holds whole lines: a cut keeps those lines that reached the file whole.
uint64_t whole_lines(const Output& o, uint64_t start) {
  size_t taken = size_t(o.size - start);
  while (taken > 0 && o.buffer[taken - 1] != '\n') taken--;
  return start + taken;
}

uint64_t whole_frames(const Output& o, uint64_t) {
  const uint64_t block = uint64_t(rec.channels * rec.bits / 8);
  if (o.size <= WAV_HEADER_BYTES || block == 0) return o.size < WAV_HEADER_BYTES ? o.size : WAV_HEADER_BYTES;
  return o.size - (o.size - WAV_HEADER_BYTES) % block;
}

// The first header is written where the data follows it; later ones over it, in place (pwrite
// leaves the end where the data goes on).
bool write_wav_header() {
  uint8_t h[WAV_HEADER_BYTES];
  wav_header(h, wav_out.size, rec.rate, rec.channels, rec.bits);
  if (wav_out.size == 0) return write_all(wav_out, h, sizeof h);
  ssize_t n;
  do n = pwrite(wav_out.fd, h, sizeof h, 0);
  while (n < 0 && errno == EINTR);
  if (n >= 0 && n != ssize_t(sizeof h)) errno = ENOSPC;
  return n == ssize_t(sizeof h);
}

// A file whose folder was removed under the recording still takes writes; it is found out
// here, since nothing written to it could ever be read.
bool still_linked(const Output& o) {
  struct stat st;
  if (fstat(o.fd, &st) == 0 && st.st_nlink == 0) {
    errno = ENOENT;
    return false;
  }
  return true;
}

bool sync_log() {
  if (log_out.fd < 0) return true;
  if (flush(log_out, whole_lines) && still_linked(log_out)) return true;
  report(log_out.path, errno);
  return false;
}

bool sync_wav() {
  if (wav_out.fd < 0) return true;
  if (flush(wav_out, whole_frames) && write_wav_header() && still_linked(wav_out)) return true;
  report(wav_out.path, errno);
  return false;
}

void close_output(Output& o) {
  const int fd = o.fd;
  o.fd = -1;
  if (&o == &wav_out) signal_wav_fd = -1;
  if (::close(fd) != 0 && errno != EINTR) report(o.path, errno);
}

void close_wav() {
  if (wav_out.fd < 0) return;
  sync_wav();
  close_output(wav_out);
}

void close_log() {
  if (log_out.fd < 0) return;
  sync_log();
  close_output(log_out);
}

// The pipe's command sees the end of its input; the recording waits for it to finish (an
// encoder writes its file then) and counts a command that failed as a failed recording.
void close_pipe() {
  if (!rec.pipe) return;
  const int status = pclose(rec.pipe);
  rec.pipe = nullptr;
  if (interrupted) return;  // a stop by signal may have reached the command too
  if (status == -1) {
    report(pipe_name(), errno);
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    report_text(pipe_name() + (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                                 : " was ended by signal " + std::to_string(WTERMSIG(status))));
  }
}

// Ends every part of the recording in order. After a failure the rest follows quietly.
void stop_recording() {
  rec.stopped = true;
  close_wav();
  close_log();
  close_pipe();
}

void fail(const std::string& what, int error) {
  report(what, error);
  stop_recording();
}

// --- what a frame writes ---

void log_line(uint64_t time_us, uint32_t crc) {
  char line[40];
  const int n = std::snprintf(line, sizeof line, "%llu %08x\n", static_cast<unsigned long long>(time_us), crc);
  if (log_out.used + size_t(n) > BUFFER_BYTES && !flush(log_out, whole_lines)) return fail(log_out.path, errno);
  std::memcpy(log_out.buffer + log_out.used, line, size_t(n));
  log_out.used += size_t(n);
  rec.last_time_us = time_us;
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
    if (!pc_write_png(path, rgb)) return fail(path, errno);
    rec.next_snapshot++;
  }
}

// Writes all of `n` bytes to the pipe, waiting while its reader is behind. False (errno says
// why) when the reader has gone; true with the frame cut short when a signal asked for a stop.
bool pipe_write(const uint8_t* p, size_t n) {
  const int fd = fileno(rec.pipe);
  while (n > 0 && !interrupted) {
    const ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= size_t(w);
    } else if (w < 0 && errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
    } else if (w == 0 || errno != EINTR) {
      if (w == 0) errno = EPIPE;
      return false;
    }
  }
  return true;
}

void pipe_frame(const uint8_t* display, const uint8_t* dac) {
  static uint8_t rgb[PC_SCREEN_BYTES * 3];
  pc_frame_rgb(display, dac, rgb);
  if (!pipe_write(rgb, sizeof rgb)) fail(pipe_name(), errno);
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
  errno = 0;
  FILE* f = std::fopen(path.c_str(), "wbe");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    const int error = errno ? errno : EIO;
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    errno = error;
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::ferror(f)) {
    const int error = errno ? errno : EIO;
    std::fclose(f);
    errno = error;
    return false;
  }
  return std::fclose(f) == 0;
}

bool pc_record_open(const PcRecordSettings& settings) {
  pc_record_close();
  rec = Recorder{};
  rec.settings = settings;
  interrupted = 0;
  if (!settings.dir.empty()) {
    mkdir(settings.dir.c_str(), 0777);  // may exist already; the open tells if it is unusable
    if (open_output(log_out, settings.dir + "/frames.log") < 0) {
      std::fprintf(stderr, "kiv: cannot write %s: %s\n", log_out.path.c_str(), std::strerror(errno));
      return false;
    }
  }
  if (!settings.pipe_command.empty()) {
    std::signal(SIGPIPE, SIG_IGN);  // a dead reader shows as a failed write, not a killed show
    rec.pipe = popen(settings.pipe_command.c_str(), "we");
    if (!rec.pipe) {
      std::fprintf(stderr, "kiv: cannot start %s: %s\n", pipe_name().c_str(), std::strerror(errno));
      if (log_out.fd >= 0) ::close(log_out.fd);
      log_out.fd = -1;
      return false;
    }
    // The writes wait in poll, where a signal's stop request can reach them.
    const int fd = fileno(rec.pipe);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  rec.open = true;
  return true;
}

bool pc_record_active() { return rec.open; }

uint32_t pc_record_frame(uint64_t time_us, const uint8_t* display, const uint8_t* dac) {
  const uint32_t crc = pc_frame_crc(display, dac);
  if (!rec.open || rec.stopped) return crc;
  if (log_out.fd >= 0) log_line(time_us, crc);
  if (!rec.stopped && !rec.settings.dir.empty()) snapshot(time_us, display, dac);
  if (!rec.stopped && rec.pipe) pipe_frame(display, dac);
  if (!rec.stopped && time_us >= rec.next_sync_us) {
    rec.next_sync_us = time_us + SYNC_US;
    if (!sync_wav() || !sync_log()) stop_recording();
  }
  return crc;
}

bool pc_record_audio_open(int rate, int channels, int bits) {
  pc_record_audio_close();
  if (!rec.open || rec.stopped || rec.settings.dir.empty()) return true;  // the sound is discarded
  rec.rate = rate;
  rec.channels = channels;
  rec.bits = bits;
  if (open_output(wav_out, rec.settings.dir + "/audio.wav") < 0) {
    fail(wav_out.path, errno);
    return true;
  }
  signal_wav_size = 0;
  signal_wav_fd = wav_out.fd;
  if (!write_wav_header()) fail(wav_out.path, errno);
  return true;
}

void pc_record_audio(const void* data, size_t frames) {
  if (wav_out.fd < 0 || rec.stopped) return;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t bytes = frames * size_t(rec.channels * rec.bits / 8);
  while (bytes > 0) {
    // The header follows every flush, so that it never counts less than a second behind.
    if (wav_out.used == BUFFER_BYTES && !(flush(wav_out, whole_frames) && write_wav_header()))
      return fail(wav_out.path, errno);
    const size_t n = bytes < BUFFER_BYTES - wav_out.used ? bytes : BUFFER_BYTES - wav_out.used;
    std::memcpy(wav_out.buffer + wav_out.used, p, n);
    wav_out.used += n;
    p += n;
    bytes -= n;
  }
}

void pc_record_audio_close() {
  if (wav_out.fd < 0) return;
  if (!sync_wav()) return stop_recording();
  close_output(wav_out);
  if (rec.failed) stop_recording();
}

bool pc_record_close() {
  if (!rec.open) return true;
  if (!rec.stopped) stop_recording();
  const bool ok = !rec.failed;
  rec = Recorder{};
  interrupted = 0;
  return ok;
}

void pc_record_interrupt() { interrupted = 1; }

void pc_record_signal_close() {
  const int fd = signal_wav_fd.load();
  if (fd < 0) return;
  uint8_t h[WAV_HEADER_BYTES];
  wav_header(h, signal_wav_size.load(), rec.rate, rec.channels, rec.bits);
  if (pwrite(fd, h, sizeof h, 0) < 0) return;
}

std::string pc_record_dir() { return rec.open ? rec.settings.dir : ""; }
uint64_t pc_record_last_time_us() { return rec.last_time_us; }
