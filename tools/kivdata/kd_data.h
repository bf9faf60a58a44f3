// Every file the show data generator makes, in the order they are packed.
#pragma once
#include <vector>

#include "tools/kivdata/kd_engine.h"

// Act one's data: the engine set-up's files, the pictures of the running order, "hole.raw",
// and the keyframe editor's textures and camera marker.
std::vector<KdFile> kdActOneFiles();
// Act two's start-up data: the engine's list under plain names, "expl.raw", the six texture
// slots, the title and ending pictures and "STARS.BIN", all 8.3 names for "DEMO.FB2".
std::vector<KdFile> kdActTwoFiles();
