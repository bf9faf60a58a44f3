// The machine state common to every backend and the contract's entry points over it.
#include "platform/pc_core.h"

#include <cstring>

#include "platform/pc_audio.h"
#include "platform/pc_clock.h"

uint8_t pc_display[PC_DISPLAY_MEMORY_BYTES];
uint8_t pc_dac[PC_DAC_BYTES];
int pc_mode = 0x03;
static uint8_t misc_output = 0x67;  // what the BIOS leaves for text mode

std::atomic<PcIrqHandler> pc_irq_handler[2] = {pc_bios_timer_tick, pc_bios_keyboard};
std::atomic<uint64_t> pc_eois{0};
std::atomic<uint64_t> pc_irqs{0};
std::atomic<uint64_t> pc_bios_ticks{0};
std::atomic<uint8_t> pc_kbd_port{0};
std::atomic<uint32_t> pc_pit_count{65536};
std::atomic<uint64_t> pc_pit_start{0};
std::atomic<int> pc_pit_mode{3};
PcMouse pc_mouse;

static const PcBackend* backend = nullptr;

// The BIOS keyboard buffer: 15 keystrokes, as the BIOS data area holds.
static uint16_t key_buffer[16];
static int key_head = 0, key_tail = 0;
static bool bios_shift = false;
static bool bios_extended = false;

const PcBackend& pc_backend() {
  if (!backend) pc_use_backend(&pc_headless_backend);
  return *backend;
}

bool pc_backend_started() { return backend != nullptr; }

void pc_use_backend(const PcBackend* b) {
  backend = b;
  if (!b->start()) backend = nullptr;
}

void pc_core_reset() {
  std::memset(pc_display, 0, sizeof pc_display);
  std::memset(pc_dac, 0, sizeof pc_dac);
  pc_mode = 0x03;
  misc_output = 0x67;
  pc_irq_handler[0] = pc_bios_timer_tick;
  pc_irq_handler[1] = pc_bios_keyboard;
  pc_eois = 0;
  pc_irqs = 0;
  pc_bios_ticks = 0;
  pc_kbd_port = 0;
  pc_pit_count = 65536;
  pc_pit_start = 0;
  pc_pit_mode = 3;
  pc_mouse = PcMouse{};
  key_head = key_tail = 0;
  bios_shift = bios_extended = false;
}

uint64_t pc_next_irq0_us(uint64_t t_us) {
  const uint64_t count = pc_pit_count.load();
  const uint64_t start = pc_pit_start.load();
  const uint64_t index = pc_pit_index(t_us);
  // The next multiple of `count` past `start` whose time lies after t.
  uint64_t n = index < start ? start + count : start + ((index - start) / count + 1) * count;
  uint64_t when = pc_pit_time(n);
  while (when <= t_us) when = pc_pit_time(n += count);
  return when;
}

uint64_t pc_next_edge(uint64_t t_us, uint64_t len) {
  const uint64_t k = pc_frame_at(t_us);
  const uint64_t end = pc_frame_start(k) + len;
  return t_us < end ? end : pc_frame_start(k + 1);
}

void pc_deliver_irq(int irq, uint8_t code) {
  if (irq == 1) pc_kbd_port = code;
  pc_irqs++;
  PcIrqHandler handler = pc_irq_handler[irq].load();
  if (handler) handler();
}

// The BIOS's own IRQ 0: the 18.2 Hz time-of-day tick.
void pc_bios_timer_tick() {
  pc_bios_ticks++;
  pc_eoi();
}

// The BIOS's own IRQ 1: presses become keystrokes in the buffer; shift state is followed.
void pc_bios_keyboard() {
  const uint8_t code = pc_kbd_port.load();
  if (code == 0xE0) {
    bios_extended = true;
  } else {
    const uint8_t scan = code & 0x7F;
    const bool release = code & 0x80;
    if (scan == 0x2A || scan == 0x36) {
      bios_shift = !release;
    } else if (!release) {
      const uint8_t ascii = bios_extended ? 0 : pc_scan_ascii(scan, bios_shift);
      const int next = (key_tail + 1) % 16;
      if (next != key_head) {  // a full buffer drops the key, as the BIOS beeps and does
        key_buffer[key_tail] = uint16_t(scan << 8 | ascii);
        key_tail = next;
      }
    }
    bios_extended = false;
  }
  pc_eoi();
}

bool pc_keyboard_hooked() { return pc_irq_handler[1].load() != pc_bios_keyboard; }

