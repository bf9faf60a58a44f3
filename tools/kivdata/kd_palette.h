// The palettes of the engine files and the act's built-in ramp palette.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/kivdata/kd_canvas.h"
#include "tools/kivdata/kd_shade.h"

// Colours the engine's text and pointer use in every engine palette.
inline constexpr uint8_t KD_INK = 253;     // font glyphs, pointer fill
inline constexpr uint8_t KD_SHADE = 1;     // font shadow, pointer outline (near black)

// Scene palette of the flat-shaded scenes ("root/mpointer.pal"): 17..57 is the shade ramp
// the pipeline lights faces into, in four hues of rising brightness (below). A face's shade
// is 17 + 62 (0.4 c + 0.05 c^8 + 0.2) for the cosine c between its normal and the light, so
// a face square to the light takes 57, one at 40 degrees 48, at 62 degrees 41, edge-on 29.
inline constexpr KdRange KD_SCENE_SHADOW{17, 14};  // turned from the light: violet
inline constexpr KdRange KD_SCENE_TEAL{31, 12};    // half lit
inline constexpr KdRange KD_SCENE_ROSE{43, 8};     // well lit
inline constexpr KdRange KD_SCENE_GOLD{51, 7};     // facing the light
std::vector<uint8_t> kdScenePalette();
// Keyframe editor palette ("root/space.pal"): a cool grey shade ramp at 17..57, the axis
// colour 254 and the wireframe colour 255.
std::vector<uint8_t> kdEditorPalette();
// Texture palettes ("root/texture.pal", "root/myphong.pal"): 32 colours of 8 shades each,
// entry 8 * colour + light, for the light-mapped fillers.
std::vector<uint8_t> kdShadeGroupPalette(int variant);
// The act's built-in ramp palette of the textured scenes: 32 ramps of 8 entries.
void kdRampPalette(uint8_t* palette);
// A ramp through several keys spread evenly over [first, first + count).
void kdKeyedRamp(uint8_t* palette, int first, int count, const KdRgb* keys, int nkeys);
