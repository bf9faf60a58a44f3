// Keyframe animation of the kiv1 build: tracks of keys, the compiled event list, ZAN files.
#pragma once
#include <cstdint>

#include "engine/camera.h"
#include "engine/object.h"
#include "files/filelib.h"

struct Pipeline;

// A key; also its 36-byte form in ZAN files.
struct KeyFrame {
  int32_t frame;
  Vector position;
  Vector angles;
  int32_t flags;   // KF_ACTIVE_CAMERA on camera keys
  int32_t spare;   // kept as read; 0 in keys converted from WLD files
};
inline constexpr int32_t KF_ACTIVE_CAMERA = 1;
inline constexpr int KF_NAME_SIZE = 64;
inline constexpr int32_t KF_PIPELINE_CAPACITY = 20000;

struct Track {
  Object* object;          // object tracks
  Camera* camera;          // camera tracks
  char name[KF_NAME_SIZE]; // mesh file name; empty for camera tracks
  KeyFrame** keys;
  int32_t keyCount;
  // Editing state (kfEditJumpTo).
  int32_t currentKey;
  int32_t segmentLength;
  float segmentInverse;
  Vector angles;
  Vector position;
};

struct Tween {
  int32_t track;
  Object* object;
  Camera* camera;
  Vector startPosition, startAngles;
  Vector endPosition, endAngles;
  int32_t duration;   // frames to the next key; 0 for a track's last key
  int32_t remaining;
  float inverse;      // 1 / duration, 0 for a last key
};

struct Event {
  int32_t frame;
  Camera* camera;     // becomes the active camera, or null
  int32_t objectTweenCount;
  Tween** objectTweens;
  int32_t cameraTweenCount;
  Tween** cameraTweens;
};

struct Animation {
  int32_t frameCounter;  // the frame kfPlayFrame plays next
  int32_t objectTrackCount;
  Track** objectTracks;
  int32_t cameraTrackCount;
  Track** cameraTracks;
  int32_t eventCount;
  int32_t nextEvent;
  Event** events;
  Tween** objectSlots;   // one per object track (active tweens), null when not compiled
  Tween** cameraSlots;   // one per camera track
  Camera* activeCamera;
  Pipeline* pipeline;
};

// The easing curve: c(0) = 0, c(1) = 1, fastest at the start of a segment.
float kfCurve(float r);

Animation* kfNewAnimation();
int32_t kfAddObjectTrack(Animation* animation, Object* object, const char* name);
// The track owns the camera (a block from memAlloc), as it owns an object track's object.
int32_t kfAddCameraTrack(Animation* animation, Camera* camera);
// Appends a key to a track in frame order (a key at an existing frame replaces it); returns it.
KeyFrame* kfAddKey(Track* track, const KeyFrame* key);
void kfDeleteObjectTrack(Animation* animation, int32_t index);
void kfDeleteCameraTrack(Animation* animation, int32_t index);
void kfFreeAnimation(Animation* animation);

Animation* kfLoad(const char* name, const FileOps& files = fib2_file_ops);
// Writes "./name" and registers it with the file library.
void kfSave(const char* name, Animation* animation);
Animation* kfLoadWorld(const char* name, const FileOps& files = fib2_file_ops);

void kfCompile(Animation* animation);
void kfReset(Animation* animation);
// Plays one frame; nonzero while the animation runs.
int kfPlayFrame(Animation* animation);
void kfDraw(Animation* animation);
void kfEditJumpTo(Animation* animation, int32_t frame);
