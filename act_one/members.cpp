// The member list: each member's handle, then role, framed in a quarter of the screen.
#include "act_one/members.h"

#include <cstring>

#include "act_one/font8.h"
#include "act_one/pictures.h"
#include "act_one/scenes.h"
#include "act_one/sync.h"
#include "video/bitmap.h"
#include "video/driver.h"
#include "video/palette.h"

// Shows names and roles over three pictures, in step with the song. memberList takes the groups in
// order; memberGroup loads a group's picture, times each entry through memberEntry and then runs
// the follow-up scene, if there is one. pictureA holds the bare picture throughout a group: every
// text is drawn on the back buffer, copied to the screen and wiped by copying pictureA back, so
// nothing may overwrite pictureA until the last entry is done.
[[maybe_unused]] static const char rcsid[] = "$Id: MEMBERS.C 1.4 1996/05/22 01:37:44 zorvath Exp $";

static const Member groupOne[] = {
    {"Pixelmoth", "Artist(Anime)", 0},
    {"Quillbeat", "Musician,Coder", 1},
    {"Tarnwick", "Coder,Musician", 2},
    {"Vexel", "Coder", 3},
};
static const Member groupTwo[] = {
    {"Orbweaver", "Coder", 0},
    {"Sysop Grindle", "BBS :)", 1},
    {"Lumenhalt", "Musician", 2},
    {"Dorrik", "Coder", 3},
};
// The last three entries share slot 3 and take turns in the bottom right quarter; each text starts
// from the bare picture, so none shows through the next.
static const Member groupThree[] = {
    {"Kestrel9", "Coder", 0},
    {"Mallowtone", "Musician", 1},
    {"Inkfen", "Artist", 2},
    {"Zorvath", "Lead Coder", 3},
    {"Brasswyrm", "Musician", 3},
    {"Fennoscan", "Musician", 3},
};

// Each count is kept by hand and must match its array's length, since memberGroup indexes by it.
const MemberGroup memberGroups[MEMBER_GROUPS] = {
    {.picture = "4.pic", .members = groupOne, .count = 4, .then = beerScene},
    {.picture = "42.pic", .members = groupTwo, .count = 4, .then = beer2Scene},
    {.picture = "43.pic", .members = groupThree, .count = 6, .then = nullptr},
};

void memberOutline(uint8_t* frame, int slot) {
  // Bit 0 of the slot picks the column and bit 1 the row: slot 3 gives left 160, top 100, so its
  // bottom line is screen row 199, the last one.
  int left = (slot & 1) * 160, top = (slot >> 1) * 100;
  std::memset(frame + top * FRAME_W + left, 255, 160);
  std::memset(frame + (top + 99) * FRAME_W + left, 255, 160);
  for (int y = top; y < top + 100; y++) {
    frame[y * FRAME_W + left] = 255;
    frame[y * FRAME_W + left + 159] = 255;
  }
}

int memberTextX(int slot) { return (slot & 1) ? 162 : 2; }
int memberTextY(int slot) { return (slot >> 1) ? 150 : 50; }

// The frame and one text onto the screen; the back buffer goes back to the bare picture.
static void showMemberText(int slot, const char* text) {
  memberOutline(backBuffer, slot);
  drawText8(backBuffer, memberTextX(slot), memberTextY(slot), text);
  copyFrame(backBuffer, screenPtr);
  copyFrame(pictureA, backBuffer);
}

// Accepting beat 0 or 1 lets an entry that starts a row late go on at once instead of waiting for
// the next 16 rows. Once the song is over no wait holds, and the remaining entries run straight
// through.
void memberEntry(const Member& member) {
  while (songBeat() > 1 && !songClock->finished()) songPause(10);
  showMemberText(member.slot, member.name);
  waitBeat(6);
  waitBeat(7);
  showMemberText(member.slot, member.role);
  // Holds the role up to beat 15 even for a group's last entry, which has no following entry to
  // wait for beat 0.
  waitBeat(15);
}

void memberGroup(const MemberGroup& group) {
  clearScreens();
  blackPalette(pictureA);
  pictureLoad(group.picture, picturePalette, pictureA);
  copyFrame(pictureA, backBuffer);
  // The screen still holds only index 0 here, so the picture appears in its own colours with the
  // copy below.
  setPalette(picturePalette);
  copyFrame(backBuffer, screenPtr);
  for (int i = 0; i < group.count; i++) memberEntry(group.members[i]);
  if (group.then) group.then();
}

void memberList() {
  for (const MemberGroup& group : memberGroups) memberGroup(group);
}
