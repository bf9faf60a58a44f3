// The picture-tile and logo-tile effects: a picture cut into 4x4 tiles that ripple, pump and burst.
#include "act_one/tiles.h"

#include <cmath>
#include <cstring>

#include "act_one/pace.h"
#include "act_one/pictures.h"
#include "act_one/sync.h"
#include "kernel/syserror.h"
#include "platform/pc_clock.h"
#include "video/bitmap.h"
#include "video/driver.h"
#include "video/palette.h"

[[maybe_unused]] static const char rcsid[] = "$Id: TILES.C 1.3 1996/05/19 02:41:57 zorvath Exp $";

Tile tileTable[TILE_COUNT];
int32_t tileCos[TILE_COS_ENTRIES];
int32_t tilePhase;

static int32_t rippleDepth(int32_t cosK, int32_t) { return cosK / 10 + 1024; }
static int32_t pumpDepth(int32_t cosK, int32_t) { return cosK * 4 + 5120; }
// Product first, then the truncating division: far tiles swing less, near ones burst out.
static int32_t burstDepth(int32_t cosK, int32_t dist) {
  return cosK * (1500 - dist) / 150 + 10240;
}

const TileRule tileRipple = {.depth = rippleDepth, .distScale = 16};
const TileRule tilePump = {.depth = pumpDepth, .distScale = 1};
const TileRule tileBurst = {.depth = burstDepth, .distScale = 1};

void buildTileTable() {
  for (int c = 0; c < TILE_COLUMNS; c++) {
    for (int r = 0; r < TILE_ROWS; r++) {
      Tile& t = tileTable[TILE_ROWS * c + r];
      t.x = 4 * c - 160;
      t.y = 4 * r - 100;
      t.dist = static_cast<int32_t>(std::floor(std::sqrt(double(t.x * t.x + t.y * t.y))));
    }
  }
}

// A little less than one full turn over the 1024 entries (6.28 for 2 pi, over 1023 steps).
void buildTileCos() {
  for (int l = 0; l < TILE_COS_ENTRIES; l++)
    tileCos[l] = static_cast<int32_t>(1024 * std::cos(l * 6.28 * 0.0009775171065493646));
}

// Every tile's depth depends only on its distance from the centre, which is below
// TILE_DISTANCES (the corner tile is 188 out). Tile corners times 1024 stay below 2^18 and
// depths up to 2^15 then divide exactly by a multiply: with m = ceil(2^33 / d) = (2^33 + e) / d,
// e < d, n * m / 2^33 exceeds n / d by n * e / (d * 2^33) < 2^-15 <= 1/d, too little to reach
// the next whole number. So each frame takes one division per distance, not two per tile.
constexpr int TILE_DISTANCES = 189;
constexpr int32_t TILE_EXACT_DEPTH = 1 << 15;
constexpr uint64_t TILE_EXACT_SCALED = 1 << 18;

struct TileScale {
  int32_t depth;
  uint64_t reciprocal;  // ceil(2^33 / depth), or 0 where depth is outside 1..2^15
};

// n * 1024 / depth as the C division gives it, truncated toward zero.
static int32_t scaleByDepth(int32_t n, const TileScale& s) {
  int32_t scaled = n * 1024;
  uint64_t magnitude = scaled < 0 ? uint64_t(-int64_t(scaled)) : uint64_t(scaled);
  if (s.reciprocal == 0 || magnitude >= TILE_EXACT_SCALED) return scaled / s.depth;
  int32_t quotient = static_cast<int32_t>((magnitude * s.reciprocal) >> 33);
  return scaled < 0 ? -quotient : quotient;
}

static TileScale tileScale(const TileRule& rule, int32_t phase, int32_t dist) {
  int32_t k = (dist * rule.distScale + phase) & (TILE_COS_ENTRIES - 1);
  TileScale s = {rule.depth(tileCos[k], dist), 0};
  if (s.depth >= 1 && s.depth <= TILE_EXACT_DEPTH)
    s.reciprocal = ((uint64_t(1) << 33) + uint64_t(s.depth) - 1) / uint64_t(s.depth);
  return s;
}

