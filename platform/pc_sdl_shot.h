// Screenshots from the window: the picture as the show made it, and a 4:3 copy as it looks.
#pragma once
#include <cstdint>
#include <string>

// Where screenshots go: KIV_SCREENSHOTS, or the current folder when it is unset or empty.
std::string pc_shot_dir();

// The first free number from 1 in `dir`: neither shot-NNNN.png nor its 4:3 copy exists yet.
// 0 when all 9999 are taken.
int pc_shot_next_number(const std::string& dir);

// Write `display` through `dac` (6-bit components) as DIR/shot-NNNN.png (320x200) and
// DIR/shot-NNNN-1280x960.png (the 4:3 shape, nearest pixel), with the first free number.
// Returns the two paths in *small / *large; false with *error saying what failed.
bool pc_write_shot(const std::string& dir, const uint8_t* display, const uint8_t* dac, std::string* small,
                   std::string* large, std::string* error);
