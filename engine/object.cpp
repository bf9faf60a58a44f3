// Objects: creation and release, placement and turning, centring and normals, ZOB and BIN files.
#include "engine/object.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/3ds.h"
#include "engine/world.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"

// Builds meshes in memory, places and turns them, and moves them to and from two binary formats.
// Loaders read a whole file into a FileBuffer, check its counts against the bytes left, allocate
// the object, fill vertices and faces, then run objectCenter and objectFinishLoad, which must come
// last because it checks the indexes and derives normals and corner pointers from them. Savers
// write through an OutFile whose error flag is examined once, at close. Objects are shared by
// reference count, and a face's index list lies either in one pool per object or in an array of
// its own. Failures end in sys_error, and the code after those calls relies on it not returning.
static const char rcsid[] = "$Id: OBJECT.C 2.14 1996/03/21 01:12:40 zorvath Exp $";

// Shared scratch text for checkFaces and fileBufferFail; each new message overwrites the last.
// File names are cut to 64 characters in both so that the details after them still fit.
static char message[160];

// Blocks larger than this are refused before they reach the memory manager (whose sizes are
// 32-bit), so that counts from a damaged file cannot wrap around.
static constexpr uint64_t MAX_BLOCK = 0x40000000u;

// Callers pass the size as a 64-bit product, so a large count is caught by the limit instead of
// wrapping to a small block. The line is the caller's, so a failure points at the request and not
// at this helper. The block's contents are not cleared here.
static void* allocBlock(uint64_t size, int line) {
  if (size == 0) size = 1;  // empty meshes still get their (empty) lists
  if (size > MAX_BLOCK) sys_error("allocObject: object too large", rcsid, "object.c", line);
  return memAlloc(static_cast<uint32_t>(size), rcsid, "object.c", line);
}

// The caller receives the first reference. A poolSize above 0 gives all faces one common index
// block; with 0, VertexIndex stays null and each face must get its own array from
// allocfaceVertexIndexes before freeObject may run. The pool's entries are left unset until a
// loader fills them.
Object* allocObject(uint32_t vertexCount, uint32_t faceCount, uint32_t poolSize,
                    const EngineProfile& profile) {
  Object* object = static_cast<Object*>(allocBlock(sizeof(Object), __LINE__));
  // Clearing the object and both lists gives every pointer a known null, which freeObject and
  // allocfaceVertexIndexes test to tell a missing list from an allocated one.
  std::memset(object, 0, sizeof(Object));
  object->VertexList = static_cast<Vertex*>(allocBlock(uint64_t{sizeof(Vertex)} * vertexCount, __LINE__));
  object->FaceList = static_cast<Face*>(allocBlock(uint64_t{sizeof(Face)} * faceCount, __LINE__));
  std::memset(object->VertexList, 0, sizeof(Vertex) * vertexCount);
  std::memset(object->FaceList, 0, sizeof(Face) * faceCount);
  if (poolSize > 0)
    object->VertexIndex = static_cast<int32_t*>(allocBlock(uint64_t{sizeof(int32_t)} * poolSize, __LINE__));
  object->vertexCount = vertexCount;
  object->faceCount = faceCount;
  object->poolSize = poolSize;
  object->poolUsed = 0;
  object->refCount = 1;
  // A new object counts as both moved and turned. The placement functions set these flags again,
  // and none of the functions here clears them.
  object->moved = object->turned = 1;
  matrixIdentity(&object->matrix);
  for (uint32_t i = 0; i < faceCount; i++) object->FaceList[i].shading = profile.newFaceShading;
  debug_printf("allocObject: %d Vertices, %d Faces, %d VertexIndex\n", static_cast<int>(vertexCount),
               static_cast<int>(faceCount), static_cast<int>(poolSize));
  return object;
}

