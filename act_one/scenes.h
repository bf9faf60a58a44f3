// The 3D scenes of act one: keyframed flights run from the running order and the member list.
#pragma once
#include <cstdint>

#include "video/palette.h"

struct Animation;

// Each runs its flight from the first frame to the last (Esc ends it early), with its
// preparation before and its finishing after.
void logo3Scene();
void whatScene();
void whoScene();
void beerScene();
void beer2Scene();

// The palette the LOGO3, WHAT and WHO scenes show with (the engine's "root/mpointer.pal"),
// black while the engine has none.
const uint8_t* scenePalette();
// The built-in palette of the two drink scenes: 32 ramps of 8 shades, entry 8r + j.
extern const uint8_t* const rampPalette;

// The animation slots: every scene loads into slot 0; the callbacks play the current slot.
inline constexpr int ANIMATION_SLOTS = 5;
extern Animation* animationSlots[ANIMATION_SLOTS];
extern int currentSlot;

// How a scene's faces get their texture numbers.
enum class SceneTexture {
  unchanged,    // as the mesh files give them
  perObject,    // each object its own copy of the drink's texture sheet
  first,        // texture 0: the first texture the act loaded
};

struct Scene3d {
  const char* file;              // the ZAN file
  const uint8_t* (*palette)();
  int rate;                      // animation frames a second
  int shading;                   // shading type for every face
  SceneTexture texture;
  void (*draw)();                // one of the three draw steps below
};

// The three draw steps: plain (draw, show), retrace (draw, wait for a retrace, show) and
// backdrop (pictureA under the drawing, show).
void sceneDrawPlain();
void sceneDrawRetrace();
void sceneDrawBackdrop();

// The five scenes' settings, in the order the act shows them.
extern const Scene3d logo3Flight, whatFlight, whoFlight, beerFlight, beer2Flight;

// Loads the scene's animation into slot 0 with its shading and textures and compiles it; the
// caller runs and frees it (runScene3d does both).
Animation* loadScene3d(const Scene3d& scene);
// Palette, rate, load, run through the frame driver, free.
void runScene3d(const Scene3d& scene);
