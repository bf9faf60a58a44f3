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
#include "kernel/syserror.h"
#include "tests/run_program.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

const std::string kivpack = std::string(KIV_BINARY_DIR) + "/tools/kivpack/kivpack";

// system returns the raw wait status, not the exit code, so callers compare with 0 only: 0 means
// the tool ran and exited with 0. The shell splits args at blanks, and the tool's own output is
// dropped.
int run(const std::string& args) { return std::system((kivpack + " " + args + " >/dev/null 2>&1").c_str()); }

Bytes read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class Kivpack : public testing::Test {
 protected:
  // The fixed seed makes the same 50 files for each test: 25 under KIV1 and 25 beside it, of 0 to
  // 2999 bytes. File i draws from i + 2 values, from two for file 0 to 51 for file 49, so the
  // codecs meet both repetitive and varied data.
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
  // Walks a and looks up each file in b, so extra files in b go unnoticed. The count of 50 keeps
  // an empty a from passing.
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
    // With -C the dot stands for src itself, so the stored names start at KIV1/ or at the file
    // name and come out as the same tree.
    ASSERT_EQ(run("create --fib2 --codec " + std::string(codec) + " -C " + (dir_ / "src").string() + " " + archive.string() + " ."), 0);
    ASSERT_EQ(run("list " + archive.string()), 0);
    ASSERT_EQ(run("extract " + archive.string() + " " + out.string()), 0);
    expect_same_tree(dir_ / "src", out);
  }
  // IGL1 takes 8.3 names only: the folder's files are refused, the flat ones packed.
  fs::path igl = dir_ / "DEMO.FB2";
  // 8.3 names have no room for a folder: packing KIV1 from src would store KIV1/F0.DAT, while from
  // inside it the name is F0.DAT.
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
  // The entry keeps 64 bytes for the name before the length, so 64 characters fill it to the last
  // byte and 65 do not fit.
  EXPECT_FALSE(archive_write_fib2((dir_ / "x").string(), {{std::string(65, 'a'), {}}}, "NONE", &error));
  EXPECT_NE(error.find("longer than 64"), std::string::npos);
  EXPECT_TRUE(archive_write_fib2((dir_ / "x").string(), {{std::string(64, 'a'), {1}}}, "LZW1", &error));
  for (const char* bad : {"../x", "/etc/x", "a//b", "a/./b", "a\\b", ""})
    EXPECT_NE(archive_fib2_name_problem(bad), "") << bad;
  // In turn: eleven letters before the dot, four after it, a folder, nothing before the dot,
  // nothing after it, and a blank. Below, a name without an extension and one in lower case pass.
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
  // The new names are as long as the old ones, so no other byte of the directory moves. One climbs
  // out of the folder, the other is absolute.
  std::memcpy(&raw[text.find("aa/x")], "../x", 4);
  std::memcpy(&raw[text.find("bbbbbbb")], "/tmp/kv", 7);
  std::ofstream(archive, std::ios::binary).write(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
  // Extracting two levels down puts the target of ../x at out/x, still within the scratch folder
  // where the test can look for it.
  fs::path out = dir_ / "out" / "inner";
  fs::create_directories(out);
  EXPECT_NE(run("extract " + archive.string() + " " + out.string()), 0);
  EXPECT_FALSE(fs::exists(dir_ / "out" / "x"));
  EXPECT_FALSE(fs::exists("/tmp/kv"));
  // The refused names make the run fail, yet the sound member between them is still extracted.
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
    // 24 bytes from the end: the length field at 64 of the one 72-byte entry before the 16-byte
    // trailer. It is cut to the same figure as U, so the directory agrees with itself and the
    // fault is left for the decoder to find.
    fib_put_u32(raw.data() + raw.size() - 16 - 72 + 64, 4000);
    ArchiveContents contents;
    // EXPECT_EXIT runs the read in a child process, since the decoder's report ends the process
    // with status 4.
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
      // The link test has to come first: is_regular_file follows links, so a link to victim.txt
      // would otherwise be listed as a file with its contents.
      if (it->is_symlink()) line += " -> " + fs::read_symlink(it->path()).string();
      else if (it->is_regular_file()) line += " = " + kiv_read_text(it->path().string());
      all.push_back(line);
    }
    // Directories are walked in no fixed order, so only sorted lists can be compared.
    std::sort(all.begin(), all.end());
    return all;
  }
  // Writes to the same path on each call, so an archive is gone once the next is made. EXPECT is
  // used because ASSERT cannot return from a function with a value.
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
    // Called after dir is made and before the tool runs, to plant a link in it; null when the case
    // needs none.
    void (*prepare)(const fs::path& dir);
    long long file_size_limit;
    std::vector<std::string> whole;  // members found complete afterwards
    const char* message;
  };
  const Bytes big(200000, 7);
  // The first four cases must be refused before anything is written: ok.txt comes ahead of the bad
  // member and still may not appear. In the last, small.txt fits under the limit of 100000 bytes
  // and stays, while the 200000 bytes of big.bin do not, and neither a partial file nor the folder
  // deep may be left.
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
    // Both trees are taken after prepare, so a link it planted counts as what dir held before.
    std::vector<std::string> expected = tree(root_ / "dir");
    ProgramOptions o;
    // The tool runs in root_, so the relative dir shows up as dir/ in its messages.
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
  // NONE stores the 300000 bytes as they are, so the limit of 1000 is certain to be hit.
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
  // Opening a pipe without a writer for reading blocks, so the tool has to look at the file type
  // first; otherwise the test would hang.
  ASSERT_EQ(mkfifo((root_ / "src" / "pipe").c_str(), 0666), 0);
  std::ofstream(root_ / "plain") << "x";
  const fs::path good = archive({{"a.txt", bytes("1")}});
  // A damaged IGL1 archive: its directory count says more entries than fit.
  const fs::path igl = root_ / "BAD.FB2";
  std::string error;
  ASSERT_TRUE(archive_write_igl1(igl.string(), {{"A.DAT", bytes("1")}}, &error)) << error;
  Bytes raw = read_whole(igl);
  // 32 bytes from the end: trailer of 8, one entry of 20, count of 4. The count goes from 1 to 9.
  fib_put_u32(raw.data() + raw.size() - 8 - 20 - 4, 9);
  std::ofstream(igl, std::ios::binary).write(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()));
  struct Case {
    std::vector<std::string> args;
    std::string message;
    int status = 1;  // 2 for a usage error
  };
  const std::string src = (root_ / "src").string();
  const std::string tryHelp = "(kivpack --help says how)\n";
  // Messages are compared whole, so no extra output on the error stream passes. plain serves
  // twice: as a file that is no archive and as a file where a folder is needed.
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
  // The literal is split before c1 because a hex escape takes in all hex digits that follow.
  // \xc2\x9b is one control character in UTF-8 and must be escaped, while \xc3\xa9 is an ordinary
  // letter and passes unchanged.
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
  // The final length is needed before the trailer exists, because the directory's place is stored
  // relative to the end: 4 + 4 + 72 + 16 = 96 bytes in all with the directory at 4, so 4 - 96 =
  // -92 is stored.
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
  // The limit is 100 MB, a third of what holding the member would take.
  EXPECT_LT(list.max_rss_kb, 100 * 1024);
}

