// Scratch folders and files for tests: named for the test and the process, so that parallel
// test runs and several build trees never share one.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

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

// A fixture whose test runs in its own scratch folder holding links to a show directory's files,
// made before the test and removed after it; `with_data` adds the empty data/ folder an act writes
// its files into.
class ShowScratch : public testing::Test {
 protected:
  ShowScratch(std::string prefix, std::string show_dir, bool with_data = false)
      : prefix_(std::move(prefix)), show_dir_(std::move(show_dir)), with_data_(with_data) {}
  void SetUp() override {
    dir = kiv_scratch_path(prefix_);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(with_data_ ? dir / "data" : dir);
    kiv_link_show_files(dir, show_dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;

 private:
  std::string prefix_, show_dir_;
  bool with_data_;
};
