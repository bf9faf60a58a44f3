// Keyframe animation: tracks and keys, the compiled event list, playback and ZAN/WLD reading.
#include "engine/keyframe.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/pipeline.h"
#include "engine/ptrarray.h"
#include "engine/world.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"

// Animates objects and cameras from keys held in tracks, which kfLoad, kfLoadWorld or the kfAdd
// functions build. kfCompile turns the keys into events in rising frame order, each holding the
// tweens that start on its frame. kfPlayFrame then either runs the next event, which puts its
// tweens into one slot per track, or moves the slotted tweens one step; kfDraw draws the outcome.
// Adding or deleting a track discards the compiled data, so kfCompile must run again before
// playing. kfEditJumpTo reads the keys directly and needs no compiling.
static const char rcsid[] = "$Id: KEYFRAME.C 3.2 1996/04/02 19:55:31 zorvath Exp $";

// Holds the text readCount composes for sys_error; being static, it outlives the call that fills
// it.
static char message[160];

// The zero fill is relied on throughout: new tracks, events and tweens start with null lists, zero
// counts and a zero duration. No constructor runs, so T must be a plain record for which zero
// bytes are a valid state. The line is a parameter so that the memory manager is told the caller's
// place.
template <typename T>
static T* allocRecord(int line) {
  T* record = static_cast<T*>(memAlloc(sizeof(T), rcsid, "keyframe.c", line));
  std::memset(static_cast<void*>(record), 0, sizeof(T));
  return record;
}

static void release(void* block, int line) { memFree(block, rcsid, "keyframe.c", line); }

float kfCurve(float r) { return (1.1f * r * r * r + 1.05f * r * r + 1.1f * r) * 0.3076923076923076f; }