namespace {

// An archive's raw bytes, to patch what the writers would refuse to write.
Bytes written_fib2(const fs::path& path, const std::vector<ArchiveMember>& members, const char* codec) {
  std::string error;
  EXPECT_TRUE(archive_write_fib2(path.string(), members, codec, &error)) << error;
  return read_whole(path);
}

void rewrite(const fs::path& path, const Bytes& raw) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size()));
}

// Where directory entry `i` of a FIB2 archive of `count` entries starts.
size_t fib2_entry_at(const Bytes& raw, uint32_t count, uint32_t i) {
  return raw.size() - FIB2_TRAILER_SIZE - size_t(count) * FIB2_ENTRY_SIZE + size_t(i) * FIB2_ENTRY_SIZE;
}

}  // namespace

TEST_F(KivpackHostile, ExtractsAMemberLargerThanAnyDecoderBlockWhole) {
  // 64 MB that pack to under a megabyte, in two members that each span many decoder blocks and
  // file writes: every byte reaches its own file. (Peak memory is shown by bench_extract.)
  const auto data = [](size_t from, size_t to) {
    Bytes b(to - from);
    // The value changes every 4096 bytes and repeats after 32768, which LZW packs well. i counts
    // from the start of the whole stream, not of the member.
    for (size_t i = from; i < to; ++i) b[i - from] = uint8_t((i >> 12) & 7);
    return b;
  };
  const size_t split = 40 << 20, end = 64 << 20;
  const fs::path file = root_ / "big.fib";
  written_fib2(file, {{"a/first.bin", data(0, split)}, {"second.bin", data(split, end)}}, "LZW1");
  const ProgramRun run = kiv_run_program({kivpack, "extract", file.string(), (root_ / "out").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(read_whole(root_ / "out" / "a" / "first.bin") == data(0, split));
  EXPECT_TRUE(read_whole(root_ / "out" / "second.bin") == data(split, end));
}

TEST_F(KivpackHostile, MembersAnywhereInTheStreamGetTheirOwnBytes) {
  // Entries patched to lie out of order, overlapping and empty, in each codec and in IGL1.
  Bytes stream(3000);
  // i * 7 alone repeats every 256 bytes; the i / 300 term shifts the pattern, so a member taken
  // 256 bytes off its place does not match.
  for (size_t i = 0; i < stream.size(); ++i) stream[i] = uint8_t(i * 7 + i / 300);
  // late is stored first, inside lies within early, and across covers 1000 to 2499, so it shares
  // 200 bytes with early and ends where late begins. empty_end sits at 3000, the end of the
  // stream, which is allowed for a length of 0.
  struct Place {
    const char* name;
    uint32_t offset, length;
  } places[] = {{"late.bin", 2500, 500}, {"early.bin", 0, 1200}, {"inside.bin", 100, 50},
                {"empty_start", 0, 0},  {"empty_end", 3000, 0}, {"across.bin", 1000, 1500}};
  for (const char* codec : {"NONE", "HUFF", "LZW1"}) {
    SCOPED_TRACE(codec);
    const fs::path file = root_ / "placed.fib";
    std::vector<ArchiveMember> members;
    for (const Place& p : places) members.push_back({p.name, {}});
    // This makes U 3000 and leaves the other entries empty; patching only moves the windows over
    // the same bytes.
    members[0].data = stream;  // all the bytes in the first member, then the entries patched
    Bytes raw = written_fib2(file, members, codec);
    for (uint32_t i = 0; i < std::size(places); ++i) {
      const size_t at = fib2_entry_at(raw, uint32_t(std::size(places)), i);
      fib_put_u32(&raw[at + 64], places[i].length);
      fib_put_u32(&raw[at + 68], places[i].offset);
    }
    rewrite(file, raw);
    fs::remove_all(root_ / "dir");
    const ProgramRun run = kiv_run_program({kivpack, "extract", file.string(), (root_ / "dir").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Place& p : places)
      EXPECT_EQ(read_whole(root_ / "dir" / p.name), Bytes(stream.begin() + p.offset, stream.begin() + p.offset + p.length))
          << p.name;
  }
  // IGL1: each member is read where the file holds it.
  const fs::path igl = root_ / "PLACED.FB2";
  std::string error;
  ASSERT_TRUE(archive_write_igl1(igl.string(), {{"A.BIN", Bytes(stream.begin(), stream.begin() + 1000)},
                                                {"B.BIN", {}}, {"C.BIN", Bytes(stream.begin() + 1000, stream.end())}},
                                 &error)) << error;
  fs::remove_all(root_ / "dir");
  ASSERT_EQ(kiv_run_program({kivpack, "extract", igl.string(), (root_ / "dir").string()}).status, 0);
  EXPECT_EQ(read_whole(root_ / "dir" / "A.BIN"), Bytes(stream.begin(), stream.begin() + 1000));
  EXPECT_EQ(read_whole(root_ / "dir" / "B.BIN"), Bytes{});
  EXPECT_EQ(read_whole(root_ / "dir" / "C.BIN"), Bytes(stream.begin() + 1000, stream.end()));
}

TEST_F(KivpackHostile, ADamagedStreamLeavesNothingBehind) {
  // Members are streamed to their files as they are decoded, but none is put in place, and no
  // folder or temporary stays, unless the whole stream is sound.
  Bytes first(300000), second(300000);
  std::mt19937 rng(9);
  for (auto& b : first) b = uint8_t('a' + rng() % 20);
  for (auto& b : second) b = uint8_t('a' + rng() % 20);
  struct Case {
    const char* what;
    const char* codec;
    void (*damage)(Bytes& raw);
    int status;
    const char* message;
  } cases[] = {
      {"a bad code late in an LZW1 stream", "LZW1",
       [](Bytes& raw) {
         const size_t packed = raw.size() - FIB2_TRAILER_SIZE - 4 - 2 * FIB2_ENTRY_SIZE;
         // Three quarters of the way in, much has been decoded by the time the fault is met, so
         // there is something to clean up.
         for (size_t i = packed * 3 / 4; i < packed * 3 / 4 + 64; ++i) raw[i] = 0xFF;
       },
       4, "Error bad code in LZW stream!\n"},
      {"a HUFF stream cut short", "HUFF",
       [](Bytes& raw) {
         // The directory moves to three quarters of the packed stream.
         const size_t directory = raw.size() - FIB2_TRAILER_SIZE - 4 - 2 * FIB2_ENTRY_SIZE;
         Bytes tail(raw.begin() + std::ptrdiff_t(directory), raw.end());
         raw.resize(directory * 3 / 4);
         raw.insert(raw.end(), tail.begin(), tail.end());
         // The place is counted from the end, so it is -(4 + 2 * 72 + 16) = -164 wherever the
         // directory is moved.
         fib_put_u32(&raw[raw.size() - 12], uint32_t(-int32_t(tail.size())));
       },
       4, "Error unexpected end of HUFF stream!\n"},
      {"a stream that ends before its members", "LZW1",
       [](Bytes& raw) {
         // U and the second member grown: the stream ends 1000 bytes before the member does.
         fib_put_u32(&raw[raw.size() - 4], 601000);
         // Offset 64 of the last entry. Growing it along with U keeps the directory consistent, so
         // the shortfall appears only when the stream ends.
         fib_put_u32(&raw[raw.size() - FIB2_TRAILER_SIZE - FIB2_ENTRY_SIZE + 64], 301000);
       },
       1, "FIB2 archive: member sub/second.txt lies past the end of the packed data\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = root_ / "damaged.fib";
    Bytes raw = written_fib2(file, {{"first.txt", first}, {"sub/second.txt", second}}, c.codec);
    c.damage(raw);
    rewrite(file, raw);
    fs::remove_all(root_ / "dir");
    fs::create_directories(root_ / "dir");
    std::ofstream(root_ / "dir" / "first.txt") << "old";
    // Each archive is tried on a folder that already holds an older first.txt, which must survive,
    // and on a folder that does not exist, which must not be left behind.
    for (const fs::path& target : {root_ / "dir", root_ / "new"}) {
      const ProgramRun run = kiv_run_program({kivpack, "extract", file.string(), target.string()});
      EXPECT_EQ(run.status, c.status) << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(tree(root_ / "dir"), std::vector<std::string>{"first.txt = old"});
    EXPECT_FALSE(fs::exists(root_ / "new"));
  }
}

namespace {

struct StreamFault {
  int status;
};
// Used as the error trap: throwing takes a fatal report back to the caller, so hundreds of damaged
// archives can be tried in one process. The status is kept for comparison; the text is dropped.
void throw_fault(int status, const char*) { throw StreamFault{status}; }

}  // namespace

TEST(ArchiveStream, HandsOverWhatTheWholeArchiveReaderUnpacks) {
  // Sound and damaged archives of each codec: the stream ends in the same fault as the whole
  // reader, or hands over bytes in which every member that fits is the member it read.
  const std::string path = testing::TempDir() + "/kiv_stream_" + std::to_string(getpid()) + ".fib";
  std::mt19937 rng(21);
  std::vector<ArchiveMember> members = {{"a", Bytes(20000)}, {"b/c", Bytes(0)}, {"d", Bytes(90000)}};
  for (ArchiveMember& m : members)
    for (auto& b : m.data) b = uint8_t('a' + rng() % 9);
  for (const char* codec : {"NONE", "HUFF", "LZW1"}) {
    SCOPED_TRACE(codec);
    std::string error;
    ASSERT_TRUE(archive_write_fib2(path, members, codec, &error)) << error;
    const Bytes sound = read_whole(path);
    // Only this leading part is damaged, so reading the directory must succeed in all trials.
    const size_t packed = sound.size() - FIB2_TRAILER_SIZE - 4 - members.size() * FIB2_ENTRY_SIZE;
    int faults = 0, short_streams = 0;
    for (int trial = 0; trial < 120; ++trial) {
      Bytes raw = sound;
      if (trial > 0) {
        // One to three bytes are picked; trial 0 leaves the archive sound. The XOR value runs from
        // 1 to 255, since 0 would leave the byte as it was.
        for (int k = 0; k < 1 + trial % 3; ++k) raw[rng() % packed] ^= uint8_t(1 + rng() % 255);
      }
      rewrite(path, raw);
      ArchiveDirectory d;
      ASSERT_TRUE(archive_read_directory(path, &d, &error)) << error;
      // The trap is set after the directory is read and cleared once both readers are done, before
      // the assertions, so that a failing ASSERT cannot leave it installed for later tests.
      sys_set_error_trap(throw_fault);
      int whole_fault = 0, stream_fault = 0;
      ArchiveContents whole;
      bool whole_ok = false;
      try {
        whole_ok = archive_read_bytes(raw.data(), raw.size(), &whole, &error);
      } catch (const StreamFault& f) {
        whole_fault = f.status;
      }
      Bytes streamed;
      uint64_t length = 0;
      bool stream_ok = false;
      try {
        // The callback gets the bytes in pieces, in order; returning true lets the stream go on.
        stream_ok = archive_stream(path, d, [&](const uint8_t* b, size_t n) {
          streamed.insert(streamed.end(), b, b + n);
          return true;
        }, &length, &error);
      } catch (const StreamFault& f) {
        stream_fault = f.status;
      }
      sys_set_error_trap(nullptr);
      // Status 0 means no fault, so this also catches a fault in just one of the two readers.
      ASSERT_EQ(stream_fault, whole_fault) << trial;
      if (whole_fault) {
        ++faults;
        continue;
      }
      ASSERT_TRUE(stream_ok) << error;
      ASSERT_EQ(length, streamed.size());
      bool all_fit = true;
      // A short stream is no fault in itself: archive_stream succeeds and reports the length
      // reached. The check here then tells whether a member is cut off, and the whole reader must
      // fail in exactly those trials.
      for (const ArchiveEntry& e : d.entries) all_fit = all_fit && e.offset + e.size <= length;
      short_streams += !all_fit;
      ASSERT_EQ(whole_ok, all_fit) << trial;
      for (size_t i = 0; whole_ok && i < d.entries.size(); ++i) {
        const ArchiveEntry& e = d.entries[i];
        ASSERT_EQ(Bytes(streamed.begin() + std::ptrdiff_t(e.offset), streamed.begin() + std::ptrdiff_t(e.offset + e.size)),
                  whole.members[i].data) << trial << " " << e.name;
      }
      if (trial == 0) {
        EXPECT_TRUE(whole_ok);
      }
    }
    // The damage reaches the decoders' checks, not only the bytes they put out.
    if (std::string(codec) != "NONE") {
      // NONE has no codes to check, so changed bytes simply come through. For the packed codecs,
      // more than 10 of the 119 damaged trials must end in a fault or a short stream; otherwise
      // the comparison would hardly test the error paths.
      EXPECT_GT(faults + short_streams, 10);
    }
  }
  fs::remove(path);
}
