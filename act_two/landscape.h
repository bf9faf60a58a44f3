// The landscape credits: a turning textured landscape with a sphere above it, act one's credits
// rising over it in the small font, flashed and bent in time with the song's rows.
#pragma once
#include <cstdint>

struct Object;
struct World;

// The texture slot the height picture takes for the scene (and keeps no longer).
inline constexpr int32_t LANDSCAPE_TEXTURE_SLOT = 99;
// The picture wave's and the landscape wave's quarter of a pattern: rows from here on.
inline constexpr int32_t LANDSCAPE_WAVE_ROW = 48;
// The first line starts once the row is at most this: the start of a pattern.
inline constexpr int32_t LANDSCAPE_START_ROW = 4;
// xWave amplitude in world units, and the widest landscape whose table the scene makes.
inline constexpr int32_t LANDSCAPE_WAVE_AMPLITUDE = 48;
inline constexpr int64_t LANDSCAPE_WAVE_MAX = 65536;

// The scene's state from its set-up to its end.
struct Landscape {
  World* world;             // object 0 "GLIMBO.BIN", the landscape; object 1 "SPHERE.BIN"
  Object* base;             // "glimbo.BIN", kept outside the world: the vertices' rest x
  uint8_t* workPalette;     // 768 bytes: what the tints leave in the DAC
  uint8_t* heightPicture;   // 65536 bytes, "glimbo.map", in texture slot 99
  uint8_t* shadowMap;       // 65536 bytes, "shadwmap.pcx", the light map during the scene
  uint8_t* saveFrame;       // 64000 bytes: the picture wave's source
  uint8_t* previousLightMap;
  int32_t* xWave;           // waveCount entries
  int32_t waveCount;        // n = |minX| + maxX
  int32_t minX;             // the base object's smallest vertex x, truncated
  int32_t waveStep;         // 0 at the start, 3 more after every wave frame
  // The song row the last frame saw: one variable across the lines, so the snap back and the
  // red tint come in the frame after one that saw row 0 or 1 even across a line's start. It
  // starts at the row that ended the wait for a pattern.
  int32_t prevRow;
  // The song the scene follows: the current row, and whether the song has played to its end.
  uint16_t (*row)();
  bool (*finished)();
};

// The base object's truncated vertex x scanned from minX 100000 and maxX -100000: returns
// n = |minX| + maxX (0 for an object without vertices) and minX.
int64_t xWaveSize(const Object* base, int32_t* minX);
// Entry k of the wave table of n >= 3 entries: truncate(sin(k 6.28 / ((n - 1) / 2)) 48).
int32_t xWaveEntry(int32_t k, int32_t n);

// The scene's steps, for the scene itself and its tests. landscapeOpen: the buffers, the height
// picture in slot 99 and the shadow map as the light map, the mode, the palettes, the world
// and the base object, the wave table; a landscape too narrow for its wave (n < 3) or too wide
// (n > LANDSCAPE_WAVE_MAX) ends the act through exitWithMessage. `row` and `finished` must be
// set by the caller.
void landscapeOpen(Landscape* scene);
// The first frame, the fade in, then frames until the song reaches the start of a pattern (or
// its end); the landscape back at rest.
void landscapeIntro(Landscape* scene);
// One text line in four frames: the overlay rises two rows a frame and is stamped in colour 255
// over the last frame, the landscape turns and is drawn over it, the beats tint the palette and
// the wave quarter bends the picture and the landscape; the text goes into the overlay at the
// bottom, centred.
void creditLine(Landscape* scene, const char* text);
// Frees the world, the base object, the table and the buffers (slot 99 cleared with its
// picture), restores the light map, fades out and frees the palette.
void landscapeClose(Landscape* scene);
