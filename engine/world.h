// Worlds of the kiv2 build: objects, a camera and the key paths that move them; WLD files.
#pragma once
#include <cstdint>

#include "engine/camera.h"
#include "engine/object.h"
#include "files/filelib.h"
#include "files/igl1lib.h"

struct Pipeline;

// A recorded key; also its 32-byte form in WLD files.
struct Key {
  int32_t frame;
  int32_t valid;        // 1 recorded, 0 an empty slot
  int32_t angles[3];    // whole degrees
  int32_t position[3];  // whole world units
};

inline constexpr int32_t WORLD_KEYS = 100;
inline constexpr int32_t WORLD_CAPACITY = 20;
inline constexpr float PATH_CURVE_SCALE = 0.30769232f;

struct Path {
  Key* keys;          // `capacity` slots in frame order
  int32_t capacity;
  int32_t count;
  int32_t segment;    // current segment s
  float length;       // frames in the segment
  float inverse;      // 1 / length
  float curveScale;   // PATH_CURVE_SCALE
  Vector angles;      // start values of the segment
  Vector position;
};

inline constexpr int WORLD_NAME_SIZE = 12;
// The mesh file name of a world object, as its WLD entry holds it.
struct WorldName {
  char text[WORLD_NAME_SIZE + 1];
};

struct World {
  Object** objects;
  WorldName* names;   // one per object slot
  int32_t capacity;
  int32_t objectCount;
  Camera camera;      // kiv2 rules: whole-degree angles
  int32_t endFrame;   // 1 after creation
  Path cameraPath;    // WORLD_KEYS slots
};

// Key paths. allocPath gives zeroed slots; objectAllocPath gives the object its own path.
Path* allocPath(int32_t capacity);
void freePath(Path* path);
void objectAllocPath(Object* object, int32_t capacity);

World* allocWorld(int32_t capacity);
void freeWorld(World* world);
void worldAddObjects(World* world, Object* object);
// Names the mesh file that worldSave writes for object `index`.
void worldNameObject(World* world, int32_t index, const char* name);
void worldSetShading(World* world, int32_t type);
void worldSetTexture(World* world, int32_t texture);
void worldJitter(World* world, int32_t a, int32_t b, int32_t c);
void worldRecordCameraKey(World* world, int32_t frame);
void objectRecordKey(Object* object, int32_t frame);
void worldCameraToKey(World* world, int32_t key);
void objectToKey(Object* object, int32_t key);
// Moves the camera and every object for this frame; frames must be passed one by one.
void worldPlay(int32_t frame, World* world);
void worldDraw(World* world, Pipeline* pipeline);

// WLD files. Object meshes are read with the kiv2 BIN reader in mode 0; the object entry's 12-byte
// name is its mesh file. Keys beyond a path's storage are refused (fatal, naming the file).
void worldSave(const char* name, World* world);
World* worldLoad(const char* name, const FileOps& files = igl1_file_ops);
World* worldLoadSized(const char* name, const FileOps& files = igl1_file_ops);
