// Test fixture of the act's 3D scenes: the generated act-one data packed into an archive in a
// scratch directory, the memory manager, degree tables and file library started on it.
#pragma once
#include <gtest/gtest.h>

#include "tests/scratch.h"
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/vector.h"
#include "files/archive.h"
#include "files/filelib.h"
#include "kernel/settings.h"
#include "kernel/sysmem.h"
#include "tools/kivdata/kd_data.h"
#include "video/driver.h"

struct SceneData : testing::Test {
  static std::map<std::string, std::vector<uint8_t>>& files() {
    static std::map<std::string, std::vector<uint8_t>> m;
    return m;
  }
  static std::string& dir() {
    static std::string d;
    return d;
  }
  static void SetUpTestSuite() {
    if (!dir().empty()) return;
    std::vector<ArchiveMember> members;
    for (KdFile& f : kdActOneFiles()) {
      members.push_back({f.name, f.bytes});
      files()[f.name] = std::move(f.bytes);
    }
    dir() = (std::filesystem::path(testing::TempDir()) / ("kiv_scenes3d_" + std::to_string(kiv_test_pid))).string();
    std::filesystem::create_directories(dir());
    std::string error;
    ASSERT_TRUE(archive_write_fib2(dir() + "/ROOT.FIB", members, "LZW1", &error)) << error;
  }
  static constexpr uint8_t GUARD = 0xA5;
  static uint8_t* frame() {
    static uint8_t block[BACK_BLOCK_BYTES + FRAME_BYTES];
    return block;
  }
  // The guard band behind the draw buffer is untouched.
  static bool guardIntact() {
    for (int i = BACK_BLOCK_BYTES; i < BACK_BLOCK_BYTES + FRAME_BYTES; i++)
      if (frame()[i] != GUARD) return false;
    return true;
  }
  std::string previous;
  void SetUp() override {
    char buf[4096];
    previous = getcwd(buf, sizeof buf) ? buf : ".";
    ASSERT_EQ(chdir(dir().c_str()), 0) << dir();
    testing::internal::CaptureStdout();
    init_mem();
    startEngineTables();  // trig tables and the rasterisers' divTable
    // The draw buffer as video set-up makes it (400 rows: the fillers may write rows up to 319)
    // and a guard band behind it: a draw that strays past the buffer shows there.
    std::memset(frame(), 0, BACK_BLOCK_BYTES);
    std::memset(frame() + BACK_BLOCK_BYTES, GUARD, FRAME_BYTES);
    drawTarget = frame();
    std::strcpy(fib_name, "ROOT.FIB");
    std::strcpy(data_path, "./");
    debug_log_on = 0;
    init_filelib();
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    testing::internal::CaptureStdout();
    engineFreeTextures();
    reset_filelib();
    reset_mem();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(chdir(previous.c_str()), 0);
  }
};
