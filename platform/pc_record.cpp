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

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc_core.h"
#include "platform/pc_display.h"
#include "platform/pc_mkv.h"
#include "platform/pc_wav.h"

namespace {

// --- frame CRCs ---

#if defined(__x86_64__)
// zlib's CRC-32 by carry-less multiplication: the bytes are folded 64 at a time into four
// 128-bit lanes, the lanes into one, and that is reduced to 32 bits (Barrett). `state` is the
// CRC register (the inverted CRC), `n` at least 64 and a multiple of 16. About five times the
// speed of zlib's tables, which matters: a changed frame's CRC was a third of a headless run.
#define KIV_CLMUL __attribute__((target("pclmul,sse4.1")))

KIV_CLMUL __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// The next 16 bytes, stored on into `copy` too when there is one.
struct Reader {
  const uint8_t* p;
  uint8_t* copy;
  __m128i next() {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (copy) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(copy), v);
      copy += 16;
    }
    p += 16;
    return v;
  }
};

// `copy` (may be null) receives the bytes as they are read: a frame is copied and summed in
// one pass over it.
KIV_CLMUL uint32_t crc_fold(uint32_t state, const uint8_t* p, size_t n, uint8_t* copy) {
  // Powers of x modulo the polynomial, bit-reflected: folding across four lanes, across one,
  // from 64 bits to 32, and mu and P for the reduction.
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  Reader in{p, copy};
  __m128i x0 = _mm_xor_si128(in.next(), _mm_cvtsi32_si128(int(state)));
  __m128i x1 = in.next(), x2 = in.next(), x3 = in.next();
  for (n -= 64; n >= 64; n -= 64) {
    x0 = fold(x0, k1k2, in.next());
    x1 = fold(x1, k1k2, in.next());
    x2 = fold(x2, k1k2, in.next());
    x3 = fold(x3, k1k2, in.next());
  }
  x0 = fold(fold(fold(x0, k3k4, x1), k3k4, x2), k3k4, x3);
  for (; n >= 16; n -= 16) x0 = fold(x0, k3k4, in.next());
  // 128 bits to 64, to 32 (with 32 zero bits appended), then the reduction.
  x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), _mm_clmulepi64_si128(k3k4, x0, 0x01));
  x0 = _mm_xor_si128(_mm_srli_si128(x0, 4), _mm_clmulepi64_si128(_mm_and_si128(x0, low32), k5, 0x00));
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, low32), poly, 0x10), low32);
  t = _mm_clmulepi64_si128(t, poly, 0x00);
  return uint32_t(_mm_extract_epi32(_mm_xor_si128(t, x0), 1));
}

// a * b modulo the polynomial, both bit-reflected as zlib keeps them: the carry-less product
// shifted into place, its top half folded back by four zero bytes of the table-driven CRC.
KIV_CLMUL uint32_t clmul_mod(uint32_t a, uint32_t b) {
  const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b)), 0);
  const uint64_t r = uint64_t(_mm_cvtsi128_si64(product)) << 1;
  static const z_crc_t* table = get_crc_table();
  uint32_t w = uint32_t(r);
  for (int i = 0; i < 4; i++) w = (w >> 8) ^ uint32_t(table[w & 0xff]);
  return uint32_t(r >> 32) ^ w;
}

bool have_clmul() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return yes;
}
#endif

// crc32 with zlib's contract (running value in, running value out); with `copy`, the bytes
// are copied there as well.
uint32_t crc_bytes(uint32_t crc, const uint8_t* p, size_t n, uint8_t* copy = nullptr) {
#if defined(__x86_64__)
  if (n >= 64 && have_clmul()) {
    const size_t body = n & ~size_t(15);
    crc = ~crc_fold(~crc, p, body, copy);
    p += body;
    n -= body;
    if (copy) copy += body;
  }
#endif
  if (copy) std::memcpy(copy, p, n);
  return uint32_t(crc32_z(crc, p, n));
}

// The CRC of `v` moved past `op`'s count of zero bytes (op from crc32_combine_gen).
uint32_t crc_shift(uint32_t v, uLong op) {
#if defined(__x86_64__)
  if (have_clmul()) return clmul_mod(uint32_t(op), v);
#endif
  return uint32_t(crc32_combine_op(v, 0, op));
}

// The last frame seen, to tell whether the next one changed: two thirds of the retraces of an
// act show what the one before showed, and those cost a compare. The CRC is kept as the XOR of
// each stripe's share (its own CRC moved past the bytes after it, as crc32_combine does), so
// that a frame that changed costs the CRC of the stripes that changed only.
constexpr int STRIPE = 640;  // two rows
constexpr int STRIPES = PC_SCREEN_BYTES / STRIPE;

