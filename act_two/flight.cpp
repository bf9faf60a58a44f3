// The opening flight and the mission briefing: the first 3D scene of act two, which also
// measures the tick rate that paces every later scene.
#include "act_two/flight.h"

#include <cstdio>
#include <cstdlib>

#include "act_two/draw2.h"
#include "act_two/pace.h"
#include "act_two/scene.h"
#include "act_two/scenes.h"
#include "act_two/stars.h"
#include "act_two/state.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/igl1lib.h"
#include "kernel/exitmsg.h"
#include "platform/pc_clock.h"
#include "video/driver.h"
#include "video/palette.h"
#include "video/pcx.h"

// Plays two recorded camera flights in turn through playScene, each as an update and draw pair
// sharing one world pointer. The updates advance act2.frameIndex, which both triggers the events
// of the first flight and ends each flight. The briefing runs nested inside one update step,
// taking over the screen, backBuffer, act2.overlayBuffer and the palette, and hands back blank
// buffers with the space palette set. It needs the warp stars made beforehand.
WarpStar warpStars[WARP_STARS];
World* flightWorldA = nullptr;
World* flightWorldB = nullptr;

const char briefingHeading[] = "Mission briefing";
const char* const briefingLines[BRIEFING_LINES] = {
    "Commander Ilse Varn to the strike crews.",
    "The Skarr have taken the planet Oriel.",
    "Under its northern ice lies the Key, the",
    "last code to our own jump gates. Take the",
    "fighter and the skiff, jump to Oriel and",
    "bring the Key home. Their fleet outguns",
    "us ten to one: slip past their pickets,",
    "land fast and do not stop to fight.",
    "Good luck. Come back to us.",
};

namespace {

constexpr uint8_t black[PALETTE_BYTES] = {};
constexpr int32_t START_Z = -3000;  // where each flight's camera waits before its first frame
constexpr int FIRST_KEYS_LEVELLED = 3;

void clearScreens() {
  fillBytes(screenPtr, FRAME_BYTES, 0);
  fillBytes(backBuffer, FRAME_BYTES, 0);
}

// A world whose object 0 the flight needs: without it the flight could not set its cull mode.
World* loadFlightWorld(const char* name, bool needsObject) {
  World* world = worldLoad(name, igl1_file_ops);
  if (needsObject && world->objectCount < 1) {
    static char message[96];
    std::snprintf(message, sizeof message, "openingFlight: \"%s\" has no object 0", name);
    exitWithMessage(message);
  }
  return world;
}

void aimStartCamera(World* world) {
  cameraSetPosition(&world->camera, 0, 0, START_Z);
  cameraSetAngles(&world->camera, 0, 0, 0);
  pipelineSetCamera(act2.mainPipeline, &world->camera);
}

// The buffer is cleared only after showFrame has run, and the stars go in before the world so that
// its objects cover them.
void drawFlight(World* world) {
  showFrame();
  fillBytes(backBuffer, FRAME_BYTES, 0);
  drawStars(world);
  worldDraw(world, act2.mainPipeline);
}

void waitRetraces(int count) {
  for (int i = 0; i < count; i++) waitRetrace();
}

void loadBriefingPicture(const char* name) {
  readPcx(name, act2.overlayBuffer, act2.picturePalette, FRAME_BYTES, igl1_file_ops);
  setPalette(act2.picturePalette);
}

}  // namespace

// A speed of 0 is raised to 1 so that no star stands still, which makes 1 twice as likely as the
// other speeds.
void createWarpStars() {
  for (WarpStar& star : warpStars) {
    star.x = std::rand() % 20000;
    star.y = std::rand() % 200;
    star.colour = static_cast<uint8_t>(std::rand());
    const int speed = std::rand() % 32;
    star.speed = static_cast<uint8_t>(speed == 0 ? 1 : speed);
  }
}

// The positions change in place, so each call continues from the last. Over 100 passes the fastest
// star covers 3100 pixels, so one that starts beyond x 3419 never reaches the frame.
void moveWarpStars(WarpStar* stars, int count) {
  for (int i = 0; i < count; i++) {
    stars[i].x -= stars[i].speed;
    scenePixel(stars[i].x, stars[i].y, stars[i].colour);
  }
}

