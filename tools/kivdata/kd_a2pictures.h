// Act two's two full-screen pictures: the title "kiv2.pcx" and the ending "epilogue.pcx".
#pragma once
#include <vector>

#include "tools/kivdata/kd_engine.h"

// Both pictures as 320x200 PCX files, each with its own palette, under their plain names.
std::vector<KdFile> kdActTwoPictures();
