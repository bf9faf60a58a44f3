// Procedural meshes for the show's data and the tests, and writers for the three mesh formats.
#pragma once
#include <cstdint>

#include "engine/object.h"

// Every mesh is centred on the origin, made of triangles wound so that face normals point outward,
// with texture coordinates in texels, normals computed and corners linked. Sizes are world units.
Object* meshCube(float size);
Object* meshTorus(float radius, float tube, int segments, int sides);
Object* meshSphere(float radius, int rings, int segments);
// A small spaceship: a pointed hull along +z with two swept wings and a fin.
Object* meshShip(float length);

// The BIN forms: kiv1 reads the indexes reversed and the older shading numbers; kiv2 reads both
// as stored (mode 0).
enum class BinForm { kiv1, kiv2 };

// Each writes `path` (any directory); false when the file cannot be written.
bool meshWriteZob(const Object* object, const char* path);
bool meshWriteBin(const Object* object, const char* path, BinForm form);
bool meshWriteAsc(const Object* object, const char* path, const char* meshName);
