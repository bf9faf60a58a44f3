// The opening flight: the warp stars of the briefing, the star field turned with a camera,
// the briefing's words, and the flight itself with and without an Esc inside flight A.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "act_two/flight.h"
#include "act_two/scenes.h"
#include "act_two/stars.h"
#include "act_two/state.h"
#include "engine/engine.h"
#include "engine/vector.h"
#include "kernel/sysmem.h"
#include "input/key.h"
#include "platform/pc_clock.h"
#include "platform/pc_display.h"
#include "platform/pc_test.h"
#include "tests/act_golden.h"
#include "tests/act_two/story_fixture.h"
#include "tests/kernel/exit_capture.h"
#include "tests/scratch.h"
#include "video/driver.h"
#include "video/palette.h"
#include "video/pcx.h"

namespace {

namespace fs = std::filesystem;

// A back buffer of the test's own.
class OwnFrame : public testing::Test {
 protected:
  void SetUp() override {
    fillLineTables();
    frame.assign(FRAME_BYTES, 0);
    saved = backBuffer;
    backBuffer = frame.data();
  }
  void TearDown() override { backBuffer = saved; }
  int setPixels() const {
    int n = 0;
    for (uint8_t v : frame) n += v != 0;
    return n;
  }
  std::vector<uint8_t> frame;
  uint8_t* saved = nullptr;
};

using WarpStars = OwnFrame;

TEST_F(WarpStars, EnterFromTheRightLeaveOnTheLeftAndDoNotComeBack) {
  struct Case {
    int32_t x;
    uint8_t speed;
    int first, last;  // the passes (1..100) after which the star is first and last on the frame; 0 never
  };
  const Case cases[] = {
      {19999, 1, 0, 0},      // far out and slow: never reaches the frame
      {3419, 31, 100, 100},  // enters on the last pass, at column 319
      {330, 10, 2, 33},      // 310 after two passes, 0 after 33, then gone
      {5, 10, 0, 0},         // leaves at once and is not brought back
      {319, 1, 1, 100},      // on the frame through every pass
  };
  for (const Case& c : cases) {
    WarpStar star{c.x, 77, 200, c.speed};
    int first = 0, last = 0;
    for (int pass = 1; pass <= WARP_PASSES; pass++) {
      std::fill(frame.begin(), frame.end(), 0);
      moveWarpStars(&star, 1);
      EXPECT_EQ(star.x, c.x - pass * c.speed);
      if (setPixels() == 0) continue;
      ASSERT_EQ(setPixels(), 1);
      EXPECT_EQ(frame[77 * FRAME_W + star.x], 200) << c.x << " pass " << pass;
      if (!first) first = pass;
      last = pass;
    }
    EXPECT_EQ(first, c.first) << c.x;
    EXPECT_EQ(last, c.last) << c.x;
  }
}

TEST(WarpStarsMade, TakeXYColourAndSpeedFromTheStandardGeneratorInThatOrder) {
  std::srand(4242);
  createWarpStars();
  std::srand(4242);
  for (int i = 0; i < 3; i++) {
    const int x = std::rand() % 20000, y = std::rand() % 200, colour = std::rand() & 255, speed = std::rand() % 32;
    EXPECT_EQ(warpStars[i].x, x);
    EXPECT_EQ(warpStars[i].y, y);
    EXPECT_EQ(warpStars[i].colour, colour);
    EXPECT_EQ(warpStars[i].speed, speed == 0 ? 1 : speed);
  }
  for (const WarpStar& s : warpStars) {
    EXPECT_GE(s.x, 0);
    EXPECT_LT(s.x, 20000);
    EXPECT_GE(s.y, 0);
    EXPECT_LT(s.y, 200);
    EXPECT_GE(s.speed, 1);
    EXPECT_LE(s.speed, 31);
  }
}

// A star world of six stars through a kiv2 star pipeline: 0 ahead, 1 ahead but odd, 2 behind
// and off to the side, 3 behind (odd), 4 ahead but outside the view volume, 5 (odd).
class StarField : public OwnFrame {
 protected:
  void SetUp() override {
    OwnFrame::SetUp();
    mem_set_manager(nullptr);
    init_mem();
    initTrigTables();
    world = allocWorld(1);
    act2.starWorld = allocWorld(2);
    stars = allocObject(6, 0, 0, kiv2Engine);
    worldAddObjects(act2.starWorld, stars);
    objectSetPosition(stars, 0, 0, 0);  // no offset, so the test knows where each star is
    stars->faceMode = 3;
    const float places[6][3] = {{0, 0, 1000}, {0, 50, 1000}, {300, 0, -1000}, {0, 0, -500}, {2000, 2000, 1000}, {10, 10, 900}};
    for (int i = 0; i < 6; i++) {
      stars->VertexList[i].position = Vector{places[i][0], places[i][1], places[i][2]};
      act2.starColour[i] = static_cast<uint8_t>(150 + i);
    }
    act2.starPipeline = allocPipeline(1500, kiv2Render);
    pipelineSetCamera(act2.starPipeline, &act2.starWorld->camera);
  }
  void TearDown() override {
    freePipeline(act2.starPipeline);
    freeWorld(act2.starWorld);
    freeWorld(world);
    act2.starPipeline = nullptr;
    act2.starWorld = nullptr;
    reset_mem();
    OwnFrame::TearDown();
  }
  void draw(int ay) {
    std::fill(frame.begin(), frame.end(), 0);
    cameraSetAngles(&world->camera, 0, ay, 0);
    cameraSetPosition(&world->camera, 5000, -7000, 123);  // never used: the stars keep the origin
    drawStars(world);
  }
  uint8_t at(int i) const {
    const Vertex& v = stars->VertexList[i];
    return frame[v.screenY * FRAME_W + v.screenX];
  }
  World* world = nullptr;
  Object* stars = nullptr;
};

TEST_F(StarField, OnlyEvenStarsAheadOfTheCameraAreDrawn) {
  draw(0);
  EXPECT_EQ(frame[100 * FRAME_W + 160], 150);  // star 0, straight ahead
  EXPECT_EQ(setPixels(), 1);                    // 1 and 5 are odd, 2 and 3 behind, 4 outside
  EXPECT_EQ(act2.starWorld->camera.angles.y, 0.0f);
  EXPECT_EQ(act2.starWorld->camera.position.x, 0.0f);
}

TEST_F(StarField, TurnedHalfRoundTheOtherHalfShowsAndTheFirstIsNotLeftBehind) {
  draw(0);
  ASSERT_EQ(frame[100 * FRAME_W + 160], 150);
  draw(180);
  // Star 0 is behind now: its screen position is still last frame's, and nothing is there.
  EXPECT_EQ(stars->VertexList[0].rejected, 1);
  EXPECT_EQ(frame[100 * FRAME_W + 160], 0);
  // Star 2 is ahead, 150 pixels off the middle; 3 is ahead too but odd.
  EXPECT_EQ(stars->VertexList[2].rejected, 0);
  EXPECT_EQ(stars->VertexList[2].screenY, 100);
  EXPECT_EQ(std::abs(stars->VertexList[2].screenX - 160), 150);
  EXPECT_EQ(at(2), 152);
  EXPECT_EQ(setPixels(), 1);
  EXPECT_EQ(act2.starWorld->camera.angles.y, 180.0f);
}

TEST_F(StarField, AStarOutsideTheViewVolumeIsNotDrawnAtItsOldPlace) {
  // Star 4 is accepted when the view turns towards it, then rejected as it turns away again
  // while still ahead of the camera (its depth above 0).
  stars->VertexList[4].position = Vector{200, 0, 1000};
  draw(0);
  ASSERT_EQ(stars->VertexList[4].rejected, 0);
  const int oldX = stars->VertexList[4].screenX, oldY = stars->VertexList[4].screenY;
  EXPECT_EQ(frame[oldY * FRAME_W + oldX], 154);
  stars->VertexList[4].position = Vector{2000, 2000, 1000};
  draw(0);
  EXPECT_EQ(stars->VertexList[4].rejected, 1);
  EXPECT_GT(stars->VertexList[4].view.z, 0.0f);
  EXPECT_EQ(frame[oldY * FRAME_W + oldX], 0);
}

TEST(Briefing, NineLinesOfAtMost42CharactersUnderItsHeading) {
  EXPECT_STREQ(briefingHeading, "Mission briefing");
  for (int i = 0; i < BRIEFING_LINES; i++) {
    const std::string line = briefingLines[i];
    EXPECT_FALSE(line.empty());
    // 42 characters at the 6-pixel step from x 67 end at the frame's right edge.
    EXPECT_LE(BRIEFING_X + 6 * int(line.size()), FRAME_W) << line;
    for (char ch : line) EXPECT_TRUE(ch >= 32 && ch < 127) << line;
  }
  for (int i = 1; i < 8; i++) EXPECT_EQ(briefingLineY[i] - briefingLineY[i - 1], 6);
  EXPECT_EQ(briefingLineY[0], 30);
  EXPECT_EQ(briefingLineY[8], 82);
}

class OpeningFlight : public story::StoryScene {
 protected:
  std::vector<uint8_t> dac() const {
    std::vector<uint8_t> rgb(PALETTE_BYTES);
    pc_dac_read(0, 256, rgb.data());
    return rgb;
  }
  std::vector<uint8_t> pictureColours(const char* name) {
    std::vector<uint8_t> pixels(FRAME_BYTES), palette(PALETTE_BYTES);
    readPcx(name, pixels.data(), palette.data(), FRAME_BYTES, igl1_file_ops);
    return palette;
  }
  void run() {
    std::memset(act2.picturePalette, 0x2A, sizeof act2.picturePalette);
    // The kernel's fade adds onto the palette its last fade left, black in a fresh process.
    std::memset(&fadeWork, 0, sizeof fadeWork);
    openingFlight();
  }
  bool briefingRan() const {
    for (uint8_t v : act2.picturePalette)
      if (v != 0x2A) return true;
    return false;
  }
  std::vector<uint8_t> space() const { return std::vector<uint8_t>(engineSpacePalette(), engineSpacePalette() + PALETTE_BYTES); }
};

TEST_F(OpeningFlight, MeasuresTheTickRateThenFliesBothFlightsWithTheBriefingBetween) {
  startStory();
  const uint64_t start = pc_now_us();
  run();
  EXPECT_GE(act2.ticksPerSecond, 60u);
  EXPECT_LE(act2.ticksPerSecond, 80u);
  EXPECT_TRUE(briefingRan());
  EXPECT_EQ(std::vector<uint8_t>(act2.picturePalette, act2.picturePalette + PALETTE_BYTES), pictureColours("hq-demo2.pcx"));
  EXPECT_EQ(dac(), space());
  EXPECT_EQ(flightWorldA, nullptr);
  EXPECT_EQ(flightWorldB, nullptr);
  EXPECT_EQ(act2.frameIndex, FLIGHT_B_FRAMES);
  EXPECT_EQ(act2.sceneFps, FLIGHT_B_FPS);
  // A second for the measurement, 166 steps at 30 and 46 at 50, and the fade and the
  // briefing with the clock stopped: well over ten seconds.
  EXPECT_GT(pc_now_us() - start, 10'000'000u);
  EXPECT_TRUE(act2.clockRunning);
}

TEST_F(OpeningFlight, EscHeldFromTheStartEndsEachFlightAtItsFirstFrameBeforeTheFade) {
  startStory();
  pc_test_key(SC_ESC);
  run();
  pc_test_key(SC_ESC | 0x80);
  EXPECT_FALSE(briefingRan());
  EXPECT_EQ(dac(), std::vector<uint8_t>(PALETTE_BYTES, 0));  // the fade at frame 8 never came
  EXPECT_EQ(act2.frameIndex, 1);                              // flight B's one step
  EXPECT_GE(act2.ticksPerSecond, 60u);
}

TEST_F(OpeningFlight, EscInFlightAAfterTheFadeSkipsTheBriefing) {
  startStory();
  // The measurement takes a second; flight A reaches frame 8 (the fade) in its first tenth of
  // a second and frame 260 only after four more: a tap two seconds in falls between them.
  const uint64_t now = pc_now_us() / 1000;
  ASSERT_TRUE(pc_test_set_keys((std::to_string(now + 3000) + ":Esc").c_str()));
  run();
  EXPECT_FALSE(briefingRan());
  EXPECT_EQ(dac(), space());
  // Flight B starts while the tap may still be down: it flies one step or all of them.
  EXPECT_TRUE(act2.frameIndex == 1 || act2.frameIndex == FLIGHT_B_FRAMES) << act2.frameIndex;
}

[[noreturn]] void printingTrap(int status, const char* message) {
  std::printf("[trap %d: %s]\n", status, message ? message : "");
  std::fflush(stdout);
  std::_Exit(7);
}

TEST_F(OpeningFlight, AFirstWorldWithoutObjectsIsRefusedNamingIt) {
  EXPECT_EXIT_CAPTURED(
      {
        put("scene1.wld", ending::wldBytes(332, {{0, 0, 0, -3000, 0, 0, 0}, {331, 0, 0, -2000, 0, 0, 0}}, {}));
        startStory();
        sys_set_error_trap(printingTrap);
        openingFlight();
        std::_Exit(0);
      },
      7);
  const std::string out = exit_capture_read();
  EXPECT_NE(out.find("[trap 3: openingFlight: \"scene1.wld\" has no object 0]"), std::string::npos) << out;
}

// The whole act run as a user runs it, with and without an Esc tapped inside flight A.
struct ActRun {
  int status = -1;
  long long lastUs = 0;
};

ActRun playAct(const fs::path& dir, const std::string& env) {
  fs::remove_all(dir / "rec");
  fs::create_directories(dir / "rec");
  const std::string command = "cd '" + dir.string() + "' && env KIV_VIDEO=headless KIV_RECORD=rec " + env +
                              " ./kiv2.dat arg2 > out.txt 2> err.txt";
  const int raw = std::system(command.c_str());
  ActRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::istringstream log(kiv_golden_slurp(dir / "rec" / "frames.log"));
  long long t = 0;
  std::string crc;
  while (log >> t >> crc) run.lastUs = t;
  return run;
}

TEST(OpeningFlightRun, EscInsideFlightASkipsTheBriefingAndTheActEndsSoonerByItsLength) {
  const fs::path dir = kiv_scratch_path("kiv_flight_");
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  kiv_link_show_files(dir, KIV_SHOW_DIR);
  const ActRun plain = playAct(dir, "");
  // Flight A runs from about 7.1 s to 12.6 s of the act, the briefing inside it after 11.6 s.
  const ActRun skipped = playAct(dir, "KIV_KEYS=9100:Esc");
  fs::remove_all(dir);
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(skipped.status, 0);
  // The briefing: 1.4 s of warp stars, a second's look, the typing and 1.5 s to read.
  EXPECT_GT(plain.lastUs - skipped.lastUs, 5'000'000) << plain.lastUs << " " << skipped.lastUs;
}

}  // namespace
