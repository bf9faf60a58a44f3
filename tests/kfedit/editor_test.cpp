// The editor in-process: names, the moving keys, the main screen's keys frame by frame, the
// markers, the selectors' layout and the guard around loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/pipeline.h"
#include "input/key.h"
#include "kfedit/keys.h"
#include "kfedit/names.h"
#include "kfedit/screen.h"
#include "kfedit/select.h"
#include "tests/kfedit/editor_fixture.h"

namespace {

// Only a dot in the last path component starts an extension, so "dir.d/name" keeps its directory
// whole, and "a.b.c" loses just its last part. A path with nothing before the extension is
// refused.
TEST(EditorNames, AreUpperCasedAndGivenTheirExtension) {
  struct Case {
    const char* name;
    const char* extension;
    const char* result;  // null: refused
  } cases[] = {
      {"test", ".ZAN", "TEST.ZAN"},
      {"Test.zob", ".ZAN", "TEST.ZAN"},
      {"scene.WLD", ".ZAN", "SCENE.ZAN"},
      {"a.b.c", ".ZOB", "A.B.ZOB"},
      {"dir.d/name", ".ZAN", "DIR.D/NAME.ZAN"},
      {"c:\\anims\\fly.zan", ".ZAN", "C:\\ANIMS\\FLY.ZAN"},
      {"noext", "ZOB", "NOEXT.ZOB"},
      // Twelve typed characters and the extension: 16 characters, more than 13 bytes hold.
      {"abcdefghijkl", ".ZAN", "ABCDEFGHIJKL.ZAN"},
      {"", ".ZAN", nullptr},
      {".zan", ".ZAN", nullptr},
      {"dir/", ".ZAN", nullptr},
  };
  for (const Case& c : cases) {
    // The junk makes sure that a refused name leaves an empty string behind, not the buffer's old
    // contents.
    char out[KF_EDIT_NAME_SIZE] = "junk";
    EXPECT_EQ(kfEditGiveExtension(out, sizeof out, c.name, c.extension), c.result != nullptr) << c.name;
    EXPECT_STREQ(out, c.result ? c.result : "") << c.name;
  }
  // "ABCD.ZAN" is 8 characters and needs a ninth byte for the terminator; "ABC.ZAN" with its
  // terminator fills the 8 bytes exactly. A name that doesn't fit is refused whole, never cut
  // short.
  char small[8] = "junk";
  EXPECT_FALSE(kfEditGiveExtension(small, sizeof small, "abcd", ".ZAN")) << "8 bytes hold 7 characters";
  EXPECT_STREQ(small, "");
  EXPECT_TRUE(kfEditGiveExtension(small, sizeof small, "abc", ".ZAN"));
  EXPECT_STREQ(small, "ABC.ZAN");
}

// A move steps by 40 and a turn by 5; either Shift lowers these to 5 and 1. Ctrl sends the same
// step to the view offsets, and Alt changes nothing.
TEST(EditorInput, EachKeySetsOneComponentByItsStep) {
  struct Case {
    int key;
    int shift;
    bool view;   // the view offsets (Ctrl), else the object offsets
    bool turn;
    Vector expected;
  } cases[] = {
      {KF_SC_Q, 0, false, false, {0, 0, 40}},        {SC_A, 0, false, false, {0, 0, -40}},
      {KF_SC_P, 0, false, false, {40, 0, 0}},        {KF_SC_O, 0, false, false, {-40, 0, 0}},
      {KF_SC_K, 0, false, false, {0, 40, 0}},        {KF_SC_I, 0, false, false, {0, -40, 0}},
      {SC_UP, 0, false, true, {5, 0, 0}},            {SC_DOWN, 0, false, true, {-5, 0, 0}},
      {SC_LEFT, 0, false, true, {0, 5, 0}},          {SC_RIGHT, 0, false, true, {0, -5, 0}},
      {KF_SC_COMMA, 0, false, true, {0, 0, 5}},      {KF_SC_STOP, 0, false, true, {0, 0, -5}},
      {KF_SC_Q, KEY_LSHIFT, false, false, {0, 0, 5}}, {KF_SC_Q, KEY_RSHIFT, false, false, {0, 0, 5}},
      {SC_LEFT, KEY_LSHIFT, false, true, {0, 1, 0}}, {KF_SC_Q, KEY_CTRL, true, false, {0, 0, 40}},
      {KF_SC_STOP, KEY_CTRL | KEY_RSHIFT, true, true, {0, 0, -1}},
      {KF_SC_Q, KEY_ALT, false, false, {0, 0, 40}},
  };
  auto same = [](const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  const Vector zero{0, 0, 0};
  for (const Case& c : cases) {
    const KfEditOffsets o = kfEditInput(c.key, c.shift);
    // The order here has to match the sum below: view adds 2 and turn adds 1. Ctrl and right Shift
    // with KF_SC_STOP give 2 + 1 = 3, so viewTurn must hold the -1.
    const Vector* chosen[4] = {&o.objectMove, &o.objectTurn, &o.viewMove, &o.viewTurn};
    const int pick = (c.view ? 2 : 0) + (c.turn ? 1 : 0);
    // The three offsets not picked must be zero, otherwise one key would move two things at once.
    for (int i = 0; i < 4; i++)
      EXPECT_TRUE(same(*chosen[i], i == pick ? c.expected : zero)) << "key " << c.key << " shift " << c.shift
                                                                  << " offset " << i;
  }
  // Space moves nothing, so all four offsets stay zero even with modifiers held.
  const KfEditOffsets none = kfEditInput(SC_SPACE, KEY_LSHIFT | KEY_CTRL);
  EXPECT_TRUE(same(none.objectMove, zero) && same(none.viewMove, zero) && same(none.objectTurn, zero) &&
              same(none.viewTurn, zero));
}

using EditorFrames = EditorFixture;

// A key at a frame that has one replaces it; between two keys a key is inserted in order.
TEST_F(EditorFrames, SnapsReplaceAtTheirFrameAndInsertBetweenKeys) {
  addCube();
  Object* cube = objectTrack(0)->object;
  kfEditSnapObject(editor.animation, 0, 0);
  // The cube is moved between two snaps at frame 0: the key count must stay 1 and the key must
  // hold the later z, 2040.
  objectSetPosition(cube, 0, 0, 2040);
  kfEditSnapObject(editor.animation, 0, 0);
  ASSERT_EQ(objectTrack(0)->keyCount, 1);
  EXPECT_EQ(objectTrack(0)->keys[0]->position.z, 2040.0f);
  // Frame 10 is keyed before frame 4, so the third snap has to insert between existing keys;
  // appending would leave the order 0, 10, 4.
  kfEditSnapObject(editor.animation, 10, 0);
  objectSetPosition(cube, 5, 0, 0);
  kfEditSnapObject(editor.animation, 4, 0);
  ASSERT_EQ(objectTrack(0)->keyCount, 3);
  const int32_t frames[] = {0, 4, 10};
  for (int i = 0; i < 3; i++) EXPECT_EQ(objectTrack(0)->keys[i]->frame, frames[i]);
  EXPECT_EQ(objectTrack(0)->keys[1]->position.x, 5.0f);
  EXPECT_EQ(objectTrack(0)->keys[1]->flags, 0);
  kfEditSnapObject(editor.animation, 3, 7);  // no such track: nothing
  kfEditSnapCamera(editor.animation, 3, 0);
  EXPECT_EQ(objectTrack(0)->keyCount, 3);
}

TEST_F(EditorFrames, PageUpAtFrameZeroStaysThere) {
  frame(SC_PGUP);
  EXPECT_EQ(editor.frame, 0);
  // Two steps forward and one back give frame 1; of the two Page Ups that follow, the first
  // reaches 0 and the second must not go below it.
  frame(SC_PGDN);
  frame(SC_PGDN);
  frame(SC_PGUP);
  EXPECT_EQ(editor.frame, 1);
  frame(SC_PGUP);
  frame(SC_PGUP);
  EXPECT_EQ(editor.frame, 0);
}

TEST_F(EditorFrames, NextTrackCyclesOverThreeObjects) {
  for (int i = 0; i < 3; i++) addCube();
  // A frame without a key lets the editor pick its current object before the index is read.
  frame();
  EXPECT_EQ(editor.objectIndex, 0) << "the first object becomes current";
  // From index 0 with three tracks the key gives 1 and 2, wraps to 0, then goes on to 1.
  for (int expected : {1, 2, 0, 1}) {
    frame(KF_SC_KEYPAD_PLUS);
    EXPECT_EQ(editor.objectIndex, expected);
  }
  frame(SC_SPACE);
  frame(KF_SC_KEYPAD_PLUS);  // camera mode without cameras: nothing to cycle
  EXPECT_EQ(editor.cameraIndex, -1);
}

TEST_F(EditorFrames, ShiftMovesByFiveAndCtrlMovesTheViewInstead) {
  addCube();
  frame();
  const Object* cube = objectTrack(0)->object;
  // The steps add up on the object itself: 2040 after a plain Q, then 5 more with Shift. The Ctrl
  // press further down must leave that 2045 alone.
  frame(KF_SC_Q);
  EXPECT_EQ(cube->position.z, 2040.0f);
  frame(KF_SC_Q, KEY_LSHIFT);
  EXPECT_EQ(cube->position.z, 2045.0f);
  frame(SC_LEFT, KEY_RSHIFT);
  EXPECT_EQ(cube->angles.y, 1.0f);
  frame(SC_A, KEY_CTRL);
  EXPECT_EQ(cube->position.z, 2045.0f) << "Ctrl moves the view camera, not the object";
  EXPECT_EQ(editor.view.position.z, -3040.0f);
  frame(KF_SC_R);
  EXPECT_EQ(editor.view.position.z, -3000.0f) << "R puts the view camera back";
}

// The info block only shows the placements: with it off (F5) the keys still move the object.
TEST_F(EditorFrames, MovesApplyWithTheInfoBlockHidden) {
  addCube();
  frame(KF_SC_F5);
  EXPECT_FALSE(editor.info);
  frame(KF_SC_P);
  EXPECT_EQ(objectTrack(0)->object->position.x, 40.0f);
  // The patch pairs the text as it should look with what the frame shows there, so a difference
  // means that the text is absent.
  const Patch p = textPatch(0, 14, "Frame: 0");
  EXPECT_NE(p.expected, p.actual) << "the frame line is hidden";
}

TEST_F(EditorFrames, YTogglesTheActiveCameraBitOfTheKeyAtThisFrame) {
  // Space switches to camera mode and Backspace adds a camera there, which is current by the time
  // its index is checked.
  frame(SC_SPACE);
  frame(SC_BACKSPACE);
  frame();
  ASSERT_EQ(editor.cameraIndex, 0);
  frame(KF_SC_Y);  // no key at this frame: nothing
  EXPECT_EQ(cameraTrack(0)->keyCount, 0);
  frame(SC_ENTER);
  // Three presses set, clear and set the bit again. The key count stays 1 because Y changes the
  // key already at this frame and adds none. The label must follow in the same frame as the press.
  for (int32_t expected : {KF_ACTIVE_CAMERA, 0, KF_ACTIVE_CAMERA}) {
    frame(KF_SC_Y);
    ASSERT_EQ(cameraTrack(0)->keyCount, 1);
    EXPECT_EQ(cameraTrack(0)->keys[0]->flags, expected);
    const Patch p = textPatch(225, 14, "ACTIVE-CAMERA");
    EXPECT_EQ(p.expected == p.actual, expected != 0);
  }
}

TEST_F(EditorFrames, HomeEndTabAndDelete) {
  addCube();
  addCube();
  frame(SC_SPACE);
  frame(SC_BACKSPACE);
  frame(SC_SPACE);
  // Tab is pressed in object mode at frame 0 and must still key both objects and the camera.
  frame(SC_TAB);
  for (int i = 0; i < 2; i++) EXPECT_EQ(objectTrack(i)->keyCount, 1);
  EXPECT_EQ(cameraTrack(0)->keyCount, 1) << "Tab snaps the cameras too";
  for (int i = 0; i < 7; i++) frame(SC_PGDN);
  // Enter keys only the current track, so track 0 now has keys at 0 and 7 while track 1 has one.
  // Home and End go to those two frames, and the counts later tell which track was deleted.
  frame(SC_ENTER);
  frame(SC_HOME);
  EXPECT_EQ(editor.frame, 0);
  frame(SC_END);
  EXPECT_EQ(editor.frame, 7);
  frame(SC_DEL);
  EXPECT_EQ(editor.animation->objectTrackCount, 1);
  frame();
  EXPECT_EQ(editor.objectIndex, 0) << "the remaining track becomes current";
  EXPECT_EQ(objectTrack(0)->keyCount, 1) << "the track with two keys was the one deleted";
  EXPECT_TRUE(editor.changed);
}

TEST_F(EditorFrames, NoObjectsAndNoCameraAreWrittenWhereTheyBelong) {
  frame();
  Patch p = textPatch(1, 100, "NO OBJECTS");
  EXPECT_EQ(p.expected, p.actual);
  // Two blank patches would also compare equal; finding ink proves that the text was really drawn.
  EXPECT_NE(std::count(p.actual.begin(), p.actual.end(), KD_INK), 0);
  p = textPatch(1, 107, "NO CAMERA");
  EXPECT_NE(p.expected, p.actual) << "object mode views through the view camera";
  frame(SC_SPACE);
  p = textPatch(1, 107, "NO CAMERA");
  EXPECT_EQ(p.expected, p.actual);
  p = textPatch(60, 14, "** CAMERA MODE **");
  EXPECT_EQ(p.expected, p.actual);
  addCube();
  frame();
  p = textPatch(1, 100, "NO OBJECTS");
  EXPECT_NE(p.expected, p.actual);
}

// Every camera but the viewing one gets a marker of its own, placed at that camera.
TEST_F(EditorFrames, EachCameraHasItsOwnMarkerAtItsPlace) {
  addCube();
  frame(SC_SPACE);
  for (int i = 0; i < 3; i++) frame(SC_BACKSPACE);
  // Camera 0 stays at x 0 while the others go to -500 and 500, so a marker placed at the wrong
  // camera shows up in its x.
  cameraSetPosition(cameraTrack(1)->camera, -500, 0, -3000);
  cameraSetPosition(cameraTrack(2)->camera, 500, 0, -3000);
  // Back in object mode the view camera does the viewing, so none of the three cameras is left out
  // and all their markers are placed.
  frame(SC_SPACE);
  ASSERT_EQ(editor.markerCount, 3);
  const int32_t xs[] = {0, -500, 500};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(editor.markers[i]->position.x, static_cast<float>(xs[i]));
    EXPECT_EQ(editor.markers[i]->position.z, -3000.0f);
    // The vertex lists are compared by pointer, pair by pair: no two markers may share one.
    for (int j = 0; j < i; j++) EXPECT_NE(editor.markers[i]->VertexList, editor.markers[j]->VertexList);
  }
  frame(SC_SPACE);  // viewed from camera 0: only the other two are drawn
  EXPECT_EQ(editor.markers[0]->position.x, 0.0f);
  // Camera 0 is moved while it is the viewing camera, so its marker must keep the old z of -3000.
  cameraSetPosition(cameraTrack(0)->camera, 0, 0, 900);
  frame();
  EXPECT_EQ(editor.markers[0]->position.z, -3000.0f) << "the viewing camera's marker is not placed";
}

// The gizmo of an unturned matrix: X 25 pixels to the right, Y 25 down, Z seen end on, its
// letter over the centre.
TEST_F(EditorFrames, GizmoDrawsTheAxesFromItsCentre) {
  Matrix identity;
  matrixIdentity(&identity);
  kfEditDrawGizmo(&identity, KF_EDIT_GIZMO_X, KF_EDIT_GIZMO_Y);
  // The check starts 7 pixels from the centre, clear of the start of the Z letter drawn there, and
  // stops just before the X letter at 305. The Y axis is checked the same way downwards.
  for (int x = 287; x < 305; x++) EXPECT_EQ(block[160 * FRAME_W + x], KF_EDIT_GIZMO_COLOUR) << x;
  for (int y = 167; y < 185; y++) EXPECT_EQ(block[y * FRAME_W + 280], KF_EDIT_GIZMO_COLOUR) << y;
  // The axes start under this letter, so the patch is only asked for ink, not for an exact match.
  EXPECT_TRUE(textPatch(280, 160, "Z").inked());
  const Patch x = textPatch(305, 160, "X");
  EXPECT_EQ(x.expected, x.actual);
  const Patch y = textPatch(280, 185, "Y");
  EXPECT_EQ(y.expected, y.actual);
}

// Rows are 7 pixels apart, columns 80, and the last row is at 182: 24 rows fit from 21, 23 from
// 28. Index 39 from 21 is column 1, row 15, so y is 21 + 15 * 7 = 126. Index 72 would start a
// fourth column, which isn't drawn.
TEST(EditorLists, NamesRunDownColumnsOf24Or23Rows) {
  struct Case {
    int index, top, x, y;
    bool drawn;
  } cases[] = {
      {0, 21, 0, 21, true},   {1, 21, 0, 28, true},    {23, 21, 0, 182, true}, {24, 21, 80, 21, true},
      {39, 21, 80, 126, true}, {48, 21, 160, 21, true}, {72, 21, 240, 21, false},
      {0, 28, 0, 28, true},   {22, 28, 0, 182, true},  {23, 28, 80, 28, true},  {39, 28, 80, 140, true},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that both coordinates are written even when the name is not drawn.
    int x = -1, y = -1;
    EXPECT_EQ(kfEditListPlace(c.index, c.top, &x, &y), c.drawn) << c.index << " from " << c.top;
    EXPECT_EQ(x, c.x) << c.index << " from " << c.top;
    EXPECT_EQ(y, c.y) << c.index << " from " << c.top;
  }
}

TEST(EditorHelp, HasItsTwentyFiveLinesOfAtMost53Characters) {
  const std::string text = kfEditHelpText;
  // The last line has no newline after it, so 25 lines have 24 newlines. The loop below measures
  // only lines ended by one, and the last is measured separately.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);
  size_t longest = 0, start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    longest = std::max(longest, end - start);
  EXPECT_EQ(std::max(longest, text.size() - start), 53u);
  // The closing sentence is 33 characters long, so finding it at this offset means that nothing
  // follows it.
  EXPECT_EQ(text.rfind("Press any key to return to editor"), text.size() - 33);
}

// A fatal report inside a guarded action comes back as a message; what the action allocated is
// given back, and the trap outside is the test's again.
TEST_F(EditorFrames, GuardTurnsAFatalReportIntoAMessageAndGivesMemoryBack) {
  const int before = mem_live_blocks();
  char message[64] = "";
  const bool ran = kfEditGuard(
      [](const FileOps&) {
        // This object is deliberately never freed here; the guard has to release it when the
        // action fails.
        Object* lost = allocObject(10, 10, 30);
        (void)lost;
        // A block the action has already freed must not be released a second time by the guard.
        void* block = memAlloc(100, "test", "editor_test", __LINE__);
        memFree(block, "test", "editor_test", __LINE__);
        sys_error("loader gave up", "test", "editor_test", __LINE__);
      },
      message, sizeof message);
  EXPECT_FALSE(ran);
  EXPECT_STREQ(message, "loader gave up");
  EXPECT_EQ(mem_live_blocks(), before);
  Object* kept = nullptr;
  EXPECT_TRUE(kfEditGuard([&](const FileOps&) { kept = allocObject(3, 1, 3); }, message, sizeof message));
  // The buffer still held the first run's report, so an empty string shows that a successful run
  // clears it.
  EXPECT_STREQ(message, "");
  EXPECT_GT(mem_live_blocks(), before) << "a guarded action that ran through keeps what it made";
  // After a successful run the object belongs to the caller, who has to free it.
  freeObject(kept);
  EXPECT_THROW(sys_error("outside", "test", "editor_test", __LINE__), std::runtime_error);
}

}  // namespace
