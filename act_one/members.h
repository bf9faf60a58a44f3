// The member list: fourteen handles and roles in three groups, each over a picture, on the beat.
#pragma once
#include <cstdint>

struct Member {
  const char* name;  // at most 17 characters of the 8x8 font
  const char* role;
  int slot;          // screen quarter: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
};

struct MemberGroup {
  const char* picture;
  const Member* members;
  int count;
  void (*then)();  // the scene that follows the group, or null
};

inline constexpr int MEMBER_GROUPS = 3;
extern const MemberGroup memberGroups[MEMBER_GROUPS];

// The frame in colour 255 around the slot's quarter of `frame`.
void memberOutline(uint8_t* frame, int slot);
// Top-left corner of the slot's text.
int memberTextX(int slot);
int memberTextY(int slot);

// One entry in the current quarter, timed on the beat (row modulo 16): the name from beat 0 or 1,
// the role from beat 7, over at beat 15. Draws into the back buffer, restores it from pictureA.
void memberEntry(const Member& member);
// One group: its picture, its entries, then its scene.
void memberGroup(const MemberGroup& group);
// All three groups.
void memberList();