// Drops one reference, and releases memory only when the count was 1 on entry. With a count of 2
// the first call merely lowers it to 1 and the second one frees everything.
void freeObject(Object* object) {
  if (!object) sys_error("freeObject: invalid object pointer", rcsid, "object.c", __LINE__);
  if (!object->VertexList) sys_error("freeObject: invalid VertexList pointer", rcsid, "object.c", __LINE__);
  if (!object->FaceList) sys_error("freeObject: invalid FaceList pointer", rcsid, "object.c", __LINE__);
  if (object->refCount-- != 1) return;
  // Pooled faces point into the middle of this one block, so their pointers must not be freed one
  // by one. Without a pool each face owns its array, and those have to go before FaceList, which
  // holds the only pointers to them.
  if (object->VertexIndex) {
    memFree(object->VertexIndex, rcsid, "object.c", __LINE__);
  } else {
    for (uint32_t i = 0; i < object->faceCount; i++) {
      if (!object->FaceList[i].VertexIndex)
        sys_error("freeObject: invalid FaceList.VertexIndex pointer", rcsid, "object.c", __LINE__);
      memFree(object->FaceList[i].VertexIndex, rcsid, "object.c", __LINE__);
    }
  }
  if (object->path) freePath(object->path);
  memFree(object->VertexList, rcsid, "object.c", __LINE__);
  memFree(object->FaceList, rcsid, "object.c", __LINE__);
  memFree(object, rcsid, "object.c", __LINE__);
}

// Returns the same object, not a copy: a move, turn or texture change made through one holder
// shows for all. Each clone needs its own freeObject.
Object* cloneObject(Object* object) {
  if (!object) sys_error("cloneObject: invalid object pointer", rcsid, "object.c", __LINE__);
  object->refCount++;
  return object;
}

// Gives a face room for count indexes and records the count; the caller must then fill the
// entries. With a pool, faces take consecutive slices, and a second call for the same face uses up
// a further slice without returning the first.
void allocfaceVertexIndexes(Object* object, uint32_t face, int32_t count) {
  if (face >= object->faceCount || count < 0)
    sys_error("allocfaceVertexIndexes: invalid face or index count", rcsid, "object.c", __LINE__);
  Face* f = &object->FaceList[face];
  if (object->VertexIndex) {
    // Written as a subtraction because poolUsed never passes poolSize, so it cannot wrap, whereas
    // adding count to poolUsed could. With a pool of 6 and 3 used, a count of 3 fits and a count
    // of 4 is an error.
    if (object->poolSize - object->poolUsed < static_cast<uint32_t>(count))
      sys_error("allocfaceVertexIndexes: out of space in pre-allocated VertexIndex list", rcsid,
                "object.c", __LINE__);
    f->VertexIndex = object->VertexIndex + object->poolUsed;
    object->poolUsed += static_cast<uint32_t>(count);
  } else {
    // A face that gets a new array lets go of the one it had.
    if (f->VertexIndex) memFree(f->VertexIndex, rcsid, "object.c", __LINE__);
    // A count of 0 still gets a one-entry array, so the pointer is not null and freeObject accepts
    // the face.
    f->VertexIndex = static_cast<int32_t*>(allocBlock(uint64_t{sizeof(int32_t)} * (count ? count : 1), __LINE__));
  }
  f->indexCount = count;
}

