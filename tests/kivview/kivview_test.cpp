// kivview run headless on every file kind: the frames it shows carry the picture and move.
#include <gtest/gtest.h>

#include "tests/scratch.h"

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr size_t kFrameRgb = 320 * 200 * 3;
constexpr int32_t KF_ACTIVE_CAMERA_BIT = 1;  // a camera key's flag: this camera views from here

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  int status = -1;
  std::string out, err;
  std::vector<std::string> frames;  // raw RGB24 frames as shown
  size_t logLines = 0;
};

size_t litPixels(const std::string& rgb) {
  size_t lit = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) lit += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
  return lit;
}

// Little-endian file writer for the world and animation made here.
struct Bytes {
  std::string data;
  void i32(int32_t v) {
    for (int k = 0; k < 4; ++k) data.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 255));
  }
  void f32(float v) {
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    i32(bits);
  }
  void name(const char* text, size_t size) {
    std::string field(text);
    field.resize(size, '\0');
    data += field;
  }
  void save(const fs::path& path) const { std::ofstream(path, std::ios::binary) << data; }
};

class KivviewTest : public testing::Test {
 protected:
  fs::path dir;
  const fs::path meshes = fs::path(KIV_SHOW_DIR) / "meshes";

  void SetUp() override {
    dir = kiv_scratch_path("kivview_");
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs kivview headless in the test's directory, recording every shown frame as raw video.
  Outcome run(const std::string& args) {
    fs::remove_all(dir / "rec");
    fs::remove(dir / "frames.rgb");
    const std::string command = "cd '" + dir.string() +
                                "' && env KIV_VIDEO=headless KIV_RECORD=rec KIV_VIDEO_PIPE='cat > frames.rgb' '" +
                                KIV_SHOW_DIR + "/kivview' " + args + " > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readText(dir / "out.txt");
    r.err = readText(dir / "err.txt");
    const std::string video = readText(dir / "frames.rgb");
    for (size_t at = 0; at + kFrameRgb <= video.size(); at += kFrameRgb) r.frames.push_back(video.substr(at, kFrameRgb));
    const std::string log = readText(dir / "rec" / "frames.log");
    for (char c : log) r.logLines += c == '\n';
    return r;
  }

  // A world of one torus (the act-two BIN form) that turns while the camera closes in.
  void writeWorld(const char* name) {
    fs::copy_file(meshes / "TORUS2.BIN", dir / "TORUS2.BIN");
    Bytes w;
    w.i32(1);   // objects
    w.i32(2);   // camera keys
    w.i32(60);  // end frame
    const int32_t cameraKeys[2][8] = {{0, 1, 0, 0, 0, 0, 0, -2500}, {60, 1, 0, 0, 10, 0, 100, -1800}};
    for (const auto& key : cameraKeys)
      for (int32_t v : key) w.i32(v);
    w.name("TORUS2.BIN", 12);
    w.i32(2);
    const int32_t objectKeys[2][8] = {{0, 1, 30, 0, 0, 0, 0, 0}, {60, 1, 30, 180, 0, 0, 0, 0}};
    for (const auto& key : objectKeys)
      for (int32_t v : key) w.i32(v);
    for (int k = 0; k < 6; ++k) w.i32(0);  // initial angles and position
    w.save(dir / name);
  }

  // An animation of one cube turning, seen by one camera that is active from its first key.
  void writeAnimation(const char* name) {
    fs::copy_file(meshes / "CUBE.ZOB", dir / "CUBE.ZOB");
    Bytes a;
    a.data = "ZAN1";
    a.i32(1);
    a.i32(1);
    auto key = [&a](int32_t frame, float z, float tilt, float angle, int32_t flags) {
      a.i32(frame);
      a.f32(0), a.f32(0), a.f32(z);
      a.f32(tilt), a.f32(angle), a.f32(0);
      a.i32(flags);
      a.i32(0);
    };
    a.name("CUBE.ZOB", 64);
    a.i32(2);
    key(0, 0, 20, 0, 0);
    key(60, 0, 20, 270, 0);
    a.i32(2);
    key(0, -1500, 0, 0, KF_ACTIVE_CAMERA_BIT);
    key(60, -1100, 0, 0, 0);
    a.save(dir / name);
  }
};

// Every format, both builds where they read differently; each frame shown is a real picture,
// the view moves, and everything loaded is freed at the end.
TEST_F(KivviewTest, EveryFileKindShowsMovingFrames) {
  writeWorld("FLIGHT.WLD");
  writeAnimation("SPIN.ZAN");
  const std::string m = meshes.string() + "/";
  const struct Case {
    std::string args;
    size_t minLit;  // pixels not black in the last frame
  } cases[] = {
      {"--seconds 1 " + m + "TORUS.ZOB", 3000},
      {"--seconds 1 --shading 2 " + m + "SHIP.BIN", 1000},
      {"--seconds 1 --shading 4 " + m + "SPHERE.ASC", 3000},
      {"--seconds 1 --build kiv2 --shading 5 " + m + "CUBE2.BIN", 3000},
      {"--seconds 1 --shading 7 --palette ramps --distance 900 " + m + "TORUS.ZOB", 3000},
      {"--seconds 1 --shading 3 FLIGHT.WLD", 3000},
      {"--seconds 1 --shading 4 SPIN.ZAN", 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("SYSTEM ERROR"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("not freed"), std::string::npos) << r.err;
    ASSERT_GE(r.frames.size(), 30u);  // about a second at 70 frames a second
    EXPECT_EQ(r.frames.size(), r.logLines);
    EXPECT_GE(litPixels(r.frames[5]), c.minLit);
    EXPECT_GE(litPixels(r.frames.back()), c.minLit);
    EXPECT_TRUE(r.frames[5] != r.frames.back()) << "the view does not move";
  }
}

// An animation or world ends by itself at its last frame; --loop plays it again until the time
// is up.
TEST_F(KivviewTest, WorldsAndAnimationsEndAtTheirLastFrameUnlessLooped) {
  writeWorld("FLIGHT.WLD");
  writeAnimation("SPIN.ZAN");
  for (const char* file : {"FLIGHT.WLD", "SPIN.ZAN"}) {
    SCOPED_TRACE(file);
    const Outcome once = run(std::string("--seconds 8 ") + file);  // 60 frames at 30 a second
    EXPECT_EQ(once.status, 0);
    EXPECT_GT(once.frames.size(), 100u);
    EXPECT_LT(once.frames.size(), 200u);
    const Outcome looped = run(std::string("--seconds 4 --loop ") + file);
    EXPECT_GT(looped.frames.size(), 250u);
  }
}

// Damaged or missing input and bad usage end with a report, never a crash.
TEST_F(KivviewTest, BadInputEndsWithAReport) {
  Bytes bad;
  bad.data = "ZOB0TRI-MESH";
  bad.save(dir / "BAD.ZOB");
  Bytes shortPalette;
  shortPalette.data = std::string(700, '\x10');
  shortPalette.save(dir / "SHORT.PAL");
  const std::string torus = meshes.string() + "/TORUS.ZOB";
  const struct Case {
    std::string args;
    int status;
    const char* text;  // in standard output or error
  } cases[] = {
      {"--help", 0, "usage: kivview"},
      {"", 2, "no file given"},
      {"--bogus X.ZOB", 2, "unknown option --bogus"},
      {"--shading 99 X.ZOB", 2, "bad value for --shading"},
      {"--distance", 2, "--distance needs a value"},
      {"PICTURE.PCX", 2, "is not a ZOB, BIN, ASC, WLD or ZAN file"},
      {"--seconds 1 BAD.ZOB", 0, "SYSTEM ERROR: Invalid ZOB file."},
      {"--seconds 1 MISSING.ZOB", 0, "File missing \"MISSING.ZOB\""},
      {"--seconds 1 --palette SHORT.PAL --data . " + torus, 0, "is 700 bytes, not 768"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE((r.out + r.err).find(c.text), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.err.find("not freed"), std::string::npos) << r.err;
  }
}

}  // namespace
