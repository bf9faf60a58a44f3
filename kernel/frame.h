// The frame driver: runs one effect's init, update and draw, paced by timer ticks.
#pragma once
#include <cstdint>

#include "input/input.h"

// The keyboard device opened at boot; run_effect polls it and update steps may read its key
// and ascii fields (cleared after the first update of each frame).
extern InputDevice* key_device;

// Runs one effect to its end: update returning 0, or Esc. Paced by the timer ticks at
// effect_rate updates a second while frame_skipping is on, one update per draw otherwise.
void run_effect(void (*init)(), int (*update)(), void (*draw)());

// How many updates a frame runs after `elapsed` ticks: trunc(elapsed / ticks_per_update),
// elapsed taken as an unsigned 32-bit count. Exposed for tests.
uint32_t frame_updates_due(uint32_t elapsed, float ticks_per_update);
