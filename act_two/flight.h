// The opening flight: a recorded camera flight past the headquarters, stopped at a fixed frame
// for the mission briefing, then a short second flight as the ships set off.
#pragma once
#include <cstdint>

struct World;

// The briefing's warp stars, made once at the start of the flight and used by nothing else.
inline constexpr int WARP_STARS = 2000;
inline constexpr int WARP_PASSES = 100;
struct WarpStar {
  int32_t x;       // 0..19999 when made
  int32_t y;       // 0..199
  uint8_t colour;  // the low byte of a random number
  uint8_t speed;   // 1..31
};
extern WarpStar warpStars[WARP_STARS];
// The stars from the standard generator, each taking x, y, colour and speed in that order.
void createWarpStars();
// One pass: every star moves `speed` pixels left and is plotted with scenePixel where it now
// is (off the frame it is clipped); stars that have left are not brought back.
void moveWarpStars(WarpStar* stars, int count);

// Flight A plays two recorded frames of "scene1.wld" per update step; at frame 8 it fades in
// the space palette and at frame 260 it runs the briefing, both with the clock stopped.
inline constexpr int32_t FLIGHT_A_FADE_FRAME = 8;
inline constexpr int32_t FLIGHT_A_BRIEFING_FRAME = 260;
inline constexpr int32_t FLIGHT_A_FRAMES = 332;
// Flight B plays "scene2.wld" one frame per step.
inline constexpr int32_t FLIGHT_B_FRAMES = 46;
inline constexpr int32_t FLIGHT_A_FPS = 30;
inline constexpr int32_t FLIGHT_B_FPS = 50;

// The worlds the flights play, while they play (null otherwise).
extern World* flightWorldA;
extern World* flightWorldB;

int32_t flightAUpdate();
void flightADraw();
int32_t flightBUpdate();
void flightBDraw();

// The briefing, inside one update step with the clock stopped: the warp stars streaming past
// the headquarters window of "hq-demo1.pcx", then "hq-demo2.pcx" with the orders typed over it.
void missionBriefing();
// The heading and the nine lines of the orders; each fits the 42 characters a line has from
// x 67 at the typewriter's 6-pixel step.
inline constexpr int BRIEFING_LINES = 9;
extern const char briefingHeading[];
extern const char* const briefingLines[BRIEFING_LINES];
inline constexpr int32_t BRIEFING_X = 67;
inline constexpr int32_t BRIEFING_HEADING_Y = 20;
// Lines 1..8 from y 30, 6 rows apart; the farewell below them at 82.
inline constexpr int32_t briefingLineY[BRIEFING_LINES] = {30, 36, 42, 48, 54, 60, 66, 72, 82};
