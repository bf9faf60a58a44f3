// The platform's shared machine state and the table of operations each backend supplies.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/pc_display.h"
#include "platform/pc_keyboard.h"
#include "platform/pc_timer.h"

// What a backend does; the machine state below is common to all of them.
struct PcBackend {
  const char* name;
  // Open what the backend needs (window, threads, recorder). False: it cannot run here.
  bool (*start)();
  // Microseconds since start. Any context.
  uint64_t (*now_us)();
  // Length of the vertical retrace in microseconds, as the retrace bit reports it.
  uint64_t retrace_us;
  // Let time pass until something may have changed (see pc_idle).
  void (*idle)();
  // Let `us` microseconds pass, delivering interrupts meanwhile.
  void (*delay_us)(uint64_t us);
  // Called after every retrace-bit read: let time move on (see pc_in_retrace).
  void (*after_retrace_read)();
  // Interrupt masking (nested); the backend holds delivery while the depth is above 0.
  void (*disable_interrupts)();
  void (*enable_interrupts)();
  // Channel 0 was reprogrammed: IRQ 0 falls due on the new schedule.
  void (*pit_changed)();
  // The video mode changed (0x13 or 0x03).
  void (*mode_changed)(int mode);
  // Deliver a key byte from outside (test hook, window close) as IRQ 1 now or when enabled.
  void (*raise_key)(uint8_t code);
  bool (*audio_open)(int rate, int channels, int bits);
  void (*audio_write)(const void* data, size_t frames);
  size_t (*audio_queued)();
  void (*audio_close)();
  bool (*mouse_reset)();
  void (*mouse_set_position)(int x, int y);
  // Process end: flush recordings, close devices; returns the status to end with. Any thread.
  int (*finish)(int status);
  // The clock wakes late behind the edges it waits for (a host thread), so a timer count read
  // right after a poll saw the retrace bit change is taken at the edge itself.
  bool wakes_late;
};

extern const PcBackend pc_headless_backend;
extern const PcBackend pc_sdl_backend;
// The window backend without its window: wall-clock time, SDL audio, no video subsystem.
extern const PcBackend pc_sdl_audio_backend;

// The backend in use; the first platform call without pc_start picks headless.
const PcBackend& pc_backend();
// Whether a backend runs yet: programs that only use the DOS services (the launcher) start none.
bool pc_backend_started();
// Make `backend` the one in use (pc_start, tests).
void pc_use_backend(const PcBackend* backend);

// The machine: display memory, DAC, mode registers.
extern uint8_t pc_display[PC_DISPLAY_MEMORY_BYTES];
extern uint8_t pc_dac[PC_DAC_BYTES];
extern int pc_mode;

// Interrupt handlers and the counters tests read.
extern std::atomic<PcIrqHandler> pc_irq_handler[2];
extern std::atomic<uint64_t> pc_eois;
extern std::atomic<uint64_t> pc_irqs;
extern std::atomic<uint64_t> pc_bios_ticks;
extern std::atomic<uint8_t> pc_kbd_port;
void pc_bios_timer_tick();
void pc_bios_keyboard();
bool pc_keyboard_hooked();  // IRQ 1 runs something other than the BIOS handler

// Run handler of `irq` now as a hardware interrupt (backend has checked masking); for IRQ 1
// `code` is put in the data port first. Caller holds the backend's interrupt exclusion.
void pc_deliver_irq(int irq, uint8_t code);

// Channel 0: reload count (1..65536) and the timer count index at which it was programmed.
extern std::atomic<uint32_t> pc_pit_count;
extern std::atomic<uint64_t> pc_pit_start;
extern std::atomic<int> pc_pit_mode;
// Timer count index at time t: floor(t * 1193182 / 1e6).
inline uint64_t pc_pit_index(uint64_t t_us) { return t_us * PC_PIT_HZ / 1000000; }
// First time (µs) whose count index reaches `index`.
inline uint64_t pc_pit_time(uint64_t index) { return (index * 1000000 + PC_PIT_HZ - 1) / PC_PIT_HZ; }
// Time of the first IRQ 0 strictly after time t.
uint64_t pc_next_irq0_us(uint64_t t_us);

// Retrace arithmetic: frame k's retrace starts at floor(k * NUM / DEN) µs.
inline uint64_t pc_frame_start(uint64_t k) { return k * PC_FRAME_US_NUM / PC_FRAME_US_DEN; }
// The last frame whose retrace has started at or before t.
inline uint64_t pc_frame_at(uint64_t t_us) {
  return ((t_us + 1) * PC_FRAME_US_DEN - 1) / PC_FRAME_US_NUM;
}
// The next retrace edge (start or end) strictly after t, for a retrace `len` µs long.
uint64_t pc_next_edge(uint64_t t_us, uint64_t len);

// Back to the power-on machine state (display, DAC, handlers, channel 0, counters).
void pc_core_reset();

// The mouse driver's state: ranges in driver units, the user handler and its event mask.
struct PcMouse {
  int x0 = 0, x1 = 639, y0 = 0, y1 = 199;
  int x = 320, y = 100;
  int buttons = 0;
  int mask = 0;
  PcMouseHandler handler = nullptr;
};
extern PcMouse pc_mouse;
// A backend saw the pointer or a button change: clamp to the ranges, call the handler.
// Caller holds the interrupt exclusion.
void pc_mouse_event(int events, int x, int y, int buttons);

// Set-1 scan code to the character the BIOS stores with it (UK layout), 0 for none.
uint8_t pc_scan_ascii(uint8_t scan, bool shift);

// Put the terminal back the way it was found (the console input may have changed it).
void pc_console_restore();