// Frames between two keys; keys from a file may hold any numbers.
static int32_t frameSpan(int32_t from, int32_t to) {
  // Subtracted in 64 bits, because the difference of two 32-bit frames may not fit in 32: from
  // -2000000000 to 2000000000 is 4000000000, which is held at INT32_MAX.
  int64_t span = int64_t{to} - from;
  if (span > INT32_MAX) return INT32_MAX;
  if (span < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(span);
}

// c is the weight of the start value, not the progress: 1 gives start, 0 gives end. From 100 to
// 200 with c = 0.25 the result is 200 + (100 - 200) * 0.25 = 175.
static float ease(float end, float start, float c) { return end + (start - end) * c; }

static Vector easeVector(const Vector& end, const Vector& start, float c) {
  return Vector{ease(end.x, start.x, c), ease(end.y, start.y, c), ease(end.z, start.z, c)};
}

static void placeObject(Object* object, const Vector& position, const Vector& angles) {
  objectSetPosition(object, truncToInt(position.x), truncToInt(position.y), truncToInt(position.z));
  objectSetAngles(object, truncToInt(angles.x), truncToInt(angles.y), truncToInt(angles.z));
}

static void placeCamera(Camera* camera, const Vector& position, const Vector& angles) {
  cameraSetPosition(camera, truncToInt(position.x), truncToInt(position.y), truncToInt(position.z));
  cameraSetAngles(camera, truncToInt(angles.x), truncToInt(angles.y), truncToInt(angles.z));
}

// The target is whichever pointer the track has; a track with neither moves nothing.
static void placeTarget(const Track* track, const Vector& position, const Vector& angles) {
  if (track->object) placeObject(track->object, position, angles);
  else if (track->camera) placeCamera(track->camera, position, angles);
}

// The compiled data: tween slots, events and their tweens.
static void freeCompiled(Animation* animation) {
  // The events own their tweens and the two tween lists, so these go before the event record that
  // points at them.
  for (int32_t i = 0; i < animation->eventCount; i++) {
    Event* event = animation->events[i];
    for (int32_t j = 0; j < event->objectTweenCount; j++) release(event->objectTweens[j], __LINE__);
    for (int32_t j = 0; j < event->cameraTweenCount; j++) release(event->cameraTweens[j], __LINE__);
    if (event->objectTweens) release(event->objectTweens, __LINE__);
    if (event->cameraTweens) release(event->cameraTweens, __LINE__);
    release(event, __LINE__);
  }
  if (animation->events) release(animation->events, __LINE__);
  // The slots only borrow tweens already freed with their events, so just the arrays are released.
  if (animation->objectSlots) release(animation->objectSlots, __LINE__);
  if (animation->cameraSlots) release(animation->cameraSlots, __LINE__);
  animation->events = nullptr;
  animation->objectSlots = animation->cameraSlots = nullptr;
  animation->eventCount = animation->nextEvent = 0;
  animation->frameCounter = 0;
}

Animation* kfNewAnimation() {
  Animation* animation = allocRecord<Animation>(__LINE__);
  animation->pipeline = allocPipeline(KF_PIPELINE_CAPACITY);
  return animation;
}

static Track* newTrack(Track*** list, int32_t* count) {
  *list = reinterpret_cast<Track**>(resizePtrArray(reinterpret_cast<void**>(*list), *count, 1));
  // Each track is a block of its own and the list holds pointers, so a Track* stays valid when the
  // list grows.
  Track* track = allocRecord<Track>(__LINE__);
  (*list)[(*count)++] = track;
  return track;
}

// The track takes over the object, and freeTrack later frees it. The name is cut to fit the field
// and a null name becomes an empty one. The result is the track's index, which shifts down when an
// earlier track is deleted.
int32_t kfAddObjectTrack(Animation* animation, Object* object, const char* name) {
  freeCompiled(animation);  // the slots are sized by the track count
  Track* track = newTrack(&animation->objectTracks, &animation->objectTrackCount);
  track->object = object;
  std::snprintf(track->name, sizeof track->name, "%s", name ? name : "");
  return animation->objectTrackCount - 1;
}

// The camera passes to the track and is released with memFree, so it must come from memAlloc, as
// in newTrackCamera.
int32_t kfAddCameraTrack(Animation* animation, Camera* camera) {
  freeCompiled(animation);
  Track* track = newTrack(&animation->cameraTracks, &animation->cameraTrackCount);
  track->camera = camera;
  return animation->cameraTrackCount - 1;
}

// Keeps keys in rising frame order with one key per frame, provided the list was in order before.
// With keys at 0, 10 and 20, a new key at 15 lands at index 2. The key is copied, so the caller's
// record may go away. Tweens hold copies of key values, so the change reaches playback at the next
// kfCompile.
KeyFrame* kfAddKey(Track* track, const KeyFrame* key) {
  int32_t at = 0;
  while (at < track->keyCount && track->keys[at]->frame < key->frame) at++;
  if (at < track->keyCount && track->keys[at]->frame == key->frame) {
    *track->keys[at] = *key;
    // The record is overwritten in place, so pointers to this key remain valid.
    return track->keys[at];
  }
  void** keys = reinterpret_cast<void**>(track->keys);
  // An empty track has no array to insert into, so its first one is created with resizePtrArray.
  keys = keys ? insertPtrElement(keys, track->keyCount, at, 1) : resizePtrArray(nullptr, 0, 1);
  track->keys = reinterpret_cast<KeyFrame**>(keys);
  KeyFrame* copy = allocRecord<KeyFrame>(__LINE__);
  *copy = *key;
  track->keys[at] = copy;
  track->keyCount++;
  return copy;
}

// Frees the target along with the keys, so an object or camera given to a track must not be freed
// separately. Objects go through freeObject, while a camera is a single block.
static void freeTrack(Track* track) {
  for (int32_t i = 0; i < track->keyCount; i++) release(track->keys[i], __LINE__);
  if (track->keys) release(track->keys, __LINE__);
  if (track->object) freeObject(track->object);
  if (track->camera) release(track->camera, __LINE__);
  release(track, __LINE__);
}

static void deleteTrack(Animation* animation, Track*** list, int32_t* count, int32_t index) {
  if (index < 0 || index >= *count) sys_error("kfDeleteTrack: no such track", rcsid, "keyframe.c", __LINE__);
  freeCompiled(animation);  // tweens point at the track's target
  freeTrack((*list)[index]);
  *list = reinterpret_cast<Track**>(deletePtrElement(reinterpret_cast<void**>(*list), *count, index));
  (*count)--;
}

void kfDeleteObjectTrack(Animation* animation, int32_t index) {
  deleteTrack(animation, &animation->objectTracks, &animation->objectTrackCount, index);
}

void kfDeleteCameraTrack(Animation* animation, int32_t index) {
  // The index is tested here too, since the track is read before deleteTrack makes its own fatal
  // check. activeCamera has to be compared and cleared while the track still exists, or it would
  // point at a freed camera.
  if (index >= 0 && index < animation->cameraTrackCount &&
      animation->cameraTracks[index]->camera == animation->activeCamera)
    animation->activeCamera = nullptr;
  deleteTrack(animation, &animation->cameraTracks, &animation->cameraTrackCount, index);
}

// The tracks' objects and cameras are freed as well. The animation record goes last, because the
// steps before read their lists and the pipeline from it.
void kfFreeAnimation(Animation* animation) {
  freeCompiled(animation);
  for (int32_t i = 0; i < animation->objectTrackCount; i++) freeTrack(animation->objectTracks[i]);
  for (int32_t i = 0; i < animation->cameraTrackCount; i++) freeTrack(animation->cameraTracks[i]);
  if (animation->objectTracks) release(animation->objectTracks, __LINE__);
  if (animation->cameraTracks) release(animation->cameraTracks, __LINE__);
  freePipeline(animation->pipeline);
  release(animation, __LINE__);
}

static Camera* newTrackCamera() {
  Camera* camera = allocRecord<Camera>(__LINE__);
  cameraInit(camera);
  cameraSetPosition(camera, 0, 0, -3000);
  cameraSetAngles(camera, 0, 0, 0);
  return camera;
}

// Event and tween building.
static Event* eventAt(Animation* animation, int32_t frame) {
  // Finds the place by frame, so events stay sorted whatever order the tracks are compiled in.
  // Keys of different tracks on the same frame share one event: tracks with keys at 0, 10 and at
  // 0, 5 give events at 0, 5 and 10.
  int32_t i = 0;
  while (i < animation->eventCount && animation->events[i]->frame < frame) i++;
  if (i < animation->eventCount && animation->events[i]->frame == frame) return animation->events[i];
  void** events = reinterpret_cast<void**>(animation->events);
  events = events ? insertPtrElement(events, animation->eventCount, i, 1) : resizePtrArray(nullptr, 0, 1);
  animation->events = reinterpret_cast<Event**>(events);
  Event* event = allocRecord<Event>(__LINE__);
  event->frame = frame;
  animation->events[i] = event;
  animation->eventCount++;
  return event;
}

static Tween* newTween(const Track* track, int32_t index, int32_t j) {
  Tween* tween = allocRecord<Tween>(__LINE__);
  const KeyFrame* key = track->keys[j];
  tween->track = index;
  tween->object = track->object;
  tween->camera = track->camera;
  tween->startPosition = key->position;
  tween->startAngles = key->angles;
  // The last key has no follower: its tween keeps duration 0 and zero end values. stepSlots drops
  // such a tween before reading the end, so the target just stays at the start position.
  if (j + 1 < track->keyCount) {
    const KeyFrame* next = track->keys[j + 1];
    tween->endPosition = next->position;
    tween->endAngles = next->angles;
    tween->duration = frameSpan(key->frame, next->frame);
    // The reciprocal is stored so that each step needs only a multiplication; two keys on the same
    // frame would otherwise divide by zero.
    tween->inverse = tween->duration != 0 ? 1.0f / static_cast<float>(tween->duration) : 0.0f;
  }
  return tween;
}

static void appendTween(Tween*** list, int32_t* count, Tween* tween) {
  *list = reinterpret_cast<Tween**>(resizePtrArray(reinterpret_cast<void**>(*list), *count, 1));
  (*list)[(*count)++] = tween;
}

static void compileTrack(Animation* animation, const Track* track, int32_t index, bool camera) {
  for (int32_t j = 0; j < track->keyCount; j++) {
    Event* event = eventAt(animation, track->keys[j]->frame);
    Tween* tween = newTween(track, index, j);
    if (camera) {
      appendTween(&event->cameraTweens, &event->cameraTweenCount, tween);
      if (track->keys[j]->flags & KF_ACTIVE_CAMERA) {
        // If several camera tracks flag a key on the same frame, the track compiled last wins.
        event->camera = track->camera;
        debug_printf("YABBA!\n");
      }
    } else {
      appendTween(&event->objectTweens, &event->objectTweenCount, tween);
    }
  }
}

void kfCompile(Animation* animation) {
  // Frees the earlier result first, which also sets nextEvent and frameCounter to 0, so playback
  // begins at the start after every compile.
  freeCompiled(animation);
  // One slot per track, indexed by Tween::track; this is why a change in the number of tracks
  // discards the compiled data.
  animation->objectSlots = reinterpret_cast<Tween**>(resizePtrArray(nullptr, 0, animation->objectTrackCount));
  animation->cameraSlots = reinterpret_cast<Tween**>(resizePtrArray(nullptr, 0, animation->cameraTrackCount));
  for (int32_t i = 0; i < animation->objectTrackCount; i++) compileTrack(animation, animation->objectTracks[i], i, false);
  for (int32_t i = 0; i < animation->cameraTrackCount; i++) {
    debug_printf("\n");
    compileTrack(animation, animation->cameraTracks[i], i, true);
  }
  debug_printf("kfCompile: keyframe sequence -\n");
  for (int32_t i = 0; i < animation->eventCount; i++)
    debug_printf("  keyframe %d @ %d\n", i, animation->events[i]->frame);
}

// Rewinds without compiling again: the events and tweens remain, and runEvent reloads each tween's
// remaining count as its event comes up.
void kfReset(Animation* animation) {
  animation->nextEvent = 0;
  animation->frameCounter = 0;
}

// The animation and its pipeline each keep the camera, so both are set together; kfDraw looks at
// the pipeline's.
static void setActiveCamera(Animation* animation, Camera* camera) {
  animation->activeCamera = camera;
  pipelineSetCamera(animation->pipeline, camera);
}

static void runEvent(Animation* animation, const Event* event) {
  if (event->camera) setActiveCamera(animation, event->camera);
  for (int32_t i = 0; i < event->objectTweenCount; i++) {
    Tween* tween = event->objectTweens[i];
    placeObject(tween->object, tween->startPosition, tween->startAngles);
    // Replaces whatever tween the track still had in its slot, so a track is moved by at most one
    // tween at a time.
    animation->objectSlots[tween->track] = tween;
    // Counts down in stepSlots, so it is reloaded at each run to let the same event play again
    // after kfReset.
    tween->remaining = tween->duration;
  }
  for (int32_t i = 0; i < event->cameraTweenCount; i++) {
    Tween* tween = event->cameraTweens[i];
    placeCamera(tween->camera, tween->startPosition, tween->startAngles);
    animation->cameraSlots[tween->track] = tween;
    tween->remaining = tween->duration;
  }
}

// One step of every active tween; true when any was stepped.
static bool stepSlots(Tween** slots, int32_t count) {
  bool stepped = false;
  for (int32_t i = 0; i < count; i++) {
    Tween* tween = slots[i];
    if (!tween) continue;
    // A spent tween is taken out without touching its target. This also catches the tween of a
    // last key and negative durations, which keys out of order in a file can give.
    if (tween->remaining <= 0) {
      slots[i] = nullptr;
      continue;
    }
    // For a duration of 10 the first step after the event has 10 * 0.1 = 1 and so repeats the
    // start position; the last has 1 * 0.1 = 0.1, which leaves a weight of about 0.037 on the
    // start. The next call empties the slot.
    const float c = kfCurve(static_cast<float>(tween->remaining) * tween->inverse);
    // Angles are eased as plain numbers without wrapping: from 350 to 10 the value runs down
    // through 180.
    const Vector angles = easeVector(tween->endAngles, tween->startAngles, c);
    const Vector position = easeVector(tween->endPosition, tween->startPosition, c);
    if (tween->object) {
      objectSetAngles(tween->object, truncToInt(angles.x), truncToInt(angles.y), truncToInt(angles.z));
      objectSetPosition(tween->object, truncToInt(position.x), truncToInt(position.y), truncToInt(position.z));
    } else {
      cameraSetAngles(tween->camera, truncToInt(angles.x), truncToInt(angles.y), truncToInt(angles.z));
      cameraSetPosition(tween->camera, truncToInt(position.x), truncToInt(position.y), truncToInt(position.z));
    }
    tween->remaining--;
    stepped = true;
  }
  return stepped;
}

int kfPlayFrame(Animation* animation) {
  // An animation that was never compiled has nothing to play.
  if (!animation->objectSlots || !animation->cameraSlots) return 0;
  // Until the first event has run, a camera is chosen here: the one flagged in the first event,
  // else that of the first camera track. Without a camera track the pipeline keeps what it had.
  if (animation->nextEvent == 0) {
    Camera* camera = nullptr;
    if (animation->eventCount > 0) camera = animation->events[0]->camera;
    if (!camera && animation->cameraTrackCount > 0) camera = animation->cameraTracks[0]->camera;
    if (camera) setActiveCamera(animation, camera);
  }
  // The last event is never run; it marks the end of the segments before it. With no events last
  // is -1, so the test below fails before the array is read.
  const int32_t last = animation->eventCount - 1;
  // An event starts only when the counter equals its frame, which depends on the rising order that
  // eventAt keeps.
  if (animation->nextEvent < last && animation->frameCounter == animation->events[animation->nextEvent]->frame) {
    runEvent(animation, animation->events[animation->nextEvent]);
    animation->frameCounter++;
    animation->nextEvent++;
    // The call that runs an event returns before stepping, so tweens of other tracks hold their
    // place on that frame.
    return 1;
  }
  bool stepped = stepSlots(animation->objectSlots, animation->objectTrackCount);
  // The call stands left of ||, so cameras are stepped even when an object already was; the other
  // way round it would be skipped.
  stepped = stepSlots(animation->cameraSlots, animation->cameraTrackCount) || stepped;
  animation->frameCounter++;
  // 1 means there is more to play: events before the last are waiting or a tween has moved. A
  // caller can loop until 0.
  return (animation->nextEvent < last || stepped) ? 1 : 0;
}

void kfDraw(Animation* animation) {
  Pipeline* pipeline = animation->pipeline;
  pipelineReset(pipeline);
  // Without a camera no objects are added, but the emptied pipeline is still sorted and drawn.
  if (pipeline->camera) {
    for (int32_t i = animation->objectTrackCount - 1; i >= 0; i--)
      pipelineAddObject(animation->objectTracks[i]->object, pipeline);
  }
  pipelineSort(pipeline);
  pipelineDraw(pipeline);
}

// Sets the track's state for one frame straight from its keys. With keys at 0, 10 and 20, frame 15
// stops at the key at 20 and takes k = 1. A frame before the first key or after the last leaves
// the track and its target as they were.
static void jumpTrack(Track* track, int32_t frame) {
  int32_t k = -1;
  bool found = false;
  for (int32_t j = 0; j < track->keyCount; j++) {
    if (track->keys[j]->frame == frame) {
      k = j;
      found = true;
      break;
    }
    if (track->keys[j]->frame > frame) {
      k = j - 1;
      found = true;
      break;
    }
  }
  if (!found || k < 0) return;
  const KeyFrame* key = track->keys[k];
  track->position = key->position;
  track->angles = key->angles;
  track->currentKey = k;
  // The last key has no segment, so length and inverse are 0 and the key's own values are used.
  track->segmentLength = k + 1 < track->keyCount ? frameSpan(key->frame, track->keys[k + 1]->frame) : 0;
  track->segmentInverse = track->segmentLength != 0 ? 1.0f / static_cast<float>(track->segmentLength) : 0.0f;
  if (frame != key->frame && track->segmentLength > 0) {
    if (frame < key->frame)
      sys_error("kfEditJumpTo: error keyframe frame no is > current frame!", rcsid, "keyframe.c", __LINE__);
    const KeyFrame* next = track->keys[k + 1];
    // Computed in 64 bits, since frame numbers near the 32-bit limit could overflow. For frame 15
    // between 10 and 20 it is 10 + 10 - 15 = 5, so r is 0.5 and the earlier key weighs about
    // 0.292. This is the same curve that stepSlots uses.
    const int64_t remaining = int64_t{key->frame} + track->segmentLength - frame;
    const float c = kfCurve(static_cast<float>(remaining) * track->segmentInverse);
    track->position = easeVector(next->position, key->position, c);
    track->angles = easeVector(next->angles, key->angles, c);
  }
  placeTarget(track, track->position, track->angles);
}

// Moves the targets and the tracks' edit state; the event list, the slots and the playback counter
// are not touched, and no active camera is chosen.
void kfEditJumpTo(Animation* animation, int32_t frame) {
  for (int32_t i = 0; i < animation->objectTrackCount; i++) jumpTrack(animation->objectTracks[i], frame);
  for (int32_t i = 0; i < animation->cameraTrackCount; i++) jumpTrack(animation->cameraTracks[i], frame);
}

// Keys of a file are kept in the file's order.
static void appendKey(Track* track, const KeyFrame* key) {
  // Unlike kfAddKey, this neither sorts nor merges keys with equal frames.
  track->keys = reinterpret_cast<KeyFrame**>(resizePtrArray(reinterpret_cast<void**>(track->keys), track->keyCount, 1));
  KeyFrame* copy = allocRecord<KeyFrame>(__LINE__);
  *copy = *key;
  track->keys[track->keyCount++] = copy;
}

// Counts read from a file must fit the bytes that are left before anything is allocated for them.
static int32_t readCount(FileBuffer* in, uint32_t itemBytes, const char* what) {
  int32_t count = fileBufferInt(in);
  // The sign is tested before the cast to unsigned, and the product is formed in 64 bits so that a
  // huge count cannot wrap to a small size. With 36-byte items, a count of 10 needs 360 bytes
  // left.
  if (count < 0 || uint64_t{static_cast<uint32_t>(count)} * itemBytes > fileBufferLeft(in)) {
    std::snprintf(message, sizeof message, "%s: \"%.64s\" has %d %s, more than its data can hold", in->what,
                  in->name, count, what);
    sys_error(message, rcsid, "keyframe.c", __LINE__);
  }
  return count;
}

static void readZanKeys(FileBuffer* in, Track* track) {
  // A stored key is nine 4-byte fields, hence 36 bytes. The order of the reads below is the file
  // layout and must match putKeys.
  const int32_t count = readCount(in, 36, "keys");
  for (int32_t i = 0; i < count; i++) {
    KeyFrame key;
    key.frame = fileBufferInt(in);
    key.position.x = fileBufferFloat(in);
    key.position.y = fileBufferFloat(in);
    key.position.z = fileBufferFloat(in);
    key.angles.x = fileBufferFloat(in);
    key.angles.y = fileBufferFloat(in);
    key.angles.z = fileBufferFloat(in);
    key.flags = fileBufferInt(in);
    key.spare = fileBufferInt(in);
    appendKey(track, &key);
  }
}

Animation* kfLoad(const char* name, const FileOps& files) {
  debug_printf("Loading ZAN: \"%s\"\n", name);
  FileBuffer in;
  fileBufferLoad(&in, name, "kfLoad", files);
  char id[5] = {0};
  // The length is tested before the bytes are taken; the fifth, zero byte of id ends the string
  // for strcmp.
  if (fileBufferLeft(&in) < 4) sys_error("Invalid ZAN file.", rcsid, "keyframe.c", __LINE__);
  fileBufferBytes(&in, id, 4);
  if (std::strcmp(id, "ZAN1") != 0) sys_error("Invalid ZAN file.", rcsid, "keyframe.c", __LINE__);
  Animation* animation = kfNewAnimation();
  const int32_t objects = fileBufferInt(&in);
  const int32_t cameras = fileBufferInt(&in);
  // An object track takes at least 68 bytes, a camera track 4.
  if (objects < 0 || cameras < 0 || uint64_t{static_cast<uint32_t>(objects)} * 68 + uint64_t{static_cast<uint32_t>(cameras)} * 4 > fileBufferLeft(&in))
    fileBufferFail(&in, "has more tracks than its data can hold");
  for (int32_t i = 0; i < objects; i++) {
    char mesh[KF_NAME_SIZE];
    fileBufferBytes(&in, mesh, KF_NAME_SIZE);
    // A name that fills the whole field has no terminator, so its last byte is given up for one.
    mesh[KF_NAME_SIZE - 1] = 0;
    Object* object = objectLoadByExtension(mesh, files);
    const int32_t trackIndex = kfAddObjectTrack(animation, object, mesh);
    Track* track = animation->objectTracks[trackIndex];
    readZanKeys(&in, track);
  }
  for (int32_t i = 0; i < cameras; i++) {
    const int32_t trackIndex = kfAddCameraTrack(animation, newTrackCamera());
    Track* track = animation->cameraTracks[trackIndex];
    readZanKeys(&in, track);
  }
  fileBufferFree(&in);
  // Puts everything at its frame 0 pose. The animation is not compiled yet: kfPlayFrame returns 0
  // until kfCompile has run.
  kfEditJumpTo(animation, 0);
  return animation;
}

static bool putInt(std::FILE* file, int32_t value) {
  uint32_t u = static_cast<uint32_t>(value);
  // The bytes are taken by shifts, low byte first, so the file is the same on any host: hex
  // 12345678 is written as 78 56 34 12.
  uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                  static_cast<uint8_t>(u >> 24)};
  return std::fwrite(b, 1, 4, file) == 4;
}

