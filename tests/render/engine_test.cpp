// The engine's texture table and its use of the file library.
#include <gtest/gtest.h>

#include "tests/scratch.h"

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
#include "video/font.h"

namespace {

class EngineTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    dir = kiv_scratch_path("kiv_engine_textures_").string() + "/";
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
