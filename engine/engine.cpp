// Engine set-up: loads the engine's shared files, binds their tables, and keeps the texture table.
#include "engine/engine.h"

#include <cstdio>
#include <cstring>

#include "engine/cppoly.h"
#include "engine/vector.h"
#include "files/filelib.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "video/driver.h"
#include "video/font.h"
#include "video/palette.h"

// Loads a fixed list of data files into static records, then points the engine's global tables
// (sprites, mouse pointers, fonts, palettes, light map) at what was loaded. There are two starts:
// engineInit for the list under root/, and startEngineTables with startEngineResources for the
// plain names. Both fill the same records, so one must be stopped before the other begins. Binding
// follows loading, and stopping drops the bindings before the file blocks are freed. The texture
// table stands apart: it hands out slots and remembers which blocks it has to free itself.
static const char rcsid[] = "$Id: ENGINE.C 1.12 1996/04/11 23:02:18 zorvath Exp $";

uint8_t* textureTable[TEXTURE_SLOTS] = {};
int32_t textureCount = 0;
// Slots whose block loadTexture allocated; the older build's loaders own their blocks.
static bool textureAllocated[TEXTURE_SLOTS] = {};
uint8_t* phongTable = nullptr;

Sprite* engineSprites = nullptr;
uint32_t engineSpriteCount = 0;
MousePointer* enginePointers = nullptr;
uint32_t enginePointerCount = 0;
const uint8_t* pointerPalette = nullptr;
const uint8_t* spacePalette = nullptr;
const uint8_t** engineFonts = nullptr;
uint32_t engineFontCount = 0;

// The loaded files: one set of variables per entry of either build's list.
struct EngineFile {
  // These defaults stand for a file that is not loaded: lengthOf gives 0 and checkSize refuses it.
  uint8_t* data = nullptr;
  uint8_t* end = nullptr;
  int length = 0;
};
static EngineFile spritesDat, spritesTab, fontDat, fontTab, pointerPal, pointerDat, pointerTab,
    spacePal, texturePal, pointerPalCopy, phongDat, phongPal;

// An entry carries the addresses of one record's fields, so the list loader can store results
// there without knowing EngineFile.
#define ENGINE_FILE(name, file) {name, &file.data, &file.end, &file.length, 0}

static LoadItem actOneFiles[] = {
    ENGINE_FILE("root/sprites.dat", spritesDat),
    ENGINE_FILE("root/sprites.tab", spritesTab),
    ENGINE_FILE("root/font2.dat", fontDat),
    ENGINE_FILE("root/mpointer.pal", pointerPal),
    ENGINE_FILE("root/mpointer.dat", pointerDat),
    ENGINE_FILE("root/mpointer.tab", pointerTab),
    ENGINE_FILE("root/space.pal", spacePal),
    ENGINE_FILE("root/texture.pal", texturePal),
    ENGINE_FILE("root/mpointer.pal", pointerPalCopy),
    ENGINE_FILE("root/myphong.dat", phongDat),
    ENGINE_FILE("root/myphong.pal", phongPal),
    {"", nullptr, nullptr, nullptr, 0},
};

// Unlike the list of engineInit, this one has font2.tab: here font2.dat is a container of several
// fonts, which bindFonts separates.
static LoadItem actTwoFiles[] = {
    ENGINE_FILE("sprites.dat", spritesDat),
    ENGINE_FILE("sprites.tab", spritesTab),
    ENGINE_FILE("font2.dat", fontDat),
    ENGINE_FILE("font2.tab", fontTab),
    ENGINE_FILE("mpointer.pal", pointerPal),
    ENGINE_FILE("mpointer.dat", pointerDat),
    ENGINE_FILE("mpointer.tab", pointerTab),
    ENGINE_FILE("space.pal", spacePal),
    ENGINE_FILE("texture.pal", texturePal),
    ENGINE_FILE("myphong.dat", phongDat),
    ENGINE_FILE("myphong.pal", phongPal),
    {"", nullptr, nullptr, nullptr, 0},
};
#undef ENGINE_FILE

// A negative length counts as 0; cast straight to unsigned, -1 would become 4294967295 and pass
// the size checks.
static uint32_t lengthOf(const EngineFile& file) {
  return file.length > 0 ? static_cast<uint32_t>(file.length) : 0;
}

// The files are ours to trust only after their sizes fit what the engine reads from them.
static void checkSize(const EngineFile& file, uint32_t bytes, const char* message) {
  if (file.data == nullptr || lengthOf(file) < bytes) sys_error(message, rcsid, "engine.c", __LINE__);
}

static void bindSprites(const char* tableName) {
  engineSpriteCount = spriteCount(lengthOf(spritesTab));
  // One record more than the count is requested, so a table without sprites still asks for a
  // nonzero block.
  engineSprites = static_cast<Sprite*>(
      memAlloc((engineSpriteCount + 1) * sizeof(Sprite), rcsid, "engine.c", __LINE__));
  spriteTableBind(spritesTab.data, lengthOf(spritesTab), spritesDat.data, lengthOf(spritesDat),
                  engineSprites, tableName);
}