void objectSetPosition(Object* object, int32_t x, int32_t y, int32_t z) {
  vectorSet(&object->position, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  object->moved = 1;
}

void objectMove(Object* object, int32_t dx, int32_t dy, int32_t dz) {
  object->position.x += static_cast<float>(dx);
  object->position.y += static_cast<float>(dy);
  object->position.z += static_cast<float>(dz);
  object->moved = 1;
}

// Matrix and angles are set together from the same values; changing one alone would make the next
// objectRotate or objectRebuild start from a mismatched state.
void objectSetAngles(Object* object, int32_t ax, int32_t ay, int32_t az) {
  matrixFromAngles(&object->matrix, ax, ay, az);
  vectorSet(&object->angles, static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(az));
  object->turned = 1;
}

// The profile chooses how turns add up. With whole degrees, the stored angles are truncated,
// wrapped and summed, and the matrix is made afresh from the totals. Otherwise the angles grow
// unwrapped and the existing matrix is turned by the step, so the result depends on the sequence
// of earlier turns.
void objectRotate(Object* object, int32_t dx, int32_t dy, int32_t dz, const EngineProfile& profile) {
  if (profile.wholeDegreeAngles) {
    objectSetAngles(object, wrapDegrees(wrapDegrees(truncToInt(object->angles.x)) + wrapDegrees(dx)),
                    wrapDegrees(wrapDegrees(truncToInt(object->angles.y)) + wrapDegrees(dy)),
                    wrapDegrees(wrapDegrees(truncToInt(object->angles.z)) + wrapDegrees(dz)));
    return;
  }
  object->angles.x += static_cast<float>(dx);
  object->angles.y += static_cast<float>(dy);
  object->angles.z += static_cast<float>(dz);
  matrixRotate(&object->matrix, dx, dy, dz);
  object->turned = 1;
}

// Replaces a matrix built up by successive objectRotate steps with one made directly from the
// stored angle totals, which are themselves rewritten with the values from rebuildAngle.
void objectRebuild(Object* object) {
  objectSetAngles(object, rebuildAngle(object->angles.x), rebuildAngle(object->angles.y),
                  rebuildAngle(object->angles.z));
}

void objectSetShading(Object* object, int32_t type) {
  for (uint32_t i = 0; i < object->faceCount; i++) object->FaceList[i].shading = type;
}

void objectSetTexture(Object* object, int32_t texture) {
  for (uint32_t i = 0; i < object->faceCount; i++) object->FaceList[i].texture = texture;
}

// Shifts the vertices so that their mean lies at the origin; x values 0, 0 and 3 have mean 1 and
// become -1, -1 and 2. The object's own position is not adjusted to compensate, so the mesh shifts
// relative to it.
void objectCenter(Object* object) {
  if (object->vertexCount == 0) return;  // no mean to move to
  Vector sum{0, 0, 0};
  for (uint32_t i = 0; i < object->vertexCount; i++)
    vectorAdd(&sum, &sum, &object->VertexList[i].position);
  Vector mean;
  vectorScale(&mean, &sum, 1.0f / static_cast<float>(object->vertexCount));
  for (uint32_t i = 0; i < object->vertexCount; i++)
    vectorSub(&object->VertexList[i].position, &object->VertexList[i].position, &mean);
}

// The face normal from the sums over its edges (Newell's method). A face whose corners are
// collinear or coincident has no direction: it gets (0, 0, 0), which the pipeline's back-face
// test never takes as facing the viewer, and it adds nothing to its vertices' normals.
static Vector faceNormal(const Object* object, const Face* face) {
  Vector n{0, 0, 0};
  for (int32_t k = 0; k < face->indexCount; k++) {
    // Pairs each corner with the one before it, the first with the last, so that the closing edge
    // is counted too.
    int32_t p = k == 0 ? face->indexCount - 1 : k - 1;
    const Vector& a = object->VertexList[face->VertexIndex[k]].position;
    const Vector& b = object->VertexList[face->VertexIndex[p]].position;
    // The corner order decides the sign. For (0,0,0), (1,0,0), (0,1,0) only the edge between the
    // last two adds anything, (1 + 0) * (0 - 1) = -1 to z, so the normal is (0, 0, -1); the
    // reverse order gives (0, 0, 1).
    n.x += (a.z + b.z) * (a.y - b.y);
    n.y += (a.x + b.x) * (a.z - b.z);
    n.z += (a.y + b.y) * (a.x - b.x);
  }
  float length = vectorLength(&n);
  // The negated comparison also catches a NaN length, and the second test an infinite one, both of
  // which can arise from float coordinates read from a file.
  if (!(length > 0.0f) || !std::isfinite(length)) return Vector{0, 0, 0};
  return *vectorScale(&n, &n, 1.0f / length);
}

// Leaves each vertex normal as the plain sum of the unit normals of its faces, so large and small
// faces weigh the same. The sums are not unit length; objectFinishLoad normalizes them afterwards.
// Indexes are used unchecked here, so they must already be valid.
void objectInitNormals(Object* object) {
  for (uint32_t i = 0; i < object->vertexCount; i++) vectorSet(&object->VertexList[i].normal, 0, 0, 0);
  for (uint32_t i = 0; i < object->faceCount; i++) {
    Face* face = &object->FaceList[i];
    face->normal = faceNormal(object, face);
    for (int32_t k = 0; k < face->indexCount; k++) {
      Vector* vn = &object->VertexList[face->VertexIndex[k]].normal;
      vectorAdd(vn, vn, &face->normal);
    }
  }
}

// Stores pointers into VertexList, which go stale if the list is replaced or a face's indexes
// change; run it again after either. Each face must have at least three indexes.
void objectLinkCorners(Object* object) {
  for (uint32_t i = 0; i < object->faceCount; i++) {
    Face* face = &object->FaceList[i];
    for (int k = 0; k < 3; k++) face->corner[k] = &object->VertexList[face->VertexIndex[k]];
  }
}

// Face indexes come from files: each one must name a vertex, and every face needs the three
// corners that the pipeline draws.
static void checkFaces(const Object* object, const char* fileName) {
  for (uint32_t i = 0; i < object->faceCount; i++) {
    const Face* face = &object->FaceList[i];
    if (face->indexCount < 3 || !face->VertexIndex) {
      std::snprintf(message, sizeof message, "Object \"%.64s\": face %u has %d vertex indexes (3 or more needed)",
                    fileName, i, face->indexCount);
      sys_error(message, rcsid, "object.c", __LINE__);
    }
    for (int32_t k = 0; k < face->indexCount; k++) {
      int32_t index = face->VertexIndex[k];
      // The sign is tested before the cast, and the cast then allows comparison with the unsigned
      // count. With 8 vertices, 0 to 7 pass and 8 is refused.
      if (index < 0 || static_cast<uint32_t>(index) >= object->vertexCount) {
        std::snprintf(message, sizeof message, "Object \"%.64s\": face %u names vertex %d of %u",
                      fileName, i, index, object->vertexCount);
        sys_error(message, rcsid, "object.c", __LINE__);
      }
    }
  }
}

// The common last step of the mesh loaders here. checkFaces has to come first, since the normals
// and corner links index VertexList without checks of their own.
void objectFinishLoad(Object* object, const char* fileName, const EngineProfile& profile) {
  checkFaces(object, fileName);
  objectInitNormals(object);
  for (uint32_t i = 0; i < object->vertexCount; i++) NormalizeVector(&object->VertexList[i].normal, profile);
  for (uint32_t i = 0; i < object->faceCount; i++) NormalizeVector(&object->FaceList[i].normal, profile);
  // A turn by zero leaves the angles' sum as it was but sends them through the profile's own path,
  // and marks the object as turned.
  objectRotate(object, 0, 0, 0, profile);
  objectLinkCorners(object);
}

// Chooses the loader by the text after the last dot, so "a.b.ZOB" is a ZOB file. The comparison is
// case-sensitive: "zob" matches nothing and ends in the error below.
Object* objectLoadByExtension(const char* name, const FileOps& files) {
  const char* dot = std::strrchr(name, '.');
  if (!dot) sys_error("object file has no extention!", rcsid, "object.c", __LINE__);
  const char* extension = dot + 1;
  if (std::strcmp(extension, "ASC") == 0) return Load3dsFile(name, files);
  if (std::strcmp(extension, "BIN") == 0) return objectLoadOldBinary(name, files);
  if (std::strcmp(extension, "ZOB") == 0) return objectLoad(name, files);
  sys_error("ooh, what a pooey object!", rcsid, "object.c", __LINE__);
}

void fileBufferFail(const FileBuffer* buffer, const char* detail) {
  std::snprintf(message, sizeof message, "%s: \"%.64s\" %s", buffer->what, buffer->name, detail);
  sys_error(message, rcsid, "object.c", __LINE__);
}

// Reads the whole file into memory and closes it at once, so parsing needs no handle. The buffer
// keeps the name and what pointers themselves for error messages, so both strings must outlive it.
// Release the data with fileBufferFree.
void fileBufferLoad(FileBuffer* buffer, const char* name, const char* what, const FileOps& files) {
  int handle = files.open(name);
  int length = files.filelength(handle);
  if (length < 0) length = 0;
  buffer->name = name;
  buffer->what = what;
  buffer->length = static_cast<uint32_t>(length);
  buffer->position = 0;
  // One byte more than the file, as the text readers expect a terminator after the data.
  buffer->data = static_cast<uint8_t*>(allocBlock(uint64_t{buffer->length} + 1, __LINE__));
  int got = length > 0 ? files.read(handle, buffer->data, length) : 0;
  files.close(handle);
  if (got < 0) got = 0;
  buffer->length = static_cast<uint32_t>(got);  // a short read leaves less to parse, never garbage
  buffer->data[buffer->length] = 0;
}

void fileBufferFree(FileBuffer* buffer) {
  if (buffer->data) memFree(buffer->data, rcsid, "object.c", __LINE__);
  // Cleared so that a second call does nothing.
  buffer->data = nullptr;
}

// Cannot wrap, because fileBufferBytes refuses any read that would carry position past length.
uint32_t fileBufferLeft(const FileBuffer* buffer) { return buffer->length - buffer->position; }

// The other binary readers go through here, which makes this the one bounds check for their data:
// a read either gets all its bytes or ends in an error.
void fileBufferBytes(FileBuffer* buffer, void* destination, uint32_t count) {
  if (fileBufferLeft(buffer) < count) fileBufferFail(buffer, "is truncated");
  std::memcpy(destination, buffer->data + buffer->position, count);
  buffer->position += count;
}

int32_t fileBufferInt(FileBuffer* buffer) {
  uint8_t b[4];
  fileBufferBytes(buffer, b, 4);
  // Assembled byte by byte, so the result does not depend on the host's byte order: 2C 01 00 00
  // gives 44 + 256 = 300. The bytes are widened to unsigned first so that shifting the top one by
  // 24 stays well defined.
  return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
}

float fileBufferFloat(FileBuffer* buffer) {
  int32_t bits = fileBufferInt(buffer);
  float value;
  // Copies the bit pattern instead of converting the number: 0x3F800000 becomes 1.0, not
  // 1065353216.
  std::memcpy(&value, &bits, 4);
  return value;
}

// The counts of a mesh file must fit the bytes that follow them before anything is allocated:
// every vertex takes 20 bytes and every face at least `faceBytes`.
static void checkCounts(const FileBuffer* buffer, uint32_t vertices, uint32_t faces, uint32_t faceBytes) {
  // Computed in 64 bits so that huge counts cannot wrap. 8 vertices and 12 faces of at least 12
  // bytes need 160 + 144 = 304 bytes.
  uint64_t need = uint64_t{vertices} * 20 + uint64_t{faces} * faceBytes;
  if (need > fileBufferLeft(buffer)) fileBufferFail(buffer, "is truncated (too few bytes for its counts)");
}

Object* objectLoad(const char* name, const FileOps& files) {
  debug_printf("Loading ZOB: \"%s\"\n", name);
  FileBuffer in;
  fileBufferLoad(&in, name, "objectLoad", files);
  // Each array has one byte more than is read into it, so the zero that remains ends the string
  // for strcmp.
  char id[5] = {0}, type[9] = {0};
  if (fileBufferLeft(&in) < 4) sys_error("Invalid ZOB file.", rcsid, "object.c", __LINE__);
  fileBufferBytes(&in, id, 4);
  if (std::strcmp(id, "ZOB1") != 0) sys_error("Invalid ZOB file.", rcsid, "object.c", __LINE__);
  if (fileBufferLeft(&in) < 8) sys_error("ZOB file is not in trimesh format", rcsid, "object.c", __LINE__);
  fileBufferBytes(&in, type, 8);
  if (std::strcmp(type, "TRI-MESH") != 0) sys_error("ZOB file is not in trimesh format", rcsid, "object.c", __LINE__);
  debug_printf("  ID: %s, TYPE: %s\n", id, type);
  // Faces come before vertices in the file. A negative count turns into a huge unsigned one, which
  // checkCounts then rejects.
  uint32_t faces = static_cast<uint32_t>(fileBufferInt(&in));
  uint32_t vertices = static_cast<uint32_t>(fileBufferInt(&in));
  checkCounts(&in, vertices, faces, 12);  // a face holds at least its count, shading and texture
  // The pool holds three indexes per face on average. As checkFaces later demands at least three
  // for each face, a file that loads has exactly three in every one.
  Object* object = allocObject(vertices, faces, 3 * faces);
  debug_printf("  %s, %d vertices, %d faces.\n", name, static_cast<int>(vertices), static_cast<int>(faces));
  for (uint32_t i = 0; i < vertices; i++) {
    Vertex* v = &object->VertexList[i];
    v->position.x = fileBufferFloat(&in);
    v->position.y = fileBufferFloat(&in);
    v->position.z = fileBufferFloat(&in);
    v->u = fileBufferInt(&in);
    v->v = fileBufferInt(&in);
  }
  for (uint32_t i = 0; i < faces; i++) {
    Face* f = &object->FaceList[i];
    allocfaceVertexIndexes(object, i, fileBufferInt(&in));
    for (int32_t k = 0; k < f->indexCount; k++) f->VertexIndex[k] = fileBufferInt(&in);
    f->shading = fileBufferInt(&in);
    f->texture = fileBufferInt(&in);
  }
  if (faces > 0) {
    debug_printf("Shading type for poly 0: \"%d\"\n", object->FaceList[0].shading);
    debug_printf("Texture for poly 0: \"%d\"\n", object->FaceList[0].texture);
  }
  fileBufferFree(&in);
  debug_printf("Centering object\n");
  objectCenter(object);
  debug_printf("Initializing normals\n");
  objectFinishLoad(object, name, kiv1Engine);
  debug_printf("Done.\n");
  return object;
}

// The index orders of the BIN readers.
enum class BinOrder { reversed, fileOrder, triangleSwapped };

// kiv1 reads the older shading numbers into its own: 5 -> 4, then 6 -> 5, 9 -> 7, 10 -> 8.
static int32_t renumberOldShading(int32_t type) {
  // The order matters, since each test sees the result of the one before. A 6 becomes 5 only after
  // the test for 5 has passed, so it stays 5; with the first two lines swapped it would end as 4.
  if (type == 5) type = 4;
  if (type == 6) type = 5;
  if (type == 9) type = 7;
  if (type == 10) type = 8;
  return type;
}

// `reader` names the loader in its log line and its messages.
static Object* loadBin(const char* name, const char* reader, const FileOps& files, BinOrder order,
                       const EngineProfile& profile) {
  debug_printf("%s: \"%s\"\n", reader, name);
  FileBuffer in;
  fileBufferLoad(&in, name, reader, files);
  uint32_t faces = static_cast<uint32_t>(fileBufferInt(&in));
  uint32_t vertices = static_cast<uint32_t>(fileBufferInt(&in));
  // The swapped layout always reads six 4-byte fields per face: count, three indexes, shading and
  // texture, hence 24. The other layouts may hold fewer indexes, so only the three fixed fields
  // are certain.
  checkCounts(&in, vertices, faces, order == BinOrder::triangleSwapped ? 24 : 12);
  Object* object = allocObject(vertices, faces, 3 * faces, profile);
  for (uint32_t i = 0; i < vertices; i++) {
    Vertex* v = &object->VertexList[i];
    // BIN files store whole-number coordinates where ZOB files store floats; the vertex record is
    // 20 bytes in both.
    v->position.x = static_cast<float>(fileBufferInt(&in));
    v->position.y = static_cast<float>(fileBufferInt(&in));
    v->position.z = static_cast<float>(fileBufferInt(&in));
    v->u = fileBufferInt(&in);
    v->v = fileBufferInt(&in);
  }
  for (uint32_t i = 0; i < faces; i++) {
    Face* f = &object->FaceList[i];
    int32_t count = fileBufferInt(&in);
    if (order == BinOrder::triangleSwapped) {
      // Exactly three indexes whatever the count says: stored as (first, third, second).
      allocfaceVertexIndexes(object, i, 3);
      // The sequence of these reads is the file's order, so 7, 8, 9 ends up as 7, 9, 8. That turns
      // the corner order round, and with it the face normal.
      f->VertexIndex[0] = fileBufferInt(&in);
      f->VertexIndex[2] = fileBufferInt(&in);
      f->VertexIndex[1] = fileBufferInt(&in);
    } else {
      allocfaceVertexIndexes(object, i, count);
      for (int32_t k = 0; k < count; k++) {
        int32_t index = fileBufferInt(&in);
        // With a count of 3 in reversed order, the file's first index goes to slot 2 and its last
        // to slot 0, which also flips the normal.
        f->VertexIndex[order == BinOrder::reversed ? count - 1 - k : k] = index;
      }
    }
    int32_t shading = fileBufferInt(&in);
    f->shading = order == BinOrder::reversed ? renumberOldShading(shading) : shading;
    f->texture = fileBufferInt(&in);
  }
  fileBufferFree(&in);
  debug_printf("Centering object\n");
  objectCenter(object);
  debug_printf("Initializing normals\n");
  objectFinishLoad(object, name, profile);
  debug_printf("Done.\n");
  return object;
}

Object* objectLoadOldBinary(const char* name, const FileOps& files) {
  return loadBin(name, "objectLoadOldBinary", files, BinOrder::reversed, kiv1Engine);
}

// Mode 1 selects the swapped triangle layout; every other value keeps the indexes as stored.
// Unlike objectLoadOldBinary, it leaves shading numbers unchanged.
Object* objectLoadBinary(const char* name, int32_t mode, const FileOps& files) {
  return loadBin(name, "objectLoadBinary", files, mode == 1 ? BinOrder::triangleSwapped : BinOrder::fileOrder,
                 kiv2Engine);
}

// Little-endian output with the write result kept: a short write is reported, never a success.
struct OutFile {
  std::FILE* file;
  // Only ever goes from true to false, so one test in closeOut covers all earlier writes.
  bool ok;
};

static void putInt(OutFile* out, int32_t value) {
  uint32_t u = static_cast<uint32_t>(value);
  uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                  static_cast<uint8_t>(u >> 24)};
  if (std::fwrite(b, 1, 4, out->file) != 4) out->ok = false;
}

