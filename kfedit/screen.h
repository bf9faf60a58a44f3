// The editor's screens: the frame's key and its showing, the main screen's parts, the help.
#pragma once
#include <cstdint>

#include "engine/vector.h"
#include "kfedit/editor.h"

// Where the main screen puts things.
inline constexpr int KF_EDIT_GIZMO_X = 280;
inline constexpr int KF_EDIT_GIZMO_Y = 160;
inline constexpr uint8_t KF_EDIT_GIZMO_COLOUR = 254;
inline constexpr int KF_EDIT_MESSAGE_Y = 193;

// The key of one frame: the keyboard device polled once (all zero when there is none).
struct KfEditKey {
  int key;    // scan code
  int ascii;  // its character
  int shift;  // modifier bits
};
KfEditKey kfEditPoll();
// Shows the drawn frame and waits out the editor's frame pace.
void kfEditShow();

// The animation seen from the viewing camera, with a marker at every other camera; or "NO
// OBJECTS" at (1, 100) without object tracks and "NO CAMERA" at (1, 107) without a viewing
// camera.
void kfEditDrawView(KfEditor* editor);
// "KeyFrame Editor (name)" and the key line at (0, 0).
void kfEditDrawHeader(const KfEditor* editor);
// "ACTIVE-CAMERA" at (225, 14) on an active camera key, "Frame: n" at (0, 14), "KeyFrame k" at
// (0, 21) on a key, the mode at (60, 14).
void kfEditDrawStatus(const KfEditor* editor);
// The current object's (or camera's) index, name and placement from (0, 28); in object mode also
// the view camera's from (0, 49).
void kfEditDrawObjectInfo(const KfEditor* editor);
void kfEditDrawCameraInfo(const KfEditor* editor);
// The axes of a matrix's rows as lines from (cx, cy) in colour 254, each in perspective as if
// 2000 units away, lettered "X", "Y", "Z" at its end when that lies inside the screen.
void kfEditDrawGizmo(const Matrix* matrix, int cx, int cy);
// The editor's message (a failed load or save), its first line cut to the screen's width.
void kfEditDrawMessage(const KfEditor* editor);

// Text of any length through textPrintf, one line at a time (its buffer holds 512 characters),
// lines as far apart as textPrintf's own.
void kfEditPrintLines(int x, int y, const char* text);

// The help screen (F1), until any key.
extern const char* const kfEditHelpText;
void kfEditHelp();
