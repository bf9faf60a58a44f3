// Test fixture of the engine: memory manager, degree tables and a scratch directory that the file
// library lists, plus a little-endian byte builder for mesh, world and animation files.
#pragma once
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/vector.h"
#include "files/filelib.h"
#include "kernel/settings.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "tests/kernel/exit_capture.h"

// A fatal report whose printed text contains `text`.
#define EXPECT_FATAL(statement, text)                                              \
  do {                                                                             \
    EXPECT_EXIT_CAPTURED(statement, 0);                                            \
    EXPECT_THAT(exit_capture_read(), ::testing::HasSubstr(text));                  \
  } while (0)

struct Bytes {
  std::string data;
  Bytes& i32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; k++) data.push_back(static_cast<char>(u >> (8 * k)));
    return *this;
  }
  Bytes& f32(float v) {
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    return i32(bits);
  }
  Bytes& text(const std::string& s) {
    data += s;
    return *this;
  }
  Bytes& name(const std::string& s, size_t size) {
    std::string padded = s;
    padded.resize(size, '\0');
    data += padded;
    return *this;
  }
};

struct EngineTest : ::testing::Test {
  std::string dir, previous;
  void SetUp() override {
    testing::internal::CaptureStdout();
    init_mem();
    initTrigTables();
    char buf[4096];
    previous = getcwd(buf, sizeof buf) ? buf : ".";
    std::string tmpl = testing::TempDir() + "kiv_engine_XXXXXX";
    std::vector<char> t(tmpl.begin(), tmpl.end());
    t.push_back(0);
    dir = mkdtemp(t.data());
    EXPECT_EQ(chdir(dir.c_str()), 0);
    std::strcpy(data_path, "./");
    debug_log_on = 1;
    init_filelib();
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    testing::internal::CaptureStdout();
    reset_filelib();
    reset_mem();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(chdir(previous.c_str()), 0);
  }
  // Writes a file into the scratch directory and lists it with the file library.
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
    file_register(name.c_str());
  }
  static std::string slurp(const std::string& name) {
    debug_flush();
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};
