// Act two's IGL1 library: members read from the disk, data/ plain files, its limits and reports.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/fibdir.h"
#include "files/igl1lib.h"
#include "tests/kernel/exit_capture.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using testing::HasSubstr;

namespace {

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
Bytes read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
// Values wrap at 256, so counting(1000, 7) is back at 0 at index 249. In a short run the byte
// itself tells which position was read.
Bytes counting(size_t n, int start) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(start + int(i));
  return b;
}

class Igl1 : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("kiv_igl1_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Resetting a library that is not running ends the process with status 3, and some tests shut
    // it down themselves, so the state is asked first.
    if (igl1::initialised()) igl1::reset_filelib();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  void pack(const std::vector<ArchiveMember>& m, const std::string& path = "DEMO.FB2") {
    std::string error;
    ASSERT_TRUE(archive_write_igl1(path, m, &error)) << error;
  }
  std::string start() {
    testing::internal::CaptureStdout();
    igl1::init_filelib();
    return testing::internal::GetCapturedStdout();
  }
  fs::path dir_, old_;
};

}  // namespace

TEST_F(Igl1, ReadsMembersFromTheDiskAndPlainFilesFromData) {
  // The archive sits at the end of a larger file: all its positions count from the end.
  pack({{"SHIP.ZOB", counting(150, 0)}, {"PLASMA.RAW", counting(1000, 7)}, {"E.TXT", {}}});
  Bytes whole = counting(333, 99);
  Bytes archive = read_whole("DEMO.FB2");
  whole.insert(whole.end(), archive.begin(), archive.end());
  write_file("DEMO.FB2", whole);
  write_file("data/tunnel.map", counting(20, 1));
  write_file("data/OTHER.FB2", counting(50, 1));
  std::string out = start();
  EXPECT_EQ(out, "files systems..\n\nNAME     : DEMO.FB2\nFIB TYPE : IGL1\nFILES    : 3\n");

  int h = igl1::file_open("ship.zob");
  uint8_t buf[200];
  EXPECT_EQ(igl1::file_seek(h, 90, 0), 90);
  EXPECT_EQ(igl1::file_read(h, buf, 100), 60);
  EXPECT_EQ(buf[0], 90);
  EXPECT_EQ(igl1::file_read(h, buf, 100), 0);
  EXPECT_EQ(igl1::file_seek(h, -4, 2), 146);
  // Bytes 146 to 149 hold 0x92 to 0x95, read as little-endian. That leaves the handle at the end,
  // where four more bytes cannot be had and the next read ends the process.
  EXPECT_EQ(igl1::file_read_int32(h), int32_t(0x95949392));
  EXPECT_EXIT(igl1::file_read_int32(h), testing::ExitedWithCode(3), "");
  EXPECT_EXIT(igl1::file_seek(h, 151, 0), testing::ExitedWithCode(3), "");
  igl1::file_close(h);

  h = igl1::file_open("PLASMA.RAW");
  Bytes got(1000);
  // Asks for 2000 bytes into a buffer of 1000: the read must stop at the member's end or it would
  // overrun got.
  EXPECT_EQ(igl1::file_read(h, got.data(), 2000), 1000);
  EXPECT_EQ(got, counting(1000, 7));
  igl1::file_close(h);

  h = igl1::file_open("TUNNEL.MAP");
  EXPECT_EQ(igl1::file_filelength(h), 20);
  igl1::file_close(h);
  // The file lies in data/, but it is not listed as a plain file, so opening it reports it
  // missing.
  EXPECT_EXIT_CAPTURED(igl1::file_open("OTHER.FB2"), 3);
  EXPECT_EQ(exit_capture_read(), "file_open: File missing \"OTHER.FB2\"\n");
}

TEST_F(Igl1, TwentyHandlesAndTheShutdownCheck) {
  pack({{"A.DAT", {1}}});
  start();
  // Handles are numbered from 0 in the order of opening, so the loop below can close them by the
  // same numbers.
  for (int i = 0; i < igl1::FILE_HANDLES; ++i) EXPECT_EQ(igl1::file_open("A.DAT"), i);
  EXPECT_EXIT_CAPTURED(igl1::file_open("A.DAT"), 3);
  EXPECT_EQ(exit_capture_read(), "file_open: Too many files\n");
  for (int i = 0; i < igl1::FILE_HANDLES; ++i) igl1::file_close(i);
  igl1::reset_filelib();
  EXPECT_EXIT_CAPTURED(igl1::reset_filelib(), 3);
  EXPECT_EQ(exit_capture_read(), "reset_filelib: Filelib not initialized\n");
}

