// The editor's screens: the main screen's view, header and info block, the gizmo, the help.
#include "kfedit/screen.h"

#include <cstring>

#include "engine/cppoly.h"
#include "engine/pipeline.h"
#include "kernel/frame.h"
#include "kfedit/pace.h"
#include "video/driver.h"
#include "video/font.h"

// Polls the keyboard, draws the editor's screens and shows them, keeping no state of its own
// beyond what it reads from the editor. A loop polls with kfEditPoll, draws, and ends its pass
// with kfEditShow, which also sets the pace. The drawing functions do not show anything, so
// kfEditFrame can lay text over the view first. The object and camera read-outs use the current
// track unchecked and must be called only when there is one.
const char* const kfEditHelpText =
    "Editor Help\n\n[SPACE] Toggle edit mode (Object,Camera)\n[PGDN] Next Frame\n[PGUP] Previous Frame\n"
    "[HOME] First keyframe for camera/object\n[END] Last keyframe for camera/object\n\n"
    "[#] Next camera/object\n[ENTER] Snap current camera/object as keyframe\n"
    "[TAB] Snap shot all cameras/objects as keyframe\n\n"
    "[R] Reset view camera or current camera to 0,0,-3000\n[BACKSPACE] In camera mode, add a new camera.\n\n"
    "[Y] Set the current camera as active\n\n\n"
    "Use Cursors and Q,A O,P I,K . and , to move/rotate\nHold Down SHIFT to get a finer degree of movement\n\n"
    "Holding CTRL down in object mode lets you control the\nview camera\n\nPress any key to return to editor";

namespace {

double d(float value) { return static_cast<double>(value); }

}  // namespace

KfEditKey kfEditPoll() {
  // Without a keyboard device the zeros read as no key and no Shift or Ctrl.
  if (!key_device) return KfEditKey{0, 0, 0};
  key_device->poll(key_device);
  return KfEditKey{key_device->key, key_device->ascii, key_device->shift};
}

void kfEditShow() {
  showFrame();
  // The wait holds each editor frame to the display's rate; a count of 0 would leave the loops
  // unpaced.
  for (int i = 0; i < kfEditPace.frameRetraces; i++) waitRetrace();
}

void kfEditDrawView(KfEditor* editor) {
  Animation* animation = editor->animation;
  Camera* viewing = kfEditViewingCamera(editor);
  // Both causes are reported, on separate lines, and the return keeps a null camera from reaching
  // the pipeline.
  if (animation->objectTrackCount == 0 || !viewing) {
    if (animation->objectTrackCount == 0) textPrintf(1, 100, "NO OBJECTS");
    if (!viewing) textPrintf(1, 107, "NO CAMERA");
    return;
  }
  Pipeline* pipeline = animation->pipeline;
  pipelineSetCamera(pipeline, viewing);
  pipelineReset(pipeline);
  for (int32_t i = animation->objectTrackCount - 1; i >= 0; i--)
    pipelineAddObject(animation->objectTracks[i]->object, pipeline);
  for (int32_t i = 0; i < animation->cameraTrackCount; i++) {
    Camera* camera = animation->cameraTracks[i]->camera;
    // The camera being looked through gets no marker, which would sit right at the eye. In object
    // mode the view belongs to no track, so no camera is skipped for this reason.
    Object* marker = camera == viewing ? nullptr : kfEditMarker(editor, i);
    if (!marker) continue;
    objectSetPosition(marker, truncToInt(camera->position.x), truncToInt(camera->position.y),
                      truncToInt(camera->position.z));
    cameraRebuild(camera);
    // The marker turns by the camera's angles with the sign reversed, cut to whole degrees: (10,
    // -45, 0) becomes (-10, 45, 0).
    objectSetAngles(marker, truncToInt(-camera->angles.x), truncToInt(-camera->angles.y),
                    truncToInt(-camera->angles.z));
    pipelineAddObject(marker, pipeline);
  }
  // Sorting waits until objects and markers are all in, so that both are ordered together.
  pipelineSort(pipeline);
  pipelineDraw(pipeline);
}

void kfEditDrawHeader(const KfEditor* editor) {
  textPrintf(0, 0, "KeyFrame Editor (%s)\nF1:Help  F2:Anims  F3:Objects  F4:Play  F5:Info  ESC:Exit",
             editor->name);
}

