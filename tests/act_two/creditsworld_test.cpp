// The credits world: its set-up, the overlay and light-map scrolls with their text, the
// animation starting over from its first keys, the refusal of a world too small, the fade, and
// the whole scene with the closing scroll on bishoujo.uni's clock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "act_two/closing.h"
#include "act_two/creditsworld.h"
#include "act_two/scenes.h"
#include "act_two/smallfont.h"
#include "engine/object.h"
#include "engine/world.h"
#include "platform/pc_display.h"
#include "tests/act_two/ending_fixture.h"
#include "tests/kernel/exit_capture.h"
#include "video/driver.h"
#include "video/palette.h"

namespace {

using namespace ending;

[[noreturn]] void printingTrap(int status, const char* message) {
  std::printf("[trap %d: %s]\n", status, message ? message : "");
  std::fflush(stdout);
  std::_Exit(7);
}

Bytes triangleBin() { return binBytes({{-50, -50, 0, 10, 10}, {50, -50, 0, 200, 10}, {-50, 50, 0, 10, 200}}, {{0, 1, 2}}, 5); }

// A world of `objects` triangles whose camera and objects move along x from frame 0 to frame
// endFrame - 1, each at its own pace; `far` puts the objects beyond the far limit, out of the
// picture.
Bytes movingWorld(int32_t endFrame, int objects, bool far) {
  const int32_t last = endFrame - 1;
  std::vector<WldObject> list;
  for (int i = 0; i < objects; i++) {
    const int32_t z = far ? 50000 : 500 * i;
    list.push_back({"TRI.BIN", {{0, 0, 0, z, 0, 0, 0}, {last / 2, 100 * i, 50, z, 0, 10 * i, 0}, {last, 0, 0, z, 0, 0, 0}},
                    {0, 0, 0, 0, 0, z}});
  }
  return wldBytes(endFrame, {{0, 0, 0, -3000, 0, 0, 0}, {last, 490, -70, -3000, 0, 0, 5}}, list);
}

class CreditsWorld : public EndingScene {
 protected:
  void open(const Bytes& world, int32_t cpuOption = 1) {
    put("TRI.BIN", triangleBin());
    put("credits.wld", world);
    start();
    act2.cpuOption = cpuOption;
    scene = creditsWorldOpen();
  }
  void TearDown() override {
    if (scene) freeWorld(scene);
    act2.cpuOption = 1;
    EndingScene::TearDown();
  }
  std::vector<uint8_t> dac() const {
    std::vector<uint8_t> rgb(PALETTE_BYTES);
    pc_dac_read(0, 256, rgb.data());
    return rgb;
  }
  World* scene = nullptr;
};

TEST_F(CreditsWorld, OpenSetsTheSpacePaletteTexturesAndTheLightMappedObject) {
  open(movingWorld(50, 4, false));
  EXPECT_EQ(dac(), std::vector<uint8_t>(engineSpacePalette(), engineSpacePalette() + PALETTE_BYTES));
  EXPECT_EQ(scene->camera.position.z, -3000.0f);
  EXPECT_EQ(act2.endingPipeline->camera, &scene->camera);
  EXPECT_EQ(0, std::memcmp(act2.pictureBuffer, engineLightMap(), 65536));
  EXPECT_EQ(act2.frameIndex, 0);
  for (int32_t cpu : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "cpuOption " << cpu);
    freeWorld(scene);
    act2.cpuOption = cpu;
    scene = creditsWorldOpen();
    for (int32_t i = 0; i < 4; i++) {
      const Face& face = scene->objects[i]->FaceList[0];
      EXPECT_EQ(face.texture, i == 0 ? 0 : 3) << i;
      // The slower machines draw every face of every object gouraud-shaded.
      EXPECT_EQ(face.shading, cpu > 1 ? 3 : (i == 2 ? 9 : 5)) << i;
    }
  }
}

// The glyphs of `text` into a 256-wide map as drawText256 puts them, offsets 1..65535 only.
void referenceText256(std::vector<uint8_t>& map, int x, int y, const char* text, uint8_t colour) {
  for (int i = 0; text[i]; i++)
    for (int r = 0; r < 8; r++)
      for (int c = 0; c < 8; c++) {
        if (!(smallFont[static_cast<unsigned char>(text[i])][r] & (0x80 >> c))) continue;
        const int64_t at = int64_t(x) + 8 * i + c + 256 * int64_t(y + r);
        if (at >= 1 && at <= 65535) map[size_t(at)] = colour;
      }
}

TEST_F(CreditsWorld, TheLightMapRisesTwoRowsAFrameRefilledFromItsCopy) {
  open(movingWorld(50, 4, true));
  uint8_t* map = engineLightMap();
  std::vector<uint8_t> expected(65536);
  for (int j = 0; j < 65536; j++) {
    map[j] = uint8_t((j * 7 + j / 256) & 7);
    expected[j] = map[j];
    act2.pictureBuffer[j] = uint8_t(16 + (j * 13 + 5) % 200);  // the copy, unlike the map
  }
  for (const char* text : {"", "AB", "Credits, as the map holds them"}) {
    SCOPED_TRACE(text);
    worldCreditLine(scene, text);
    const int len = int(std::strlen(text));
    for (int f = 0; f < 4; f++) {
      std::memmove(expected.data(), expected.data() + 512, 65536 - 512);
      std::memcpy(expected.data() + 65536 - 512, act2.pictureBuffer + 65536 - 512, 512);
      referenceText256(expected, (16 - len / 2) * 8, 254 - 2 * f, text, 7);
    }
    ASSERT_EQ(std::vector<uint8_t>(map, map + 65536), expected);
  }
}

