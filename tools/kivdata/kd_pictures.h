// The act's pictures and the black hole's texture: one maker per picture.
#pragma once
#include <vector>

#include "tools/kivdata/kd_canvas.h"
#include "tools/kivdata/kd_engine.h"
#include "tools/kivdata/kd_shade.h"

// The invented names the pictures carry.
inline constexpr const char* KD_GROUP = "MOONWIRE";
inline constexpr const char* KD_TITLE = "PRISMATIC";

// Palette layout shared by the pictures: 0 black, 1..63 backdrop ramp, 64..127 solids,
// 128..191 lettering, 192..223 accent, 224..254 single colours, 255 white.
inline constexpr KdRange KD_BACK{1, 63};
inline constexpr KdRange KD_SOLID{64, 64};
inline constexpr KdRange KD_LETTER{128, 64};
inline constexpr KdRange KD_ACCENT{192, 32};
inline constexpr uint8_t KD_OUTLINE = 224;
inline constexpr uint8_t KD_DROP = 225;
inline constexpr uint8_t KD_WHITE = 255;

// The title picture's beam and fan: the beam is drawn from (0, 150) to this end point, which
// lies inside the prism, and the fan's bands are the colours KD_FAN_FIRST onwards, in order
// from the top.
inline constexpr int KD_BEAM_END_X = 146;
inline constexpr int KD_BEAM_END_Y = 125;
inline constexpr int KD_FAN_FIRST = 226;
inline constexpr int KD_FAN_BANDS = 6;

// Lettering shaded top to bottom through a range (a metallic band with a bright rim).
KdShader kdMetalShader(KdRange range);
// A backdrop of soft waves in the range (seeded), dithered.
void kdWaves(KdCanvas& c, KdRange range, int seed, int bright);
// Stars of the given colour range scattered over index-0 or backdrop pixels.
void kdStars(KdCanvas& c, int count, KdRange range, int seed);

void kdTitlePictures(std::vector<KdFile>& out);    // KIV1, the logos, the presents card
void kdSlidePictures(std::vector<KdFile>& out);    // WTF, KNOW, KOFFADV, POSE1, hole.raw
void kdGalleryPictures(std::vector<KdFile>& out);  // girl, the member list, KOFFLAB