// --- display ---

// The adapter's standard 256-colour table, which the BIOS loads into the DAC on every mode-13h
// set: the 16 EGA colours, a 16-step grey ramp, nine hue wheels of 24 colours (high, medium and
// low intensity, each at high, medium and low saturation), then 8 black entries.
struct VgaTable {
  uint8_t rgb[PC_DAC_BYTES];
};

constexpr VgaTable make_vga_table() {
  VgaTable t{};
  int n = 0;
  auto put = [&](int r, int g, int b) {
    t.rgb[n++] = uint8_t(r);
    t.rgb[n++] = uint8_t(g);
    t.rgb[n++] = uint8_t(b);
  };
  for (int i = 0; i < 16; i++) {
    const int bright = i & 8 ? 21 : 0;
    const int green = i == 6 ? 21 : (i & 2 ? 42 : 0);  // colour 6 is brown, not dark yellow
    put((i & 4 ? 42 : 0) + bright, green + bright, (i & 1 ? 42 : 0) + bright);
  }
  constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int v : greys) put(v, v, v);
  // Each wheel steps between five component levels: from blue, red rises, blue falls, green
  // rises, red falls, blue rises, green falls, four steps each.
  constexpr int levels[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  for (const auto& l : levels) {
    for (int i = 0; i < 24; i++) {
      const int s = i / 4, u = i % 4;
      const int r[6] = {u, 4, 4, 4 - u, 0, 0};
      const int g[6] = {0, 0, u, 4, 4, 4 - u};
      const int b[6] = {4, 4 - u, 0, 0, u, 4};
      put(l[r[s]], l[g[s]], l[b[s]]);
    }
  }
  while (n < PC_DAC_BYTES) put(0, 0, 0);
  return t;
}

constexpr VgaTable vga_table = make_vga_table();
static_assert(vga_table.rgb[15 * 3] == 63 && vga_table.rgb[40 * 3] == 63 && vga_table.rgb[40 * 3 + 1] == 0);

void pc_set_mode(int mode) {
  const PcBackend& b = pc_backend();
  if (mode != 0x13 && mode != 0x03) return;  // the adapter keeps its mode for others
  pc_mode = mode;
  std::memset(pc_display, 0, sizeof pc_display);
  if (mode == 0x13) std::memcpy(pc_dac, vga_table.rgb, sizeof pc_dac);
  b.mode_changed(mode);
}

int pc_get_mode() {
  pc_backend();
  return pc_mode;
}

uint8_t* pc_display_memory() { return pc_display; }

void pc_dac_write(int first, int count, const uint8_t* rgb) {
  pc_backend();
  for (int i = 0; i < count * 3; i++) pc_dac[((first & 255) * 3 + i) % PC_DAC_BYTES] = rgb[i] & 63;
}

void pc_dac_read(int first, int count, uint8_t* rgb) {
  pc_backend();
  for (int i = 0; i < count * 3; i++) rgb[i] = pc_dac[((first & 255) * 3 + i) % PC_DAC_BYTES];
}

// A busy poll on the real machine sees the retrace bit change within microseconds; a host thread
// may wake long after the edge. So that timer_calibrate measures the display and not the host's
// wake-up latency, the interval timer read that follows a poll which saw the bit change is taken
// at that edge (while the edge is recent).
static bool last_retrace = false;
static uint64_t retrace_edge_us = 0;
static bool retrace_edge_seen = false;
static constexpr uint64_t EDGE_RECENT_US = 20000;

bool pc_in_retrace() {
  const PcBackend& b = pc_backend();
  const uint64_t now = b.now_us();
  const uint64_t start = pc_frame_start(pc_frame_at(now));
  const bool in = now < start + b.retrace_us;
  retrace_edge_seen = b.wakes_late && in != last_retrace;
  retrace_edge_us = in ? start : start + b.retrace_us;
  last_retrace = in;
  b.after_retrace_read();
  return in;
}

void pc_write_misc_output(uint8_t value) { misc_output = value; }
uint8_t pc_read_misc_output() { return misc_output; }

// --- clock ---

uint64_t pc_now_us() { return pc_backend().now_us(); }
void pc_idle() { pc_backend().idle(); }
void pc_delay_ms(uint32_t ms) { pc_backend().delay_us(uint64_t(ms) * 1000); }
void pc_disable_interrupts() { pc_backend().disable_interrupts(); }
void pc_enable_interrupts() { pc_backend().enable_interrupts(); }

