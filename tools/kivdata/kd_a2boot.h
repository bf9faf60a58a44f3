// Act two's start-up files: the engine's list under plain names, the explosion picture, the
// texture slots, the two full-screen pictures and the star object.
#pragma once
#include <cstdint>
#include <vector>

// The star object: only its vertex count matters (the scenes place the stars themselves), and
// every star needs a colour of the act's 2000-entry star colour table.
inline constexpr int KD_A2_STAR_VERTICES = 2000;

// "STARS.BIN": the star object as an older-build binary mesh, vertices scattered through a
// cube of +-1500 units; its triangles only tie every vertex into a face, so each one gets a
// normal when loaded (the act never draws them).
std::vector<uint8_t> kdStarsBin();
