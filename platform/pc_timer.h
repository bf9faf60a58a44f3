// The programmable interval timer (channel 0), the interrupt vectors and the interrupt controller.
#pragma once
#include <cstdint>

inline constexpr uint32_t PC_PIT_HZ = 1193182;

// Program channel 0: `mode` 2 (rate generator) or 3 (square wave), binary, with `count`
// (0 means 65536). Counting restarts from `count` now. IRQ 0 then falls due every `count`
// timer counts. Main flow, interrupts usually disabled; never blocks.
void pc_pit_program(int mode, uint16_t count);
// Latch channel 0 and read its current count (counting down at PC_PIT_HZ). Never blocks.
uint16_t pc_pit_read();

// An interrupt handler: called in interrupt context (sdl: the timer thread for IRQ 0, the
// main thread's event pump for IRQ 1; headless: synchronously at its virtual time).
using PcIrqHandler = void (*)();

// Install `handler` on hardware IRQ `irq` (0 timer, 1 keyboard) and return the previous one.
// The first previous handler is the BIOS's own: for IRQ 0 the 18.2 Hz tick, which also
// acknowledges the controller; for IRQ 1 the BIOS keyboard handler, which reads the data
// port, fills the BIOS keyboard buffer and acknowledges. Main flow.
PcIrqHandler pc_irq_set(int irq, PcIrqHandler handler);

// Non-specific end of interrupt (out 20h, 20h). Handlers call it once per interrupt.
void pc_eoi();
// How many EOIs were sent and how many hardware interrupts were delivered (for tests).
uint64_t pc_eoi_count();
uint64_t pc_irq_count();
// How many times the BIOS timer tick has run (for tests of the chain).
uint64_t pc_bios_tick_count();
