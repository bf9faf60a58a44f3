// Engine set-up: the shared resources of the 3D engine (texture table, light map, sprites, font).
#pragma once
#include <cstdint>
#include "input/mouse.h"
#include "video/bitmap.h"

// The texture table: a face's texture number indexes it. Textures stay for the program's life.
inline constexpr int32_t TEXTURE_SLOTS = 255;
extern uint8_t* textureTable[TEXTURE_SLOTS];
extern int32_t textureCount;

// The phong table: the light map of the lit textured shading types (null before set-up).
extern const uint8_t* phongTable;

// The engine's shared data, loaded with the file list (null or empty before set-up).
extern Sprite* engineSprites;           // "sprites.tab" bound to "sprites.dat"
extern uint32_t engineSpriteCount;
extern MousePointer* enginePointers;    // "mpointer.tab" bound to "mpointer.dat"
extern uint32_t enginePointerCount;
extern const uint8_t* pointerPalette;   // "mpointer.pal"
extern const uint8_t* spacePalette;     // "space.pal", the editor's palette
// The older engine's font table: "font2.tab" turned into the fonts within "font2.dat".
extern const uint8_t** engineFonts;
extern uint32_t engineFontCount;

// Act one's engine start: "3d systems... ", the trig tables, the file list under "root/",
// sprite and pointer tables bound, the engine font and the mouse pointer set, "ok".
void engineInit();
// "Deinit 3d engine" and the file list released.
void engineDeinit();

// Reads a 65536-byte texture into the next slot and returns its number (0, 1, ...). A full
// table is fatal. A short file leaves the rest of the block zero.
int32_t loadTexture(const char* name);
// Puts an already filled 65536-byte block into the next slot (the older engine's loaders);
// returns its number. A full table is fatal.
int32_t textureStore(uint8_t* block);
// The texture of a face's number, or null when no texture has that number.
const uint8_t* textureLookup(int32_t number);

// The older engine's start, as far as the engine's own tables and data go: the trig tables and
// divTable, then its file list by plain names, loaded with the given list loader (the older
// file library's load_all_data), with the font table, the pointer set and the light map bound.
// The caller starts the memory manager, file library, keyboard and display.
struct LoadItem;
void startEngineTables();
void startEngineResources(void (*loadAll)(LoadItem*), void (*freeAll)(LoadItem*));
// Unbinds and frees the list with the loader's own free routine.
void stopEngineResources();

// Empties the texture table, freeing the blocks that loadTexture allocated (program end, tests).
void engineFreeTextures();
