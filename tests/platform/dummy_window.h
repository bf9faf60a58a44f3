// The window backend on SDL's dummy video and audio drivers, for tests that run it without a
// display, and the key events a viewer would make.
#pragma once
#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/pc_core.h"
#include "platform/pc_display.h"

// Starts the window backend in mode 13h; ends the (death-test) process with 1 when it cannot.
inline void open_window() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  pc_use_backend(&pc_sdl_backend);
  if (&pc_backend() != &pc_sdl_backend) std::_Exit(1);
  pc_set_mode(0x13);
}

// A key press or release as SDL delivers it from the keyboard.
inline void push_key(SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  SDL_PushEvent(&e);
}
