// The editor's file selectors: the animation selector (F2) and the object selector (F3).
#pragma once

#include "kfedit/editor.h"

// A selector's list: names found in the current folder, at most 40, each short enough to be a
// track's name (63 characters).
inline constexpr int KF_EDIT_LIST_MAX = 40;
inline constexpr int KF_EDIT_LIST_NAME_SIZE = KF_NAME_SIZE;
struct KfEditFileList {
  char names[KF_EDIT_LIST_MAX][KF_EDIT_LIST_NAME_SIZE];
  int count;
};

// The files of the data path matching each mask in turn ("*.ZAN", then "*.WLD"), in the order
// the directory search gives them; longer names are passed over.
void kfEditListFiles(KfEditFileList* list, const char* const* masks, int maskCount);
// Where entry `index` of a list that starts at row `top` goes: "->" at (x, y) when selected, the
// name at (x + 12, y); one name every 7 rows, a new column 80 pixels to the right when the next
// row would reach 186, no column from x = 240 on (false: the entry is not drawn).
bool kfEditListPlace(int index, int top, int* x, int* y);

// F2: lists "*.ZAN" and "*.WLD". F1 New, F2 Open, F3 Save, F4 Save As, the cursor keys choose,
// Esc returns. Open on an empty list does nothing; a name prompt ended with Esc cancels; a file
// that cannot be loaded or written leaves the animation as it was, with the report on the main
// screen.
void kfEditAnimSelector(KfEditor* editor);
// F3: lists "*.ZOB", "*.ASC" and "*.BIN". F1 opens the chosen mesh as a new object track at
// (0, 0, 2000), F2 saves the current object as a ZOB; Esc returns. The same guards as above.
void kfEditObjectSelector(KfEditor* editor);
