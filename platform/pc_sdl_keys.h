// SDL scancodes to set-1 scan codes: the one table the SDL backend translates keys through.
#pragma once
#include <SDL2/SDL_scancode.h>

#include <cstdint>

struct PcSdlKey {
  uint8_t code;      // set-1 make code, 0 when the key has none
  bool extended;     // sent after an E0 prefix byte
};

PcSdlKey pc_sdl_key(SDL_Scancode scancode);
