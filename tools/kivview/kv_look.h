// kivview's palette, texture and light map: read from files or made from code.
#pragma once
#include <cstdint>

#include "tools/kivview/kv_options.h"

// Loads the palette, the texture (into the engine's texture table) and the light map (the
// engine's phong table) that the options name, or makes the built-in ones. Returns the texture
// number for the faces. Files come through the file library; a file of the wrong size is fatal.
int32_t kvLookSetUp(const KvOptions& options);
// The palette kvLookSetUp chose, for the DAC.
const uint8_t* kvLookPalette();
// Empties the texture table and the light map.
void kvLookRelease();

// The built-in pieces, exposed for tests.
void kvGrayPalette(uint8_t* palette);   // 0 black, 127 and up white
void kvRampPalette(uint8_t* palette);   // 32 hues of 8 shades: entry 8r + j
// A checker of 32-texel squares with a diagonal stripe; `ramps`: values are ramp numbers
// 0..31 (for the lit types' texel * 8 + level), else gray levels.
void kvBuiltInTexture(uint8_t* texture, bool ramps);
void kvBuiltInLightMap(uint8_t* lightMap);  // levels 0..7, brightest at the centre
