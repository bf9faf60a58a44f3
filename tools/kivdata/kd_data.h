// Every file the show data generator makes, in the order they are packed.
#pragma once
#include <vector>

#include "tools/kivdata/kd_engine.h"

// Act one's data: the engine set-up's files, the pictures of the running order, "hole.raw".
std::vector<KdFile> kdActOneFiles();