void kfEditDrawStatus(const KfEditor* editor) {
  const Track* track = kfEditCurrentTrack(editor);
  const int32_t key = track ? kfEditKeyAt(track, editor->frame) : -1;
  // A key index of 0 or more implies a track, as a null track gives -1, so `track` can be read
  // here.
  if (key >= 0 && (track->keys[key]->flags & KF_ACTIVE_CAMERA)) textPrintf(225, 14, "ACTIVE-CAMERA");
  textPrintf(0, 14, "Frame: %d", editor->frame);
  if (key >= 0) textPrintf(0, 21, "KeyFrame %d", key);
  textPrintf(60, 14, "%s", editor->mode == KfEditMode::object ? "** OBJECT MODE **" : "** CAMERA MODE **");
}

void kfEditDrawObjectInfo(const KfEditor* editor) {
  const Object* object = kfEditCurrentObject(editor);
  const Track* track = editor->animation->objectTracks[editor->objectIndex];
  // Tracks count from 0, so the last index is shown and not the count: the first of three reads
  // "Object 0/2".
  textPrintf(0, 28, "Object %d/%d, \"%s\"\n<%.2f,%.2f,%.2f>\n<%.2f,%.2f,%.2f>", editor->objectIndex,
             editor->animation->objectTrackCount - 1, track->name, d(object->position.x), d(object->position.y),
             d(object->position.z), d(object->angles.x), d(object->angles.y), d(object->angles.z));
  const Camera& view = editor->view;
  textPrintf(0, 49, "View\n<%.2f,%.2f,%.2f>\n<%.2f,%.2f,%.2f>", d(view.position.x), d(view.position.y),
             d(view.position.z), d(view.angles.x), d(view.angles.y), d(view.angles.z));
}

void kfEditDrawCameraInfo(const KfEditor* editor) {
  const Camera* camera = kfEditCurrentCamera(editor);
  textPrintf(0, 28, "Camera %d/%d\n<%.2f,%.2f,%.2f>\n<%.2f,%.2f,%.2f>", editor->cameraIndex,
             editor->animation->cameraTrackCount - 1, d(camera->position.x), d(camera->position.y),
             d(camera->position.z), d(camera->angles.x), d(camera->angles.y), d(camera->angles.z));
}

void kfEditDrawGizmo(const Matrix* matrix, int cx, int cy) {
  static const char* const letters[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; i++) {
    const Vector& r = matrix->row[i];
    // A perspective division for an axis 100 units long, 2000 away, at scale 500. The row (1, 0,
    // 0) ends 100 / 2000 * 500 = 25 pixels right of the centre. For rows of unit length the
    // divisor stays between 1900 and 2100, so it cannot be zero.
    const float s = 1.0f / (100.0f * r.z + 2000.0f);
    const int32_t x = truncToInt(static_cast<float>(cx) + 100.0f * r.x * s * 500.0f);
    const int32_t y = truncToInt(static_cast<float>(cy) + 100.0f * r.y * s * 500.0f);
    drawLine(cx, cy, x, y, KF_EDIT_GIZMO_COLOUR);
    // The letter is left out where it would start outside the screen or within 8 pixels of its
    // right or bottom edge; the axis line is drawn regardless.
    if (x > 0 && x < 312 && y > 0 && y < 192) textPrintf(x, y, "%s", letters[i]);
  }
}

void kfEditDrawMessage(const KfEditor* editor) {
  if (!editor->message[0] || !engineFont) return;
  char line[KF_EDIT_MESSAGE_SIZE];
  // Fits because `line` has the same size as `message`. The copy is needed as the editor is const
  // and the text gets cut below.
  std::strcpy(line, editor->message);
  line[std::strcspn(line, "\n")] = 0;
  // Drops one character at a time from the end until the text fits the frame's width or is empty.
  for (size_t n = std::strlen(line); n > 0 && textWidth(line, engineFont) > FRAME_W; n--) line[n - 1] = 0;
  textPrintf(0, KF_EDIT_MESSAGE_Y, "%s", line);
}

void kfEditPrintLines(int x, int y, const char* text) {
  if (!engineFont) return;
  const int step = fontLineHeight(engineFont) + 1;
  for (const char* line = text;; y += step) {
    const char* end = std::strchr(line, '\n');
    const int length = end ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
    // The precision prints a single line straight from the text without a copy. An empty line
    // prints nothing but still moves y down a step.
    textPrintf(x, y, "%.*s", length, line);
    if (!end) return;
    line = end + 1;
  }
}

void kfEditHelp() {
  for (;;) {
    // Polled before drawing, so the pass that finds a key returns without showing the help again.
    if (kfEditPoll().key) return;
    kfEditPrintLines(0, 0, kfEditHelpText);
    kfEditShow();
  }
}
