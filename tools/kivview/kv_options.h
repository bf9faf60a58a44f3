// kivview's command line: what to show and how, parsed before the platform starts.
#pragma once
#include <cstdint>
#include <string>

struct KvOptions {
  std::string file;              // the mesh (ZOB, BIN, ASC), world (WLD) or animation (ZAN)
  std::string build = "kiv1";    // "kiv1" or "kiv2": the renderer's rules and shading numbers
  int32_t shading = -1;          // -1: as the file says (ASC files: gouraud)
  std::string texture;           // a raw 65536-byte texture; empty: the built-in one
  std::string palette = "gray";  // "gray", "ramps" or a 768-byte palette file
  std::string lightMap;          // a raw 65536-byte light map; empty: the built-in one
  int32_t distance = 0;          // camera distance to a mesh; 0: fitted to its size
  int32_t rate = 30;             // updates a second
  int32_t turn = 2;              // degrees a mesh turns per update
  double seconds = -1.0;         // stop after this much time; below 0: window until Esc,
                                 // headless 10 seconds
  bool loop = false;             // replay worlds and animations until the time is up
  std::string fib;               // an archive to read from (instead of ROOT.FIB)
  std::string dataDir;           // where plain files are; default the file's own directory
  bool headless = false;         // KIV_VIDEO=headless
  std::string record;            // KIV_RECORD=DIR (headless frames.log, PNG, video pipe)
  bool debugLog = false;         // write the loaders' progress to debug.log
  bool help = false;
  bool version = false;
};

// Fills `options` from argv; false with a message in *error for a bad or unknown option.
bool kvParseOptions(int argc, char** argv, KvOptions* options, std::string* error);
// The --help text.
const char* kvHelpText();
