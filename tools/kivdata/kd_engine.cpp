// Engine files: icon sprites, mouse pointers, the engine font, palettes and the light map.
#include "tools/kivdata/kd_engine.h"

#include <cstring>

#include "tools/kivdata/kd_font.h"
#include "tools/kivdata/kd_math.h"
#include "tools/kivdata/kd_palette.h"

namespace {

// Index 0 a crosshair, 1 the arrow (the pointer the engine selects), 2 a busy hourglass.
const char* const pointerArt[] = {
    "....k..../....w..../....w..../........./kww.k.wwk/........./....w..../....w..../....k....",
    "k........./kk......../kwk......./kwwk....../kwwwk...../kwwwwk..../kwwwwwk.../kwwwwwwk../"
    "kwwwwwwwk./kwwwwwkkkk/kwwkwwk.../kwk.kwwk../kk..kwwk../k....kwwk./......kwk./.......k..",
    "kkkkkkkkk/k9999999k/.k99999k./..k999k../...kwk.../..k.w.k../.k..w..k./k.wwwww.k/kkkkkkkkk",
};

// Editor icons, 12 x 12: camera, light, key frame, object, play, stop.
const char* const iconArt[] = {
    "............/............/.kkkk......./k6666kkkkkk./k6666k9999k./k6666k9559kk/"
    "k6666k9559k9/k6666k9999kk/kkkkkkkkkkk./...k..k...../..k....k..../.k......k...",
    "....kkkk..../...k9999k.../..k999999k../..k997799k../..k977779k../..k997799k../"
    "...k9999k.../....k99k..../....kwwk..../....kkkk..../....kwwk..../.....kk.....",
    ".....k....../....k9k...../...k999k..../..k99999k.../.k9999999k../k999999999k./"
    ".k9999999k../..k99999k.../...k999k..../....k9k...../.....k....../............",
    "....kkkkkk../...k99999kk./..k99999k5k./.kkkkkkk55k./.k77777k55k./.k77777k55k./"
    ".k77777k55k./.k77777k5k../.k77777kk.../.kkkkkkk..../............/............",
    ".kk........./.k9kk......./.k999kk...../.k99999kk.../.k9999999kk./.k999999999k/"
    ".k9999999kk./.k99999kk.../.k999kk...../.k9kk......./.kk........./............",
    "............/.kkkkkkkkkk./.k55555555k./.k55555555k./.k55555555k./.k55555555k./"
    ".k55555555k./.k55555555k./.k55555555k./.k55555555k./.kkkkkkkkkk./............",
};

// Characters without a case here, '.' among them, become 255, the transparent index. Digits are
// five entries apart: '1' is 17, '5' is 37.
uint8_t artColour(char ch) {
  if (ch == 'k') return KD_SHADE;
  if (ch == 'w') return KD_INK;
  if (ch >= '1' && ch <= '9') return uint8_t(17 + (ch - '1') * 5);  // 17..57: the shade ramp
  return 255;
}

}  // namespace

// Appends the pixels of all sprites to one block, and for each a 6-byte record: 32-bit offset,
// width, height. Records follow the order of `art`, so a string's position is its sprite number.
KdSpriteSet kdSprites(const char* const* art, int count) {
  KdSpriteSet set;
  for (int i = 0; i < count; ++i) {
    const char* a = art[i];
    const char* slash = std::strchr(a, '/');
    // The first row sets the width for the whole sprite; it must hold at least one character,
    // since the height is found by dividing by it. Art without a slash is a single row.
    const int w = slash ? int(slash - a) : int(std::strlen(a));
    int h = 0;
    // Taken before this sprite's pixels are added, so it points at its first one. The 12 x 12
    // icons take 144 bytes each, which puts the second at 144.
    const uint32_t offset = uint32_t(set.pixels.size());
    for (const char* p = a; *p; ++p) {
      if (*p == '/') continue;
      set.pixels.push_back(artColour(*p));
    }
    // Rows are not checked one by one: a row of another length would shift those after it and
    // could change the height.
    h = int((set.pixels.size() - offset) / uint32_t(w));
    // Low byte first: offset 300 is stored as 44, 1, 0, 0.
    for (int b = 0; b < 4; ++b) set.table.push_back(uint8_t(offset >> (8 * b)));
    // Width and height get one byte each, so a sprite can be at most 255 pixels either way.
    set.table.push_back(uint8_t(w));
    set.table.push_back(uint8_t(h));
  }
  return set;
}

std::vector<uint8_t> kdPhongMap() {
  std::vector<uint8_t> map(65536);
  for (int q = 0; q < 256; ++q)
    for (int p = 0; p < 256; ++p) {
      // Normal-space coordinates: the centre faces the light. Level = 7 * (1 - r/128)^2,
      // rounded, so the spot has a soft edge and a bright core.
      const int dx = p - 128, dy = q - 128;
      const int r = int(kdIsqrt(uint64_t(dx * dx + dy * dy)));
      // Held at 0 outside the circle, because squaring a negative t would light the corners again:
      // r = 181 would give t = -53 and level 1.
      const int t = r >= 128 ? 0 : 128 - r;  // 0..128
      // Adding half the divisor rounds to nearest. The centre has t = 128 and gets 7; at r = 64, t
      // = 64 gives 36864 / 16384, level 2.
      map[q * 256 + p] = uint8_t((7 * t * t + 8192) / 16384);
    }
  return map;
}

KdSpriteSet kdIconSprites() { return kdSprites(iconArt, int(sizeof iconArt / sizeof *iconArt)); }

KdSpriteSet kdPointerSprites() {
  return kdSprites(pointerArt, int(sizeof pointerArt / sizeof *pointerArt));
}

// Each pixel file and its table must come from the same KdSpriteSet, as the table's offsets count
// bytes in that pixel block.
void kdEngineFiles(std::vector<KdFile>& out) {
  const KdSpriteSet icons = kdIconSprites();
  const KdSpriteSet pointers = kdPointerSprites();
  out.push_back({"root/sprites.dat", icons.pixels});
  out.push_back({"root/sprites.tab", icons.table});
  // The font uses the same two colours that artColour gives 'w' and 'k', so letters and sprites
  // match.
  out.push_back({"root/font2.dat", kdFontBlock(KD_INK, KD_SHADE)});
  out.push_back({"root/mpointer.pal", kdScenePalette()});
  out.push_back({"root/mpointer.dat", pointers.pixels});
  out.push_back({"root/mpointer.tab", pointers.table});
  out.push_back({"root/space.pal", kdEditorPalette()});
  out.push_back({"root/texture.pal", kdShadeGroupPalette(0)});
  out.push_back({"root/myphong.dat", kdPhongMap()});
  out.push_back({"root/myphong.pal", kdShadeGroupPalette(1)});
}