struct FrameCache {
  bool valid = false;
  uint32_t crc = 0;
  uint32_t share[STRIPES + 1] = {};  // the DAC's is its own CRC
  uLong shift[STRIPES] = {};
  uint8_t last[PC_SCREEN_BYTES + PC_DAC_BYTES];
};
FrameCache frame_cache;

void replace_share(FrameCache& c, int s, uint32_t share) {
  c.crc ^= c.share[s] ^ share;
  c.share[s] = share;
}

// Brings the cache to this frame; true when it differs from the one before (or is the first).
bool frame_changed(const uint8_t* display, const uint8_t* dac) {
  FrameCache& c = frame_cache;
  uint8_t* last_dac = c.last + PC_SCREEN_BYTES;
  if (!c.valid) {
    c = FrameCache{};
    for (int s = 0; s < STRIPES; s++)
      c.shift[s] = crc32_combine_gen(z_off_t((STRIPES - 1 - s) * STRIPE + PC_DAC_BYTES));
  } else if (std::memcmp(display, c.last, PC_SCREEN_BYTES) == 0 && std::memcmp(dac, last_dac, PC_DAC_BYTES) == 0) {
    return false;
  }
  for (int s = 0; s < STRIPES; s++) {
    const uint8_t* stripe = display + s * STRIPE;
    uint8_t* old = c.last + s * STRIPE;
    if (c.valid && std::memcmp(stripe, old, STRIPE) == 0) continue;
    replace_share(c, s, crc_shift(crc_bytes(0, stripe, STRIPE, old), c.shift[s]));
  }
  if (!c.valid || std::memcmp(dac, last_dac, PC_DAC_BYTES) != 0)
    replace_share(c, STRIPES, crc_bytes(0, dac, PC_DAC_BYTES, last_dac));
  c.valid = true;
  return true;
}

// --- the recording ---

constexpr size_t BUFFER_BYTES = 1 << 16;
constexpr uint64_t WAV_HEADER_BYTES = PC_WAV_HEADER_BYTES;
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

// The video pipe's Matroska stream. Its head names the sound's format, which is known only
// when the sound opens (after the first retraces): pictures wait for it, but no longer than
// MKV_WAIT_US of the clock (a run without sound then streams pictures only).
constexpr uint64_t MKV_WAIT_US = 2000000;
constexpr size_t MKV_AUDIO_BLOCK = 4096;  // sound frames held at most before they are sent
constexpr uint64_t FRAME_NS = PC_FRAME_US_NUM * 1000 / PC_FRAME_US_DEN;

struct Picture {
  uint64_t time_us;
  std::vector<uint8_t> rgb;
};

struct MkvStream {
  bool head = false;                 // the head is out
  std::vector<Picture> waiting;      // pictures before the head
  bool pictures = false;             // a picture was seen
  uint64_t first_us = 0;             // its time: the stream's sound starts there
  uint64_t last_sent_us = 0;         // the time of the last picture sent
  int rate = 0, channels = 0;        // the sound track's format (0: none)
  bool carried = false;              // the open sound has the track's format
  int bits = 16;                     // of the open sound
  uint64_t next_frame = 0;           // the index of the next sound frame handed over
  uint64_t floor = 0;                // frames before this one are not sent (before the
                                     // first picture, or sent already)
  uint64_t held_from = 0;            // the index of held[0]
  std::vector<int16_t> held;         // interleaved frames not sent yet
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
  MkvStream mkv;
};
Recorder rec;
Output log_out;
Output wav_out;

volatile sig_atomic_t interrupted = 0;
// What a signal handler needs to fix the WAV header: published with atomics it may read.
std::atomic<int> signal_wav_fd{-1};
std::atomic<uint64_t> signal_wav_size{0};

