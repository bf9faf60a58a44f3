// What kivview shows: a turning mesh, a playing world or a playing animation, chosen by the
// file's extension, with the frame driver's three steps for each.
#pragma once
#include <cstdint>

#include "tools/kivview/kv_options.h"

struct KvScene {
  const char* kind;         // "mesh", "world", "animation"
  const char* extension;    // upper case, without the dot
  // Loads the file and prepares the camera and pipeline; faces get `texture`.
  void (*load)(const KvOptions& options, int32_t texture);
  int (*update)();          // one step; 0 when finished
  void (*draw)();           // renders into drawTarget (the caller shows the frame)
  void (*unload)();
};

// The scene for the name's extension (any case), or null when kivview does not show it.
const KvScene* kvSceneFor(const char* name);
