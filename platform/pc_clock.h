// The platform clock, interrupt masking, the idle step and the DOS millisecond delay.
#pragma once
#include <cstdint>

// Microseconds since the platform started. Virtual in the headless backend, wall time in sdl
// (moved ahead by every skip, KIV_START or F9; virtual while one runs, see pc_skip.h).
// Any context; never blocks.
uint64_t pc_now_us();

// One step of a busy loop: lets time pass until something may have changed (the next
// interrupt, retrace edge or input event). Every loop that waits on a value written by an
// interrupt calls it. Main flow only; may block briefly (headless jumps to the next event;
// sdl sleeps until an interrupt, a retrace with a new picture due, or at most 12 ms).
void pc_idle();

// The C library's delay(ms): lets `ms` milliseconds pass, delivering interrupts meanwhile.
// Main flow only.
void pc_delay_ms(uint32_t ms);

// cli / sti. While disabled no interrupt handler starts; ones that fall due run when they are
// enabled again. Nested pairs are allowed. Any context.
void pc_disable_interrupts();
void pc_enable_interrupts();

// RAII form for a short critical section in the main flow.
struct PcInterruptsOff {
  PcInterruptsOff() { pc_disable_interrupts(); }
  ~PcInterruptsOff() { pc_enable_interrupts(); }
  PcInterruptsOff(const PcInterruptsOff&) = delete;
  PcInterruptsOff& operator=(const PcInterruptsOff&) = delete;
};
