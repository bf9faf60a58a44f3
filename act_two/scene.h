// Act two's frame driver: a scene's update steps at sceneFps a second of tickCount, one draw
// per frame.
#pragma once
#include <cstdint>

// Runs update (nonzero to go on) up to as many times as the ticks since the last frame ask
// for, then draw, then waits for the next update to fall due; the rest of a frame is dropped.
// After update returns 0: one more draw and one more wait. Returns at once from a wait when
// the held key is Esc. Resets frameIndex to 0 on entry.
void playScene(int32_t (*update)(), void (*draw)());

// Counts tickCount steps over a 1000 ms wait into ticksPerSecond.
void measureTicksPerSecond();
