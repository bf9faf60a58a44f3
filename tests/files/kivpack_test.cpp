// kivpack: a folder of 50 files packed in each form and extracted again byte for byte, stored
// names that would leave the target folder, hostile archives, and what the messages say.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/fibdir.h"
#include "tests/run_program.h"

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

namespace {

// A scratch folder with DIR (where extract writes) beside OUTSIDE (which it must never touch).
class KivpackHostile : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(testing::TempDir()) / ("kiv_kivpack_hostile_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "outside" / "folder");
    fs::create_directories(root_ / "dir");
    std::ofstream(root_ / "outside" / "victim.txt") << "keep me";
  }
  void TearDown() override { fs::remove_all(root_); }

  // Every path under `top` (links as links, not followed) with its bytes or link target, sorted.
  static std::vector<std::string> tree(const fs::path& top) {
    std::vector<std::string> all;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::end(it); ++it) {
      std::string line = fs::relative(it->path(), top).string();
      if (it->is_symlink()) line += " -> " + fs::read_symlink(it->path()).string();
      else if (it->is_regular_file()) line += " = " + kiv_read_text(it->path().string());
      all.push_back(line);
    }
    std::sort(all.begin(), all.end());
    return all;
  }
  fs::path archive(const std::vector<ArchiveMember>& members) {
    const fs::path path = root_ / "hostile.fib";
    std::string error;
    EXPECT_TRUE(archive_write_fib2(path.string(), members, "HUFF", &error)) << error;
    return path;
  }
  fs::path root_;
};

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TEST_F(KivpackHostile, NothingOutsideDirChangesAndNothingPartialRemains) {
  struct Case {
    const char* what;
    std::vector<ArchiveMember> members;
    void (*prepare)(const fs::path& dir);
    long long file_size_limit;
    std::vector<std::string> whole;  // members found complete afterwards
    const char* message;
  };
  const Bytes big(200000, 7);
  const Case cases[] = {
      {"a link to a folder outside", {{"sub/evil.txt", bytes("x")}},
       [](const fs::path& dir) { fs::create_directory_symlink("../outside/folder", dir / "sub"); }, -1, {},
       "dir/sub is a symbolic link; nothing extracted"},
      {"a link to a file outside", {{"ok.txt", bytes("1")}, {"victim.txt", bytes("evil")}},
       [](const fs::path& dir) { fs::create_symlink("../outside/victim.txt", dir / "victim.txt"); }, -1, {},
       "dir/victim.txt is a symbolic link; nothing extracted"},
      {"two members of one name", {{"a.txt", bytes("1")}, {"b.txt", bytes("2")}, {"a.txt", bytes("3")}},
       nullptr, -1, {}, "members 1 and 3 are both named \"a.txt\"; nothing extracted"},
      {"a file that is also a folder", {{"x", bytes("1")}, {"x/y", bytes("2")}}, nullptr, -1, {},
       "member \"x\" is a file, and member \"x/y\" needs it as a folder; nothing extracted"},
      {"a full disk in the middle of a member", {{"small.txt", bytes("fits")}, {"deep/big.bin", big}}, nullptr,
       100000, {"small.txt"}, "cannot write dir/deep/big.bin: File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_ / "dir");
    fs::create_directories(root_ / "dir");
    if (c.prepare) c.prepare(root_ / "dir");
    const fs::path file = archive(c.members);
    const std::vector<std::string> outside = tree(root_ / "outside");
    std::vector<std::string> expected = tree(root_ / "dir");
    ProgramOptions o;
    o.dir = root_.string();
    o.file_size_limit = c.file_size_limit;
    const ProgramRun run = kiv_run_program({kivpack, "extract", file.string(), "dir"}, o);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(tree(root_ / "outside"), outside);
    // DIR holds what it held, and the members that were written whole; no temporary is left.
    for (const std::string& name : c.whole) {
      for (const ArchiveMember& m : c.members)
        if (m.name == name) expected.push_back(name + " = " + std::string(m.data.begin(), m.data.end()));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tree(root_ / "dir"), expected);
  }
}

TEST_F(KivpackHostile, ExtractReplacesAFileThereButWritesThroughNoLink) {
  // An ordinary file where a member goes is replaced by the member, as it always was.
  std::ofstream(root_ / "dir" / "a.txt") << "old";
  const fs::path file = archive({{"a.txt", bytes("new")}, {"sub/b.txt", bytes("deep")}});
  EXPECT_EQ(kiv_run_program({kivpack, "extract", file.string(), (root_ / "dir").string()}).status, 0);
  EXPECT_EQ(tree(root_ / "dir"), (std::vector<std::string>{"a.txt = new", "sub", "sub/b.txt = deep"}));
}

TEST_F(KivpackHostile, CreateLeavesNoCutOrEmptyArchive) {
  fs::create_directories(root_ / "src");
  std::ofstream(root_ / "src" / "noise.bin") << std::string(300000, 'n');
  const std::string src = (root_ / "src").string();
  ProgramOptions full;
  full.file_size_limit = 1000;  // the archive cannot be written
  // A new archive: nothing at OUT afterwards; an old one: left as it was.
  const std::string out = (root_ / "out.fib").string();
  ProgramRun run = kiv_run_program({kivpack, "create", "--fib2", "--codec", "NONE", "-C", src, out, "."}, full);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write " + out + ": File too large"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out));
  std::ofstream(out) << "the old archive";
  EXPECT_EQ(kiv_run_program({kivpack, "create", "--fib2", "--codec", "NONE", "-C", src, out, "."}, full).status, 1);
  EXPECT_EQ(kiv_read_text(out), "the old archive");
  for (const std::string& line : tree(root_)) EXPECT_EQ(line.find(".kivpack-"), std::string::npos) << line;
}

TEST_F(KivpackHostile, MessagesSayWhy) {
  const std::string out = (root_ / "x.fib").string();
  fs::create_directories(root_ / "src");
  ASSERT_EQ(mkfifo((root_ / "src" / "pipe").c_str(), 0666), 0);
  std::ofstream(root_ / "plain") << "x";
  const fs::path good = archive({{"a.txt", bytes("1")}});
  // A damaged IGL1 archive: its directory count says more entries than fit.
  const fs::path igl = root_ / "BAD.FB2";
  std::string error;
  ASSERT_TRUE(archive_write_igl1(igl.string(), {{"A.DAT", bytes("1")}}, &error)) << error;
  Bytes raw = read_whole(igl);
  fib_put_u32(raw.data() + raw.size() - 8 - 20 - 4, 9);
  std::ofstream(igl, std::ios::binary).write(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
  struct Case {
    std::vector<std::string> args;
    std::string message;
    int status = 1;  // 2 for a usage error
  };
  const std::string src = (root_ / "src").string();
  const std::string tryHelp = "(kivpack --help says how)\n";
  const Case cases[] = {
      {{"create", "--fib2", "--codec"}, "kivpack: --codec needs a value: NONE, HUFF or LZW1\n" + tryHelp, 2},
      {{"create", "--fib2", "--codec", "NONE", "-C"}, "kivpack: -C needs a folder\n" + tryHelp, 2},
      {{"create", "--fib2", "--codec", "NONE", "-C", src, out, "pipe"}, "kivpack: " + src + "/pipe: not a regular file\n"},
      {{"create", "--igl1", out, "/dev/null"}, "kivpack: /dev/null: not a regular file\n"},
      {{"list", igl.string()}, "kivpack: " + igl.string() + ": IGL1 archive: Corrupt FIB file!\n"},
      {{"list", (root_ / "plain").string()},
       "kivpack: " + (root_ / "plain").string() + ": not a FIB2 or IGL1 archive: Invalid FIB file!\n"},
      {{"list", src + "/pipe"}, "kivpack: " + src + "/pipe: not a regular file\n"},
      {{"extract", good.string(), (root_ / "plain" / "dir").string()},
       "kivpack: cannot create " + (root_ / "plain" / "dir").string() + ": Not a directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {kivpack};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProgramRun run = kiv_run_program(argv);
    EXPECT_EQ(run.status, c.status) << c.args.back();
    EXPECT_EQ(run.err, c.message) << c.args.back();
  }
}

TEST_F(KivpackHostile, NamesAreShownWithControlCharactersEscaped) {
  const fs::path file = archive({{"red\x1b[31mname", bytes("1")}, {"bell\a/\xc2\x9b" "c1", bytes("22")},
                                 {"caf\xc3\xa9.txt", bytes("")}});
  const ProgramRun list = kiv_run_program({kivpack, "list", file.string()});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.out, "FIB2 HUFF, 3 members, 3 bytes\n"
                      "         1  red\\x1b[31mname\n"
                      "         2  bell\\x07/\\xc2\\x9bc1\n"
                      "         0  caf\xc3\xa9.txt\n");
  const fs::path clash = archive({{"a\x1b", bytes("1")}, {"a\x1b", bytes("2")}});
  const ProgramRun run = kiv_run_program({kivpack, "extract", clash.string(), (root_ / "dir").string()});
  EXPECT_NE(run.err.find("both named \"a\\x1b\""), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
}

TEST_F(KivpackHostile, ListReadsTheDirectoryNotTheContents) {
  // A directory of one 300 MB member over a packed stream of a few bytes: listing needs only
  // the directory, and extracting is where the stream is decoded (and found short).
  Bytes raw = {0, 1, 2, 3};
  const size_t dir = raw.size();
  raw.resize(dir + 4 + FIB2_ENTRY_SIZE);
  fib_put_u32(&raw[dir], 1);
  std::memcpy(&raw[dir + 4], "huge.bin", 8);
  fib_put_u32(&raw[dir + 4 + 64], 300000000);
  fib_put_u32(&raw[dir + 4 + 68], 0);
  const size_t length = raw.size() + FIB2_TRAILER_SIZE;
  raw.insert(raw.end(), {'F', 'I', 'B', '2'});
  raw.resize(raw.size() + 12);
  fib_put_u32(&raw[length - 12], uint32_t(int32_t(int64_t(dir) - int64_t(length))));
  std::memcpy(&raw[length - 8], "LZW1", 4);
  fib_put_u32(&raw[length - 4], 300000000);
  const fs::path file = root_ / "huge.fib";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
  const ProgramRun list = kiv_run_program({kivpack, "list", file.string()});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "FIB2 LZW1, 1 members, 300000000 bytes\n 300000000  huge.bin\n");
  EXPECT_LT(list.max_rss_kb, 100 * 1024);
}