static void putFloat(OutFile* out, float value) {
  int32_t bits;
  std::memcpy(&bits, &value, 4);
  putInt(out, bits);
}

// Writes the face record shared by ZOB and BIN: count, indexes, shading, texture. A triangle takes
// 24 bytes.
static void putFaces(OutFile* out, const Object* object) {
  for (uint32_t i = 0; i < object->faceCount; i++) {
    const Face* f = &object->FaceList[i];
    putInt(out, f->indexCount);
    for (int32_t k = 0; k < f->indexCount; k++) putInt(out, f->VertexIndex[k]);
    putInt(out, f->shading);
    putInt(out, f->texture);
  }
}

static void closeOut(OutFile* out, const char* failure) {
  // Buffered data may reach the disk only at this point, so the flag is judged after the close and
  // not before it.
  if (std::fclose(out->file) != 0) out->ok = false;
  if (!out->ok) sys_error(failure, rcsid, "object.c", __LINE__);
}

void objectSave(Object* object, const char* name) {
  // The three extra bytes hold "./" and the terminator; a name that does not fit is cut by
  // snprintf.
  char path[FILE_NAME_SIZE + 3];
  std::snprintf(path, sizeof path, "./%s", name);
  debug_printf("Saving ZOB: \"%s\"\n", path);
  OutFile out{std::fopen(path, "wb"), true};
  if (!out.file) sys_error("objectSave: cannot open file", rcsid, "object.c", __LINE__);
  if (std::fwrite("ZOB1TRI-MESH", 1, 12, out.file) != 12) out.ok = false;
  putInt(&out, static_cast<int32_t>(object->faceCount));
  putInt(&out, static_cast<int32_t>(object->vertexCount));
  for (uint32_t i = 0; i < object->vertexCount; i++) {
    const Vertex* v = &object->VertexList[i];
    putFloat(&out, v->position.x);
    putFloat(&out, v->position.y);
    putFloat(&out, v->position.z);
    putInt(&out, v->u);
    putInt(&out, v->v);
  }
  putFaces(&out, object);
  closeOut(&out, "objectSave: write error");
  // Registered only after closeOut has confirmed the write, and under the bare name without "./".
  file_register(name);
}

// Writes to the name as given and does not register the file. Coordinates lose their fractions, so
// a centred mesh may change slightly. Indexes go out in memory order, which objectLoadBinary reads
// back unchanged in any mode but 1, while objectLoadOldBinary would reverse them.
void objectSaveBinary(Object* object, const char* name) {
  OutFile out{std::fopen(name, "wb"), true};
  if (!out.file) sys_error("can't open file for output", rcsid, "object.c", __LINE__);
  putInt(&out, static_cast<int32_t>(object->faceCount));
  putInt(&out, static_cast<int32_t>(object->vertexCount));
  for (uint32_t i = 0; i < object->vertexCount; i++) {
    const Vertex* v = &object->VertexList[i];
    putInt(&out, truncToInt(v->position.x));
    putInt(&out, truncToInt(v->position.y));
    putInt(&out, truncToInt(v->position.z));
    putInt(&out, v->u);
    putInt(&out, v->v);
  }
  putFaces(&out, object);
  closeOut(&out, "can't write file for output");
}
