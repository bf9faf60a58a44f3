// Our block lettering for the 3D scenes: each character drawn as convex pieces, ready to extrude.
#pragma once
#include <vector>

#include "tools/kivdata/kd_mesh.h"

// Letters stand 80 units tall on the baseline with strokes 16 wide.
inline constexpr int KD_LETTER_HEIGHT = 80;
inline constexpr int KD_LETTER_GAP = 12;

// The pieces of a character and its advance width; false for a character we have not drawn.
bool kdLetterPieces(char c, std::vector<KdPiece>* pieces, int* width);
// The triangle-frame emblem of the title: three trapezoids round the origin, outer radius `r`.
std::vector<KdPiece> kdEmblemPieces(int r, int thickness);
