// Act one's file library over archives made by the archive writer: lookup, reads, seeks,
// residency and eviction, hostile directories.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/fibdir.h"
#include "files/filelib.h"
#include "kernel/settings.h"
#include "kernel/sysmem.h"
#include "tests/kernel/exit_capture.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using testing::HasSubstr;

namespace {

// The same size, seed and alphabet give the same bytes, because the sequence of mt19937 is fixed
// by the C++ standard. Tests call it again for the expected data instead of keeping a copy.
Bytes noise(size_t size, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = uint8_t(rng() % alphabet);
  return out;
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
Bytes read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
std::string text_of(const std::string& path) {
  Bytes b = read_whole(path);
  return std::string(b.begin(), b.end());
}

// The extra byte on multiples of 3 keeps member 0 from being empty: member 0 has 1 byte, member 1
// has 97, member 3 has 292. The seeds differ, so a mix-up shows in the contents.
std::vector<ArchiveMember> fifty_members() {
  std::vector<ArchiveMember> members;
  for (int i = 0; i < 50; ++i)
    members.push_back({"root/file" + std::to_string(i) + ".dat", noise(size_t(i * 97 + (i % 3 ? 0 : 1)), uint32_t(i), 4 + i)});
  // The formula gives 679 bytes here; the seek test counts on exactly 150.
  members[7].data = noise(150, 77);
  return members;
}

class FileLib : public testing::Test {
 protected:
  // The library finds ROOT.FIB and debug.log by relative names, so the test moves into a scratch
  // folder named after the process. data_path is written after settings_reset, so the reset cannot
  // undo it.
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("kiv_filelib_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    settings_reset();
    std::strcpy(data_path, "./");
    init_mem();
  }
  // Goes library, memory, then the folder, which is left before it is deleted. Some tests have
  // already called reset_filelib themselves, so a second call must stay harmless.
  void TearDown() override {
    reset_filelib();
    reset_mem();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  void pack(const std::string& path, const std::vector<ArchiveMember>& m, const char* codec) {
    std::string error;
    ASSERT_TRUE(archive_write_fib2(path, m, codec, &error)) << error;
  }
  void start_quietly() {
    testing::internal::CaptureStdout();
    init_filelib();
    console_ = testing::internal::GetCapturedStdout();
  }
  // Asks for 10 bytes more than the member holds, so the read has to stop at the member's end by
  // itself: for 150 bytes it requests 160. Bytes from a neighbouring member would make the result
  // too long.
  Bytes read_member(const char* name) {
    int h = file_open(name);
    Bytes out(size_t(file_filelength(h)) + 10);
    out.resize(size_t(file_read(h, out.data(), int(out.size()))));
    file_close(h);
    return out;
  }
  fs::path dir_, old_;
  std::string console_;
};

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TEST_F(FileLib, ServesEveryMemberInAnyCaseWithEachCodec) {
  auto members = fifty_members();
  for (const char* codec : {"NONE", "HUFF", "LZW1"}) {
    SCOPED_TRACE(codec);
    pack("ROOT.FIB", members, codec);
    start_quietly();
    EXPECT_THAT(console_, HasSubstr("FIB : ROOT.FIB, "));
    for (size_t i = 0; i < members.size(); ++i) {
      std::string name = i % 2 ? upper(members[i].name) : members[i].name;
      EXPECT_EQ(read_member(name.c_str()), members[i].data) << name;
    }
    // One open brings in the whole archive unpacked, so the total is the sum of the member sizes,
    // the same for all three codecs.
    EXPECT_EQ(filelib_resident_total(), 0u + [&] { uint32_t u = 0; for (auto& m : members) u += uint32_t(m.data.size()); return u; }());
    reset_filelib();
  }
}

TEST_F(FileLib, ReadsAndSeeksAtMemberEnds) {
  pack("ROOT.FIB", fifty_members(), "LZW1");
  start_quietly();
  int h = file_open("root/file7.dat");  // 150 bytes
  uint8_t buf[200];
  // From 90 only 60 of the 150 bytes are left, so a request for 100 is cut short and the next one
  // returns 0.
  EXPECT_EQ(file_seek(h, 90, 0), 90);
  EXPECT_EQ(file_read(h, buf, 100), 60);
  EXPECT_EQ(file_read(h, buf, 100), 0);
  EXPECT_EQ(file_seek(h, -10, 2), 140);
  EXPECT_EQ(file_seek(h, 5, 1), 145);
  EXPECT_EQ(file_seek(h, 0, 7), 0);  // an unknown origin counts from the start
  // The end itself is a legal position; only going past it is fatal.
  EXPECT_EQ(file_seek(h, 150, 0), 150);
  EXPECT_EQ(file_read(h, buf, 1), 0);
  EXPECT_EQ(file_filelength(h), 150);
  // The targets are 151, 150 + 1 = 151, 150 - 151 = -1 and -1: one step outside at either end.
  for (auto [offset, origin] : {std::pair{151, 0}, {1, 2}, {-151, 2}, {-1, 0}}) {
    file_seek(h, 100, 0);
    EXPECT_EXIT_CAPTURED(file_seek(h, offset, origin), 0);
    EXPECT_THAT(exit_capture_read(), HasSubstr("SYSTEM ERROR: file_seek: seeking to beyond eof in a FIB-FILE\n"));
    EXPECT_THAT(exit_capture_read(), HasSubstr("filelib.c:897"));
  }
  EXPECT_EQ(file_close(h), 1);
  EXPECT_EXIT_CAPTURED(file_read(h, buf, 1), 0);
  EXPECT_THAT(exit_capture_read(), HasSubstr("file_read: File not open\n$Id: FILELIB.C"));
  EXPECT_EXIT_CAPTURED(file_read(200, buf, 1), 0);
  EXPECT_THAT(exit_capture_read(), HasSubstr("file_read: File handle out of range"));
}

TEST_F(FileLib, DefaultArchiveHidesPlainFilesAndBackslashesReadAsSlashes) {
  std::vector<ArchiveMember> m = {{"shared.dat", {1, 2, 3}}, {"root/sprites.dat", {9, 9}}};
  pack("ROOT.FIB", m, "HUFF");
  // Rewrite the second name with a backslash, as older packers stored it.
  Bytes raw = read_whole("ROOT.FIB");
  size_t at = std::string(raw.begin(), raw.end()).find("root/sprites.dat");
  // The slash follows the four letters of root. The name can be found in the file because the
  // directory is stored unpacked, even with HUFF.
  raw[at + 4] = '\\';
  write_file("ROOT.FIB", raw);
  write_file("shared.dat", {7, 7, 7, 7});
  write_file("plain.txt", {'h', 'i'});
  start_quietly();
  // The disk copy has four bytes and the archive's has three, so the length alone tells which one
  // was served.
  EXPECT_EQ(read_member("SHARED.DAT"), (Bytes{1, 2, 3}));
  EXPECT_EQ(read_member("ROOT/SPRITES.DAT"), (Bytes{9, 9}));
  EXPECT_EQ(read_member("plain.txt"), (Bytes{'h', 'i'}));
  int h = file_open("plain.txt");
  EXPECT_EQ(file_seek(h, 1, 0), 1);
  EXPECT_EQ(file_filelength(h), 2);
  file_close(h);
  EXPECT_EXIT_CAPTURED(file_open("nothere.dat"), 0);
  EXPECT_THAT(exit_capture_read(), HasSubstr("file_open: File missing \"nothere.dat\"\n"));
}

TEST_F(FileLib, WithoutTheDefaultArchiveEverythingIsPlain) {
  write_file("a.pic", Bytes(64768, 3));
  start_quietly();
  EXPECT_THAT(console_, HasSubstr("files systems..\nCan't find ROOT.FIB, using ././ directory\n"));
  EXPECT_EQ(read_member("A.PIC"), Bytes(64768, 3));
  EXPECT_EQ(filelib_archive_count(), 0);
}

TEST_F(FileLib, TheTwoHundredAndFirstOpenFileIsFatal) {
  pack("ROOT.FIB", fifty_members(), "NONE");
  start_quietly();
  // Handles are given out from 0 upwards. Once all are taken, closing 17 leaves it as the sole
  // free slot, which is why the next open must return 17.
  for (int i = 0; i < FILE_HANDLES; ++i) EXPECT_EQ(file_open("root/file1.dat"), i);
  EXPECT_EXIT_CAPTURED(file_open("root/file1.dat"), 0);
  EXPECT_THAT(exit_capture_read(), HasSubstr("file_open: Too many files"));
  file_close(17);
  EXPECT_EQ(file_open("root/file2.dat"), 17);
}

TEST_F(FileLib, ArchivesThatDoNotFitTogetherEvictEachOther) {
  // Two archives of 1.2 MB each in the data directory: only one is resident at a time.
  pack("A.FIB", {{"a.bin", noise(1200000, 1, 16)}}, "LZW1");
  pack("B.FIB", {{"b.bin", noise(1200000, 2, 16)}}, "HUFF");
  start_quietly();
  EXPECT_EQ(filelib_archive_count(), 2);
  // Opening a member loads its archive, so b.bin throws out A.FIB. Indices 0 and 1 are A.FIB and
  // B.FIB.
  EXPECT_EQ(read_member("a.bin"), noise(1200000, 1, 16));
  EXPECT_TRUE(filelib_archive_resident(0));
  EXPECT_EQ(read_member("b.bin"), noise(1200000, 2, 16));
  EXPECT_FALSE(filelib_archive_resident(0));
  EXPECT_TRUE(filelib_archive_resident(1));
  EXPECT_EQ(filelib_resident_total(), 1200000u);
  reset_filelib();
  std::string log = text_of("debug.log");
  EXPECT_THAT(log, HasSubstr("Loading FIB ./A.FIB into memory (LZW CODEC)\n"));
  // Both lines are in one string, so the removal must come directly before the second load.
  EXPECT_THAT(log, HasSubstr("Removing FIB ./A.FIB from memory\nLoading FIB ./B.FIB into memory (Huffman CODEC)\n"));
}

TEST_F(FileLib, AnArchivePastTheThresholdIsListedButCannotBeOpened) {
  // The zeros pack into a small file, so it is the unpacked size that the limit is held against.
  // Starting the library still works and the refusal waits for the open.
  pack("ROOT.FIB", {{"big.raw", Bytes(FIB_MEMORY_THRESHOLD + 1, 0)}}, "LZW1");
  start_quietly();
  EXPECT_THAT(console_, HasSubstr("FIB : ROOT.FIB, LZW CODEC, 2000k in 1 files\n"));
  EXPECT_EXIT_CAPTURED(file_open("big.raw"), 0);
  EXPECT_THAT(exit_capture_read(), HasSubstr("FIB 'ROOT.FIB' is larger than FIB memory theshold"));
}

TEST_F(FileLib, DamagedPackedStreamsEndAtTheFirstOpen) {
  pack("ROOT.FIB", {{"x.dat", noise(5000, 3)}}, "LZW1");
  Bytes raw = read_whole("ROOT.FIB");
  raw[0] ^= 0x80;  // the first code is no longer the clear code
  write_file("ROOT.FIB", raw);
  start_quietly();
  // The exit happens in a child process, so the library stays running here and needs the reset
  // below before it is started again.
  EXPECT_EXIT(file_open("x.dat"), testing::ExitedWithCode(4), "Error bad init code in LZW stream!");
  // A stream that decodes to more than U bytes: U and the member cut to 4000 of 5000 bytes.
  pack("ROOT.FIB", {{"x.dat", noise(5000, 3)}}, "HUFF");
  raw = read_whole("ROOT.FIB");
  fib_put_u32(raw.data() + raw.size() - 4, 4000);
  // The member's length sits at 64 in the 72-byte entry before the 16-byte trailer, 24 bytes from
  // the end. U has to be cut with it: a member reaching past U would already be refused at
  // start-up.
  fib_put_u32(raw.data() + raw.size() - 16 - 72 + 64, 4000);
  write_file("ROOT.FIB", raw);
  reset_filelib();
  start_quietly();
  EXPECT_EXIT_CAPTURED(file_open("x.dat"), 0);
  EXPECT_THAT(exit_capture_read(), HasSubstr("SYSTEM ERROR: CODEC tried to write too many bytes.\n"));
}

TEST_F(FileLib, HostileDirectoriesEndInTheirReports) {
  pack("ROOT.FIB", fifty_members(), "NONE");
  const Bytes good = read_whole("ROOT.FIB");
  const size_t L = good.size();
  // Before the 16-byte trailer lie 50 entries of 72 bytes and the 4-byte count, so the directory
  // starts 3620 bytes from the end.
  const size_t dir = L - 16 - 4 - 50 * 72;
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* message;
    int line;
  };
  // The trailer holds the magic at L - 16, the directory's place relative to the end at L - 12,
  // the codec at L - 8 and U at L - 4. A place of -L - 1 falls one byte before the file, and -18
  // leaves 2 bytes before the trailer, too few for the count. The huge count times 72 does not fit
  // in 32 bits.
  const std::vector<Case> cases = {
      {"short file", [](Bytes& b) { b.resize(10); }, "Invalid FIB file!", 365},
      {"FIB1", [&](Bytes& b) { std::memcpy(&b[L - 16], "FIB1", 4); }, "Old FIB1 format!", 363},
      {"IGL1", [&](Bytes& b) { std::memcpy(&b[L - 16], "IGL1", 4); }, "Old IGL1 format!", 364},
      {"magic", [&](Bytes& b) { std::memcpy(&b[L - 16], "ZIP!", 4); }, "Invalid FIB file!", 365},
      {"codec", [&](Bytes& b) { std::memcpy(&b[L - 8], "lzw1", 4); }, "Unsupported CODEC!", 377},
      {"directory past the end", [&](Bytes& b) { fib_put_u32(&b[L - 12], 8); }, "Corrupt FIB file!", 456},
      {"directory before the start", [&](Bytes& b) { fib_put_u32(&b[L - 12], uint32_t(-int32_t(L) - 1)); }, "Corrupt FIB file!", 456},
      {"directory in the trailer", [&](Bytes& b) { fib_put_u32(&b[L - 12], uint32_t(-18)); }, "Corrupt FIB file!", 456},
      {"huge count", [&](Bytes& b) { fib_put_u32(&b[dir], 0xFFFFFFFFu); }, "Corrupt FIB file!", 456},
      {"one entry too many", [&](Bytes& b) { fib_put_u32(&b[dir], 51); }, "Corrupt FIB file!", 456},
      {"member past U", [&](Bytes& b) { fib_put_u32(&b[dir + 4 + 64], 0xFFFFFFF0u); }, "Corrupt FIB file!", 456},
      {"offset past U", [&](Bytes& b) { fib_put_u32(&b[dir + 4 + 68], 0xFFFFFFF0u); }, "Corrupt FIB file!", 456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bad = good;
    c.damage(bad);
    write_file("ROOT.FIB", bad);
    EXPECT_EXIT_CAPTURED(init_filelib(), 0);
    std::string out = exit_capture_read();
    EXPECT_THAT(out, HasSubstr(std::string("SYSTEM ERROR: ") + c.message + "\n"));
    EXPECT_THAT(out, HasSubstr("filelib.c:" + std::to_string(c.line)));
  }
}

TEST_F(FileLib, CopyCodecArchivesStopAfterTheirData) {
  pack("ROOT.FIB", {{"one", {1, 2, 3}}, {"two", {4, 5}}, {"none", {}}}, "NONE");
  start_quietly();
  EXPECT_EQ(read_member("two"), (Bytes{4, 5}));
  EXPECT_EQ(read_member("none"), Bytes{});
  EXPECT_EQ(filelib_resident_total(), 5u);
}

TEST_F(FileLib, RegisterAndPreloadTables) {
  start_quietly();
  write_file("new.zob", {5, 6, 7});
  // The file was written after start-up had listed the folder, so it has to be registered to be
  // found.
  file_register("new.zob");
  file_register("NEW.ZOB");  // already listed: nothing happens
  EXPECT_EQ(read_member("New.Zob"), (Bytes{5, 6, 7}));
  write_file("pal.dat", Bytes(768, 1));
  file_register("pal.dat");
  uint8_t* zob = nullptr;
  uint8_t* zob_end = nullptr;
  int zob_len = 0;
  uint8_t* pal = nullptr;
  // The first row asks for start, end and length, the second for the start alone with null for the
  // rest; the last row closes the table.
  LoadItem table[] = {{"NEW.ZOB", &zob, &zob_end, &zob_len, 0}, {"pal.dat", &pal, nullptr, nullptr, 0}, {"", nullptr, nullptr, nullptr, 0}};
  load_all_data(table);
  EXPECT_EQ(zob_len, 3);
  EXPECT_EQ(zob_end, zob + 3);
  EXPECT_EQ(zob[2], 7);
  EXPECT_EQ(pal[767], 1);
  EXPECT_EQ(table[0].flags & LOAD_ITEM_LOADED, LOAD_ITEM_LOADED);
  free_all_data(table);
  EXPECT_EQ(table[1].flags, 0);
  // The flags were cleared by the first call, so this one only logs that the files were not
  // loaded.
  free_all_data(table);
  reset_filelib();
  EXPECT_EQ(mem_live_blocks(), 0);
  std::string log = text_of("debug.log");
  EXPECT_THAT(log, HasSubstr("Loading file list:\nloading NEW.ZOB\nloading pal.dat\ndone.\n\n"));
  EXPECT_THAT(log, HasSubstr("freeing NEW.ZOB, len 3, mem 0x"));
  EXPECT_THAT(log, HasSubstr("File NEW.ZOB was not loaded.\n"));
  EXPECT_EXIT_CAPTURED(file_register("x"), 0);
  EXPECT_THAT(exit_capture_read(), HasSubstr("file_open: Filelib not initialized"));
}
