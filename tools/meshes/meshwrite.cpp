// Writers of the ZOB, BIN and ASC mesh files, so that the loaders read back the same mesh.
#include "tools/meshes/meshes.h"

#include <cstdio>
#include <cstring>

#include "engine/vector.h"

namespace {

// Three writers turn an Object into mesh files. The two binary forms send everything through Out,
// which emits 32-bit values low byte first and holds one error flag; the text form prints with its
// own flag in the same manner. A failed write does not stop a writer: it carries on, and the
// failure shows in the result after the close. A false result can therefore leave a partial file
// behind.
struct Out {
  std::FILE* file;
  bool ok;
  void bytes(const void* data, size_t n) {
    if (std::fwrite(data, 1, n, file) != n) ok = false;
  }
  void i32(int32_t value) {
    // Shifting an unsigned copy gives the same bytes on any host: -2 is written as FE FF FF FF.
    uint32_t u = static_cast<uint32_t>(value);
    uint8_t b[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    bytes(b, 4);
  }
  void f32(float value) {
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    i32(bits);
  }
  bool close() {
    // Buffered data may reach the disk only here, so a write error can first show up at the close.
    // The file pointer is dead afterwards.
    if (std::fclose(file) != 0) ok = false;
    return ok;
  }
};

// The older numbering that the kiv1 BIN reader turns back into the engine's types.
int32_t oldShading(int32_t type) {
  switch (type) {
    case 4: return 5;
    case 5: return 6;
    case 7: return 9;
    case 8: return 10;
    default: return type;
  }
}

}  // namespace

bool meshWriteZob(const Object* object, const char* path) {
  Out out{std::fopen(path, "wb"), true};
  if (!out.file) return false;
  // The 12 counts the letters alone; the string's terminating zero is not written.
  out.bytes("ZOB1TRI-MESH", 12);
  out.i32(static_cast<int32_t>(object->faceCount));
  out.i32(static_cast<int32_t>(object->vertexCount));
  for (uint32_t i = 0; i < object->vertexCount; i++) {
    const Vertex& v = object->VertexList[i];
    out.f32(v.position.x);
    out.f32(v.position.y);
    out.f32(v.position.z);
    out.i32(v.u);
    out.i32(v.v);
  }
  for (uint32_t i = 0; i < object->faceCount; i++) {
    const Face& f = object->FaceList[i];
    // Face records vary in length, so the index count has to come first. A triangle takes six
    // values, 24 bytes.
    out.i32(f.indexCount);
    for (int32_t k = 0; k < f.indexCount; k++) out.i32(f.VertexIndex[k]);
    out.i32(f.shading);
    out.i32(f.texture);
  }
  return out.close();
}

bool meshWriteBin(const Object* object, const char* path, BinForm form) {
  Out out{std::fopen(path, "wb"), true};
  if (!out.file) return false;
  out.i32(static_cast<int32_t>(object->faceCount));
  out.i32(static_cast<int32_t>(object->vertexCount));
  for (uint32_t i = 0; i < object->vertexCount; i++) {
    const Vertex& v = object->VertexList[i];
    // Positions are stored as integers here, so fractions that ZOB keeps are lost.
    out.i32(truncToInt(v.position.x));
    out.i32(truncToInt(v.position.y));
    out.i32(truncToInt(v.position.z));
    out.i32(v.u);
    out.i32(v.v);
  }
  for (uint32_t i = 0; i < object->faceCount; i++) {
    const Face& f = object->FaceList[i];
    out.i32(f.indexCount);
    // The kiv1 form stores each face's indexes backwards: 7, 8, 9 goes out as 9, 8, 7.
    for (int32_t k = 0; k < f.indexCount; k++)
      out.i32(f.VertexIndex[form == BinForm::kiv1 ? f.indexCount - 1 - k : k]);
    out.i32(form == BinForm::kiv1 ? oldShading(f.shading) : f.shading);
    out.i32(f.texture);
  }
  return out.close();
}

bool meshWriteAsc(const Object* object, const char* path, const char* meshName) {
  std::FILE* file = std::fopen(path, "w");
  if (!file) return false;
  bool ok = true;
  // Once false, ok stays false, whatever later lines return.
  auto line = [&](int n) { ok = n >= 0 && ok; };
  line(std::fprintf(file, "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n\n"));
  line(std::fprintf(file, "Named object: \"%s\"\n", meshName));
  line(std::fprintf(file, "Tri-mesh, Vertices: %u     Faces: %u\n", object->vertexCount, object->faceCount));
  line(std::fprintf(file, "Vertex list:\n"));
  for (uint32_t i = 0; i < object->vertexCount; i++) {
    const Vertex& v = object->VertexList[i];
    // Dividing by a double keeps the fraction: a u of 128 prints as 0.500000.
    line(std::fprintf(file, "Vertex %u:  X: %.6f     Y: %.6f     Z: %.6f     U: %.6f     V: %.6f\n", i,
                      static_cast<double>(v.position.x), static_cast<double>(v.position.y),
                      static_cast<double>(v.position.z), v.u / 256.0, v.v / 256.0));
  }
  line(std::fprintf(file, "Face list:\n"));
  for (uint32_t i = 0; i < object->faceCount; i++) {
    // Indexes 4, 5, 6 print as A:6 B:5 C:4, which the reader's swap turns back into 4, 5, 6.
    const Face& f = object->FaceList[i];
    // The reader stores (C, B, A); only triangles are written.
    line(std::fprintf(file, "Face %u:    A:%d B:%d C:%d AB:1 BC:1 CA:1\n", i, f.VertexIndex[2], f.VertexIndex[1],
                      f.VertexIndex[0]));
    line(std::fprintf(file, "Material:\"DEFAULT\"\nSmoothing:  1\n"));
  }
  if (std::fclose(file) != 0) ok = false;
  return ok;
}
