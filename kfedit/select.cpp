// The editor's file selectors: lists of the current folder's files, opening and saving.
#include "kfedit/select.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "input/key.h"
#include "kfedit/guard.h"
#include "kfedit/keys.h"
#include "kfedit/names.h"
#include "kfedit/screen.h"
#include "platform/pc_dos.h"
#include "video/font.h"

namespace {

constexpr int LIST_ROW = 7;
constexpr int LIST_BOTTOM = 186;
constexpr int LIST_COLUMN = 80;
constexpr int LIST_LAST_COLUMN = 240;
constexpr int LIST_NAME_X = 12;
constexpr int ANIM_LIST_TOP = 21;
constexpr int OBJECT_LIST_TOP = 28;
constexpr int PROMPT_X = 0;
constexpr int PROMPT_Y = 14;

const char* const animMasks[] = {"*.ZAN", "*.WLD"};
const char* const objectMasks[] = {"*.ZOB", "*.ASC", "*.BIN"};

// A selector's state: its list and the chosen entry. An empty list has no chosen name (the
// placeholder "NONE.ZAN" or "NONE.ANM"), so Open does nothing there.
struct Selection {
  KfEditFileList list;
  int chosen;

  const char* name() const { return list.names[chosen]; }
  void move(int key) {
    if (key == SC_UP && chosen > 0) chosen--;
    if (key == SC_DOWN && chosen < list.count - 1) chosen++;
  }
};

void drawList(const Selection& s, int top) {
  for (int i = 0; i < s.list.count; i++) {
    int x = 0, y = 0;
    if (!kfEditListPlace(i, top, &x, &y)) break;
    if (i == s.chosen) textPrintf(x, y, "->");
    textPrintf(x + LIST_NAME_X, y, "%s", s.list.names[i]);
  }
}

void resetTracks(KfEditor* editor) {
  editor->objectIndex = -1;
  editor->cameraIndex = -1;
}

// The extension given to a name for saving; false (and the reason on the main screen) when the
// name has no base or the result is too long for the file list.
bool savingName(KfEditor* editor, const char* name, const char* extension, char* out) {
  if (kfEditGiveExtension(out, FILE_NAME_SIZE + 1, name, extension)) return true;
  std::snprintf(editor->message, sizeof editor->message, "Cannot save under the name \"%.64s\"", name);
  return false;
}

void saveAnimation(KfEditor* editor) {
  char named[FILE_NAME_SIZE + 1];
  if (!savingName(editor, editor->name, ".ZAN", named)) return;
  std::snprintf(editor->name, sizeof editor->name, "%s", named);
  Animation* animation = editor->animation;
  if (kfEditGuard([&](const FileOps&) { kfSave(named, animation); }, editor->message, sizeof editor->message))
    editor->changed = false;
}

// A prompt ended with Esc leaves an empty name: the action is cancelled instead of writing a
// file named only by its extension.
bool promptName(const char* prompt, char* typed) {
  return kfEditPrompt(PROMPT_X, PROMPT_Y, prompt, typed, KF_EDIT_PROMPT_SIZE) > 0;
}

void newAnimation(KfEditor* editor) {
  char typed[KF_EDIT_PROMPT_SIZE];
  if (!promptName("NEW ANIM: ", typed)) return;
  kfFreeAnimation(editor->animation);
  editor->animation = kfNewAnimation();
  std::snprintf(editor->name, sizeof editor->name, "%s", typed);
  editor->frame = 0;
  editor->changed = false;
  resetTracks(editor);
}

// The new animation is loaded before the old one is freed, so a file that fails to load leaves
// the animation being edited as it was.
void openAnimation(KfEditor* editor, const char* name) {
  Animation* loaded = nullptr;
  const int32_t frame = editor->frame;
  const bool ok = kfEditGuard(
      [&](const FileOps& files) {
        loaded = kfLoadAnim(name, files);
        kfEditJumpTo(loaded, frame);
      },
      editor->message, sizeof editor->message);
  if (!ok) return;
  kfFreeAnimation(editor->animation);
  editor->animation = loaded;
  std::snprintf(editor->name, sizeof editor->name, "%s", name);
  editor->changed = false;
  resetTracks(editor);
}

void saveAnimationAs(KfEditor* editor) {
  char typed[KF_EDIT_PROMPT_SIZE];
  char named[FILE_NAME_SIZE + 1];
  if (!promptName("SAVE ANIM AS: ", typed) || !savingName(editor, typed, ".ZAN", named)) return;
  std::snprintf(editor->name, sizeof editor->name, "%s", named);
  saveAnimation(editor);
}

void openObject(KfEditor* editor, const char* name) {
  Object* object = nullptr;
  if (!kfEditGuard([&](const FileOps& files) { object = kfEditLoadMesh(name, files); }, editor->message,
                   sizeof editor->message) ||
      !object)
    return;
  kfEditAddObject(editor->animation, object, name);
  editor->changed = true;
}

void saveObject(KfEditor* editor, Object* object) {
  char typed[KF_EDIT_PROMPT_SIZE];
  char named[FILE_NAME_SIZE + 1];
  if (!promptName("SAVE OBJECT AS: ", typed) || !savingName(editor, typed, ".ZOB", named)) return;
  kfEditGuard([&](const FileOps&) { objectSave(object, named); }, editor->message, sizeof editor->message);
}

// The selectors' actions, after which they return to the editor; false for a key that is none
// (Open with an empty list, Save Object without a current object).
bool animAction(KfEditor* editor, const Selection& s, int key) {
  switch (key) {
    case SC_F1: newAnimation(editor); return true;
    case KF_SC_F2:
      if (s.list.count == 0) return false;
      openAnimation(editor, s.name());
      return true;
    case KF_SC_F3: saveAnimation(editor); return true;
    case KF_SC_F4: saveAnimationAs(editor); return true;
    default: return false;
  }
}

bool objectAction(KfEditor* editor, const Selection& s, int key) {
  Object* current = kfEditCurrentObject(editor);
  if (key == SC_F1 && s.list.count > 0) {
    openObject(editor, s.name());
    return true;
  }
  if (key == KF_SC_F2 && current) {
    saveObject(editor, current);
    return true;
  }
  return false;
}

}  // namespace

