// The headless backend: a virtual clock that jumps from event to event, interrupts delivered
// synchronously at their times, the key script and the recorder.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/pc_core.h"
#include "platform/pc_dos.h"
#include "platform/pc_keys.h"
#include "platform/pc_record.h"
#include "platform/pc_settings.h"
#include "platform/pc_skip.h"
#include "platform/pc_test.h"

namespace {

// Vertical retrace length: two scan lines of 31.78 µs, rounded to whole microseconds.
constexpr uint64_t RETRACE_US = 64;

struct Headless {
  uint64_t now = 0;
  uint64_t next_frame = 1;      // index of the next retrace start to pass (frame 0 is at 0)
  uint64_t next_irq0 = 0;       // time of the next IRQ 0
  uint64_t frames = 0;
  int depth = 0;                // interrupts disabled while > 0
  bool irq0_held = false;
  std::deque<uint8_t> keys_held;
  std::vector<PcKeyEvent> script;
  size_t next_key = 0;
  uint64_t max_us = 1800ull * 1000000;
  // KIV_START: the recording holds the frames and the sound from this time on.
  uint64_t start_us = 0;
  PcSoundCut sound_cut;
  size_t sound_frame_bytes = 0;
};
Headless h;

void deliver_held();

// One hardware interrupt, or hold it while interrupts are off. Handlers run with
// interrupts off, as an interrupt gate leaves them.
void raise(int irq, uint8_t code) {
  if (h.depth > 0) {
    if (irq == 0) h.irq0_held = true;  // the controller keeps one request per line
    else h.keys_held.push_back(code);  // the keyboard keeps what was typed
    return;
  }
  h.depth++;
  pc_deliver_irq(irq, code);
  h.depth--;
  deliver_held();
}

void deliver_held() {
  while (h.depth == 0 && (h.irq0_held || !h.keys_held.empty())) {
    h.depth++;
    if (h.irq0_held) {
      h.irq0_held = false;
      pc_deliver_irq(0, 0);
    } else {
      const uint8_t code = h.keys_held.front();
      h.keys_held.pop_front();
      pc_deliver_irq(1, code);
    }
    h.depth--;
  }
}

uint64_t next_key_time() {
  return h.next_key < h.script.size() ? h.script[h.next_key].time_us : UINT64_MAX;
}

uint64_t next_event() {
  uint64_t e = pc_frame_start(h.next_frame);
  if (h.next_irq0 < e) e = h.next_irq0;
  const uint64_t k = next_key_time();
  return k < e ? k : e;
}

// A stop asked for by SIGINT, SIGTERM or SIGHUP: the handler only notes the signal, and the
// main flow ends the act at its next step of the clock, where the recording can be closed in
// order (the log flushed, the WAV header counting what was written). A second signal while
// the first waits (a flow stuck outside the clock, a pipe command that does not end) ends the
// process at once, with the WAV header fixed from the handler.
volatile sig_atomic_t stop_signal = 0;

void on_stop_signal(int sig) {
  if (sig == SIGINT && pc_break_ignored()) return;
  if (stop_signal) {
    pc_record_signal_close();
    _exit(128 + stop_signal);
  }
  stop_signal = sig;
  pc_record_interrupt();
}

// SIGINT and SIGTERM always stop the act; SIGHUP does unless it was ignored when the act
// started (nohup), and SIGINT no longer once the act ignores the break. No SA_RESTART: a
// wait in a system call hears of the signal.
void install_stop_signals() {
  struct sigaction stop {};
  stop.sa_handler = on_stop_signal;
  sigemptyset(&stop.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (sig == SIGHUP && old.sa_handler == SIG_IGN) continue;
    if (sig == SIGINT && pc_break_ignored()) continue;
    sigaction(sig, &stop, nullptr);
  }
}

[[noreturn]] void stopped_by_signal() {
  const int sig = stop_signal;
  if (!pc_record_dir().empty())
    std::fprintf(stderr, "kiv: stopped by signal %d (%s); the recording in %s ends at %.3f s\n", sig,
                 strsignal(sig), pc_record_dir().c_str(), double(pc_record_last_time_us()) / 1e6);
  pc_exit(128 + sig);
}

[[noreturn]] void too_long() {
  std::fprintf(stderr, "kiv: the headless run passed KIV_MAX_SECONDS (%llu s of virtual time); stopping.\n",
               static_cast<unsigned long long>(h.max_us / 1000000));
  pc_exit(2);
}

// Move the clock to `target`, handling every event on the way in time order.
void advance_to(uint64_t target) {
  for (;;) {
    const uint64_t e = next_event();
    if (e > target) break;
    h.now = e;
    if (stop_signal) stopped_by_signal();
    if (h.now > h.max_us) too_long();
    if (pc_frame_start(h.next_frame) == e) {
      h.next_frame++;
      h.frames++;
      // Only a recording takes the frame (a compare when it did not change).
      if (e >= h.start_us && pc_record_active()) pc_record_frame(e, pc_display, pc_dac);
    }
    if (h.next_irq0 == e) {
      h.next_irq0 = pc_next_irq0_us(e);
      raise(0, 0);
    }
    while (next_key_time() == e) raise(1, h.script[h.next_key++].code);
  }
  if (target > h.now) h.now = target;
  if (stop_signal) stopped_by_signal();
  if (h.now > h.max_us) too_long();
}

// The time of the first retrace at or after `t`: the frame a snapshot asked for at `t` shows.
uint64_t first_frame_from(uint64_t t) {
  const uint64_t k = pc_frame_at(t);
  return pc_frame_start(k) == t ? t : pc_frame_start(k + 1);
}

void read_settings() {
  h.max_us = pc_setting(PC_MAX_SECONDS) * 1000000;
  h.start_us = pc_start_us();
  pc_skip_unseen_until(h.start_us);
  if (const char* s = std::getenv("KIV_KEYS")) {
    std::string error;
    if (!pc_parse_keys(s, h.script, error)) {
      std::fprintf(stderr, "kiv: KIV_KEYS: %s\n", error.c_str());
      pc_exit(2);
    }
  }
  PcRecordSettings rs;
  if (const char* s = std::getenv("KIV_RECORD")) rs.dir = s;
  if (const char* s = std::getenv("KIV_SNAPSHOTS")) {
    std::string list = s;
    size_t pos = 0;
    while (pos < list.size()) {
      size_t comma = list.find(',', pos);
      if (comma == std::string::npos) comma = list.size();
      const std::string item = list.substr(pos, comma - pos);
      pos = comma + 1;
      char* end = nullptr;
      const unsigned long long v = std::strtoull(item.c_str(), &end, 10);
      if (item.empty() || *end != 0 || v > 1000000000ull) {
        std::fprintf(stderr, "kiv: KIV_SNAPSHOTS: cannot read \"%s\" (want milliseconds)\n", item.c_str());
        pc_exit(2);
      }
      rs.snapshots_ms.push_back(v);
    }
    std::sort(rs.snapshots_ms.begin(), rs.snapshots_ms.end());
    // A snapshot of a frame before KIV_START's moment is not part of the recording.
    std::erase_if(rs.snapshots_ms, [](uint64_t ms) { return first_frame_from(ms * 1000) < h.start_us; });
  }
  if (const char* s = std::getenv("KIV_VIDEO_PIPE")) rs.pipe_command = s;
  if (!pc_record_read_options(rs)) pc_exit(2);
  if (rs.dir.empty() && (!rs.snapshots_ms.empty() || !rs.pipe_command.empty()))
    std::fprintf(stderr, "kiv: KIV_SNAPSHOTS and KIV_VIDEO_PIPE need KIV_RECORD=DIR\n");
  if (rs.dir.empty()) rs = PcRecordSettings{};
  if ((!rs.dir.empty() || !rs.pipe_command.empty()) && !pc_record_open(rs)) pc_exit(2);
}

void reset_clock() {
  h = Headless{};
  h.next_irq0 = pc_next_irq0_us(0);
  pc_skip_unseen_until(0);
}

bool start() {
  pc_core_reset();
  reset_clock();
  read_settings();
  install_stop_signals();
  return true;
}

uint64_t now_us() { return h.now; }

void idle() {
  const uint64_t edge = pc_next_edge(h.now, RETRACE_US);
  const uint64_t e = next_event();
  advance_to(e < edge ? e : edge);
}

void delay_us(uint64_t us) { advance_to(h.now + us); }

void disable() { h.depth++; }

void enable() {
  if (h.depth > 0) h.depth--;
  deliver_held();
}

void pit_changed() { h.next_irq0 = pc_next_irq0_us(h.now); }
void mode_changed(int) {}
void raise_key(uint8_t code) { raise(1, code); }
// The sound stream starts at clock 0 with every (re)opening; before KIV_START's moment it is cut
// at the frame the mixer gives that moment.
bool audio_open(int rate, int channels, int bits) {
  h.sound_cut = PcSoundCut{pc_skip_sample(h.start_us, rate), 0};
  h.sound_frame_bytes = size_t(channels * bits / 8);
  return pc_record_audio_open(rate, channels, bits, h.sound_cut.first);
}

void audio_write(const void* data, size_t frames) {
  const size_t drop = pc_skip_cut(h.sound_cut, frames);
  if (drop < frames) pc_record_audio(static_cast<const uint8_t*>(data) + drop * h.sound_frame_bytes, frames - drop);
}
size_t audio_queued() { return 0; }
void audio_close() { pc_record_audio_close(); }
bool mouse_reset() { return false; }
void mouse_set_position(int, int) {}
// A recording that failed (already reported) makes a clean end a failed one.
int finish(int status) {
  pc_skip_check_start_reached(h.now);
  if (!pc_record_close() && status == 0) status = 1;
  return status;
}

}  // namespace