void drawTiles(uint8_t* dest, const uint8_t* source, const TileRule& rule, int32_t phase) {
  TileScale byDistance[TILE_DISTANCES];
  for (int32_t dist = 0; dist < TILE_DISTANCES; dist++) byDistance[dist] = tileScale(rule, phase, dist);
  for (const Tile& t : tileTable) {
    // Only a table not made by buildTileTable can hold a tile farther out.
    bool listed = t.dist >= 0 && t.dist < TILE_DISTANCES;
    TileScale s = listed ? byDistance[t.dist] : tileScale(rule, phase, t.dist);
    int32_t sx = scaleByDepth(t.x, s) + 160;
    int32_t sy = scaleByDepth(t.y, s) + 100;
    if (sx < 0 || sx > FRAME_W - 4 || sy < 0 || sy > FRAME_H - 4) continue;
    const uint8_t* from = source + (t.y + 100) * FRAME_W + (t.x + 160);
    uint8_t* to = dest + sy * FRAME_W + sx;
    // All four rows are read before any is written: the reads then need not wait behind
    // the writes, which cannot land on them since dest and source are separate pictures.
    uint32_t rows[4];
    for (int row = 0; row < 4; row++) std::memcpy(&rows[row], from + row * FRAME_W, 4);
    for (int row = 0; row < 4; row++) std::memcpy(to + row * FRAME_W, &rows[row], 4);
  }
}

// One palette step of the white flash, shown for the paced number of frames: setPalette
// waits for a retrace before it writes, and each further frame is one more retrace.
static void whiteStep(const Palette work) {
  setPalette(work);
  waitRetraces(actPace.whitenFrames - 1);
}

// The picture-tile effect's white flash: every colour of the picture's palette up to white.
static void whiten(Palette work) {
  copyPalette(picturePalette, work);
  for (int step = 0; step < 64; step++) {
    for (int i = 0; i < PALETTE_BYTES; i++)
      if (work[i] < 63) work[i]++;
    whiteStep(work);
  }
}

// And back from white to the picture's own colours.
static void unwhiten(Palette work) {
  std::memset(work, 63, PALETTE_BYTES);
  for (int step = 0; step < 64; step++) {
    for (int i = 0; i < PALETTE_BYTES; i++)
      if (work[i] > picturePalette[i]) work[i]--;
    whiteStep(work);
  }
}

void pictureTileEffect() {
  blackPalette(pictureB);
  pictureLoad("girl.pic", picturePalette, pictureB);
  setPalette(picturePalette);
  for (int y = 0; y < FRAME_H; y++) {
    std::memset(screenPtr + y * FRAME_W, 255, FRAME_W);
    songPause(actPace.wipeRowMs);
  }
  Palette work;
  whiten(work);
  copyFrame(pictureB, screenPtr);
  unwhiten(work);
  waitPosition(8);
  // Where in the song the ripple starts (on the chorus, with the picture already whole), and
  // when on the act's clock.
  debug_printf("Picture tiles: ripple from song position %d row %d at %llu ms\n", songPosition(), songRow(),
               static_cast<unsigned long long>(pc_now_us() / 1000));
  tilePhase = 0;
  buildTileTable();
  buildTileCos();
  while (songBeforeRow(32)) {
    waitRetraceOn();
    drawTiles(screenPtr, pictureB, tileRipple, tilePhase);
    tilePhase += 16;
  }
  fadeOut(picturePalette);
}

// Frames of the logo drawn into pictureA, cleared between frames, while the row is below `end`.
static void logoTileLoop(const TileRule& rule, int end) {
  while (songBeforeRow(end)) {
    waitRetraceOn();
    drawTiles(pictureA, pictureB, rule, tilePhase);
    tilePhase += 16;
    copyFrame(pictureA, screenPtr);
    fillBytes(pictureA, FRAME_BYTES, 0);
  }
}

void logoTileEffect() {
  clearScreens();
  blackPalette(pictureB);
  pictureLoad("qzlog2.pic", picturePalette, pictureB);
  std::memset(pictureB + (FRAME_H - 1) * FRAME_W, 0, FRAME_W);
  copyFrame(pictureB, screenPtr);
  fadeIn(picturePalette);
  waitRowFrom(62);
  tilePhase = 0;
  buildTileTable();
  waitRow(0);
  fillBytes(pictureA, FRAME_BYTES, 0);
  logoTileLoop(tilePump, 31);
  logoTileLoop(tileBurst, 63);
  fadeOut(picturePalette);
}
