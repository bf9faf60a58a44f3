// The timer daemon: calibration against the retrace, IRQ 0 ticks, the chained BIOS tick.
#include "input/timer.h"

#include "kernel/syserror.h"
#include "platform/pc_clock.h"
#include "platform/pc_display.h"
#include "platform/pc_timer.h"

static const char rcsid[] = "$Id: TIMER.C 1.11 1996/05/14 01:52:09 zorvath Exp $";

std::atomic<uint16_t> timer_period{0};
std::atomic<uint16_t> timer_reload{0};
std::atomic<uint16_t> timer_rate{0};
std::atomic<uint32_t> timer_ticks{0};
std::atomic<int> timer_ticking{0};

namespace {

std::atomic<void (*)()> tick_hook{nullptr};
std::atomic<PcIrqHandler> previous{nullptr};
int installed = 0;
// Only the handler touches it.
uint16_t chain = 0;

void timer_handler() {
  if (timer_ticking.load(std::memory_order_relaxed)) {
    timer_ticks.store(timer_ticks.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }
  if (void (*hook)() = tick_hook.load(std::memory_order_acquire)) hook();
  // The BIOS tick runs when the accumulated frame lengths pass 65536 counts, and it
  // acknowledges the controller itself; otherwise this handler does, once.
  const uint32_t sum = static_cast<uint32_t>(chain) + timer_period.load(std::memory_order_relaxed);
  chain = static_cast<uint16_t>(sum);
  PcIrqHandler bios = previous.load(std::memory_order_acquire);
  if (sum > 0xFFFF && bios) {
    bios();
  } else {
    pc_eoi();
  }
}

// The counter read just after a retrace ends, so two reads are one frame apart.
uint16_t count_after_retrace() {
  while (!pc_in_retrace()) {
  }
  while (pc_in_retrace()) {
  }
  return pc_pit_read();
}

}  // namespace

void timer_set_tick_hook(void (*hook)()) { tick_hook.store(hook, std::memory_order_release); }

uint16_t timer_chain() { return chain; }

int timer_install() {
  if (installed) return 0;
  installed = 1;
  pc_disable_interrupts();
  previous.store(pc_irq_set(0, timer_handler), std::memory_order_release);
  pc_enable_interrupts();
  timer_calibrate();
  return 1;
}

int timer_remove() {
  if (!installed) return 0;
  installed = 0;
  pc_disable_interrupts();
  pc_pit_program(3, 0);
  pc_irq_set(0, previous.load());
  pc_enable_interrupts();
  return 1;
}

void timer_calibrate() {
  pc_pit_program(2, 0);
  const uint16_t first = count_after_retrace();
  const uint16_t second = count_after_retrace();
  const uint16_t period = static_cast<uint16_t>(first - second);
  // The reload is 1000 counts shorter than the frame; a shorter frame cannot be served.
  if (period <= 1000) sys_error("timer_calibrate: display frame too short to time", rcsid, "timer.c", __LINE__);
  timer_period = period;
  timer_reload = static_cast<uint16_t>(period - 1000);
  timer_rate = static_cast<uint16_t>(1193000u / period);
  timer_ticks = 0;
  pc_disable_interrupts();
  pc_pit_program(3, timer_reload);
  pc_enable_interrupts();
}