// The pointer table is bound like a sprite table and held in the mouse's own record form; the
// second record is the pointer shape.
static void bindPointers(const char* tableName) {
  enginePointerCount = spriteCount(lengthOf(pointerTab));
  // Record 1 becomes _current_pointer below, so the table needs at least two records.
  if (enginePointerCount < 2)
    sys_error("engineInit: the mouse pointer table has no second pointer", rcsid, "engine.c", __LINE__);
  // spriteTableBind fills Sprite records, so a temporary table takes them and the loop carries
  // over the pixel address, width and height. The pixels themselves are not copied here.
  auto* bound = static_cast<Sprite*>(
      memAlloc(enginePointerCount * sizeof(Sprite), rcsid, "engine.c", __LINE__));
  spriteTableBind(pointerTab.data, lengthOf(pointerTab), pointerDat.data, lengthOf(pointerDat),
                  bound, tableName);
  enginePointers = static_cast<MousePointer*>(
      memAlloc(enginePointerCount * sizeof(MousePointer), rcsid, "engine.c", __LINE__));
  for (uint32_t i = 0; i < enginePointerCount; ++i) {
    enginePointers[i] = MousePointer{const_cast<uint8_t*>(bound[i].pixels), bound[i].width,
                                     bound[i].height};
  }
  memFree(bound, rcsid, "engine.c", __LINE__);
  _current_pointer = &enginePointers[1];
}

static void bindCommon() {
  // All three sizes are checked before a global is set. The light map needs 256 * 256 = 65536
  // bytes, one for each (u, v) pair.
  checkSize(pointerPal, PALETTE_BYTES, "engineInit: mouse pointer palette is too short");
  checkSize(spacePal, PALETTE_BYTES, "engineInit: space palette is too short");
  checkSize(phongDat, TEXTURE_BYTES, "engineInit: the phong table is not a 256x256 light map");
  pointerPalette = pointerPal.data;
  spacePalette = spacePal.data;
  phongTable = phongDat.data;
}

static void releaseBindings() {
  // Cleared only when it points into the table about to be freed; a pointer shape set from
  // elsewhere stays. This has to precede the free and the zeroing of enginePointerCount, which
  // bounds the range.
  if (enginePointers != nullptr && _current_pointer >= enginePointers &&
      _current_pointer < enginePointers + enginePointerCount)
    _current_pointer = nullptr;
  if (engineSprites != nullptr) memFree(engineSprites, rcsid, "engine.c", __LINE__);
  if (enginePointers != nullptr) memFree(enginePointers, rcsid, "engine.c", __LINE__);
  if (engineFonts != nullptr) memFree(engineFonts, rcsid, "engine.c", __LINE__);
  engineSprites = nullptr;
  enginePointers = nullptr;
  engineFonts = nullptr;
  engineSpriteCount = enginePointerCount = engineFontCount = 0;
  engineFont = nullptr;
  // This also drops a map that engineSetLightMap put in; such a block is not freed here and stays
  // with its owner.
  phongTable = nullptr;
  pointerPalette = spacePalette = nullptr;
}

void engineInit() {
  std::printf("3d systems... ");
  // The text has no newline yet, so it is flushed by hand to be visible while the files load.
  std::fflush(stdout);
  debug_printf("Init 3d engine\n");
  initTrigTables();
  load_all_data(actOneFiles);
  bindPointers("root/mpointer.tab");
  bindSprites("root/sprites.tab");
  // In this start font2.dat is a single font beginning at its first byte; engineFonts stays null.
  if (!fontCheck(fontDat.data, lengthOf(fontDat)))
    sys_error("engineInit: root/font2.dat is not a font", rcsid, "engine.c", __LINE__);
  engineFont = fontDat.data;
  bindCommon();
  std::printf("ok\n");
}

void engineDeinit() {
  debug_printf("Deinit 3d engine\n");
  // engineFont, the palettes and phongTable point into the loaded blocks, so they are cleared
  // before free_all_data gets the list.
  releaseBindings();
  free_all_data(actOneFiles);
  // Textures stay for the program's life: this is its end, before the memory statistics.
  engineFreeTextures();
}

// ---------------------------------------------------------------------------------------------
// Texture table

[[noreturn]] static void refuseFullTable() {
  sys_error("loadTexture: texture table full (255 textures)", rcsid, "engine.c", __LINE__);
}

// The slot the next stored texture takes: textureCount, moved past slots textureInstall filled.
static int32_t nextFreeSlot() {
  while (textureCount < TEXTURE_SLOTS && textureTable[textureCount] != nullptr) ++textureCount;
  if (textureCount >= TEXTURE_SLOTS) refuseFullTable();
  return textureCount;
}

// Empties a slot, freeing the block when the table allocated it.
static void releaseSlot(int32_t slot) {
  if (textureAllocated[slot]) memFree(textureTable[slot], rcsid, "engine.c", __LINE__);
  textureTable[slot] = nullptr;
  textureAllocated[slot] = false;
}

static void checkSlot(int32_t slot, const char* message) {
  if (slot < 0 || slot >= TEXTURE_SLOTS) sys_error(message, rcsid, "engine.c", __LINE__);
}

