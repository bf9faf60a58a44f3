// The planet surface: five shots lit by the shadow map, the picture insert, the planet globe
// shown in its own colours, and the Frenk finale.
#pragma once
#include <cstdint>

struct World;

inline constexpr int SURFACE_SHOTS = 5;
inline constexpr int HEIGHT_PICTURE_BYTES = 65536;
// What of the height picture texture slot 0 takes over from the globe sequence on.
inline constexpr int HEIGHT_TO_SLOT = 64000;

// The shot worlds, indexed by scenePart: "scene17.wld" .. "scene21.wld"; null when not loaded.
extern World* surfaceWorld[SURFACE_SHOTS];

// The end of planetSurface (scenes.h): Frenk turns away from 1000 units in front of the viewer
// to z 7900 under the pointer palette.
void frenkFinale();

// The steps of the five shots for playScene.
int32_t surfaceUpdate();
void surfaceDraw();
