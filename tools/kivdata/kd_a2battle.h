// Act two's space battle as data: the alien fighters and their carrier, the planet ahead, the
// eleven shot worlds, and the orientation arithmetic that turns a heading into WLD angles.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kivdata/kd_a2planet.h"
#include "tools/kivdata/kd_a2ships.h"
#include "tools/kivdata/kd_engine.h"
#include "tools/kivdata/kd_flights.h"

// Where a mesh's nose and top point in its own coordinates (unit axes); its starboard is
// nose x top. The alien meshes are built nose along +z and top along -y (the screen's up),
// so they are turned least when they fly into or out of the screen; the heroes' ships keep
// the axes their maker gave them.
struct KdMeshAxes {
  KdPoint3 nose, top;
};
inline constexpr KdMeshAxes KD_ALIEN_AXES{{0, 0, 1}, {0, -1, 0}};
inline constexpr KdMeshAxes KD_SHIP2_AXES{{-1, 0, 0}, {0, 0, 1}};
inline constexpr KdMeshAxes KD_SKIFF_AXES{{0, -1, 0}, {0, 0, 1}};

// The angles (whole degrees, in the engine's order: x first, then y, then z) that turn a mesh
// with `axes` so that its nose points along `forward` and its top as near `up` as the nose
// allows. Of the equivalent sets of angles the one nearest `previous` is taken (each angle
// within 180 degrees of it), so that keys in a row turn the shortest way; without one, each
// angle lies in -180..180.
void kdMeshAngles(const KdPoint3& forward, const KdPoint3& up, const KdMeshAxes& axes,
                  const KdKey* previous, int* ax, int* ay, int* az);

// The fighter: a dark pod with a glowing eye between two forward-swept green claws, about 175
// units from tail to nose. Vertex 1 is the nose tip (where a laser strikes it) and its middle
// vertex (count / 2) lies on the pod's widest ring (where its explosion is centred).
inline constexpr int KD_RAIDER_NOSE_VERTEX = 1;
KdSolid kdRaider();
// The carrier: an armoured spindle 1500 units long with a spine, two hangars glowing at their
// mouths, bow mandibles and engines; its middle vertex lies on the hull's widest ring.
KdSolid kdCarrier();

// The shot worlds, in playing order ("scene3.wld" .. "scene12.wld").
const std::vector<std::string>& kdBattleWorldNames();
// One shot world by file name; an unknown name gives an empty world.
KdWorld kdBattleWorld(const std::string& name);

// Appends "RAIDER.BIN", "CARRIER.BIN", "PLANET.BIN", "CLOUDS.BIN" and the shot worlds.
void kdActTwoBattleFiles(std::vector<KdFile>& out);
