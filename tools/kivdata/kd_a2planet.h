// Act two's planet scenes as data: the approach over the sea and the hills, the landing and
// the key, the globe and Frenk; the height maps, the shadow map and the insert picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kivdata/kd_engine.h"
#include "tools/kivdata/kd_flights.h"

// The surfaces the approach rewrites: 24 x 24 vertices, vertex 24 * row + column, rows running
// away from the viewer along +z and columns along +x.
inline constexpr int KD_GRID_SIDE = 24;
inline constexpr int KD_GRID_VERTICES = KD_GRID_SIDE * KD_GRID_SIDE;
inline constexpr int KD_SEA_SPACING = 100;   // "SEA.BIN": the sea of the entry and the exit
inline constexpr int KD_HILL_SPACING = 100;  // "HILLS.BIN": the height-map window

// The height maps and pictures: PLASMA.RAW holds 0..255 (the approach lowers what lies above
// 202); glimbo.map holds landscape-palette ramp numbers 0..31 with the polar ice in its top
// and bottom rows and water, land and mountains between; the shadow map holds light levels
// 0..7, 0 where a face looks towards the sun at the upper left.
inline constexpr int KD_MAP_SIDE = 256;
inline constexpr int KD_PLASMA_PEAK = 202;
inline constexpr int KD_SHADOW_LEVELS = 8;
// The part of the height picture that reaches texture slot 0 (its first 64000 bytes): the
// globe's texture rows stay inside it.
inline constexpr int KD_GLOBE_ROWS = 250;

// A world as the WLD file holds it: the camera path, then each object's mesh file, key path
// and resting place (used when it has no keys).
struct KdWorldObject {
  std::string mesh;
  std::vector<KdKey> keys;
  KdKey rest{};
};
struct KdWorld {
  int endFrame = 1;
  std::vector<KdKey> camera;
  std::vector<KdWorldObject> objects;
};
// The WLD bytes: every key valid, angles and positions as whole numbers.
std::vector<uint8_t> kdWldBytes(const KdWorld& world);

// The ten shot worlds by file name ("entry.wld", "scene14.wld", "exit.wld", "scene15.wld",
// "scene16.wld", "scene17.wld" .. "scene21.wld"); an unknown name gives an empty world.
KdWorld kdPlanetWorld(const std::string& name);
// The names of the shot worlds, in the order the scenes play them.
const std::vector<std::string>& kdPlanetWorldNames();

std::vector<uint8_t> kdPlasmaMap();     // "PLASMA.RAW", 65536 bytes
std::vector<uint8_t> kdHeightPicture();  // "glimbo.map", 65536 bytes
std::vector<uint8_t> kdShadowLevels();   // the 65536 levels of "shadwmap.pcx"

// Appends the meshes, the worlds, the maps, "shadwmap.pcx", "here.pcx" and "FRENK.BIN".
void kdActTwoPlanetFiles(std::vector<KdFile>& out);
