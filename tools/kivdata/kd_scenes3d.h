// The act's 3D scenes as data: lettering and drink meshes, the five flights, the "KOFF.MAP" sheet.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/kivdata/kd_engine.h"
#include "tools/kivdata/kd_flights.h"

// Rows of the texture sheet. The mirror-like scene maps a face's view normal (x, y) to texel
// (128 + 256 x, 128 + 256 y), held to 1..255, so normals turned more than 30 degrees up or down
// read rows 1 or 255; the mirrored studio takes the middle half, where normals that face the
// camera within 15 degrees land, row 1 is an overhead sky and row 255 (the can print's dark
// rim) the floor beneath, so that upturned and downturned faces read as chrome too.
inline constexpr int LABEL_ROWS = 64;   // rows 2..61: the bottle's label, once round the bottle
inline constexpr int CHROME_ROW = 64;   // the mirrored studio: sky, skyline, horizon, floor
inline constexpr int CHROME_ROWS = 128;
inline constexpr int CHROME_HORIZON = 150;  // below row 128, where upright faces read
inline constexpr int METAL_ROW = 192;   // caps and can ends
inline constexpr int METAL_ROWS = 24;
inline constexpr int AMBER_ROW = 216;   // the bottle's glass
inline constexpr int AMBER_ROWS = 8;
inline constexpr int CAN_ROW = 224;     // the can's print, to the bottom
inline constexpr int CAN_ROWS = 32;
// Columns 0..2 and 253..255 of every band below the sky row are the dark edge that mirrored
// faces turned sideways read (the fillers hold them to columns 1 and 255). The textured
// drinks wrap round the columns between, so that the edge never shows on them as a seam.
inline constexpr int SHEET_EDGE_COLUMNS = 3;
inline constexpr int WRAP_U0 = SHEET_EDGE_COLUMNS;
inline constexpr int WRAP_SPAN = 256 - 2 * SHEET_EDGE_COLUMNS - 1;  // the last column is 252
// The narrowest run of one colour along a row of the can's print, in texels: the can's
// mapping crowds many columns into a pixel near its silhouette.
inline constexpr int CAN_MIN_RUN = 6;

// The 256 x 256 texture sheet "KOFF.MAP".
std::vector<uint8_t> kdKoffMap();

// The five flights by file name: "KIV1/LOGO3.ZAN", "KIV1/WHAT.ZAN", "WHO.ZAN", "BEER.ZAN",
// "BEER2.ZAN"; an unknown name gives an empty animation.
KdAnimation kdSceneFlight(const char* file);

// Appends the meshes, the five ZAN files and the texture sheet to `out`.
void kdScene3dFiles(std::vector<KdFile>& out);
