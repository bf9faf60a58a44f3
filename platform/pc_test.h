// Test hooks of the headless platform: reset it, move its virtual clock, feed it key bytes.
#pragma once
#include <cstdint>

// Back to the state of a fresh process on the headless backend: clock at 0, text mode,
// display memory and DAC black, the BIOS handlers on IRQ 0 and 1, channel 0 programmed with
// count 0 (65536), interrupts enabled, all counters 0, no key script, no recording.
// Main flow; never call it from a handler.
void pc_test_reset();

// Let `us` microseconds of virtual time pass, delivering every retrace, IRQ 0 and scripted
// key that falls due in time order (held while interrupts are disabled). Main flow.
void pc_test_advance_us(uint64_t us);

// The keyboard controller receives `code` (set 1; bit 7 = release) and raises IRQ 1 now
// (held until interrupts are enabled again if they are off). Main flow.
void pc_test_key(uint8_t code);

// Replace the key script with `script` (the KIV_KEYS form "T:KEY,..."); false when it does
// not parse (the old script then stays). Main flow.
bool pc_test_set_keys(const char* script);

// Shown frames so far: one per vertical-retrace start that has passed.
uint64_t pc_frame_count();
