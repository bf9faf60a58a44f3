// The act-one 3D scenes: their preparation and finishing around the keyframed flight.
#include "act_one/scenes.h"

#include "act_one/pictures.h"
#include "engine/engine.h"
#include "video/bitmap.h"
#include "video/driver.h"
#include "video/palette.h"

[[maybe_unused]] static const char rcsid[] = "$Id: SCENES.C 1.6 1996/05/24 19:47:02 zorvath Exp $";

static const uint8_t blackScenePalette[PALETTE_BYTES] = {};

const uint8_t* scenePalette() { return pointerPalette ? pointerPalette : blackScenePalette; }

// The keyframed flight of each scene is still to come; the calls below mark where it runs.
static void flight() {}

void logo3Scene() { flight(); }

void whatScene() {
  clearScreens();
  flight();
}

void whoScene() { flight(); }

void beerScene() {
  clearScreens();
  flight();
  clearScreens();
}

// The flight runs over "KOFFLAB.PIC" as its backdrop, shown with the scene's own palette.
void beer2Scene() {
  clearScreens();
  blackPalette(pictureA);
  pictureLoad("KOFFLAB.PIC", picturePalette, pictureA);
  flight();
  clearScreens();
}
