// The editor's state and its main screen, one frame at a time (the loop, tests and benchmarks).
#pragma once
#include <cstdint>

#include "engine/camera.h"
#include "engine/keyframe.h"
#include "files/filelib.h"
#include "kfedit/kfedit.h"

// Room for any name the editor holds: a listed file name (up to 63 characters) or a typed one,
// with the extension it is given.
inline constexpr int KF_EDIT_NAME_SIZE = FILE_NAME_SIZE + 8;
// The prompts read at most 12 characters, as the editor's names are 8.3 names.
inline constexpr int KF_EDIT_PROMPT_SIZE = 13;
inline constexpr int KF_EDIT_MESSAGE_SIZE = 160;
inline constexpr const char* KF_EDIT_START_NAME = "NONAME.ZAN";
inline constexpr const char* KF_EDIT_AUTOSAVE_NAME = "AUTOSAVE.ZAN";

enum class KfEditMode { object, camera };

struct KfEditor {
  Animation* animation;
  char name[KF_EDIT_NAME_SIZE];  // the animation's name, shown in the headers
  int32_t frame;                 // the current frame
  KfEditMode mode;
  int32_t objectIndex;  // the current object track, -1 for none
  int32_t cameraIndex;  // the current camera track, -1 for none
  Camera view;          // the camera of object mode
  Object* marker;       // the camera marker's mesh (faces of type 3)
  Object** markers;     // one copy of it per camera track, each drawn at its own camera
  int32_t markerCount;
  bool info;            // F5: the frame, mode and placement lines
  bool changed;         // tracks or keys edited since the last open, new or save
  KfEditOffsets offsets;  // this frame's moves and turns
  // The report of a load or save that failed, shown at the foot of the main screen until the
  // next key; empty for none.
  char message[KF_EDIT_MESSAGE_SIZE];
};

// An editor with an empty animation named "NONAME.ZAN" at frame 0 in object mode, the view
// camera at (0, 0, -3000), info on; it takes over `marker` (a mesh, or null for none).
void kfEditInit(KfEditor* editor, Object* marker);
// Frees the animation, the marker and its copies.
void kfEditFree(KfEditor* editor);

// One frame of the main screen, drawn into drawTarget but not shown: the key's moves, its
// action (F1..F4 run their own screens and return here), the current tracks, the view with its
// markers or "NO OBJECTS" / "NO CAMERA", the header and the info block, and the moves applied.
void kfEditFrame(KfEditor* editor, int key, int shift);

// The current track of the current mode, or null.
Track* kfEditCurrentTrack(const KfEditor* editor);
Object* kfEditCurrentObject(const KfEditor* editor);
Camera* kfEditCurrentCamera(const KfEditor* editor);
// The view camera in object mode, the current camera in camera mode (null when none).
Camera* kfEditViewingCamera(KfEditor* editor);
// The index of the key of `track` at `frame`, or -1.
int32_t kfEditKeyAt(const Track* track, int32_t frame);
// The marker copy for camera track `index`, made when first asked for.
Object* kfEditMarker(KfEditor* editor, int32_t index);

// Playback (F4): the animation compiled and run through the frame driver at 30 frames a
// second, then every track put back at the current frame.
void kfEditPlay(KfEditor* editor);
// Leaving the editor: unsaved changes go to "AUTOSAVE.ZAN" in the current folder, and the
// console says so. True when it wrote the file.
bool kfEditAutosave(KfEditor* editor);
