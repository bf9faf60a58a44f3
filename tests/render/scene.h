// Test scenes of the renderer: meshes, textures, light map and palette made from code.
#pragma once
#include <cstdint>

#include "engine/object.h"

// A torus of rings x sides quads, each split into two triangles, around the y axis, with
// texture coordinates wrapping once around each direction. The faces look outwards.
Object* makeTorus(int rings, int sides, float majorRadius, float minorRadius,
                  const EngineProfile& profile = kiv1Engine);

// One triangle with the given object-space corners, facing -z when wound clockwise on screen.
Object* makeTriangle(const float corners[3][3], const EngineProfile& profile = kiv1Engine);

// A 256 x 256 checker of two colours with a diagonal stripe (texel values below 32, so that
// texel * 8 + level stays a palette index of the 8-shade layout).
void fillSceneTexture(uint8_t* texture);
// A phong light map: levels 0..7, brightest at the centre (128, 128).
void fillSceneLightMap(uint8_t* lightMap);
// A palette with gray ramps for the lit shades and colour ramps in groups of 8.
void fillScenePalette(uint8_t* palette);

// CRC-32 (the zlib polynomial) of a block.
uint32_t sceneCrc(const uint8_t* data, uint32_t size);
