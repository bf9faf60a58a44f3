// The ship afterimage: after the battle, the ship turns on a pale background while a copy of
// it made of dots peels away again and again, and the colours run red.
#pragma once
#include <cstdint>

struct Object;
struct World;

inline constexpr int AFTERIMAGE_PASSES = 4;
inline constexpr int AFTERIMAGE_FRAMES = 25;  // per pass
// The background colour and what it is set to in the space palette, for the rest of the act.
inline constexpr uint8_t AFTERIMAGE_BACKGROUND = 254;
inline constexpr uint8_t afterimageBlue[3] = {41, 58, 63};
// How far the dot copy drifts each frame, along its own local x and y.
inline constexpr float AFTERIMAGE_DRIFT_X = 20.0f, AFTERIMAGE_DRIFT_Y = -20.0f;

// Every local vertex position of `from` copied into the same vertex of `to` (as many as both
// have).
void copyVertexPositions(const Object* from, Object* to);
// Every local vertex position of `object` moved by the afterimage's drift.
void driftVertices(Object* object);
// One frame: with `tint`, picturePalette a step redder (redTint); the last frame shown, the
// back buffer filled with the background colour, both ships turned by a degree about x, the
// world drawn through mainPipeline, the dots drifted on.
void afterimageFrame(World* world, Object* ship, Object* dots, bool tint);
