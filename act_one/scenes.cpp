// The act-one 3D scenes: palettes, rates, shading and textures, the draw steps, the flights.
#include "act_one/scenes.h"

#include <cstring>

#include "act_one/pictures.h"
#include "act_one/sync.h"
#include "engine/engine.h"
#include "engine/keyframe.h"
#include "kernel/frame.h"
#include "kernel/settings.h"
#include "kernel/syserror.h"
#include "platform/pc_clock.h"
#include "video/bitmap.h"
#include "video/driver.h"

namespace {

// Plays keyframed 3D flights, each described by a Scene3d record. runScene3d sets the palette and
// rate, lets loadScene3d fill slot 0 and prepare the animation, runs the frame driver and frees
// the animation. The driver's callbacks take no arguments, so they find their animation through
// animationSlots and currentSlot, which must be set before run_effect starts. The small scene
// functions at the end add the clearing and the backdrop that some flights need.
const uint8_t blackScenePalette[PALETTE_BYTES] = {};

// Start colour and step of each ramp, red, green, blue.
constexpr uint8_t rampTable[32][6] = {
    {2, 4, 11, 7, 7, 6},   {5, 7, 9, 7, 7, 6},    {10, 14, 21, 6, 6, 5}, {18, 19, 34, 5, 5, 3},
    {32, 41, 56, 3, 2, 0}, {41, 41, 47, 2, 2, 2}, {30, 31, 28, 4, 4, 4}, {21, 18, 28, 5, 5, 4},
    {18, 15, 18, 5, 6, 5}, {23, 20, 16, 5, 5, 5}, {39, 32, 14, 3, 3, 6}, {42, 22, 22, 2, 5, 5},
    {22, 12, 17, 5, 6, 5}, {26, 8, 6, 4, 6, 7},   {47, 19, 12, 2, 5, 6}, {46, 24, 20, 2, 4, 5},
    {34, 35, 28, 3, 3, 4}, {21, 23, 33, 5, 5, 3}, {34, 29, 24, 3, 4, 4}, {30, 17, 19, 4, 5, 5},
    {13, 12, 6, 6, 6, 7},  {36, 18, 8, 3, 5, 6},  {31, 29, 40, 4, 4, 2}, {45, 35, 37, 2, 3, 3},
    {60, 33, 24, 0, 3, 4}, {57, 50, 43, 0, 1, 2}, {49, 56, 51, 1, 0, 1}, {38, 40, 43, 3, 2, 2},
    {33, 39, 50, 3, 3, 1}, {52, 51, 34, 1, 1, 3}, {53, 55, 41, 1, 1, 2}, {58, 60, 52, 0, 0, 1}};

struct RampPalette {
  uint8_t rgb[PALETTE_BYTES];
};

// Worked out at compile time, shade j being the start colour plus j steps. Entry 199 is ramp 24,
// shade 7: red 60 + 0, green 33 + 21 = 54, blue 24 + 28 = 52. The highest result in the table is
// 62; a changed ramp should keep start + 7 steps within the 0..63 of a VGA palette.
constexpr RampPalette buildRampPalette() {
  RampPalette p{};
  for (int r = 0; r < 32; r++)
    for (int j = 0; j < 8; j++)
      for (int k = 0; k < 3; k++) p.rgb[3 * (8 * r + j) + k] = uint8_t(rampTable[r][k] + j * rampTable[r][k + 3]);
  return p;
}

constexpr RampPalette builtRamps = buildRampPalette();

// Scene3d takes a palette as a function because scenePalette's answer is known only at run time;
// this gives the constant ramps the same form.
const uint8_t* rampPaletteData() { return rampPalette; }

Animation* current() { return animationSlots[currentSlot]; }
void sceneInit() { kfReset(current()); }
int sceneUpdate() { return kfPlayFrame(current()); }

}  // namespace

const uint8_t* const rampPalette = builtRamps.rgb;
Animation* animationSlots[ANIMATION_SLOTS] = {};
int currentSlot = 0;