// The 44-byte header of a PCM WAV holding the whole sample frames among `file_size` bytes.
// Pure, so that a signal handler may call it.
void wav_header(uint8_t* h, uint64_t file_size, int rate, int channels, int bits) {
  const uint32_t block = uint32_t(channels * bits / 8);
  uint64_t data = file_size > WAV_HEADER_BYTES ? file_size - WAV_HEADER_BYTES : 0;
  if (data > WAV_MAX_DATA) data = WAV_MAX_DATA;
  data -= block ? data % block : 0;
  pc_wav_header(h, uint32_t(rate), channels, bits, uint32_t(data));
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

// The raw stream: every retrace, the picture converted again only when it changed.
void pipe_frame(const uint8_t* display, const uint8_t* dac, bool changed) {
  static uint8_t rgb[PC_SCREEN_BYTES * 3];
  static bool converted = false;
  if (changed || !converted) pc_frame_rgb(display, dac, rgb);
  converted = true;
  if (!pipe_write(rgb, sizeof rgb)) fail(pipe_name(), errno);
}

// --- the Matroska stream ---

bool mkv_write(const uint8_t* p, size_t n) {
  if (rec.stopped) return false;
  if (pipe_write(p, n)) return true;
  fail(pipe_name(), errno);
  return false;
}

bool mkv_block(int track, uint64_t time_us, const uint8_t* data, size_t n) {
  uint8_t head[PC_MKV_BLOCK_HEAD_BYTES];
  return mkv_write(head, pc_mkv_block_head(head, track, time_us, n)) && mkv_write(data, n);
}

uint64_t sound_time_us(uint64_t frame) { return frame * 1000000 / uint64_t(rec.mkv.rate); }
// The first sound frame at or after `us`, as the mixer counts them from clock 0.
uint64_t sound_frame_at(uint64_t us) {
  return uint64_t((unsigned __int128)us * unsigned(rec.mkv.rate) / 1000000u);
}

// Sends the held sound, from the first picture's time on.
void mkv_send_sound() {
  MkvStream& m = rec.mkv;
  if (!m.head || !m.pictures || m.held.empty()) return;
  m.floor = std::max(m.floor, sound_frame_at(m.first_us));
  const size_t ch = size_t(m.channels);
  if (m.held_from < m.floor) {
    const size_t drop = size_t(std::min<uint64_t>(m.floor - m.held_from, m.held.size() / ch));
    m.held.erase(m.held.begin(), m.held.begin() + std::ptrdiff_t(drop * ch));
    m.held_from += drop;
  }
  if (m.held.empty()) return;
  mkv_block(PC_MKV_AUDIO_TRACK, sound_time_us(m.held_from), reinterpret_cast<const uint8_t*>(m.held.data()),
            m.held.size() * sizeof(int16_t));
  m.held_from += m.held.size() / ch;
  m.floor = m.held_from;
  m.held.clear();
}

// Takes `frames` frames of the open sound (8-bit unsigned or 16-bit signed) as 16-bit.
void mkv_take_sound(const void* data, size_t frames) {
  MkvStream& m = rec.mkv;
  if (!m.carried) return;
  const size_t ch = size_t(m.channels);
  size_t skip = 0;  // frames sent already
  if (m.next_frame < m.floor) skip = size_t(std::min<uint64_t>(m.floor - m.next_frame, frames));
  if (m.held.empty()) m.held_from = m.next_frame + skip;
  const size_t from = skip * ch, to = frames * ch;
  if (!data) {
    m.held.insert(m.held.end(), to - from, 0);
  } else if (m.bits == 16) {
    const int16_t* p = static_cast<const int16_t*>(data);
    m.held.insert(m.held.end(), p + from, p + to);
  } else {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = from; i < to; i++) m.held.push_back(int16_t((p[i] - 128) * 256));
  }
  m.next_frame += frames;
  if (m.held.size() >= MKV_AUDIO_BLOCK * ch) mkv_send_sound();
}

void mkv_send_picture(uint64_t time_us, const uint8_t* rgb) {
  mkv_send_sound();  // what was heard before it, so the stream stays in time order
  mkv_block(PC_MKV_VIDEO_TRACK, time_us, rgb, PC_SCREEN_BYTES * 3);
  rec.mkv.last_sent_us = time_us;
}

// The head, with a sound track of `rate` and `channels` (0: none), then the waiting pictures.
void mkv_start(int rate, int channels) {
  MkvStream& m = rec.mkv;
  PcMkvLayout layout;
  layout.frame_ns = FRAME_NS;
  layout.audio_rate = rate;
  layout.audio_channels = channels;
  m.head = true;
  m.rate = rate;
  m.channels = channels;
  const std::vector<uint8_t> head = pc_mkv_head(layout);
  if (!mkv_write(head.data(), head.size())) return;
  for (const Picture& p : m.waiting) mkv_send_picture(p.time_us, p.rgb.data());
  m.waiting.clear();
}

void mkv_picture(uint64_t time_us, const uint8_t* display, const uint8_t* dac) {
  MkvStream& m = rec.mkv;
  if (!m.pictures) {
    m.pictures = true;
    m.first_us = time_us;
  }
  if (!m.head && time_us - m.first_us > MKV_WAIT_US) mkv_start(0, 0);
  static uint8_t rgb[PC_SCREEN_BYTES * 3];
  pc_frame_rgb(display, dac, rgb);
  if (!m.head) {
    m.waiting.push_back(Picture{time_us, std::vector<uint8_t>(rgb, rgb + sizeof rgb)});
    return;
  }
  mkv_send_picture(time_us, rgb);
}

