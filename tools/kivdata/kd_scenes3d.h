// The act's 3D scenes as data: lettering and drink meshes, the five flights, the "KOFF.MAP" sheet.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/kivdata/kd_engine.h"
#include "tools/kivdata/kd_flights.h"

// Rows of the texture sheet. The mirror-like scene maps a face's view normal (x, y) to texel
// (128 + 256 x, 128 + 256 y), held to 1..255, so normals turned more than 30 degrees up or down
// read rows 1 or 255; the chrome sweep takes the middle half, where normals that face the
// camera within 15 degrees land, and row 1 is an overhead sky, so that upturned faces such as
// the bottle's shoulders read as chrome too.
inline constexpr int LABEL_ROWS = 64;   // rows 2..61: the bottle's label, once round the bottle
inline constexpr int CHROME_ROW = 64;   // the chrome sweep: sky above row 128, floor below
inline constexpr int CHROME_ROWS = 128;
inline constexpr int METAL_ROW = 192;   // caps and can ends
inline constexpr int METAL_ROWS = 24;
inline constexpr int AMBER_ROW = 216;   // the bottle's glass
inline constexpr int AMBER_ROWS = 8;
inline constexpr int CAN_ROW = 224;     // the can's print, to the bottom
inline constexpr int CAN_ROWS = 32;

// The 256 x 256 texture sheet "KOFF.MAP".
std::vector<uint8_t> kdKoffMap();

// The five flights by file name: "KIV1/LOGO3.ZAN", "KIV1/WHAT.ZAN", "WHO.ZAN", "BEER.ZAN",
// "BEER2.ZAN"; an unknown name gives an empty animation.
KdAnimation kdSceneFlight(const char* file);

// Appends the meshes, the five ZAN files and the texture sheet to `out`.
void kdScene3dFiles(std::vector<KdFile>& out);
