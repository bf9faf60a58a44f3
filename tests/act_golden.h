// A whole act played headless, summed up as the CRC-32 of its frame log and of its sound, and
// compared with the summary kept beside the test: any change in what the act shows or plays
// shows there. After a deliberate change, run with KIV_UPDATE_GOLDEN=1 to write the new summary.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/scratch.h"

inline std::string kiv_golden_slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string kiv_golden_crc(const std::string& bytes) {
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                          static_cast<uInt>(bytes.size()));
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", crc);
  return text;
}

// Plays `program` of the show directory in a scratch folder with the show's files (and an empty
// data/ folder) and checks its summary against `golden` (a path under the source tree).
inline void kiv_expect_act_golden(const std::string& program, const std::string& golden) {
  namespace fs = std::filesystem;
  const fs::path dir = kiv_scratch_path("kiv_golden_");
  fs::remove_all(dir);
  fs::create_directories(dir / "rec");
  fs::create_directories(dir / "data");
  kiv_link_show_files(dir, KIV_SHOW_DIR);
  const std::string command = "cd '" + dir.string() + "' && env KIV_VIDEO=headless KIV_RECORD=rec '" +
                              KIV_SHOW_DIR + "/" + program + "' > out.txt 2> err.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << kiv_golden_slurp(dir / "out.txt");
  const std::string frames = kiv_golden_slurp(dir / "rec" / "frames.log");
  const std::string summary = "frames " + std::to_string(std::count(frames.begin(), frames.end(), '\n')) +
                              " " + kiv_golden_crc(frames) + "\naudio " +
                              kiv_golden_crc(kiv_golden_slurp(dir / "rec" / "audio.wav")) + "\n";
  fs::remove_all(dir);
  const std::string path = std::string(KIV_SOURCE_DIR) + "/" + golden;
  if (std::getenv("KIV_UPDATE_GOLDEN")) {
    std::ofstream(path) << summary;
    GTEST_SKIP() << "wrote " << path;
  }
  EXPECT_EQ(summary, kiv_golden_slurp(path)) << "the act changed; if on purpose, rerun with KIV_UPDATE_GOLDEN=1";
}