static bool putFloat(std::FILE* file, float value) {
  int32_t bits;
  // Copies the bit pattern, not the value: a cast to int would lose the fraction.
  std::memcpy(&bits, &value, 4);
  return putInt(file, bits);
}

static bool putKeys(std::FILE* file, const Track* track) {
  bool ok = putInt(file, track->keyCount);
  for (int32_t i = 0; i < track->keyCount; i++) {
    const KeyFrame* k = track->keys[i];
    // The write stands left of && so that it is attempted even after a failure, while ok, once
    // false, stays false.
    ok = putInt(file, k->frame) && ok;
    for (float v : {k->position.x, k->position.y, k->position.z, k->angles.x, k->angles.y, k->angles.z})
      ok = putFloat(file, v) && ok;
    ok = putInt(file, k->flags) && putInt(file, k->spare) && ok;
  }
  return ok;
}

void kfSave(const char* name, Animation* animation) {
  char path[FILE_NAME_SIZE + 3];
  // The 3 extra characters of path leave room for the "./" prefix and a terminator; a longer name
  // is cut.
  std::snprintf(path, sizeof path, "./%s", name);
  debug_printf("Saving ZAN: \"%s\"\n", path);
  std::FILE* file = std::fopen(path, "wb");
  if (!file) sys_error("kfSave: cannot open file", rcsid, "keyframe.c", __LINE__);
  bool ok = std::fwrite("ZAN1", 1, 4, file) == 4;
  // Objects come before cameras, in the counts as in the data, because kfLoad reads them in that
  // order. Camera tracks are saved as keys alone, without a name.
  ok = putInt(file, animation->objectTrackCount) && putInt(file, animation->cameraTrackCount) && ok;
  for (int32_t i = 0; i < animation->objectTrackCount; i++) {
    // The name field is zero beyond its terminator, so saved files do not carry stale memory.
    char text[KF_NAME_SIZE] = {0};
    std::memcpy(text, animation->objectTracks[i]->name, std::strlen(animation->objectTracks[i]->name));
    ok = std::fwrite(text, 1, KF_NAME_SIZE, file) == KF_NAME_SIZE && ok;
    ok = putKeys(file, animation->objectTracks[i]) && ok;
  }
  for (int32_t i = 0; i < animation->cameraTrackCount; i++) ok = putKeys(file, animation->cameraTracks[i]) && ok;
  // Buffered data may reach the disk only at the close, so a failure here counts as a write error
  // too.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) sys_error("kfSave: write error", rcsid, "keyframe.c", __LINE__);
  // Reached only after a complete write, and given the name without the "./" prefix.
  file_register(name);
}