// The stream's end: the last retrace's picture, if it was not sent, and the sound to the end
// of that retrace's frame, cut or filled with silence.
void mkv_finish() {
  MkvStream& m = rec.mkv;
  if (!m.pictures) return;
  if (!m.head) mkv_start(0, 0);
  if (m.last_sent_us != rec.last_time_us && frame_cache.valid)
    mkv_picture(rec.last_time_us, frame_cache.last, frame_cache.last + PC_SCREEN_BYTES);
  if (m.rate && m.carried) {
    const uint64_t end = sound_frame_at(rec.last_time_us + FRAME_NS / 1000);
    if (m.next_frame < end) mkv_take_sound(nullptr, size_t(end - m.next_frame));
    const uint64_t held = m.held.size() / size_t(m.channels);
    if (m.held_from + held > end) m.held.resize(size_t(end > m.held_from ? end - m.held_from : 0) * size_t(m.channels));
    mkv_send_sound();
  }
  m = MkvStream{};
}

}  // namespace

uint32_t pc_frame_crc(const uint8_t* display, const uint8_t* dac) {
  frame_changed(display, dac);
  return frame_cache.crc;
}

void pc_frame_rgb(const uint8_t* display, const uint8_t* dac, uint8_t* rgb) {
  // Each colour as four bytes, so that a pixel is one 4-byte store; the next pixel's store
  // overwrites the spare byte, and the last pixel takes its three alone.
  uint8_t wide[256 * 4];
  for (int i = 0; i < 256; i++) {
    for (int c = 0; c < 3; c++) {
      const uint8_t v = dac[i * 3 + c] & 63;
      wide[i * 4 + c] = uint8_t(v << 2 | v >> 4);
    }
    wide[i * 4 + 3] = 0;
  }
  for (int i = 0; i < PC_SCREEN_BYTES - 1; i++) std::memcpy(rgb + i * 3, wide + display[i] * 4, 4);
  std::memcpy(rgb + (PC_SCREEN_BYTES - 1) * 3, wide + display[PC_SCREEN_BYTES - 1] * 4, 3);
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
  const bool changed = frame_changed(display, dac);
  const uint32_t crc = frame_cache.crc;
  if (!rec.open || rec.stopped) return crc;
  if (log_out.fd >= 0) log_line(time_us, crc);
  if (!rec.stopped) rec.last_time_us = time_us;
  if (!rec.stopped && !rec.settings.dir.empty()) snapshot(time_us, display, dac);
  if (!rec.stopped && rec.pipe) {
    if (rec.settings.pipe_format == PcPipeFormat::raw) pipe_frame(display, dac, changed);
    else if (changed || !rec.mkv.pictures) mkv_picture(time_us, display, dac);
  }
  if (!rec.stopped && time_us >= rec.next_sync_us) {
    rec.next_sync_us = time_us + SYNC_US;
    if (!sync_wav() || !sync_log()) stop_recording();
  }
  return crc;
}

bool pc_record_audio_open(int rate, int channels, int bits, uint64_t first_frame) {
  pc_record_audio_close();
  if (!rec.open || rec.stopped || rec.settings.dir.empty()) return true;  // the sound is discarded
  rec.rate = rate;
  rec.channels = channels;
  rec.bits = bits;
  if (rec.pipe && rec.settings.pipe_format == PcPipeFormat::mkv) {
    MkvStream& m = rec.mkv;
    mkv_send_sound();
    if (!m.head) mkv_start(rate, channels);
    // The stream's sound track has one format: sound of another is not carried.
    m.carried = m.rate == rate && m.channels == channels && (bits == 8 || bits == 16);
    m.bits = bits;
    m.next_frame = first_frame;
  }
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
  if (rec.mkv.head) mkv_take_sound(data, frames);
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
  if (!rec.stopped && rec.pipe && rec.settings.pipe_format == PcPipeFormat::mkv) mkv_finish();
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

bool pc_record_read_options(PcRecordSettings& settings) {
  auto value = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  const std::string format = value("KIV_VIDEO_PIPE_FORMAT");
  if (format == "mkv") {
    settings.pipe_format = PcPipeFormat::mkv;
  } else if (format == "raw" || format.empty()) {
    settings.pipe_format = PcPipeFormat::raw;
  } else {
    std::fprintf(stderr, "kiv: KIV_VIDEO_PIPE_FORMAT=%s: want raw or mkv\n", format.c_str());
    return false;
  }
  const std::string audio = value("KIV_RECORD_AUDIO");
  if (audio != "hq" && !audio.empty()) {
    std::fprintf(stderr, "kiv: KIV_RECORD_AUDIO=%s: want hq\n", audio.c_str());
    return false;
  }
  settings.audio_hq = audio == "hq";
  return true;
}

bool pc_record_audio_hq() { return rec.open && !rec.stopped && rec.settings.audio_hq; }

std::string pc_record_dir() { return rec.open ? rec.settings.dir : ""; }
uint64_t pc_record_last_time_us() { return rec.last_time_us; }
