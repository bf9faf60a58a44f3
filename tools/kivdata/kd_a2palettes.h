// Act two's palettes: the space palette, its pointer-palette twin, and the two spare palettes.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/kivdata/kd_shade.h"

// The layout every act-two scene palette keeps (the older engine lights a face turned to the
// viewer 16, an edge-on face 86 and silhouette corners up to 112):
//   0 black; 1 text shadow; 2..14 a dim ramp between them; 15 text ink;
//   16..127 the lighting ramp, brightest at 16 and darker at every step; the light-map
//     textured faces land here too as texel * 8 + level (texels 2..13, level 0 brightest);
//   128..191 star whites, every one clearly visible on black;
//   192..253 texture colours, each range dark to bright: metal, green, blue, clouds, fire;
//   254 set by the scenes; 255 the laser.
inline constexpr uint8_t KD_A2_SHADOW = 1;
inline constexpr uint8_t KD_A2_INK = 15;
inline constexpr KdRange KD_A2_LIGHT{16, 112};
inline constexpr KdRange KD_A2_STARS{128, 64};
inline constexpr KdRange KD_A2_METAL{192, 12};
inline constexpr KdRange KD_A2_GREEN{204, 12};
inline constexpr KdRange KD_A2_BLUE{216, 12};
inline constexpr KdRange KD_A2_CLOUD{228, 8};
inline constexpr KdRange KD_A2_FIRE{236, 18};
inline constexpr uint8_t KD_A2_LASER = 255;
// Light-map textured faces: texel t and light level l (0..7) show colour 8 * t + l.
inline constexpr int KD_A2_LAND_FIRST = 2;
inline constexpr int KD_A2_LAND_LAST = 13;

// "space.pal": cool steel light over the layout above.
std::vector<uint8_t> kdSpacePalette();
// "mpointer.pal": the first palette after the mode set, and the space palette's stand-in on
// slower machines, so the same layout with a warmer light.
std::vector<uint8_t> kdActTwoPointerPalette();
// "texture.pal" and "myphong.pal": loaded with the engine's list, not shown by the act.
std::vector<uint8_t> kdActTwoSparePalette(int variant);
// The act's built-in landscape palette: 32 ramps of 8, entry 8 * ramp + level = base - level *
// step, so level 0 is each ramp's brightest. The planet texture's texels are its ramp numbers.
void kdLandPalette(uint8_t* palette);