int32_t textureStore(uint8_t* block) {
  // With textureCount at 99 and slot 99 filled by textureInstall, the block goes to slot 100 and
  // textureCount ends at 101.
  const int32_t slot = nextFreeSlot();
  textureTable[slot] = block;
  textureAllocated[slot] = false;
  return textureCount++;
}

int32_t loadTexture(const char* name) {
  // Refused before the block is allocated, so a full table leaks nothing.
  nextFreeSlot();
  auto* block = static_cast<uint8_t*>(memAlloc(TEXTURE_BYTES, rcsid, "engine.c", __LINE__));
  // A short file leaves the rest black rather than whatever the block held before.
  std::memset(block, 0, TEXTURE_BYTES);
  const int handle = file_open(name);
  file_read(handle, block, static_cast<int>(TEXTURE_BYTES));
  file_close(handle);
  const int32_t number = textureStore(block);
  // Set after textureStore, which marks its block as not allocated by the table; set earlier, the
  // flag would be lost and the block never freed.
  textureAllocated[number] = true;
  return number;
}

void textureInstall(int32_t slot, uint8_t* block) {
  checkSlot(slot, "textureInstall: texture slot out of range");
  // Installing the block a slot already holds must not release it, or freed memory would be stored
  // again. In that case the allocation flag keeps its value; otherwise releaseSlot leaves it false
  // and the new block remains the caller's.
  if (textureTable[slot] != block) releaseSlot(slot);
  textureTable[slot] = block;
}

void textureClear(int32_t slot) {
  checkSlot(slot, "textureClear: texture slot out of range");
  // A cleared slot below textureCount is not handed out again by textureStore, as textureCount
  // moves only forward until engineFreeTextures resets it.
  releaseSlot(slot);
}

const uint8_t* textureLookup(int32_t number) {
  if (number < 0 || number >= TEXTURE_SLOTS) return nullptr;
  return textureTable[number];
}

void engineFreeTextures() {
  // Blocks from textureInstall and the older loaders are merely forgotten here; their owners still
  // have to free them.
  for (int32_t i = 0; i < TEXTURE_SLOTS; ++i) releaseSlot(i);
  textureCount = 0;
}

// ---------------------------------------------------------------------------------------------
// The light map

uint8_t* engineLightMap() { return phongTable; }

// After set-up this is the block spacePalette points at, so changes written through it show there
// as well.
uint8_t* engineSpacePalette() { return spacePal.data; }

// Only the pointer is exchanged; nothing is copied or freed. Passing the returned map back in
// restores the earlier state.
uint8_t* engineSetLightMap(uint8_t* map) {
  uint8_t* const old = phongTable;
  phongTable = map;
  return old;
}

// ---------------------------------------------------------------------------------------------
// The older engine's start

void startEngineTables() {
  initTrigTables();
  // The older start fills the table before its display is selected.
  buildDivTable();
}

// "font2.tab" holds 32-bit offsets of font blocks within "font2.dat"; each must be a whole font.
static void bindFonts() {
  // Bytes after the last whole entry are ignored: a table of 10 bytes gives 2 fonts.
  engineFontCount = lengthOf(fontTab) / 4;
  if (engineFontCount == 0) sys_error("startEngine: font2.tab lists no font", rcsid, "engine.c", __LINE__);
  engineFonts = static_cast<const uint8_t**>(
      memAlloc(engineFontCount * sizeof(uint8_t*), rcsid, "engine.c", __LINE__));
  for (uint32_t i = 0; i < engineFontCount; ++i) {
    const uint8_t* entry = fontTab.data + 4 * i;
    // Assembled low byte first, whatever the host's byte order: hex 10 27 00 00 gives 16 + 39 *
    // 256 = 10000.
    const uint32_t offset = uint32_t{entry[0]} | uint32_t{entry[1]} << 8 |
                            uint32_t{entry[2]} << 16 | uint32_t{entry[3]} << 24;
    // The offset is compared first, so the remaining length passed to fontCheck cannot wrap below
    // zero.
    if (offset >= lengthOf(fontDat) || !fontCheck(fontDat.data + offset, lengthOf(fontDat) - offset))
      sys_error("startEngine: font2.tab names a damaged font", rcsid, "engine.c", __LINE__);
    engineFonts[i] = fontDat.data + offset;
  }
  engineFont = engineFonts[0];
}

static void (*olderFreeAll)(LoadItem*) = nullptr;

void startEngineResources(void (*loadAll)(LoadItem*), void (*freeAll)(LoadItem*)) {
  // Kept so that stopEngineResources releases the list with the routine that matches its loader.
  olderFreeAll = freeAll;
  loadAll(actTwoFiles);
  bindPointers("mpointer.tab");
  bindSprites("sprites.tab");
  bindFonts();
  bindCommon();
}

void stopEngineResources() {
  // The texture table is left alone here; engineFreeTextures empties it.
  releaseBindings();
  if (olderFreeAll != nullptr) olderFreeAll(actTwoFiles);
  // With the routine forgotten, a second stop does not free the list again.
  olderFreeAll = nullptr;
}
