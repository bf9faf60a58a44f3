// The picture-tile and logo-tile effects: 4000 tiles of 4x4 pixels scaled about the centre.
#pragma once
#include <cstdint>

inline constexpr int TILE_COLUMNS = 80;
inline constexpr int TILE_ROWS = 50;
inline constexpr int TILE_COUNT = TILE_COLUMNS * TILE_ROWS;
inline constexpr int TILE_COS_ENTRIES = 1024;

// A tile's top-left corner relative to the screen centre (160, 100) and its distance from it.
// Tile column c, row r sits at index 50c + r.
struct Tile {
  int32_t x, y, dist;
};

// How a tile's depth follows the wave: d from cos[k] and the tile's distance, and how much
// the distance moves the wave's phase (k = (dist * distScale + phase) AND 1023).
struct TileRule {
  int32_t (*depth)(int32_t cosK, int32_t dist);
  int32_t distScale;
};
extern const TileRule tileRipple;  // picture-tile: d = cos/10 + 1024, 922..1126
extern const TileRule tilePump;    // logo-tile, first part: d = cos*4 + 5120, 1028..9216
extern const TileRule tileBurst;   // logo-tile, second part: 10..20480

// The effects' state, kept between them: the logo-tile effect uses the cosine table that
// the picture-tile effect left.
extern Tile tileTable[TILE_COUNT];
extern int32_t tileCos[TILE_COS_ENTRIES];
extern int32_t tilePhase;

void buildTileTable();
void buildTileCos();

// Draws every tile of `source` (a 320x200 picture) at its scaled position into `dest`.
// A tile whose position falls outside 0..316 by 0..196 is skipped whole. `dest` and `source`
// must not overlap.
void drawTiles(uint8_t* dest, const uint8_t* source, const TileRule& rule, int32_t phase);

// Script steps: "girl.pic" wiped in, whitened and rippled until row 32 of position 8;
// "qzlog2.pic" pumped and burst on the song's rows.
void pictureTileEffect();
void logoTileEffect();