void missionBriefing() {
  act2.clockRunning = 0;
  // Blanked before the palette changes, so the flight's last frame is not seen in the picture's
  // colours.
  fillBytes(screenPtr, FRAME_BYTES, 0);
  loadBriefingPicture("hq-demo1.pcx");
  for (int pass = 0; pass < WARP_PASSES; pass++) {
    fillBytes(backBuffer, FRAME_BYTES, 0);
    moveWarpStars(warpStars, WARP_STARS);
    overlayOverBack(FRAME_BYTES);  // the picture's colour 0 is the window
    copyFrame(backBuffer, screenPtr);
    // Unpaced, the hundred passes would flash by faster than the display shows them.
    waitRetraces(actTwoPace.warpPassRetraces);
  }

  clearScreens();
  loadBriefingPicture("hq-demo2.pcx");
  copyFrame(act2.overlayBuffer, screenPtr);
  pc_delay_ms(1000);
  // typeText copies the whole of backBuffer to the screen after each character, so the picture
  // must be there before typing starts.
  copyFrame(act2.overlayBuffer, backBuffer);
  typeText(BRIEFING_X, BRIEFING_HEADING_Y, briefingHeading);
  for (int i = 0; i < BRIEFING_LINES; i++) typeText(BRIEFING_X, briefingLineY[i], briefingLines[i]);

  pc_delay_ms(1500);
  clearScreens();
  setPalette(engineSpacePalette());
  act2.clockRunning = 1;
}

// The index moves by two from 0, so the event frames must be even or the equality tests would miss
// them. Frame 8 is reached on the fourth step, after frames 6 and 7 have played, and the flight
// ends after 166 steps.
int32_t flightAUpdate() {
  worldPlay(act2.frameIndex, flightWorldA);
  worldPlay(act2.frameIndex + 1, flightWorldA);
  act2.frameIndex += 2;
  if (act2.frameIndex == FLIGHT_A_FADE_FRAME) {
    act2.clockRunning = 0;
    fadeIn(engineSpacePalette());
    act2.clockRunning = 1;
  }
  if (act2.frameIndex == FLIGHT_A_BRIEFING_FRAME) missionBriefing();
  return act2.frameIndex < FLIGHT_A_FRAMES;
}

void flightADraw() { drawFlight(flightWorldA); }

int32_t flightBUpdate() {
  worldPlay(act2.frameIndex, flightWorldB);
  act2.frameIndex++;
  return act2.frameIndex < FLIGHT_B_FRAMES;
}

void flightBDraw() { drawFlight(flightWorldB); }

void openingFlight() {
  act2.frameIndex = 0;
  act2.sceneFps = FLIGHT_A_FPS;
  measureTicksPerSecond();
  createWarpStars();
  flightWorldA = loadFlightWorld("scene1.wld", true);
  flightWorldB = loadFlightWorld("scene2.wld", false);
  fillBytes(screenPtr, FRAME_BYTES, 0);
  // The first frames are drawn unseen under this palette until flightAUpdate fades the colours in.
  setPalette(black);

  aimStartCamera(flightWorldA);
  // The first keys keep the horizon level whatever the recording holds.
  for (int k = 0; k < FIRST_KEYS_LEVELLED && k < flightWorldA->cameraPath.capacity; k++)
    flightWorldA->cameraPath.keys[k].angles[2] = 0;
  // loadFlightWorld has already made sure that object 0 exists.
  flightWorldA->objects[0]->faceMode = 1;  // drawn from both sides
  randomizeStars();
  playScene(flightAUpdate, flightADraw);
  freeWorld(flightWorldA);
  flightWorldA = nullptr;

  aimStartCamera(flightWorldB);
  // Flight A can leave the index at 332, past FLIGHT_B_FRAMES, which would end flight B after a
  // single step.
  act2.frameIndex = 0;
  randomizeStars();
  clearScreens();
  act2.sceneFps = FLIGHT_B_FPS;
  playScene(flightBUpdate, flightBDraw);
  freeWorld(flightWorldB);
  flightWorldB = nullptr;
}
