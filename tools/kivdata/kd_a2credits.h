// Act two's credits scenes as data: the landscape and the sphere of the landscape credits, and
// the credits world with its globe, moons and ship.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/kivdata/kd_engine.h"
#include "tools/kivdata/kd_mesh.h"

// The landscape ("GLIMBO.BIN", also read as "glimbo.BIN": one member, the file library
// ignores case): a broad disc of land, a valley with a flat floor in its middle ringed by a
// crest of mountains, rolling hills out to a cliff at its edge and a shallow rock beneath, so
// it is a closed solid that shows from every side as it tumbles. Up is +y in the file, which
// the scene's half turn about x shows up on the screen. It is broad enough that it covers the
// whole picture whenever it is not seen nearly edge on: the scene never clears its frame, the
// landscape paints over the last one. Its texture coordinates lay the height picture over it
// as seen from above.
inline constexpr int KD_LANDSCAPE_RADIUS = 700;    // the edge's radius
inline constexpr int KD_LANDSCAPE_FLOOR = 200;     // the flat valley floor's radius
inline constexpr int KD_LANDSCAPE_RINGS = 11;      // rings of the top, outwards from the centre
inline constexpr int KD_LANDSCAPE_SEGMENTS = 36;   // around
// The sphere ("SPHERE.BIN") floats over the valley floor: both meshes are centred on their
// vertex mean and placed at one point, so the landscape's mean lies above its floor by more
// than this radius (most of its vertices are on top, few in the rock beneath).
inline constexpr int KD_SPHERE_RADIUS = 75;
// Faces that one frame of the landscape credits may hand the ending pipeline.
inline constexpr int KD_ENDING_FACES = 2000;

KdMesh kdLandscapeMesh();
// A latitude-longitude sphere: u once round the equator, v from the north pole (0) to the
// south pole (255), as the planet texture "mcd.pcx" lays out its ice caps.
KdMesh kdSphereMesh();

// The credits world: a light-mapped globe (object 2) at the origin, turning under the scrolling
// text, two rocky moons (objects 1 and 3, textured from "landtex.pcx") on their orbits, and a
// ship (object 0) circling it, across the picture in front of it and back behind it; the
// camera sways round the globe from (0, 0, -3000). Every path's last key, at frame
// endFrame - 1, is its first key again, so the animation loops without a jump. The globe's
// texture coordinates keep to a patch of the land texture whose texels lie near 10 (the
// light-mapped colours 80..87, a deep blue of the space palette), so that the white overlay
// text stands out over it and the globe's light map, and the text written into it, shows
// through its few levels.
inline constexpr int KD_CREDITS_END_FRAME = 180;
inline constexpr int KD_CREDITS_GLOBE_RADIUS = 700;
inline constexpr int KD_CREDITS_GLOBE_PATCH = 24;  // texels on a side
std::vector<uint8_t> kdCreditsWorld();  // "credits.wld"

// Appends "GLIMBO.BIN", "SPHERE.BIN", "credits.wld" and the credits world's meshes.
void kdActTwoCreditFiles(std::vector<KdFile>& out);
