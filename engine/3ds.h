// The reader of 3D Studio ASCII scene exports (ASC): the first triangle mesh of a file.
#pragma once
#include "engine/object.h"

Object* Load3dsFile(const char* name, const FileOps& files = fib2_file_ops);
