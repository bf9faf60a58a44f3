// The black hole: a texture swirling into the screen centre under the slid-in picture.
#pragma once
#include <cstdint>

inline constexpr int HOLE_TRIG_ENTRIES = 4096;
inline constexpr int HOLE_MAP_ENTRIES = 65000;  // 64000 pixels and room for clamped samples
inline constexpr int HOLE_TEXTURE_BYTES = 65536;

// A screen pixel's place on the hole: angle index 0..4095 and radius 1..196.
struct HoleEntry {
  uint16_t angle;
  uint16_t radius;
};

// trunc(1024 sin(i * 6.28 / 4095)) and the same with cos.
extern int32_t holeSin[HOLE_TRIG_ENTRIES];
extern int32_t holeCos[HOLE_TRIG_ENTRIES];
// The texture's scroll, kept from one run of the effect to the next.
extern uint8_t holeU, holeV;

void buildHoleTrig();
// Fills `map` (HOLE_MAP_ENTRIES, zero-filled by the caller) from the outermost radius in, so
// each pixel keeps the innermost sample that lands on it. Rows come from `rows` (500 offsets,
// rows past 199 clamped to 199).
void buildHoleMap(HoleEntry* map, const int32_t* rows);

// The direction the texture scrolls: A turns one way, B the other.
enum class HoleTurn { A, B };

// One frame into `back`: paint the three dots into `texture`, sample it through `map`, move the
// scroll, then lay `overlay`'s non-zero pixels on top. Does not show it.
void holeFrame(uint8_t* back, uint8_t* texture, const HoleEntry* map, const uint8_t* overlay,
               HoleTurn turn);

// Runs the effect, with pictureA on top and the texture from "hole.raw" in pictureB, until the
// song reaches position 7.
void blackHoleEffect();
