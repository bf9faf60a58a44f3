// Act two's start-up and shutdown: its options, the sound library with its songs and samples,
// the older engine start, the timer, the tables, buffers and textures.
#pragma once
#include <cstdint>

#include "act_two/state.h"

// Routes the shared modules to the older build's pieces: sys_error and memAlloc of the file
// library, engine and video go to exitWithMessage and the older memory manager, the
// quick-exit keys to exitWithMessage, the held-key fetch, showFrame without clearing, and
// exitWithMessage's shutdown to actShutdown. First thing the program does.
void useOlderKernel();

// "-486DX4" selects cpuOption 2, "-486DX2" 3 ("/" works as "-", case ignored); a later
// option overrides an earlier one, anything else is ignored.
void readOptions(int argc, char** argv);

// Tables, sound library, samples, songs, startEngine, timer, waves, buffers, textures.
void actStartup();

// The older engine start: banner, trig and division tables, memory manager and file library
// (when not running yet), keyboard, the engine's file list, the back-buffer block in mode 13h,
// the pointer palette.
void startEngine();
// Undoes what startEngine did, and only that: an error before the engine started shuts down
// nothing it never started.
void stopEngine();
// exitWithMessage's shutdown: song output stopped, timer removed, stopEngine.
void actShutdown();

// The back-buffer block startEngine allocated (128000 bytes), or null.
uint8_t* backBufferBlock();
// selectMode13h with the back-buffer block; a refusal ends the act through exitWithMessage.
void selectSceneMode();

// The timer daemon's per-tick hook: the driver update while the song plays, then one tick of
// tickCount while clockRunning is set. Interrupt context.
void tickHook();

// Starts `sample` on `voice` at full volume, panning 0, `hz`, from its first frame, no loop.
void playEffect(int voice, Act2Sample sample, uint32_t hz);

// The engine banner that startEngine prints after "Initializing ".
extern const char engine_banner[];
