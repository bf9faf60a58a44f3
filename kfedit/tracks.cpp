// The editor's tracks: animations and meshes loaded by extension, keys snapped from the targets,
// and the camera marker's copies.
#include <cstring>

#include "engine/3ds.h"
#include "engine/ptrarray.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "kfedit/editor.h"

// Turns file names into animations, meshes and object tracks, and records where an object or
// camera now stands as a key on its track. The name's extension picks the loader. A mesh goes from
// kfEditLoadMesh to kfEditAddObject, which places it before giving it a track. Both snap functions
// build their key with keyOf and pass it to kfAddKey. Marker copies gather in the editor's own
// array, which kfEditMarker extends on demand.
static const char rcsid[] = "$Id: KFEDIT.C 1.9 1996/05/24 02:12:40 zorvath Exp $";

namespace {

constexpr int32_t NEW_OBJECT_Z = 2000;

KeyFrame keyOf(int32_t frame, const Vector& position, const Vector& angles) {
  // The braces zero every field that is not set below.
  KeyFrame key{};
  key.frame = frame;
  key.position = position;
  key.angles = angles;
  return key;
}

// A mesh of its own with the marker's vertices and faces, so that each camera's marker keeps
// its own screen positions until the pipeline draws it.
Object* copyMesh(const Object* mesh) {
  Object* copy = allocObject(mesh->vertexCount, mesh->faceCount, mesh->poolUsed);
  std::memcpy(copy->VertexList, mesh->VertexList, sizeof(Vertex) * mesh->vertexCount);
  for (uint32_t i = 0; i < mesh->faceCount; i++) {
    const Face& from = mesh->FaceList[i];
    // Each face gets an index list of its own in the copy; assigning the whole Face would leave
    // both meshes sharing one list.
    allocfaceVertexIndexes(copy, i, from.indexCount);
    Face& to = copy->FaceList[i];
    std::memcpy(to.VertexIndex, from.VertexIndex, sizeof(int32_t) * static_cast<size_t>(from.indexCount));
    to.normal = from.normal;
    to.shading = from.shading;
    to.texture = from.texture;
  }
  objectLinkCorners(copy);
  return copy;
}

}  // namespace

Animation* kfLoadAnim(const char* name, const FileOps& files) {
  // The last dot counts, so "A.B.ZAN" loads as ZAN. The comparisons are case-sensitive: "walk.zan"
  // ends in the error below.
  const char* dot = std::strrchr(name, '.');
  if (!dot) sys_error("kfLoadAnim: filename has no extention", rcsid, "kfedit.c", __LINE__);
  if (std::strcmp(dot + 1, "ZAN") == 0) return kfLoad(name, files);
  if (std::strcmp(dot + 1, "WLD") == 0) return kfLoadWorld(name, files);
  sys_error("ooh, what a pooey animation!", rcsid, "kfedit.c", __LINE__);
}

void kfEditSnapObject(Animation* animation, int32_t frame, int32_t track) {
  // The selectors set the index to -1 when no track is current; such a snap adds no key.
  if (track < 0 || track >= animation->objectTrackCount) return;
  const Object* object = animation->objectTracks[track]->object;
  const KeyFrame key = keyOf(frame, object->position, object->angles);
  kfAddKey(animation->objectTracks[track], &key);
}

void kfEditSnapCamera(Animation* animation, int32_t frame, int32_t track) {
  if (track < 0 || track >= animation->cameraTrackCount) return;
  const Camera* camera = animation->cameraTracks[track]->camera;
  const KeyFrame key = keyOf(frame, camera->position, camera->angles);
  kfAddKey(animation->cameraTracks[track], &key);
}

Object* kfEditLoadMesh(const char* name, const FileOps& files) {
  // Without a dot there is no extension to choose by; callers take the null as nothing to add.
  if (!std::strrchr(name, '.')) return nullptr;
  return objectLoadByExtension(name, files);
}

int32_t kfEditAddObject(Animation* animation, Object* object, const char* name) {
  objectSetPosition(object, 0, 0, NEW_OBJECT_Z);
  objectSetAngles(object, 0, 0, 0);
  return kfAddObjectTrack(animation, object, name);
}

int32_t kfEditLoadObject(Animation* animation, const char* name, const FileOps& files) {
  Object* object = kfEditLoadMesh(name, files);
  return object ? kfEditAddObject(animation, object, name) : -1;
}

// Finds only an exact frame: with keys at 0, 10 and 25, frame 10 gives 1 and frame 12 gives -1.
int32_t kfEditKeyAt(const Track* track, int32_t frame) {
  for (int32_t i = 0; i < track->keyCount; i++)
    if (track->keys[i]->frame == frame) return i;
  return -1;
}

Object* kfEditMarker(KfEditor* editor, int32_t index) {
  if (!editor->marker || index < 0) return nullptr;
  // Fills every gap up to the index: with 2 markers, index 4 grows the array by 3 and copies
  // markers 2, 3 and 4.
  if (index >= editor->markerCount) {
    void** grown = resizePtrArray(reinterpret_cast<void**>(editor->markers), editor->markerCount,
                                  index + 1 - editor->markerCount);
    editor->markers = reinterpret_cast<Object**>(grown);
    for (int32_t i = editor->markerCount; i <= index; i++) editor->markers[i] = copyMesh(editor->marker);
    editor->markerCount = index + 1;
  }
  return editor->markers[index];
}
