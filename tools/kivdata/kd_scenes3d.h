// The act's 3D scenes as data: lettering and drink meshes, the five flights, the "KOFF.MAP" sheet.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/kivdata/kd_engine.h"
#include "tools/kivdata/kd_flights.h"

// Rows of the texture sheet.
inline constexpr int LABEL_ROWS = 96;   // rows 0..95: the bottle's label, once round the bottle
inline constexpr int CHROME_ROW = 96;   // the chrome sweep, centred where mirrored normals land
inline constexpr int CHROME_ROWS = 64;
inline constexpr int CAN_ROW = 160;     // the can's print
inline constexpr int CAN_ROWS = 48;
inline constexpr int AMBER_ROW = 208;   // the bottle's glass
inline constexpr int AMBER_ROWS = 24;
inline constexpr int METAL_ROW = 232;   // caps and can ends, to the bottom

// The 256 x 256 texture sheet "KOFF.MAP".
std::vector<uint8_t> kdKoffMap();

// The five flights by file name: "KIV1/LOGO3.ZAN", "KIV1/WHAT.ZAN", "WHO.ZAN", "BEER.ZAN",
// "BEER2.ZAN"; an unknown name gives an empty animation.
KdAnimation kdSceneFlight(const char* file);

// Appends the meshes, the five ZAN files and the texture sheet to `out`.
void kdScene3dFiles(std::vector<KdFile>& out);