void kfEditListFiles(KfEditFileList* list, const char* const* masks, int maskCount) {
  list->count = 0;
  for (int m = 0; m < maskCount; m++) {
    for (const std::string& name : pc_find_files(data_path, masks[m])) {
      if (list->count == KF_EDIT_LIST_MAX) return;
      if (name.size() >= size_t(KF_EDIT_LIST_NAME_SIZE)) continue;
      std::memcpy(list->names[list->count++], name.c_str(), name.size() + 1);
    }
  }
}

bool kfEditListPlace(int index, int top, int* x, int* y) {
  const int rows = (LIST_BOTTOM - top + LIST_ROW - 1) / LIST_ROW;  // rows above 186
  const int column = index / rows;
  *x = column * LIST_COLUMN;
  *y = top + (index % rows) * LIST_ROW;
  return *x < LIST_LAST_COLUMN;
}

void kfEditAnimSelector(KfEditor* editor) {
  Selection s{};
  kfEditListFiles(&s.list, animMasks, 2);
  for (;;) {
    const int key = kfEditPoll().key;
    if (key == SC_ESC) return;
    s.move(key);
    if (animAction(editor, s, key)) return;
    textPrintf(0, 0, "Anim File Selector (%s)\nF1:New  F2:Open  F3:Save  F4:Save As  ESC:Return to editor",
               editor->name);
    drawList(s, ANIM_LIST_TOP);
    kfEditShow();
  }
}

void kfEditObjectSelector(KfEditor* editor) {
  Selection s{};
  kfEditListFiles(&s.list, objectMasks, 3);
  for (;;) {
    const int key = kfEditPoll().key;
    if (key == SC_ESC) return;
    s.move(key);
    if (objectAction(editor, s, key)) return;
    textPrintf(0, 0, "Object File Selector\nF1:Open  F2:Save  ESC:Return to editor");
    if (kfEditCurrentObject(editor))
      textPrintf(0, 18, "Save Object %d/%d, \"%s\"", editor->objectIndex, editor->animation->objectTrackCount - 1,
                 editor->animation->objectTracks[editor->objectIndex]->name);
    drawList(s, OBJECT_LIST_TOP);
    kfEditShow();
  }
}
