// The engine's texture table and its use of the file library.
#include <gtest/gtest.h>

#include "tests/scratch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/cppoly.h"
#include "engine/engine.h"
#include "files/archive.h"
#include "files/filelib.h"
#include "kernel/settings.h"
#include "tests/kernel/exit_capture.h"
#include "tests/render/raster_fixture.h"
#include "tools/kivdata/kd_engine.h"
#include "video/driver.h"
#include "video/font.h"

namespace {

class EngineTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    // Named for the process only: the folder becomes data_path and the archive's name, which
    // hold 63 characters, too few for the test's name. Tests of one process run one at a time.
    dir = testing::TempDir() + "kiv_et_" + std::to_string(kiv_test_pid) + "/";
    std::filesystem::create_directories(dir);
    writeFile("FIRST.MAP", std::vector<uint8_t>(TEXTURE_BYTES, 17));
    writeFile("SECOND.MAP", std::vector<uint8_t>(TEXTURE_BYTES, 29));
    writeFile("SHORT.MAP", std::vector<uint8_t>(1000, 40));
    std::snprintf(data_path, sizeof data_path, "%s", dir.c_str());
    std::snprintf(fib_name, sizeof fib_name, "%s", "NO_SUCH.FIB");
    if (!filelib_initialised()) init_filelib();
    engineFreeTextures();
  }
  void TearDown() override {
    engineFreeTextures();
    std::filesystem::remove_all(dir);
  }

  void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen((dir + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  std::string dir;
};

}  // namespace

TEST_F(EngineTest, TexturesTakeTheNextSlotInLoadingOrder) {
  EXPECT_EQ(loadTexture("FIRST.MAP"), 0);
  EXPECT_EQ(loadTexture("SECOND.MAP"), 1);
  EXPECT_EQ(loadTexture("SHORT.MAP"), 2);
  ASSERT_EQ(textureCount, 3);
  EXPECT_EQ(textureLookup(1)[65535], 29);
  EXPECT_EQ(textureLookup(2)[999], 40);
  EXPECT_EQ(textureLookup(2)[1000], 0);  // a short file leaves the rest black
  EXPECT_EQ(textureLookup(3), nullptr);
  EXPECT_EQ(textureLookup(-1), nullptr);
}

TEST_F(EngineTest, TheTableRefusesTexture256) {
  static uint8_t slab[TEXTURE_BYTES];
  EXPECT_EXIT_CAPTURED(
      {
        for (int i = 0; i < TEXTURE_SLOTS; ++i) textureStore(slab);
        loadTexture("FIRST.MAP");
      },
      0);
  EXPECT_NE(exit_capture_read().find("texture table full"), std::string::npos);
  EXPECT_EXIT_CAPTURED(
      {
        for (int i = 0; i <= TEXTURE_SLOTS; ++i) textureStore(slab);
      },
      0);
  EXPECT_NE(exit_capture_read().find("texture table full"), std::string::npos);
}

TEST_F(EngineTest, TextBeforeEngineStartDrawsNothing) {
  ASSERT_EQ(engineFont, nullptr);
  textPrintf(10, 10, "%s", "HELLO");
  EXPECT_EQ(countFrom(0), 0);
}

// The engine's start and stop with the generated engine files packed in an archive: every file
// of the list is found and bound, text draws with the loaded font, and after the stop and the
// file library's shutdown the memory manager's table holds exactly the blocks it held before
// the start (those of the other tests in this program).
TEST_F(EngineTest, StartAndStopWithTheArchivedFileListLeaveNoBlocks) {
  std::vector<KdFile> files;
  kdEngineFiles(files);
  std::vector<ArchiveMember> members;
  for (const KdFile& f : files) members.push_back({f.name, f.bytes});
  const std::string archive = dir + "ENGINE.FIB";
  std::string error;
  ASSERT_TRUE(archive_write_fib2(archive, members, "LZW1", &error)) << error;
  const std::string empty = kiv_scratch_path("kiv_engine_empty_").string() + "/";
  std::filesystem::create_directories(empty);

  reset_filelib();
  const int before = mem_live_blocks();
  std::snprintf(fib_name, sizeof fib_name, "%s", archive.c_str());
  std::snprintf(data_path, sizeof data_path, "%s", empty.c_str());
  init_filelib();
  engineInit();
  ASSERT_NE(engineFont, nullptr);
  ASSERT_NE(phongTable, nullptr);
  EXPECT_GE(enginePointerCount, 2u);
  EXPECT_EQ(_current_pointer, &enginePointers[1]);
  EXPECT_GT(engineSpriteCount, 0u);
  ASSERT_NE(pointerPalette, nullptr);
  ASSERT_NE(spacePalette, nullptr);
  textPrintf(10, 10, "%s", "HELLO");
  EXPECT_GT(countFrom(0), 0);
  EXPECT_GT(mem_live_blocks(), before);

  engineDeinit();
  EXPECT_EQ(engineFont, nullptr);
  EXPECT_EQ(phongTable, nullptr);
  EXPECT_EQ(_current_pointer, nullptr);
  reset_filelib();
  EXPECT_EQ(mem_live_blocks(), before);
}

