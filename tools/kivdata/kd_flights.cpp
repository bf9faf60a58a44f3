// Flights: camera aiming in whole degrees with integer trigonometry, and the ZAN writer.
#include "tools/kivdata/kd_flights.h"

#include <cstring>

#include "tools/kivdata/kd_math.h"

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int b = 0; b < 4; ++b) out.push_back(uint8_t(v >> (8 * b)));
}

void putFloat(std::vector<uint8_t>& out, int value) {
  const float f = float(value);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put32(out, bits);
}

void putKey(std::vector<uint8_t>& out, const KdKey& k) {
  put32(out, uint32_t(k.frame));
  for (int v : {k.x, k.y, k.z, k.ax, k.ay, k.az}) putFloat(out, v);
  put32(out, uint32_t(k.flags));
  put32(out, 0);
}

// 1/4096 of a turn to whole degrees, rounded, in -180..180.
int degrees(int angle) {
  angle &= 4095;
  if (angle > 2048) angle -= 4096;
  return angle >= 0 ? (angle * 360 + 2048) / 4096 : -((-angle * 360 + 2048) / 4096);
}

}  // namespace

KdKey kdCameraKey(int frame, int x, int y, int z, int tx, int ty, int tz, int flags) {
  // The camera's forward axis is (-sin ay, cos ay sin ax, cos ay cos ax) for the engine's
  // order (x first, then y, then z on the rows), so ay comes from the sideways part and ax
  // from the rest; az then turns the view about that axis until its x axis is level again.
  const int64_t dx = tx - x, dy = ty - y, dz = tz - z;
  const int flat = int(kdIsqrt(uint64_t(dy * dy + dz * dz)));
  const int ay = kdAtan2(int(-dx), flat);
  const int ax = kdAtan2(int(dy), int(dz));
  // Level horizon: the x row's height is sin ay sin ax against the y row's cos ax.
  const int az = kdAtan2(int(int64_t(kdSin(ay)) * kdSin(ax) / 16384), kdCos(ax));
  return KdKey{frame, x, y, z, degrees(ax), degrees(ay), degrees(az), flags};
}

int kdAnimationEnd(const KdAnimation& animation) {
  int end = 0;
  for (const auto* list : {&animation.objects, &animation.cameras})
    for (const KdTrack& t : *list)
      for (const KdKey& k : t.keys) end = k.frame > end ? k.frame : end;
  return end;
}

std::vector<uint8_t> kdZanBytes(const KdAnimation& animation) {
  std::vector<uint8_t> out{'Z', 'A', 'N', '1'};
  put32(out, uint32_t(animation.objects.size()));
  put32(out, uint32_t(animation.cameras.size()));
  for (const KdTrack& t : animation.objects) {
    char name[64] = {};
    std::strncpy(name, t.mesh.c_str(), sizeof name - 1);
    out.insert(out.end(), name, name + sizeof name);
    put32(out, uint32_t(t.keys.size()));
    for (const KdKey& k : t.keys) putKey(out, k);
  }
  for (const KdTrack& t : animation.cameras) {
    put32(out, uint32_t(t.keys.size()));
    for (const KdKey& k : t.keys) putKey(out, k);
  }
  return out;
}
