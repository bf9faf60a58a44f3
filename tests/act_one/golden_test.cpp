// The whole act played headless, summed up as the CRC-32 of its frame log and of its sound, and
// compared with the summary kept beside this test: any change in what the act shows or plays
// shows here. After a deliberate change, run with KIV_UPDATE_GOLDEN=1 to write the new summary.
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

namespace fs = std::filesystem;

namespace {

const std::string golden_path = std::string(KIV_SOURCE_DIR) + "/tests/act_one/golden/act_one.txt";

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string crc_of(const std::string& bytes) {
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                          static_cast<uInt>(bytes.size()));
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", crc);
  return text;
}

TEST(ActGolden, TheWholeActShowsAndPlaysWhatItDidBefore) {
  const fs::path dir = kiv_scratch_path("kiv_golden_");
  fs::remove_all(dir);
  fs::create_directories(dir / "rec");
  kiv_link_show_files(dir, KIV_SHOW_DIR);
  const std::string command = "cd '" + dir.string() + "' && env KIV_VIDEO=headless KIV_RECORD=rec '" +
                              KIV_SHOW_DIR + "/kiv1.dat' > out.txt 2> err.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(dir / "out.txt");
  const std::string frames = slurp(dir / "rec" / "frames.log");
  const std::string summary = "frames " + std::to_string(std::count(frames.begin(), frames.end(), '\n')) +
                              " " + crc_of(frames) + "\naudio " + crc_of(slurp(dir / "rec" / "audio.wav")) + "\n";
  fs::remove_all(dir);
  if (std::getenv("KIV_UPDATE_GOLDEN")) {
    std::ofstream(golden_path) << summary;
    GTEST_SKIP() << "wrote " << golden_path;
  }
  EXPECT_EQ(summary, slurp(golden_path)) << "the act changed; if on purpose, rerun with KIV_UPDATE_GOLDEN=1";
}

}  // namespace
