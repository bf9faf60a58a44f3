// Test scenes of the renderer: meshes, textures, light map and palette made from code.
#include "tests/render/scene.h"

#include <cmath>

// Builds test meshes, images, a palette and a checksum from plain arithmetic, with no files read.
// Both mesh builders keep one order: allocate the object with exact vertex, face and index counts,
// fill the positions, reserve and set each face's corner indexes, then call objectFinishLoad. The
// fill functions write into memory the caller owns: 65536 bytes for a texture or light map, 768
// for a palette.
Object* makeTorus(int rings, int sides, float majorRadius, float minorRadius,
                  const EngineProfile& profile) {
  const uint32_t vertexCount = static_cast<uint32_t>(rings * sides);
  const uint32_t faceCount = 2 * vertexCount;
  Object* object = allocObject(vertexCount, faceCount, 3 * faceCount, profile);
  const float pi = 3.14159265358979f;
  for (int i = 0; i < rings; ++i) {
    const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(rings);
    for (int j = 0; j < sides; ++j) {
      const float b = 2.0f * pi * static_cast<float>(j) / static_cast<float>(sides);
      Vertex& v = object->VertexList[i * sides + j];
      const float radius = majorRadius + minorRadius * std::cos(b);
      v.position = Vector{radius * std::cos(a), minorRadius * std::sin(b), radius * std::sin(a)};
      // The vertices where a ring closes are shared, so u has no second value there. With 24 rings
      // the last one gets 23 * 255 / 24 = 244, and the closing quads run from 244 back to 0.
      v.u = i * 255 / rings;
      v.v = j * 255 / sides;
    }
  }
  uint32_t face = 0;
  auto addTriangle = [&](int a, int b, int c) {
    allocfaceVertexIndexes(object, face, 3);
    int32_t* index = object->FaceList[face].VertexIndex;
    index[0] = a;
    index[1] = b;
    index[2] = c;
    ++face;
  };
  for (int i = 0; i < rings; ++i) {
    for (int j = 0; j < sides; ++j) {
      const int i1 = (i + 1) % rings, j1 = (j + 1) % sides;
      const int p00 = i * sides + j, p10 = i1 * sides + j, p01 = i * sides + j1, p11 = i1 * sides + j1;
      // Both triangles go round the quad in the same direction and share the diagonal p00-p11, so
      // they face the same side.
      addTriangle(p00, p01, p11);
      addTriangle(p00, p11, p10);
    }
  }
  objectFinishLoad(object, "torus", profile);
  return object;
}

Object* makeTriangle(const float corners[3][3], const EngineProfile& profile) {
  Object* object = allocObject(3, 1, 3, profile);
  for (int k = 0; k < 3; ++k) {
    object->VertexList[k].position = Vector{corners[k][0], corners[k][1], corners[k][2]};
  }
  allocfaceVertexIndexes(object, 0, 3);
  for (int k = 0; k < 3; ++k) object->FaceList[0].VertexIndex[k] = k;
  objectFinishLoad(object, "triangle", profile);
  return object;
}

void fillSceneTexture(uint8_t* texture) {
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      const bool checker = ((u >> 5) ^ (v >> 5)) & 1;
      const bool stripe = ((u + v) & 63) < 8;
      const bool hole = ((u >> 3) & 3) == 1 && ((v >> 3) & 3) == 1;  // see-through for masking
      texture[v * 256 + u] = static_cast<uint8_t>(hole ? 0 : (stripe ? 31 : (checker ? 14 : 24)));
    }
  }
}

void fillSceneLightMap(uint8_t* lightMap) {
  for (int q = 0; q < 256; ++q) {
    for (int p = 0; p < 256; ++p) {
      const float dx = static_cast<float>(p - 128) / 128.0f, dy = static_cast<float>(q - 128) / 128.0f;
      const float d = std::sqrt(dx * dx + dy * dy);
      // The factor 7.99 keeps the centre at level 7, since 8 would be reached there at d = 0.
      // Outside the circle the formula turns negative (d = 1.41 gives -3, stored as 253), hence
      // the test for d >= 1.
      const int level = d >= 1.0f ? 0 : static_cast<int>((1.0f - d) * 7.99f);
      lightMap[q * 256 + p] = static_cast<uint8_t>(level);
    }
  }
}

void fillScenePalette(uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    const int group = i >> 3, level = i & 7;
    const int r = (group * 37) % 64, g = (group * 23 + 20) % 64, b = (group * 11 + 40) % 64;
    palette[3 * i + 0] = static_cast<uint8_t>(r * (level + 1) / 8);
    palette[3 * i + 1] = static_cast<uint8_t>(g * (level + 1) / 8);
    palette[3 * i + 2] = static_cast<uint8_t>(b * (level + 1) / 8);
  }
  // The lit shades 16..96 as a gray ramp, and 255 white for points and lines.
  for (int i = 16; i <= 96; ++i) {
    // Shade 16 becomes 0, 56 becomes 31 and 96 becomes 63. This replaces the colour groups 2 to 11
    // and the first entry of group 12, so it has to come after the loop above.
    const uint8_t gray = static_cast<uint8_t>((i - 16) * 63 / 80);
    palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = gray;
  }
  palette[765] = palette[766] = palette[767] = 63;
}

uint32_t sceneCrc(const uint8_t* data, uint32_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}
