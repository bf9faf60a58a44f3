// Keyframed flights for the data generator: tracks of keys, camera keys aimed at a point, ZAN bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Whole numbers only, so the file is the same on every machine; playback truncates anyway.
struct KdKey {
  int frame;
  int x, y, z;
  int ax, ay, az;  // degrees, in the order the engine builds its rotations
  int flags = 0;   // 1 on a camera key: this camera is shown from this frame on
};

struct KdTrack {
  std::string mesh;  // mesh file name for object tracks, empty for cameras
  std::vector<KdKey> keys;
};

struct KdAnimation {
  std::vector<KdTrack> objects;
  std::vector<KdTrack> cameras;
};

inline constexpr int KD_CUT = 1;  // the active-camera flag

// A camera key at (x, y, z) looking at (tx, ty, tz) with the horizon level. The camera must
// look within 90 degrees of +z, where the engine's angle order has no turning point.
KdKey kdCameraKey(int frame, int x, int y, int z, int tx, int ty, int tz, int flags = 0);
// The frame of the last key of all tracks: where playback ends.
int kdAnimationEnd(const KdAnimation& animation);
// The "ZAN1" file.
std::vector<uint8_t> kdZanBytes(const KdAnimation& animation);