// --- interval timer and interrupt controller ---

void pc_pit_program(int mode, uint16_t count) {
  const PcBackend& b = pc_backend();
  pc_pit_mode = mode;
  pc_pit_count = count ? count : 65536;
  pc_pit_start = pc_pit_index(b.now_us());
  b.pit_changed();
}

uint16_t pc_pit_read() {
  const PcBackend& b = pc_backend();
  const uint64_t count = pc_pit_count.load();
  uint64_t now = b.now_us();
  if (retrace_edge_seen && now >= retrace_edge_us && now - retrace_edge_us < EDGE_RECENT_US) now = retrace_edge_us;
  retrace_edge_seen = false;
  const uint64_t index = pc_pit_index(now);
  const uint64_t start = pc_pit_start.load();
  const uint64_t done = index > start ? (index - start) % count : 0;
  return uint16_t(count - done);  // 65536 reads as 0, as the chip shows it
}

PcIrqHandler pc_irq_set(int irq, PcIrqHandler handler) {
  pc_backend();
  if (irq != 0 && irq != 1) return nullptr;
  return pc_irq_handler[irq].exchange(handler);
}

void pc_eoi() { pc_eois++; }
uint64_t pc_eoi_count() { return pc_eois.load(); }
uint64_t pc_irq_count() { return pc_irqs.load(); }
uint64_t pc_bios_tick_count() { return pc_bios_ticks.load(); }

// --- keyboard and mouse ---

uint8_t pc_kbd_data() { return pc_kbd_port.load(); }

bool pc_bios_key_waiting() {
  PcInterruptsOff off;
  return key_head != key_tail;
}

uint16_t pc_bios_key_read() {
  PcInterruptsOff off;
  if (key_head == key_tail) return 0;
  const uint16_t key = key_buffer[key_head];
  key_head = (key_head + 1) % 16;
  return key;
}

bool pc_mouse_reset() {
  const PcBackend& b = pc_backend();
  PcInterruptsOff off;
  pc_mouse = PcMouse{};  // a reset also drops the user handler
  return b.mouse_reset();
}

void pc_mouse_hide() {}

void pc_mouse_set_position(int x, int y) {
  const PcBackend& b = pc_backend();
  {
    PcInterruptsOff off;
    pc_mouse.x = x < pc_mouse.x0 ? pc_mouse.x0 : x > pc_mouse.x1 ? pc_mouse.x1 : x;
    pc_mouse.y = y < pc_mouse.y0 ? pc_mouse.y0 : y > pc_mouse.y1 ? pc_mouse.y1 : y;
  }
  b.mouse_set_position(pc_mouse.x, pc_mouse.y);
}

void pc_mouse_set_range_x(int x0, int x1) {
  PcInterruptsOff off;
  pc_mouse.x0 = x0 < x1 ? x0 : x1;
  pc_mouse.x1 = x0 < x1 ? x1 : x0;
}

void pc_mouse_set_range_y(int y0, int y1) {
  PcInterruptsOff off;
  pc_mouse.y0 = y0 < y1 ? y0 : y1;
  pc_mouse.y1 = y0 < y1 ? y1 : y0;
}

void pc_mouse_set_handler(int mask, PcMouseHandler fn) {
  PcInterruptsOff off;
  pc_mouse.mask = mask;
  pc_mouse.handler = fn;
}

void pc_mouse_event(int events, int x, int y, int buttons) {
  pc_mouse.x = x < pc_mouse.x0 ? pc_mouse.x0 : x > pc_mouse.x1 ? pc_mouse.x1 : x;
  pc_mouse.y = y < pc_mouse.y0 ? pc_mouse.y0 : y > pc_mouse.y1 ? pc_mouse.y1 : y;
  pc_mouse.buttons = buttons;
  if (pc_mouse.handler && (events & pc_mouse.mask))
    pc_mouse.handler(events & pc_mouse.mask, pc_mouse.x, pc_mouse.y, buttons);
}

// --- audio ---

bool pc_audio_open(int rate, int channels, int bits) {
  if (rate <= 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
  return pc_backend().audio_open(rate, channels, bits);
}
void pc_audio_write(const void* data, size_t frames) { pc_backend().audio_write(data, frames); }
size_t pc_audio_queued() { return pc_backend().audio_queued(); }
void pc_audio_close() { pc_backend().audio_close(); }
