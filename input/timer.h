// The timer daemon: IRQ 0 at about the display rate, the tick counter and the per-tick hook.
#pragma once
#include <atomic>
#include <cstdint>

// Measured by timer_calibrate; the handler reads timer_period on its own thread (sdl).
extern std::atomic<uint16_t> timer_period;  // one display frame in interval-timer counts
extern std::atomic<uint16_t> timer_reload;  // timer_period - 1000: the count programmed
extern std::atomic<uint16_t> timer_rate;    // 1193000 / timer_period: refresh rate in hertz
// Counts interrupts while timer_ticking is set; written only by the handler.
extern std::atomic<uint32_t> timer_ticks;
// Set and cleared by the frame driver; cleared by the timer shutdown.
extern std::atomic<int> timer_ticking;

// Hook IRQ 0 and calibrate: 1 when installed, 0 when already installed. Main flow.
int timer_install();
// Back to 18.2 Hz and the previous handler: 1 when removed, 0 when not installed. Main flow.
int timer_remove();
// Measure the display's frame period and reprogram the interval timer. Main flow.
void timer_calibrate();
// The hook the handler calls once per interrupt (act one: sound_tick; act two: tickHook).
// Null means no hook.
void timer_set_tick_hook(void (*hook)());
// The chain accumulator, readable for tests.
uint16_t timer_chain();
