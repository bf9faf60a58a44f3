// Act two's textures and maps: the six 256 x 256 texture slots, the light map and the
// explosion picture.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/kivdata/kd_engine.h"

inline constexpr int KD_TEX = 256;  // textures are KD_TEX x KD_TEX texels, row stride KD_TEX

// Texels in the space palette's metal range: riveted, brushed plates (slot 0, "metal.pcx").
std::vector<uint8_t> kdMetalTexture();
// Environment maps (their centre is what a face turned to the viewer reflects), texels in
// the space palette's green range (slot 1, "green.pcx": a glowing plasma sky) and blue range
// (slot 2, "blue.pcx": a sky with a sun over water).
std::vector<uint8_t> kdGreenEnvironment();
std::vector<uint8_t> kdBlueEnvironment();
// Land seen from above for the light-mapped filler: texels 2..13 only, 2 the brightest
// (slot 3, "landtex.pcx").
std::vector<uint8_t> kdLandTexture();
// Clouds for the transparent filler: 0 where the sky shows through, else the space palette's
// cloud greys and whites (slot 4, "clouds.pcx").
std::vector<uint8_t> kdCloudTexture();
// A planet's surface for the landscape palette: texels are its ramp numbers 0..31 (slot 5,
// "mcd.pcx"): seas, coasts, plains, forests, mountains, ice caps.
std::vector<uint8_t> kdPlanetTexture();

// The light map "myphong.dat": levels 0..7, 0 (brightest) where a face looks at the light
// and darker towards the rim.
std::vector<uint8_t> kdActTwoLightMap();
// "expl.raw": 320 x 200 flames in the space palette's fire colours all over the frame (the
// rings of an explosion reveal it wherever they open), a little hotter at the centre.
std::vector<uint8_t> kdExplosionPicture();

// Appends the six textures as PCX files, slot order ("metal.pcx" .. "mcd.pcx").
void kdActTwoTextureFiles(std::vector<KdFile>& out);
