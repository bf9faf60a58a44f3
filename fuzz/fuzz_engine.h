// Shared by the engine's fuzz targets: the input served as a file, run in-process with the error trap.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/vector.h"
#include "files/filelib.h"
#include "fuzz/fuzz_support.h"
#include "kernel/sysmem.h"

namespace fuzz_engine {

// The fuzz input is the file "INPUT"; every other name (the meshes that worlds and animations
// name) is a small valid ZOB triangle.
inline std::string input, mesh;
struct Open {
  const std::string* bytes;
  size_t position;
};
inline Open handles[8];

inline std::string triangleZob() {
  std::string b = "ZOB1TRI-MESH";
  auto i32 = [&](int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
  auto f32 = [&](float v) { b.append(reinterpret_cast<const char*>(&v), 4); };
  i32(1), i32(3);
  const float p[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  for (const auto& v : p) f32(v[0]), f32(v[1]), f32(v[2]), i32(0), i32(0);
  i32(3), i32(0), i32(1), i32(2), i32(2), i32(0);
  return b;
}

inline int open(const char* name) {
  for (int h = 0; h < 8; h++) {
    if (!handles[h].bytes) {
      handles[h] = Open{std::strcmp(name, "INPUT") == 0 ? &input : &mesh, 0};
      return h;
    }
  }
  std::abort();  // a loader that leaks handles
}
inline int read(int h, void* dst, int count) {
  Open& f = handles[h];
  size_t n = std::min(static_cast<size_t>(count < 0 ? 0 : count), f.bytes->size() - f.position);
  std::memcpy(dst, f.bytes->data() + f.position, n);
  f.position += n;
  return static_cast<int>(n);
}
inline int seek(int h, int32_t offset, int) {
  handles[h].position = std::min(static_cast<size_t>(offset < 0 ? 0 : offset), handles[h].bytes->size());
  return static_cast<int>(handles[h].position);
}
inline int filelength(int h) { return static_cast<int>(handles[h].bytes->size()); }
inline int close(int h) {
  handles[h] = Open{};
  return 1;
}
inline const FileOps ops{.open = open, .read = read, .seek = seek, .filelength = filelength, .close = close};

// Runs one input in-process. A report through sys_error is an expected outcome: the trap
// unwinds back here and the memory manager gives back what the loader held. A loader that
// returns normally must have closed its files and freed every block.
// Most inputs get the file's magic, so that the fuzzer spends its time past it.
template <typename Load>
int run(const uint8_t* data, size_t size, Load load, const char* magic = "") {
  static const bool ready = [] {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();  // the reports are expected
    fuzz_install_error_trap();
    initTrigTables();
    mesh = triangleZob();
    return true;
  }();
  (void)ready;
  input.assign(reinterpret_cast<const char*>(data), size);
  const size_t n = std::strlen(magic);
  if (size >= n && size % 7 != 0) input.replace(0, n, magic);
  init_mem();
  const int blocks = mem_live_blocks();  // reset_mem leaves the count as it was
  bool reported = false;
  try {
    load(ops);
  } catch (const FaultExit&) {
    reported = true;
  }
  if (!reported) {
    for (const Open& h : handles)
      if (h.bytes) std::abort();  // a loader that leaks a file handle
    if (mem_live_blocks() != blocks) std::abort();  // a loader that leaks memory
  }
  for (Open& h : handles) h = Open{};
  reset_mem();
  return 0;
}

}  // namespace fuzz_engine