TEST_F(CreditsWorld, TheOverlayRisesOverTheFrameInItsOwnColour) {
  open(movingWorld(50, 4, true));
  uint8_t* overlay = act2.overlayBuffer;
  overlay[100 * FRAME_W + 50] = 15;
  worldCreditLine(scene, "A");
  // The screen shows the last frame: the overlay after its fourth scroll, on the cleared frame.
  auto glyph = [](int r, int c) { return r >= 0 && r < 8 && (smallFont['A'][r] & (0x80 >> c)) != 0; };
  for (int i = 0; i < FRAME_BYTES; i++) {
    const int x = i % FRAME_W, y = i / FRAME_W;
    const bool dot = x == 50 && y == 92;
    const bool letter = x >= 160 && x < 168 && y >= 192 && y <= 197 && glyph(y - 192, x - 160);
    ASSERT_EQ(screenPtr[i], dot || letter ? 15 : 0) << x << " " << y;
    ASSERT_EQ(backBuffer[i], 0) << x << " " << y;  // cleared after the show, nothing drawn since
  }
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++) EXPECT_EQ(overlay[(192 + r) * FRAME_W + 160 + c], glyph(r, c) ? 15 : 0);
}

// An animation of 50 frames under the 264 of the lines starts over five times, each time from
// its first keys: the camera and every object where a fresh copy of the world has them at that
// frame. The fifth object, beyond the four the scene names, starts over too.
TEST_F(CreditsWorld, AShortAnimationStartsOverFromItsFirstKeys) {
  constexpr int32_t END = 50;
  const Bytes world = movingWorld(END, 5, false);
  open(world);
  World* fresh = worldLoad("credits.wld", igl1_file_ops);
  struct Place {
    Vector camera;
    std::vector<Vector> objects;
  };
  std::vector<Place> reference;
  for (int32_t f = 0; f < END; f++) {
    worldPlay(f, fresh);
    Place p{fresh->camera.position, {}};
    for (int32_t i = 0; i < fresh->objectCount; i++) p.objects.push_back(fresh->objects[i]->position);
    reference.push_back(p);
  }
  freeWorld(fresh);
  for (int line = 0; line < 66; line++) {
    worldCreditLine(scene, "");
    const int32_t played = (4 * line + 3) % END;  // the frame the line's last frame played
    EXPECT_EQ(act2.frameIndex, (played + 1) % END) << line;
    const Place& p = reference[size_t(played)];
    // Right after the last frame the camera stands where the scene resets it.
    const Vector camera = played == END - 1 ? Vector{0, 0, -3000} : p.camera;
    ASSERT_EQ(scene->camera.position.x, camera.x) << line;
    ASSERT_EQ(scene->camera.position.z, camera.z) << line;
    for (int32_t i = 0; i < scene->objectCount; i++) {
      ASSERT_EQ(scene->objects[i]->position.x, p.objects[size_t(i)].x) << line << " object " << i;
    }
  }
}

TEST_F(CreditsWorld, AWorldOfFewerThanFourObjectsIsRefused) {
  EXPECT_EXIT_CAPTURED(
      {
        put("TRI.BIN", triangleBin());
        put("credits.wld", movingWorld(50, 3, false));
        start();
        sys_set_error_trap(printingTrap);
        creditsWorldOpen();
        std::_Exit(0);
      },
      7);
  const std::string out = exit_capture_read();
  EXPECT_NE(out.find("[trap 3: creditsWorld: \"credits.wld\" has fewer than four objects]"), std::string::npos)
      << out;
}

TEST_F(CreditsWorld, CloseLeavesTheSpacePaletteAllZero) {
  open(movingWorld(50, 4, true));
  creditsWorldClose(scene);
  scene = nullptr;
  EXPECT_EQ(std::vector<uint8_t>(engineSpacePalette(), engineSpacePalette() + PALETTE_BYTES),
            std::vector<uint8_t>(PALETTE_BYTES, 0));
  EXPECT_EQ(dac(), std::vector<uint8_t>(PALETTE_BYTES, 0));
}

// The scene on the generated world over "bishoujo.uni" from order 30, then the closing scroll:
// both are over before the song's last chord.
TEST_F(CreditsWorld, WithTheClosingScrollEndsBeforeBishoujosLastOrder) {
  start();
  song_start(act2.bishoujoSong, song_channels(act2.bishoujoSong));
  song_set_position(30);
  creditsWorld();
  EXPECT_EQ(song_position(), 32);
  closingScroll();
  EXPECT_FALSE(song_finished());
  EXPECT_LT(song_position(), 47);
}

}  // namespace
