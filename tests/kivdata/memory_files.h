// An act's generated files served to the engine's readers straight from memory, so that a data
// test reads each file with the reader the act uses, without an archive on disk.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "files/filelib.h"
#include "tools/kivdata/kd_data.h"
#include "tools/kivdata/kd_engine.h"

template <std::vector<KdFile> (*MakeFiles)()>
struct MemoryFiles {
  using Bytes = std::vector<uint8_t>;

  static std::map<std::string, Bytes>& all() {
    static std::map<std::string, Bytes> files = [] {
      std::map<std::string, Bytes> m;
      for (KdFile& f : MakeFiles()) m[f.name] = std::move(f.bytes);
      return m;
    }();
    return files;
  }

  struct Open {
    const Bytes* data;
    size_t at;
  };
  static std::vector<Open>& handles() {
    static std::vector<Open> h;
    return h;
  }

  // A name the generator does not make ends the test process with a failing status, as the
  // file library would end the act.
  static int open(const char* name) {
    auto it = all().find(name);
    if (it == all().end()) {
      std::fprintf(stderr, "no generated file \"%s\"\n", name);
      std::_Exit(98);
    }
    handles().push_back({&it->second, 0});
    return int(handles().size());
  }
  static int read(int handle, void* destination, int count) {
    Open& h = handles()[size_t(handle - 1)];
    const size_t n = std::min(size_t(count < 0 ? 0 : count), h.data->size() - h.at);
    std::memcpy(destination, h.data->data() + h.at, n);
    h.at += n;
    return int(n);
  }
  static int seek(int handle, int32_t offset, int origin) {
    Open& h = handles()[size_t(handle - 1)];
    const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(h.at) : int64_t(h.data->size());
    h.at = size_t(std::clamp<int64_t>(base + offset, 0, int64_t(h.data->size())));
    return 0;
  }
  static int length(int handle) { return int(handles()[size_t(handle - 1)].data->size()); }
  static int close(int) { return 1; }

  static inline const FileOps ops = {.open = open, .read = read, .seek = seek, .filelength = length, .close = close};

  static const Bytes& file(const std::string& name) { return all().at(name); }
};

using a1files = MemoryFiles<kdActOneFiles>;
using a2files = MemoryFiles<kdActTwoFiles>;