// A WLD key list becomes KeyFrames: integers to floats, flags and spare 0, `valid` ignored.
static void readWldKeys(FileBuffer* in, Track* track, int32_t count) {
  debug_printf("  reading list of %d frames\n", count);
  for (int32_t i = 0; i < count; i++) {
    // A WLD key is eight 4-byte integers, 32 bytes. Angles come before the position, the reverse
    // of the ZAN order, so the two readers cannot share code by position.
    int32_t v[8];
    for (int32_t& x : v) x = fileBufferInt(in);
    KeyFrame key{};
    key.frame = v[0];
    key.angles = Vector{static_cast<float>(v[2]), static_cast<float>(v[3]), static_cast<float>(v[4])};
    key.position = Vector{static_cast<float>(v[5]), static_cast<float>(v[6]), static_cast<float>(v[7])};
    appendKey(track, &key);
  }
}

Animation* kfLoadWorld(const char* name, const FileOps& files) {
  debug_printf("Loading WLD: \"%s\"\n", name);
  FileBuffer in;
  fileBufferLoad(&in, name, "kfLoadWorld", files);
  Animation* animation = kfNewAnimation();
  const int32_t objects = fileBufferInt(&in);
  debug_printf("  %d objects\n", objects);
  // The file has a single camera and its keys precede the objects, so its track is made before any
  // object is read.
  const int32_t cameraTrackIndex = kfAddCameraTrack(animation, newTrackCamera());
  Track* cameraTrack = animation->cameraTracks[cameraTrackIndex];
  const int32_t cameraKeys = fileBufferInt(&in);
  const int32_t endFrame = fileBufferInt(&in);
  debug_printf("  camera: %d/%d frames\n", cameraKeys, endFrame);
  if (cameraKeys < 0 || uint64_t{static_cast<uint32_t>(cameraKeys)} * 32 > fileBufferLeft(&in))
    fileBufferFail(&in, "has more camera keys than its data can hold");
  readWldKeys(&in, cameraTrack, cameraKeys);
  // WLD keys carry no flags, so the first camera key is marked here; kfCompile then gives its
  // event a camera to activate.
  if (cameraTrack->keyCount > 0) cameraTrack->keys[0]->flags |= KF_ACTIVE_CAMERA;
  // Tested only now, because the camera keys have been consumed and the bytes left are those for
  // the object entries.
  if (objects < 0 || uint64_t{static_cast<uint32_t>(objects)} * 40 > fileBufferLeft(&in))
    fileBufferFail(&in, "has more objects than its data can hold");
  for (int32_t i = 0; i < objects; i++) {
    // The extra zero byte ends a name that fills its whole field.
    char mesh[WORLD_NAME_SIZE + 1] = {0};
    fileBufferBytes(&in, mesh, WORLD_NAME_SIZE);
    debug_printf("Loading OBJ: \"%s\"\n", mesh);
    Object* object = objectLoadByExtension(mesh, files);
    const int32_t trackIndex = kfAddObjectTrack(animation, object, mesh);
    Track* track = animation->objectTracks[trackIndex];
    const int32_t keys = readCount(&in, 32, "keys");
    debug_printf("  object: %d frames\n", keys);
    readWldKeys(&in, track, keys);
    // Checked before position is moved by hand, so that the skip cannot run past the end of the
    // data.
    if (fileBufferLeft(&in) < 24) fileBufferFail(&in, "is truncated");
    in.position += 24;  // the entry's initial angles and position: the keys place the object
  }
  fileBufferFree(&in);
  kfEditJumpTo(animation, 0);
  return animation;
}
