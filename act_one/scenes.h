// The 3D scenes of act one, as the running order calls them.
#pragma once
#include <cstdint>

// Each runs its keyframed flight from the first frame to the last. The flights are still to
// come: for now each does its 2D preparation and finishing only, and the act goes on past it.
void logo3Scene();
void whatScene();
void whoScene();
void beerScene();
void beer2Scene();

// The palette the LOGO3, WHAT and WHO scenes show with (the engine's "root/mpointer.pal"),
// black while the engine has none.
const uint8_t* scenePalette();