const PcBackend pc_headless_backend = {
    .name = "headless",
    .start = start,
    .now_us = now_us,
    .retrace_us = RETRACE_US,
    .idle = idle,
    .delay_us = delay_us,
    .after_retrace_read = idle,
    .disable_interrupts = disable,
    .enable_interrupts = enable,
    .pit_changed = pit_changed,
    .mode_changed = mode_changed,
    .raise_key = raise_key,
    .audio_open = audio_open,
    .audio_write = audio_write,
    .audio_queued = audio_queued,
    .audio_close = audio_close,
    .mouse_reset = mouse_reset,
    .mouse_set_position = mouse_set_position,
    .finish = finish,
    .wakes_late = false,  // virtual time: every poll runs at the edge already
};

// --- test hooks ---

// Tests start from a clean machine whatever the environment says: no settings are read.
void pc_test_reset() {
  if (&pc_backend() != &pc_headless_backend) pc_use_backend(&pc_headless_backend);
  pc_record_close();
  pc_core_reset();
  reset_clock();
}

void pc_test_advance_us(uint64_t us) {
  pc_backend();
  advance_to(h.now + us);
}

void pc_test_key(uint8_t code) { pc_backend().raise_key(code); }

bool pc_test_set_keys(const char* script) {
  pc_backend();
  std::vector<PcKeyEvent> events;
  std::string error;
  if (!pc_parse_keys(script, events, error)) return false;
  h.script = events;
  h.next_key = 0;
  while (h.next_key < h.script.size() && h.script[h.next_key].time_us < h.now) h.next_key++;
  return true;
}

uint64_t pc_frame_count() {
  pc_backend();
  return h.frames;
}