TEST_F(Igl1, WithoutTheArchiveOnlyDataIsListed) {
  write_file("data/expl.raw", {4, 5});
  EXPECT_EQ(start(), "files systems..\nCan't find DEMO.FB2, using ./data/ directory\n");
  int h = igl1::file_open("EXPL.RAW");
  EXPECT_EQ(igl1::file_filelength(h), 2);
}

TEST_F(Igl1, HostileDirectoriesEndInTheirReports) {
  pack({{"A.DAT", counting(30, 0)}, {"B.DAT", counting(40, 0)}});
  const Bytes good = read_whole("DEMO.FB2");
  const size_t L = good.size();
  // Trailer of 8 bytes, two entries of 20 and a count of 4: the directory starts 52 bytes before
  // the end.
  const size_t dir = L - 8 - 4 - 2 * 20;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* message;
  };
  // The last 4 bytes give the directory's place and offset 16 in an entry the member's, both
  // negative and counted from the end. -L - 8 falls before the file; -10 leaves 2 bytes before the
  // trailer, too few for the count. Offset 12 holds a member's length: B.DAT ends where the
  // directory begins, so 41 in place of 40 runs one byte into it.
  const std::vector<Case> cases = {
      {"short", [](Bytes& b) { b.resize(5); }, "Invalid FIB file!"},
      {"magic", [&](Bytes& b) { b[L - 8] = 'X'; }, "Invalid FIB file!"},
      {"directory outside", [&](Bytes& b) { fib_put_u32(&b[L - 4], uint32_t(-int32_t(L) - 8)); }, "Corrupt FIB file!"},
      {"directory in trailer", [&](Bytes& b) { fib_put_u32(&b[L - 4], uint32_t(-10)); }, "Corrupt FIB file!"},
      {"count", [&](Bytes& b) { fib_put_u32(&b[dir], 3); }, "Corrupt FIB file!"},
      {"member before the file", [&](Bytes& b) { fib_put_u32(&b[dir + 4 + 16], uint32_t(-int32_t(L) - 1)); }, "Corrupt FIB file!"},
      {"member into the directory", [&](Bytes& b) { fib_put_u32(&b[dir + 4 + 20 + 12], 41); }, "Corrupt FIB file!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    c.damage(bad);
    write_file("DEMO.FB2", bad);
    EXPECT_EXIT_CAPTURED(igl1::init_filelib(), 3);
    EXPECT_THAT(exit_capture_read(), HasSubstr(std::string(c.message) + "\n"));
  }
}

TEST_F(Igl1, PreloadTablesUseTheInstalledServices) {
  // The services are lambdas without captures, which can reach static variables but no ordinary
  // locals of the test.
  static int allocations = 0, releases = 0;
  static char last[200];
  igl1::set_services({.report = [](const char* m) {
                        std::snprintf(last, sizeof last, "%s", m);
                        std::printf("reported: %s\n", m);
                        std::exit(3);
                      },
                      .alloc = [](uint32_t size) -> void* { ++allocations; return std::malloc(size); },
                      .release = [](void* p) { ++releases; std::free(p); return 1; }});
  pack({{"PAL.DAT", counting(768, 0)}});
  start();
  uint8_t* pal = nullptr;
  int len = 0;
  LoadItem table[] = {{"PAL.DAT", &pal, nullptr, &len, 0}, {"", nullptr, nullptr, nullptr, 0}};
  // Counted after the start, because init_filelib may allocate for itself; loading one member must
  // then add exactly one.
  int before = allocations;
  igl1::load_all_data(table);
  EXPECT_EQ(allocations, before + 1);
  EXPECT_EQ(len, 768);
  // 767 - 2 * 256 = 255, the last byte of the pattern.
  EXPECT_EQ(pal[767], uint8_t(767));
  igl1::free_all_data(table);
  igl1::reset_filelib();
  // Holds only after both calls above: one returns the table's block, the other whatever the
  // library took.
  EXPECT_EQ(releases, allocations);
  EXPECT_EXIT_CAPTURED(igl1::file_open("PAL.DAT"), 3);
  EXPECT_EQ(exit_capture_read(), "reported: file_open: Filelib not initialized\n");
}
