// Engine set-up: the shared resources of the 3D engine (texture table, light map, sprites, font).
#pragma once
#include <cstdint>
#include "input/mouse.h"
#include "video/bitmap.h"

// The texture table: a face's texture number indexes it. Textures stay for the program's life.
// textureCount is the slot the next loadTexture or textureStore fills; textureInstall puts a
// block into any slot (act two's slot 99) without moving it.
inline constexpr int32_t TEXTURE_SLOTS = 255;
extern uint8_t* textureTable[TEXTURE_SLOTS];
extern int32_t textureCount;

// The phong table: the light map of the lit textured shading types (null before set-up). The
// renderer reads it as it draws; act two swaps it for a scene's own map and writes into it.
extern uint8_t* phongTable;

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
// returns its number. A slot textureInstall filled is passed over. A full table is fatal.
int32_t textureStore(uint8_t* block);
// Puts the caller's block (65536 bytes, still the caller's to free) into `slot`, 0..254,
// replacing what the slot held; a block loadTexture allocated there is freed. A slot outside
// the table is fatal.
void textureInstall(int32_t slot, uint8_t* block);
// Empties `slot` (freeing a block loadTexture allocated there); a slot outside the table is
// fatal.
void textureClear(int32_t slot);
// The texture of a face's number: the block in that slot, or null when the slot is empty or
// the number lies outside the table.
const uint8_t* textureLookup(int32_t number);

// The current light map, writable (act two scrolls it and draws text into it); null before
// set-up.
uint8_t* engineLightMap();
// Makes `map` (65536 bytes, or null) the light map and returns the one it replaces; the caller
// owns both and restores the old one when its scene ends.
uint8_t* engineSetLightMap(uint8_t* map);
// The loaded "space.pal", writable: act two rewrites it in place (the slower machines' copy of
// the pointer palette, a colour set at run time, a fade in place). Null before set-up.
uint8_t* engineSpacePalette();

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