// Looks at pointerPalette afresh on each call, so the script can fade out with the same palette a
// flight was shown in, provided the engine has not changed it meanwhile.
const uint8_t* scenePalette() { return pointerPalette ? pointerPalette : blackScenePalette; }

void sceneDrawPlain() {
  kfDraw(current());
  showFrame();
}

void sceneDrawRetrace() {
  kfDraw(current());
  waitRetraceOn();
  showFrame();
}

void sceneDrawBackdrop() {
  // Covers the whole draw target, which also removes the previous frame's drawing. It has to come
  // before kfDraw, or the backdrop would hide the objects, and pictureA must stay untouched during
  // the flight.
  std::memcpy(drawTarget, pictureA, FRAME_BYTES);
  kfDraw(current());
  showFrame();
}

const Scene3d logo3Flight = {"KIV1/LOGO3.ZAN", scenePalette, 30, 2, SceneTexture::unchanged, sceneDrawRetrace};
const Scene3d whatFlight = {"KIV1/WHAT.ZAN", scenePalette, 24, 2, SceneTexture::unchanged, sceneDrawPlain};
const Scene3d whoFlight = {"WHO.ZAN", scenePalette, 30, 2, SceneTexture::unchanged, sceneDrawPlain};
const Scene3d beerFlight = {"BEER.ZAN", rampPaletteData, 30, 4, SceneTexture::perObject, sceneDrawPlain};
const Scene3d beer2Flight = {"BEER2.ZAN", rampPaletteData, 30, 5, SceneTexture::first, sceneDrawBackdrop};

Animation* loadScene3d(const Scene3d& scene) {
  currentSlot = 0;
  Animation* animation = kfLoad(scene.file);
  animationSlots[0] = animation;
  // Goes by tracks, not by a list of objects. The sheet is loaded once per track, so the number of
  // textures grows with the number of tracks.
  for (int32_t i = 0; i < animation->objectTrackCount; i++) {
    Object* object = animation->objectTracks[i]->object;
    objectSetShading(object, scene.shading);
    if (scene.texture == SceneTexture::perObject) objectSetTexture(object, loadTexture("KOFF.MAP"));
    if (scene.texture == SceneTexture::first) objectSetTexture(object, 0);
  }
  kfCompile(animation);
  return animation;
}

// The palette changes before the load, so whatever is still on the screen takes on the new colours
// at once; callers that follow a picture clear the screens first.
void runScene3d(const Scene3d& scene) {
  setPalette(scene.palette());
  effect_rate = scene.rate;
  Animation* animation = loadScene3d(scene);
  // Where in the song the flight starts and ends (each must end before the position the act
  // waits for next), and when on the act's clock, so that a recording can be found again.
  debug_printf("3D scene \"%s\": song position %d row %d at %llu ms\n", scene.file, songPosition(),
               songRow(), static_cast<unsigned long long>(pc_now_us() / 1000));
  run_effect(sceneInit, sceneUpdate, scene.draw);
  debug_printf("3D scene \"%s\" ended: song position %d row %d at %llu ms\n", scene.file, songPosition(),
               songRow(), static_cast<unsigned long long>(pc_now_us() / 1000));
  // Only after run_effect has returned, since its callbacks reach the animation through slot 0.
  kfFreeAnimation(animation);
}

void logo3Scene() { runScene3d(logo3Flight); }

void whatScene() {
  clearScreens();
  runScene3d(whatFlight);
}

void whoScene() { runScene3d(whoFlight); }

// Runs after a member group, whose picture is still on the screen: without the first clear it
// would show in the ramp colours while the flight loads. The second clear takes away the last
// frame.
void beerScene() {
  clearScreens();
  runScene3d(beerFlight);
  clearScreens();
}

// The flight runs over "KOFFLAB.PIC" as its backdrop, shown with the ramp palette: the
// picture's own palette is read but not used.
void beer2Scene() {
  clearScreens();
  // Replaces the member group's picture in pictureA, which is possible because the group's entries
  // are over and the next group loads its own.
  blackPalette(pictureA);
  pictureLoad("KOFFLAB.PIC", picturePalette, pictureA);
  runScene3d(beer2Flight);
  clearScreens();
}
