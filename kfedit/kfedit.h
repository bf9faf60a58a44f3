// The keyframe editor: keyframe animations (ZAN) and meshes (ZOB) authored with the keyboard.
#pragma once
#include <cstdint>

#include "engine/keyframe.h"

// Runs the editor until Esc on its main screen: the act-one program's "-KfEdit". Needs the
// kernel boot (memory, files, engine, keyboard, mode 13h). Leaving with unsaved changes writes
// them to "AUTOSAVE.ZAN" in the current folder.
void kfEditor();

// Loads an animation by the extension after the last "." of its name: "ZAN" with kfLoad, "WLD"
// with kfLoadWorld. A name without "." is the fatal error "kfLoadAnim: filename has no
// extention", any other extension "ooh, what a pooey animation!".
Animation* kfLoadAnim(const char* name, const FileOps& files = fib2_file_ops);

// Records the current placement of object track `track` (camera track for the second) as its key
// at `frame`: a key already at that frame is overwritten, else one is inserted in frame order.
// The key's flags and spare are 0. A track index outside the animation records nothing.
void kfEditSnapObject(Animation* animation, int32_t frame, int32_t track);
void kfEditSnapCamera(Animation* animation, int32_t frame, int32_t track);

// Loads a mesh by the extension after the last "." ("ASC", "BIN", "ZOB"; another one is the fatal
// error "ooh, what a pooey object!") and adds it as a new object track named after the file, at
// (0, 0, 2000) with angles (0, 0, 0). A name without "." loads nothing: -1. Returns the track.
int32_t kfEditLoadObject(Animation* animation, const char* name, const FileOps& files = fib2_file_ops);
// The two halves of kfEditLoadObject, so that a selector can guard the load alone: the mesh (null
// for a name without "."), and the new track for a loaded mesh (which the track then owns).
Object* kfEditLoadMesh(const char* name, const FileOps& files = fib2_file_ops);
int32_t kfEditAddObject(Animation* animation, Object* object, const char* name);

// What one frame's key does to the placements: moves in world units, turns in degrees. The
// object offsets drive the current object (or camera, in camera mode); the view offsets, taken
// with Ctrl held, drive the view camera.
struct KfEditOffsets {
  Vector objectMove, objectTurn;
  Vector viewMove, viewTurn;
};
// Q/A, P/O, K/I move along z, x, y; the cursor keys, comma and full stop turn about x, y, z.
// Either Shift gives steps of 5 units or 1 degree, otherwise 40 units or 5 degrees.
KfEditOffsets kfEditInput(int key, int shift);

// Reads a line of text from the keyboard into `buffer` (`size` bytes, at most size - 1
// characters): every frame the prompt and the text so far at (x, y), "_" after them on every
// other frame. Esc empties the text and ends the input; Enter ends it; Backspace removes the
// last character; other control characters are ignored; the input also ends when the text is
// full. Returns the text's length (0 after Esc).
int kfEditPrompt(int x, int y, const char* prompt, char* buffer, int size);
