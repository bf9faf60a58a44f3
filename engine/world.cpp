// Worlds of the kiv2 build: object lists, key paths played along an easing curve, WLD files.
#include "engine/world.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/pipeline.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"

// Builds and frees worlds, records camera and object placements as keys, plays the keys back frame
// by frame, and loads and saves all of it as WLD files. Recording appends to a Path. worldPlay
// runs the camera's path and the objects' paths through one routine, playPath, which keeps its
// segment in the Path between calls and so depends on frames arriving in order. Fatal faults go to
// sys_error, and the code after such a call counts on it not returning.
static const char rcsid[] = "$Id: WORLD.C 1.11 1995/09/30 04:48:19 zorvath Exp $";

static char message[160];

// A size of 0 becomes 1, so an empty world still has a list pointer and passes freeWorld's null
// test. Sizes arrive as 64 bits so that a product can be tested before it is narrowed: 134217728
// keys of 32 bytes make 2^32, which is 0 in 32 bits.
static void* allocZeroed(uint64_t size, int line) {
  if (size == 0) size = 1;
  if (size > 0x40000000u) sys_error("world: block too large", rcsid, "world.c", line);
  void* block = memAlloc(static_cast<uint32_t>(size), rcsid, "world.c", line);
  std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

static void initPath(Path* path, int32_t capacity) {
  *path = Path{};
  path->keys = static_cast<Key*>(allocZeroed(uint64_t{sizeof(Key)} * static_cast<uint32_t>(capacity), __LINE__));
  path->capacity = capacity;
  path->curveScale = PATH_CURVE_SCALE;
}

Path* allocPath(int32_t capacity) {
  if (capacity < 0) sys_error("allocPath: invalid key count", rcsid, "world.c", __LINE__);
  Path* path = static_cast<Path*>(allocZeroed(sizeof(Path), __LINE__));
  initPath(path, capacity);
  return path;
}

void freePath(Path* path) {
  memFree(path->keys, rcsid, "world.c", __LINE__);
  memFree(path, rcsid, "world.c", __LINE__);
}

// The old path goes together with its keys and its playing position, so a pointer to it taken
// earlier is dead after this call.
void objectAllocPath(Object* object, int32_t capacity) {
  if (object->path) freePath(object->path);
  object->path = allocPath(capacity);
}

World* allocWorld(int32_t capacity) {
  if (capacity < 0) sys_error("allocWorld: invalid capacity", rcsid, "world.c", __LINE__);
  World* world = static_cast<World*>(allocZeroed(sizeof(World), __LINE__));
  world->objects = static_cast<Object**>(allocZeroed(uint64_t{sizeof(Object*)} * static_cast<uint32_t>(capacity), __LINE__));
  world->names = static_cast<WorldName*>(allocZeroed(uint64_t{sizeof(WorldName)} * static_cast<uint32_t>(capacity), __LINE__));
  world->capacity = capacity;
  world->objectCount = 0;
  cameraInit(&world->camera);
  world->endFrame = 1;
  initPath(&world->cameraPath, WORLD_KEYS);
  return world;
}

// The world owns the objects added to it, so they are freed before the list that holds their
// pointers. The camera path lies inside the World block and only its keys are a separate block,
// hence no freePath for it.
void freeWorld(World* world) {
  if (!world) sys_error("freeWorld: invalid world pointer", rcsid, "world.c", __LINE__);
  if (!world->objects) sys_error("freeWorld: invalid ObjectList pointer", rcsid, "world.c", __LINE__);
  for (int32_t i = 0; i < world->objectCount; i++) freeObject(world->objects[i]);
  memFree(world->objects, rcsid, "world.c", __LINE__);
  memFree(world->names, rcsid, "world.c", __LINE__);
  memFree(world->cameraPath.keys, rcsid, "world.c", __LINE__);
  memFree(world, rcsid, "world.c", __LINE__);
}

// Takes ownership of the object. It starts at a random 0..999 on each axis with zero angles, so a
// caller that wants a fixed place must set it afterwards, as loadWorld does.
void worldAddObjects(World* world, Object* object) {
  if (world->objectCount >= world->capacity)
    sys_error("worldAddObjects: world object limit reached.", rcsid, "world.c", __LINE__);
  world->objects[world->objectCount++] = object;
  int32_t z = std::rand() % 1000;
  int32_t y = std::rand() % 1000;
  int32_t x = std::rand() % 1000;
  objectSetPosition(object, x, y, z);
  objectRotate(object, 0, 0, 0, kiv2Engine);
  objectSetAngles(object, 0, 0, 0);
}

// An index outside the list is ignored. Names are cut to 12 characters, the width of the WLD
// field; an object that was never named keeps its zeroed text and is saved with an empty name.
void worldNameObject(World* world, int32_t index, const char* name) {
  if (index < 0 || index >= world->objectCount) return;
  std::snprintf(world->names[index].text, sizeof world->names[index].text, "%s", name);
}

void worldSetShading(World* world, int32_t type) {
  for (int32_t i = 0; i < world->objectCount; i++) objectSetShading(world->objects[i], type);
}

void worldSetTexture(World* world, int32_t texture) {
  for (int32_t i = 0; i < world->objectCount; i++) objectSetTexture(world->objects[i], texture);
}

void worldJitter(World* world, int32_t a, int32_t b, int32_t c) {
  for (int32_t i = 0; i < world->objectCount; i++) {
    int32_t r1 = std::rand() % 2;
    int32_t r2 = std::rand() % 2;
    int32_t r3 = std::rand() % 2;
    objectRotate(world->objects[i], a + r1, b + r2, c + r3, kiv2Engine);
  }
}

// Recording past the storage is ignored, as the scenes record as long as they run.
static void recordKey(Path* path, int32_t frame, const Vector* angles, const Vector* position) {
  // Both limits count, because a path from worldLoadSized may have fewer or more slots than
  // WORLD_KEYS.
  if (path->count >= path->capacity || path->count >= WORLD_KEYS) return;
  Key* key = &path->keys[path->count++];
  key->frame = frame;
  key->valid = 1;
  key->angles[0] = truncToInt(angles->x);
  key->angles[1] = truncToInt(angles->y);
  key->angles[2] = truncToInt(angles->z);
  key->position[0] = truncToInt(position->x);
  key->position[1] = truncToInt(position->y);
  key->position[2] = truncToInt(position->z);
}

void worldRecordCameraKey(World* world, int32_t frame) {
  recordKey(&world->cameraPath, frame, &world->camera.angles, &world->camera.position);
}

void objectRecordKey(Object* object, int32_t frame) {
  if (!object->path) objectAllocPath(object, WORLD_KEYS);
  recordKey(object->path, frame, &object->angles, &object->position);
}

// Shared check of the jump-to-key calls. A null path, as an object without keys may have, is
// reported like an index past the recorded count.
static const Key* pathKey(const Path* path, int32_t index, const char* what) {
  if (!path || index < 0 || index >= path->count) {
    std::snprintf(message, sizeof message, "%s: no key %d", what, index);
    sys_error(message, rcsid, "world.c", __LINE__);
  }
  return &path->keys[index];
}

void worldCameraToKey(World* world, int32_t index) {
  const Key* key = pathKey(&world->cameraPath, index, "worldCameraToKey");
  cameraSetPosition(&world->camera, key->position[0], key->position[1], key->position[2]);
  cameraSetAngles(&world->camera, key->angles[0], key->angles[1], key->angles[2]);
}

void objectToKey(Object* object, int32_t index) {
  const Key* key = pathKey(object->path, index, "objectToKey");
  objectSetPosition(object, key->position[0], key->position[1], key->position[2]);
  objectSetAngles(object, key->angles[0], key->angles[1], key->angles[2]);
}

// Where a path puts its target: the camera or an object.
struct PathTarget {
  // Exactly one of the two is set: place tests camera first and otherwise uses object unasked.
  Camera* camera;
  Object* object;
};

static void place(const PathTarget& target, const Vector& position, const Vector& angles) {
  if (target.camera) {
    cameraSetPosition(target.camera, truncToInt(position.x), truncToInt(position.y), truncToInt(position.z));
    cameraSetAngles(target.camera, truncToInt(angles.x), truncToInt(angles.y), truncToInt(angles.z));
  } else {
    objectSetPosition(target.object, truncToInt(position.x), truncToInt(position.y), truncToInt(position.z));
    objectSetAngles(target.object, truncToInt(angles.x), truncToInt(angles.y), truncToInt(angles.z));
  }
}

static Vector keyVector(const int32_t v[3]) {
  return Vector{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// The segment's length and its start values, taken from key `from`.
static void startSegment(Path* path, int32_t from, int64_t length) {
  const Key& key = path->keys[from];
  path->length = static_cast<float>(length);
  // Avoids a division by zero; playPath returns on a zero length before it would use this value.
  path->inverse = length != 0 ? 1.0f / path->length : 0.0f;
  path->angles = keyVector(key.angles);
  path->position = keyVector(key.position);
}

// One frame of a path. A key past the recorded ones counts as an empty slot (valid 0), so the
// last segment holds its target at the last key.
static void playPath(Path* path, int32_t frame, const PathTarget& target) {
  const bool hasNext = path->segment + 1 < path->count;
  // The step to the next segment needs an exact hit on its frame. With keys at 0, 30 and 60, a
  // jump from 29 to 31 stays in the first segment and t runs past 1.
  if (frame != 0 && hasNext && frame == path->keys[path->segment + 1].frame) {
    path->segment++;
    const bool nextExists = path->segment + 1 < path->count;
    // At the last key the length becomes 0, so the target is placed on that key once and the
    // length test below then leaves it there.
    startSegment(path, path->segment,
                 nextExists ? int64_t{path->keys[path->segment + 1].frame} - path->keys[path->segment].frame : 0);
    place(target, path->position, path->angles);
  } else if (frame == 0) {
    // Frame 0 starts from key 0 whatever segment the path reached; the segment stays.
    startSegment(path, 0, path->count > 1 ? path->keys[1].frame : 0);
  }
  const int32_t s = path->segment;
  // Without a following key or a length there is nothing to interpolate, so a path with a single
  // key never moves its target.
  if (s + 1 >= path->count || path->length == 0.0f) return;
  const Key& from = path->keys[s];
  const Key& to = path->keys[s + 1];
  if (!from.valid || !to.valid) return;
  const float t = static_cast<float>(int64_t{frame} - from.frame) * path->inverse;
  // The curve runs from 0 to 1, since at t = 1 the sum is 1.1 + 1.05 + 1.1 = 3.25 and curveScale
  // is 1 / 3.25. With keys at frames 10 and 30, frame 20 has t = 0.5 and e = 0.95 * 0.3077 =
  // 0.292, so a move from 0 to 100 stands at 29.
  const float e = (1.1f * t * t * t + 1.05f * t * t + 1.1f * t) * path->curveScale;
  Vector position, angles;
  float* p = &position.x;
  float* a = &angles.x;
  for (int i = 0; i < 3; i++) {
    p[i] = (&path->position.x)[i] + e * (static_cast<float>(to.position[i]) - static_cast<float>(from.position[i]));
    // Angles run straight from number to number: 350 to 10 goes down through 180, not up through
    // 0.
    a[i] = (&path->angles.x)[i] + e * (static_cast<float>(to.angles[i]) - static_cast<float>(from.angles[i]));
  }
  place(target, position, angles);
}

void worldPlay(int32_t frame, World* world) {
  // The camera path governs the whole world: without camera keys, or on endFrame, the objects stay
  // still as well.
  if (frame == world->endFrame || world->cameraPath.count == 0) return;
  playPath(&world->cameraPath, frame, PathTarget{&world->camera, nullptr});
  for (int32_t i = 0; i < world->objectCount; i++) {
    Object* object = world->objects[i];
    Path* path = object->path;
    if (path && path->count > 0 && path->segment < path->count) playPath(path, frame, PathTarget{nullptr, object});
  }
}

void worldDraw(World* world, Pipeline* pipeline) {
  // Setting the camera marks it changed; only a new camera should cost a full frame.
  if (pipeline->camera != &world->camera) pipelineSetCamera(pipeline, &world->camera);
  pipelineRender(world->objects, world->objectCount, pipeline);
}

// Key lists of a WLD file; more keys than the path holds are refused.
static void readKeys(FileBuffer* in, Path* path, int32_t count, const char* what) {
  if (count < 0 || count > path->capacity) {
    std::snprintf(message, sizeof message, "worldLoad: \"%.64s\" has %d %s keys, room for %d", in->name, count,
                  what, path->capacity);
    sys_error(message, rcsid, "world.c", __LINE__);
  }
  // Multiplied in 64 bits and tested up front, so a short file fails here and not midway through
  // the list.
  if (uint64_t{static_cast<uint32_t>(count)} * sizeof(Key) > fileBufferLeft(in)) fileBufferFail(in, "is truncated");
  for (int32_t i = 0; i < count; i++) {
    int32_t v[8];
    for (int32_t& x : v) x = fileBufferInt(in);
    path->keys[i] = Key{v[0], v[1], {v[2], v[3], v[4]}, {v[5], v[6], v[7]}};
  }
  path->count = count;
}

// Reads the header, the camera keys, then each object's name, keys and placement. With `sized` the
// object list and object paths fit the file with one slot to spare; otherwise WORLD_CAPACITY and
// WORLD_KEYS are the limits. The camera path has WORLD_KEYS slots either way.
static World* loadWorld(const char* name, const FileOps& files, bool sized) {
  FileBuffer in;
  fileBufferLoad(&in, name, "worldLoad", files);
  int32_t objects = fileBufferInt(&in);
  int32_t cameraKeys = fileBufferInt(&in);
  int32_t endFrame = fileBufferInt(&in);
  // Each object entry takes at least 40 bytes (name, key count, angles, position).
  if (objects < 0 || uint64_t{static_cast<uint32_t>(objects)} * 40 > fileBufferLeft(&in))
    fileBufferFail(&in, "has an object count its data cannot hold");
  World* world = allocWorld(sized ? objects + 1 : WORLD_CAPACITY);
  world->endFrame = endFrame;
  readKeys(&in, &world->cameraPath, cameraKeys, "camera");
  for (int32_t i = 0; i < objects; i++) {
    // Zeroed and one byte longer than the field, so a name that fills all 12 bytes still ends in a
    // NUL.
    WorldName mesh{};
    fileBufferBytes(&in, mesh.text, WORLD_NAME_SIZE);
    Object* object = objectLoadBinary(mesh.text, 0, files);
    worldAddObjects(world, object);
    worldNameObject(world, world->objectCount - 1, mesh.text);
    int32_t keys = fileBufferInt(&in);
    int32_t capacity = WORLD_KEYS;
    if (sized) {
      // Tested before the allocation, so a wild count cannot ask for a huge block.
      if (keys < 0 || uint64_t{static_cast<uint32_t>(keys)} * sizeof(Key) > fileBufferLeft(&in))
        fileBufferFail(&in, "is truncated");
      capacity = keys + 1;
    }
    objectAllocPath(object, capacity);
    readKeys(&in, object->path, keys, "object");
    int32_t v[6];
    for (int32_t& x : v) x = fileBufferInt(&in);
    // Angles come first in the file. This replaces the random place from worldAddObjects.
    objectSetPosition(object, v[3], v[4], v[5]);
    objectSetAngles(object, v[0], v[1], v[2]);
  }
  fileBufferFree(&in);
  return world;
}

World* worldLoad(const char* name, const FileOps& files) { return loadWorld(name, files, false); }
World* worldLoadSized(const char* name, const FileOps& files) { return loadWorld(name, files, true); }

static bool putInts(std::FILE* file, const int32_t* values, int count) {
  bool ok = true;
  for (int i = 0; i < count; i++) {
    uint32_t u = static_cast<uint32_t>(values[i]);
    uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                    static_cast<uint8_t>(u >> 24)};
    ok = std::fwrite(b, 1, 4, file) == 4 && ok;
  }
  return ok;
}

// A null path writes nothing and counts as success, which fits the key count of 0 that worldSave
// puts before it.
static bool putKeys(std::FILE* file, const Path* path) {
  bool ok = true;
  for (int32_t i = 0; path && i < path->count; i++) {
    const Key& k = path->keys[i];
    const int32_t v[8] = {k.frame, k.valid, k.angles[0], k.angles[1], k.angles[2],
                          k.position[0], k.position[1], k.position[2]};
    ok = putInts(file, v, 8) && ok;
  }
  return ok;
}

// Writes what loadWorld reads: 12 header bytes, 32 per key and 40 per object. Two camera keys and
// one object with three keys make 12 + 64 + 40 + 96 = 212 bytes. Write errors gather in `ok` and
// are reported once, at the end.
void worldSave(const char* name, World* world) {
  std::FILE* file = std::fopen(name, "wb");
  if (!file) sys_error("can't open file for output", rcsid, "world.c", __LINE__);
  const int32_t head[3] = {world->objectCount, world->cameraPath.count, world->endFrame};
  bool ok = putInts(file, head, 3) && putKeys(file, &world->cameraPath);
  for (int32_t i = 0; i < world->objectCount; i++) {
    const Object* object = world->objects[i];
    char text[WORLD_NAME_SIZE] = {0};
    std::memcpy(text, world->names[i].text, std::strlen(world->names[i].text));
    ok = std::fwrite(text, 1, WORLD_NAME_SIZE, file) == WORLD_NAME_SIZE && ok;
    const int32_t keys = object->path ? object->path->count : 0;
    ok = putInts(file, &keys, 1) && putKeys(file, object->path) && ok;
    const int32_t place[6] = {truncToInt(object->angles.x), truncToInt(object->angles.y), truncToInt(object->angles.z),
                              truncToInt(object->position.x), truncToInt(object->position.y),
                              truncToInt(object->position.z)};
    ok = putInts(file, place, 6) && ok;
  }
  // Buffered bytes may reach the disk only now, so a full disk can first show up in fclose.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) sys_error("worldSave: write error", rcsid, "world.c", __LINE__);
}
