// The planet approach: five shots over the planet whose 24 x 24 grid surfaces ripple, boil or
// scroll over a height map, with a craft breaking into sparks, an underwater shot through a
// wavy warp under a blue tint, a laser and a last explosion.
#pragma once
#include <cstdint>

struct Object;
struct World;

inline constexpr int GRID_SIDE = 24;
inline constexpr uint32_t GRID_VERTICES = GRID_SIDE * GRID_SIDE;  // vertex 24 * row + column
inline constexpr int PLASMA_SIDE = 256;
inline constexpr int PLASMA_BYTES = PLASMA_SIDE * PLASMA_SIDE;
inline constexpr uint8_t PLASMA_PEAK = 202;  // higher map values are lowered to this
inline constexpr int32_t PLASMA_ROW_WRAP = 234;

// "PLASMA.RAW", clamped; read by the first approach and kept to the end of the program (the
// older memory manager's reset at shutdown gives it back).
extern uint8_t* plasmaMap;
extern int32_t plasmaRow;   // first map row of the window: 128, 167 before the last shot
extern int32_t plasmaCol;   // first map column: 128
extern uint8_t waveOffset;  // where the underwater warp starts reading waveTable

// The two shot worlds the approach holds (world 0 and world 1); null between shots.
extern World* approachWorld[2];

// Reads "PLASMA.RAW" into plasmaMap (allocating it the first time), printing "Closing file \n"
// before the file is closed; a short file leaves the rest 0. Then clampPlasma.
void readPlasmaMap();
// Every value above PLASMA_PEAK lowered to it.
void clampPlasma(uint8_t* map);

// Environment-mapped from the vertex normals (type 10) with the given texture slot.
void prepareSurface(Object* object, int32_t texture);
// One ripple step on a grid surface: for each row i and column j, the height of vertex
// 24 i + j from rippleTable record j, which then steers record j + i up or down; each test
// reads record j as the earlier ones of the same step left it. Then the normals again.
void rippleSurface(Object* object);
// The height-map window: vertex 24 i + j gets height plasmaMap[row (i + plasmaRow) mod 256,
// column j + plasmaCol] * scale; the normals again; plasmaRow moves on by one (mod 234).
void plasmaWindow(Object* object, int32_t scale);
// explodeStep's vertex push with 15 instead of 5, and no rings.
void pushOut15(Object* object);
// backBuffer cleared, "space.pal" entry 254 pale blue (41, 58, 63) and the palette set.
void spaceReset();

// The face and vertex normals recomputed from the vertices and normalised by the older rule.
void recomputeNormals(Object* object);

// What the planet's shots share with the surface's: the world camera at (0, 0, -3000), angles
// (0, 0, 0), given to mainPipeline; the screen and backBuffer cleared to 0.
void shotCameraReset(World* world);
void clearScreenAndBack();

// A shot world's object `index`, or the act's error exit naming the world when it has none.
Object* shotObject(World* world, int32_t index, const char* worldName);
// The same for a grid surface, which must also hold GRID_VERTICES vertices.
Object* shotGrid(World* world, int32_t index, const char* worldName);

// The steps of the five shots for playScene.
int32_t entryUpdate();
void entryDraw();
int32_t warpUpdate();
void warpDraw();
int32_t exitUpdate();
void exitDraw();
int32_t plasmaUpdate1();
void plasmaDraw1();
int32_t plasmaUpdate2();
void plasmaDraw2();
