// Skipping ahead: the show runs on a virtual clock, unseen and unheard, up to a later moment.
//
// KIV_START=SECONDS starts an act at that moment of its clock, and F9 in the window skips ten
// seconds ahead. Either way everything up to the moment runs exactly as it would in real time
// (the same interrupts at the same clock times, so the same picture, palette, song position and
// voices), only nothing is shown, heard or recorded before it.
//
// The headless backend's clock is virtual already: it only keeps the recorder away from what
// comes before the start (pc_skip_sample, and no frame before the start is handed over). The
// window backend runs the skip on the virtual clock below: its own clock stops following the
// wall, the main flow's waits jump from event to event delivering IRQ 0 themselves at the times
// channel 0 gives, and at the skip's end the wall clock goes on from there.
#pragma once
#include <cstddef>
#include <cstdint>

// How far F9 skips.
inline constexpr uint64_t PC_SKIP_KEY_US = 10000000;

// Whether a skip runs. Any context.
bool pc_skip_active();
// The virtual clock of the skip that runs (or ran last). Any context.
uint64_t pc_skip_now();
// Where the skip that runs (or ran last) ends.
uint64_t pc_skip_end();

// Start a skip: the clock stands at `now_us` and runs virtually up to `end_us` (a skip to a
// moment that is not later does nothing). IRQ 0 falls due on channel 0's schedule. Main flow.
void pc_skip_begin(uint64_t now_us, uint64_t end_us);
// Channel 0 was reprogrammed during the skip: IRQ 0 falls due on the new schedule. Main flow.
void pc_skip_pit_changed();
// The time a busy loop's step moves the clock to: the next retrace edge (the retrace `len` µs
// long) or IRQ 0, whichever comes first; never past the end. Main flow.
uint64_t pc_skip_next_event(uint64_t len);
// Let the clock move to `target`, no further than the end, calling `irq0` for every IRQ 0 due on
// the way, in time order, with the clock at its time (the caller holds it while interrupts are
// off). Reaching the end ends the skip, after the IRQ 0 due at the end itself. Main flow.
void pc_skip_advance(uint64_t target, void (*irq0)());

// How long from now nothing is shown, heard or recorded: up to the moment a start or a skip runs
// to; 0 once it is reached, and for a show seen from its beginning. Work that only matters for
// what is seen may be left out while this is long. Main flow.
uint64_t pc_unseen_us();
// The headless backend's start: nothing before `us` of its clock is recorded (0: all is).
// Main flow.
void pc_skip_unseen_until(uint64_t us);

// At the process's end: an act that ended before KIV_START's moment says so on standard error
// (its recording holds nothing), with the time it ended at. Main flow.
void pc_skip_check_start_reached(uint64_t now_us);

// Sample frame `index` of a sound stream at `rate` frames a second belongs to the clock time
// index / rate s, as the mixer counts: the first frame at or after `us` is floor(us * rate /
// 1e6). Pure.
uint64_t pc_skip_sample(uint64_t us, int rate);

// The front of a sound stream that falls before a start: every frame before `first` is dropped.
struct PcSoundCut {
  uint64_t first = 0;  // the stream's first kept frame
  uint64_t seen = 0;   // frames of the stream so far
};
// Of the next `frames` frames of the stream, how many at their front fall before the cut.
size_t pc_skip_cut(PcSoundCut& cut, size_t frames);
