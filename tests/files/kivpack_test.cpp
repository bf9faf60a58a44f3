// kivpack: a folder of 50 files packed in each form and extracted again byte for byte, and
// stored names that would leave the target folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/fibdir.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

const std::string kivpack = std::string(KIV_BINARY_DIR) + "/tools/kivpack/kivpack";

int run(const std::string& args) { return std::system((kivpack + " " + args + " >/dev/null 2>&1").c_str()); }

Bytes read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class Kivpack : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("kiv_kivpack_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "src" / "KIV1");
    std::mt19937 rng(5);
    for (int i = 0; i < 50; ++i) {
      std::string name = (i < 25 ? "KIV1/F" : "G") + std::to_string(i) + ".DAT";
      Bytes b(size_t(rng() % 3000));
      for (auto& x : b) x = uint8_t(rng() % (i + 2));
      std::ofstream(dir_ / "src" / name, std::ios::binary).write(reinterpret_cast<char*>(b.data()), std::streamsize(b.size()));
    }
  }
  void TearDown() override { fs::remove_all(dir_); }
  void expect_same_tree(const fs::path& a, const fs::path& b) {
    int files = 0;
    for (auto& e : fs::recursive_directory_iterator(a)) {
      if (!e.is_regular_file()) continue;
      ++files;
      fs::path rel = fs::relative(e.path(), a);
      EXPECT_EQ(read_whole(e.path()), read_whole(b / rel)) << rel;
    }
    EXPECT_EQ(files, 50);
  }
  fs::path dir_;
};

}  // namespace

TEST_F(Kivpack, CreateThenExtractGivesBackEveryFile) {
  for (const char* codec : {"NONE", "HUFF", "LZW1"}) {
    SCOPED_TRACE(codec);
    fs::path archive = dir_ / (std::string(codec) + ".FIB");
    fs::path out = dir_ / (std::string("out_") + codec);
    ASSERT_EQ(run("create --fib2 --codec " + std::string(codec) + " -C " + (dir_ / "src").string() + " " + archive.string() + " ."), 0);
    ASSERT_EQ(run("list " + archive.string()), 0);
    ASSERT_EQ(run("extract " + archive.string() + " " + out.string()), 0);
    expect_same_tree(dir_ / "src", out);
  }
  // IGL1 takes 8.3 names only: the folder's files are refused, the flat ones packed.
  fs::path igl = dir_ / "DEMO.FB2";
  EXPECT_NE(run("create --igl1 -C " + (dir_ / "src").string() + " " + igl.string() + " KIV1"), 0);
  EXPECT_EQ(run("create --igl1 -C " + (dir_ / "src/KIV1").string() + " " + igl.string() + " ."), 0);
  ArchiveContents c;
  std::string error;
  ASSERT_TRUE(archive_read(igl.string(), &c, &error)) << error;
  EXPECT_EQ(c.format, "IGL1");
  EXPECT_EQ(c.members.size(), 25u);
}

TEST_F(Kivpack, NamesAreCheckedWhenCreating) {
  std::string error;
  EXPECT_FALSE(archive_write_fib2((dir_ / "x").string(), {{std::string(65, 'a'), {}}}, "NONE", &error));
  EXPECT_NE(error.find("longer than 64"), std::string::npos);
  EXPECT_TRUE(archive_write_fib2((dir_ / "x").string(), {{std::string(64, 'a'), {1}}}, "LZW1", &error));
  for (const char* bad : {"../x", "/etc/x", "a//b", "a/./b", "a\\b", ""})
    EXPECT_NE(archive_fib2_name_problem(bad), "") << bad;
  for (const char* bad : {"TOOLONGNAME.DAT", "A.DATA", "DIR/A.DAT", ".DAT", "A.", "A B.DAT"})
    EXPECT_NE(archive_igl1_name_problem(bad), "") << bad;
  for (const char* good : {"TUNNEL.MAP", "A", "ship2.zob", "PLASMA.RAW"})
    EXPECT_EQ(archive_igl1_name_problem(good), "") << good;
}

TEST_F(Kivpack, ExtractNeverWritesOutsideItsFolder) {
  // The writer refuses such names, so the archive is patched after writing.
  fs::path archive = dir_ / "evil.fib";
  std::string error;
  ASSERT_TRUE(archive_write_fib2(archive.string(), {{"aa/x", {1}}, {"ok.txt", {2}}, {"bbbbbbb", {3}}}, "HUFF", &error));
  Bytes raw = read_whole(archive);
  std::string text(raw.begin(), raw.end());
  std::memcpy(&raw[text.find("aa/x")], "../x", 4);
  std::memcpy(&raw[text.find("bbbbbbb")], "/tmp/kv", 7);
  std::ofstream(archive, std::ios::binary).write(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
  fs::path out = dir_ / "out" / "inner";
  fs::create_directories(out);
  EXPECT_NE(run("extract " + archive.string() + " " + out.string()), 0);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "x"));
  EXPECT_FALSE(fs::exists("/tmp/kv"));
  EXPECT_EQ(read_whole(out / "ok.txt"), Bytes{2});
}

TEST(ArchiveRead, StreamLongerThanTheUnpackedSizeEndsWithItsMessage) {
  // The trailer's U and the one member cut to 4000 of 5000 bytes: the decoder's 4001st byte
  // is refused, for LZW1 and HUFF alike.
  for (const char* codec : {"LZW1", "HUFF"}) {
    const std::string path = testing::TempDir() + "/kiv_cut_" + std::to_string(getpid()) + ".fib";
    Bytes data(5000);
    std::mt19937 rng(2);
    for (auto& b : data) b = uint8_t('a' + rng() % 20);
    std::string error;
    ASSERT_TRUE(archive_write_fib2(path, {{"x.dat", data}}, codec, &error)) << error;
    Bytes raw = read_whole(path);
    fs::remove(path);
    fib_put_u32(raw.data() + raw.size() - 4, 4000);
    fib_put_u32(raw.data() + raw.size() - 16 - 72 + 64, 4000);
    ArchiveContents contents;
    EXPECT_EXIT(archive_read_bytes(raw.data(), raw.size(), &contents, &error),
                testing::ExitedWithCode(4), "CODEC tried to write too many bytes") << codec;
  }
}
