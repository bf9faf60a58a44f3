// The object record: a polygon mesh with its placement, and the ZOB and BIN mesh files.
#pragma once
#include <cstdint>
#include "engine/vector.h"
#include "files/filelib.h"
#include "files/igl1lib.h"

struct Vertex {
  Vector position;    // object coordinates; the loaders centre the mesh on the vertex mean
  Vector normal;      // unit vertex normal, object coordinates
  Vector view;        // camera-space position (per frame)
  Vector viewNormal;  // camera-space normal (per frame)
  int32_t rejected;   // 1 when outside the view volume this frame
  int32_t screenX, screenY;
  int32_t shade;      // gouraud colour index (per frame)
  int32_t lit;        // 1 once shade has been computed this frame
  int32_t envU, envV; // environment-map coordinates (per frame)
  int32_t u, v;       // texture coordinates in texels of a 256x256 texture
};

struct Face {
  int32_t* VertexIndex;  // into the object's pool or a separate array
  int32_t indexCount;
  Vector normal;         // unit face normal, object coordinates; (0,0,0) for a degenerate face
  int32_t shading;       // shading type
  int32_t texture;       // index into the engine's texture table
  Vector viewNormal;     // camera-space face normal (per frame)
  Vertex* corner[3];     // the vertices of the first three indexes: the drawn triangle
  int32_t shade;         // flat colour index (per frame)
  int32_t lit;           // 1 once shade has been computed this frame
};

struct Path;  // a world object's key path (engine/world.h)

struct Object {
  Face* FaceList;
  uint32_t faceCount;
  Vertex* VertexList;
  uint32_t vertexCount;
  int32_t* VertexIndex;  // the shared index pool, or null when each face owns its array
  uint32_t poolSize, poolUsed;
  int32_t refCount;
  Matrix matrix;     // object to world: world point = matrix.p + position
  Vector position;
  Vector angles;     // degrees; whole degrees in 0..359 in the kiv2 build
  int32_t moved;     // position changed since the pipeline last transformed the object
  int32_t turned;    // matrix changed since then
  int32_t faceMode;  // kiv2: 1 draws back faces too, 3 draws no faces, else back faces culled
  Path* path;        // kiv2 world objects: their key path, owned by the object; else null
};

// New object with V vertices, F faces and a pool of P indexes (none when P is 0).
Object* allocObject(uint32_t vertexCount, uint32_t faceCount, uint32_t poolSize,
                    const EngineProfile& profile = kiv1Engine);
// Drops one reference; the last one frees the object with its arrays and key path.
void freeObject(Object* object);
// Objects are shared, never copied: one more reference to the same object.
Object* cloneObject(Object* object);
void allocfaceVertexIndexes(Object* object, uint32_t face, int32_t count);

void objectSetPosition(Object* object, int32_t x, int32_t y, int32_t z);
void objectMove(Object* object, int32_t dx, int32_t dy, int32_t dz);
void objectSetAngles(Object* object, int32_t ax, int32_t ay, int32_t az);
void objectRotate(Object* object, int32_t dx, int32_t dy, int32_t dz,
                  const EngineProfile& profile = kiv1Engine);
void objectRebuild(Object* object);
void objectSetShading(Object* object, int32_t type);
void objectSetTexture(Object* object, int32_t texture);

void objectCenter(Object* object);
void objectInitNormals(Object* object);
void objectLinkCorners(Object* object);
// The loaders' common tail after centring: checks every face's indexes against the vertex list
// (fatal, naming the file, when one is outside it or a face has fewer than three), computes and
// normalizes the normals, marks the object turned and links the corners.
void objectFinishLoad(Object* object, const char* fileName, const EngineProfile& profile);

// ZOB: the native mesh file, read and written.
Object* objectLoad(const char* name, const FileOps& files = fib2_file_ops);
// Writes "./name" and registers it with the file library.
void objectSave(Object* object, const char* name);
// BIN, the older binary mesh, as the kiv1 build reads it: indexes reversed, shading renumbered.
Object* objectLoadOldBinary(const char* name, const FileOps& files = fib2_file_ops);
// BIN as the kiv2 build reads it: shading kept; mode 0 keeps the file's index order, mode 1 reads
// three indexes per face and stores them as (first, third, second).
Object* objectLoadBinary(const char* name, int32_t mode, const FileOps& files = igl1_file_ops);
// The kiv2 BIN writer: coordinates truncated to integers, indexes in stored order.
void objectSaveBinary(Object* object, const char* name);

// Picks the loader by the text after the last "." ("ASC", "BIN", "ZOB", case-sensitive); any
// other extension or none is fatal.
Object* objectLoadByExtension(const char* name, const FileOps& files = fib2_file_ops);

// A whole file in memory, as the loaders read binary files in one read and parse from the buffer.
// Every read is bounds-checked: reading past the end is fatal with "<what>: \"<name>\" is truncated".
struct FileBuffer {
  uint8_t* data;
  uint32_t length;
  uint32_t position;
  const char* name;
  const char* what;  // the reader's name for messages
};
void fileBufferLoad(FileBuffer* buffer, const char* name, const char* what, const FileOps& files);
void fileBufferFree(FileBuffer* buffer);
uint32_t fileBufferLeft(const FileBuffer* buffer);
void fileBufferBytes(FileBuffer* buffer, void* destination, uint32_t count);
int32_t fileBufferInt(FileBuffer* buffer);
float fileBufferFloat(FileBuffer* buffer);
// Fatal report with the reader's name, the file name and a detail ("%s: \"%s\" %s").
[[noreturn]] void fileBufferFail(const FileBuffer* buffer, const char* detail);
