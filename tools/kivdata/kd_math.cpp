// Integer trigonometry from a table built with exact integer arithmetic.
#include "tools/kivdata/kd_math.h"

namespace {

// One quarter turn of sines (1025 entries, 0..16384), built by rotating a fixed-point vector
// with integer steps: no library trigonometry, so every machine agrees.
struct Quarter {
  int v[1025];
  Quarter() {
    // Rotation by 2*pi/4096 as 2.30 fixed point: cos = 1073740561, sin = 1647099.
    const int64_t cs = 1073740561, sn = 1647099;
    int64_t x = int64_t(1) << 30, y = 0;  // 2.30 fixed point: products stay below 2^62
    for (int i = 0; i <= 1024; ++i) {
      v[i] = int((y + (int64_t(1) << 15)) >> 16);
      const int64_t nx = (x * cs - y * sn) >> 30;
      const int64_t ny = (x * sn + y * cs) >> 30;
      x = nx;
      y = ny;
    }
    v[1024] = 16384;
  }
};

const Quarter& quarter() {
  static const Quarter q;
  return q;
}

}  // namespace

int kdSin(int angle) {
  angle &= 4095;
  const Quarter& q = quarter();
  if (angle <= 1024) return q.v[angle];
  if (angle <= 2048) return q.v[2048 - angle];
  if (angle <= 3072) return -q.v[angle - 2048];
  return -q.v[4096 - angle];
}

int kdCos(int angle) { return kdSin(angle + 1024); }

int kdAtan2(int y, int x) {
  if (x == 0 && y == 0) return 0;
  // Binary search over the first octant's tangent, then fold by symmetry.
  const int64_t ax = x < 0 ? -int64_t(x) : x, ay = y < 0 ? -int64_t(y) : y;
  const bool swap = ay > ax;
  const int64_t n = swap ? ax : ay, d = swap ? ay : ax;  // n/d in 0..1
  int lo = 0, hi = 512;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    // tan(mid) <= n/d  <=>  sin(mid) * d <= n * cos(mid)
    if (int64_t(kdSin(mid)) * d <= n * kdCos(mid)) lo = mid; else hi = mid - 1;
  }
  int a = swap ? 1024 - lo : lo;
  if (x < 0) a = 2048 - a;
  if (y < 0) a = 4096 - a;
  return a & 4095;
}

uint32_t kdIsqrt(uint64_t v) {
  uint64_t r = 0, bit = uint64_t(1) << 62;
  while (bit > v) bit >>= 2;
  while (bit) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
    bit >>= 2;
  }
  return uint32_t(r);
}
