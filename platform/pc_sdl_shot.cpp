// Screenshots from the window: shot-NNNN.png at 320x200 and its 1280x960 copy.
#include "platform/pc_sdl_shot.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/pc_display.h"
#include "platform/pc_record.h"

namespace {

constexpr int LARGE_W = 1280;
constexpr int LARGE_H = 960;
constexpr int MAX_SHOTS = 9999;

std::string shot_path(const std::string& dir, int number, const char* suffix) {
  char name[40];
  std::snprintf(name, sizeof name, "shot-%04d%s.png", number, suffix);
  return dir + "/" + name;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The 4:3 copy: each display pixel 4 columns wide and 4.8 rows tall, sampled at row centres.
std::vector<uint8_t> four_three(const uint8_t* rgb) {
  std::vector<uint8_t> large(size_t(LARGE_W) * LARGE_H * 3);
  for (int y = 0; y < LARGE_H; y++) {
    const uint8_t* src = rgb + size_t((2 * y + 1) * PC_SCREEN_H / (2 * LARGE_H)) * PC_SCREEN_W * 3;
    uint8_t* out = large.data() + size_t(y) * LARGE_W * 3;
    for (int x = 0; x < LARGE_W; x++) std::memcpy(out + x * 3, src + (x / 4) * 3, 3);
  }
  return large;
}

}  // namespace

std::string pc_shot_dir() {
  const char* dir = std::getenv("KIV_SCREENSHOTS");
  return dir && *dir ? dir : ".";
}

int pc_shot_next_number(const std::string& dir) {
  for (int n = 1; n <= MAX_SHOTS; n++)
    if (!exists(shot_path(dir, n, "")) && !exists(shot_path(dir, n, "-1280x960"))) return n;
  return 0;
}

bool pc_write_shot(const std::string& dir, const uint8_t* display, const uint8_t* dac, std::string* small,
                   std::string* large, std::string* error) {
  const int number = pc_shot_next_number(dir);
  if (number == 0) {
    *error = dir + ": every name from shot-0001 to shot-9999 is taken";
    return false;
  }
  *small = shot_path(dir, number, "");
  *large = shot_path(dir, number, "-1280x960");
  std::vector<uint8_t> rgb(size_t(PC_SCREEN_BYTES) * 3);
  pc_frame_rgb(display, dac, rgb.data());
  if (!pc_write_png(*small, rgb.data())) {
    *error = *small + ": " + std::strerror(errno);
    return false;
  }
  if (!pc_write_png(*large, four_three(rgb.data()).data(), LARGE_W, LARGE_H)) {
    *error = *large + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
