// The keyframe editor's main screen: its state, the keys and moves, playback, and the loop.
#include "kfedit/editor.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/3ds.h"
#include "engine/engine.h"
#include "input/key.h"
#include "kernel/frame.h"
#include "kernel/settings.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "kfedit/guard.h"
#include "kfedit/keys.h"
#include "kfedit/screen.h"
#include "kfedit/select.h"
#include "platform/pc_clock.h"
#include "video/driver.h"
#include "video/font.h"
#include "video/palette.h"

// Keeps one KfEditor and passes it through a fixed frame: a polled key becomes offsets, then an
// action, then the current indices are repaired, the screen is drawn and the offsets are applied
// last. Moves change the live objects and cameras, while keys change only when a snap or the
// active-camera toggle records a placement. The mode selects which index and track array the
// handlers work on. Playback runs the same animation through the frame driver and afterwards jumps
// back to the editor's frame. On the way out the autosave must come before the state is freed.
static const char rcsid[] = "$Id: KFEDIT.C 1.9 1996/05/24 02:12:40 zorvath Exp $";

namespace {

constexpr const char* textures[] = {"metal.pic", "green.pic", "blue.pic", "landtex.pic", "clouds.pic", "mcd.pic"};
constexpr const char* MARKER_MESH = "camera.asc";
constexpr int32_t MARKER_SHADING = 3;
constexpr int32_t HOME_Z = -3000;  // where the view camera and new cameras start
constexpr int PLAY_RATE = 30;

// The moving keys: which offset component each sets, and in which direction.
struct MoveKey {
  int key;
  bool turn;    // a turn (degrees), else a move (units)
  int axis;     // 0 x, 1 y, 2 z
  int sign;
};
// One row per key, and kfEditInput multiplies the sign by the step. The row for A, {false, 2, -1},
// gives a z move of -40, or -5 with Shift.
constexpr MoveKey moveKeys[] = {
    {KF_SC_Q, false, 2, 1},     {SC_A, false, 2, -1},       // z
    {KF_SC_P, false, 0, 1},     {KF_SC_O, false, 0, -1},    // x
    {KF_SC_K, false, 1, 1},     {KF_SC_I, false, 1, -1},    // y
    {SC_UP, true, 0, 1},        {SC_DOWN, true, 0, -1},     // about x
    {SC_LEFT, true, 1, 1},      {SC_RIGHT, true, 1, -1},    // about y
    {KF_SC_COMMA, true, 2, 1},  {KF_SC_STOP, true, 2, -1},  // about z
};

// Returns a reference so that kfEditInput can write through it. An axis other than 0 or 1 selects
// z.
float& component(Vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Makes no cameraRebuild call itself. moveObject or moveCamera rebuilds the camera at the end of
// the frame when there is a current track.
void placeHome(Camera* camera) {
  cameraSetPosition(camera, 0, 0, HOME_Z);
  cameraSetAngles(camera, 0, 0, 0);
}

int32_t trackCount(const KfEditor* editor) {
  return editor->mode == KfEditMode::object ? editor->animation->objectTrackCount
                                           : editor->animation->cameraTrackCount;
}

// A reference, so nextTrack changes the index field of the current mode in place.
int32_t& trackIndex(KfEditor* editor) {
  return editor->mode == KfEditMode::object ? editor->objectIndex : editor->cameraIndex;
}

// Changes the frame and the placements together. With the frame alone changed, a snap would record
// the old frame's placement under the new number.
void jumpTo(KfEditor* editor, int32_t frame) {
  editor->frame = frame;
  kfEditJumpTo(editor->animation, frame);
}

void nextTrack(KfEditor* editor) {
  const int32_t count = trackCount(editor);
  if (count == 0) return;
  int32_t& index = trackIndex(editor);
  // Wraps at the end: with three tracks 0, 1, 2 is followed by 0, and -1 also leads to 0.
  index = index < 0 || index + 1 >= count ? 0 : index + 1;
}

void snapCurrent(KfEditor* editor) {
  if (editor->mode == KfEditMode::object && kfEditCurrentObject(editor))
    kfEditSnapObject(editor->animation, editor->frame, editor->objectIndex);
  else if (editor->mode == KfEditMode::camera && kfEditCurrentCamera(editor))
    kfEditSnapCamera(editor->animation, editor->frame, editor->cameraIndex);
  else
    return;
  // Reached only after a snap, so Enter without a current track does not cause an autosave.
  editor->changed = true;
}

void snapAll(KfEditor* editor) {
  Animation* animation = editor->animation;
  for (int32_t i = 0; i < animation->objectTrackCount; i++) kfEditSnapObject(animation, editor->frame, i);
  for (int32_t i = 0; i < animation->cameraTrackCount; i++) kfEditSnapCamera(animation, editor->frame, i);
  // An earlier edit stays marked, and Tab in an animation without tracks marks nothing, as nothing
  // was recorded.
  editor->changed = editor->changed || animation->objectTrackCount + animation->cameraTrackCount > 0;
}

// Leaves `changed` alone, because a placement reaches the keys only through a snap.
void resetCamera(KfEditor* editor) {
  if (editor->mode == KfEditMode::object) placeHome(&editor->view);
  else if (Camera* camera = kfEditCurrentCamera(editor)) placeHome(camera);
}

// The new camera becomes current by itself only when it is the first one, through
// pickCurrentTracks. Otherwise the current index stays and keypad plus steps on to it.
void addCamera(KfEditor* editor) {
  if (editor->mode != KfEditMode::camera) return;
  Camera* camera = static_cast<Camera*>(memAlloc(sizeof(Camera), rcsid, "kfedit.c", __LINE__));
  cameraInit(camera);
  placeHome(camera);
  kfAddCameraTrack(editor->animation, camera);
  editor->changed = true;
}

// Y: the camera's key at this frame is snapped again and its active-camera bit turned over.
void toggleActive(KfEditor* editor) {
  if (editor->mode != KfEditMode::camera || !kfEditCurrentCamera(editor)) return;
  Track* track = editor->animation->cameraTracks[editor->cameraIndex];
  const int32_t key = kfEditKeyAt(track, editor->frame);
  if (key < 0) return;
  // Must be read before the snap, which sets the key's flags to 0. The snap overwrites the key
  // found at this frame and inserts none, so the index `key` still fits afterwards.
  const bool wasActive = track->keys[key]->flags & KF_ACTIVE_CAMERA;
  kfEditSnapCamera(editor->animation, editor->frame, editor->cameraIndex);
  track->keys[key]->flags = wasActive ? 0 : KF_ACTIVE_CAMERA;
  editor->changed = true;
}

void deleteCurrent(KfEditor* editor) {
  if (editor->mode == KfEditMode::camera && kfEditCurrentCamera(editor)) {
    kfDeleteCameraTrack(editor->animation, editor->cameraIndex);
    // After the deletion the old index could name another track or lie past the end. With -1,
    // pickCurrentTracks takes the first remaining track later in the same frame.
    editor->cameraIndex = -1;
  } else if (editor->mode == KfEditMode::object && kfEditCurrentObject(editor)) {
    kfDeleteObjectTrack(editor->animation, editor->objectIndex);
    editor->objectIndex = -1;
  } else {
    return;
  }
  editor->changed = true;
}

void actOnKey(KfEditor* editor, int key) {
  const Track* track = kfEditCurrentTrack(editor);
  // Home and End read keys[0] and keys[keyCount - 1], so they need at least one key. Snaps insert
  // keys in frame order, which makes these two the earliest and the latest.
  const bool keyed = track && track->keyCount > 0;
  switch (key) {
    case SC_SPACE:
      editor->mode = editor->mode == KfEditMode::object ? KfEditMode::camera : KfEditMode::object;
      break;
    case SC_PGDN:
      // At INT32_MAX the addition would overflow a signed integer, so the key does nothing there.
      if (editor->frame < INT32_MAX) jumpTo(editor, editor->frame + 1);
      break;
    case SC_PGUP:
      // At frame 0 the jump is still made, which places the tracks for frame 0 again.
      jumpTo(editor, editor->frame > 0 ? editor->frame - 1 : 0);
      break;
    case SC_HOME:
      if (keyed) jumpTo(editor, track->keys[0]->frame);
      break;
    case SC_END:
      if (keyed) jumpTo(editor, track->keys[track->keyCount - 1]->frame);
      break;
    case KF_SC_KEYPAD_PLUS: nextTrack(editor); break;
    case SC_ENTER: snapCurrent(editor); break;
    case SC_TAB: snapAll(editor); break;
    case KF_SC_R: resetCamera(editor); break;
    case SC_BACKSPACE: addCamera(editor); break;
    case KF_SC_Y: toggleActive(editor); break;
    case SC_DEL: deleteCurrent(editor); break;
    case SC_F1: kfEditHelp(); break;
    case KF_SC_F2: kfEditAnimSelector(editor); break;
    case KF_SC_F3: kfEditObjectSelector(editor); break;
    case KF_SC_F4: kfEditPlay(editor); break;
    case KF_SC_F5: editor->info = !editor->info; break;
    default: break;
  }
}

// With none current, the first track becomes current: objects in either mode, cameras in
// camera mode.
void pickCurrentTracks(KfEditor* editor) {
  const Animation* animation = editor->animation;
  // Stale indices are dropped first so that the tests below can replace them: index 4 with three
  // tracks becomes -1 and then 0.
  if (editor->objectIndex >= animation->objectTrackCount) editor->objectIndex = -1;
  if (editor->cameraIndex >= animation->cameraTrackCount) editor->cameraIndex = -1;
  if (editor->objectIndex < 0 && animation->objectTrackCount > 0) editor->objectIndex = 0;
  if (editor->mode == KfEditMode::camera && editor->cameraIndex < 0 && animation->cameraTrackCount > 0)
    editor->cameraIndex = 0;
}

// Ctrl decides which pair of offsets kfEditInput fills, so one of the two, object or view, gets
// zeros here. The rebuilds come after both the move and the turn, to take in the new placement.
void moveObject(KfEditor* editor, Object* object) {
  const KfEditOffsets& o = editor->offsets;
  objectMove(object, truncToInt(o.objectMove.x), truncToInt(o.objectMove.y), truncToInt(o.objectMove.z));
  objectRotate(object, truncToInt(o.objectTurn.x), truncToInt(o.objectTurn.y), truncToInt(o.objectTurn.z));
  cameraMoveLocal(&editor->view, &o.viewMove);
  cameraRotate(&editor->view, truncToInt(o.viewTurn.x), truncToInt(o.viewTurn.y), truncToInt(o.viewTurn.z));
  objectRebuild(object);
  cameraRebuild(&editor->view);
}

// Reads only the object offsets, so the moving keys have no effect in camera mode while Ctrl is
// held.
void moveCamera(const KfEditor* editor, Camera* camera) {
  const KfEditOffsets& o = editor->offsets;
  cameraMoveLocal(camera, &o.objectMove);
  cameraRotate(camera, truncToInt(o.objectTurn.x), truncToInt(o.objectTurn.y), truncToInt(o.objectTurn.z));
  cameraRebuild(camera);
}

// Playback through the frame driver, which takes its steps without arguments.
KfEditor* playing = nullptr;

void playInit() { kfReset(playing->animation); }
int playUpdate() { return kfPlayFrame(playing->animation); }

void playDraw() {
  const Animation* animation = playing->animation;
  kfDraw(playing->animation);
  const int32_t last = animation->eventCount - 1;
  // Once nextEvent equals eventCount there is no event left to read, so its frame is omitted. With
  // 12 events the line may read "40 - 3/11 (45)" on the way and "90 - 12/11" at the end.
  if (animation->nextEvent < animation->eventCount)
    textPrintf(0, 0, "%d - %d/%d (%d)", animation->frameCounter, animation->nextEvent, last,
               animation->events[animation->nextEvent]->frame);
  else
    textPrintf(0, 0, "%d - %d/%d", animation->frameCounter, animation->nextEvent, last);
  // Not kfEditShow, which would add its own retrace wait to the pace the frame driver keeps
  // through effect_rate.
  showFrame();
}

}  // namespace

// Takes one key per frame, so at most one component is set. Left gives a turn of 5 about y, with
// Shift 1, and a key outside the table leaves all offsets zero.
KfEditOffsets kfEditInput(int key, int shift) {
  const bool fine = (shift & (KEY_LSHIFT | KEY_RSHIFT)) != 0;
  Vector move{0, 0, 0}, turn{0, 0, 0};
  for (const MoveKey& k : moveKeys) {
    if (k.key != key) continue;
    const float step = k.turn ? (fine ? 1.0f : 5.0f) : (fine ? 5.0f : 40.0f);
    component(k.turn ? turn : move, k.axis) = static_cast<float>(k.sign) * step;
  }
  KfEditOffsets offsets{};
  if (shift & KEY_CTRL) {
    offsets.viewMove = move;
    offsets.viewTurn = turn;
  } else {
    offsets.objectMove = move;
    offsets.objectTurn = turn;
  }
  return offsets;
}

void kfEditInit(KfEditor* editor, Object* marker) {
  // Must come first: it supplies the null marker array, the zero count and the empty message that
  // later code relies on. It frees nothing, so an editor in use has to go through kfEditFree
  // before this.
  std::memset(static_cast<void*>(editor), 0, sizeof *editor);
  editor->animation = kfNewAnimation();
  std::snprintf(editor->name, sizeof editor->name, "%s", KF_EDIT_START_NAME);
  editor->mode = KfEditMode::object;
  editor->objectIndex = -1;
  editor->cameraIndex = -1;
  cameraInit(&editor->view);
  placeHome(&editor->view);
  editor->marker = marker;
  editor->info = true;
}

void kfEditFree(KfEditor* editor) {
  kfFreeAnimation(editor->animation);
  // The copies are freed before the array that holds their pointers.
  for (int32_t i = 0; i < editor->markerCount; i++) freeObject(editor->markers[i]);
  if (editor->markers) memFree(editor->markers, rcsid, "kfedit.c", __LINE__);
  if (editor->marker) freeObject(editor->marker);
  editor->animation = nullptr;
  editor->markers = nullptr;
  editor->markerCount = 0;
  editor->marker = nullptr;
}

Track* kfEditCurrentTrack(const KfEditor* editor) {
  const Animation* animation = editor->animation;
  if (editor->mode == KfEditMode::object)
    return editor->objectIndex >= 0 && editor->objectIndex < animation->objectTrackCount
               ? animation->objectTracks[editor->objectIndex]
               : nullptr;
  return editor->cameraIndex >= 0 && editor->cameraIndex < animation->cameraTrackCount
             ? animation->cameraTracks[editor->cameraIndex]
             : nullptr;
}

// Unlike kfEditCurrentTrack, this and kfEditCurrentCamera ignore the mode, so callers test the
// mode themselves.
Object* kfEditCurrentObject(const KfEditor* editor) {
  const Animation* animation = editor->animation;
  if (editor->objectIndex < 0 || editor->objectIndex >= animation->objectTrackCount) return nullptr;
  return animation->objectTracks[editor->objectIndex]->object;
}

Camera* kfEditCurrentCamera(const KfEditor* editor) {
  const Animation* animation = editor->animation;
  if (editor->cameraIndex < 0 || editor->cameraIndex >= animation->cameraTrackCount) return nullptr;
  return animation->cameraTracks[editor->cameraIndex]->camera;
}

Camera* kfEditViewingCamera(KfEditor* editor) {
  return editor->mode == KfEditMode::object ? &editor->view : kfEditCurrentCamera(editor);
}

void kfEditFrame(KfEditor* editor, int key, int shift) {
  // Cleared before the action runs, so that a report made by this same key's action is still there
  // for kfEditDrawMessage.
  if (key) editor->message[0] = 0;
  editor->offsets = kfEditInput(key, shift);
  actOnKey(editor, key);
  // Has to follow the action, which may delete a track, and precede the drawing, which uses the
  // indices.
  pickCurrentTracks(editor);
  kfEditDrawView(editor);
  kfEditDrawHeader(editor);
  if (editor->info) kfEditDrawStatus(editor);
  // The moves apply whether or not the info block is shown; only the gizmo and the read-outs
  // go with it.
  if (editor->mode == KfEditMode::object) {
    if (Object* object = kfEditCurrentObject(editor)) {
      if (editor->info) kfEditDrawGizmo(&object->matrix, KF_EDIT_GIZMO_X, KF_EDIT_GIZMO_Y);
      // The view and gizmo above were drawn with the old placement and the read-out below shows
      // the new one. The picture catches up on the next frame.
      moveObject(editor, object);
      if (editor->info) kfEditDrawObjectInfo(editor);
    }
  } else if (Camera* camera = kfEditCurrentCamera(editor)) {
    if (editor->info) kfEditDrawGizmo(&camera->matrix, KF_EDIT_GIZMO_X, KF_EDIT_GIZMO_Y);
    moveCamera(editor, camera);
    if (editor->info) kfEditDrawCameraInfo(editor);
  }
  kfEditDrawMessage(editor);
}

void kfEditPlay(KfEditor* editor) {
  // The tracks may have been edited since the last playback, so the events are compiled anew each
  // time.
  kfCompile(editor->animation);
  effect_rate = PLAY_RATE;
  // The three callbacks take no arguments and reach the editor through this pointer, so it must be
  // set before run_effect.
  playing = editor;
  run_effect(playInit, playUpdate, playDraw);
  playing = nullptr;
  kfEditJumpTo(editor->animation, editor->frame);
}

bool kfEditAutosave(KfEditor* editor) {
  if (!editor->changed) return false;
  Animation* animation = editor->animation;
  char message[KF_EDIT_MESSAGE_SIZE];
  // The lambda ignores the guard's file operations; the guard serves to turn a fatal report from
  // kfSave into `message`.
  if (!kfEditGuard([&](const FileOps&) { kfSave(KF_EDIT_AUTOSAVE_NAME, animation); }, message, sizeof message)) {
    std::printf("The unsaved changes could not be written to ./%s: %s\n", KF_EDIT_AUTOSAVE_NAME, message);
    return false;
  }
  // Cleared only after a successful write. False therefore means either nothing to save or a
  // failed save, and `changed` tells them apart.
  editor->changed = false;
  std::printf("Unsaved changes written to ./%s\n", KF_EDIT_AUTOSAVE_NAME);
  return true;
}

void kfEditor() {
  debug_printf("kfEditor: started at %llu ms\n", static_cast<unsigned long long>(pc_now_us() / 1000));
  // These loads and the marker's run outside kfEditGuard, so a fatal report in them is not turned
  // into a message.
  for (const char* texture : textures) loadTexture(texture);
  if (spacePalette) setPalette(spacePalette);
  Object* marker = Load3dsFile(MARKER_MESH);
  objectSetShading(marker, MARKER_SHADING);
  KfEditor editor;
  kfEditInit(&editor, marker);
  for (;;) {
    const KfEditKey typed = kfEditPoll();
    // Tested before kfEditFrame, so Esc never reaches actOnKey. A key that closes the help is
    // taken by that screen's own poll and does not end this loop.
    if (typed.key == SC_ESC) break;
    kfEditFrame(&editor, typed.key, typed.shift);
    kfEditShow();
  }
  kfEditAutosave(&editor);
  kfEditFree(&editor);
  debug_printf("kfEditor: ended at %llu ms\n", static_cast<unsigned long long>(pc_now_us() / 1000));
}
