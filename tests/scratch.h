// Scratch folders and files for tests: named for the test and the process, so that parallel
// test runs and several build trees never share one.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

// The test program's own process id, taken at start-up: a death test's child computes the same
// names as its parent.
inline const pid_t kiv_test_pid = getpid();

// TempDir()/<prefix><test name>_<pid>
inline std::filesystem::path kiv_scratch_path(const std::string& prefix) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = info ? info->name() : "none";
  return std::filesystem::path(testing::TempDir()) / (prefix + test + "_" + std::to_string(kiv_test_pid));
}

// Links the show directory's programs and data into `dir`, so an act can run there as a user runs
// it. What a run writes (the debug log) is not linked: each run writes its own.
inline void kiv_link_show_files(const std::filesystem::path& dir, const std::string& show_dir) {
  for (const auto& entry : std::filesystem::directory_iterator(show_dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "debug.log") continue;
    std::filesystem::create_symlink(entry.path(), dir / entry.path().filename());
  }
}
