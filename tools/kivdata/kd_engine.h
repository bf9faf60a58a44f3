// The files the 3D engine set-up loads: sprites, the mouse pointers, the font, palettes and
// the light map.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct KdFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// A sprite set as the two files of a pair: the pixel file and the 6-byte-record table.
struct KdSpriteSet {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> table;
};
// Sprites drawn as text art: rows separated by '/', every row as wide as the first; '.' is
// transparent, 'k' the outline colour, 'w' the ink colour, '1'..'9' steps of the shade ramp.
KdSpriteSet kdSprites(const char* const* art, int count);
// The editor's icon sprites ("sprites.dat" / "sprites.tab") and the mouse pointers
// ("mpointer.dat" / "mpointer.tab"; record 1 is the arrow the engine selects).
KdSpriteSet kdIconSprites();
KdSpriteSet kdPointerSprites();

// The light map: 256 x 256 light levels 0..7, brightest at the centre.
std::vector<uint8_t> kdPhongMap();

// Appends the engine set-up's files ("root/...") to `out`.
void kdEngineFiles(std::vector<KdFile>& out);
