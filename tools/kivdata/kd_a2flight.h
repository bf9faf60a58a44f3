// Act two's opening flight and hyperspace as data: the headquarters station, the two flight
// worlds, the briefing's two headquarters pictures and the hyperspace tunnel's map.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kivdata/kd_a2planet.h"
#include "tools/kivdata/kd_a2ships.h"
#include "tools/kivdata/kd_canvas.h"
#include "tools/kivdata/kd_engine.h"
#include "tools/kivdata/kd_shade.h"

// The angles (whole degrees, the engine's order) that turn a mesh so that its own +x axis
// points along `xImage` and its +z axis as near `zImage` as that allows.
void kdAnglesFor(const KdPoint3& xImage, const KdPoint3& zImage, int* ax, int* ay, int* az);

// "HQBASE.BIN": the fleet's headquarters, a hub on the axis of a segmented ring (the ring's
// axis is the mesh's x, the docking port at +x), spokes, a mast of four solar sails behind and an
// antenna ahead. The flight draws it from both sides.
KdSolid kdHqStation();

// The flights: "scene1.wld" (the approach to headquarters, then the ships launching at the
// camera) and "scene2.wld" (behind the ships as they leap away into the jump). Object 0 of
// scene1 is the station; the ships follow it.
inline constexpr int KD_FLIGHT_A_END = 332;  // frames 0..331 are played
inline constexpr int KD_FLIGHT_B_END = 46;   // frames 0..45
KdWorld kdFlightWorld(const std::string& name);

// "tunnel.map": the space palette's layout (its light ramp and texture colours, so the ships
// look as they do in space) with the tunnel's own colours in 128..191, then 256 x 256 texels,
// all in that range: rows run along the tunnel's depth, columns round it, and both wrap.
inline constexpr KdRange KD_TUNNEL_COLOURS{128, 64};
std::vector<uint8_t> kdTunnelMap();

// "hq-demo1.pcx": the headquarters' observation deck, its great window colour 0, which the
// briefing fills with streaming stars of any colour; the picture keeps most of its palette
// bright so that the stars show. "hq-demo2.pcx": the briefing screen, whose text panel
// behind the typed orders (x 67..319, y 20..90) is a plain dark colour under which the
// engine font's ink (15) and shadow (1) both read.
inline constexpr int KD_BRIEFING_LEFT = 64, KD_BRIEFING_TOP = 17;
inline constexpr int KD_BRIEFING_RIGHT = 320, KD_BRIEFING_BOTTOM = 92;  // exclusive
KdCanvas kdHqDeck();
KdCanvas kdHqBriefingScreen();

// Appends "HQBASE.BIN", "scene1.wld", "scene2.wld", "hq-demo1.pcx", "hq-demo2.pcx" and
// "tunnel.map".
void kdActTwoFlightFiles(std::vector<KdFile>& out);
