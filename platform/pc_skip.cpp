// Skipping ahead: the virtual clock of a skip and the cut of the sound before a start.
#include "platform/pc_skip.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_settings.h"

namespace {

// The clock is read from any thread (the window's timer thread asks whether a skip runs); the
// rest belongs to the main flow.
std::atomic<bool> active{false};
std::atomic<uint64_t> now{0};
uint64_t end = 0;
uint64_t next_irq0 = 0;
uint64_t unseen_until = 0;

}  // namespace

bool pc_skip_active() { return active.load(); }
uint64_t pc_skip_now() { return now.load(); }
uint64_t pc_skip_end() { return end; }

void pc_skip_unseen_until(uint64_t us) { unseen_until = us; }

uint64_t pc_unseen_us() {
  const bool skipping = active.load();
  if (!skipping && unseen_until == 0) return 0;
  const uint64_t until = skipping ? std::max(end, unseen_until) : unseen_until;
  const uint64_t t = pc_now_us();
  return until > t ? until - t : 0;
}

void pc_skip_begin(uint64_t now_us, uint64_t end_us) {
  if (end_us <= now_us) return;
  now = now_us;
  end = end_us;
  next_irq0 = pc_next_irq0_us(now_us);
  active = true;
}

void pc_skip_pit_changed() { next_irq0 = pc_next_irq0_us(now); }

uint64_t pc_skip_next_event(uint64_t len) {
  return std::min({pc_next_edge(now, len), next_irq0, end});
}

void pc_skip_advance(uint64_t target, void (*irq0)()) {
  if (!active) return;
  target = std::min(target, end);
  while (next_irq0 <= target) {
    now = next_irq0;
    next_irq0 = pc_next_irq0_us(now);  // before the handler, which may reprogram channel 0
    irq0();
  }
  if (target > now) now = target;
  if (now >= end) active = false;
}

void pc_skip_check_start_reached(uint64_t now_us) {
  // Quietly: a bad value has had its report, and this runs on the way out of that one too.
  uint64_t start = 0;
  if (!pc_parse_seconds(std::getenv("KIV_START"), PC_START_MAX_SECONDS, &start) || start <= now_us) return;
  std::fprintf(stderr, "kiv: the act ended at %.3f s of its clock, before KIV_START's %.3f s\n", double(now_us) / 1e6,
               double(start) / 1e6);
}

uint64_t pc_skip_sample(uint64_t us, int rate) {
  if (rate <= 0) return 0;
  return uint64_t(static_cast<unsigned __int128>(us) * unsigned(rate) / 1000000u);
}

size_t pc_skip_cut(PcSoundCut& cut, size_t frames) {
  const uint64_t drop = cut.seen < cut.first ? std::min<uint64_t>(cut.first - cut.seen, frames) : 0;
  cut.seen += frames;
  return size_t(drop);
}