// Act two's slot 99: any filled slot is found, whatever the count of loaded textures.
TEST_F(EngineTest, InstalledSlotIsFoundAndCleared) {
  static uint8_t height[TEXTURE_BYTES];
  textureInstall(99, height);
  EXPECT_EQ(textureLookup(99), height);
  EXPECT_EQ(textureCount, 0);
  EXPECT_EQ(loadTexture("FIRST.MAP"), 0) << "loading still takes the next slot";
  EXPECT_EQ(textureLookup(99), height);
  textureClear(99);
  EXPECT_EQ(textureLookup(99), nullptr);
  EXPECT_NE(textureLookup(0), nullptr);
  EXPECT_EQ(textureLookup(TEXTURE_SLOTS), nullptr);
}

TEST_F(EngineTest, InstallingPassesAndFreesSlots) {
  static uint8_t mine[TEXTURE_BYTES], other[TEXTURE_BYTES];
  textureInstall(1, mine);
  EXPECT_EQ(loadTexture("FIRST.MAP"), 0);
  EXPECT_EQ(textureStore(other), 2) << "slot 1 is taken";
  EXPECT_EQ(textureLookup(1), mine);

  const int live = mem_live_blocks();
  textureInstall(0, other);  // over the block loadTexture allocated
  EXPECT_EQ(mem_live_blocks(), live - 1);
  EXPECT_EQ(textureLookup(0), other);
  textureClear(0);
  EXPECT_EQ(mem_live_blocks(), live - 1) << "the caller's block is not freed";
}

TEST_F(EngineTest, SlotsOutsideTheTableAreRefused) {
  static uint8_t block[TEXTURE_BYTES];
  EXPECT_EXIT_CAPTURED(textureInstall(TEXTURE_SLOTS, block), 0);
  EXPECT_NE(exit_capture_read().find("slot out of range"), std::string::npos);
  EXPECT_EXIT_CAPTURED(textureClear(-1), 0);
  EXPECT_NE(exit_capture_read().find("slot out of range"), std::string::npos);
}

TEST_F(EngineTest, SwappingTheLightMapReturnsTheOldOne) {
  static uint8_t shadow[TEXTURE_BYTES];
  uint8_t* const first = phongTable;
  EXPECT_EQ(engineSetLightMap(shadow), first);
  EXPECT_EQ(engineLightMap(), shadow);
  EXPECT_EQ(phongTable, shadow) << "the renderer reads the swapped map";
  engineLightMap()[65535] = 6;
  EXPECT_EQ(shadow[65535], 6);
  EXPECT_EQ(engineSetLightMap(first), shadow);
  EXPECT_EQ(phongTable, first);
}

TEST_F(EngineTest, TheOlderStartFillsTheDriversDivisionTable) {
  std::fill(std::begin(divTable), std::end(divTable), 0x5A5A5A5A);
  startEngineTables();
  EXPECT_EQ(divEntry(1, 2), 32768);
  EXPECT_EQ(divEntry(-7, 2), -229376);
  EXPECT_EQ(divEntry(319, -320), -65331);
  EXPECT_EQ(divEntry(0, 5), 0);
  EXPECT_EQ(divEntry(5, 0), 0);
}
