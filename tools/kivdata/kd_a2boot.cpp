// The list of act two's start-up files, in the order they are packed into "DEMO.FB2".
#include "tools/kivdata/kd_a2boot.h"

#include "tools/kivdata/kd_a2battle.h"
#include "tools/kivdata/kd_a2credits.h"
#include "tools/kivdata/kd_a2flight.h"
#include "tools/kivdata/kd_a2palettes.h"
#include "tools/kivdata/kd_a2planet.h"
#include "tools/kivdata/kd_a2pictures.h"
#include "tools/kivdata/kd_a2ships.h"
#include "tools/kivdata/kd_a2textures.h"
#include "tools/kivdata/kd_data.h"
#include "tools/kivdata/kd_font.h"
#include "tools/kivdata/kd_mesh.h"
#include "tools/kivdata/kd_random.h"

namespace {

// The older build draws shading type 11 as the corner points in colour 128, a star white.
constexpr int STAR_DOTS = 11;

}  // namespace

// Returns the finished file bytes. The fixed seed and the fixed order of draws give the same star
// positions on each run, so an extra draw from the generator would shift every star after it.
std::vector<uint8_t> kdStarsBin() {
  KdMesh stars;
  stars.shading = STAR_DOTS;
  KdRandom r = kdRandomSeed(2024);
  // The coordinates in the braces are drawn left to right, x, y, then z, and texture coordinates
  // stay 0.
  for (int i = 0; i < KD_A2_STAR_VERTICES; ++i)
    stars.vertices.push_back({kdBelow(r, 3000) - 1500, kdBelow(r, 3000) - 1500, kdBelow(r, 3000) - 1500, 0, 0});
  // 2000 is not a multiple of 3, so the last triangle starts at 1998 and the remainder wraps it to
  // 1998, 1999, 0; without the wrap its third index would be 2000, one past the end.
  for (int i = 0; i < KD_A2_STAR_VERTICES; i += 3)
    for (int k = 0; k < 3; ++k) stars.indexes.push_back((i + k) % KD_A2_STAR_VERTICES);
  return kdBinBytes(stars);
}

std::vector<KdFile> kdActTwoFiles() {
  const KdSpriteSet icons = kdIconSprites();
  const KdSpriteSet pointers = kdPointerSprites();
  // The order of this list and of the calls below is the packing order, so moving an entry moves
  // its file in the pack.
  std::vector<KdFile> files = {
      {"sprites.dat", icons.pixels},
      {"sprites.tab", icons.table},
      {"font2.dat", kdFontBlock(KD_A2_INK, KD_A2_SHADOW)},
      {"font2.tab", {0, 0, 0, 0}},  // one font block, at offset 0: the engine font
      {"mpointer.pal", kdActTwoPointerPalette()},
      {"mpointer.dat", pointers.pixels},
      {"mpointer.tab", pointers.table},
      {"space.pal", kdSpacePalette()},
      {"texture.pal", kdActTwoSparePalette(0)},
      {"myphong.dat", kdActTwoLightMap()},
      {"myphong.pal", kdActTwoSparePalette(1)},
      {"expl.raw", kdExplosionPicture()},
  };
  kdActTwoTextureFiles(files);
  // Each picture's name and bytes are moved into the list, which spares a copy of the pixels.
  for (KdFile& f : kdActTwoPictures()) files.push_back(std::move(f));
  files.push_back({"STARS.BIN", kdStarsBin()});
  kdActTwoShipFiles(files);
  kdActTwoFlightFiles(files);
  kdActTwoBattleFiles(files);
  kdActTwoPlanetFiles(files);
  kdActTwoCreditFiles(files);
  return files;
}
