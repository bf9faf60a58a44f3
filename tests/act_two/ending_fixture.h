// A scratch show folder for the ending's scenes: the built archive's members extracted into
// data/ (where a test may replace them with small files of its own), the songs and samples
// linked, and the act started there on the headless platform with the ending's pipeline.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "act_two/boot.h"
#include "act_two/state.h"
#include "engine/engine.h"
#include "engine/pipeline.h"
#include "input/timer.h"
#include "kernel/memory.h"
#include "kernel/syserror.h"
#include "platform/pc_test.h"
#include "sound/sound.h"
#include "tests/scratch.h"
#include "video/pcx.h"

namespace ending {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A fault report would end the process in a way a test could pass for success: under these
// tests it ends with a failing status and says why.
[[noreturn]] inline void failingTrap(int status, const char* message) {
  std::fprintf(stderr, "fatal report (status %d): %s\n", status, message ? message : "");
  std::_Exit(99);
}

inline void put32(Bytes& out, int32_t v) {
  for (int b = 0; b < 4; ++b) out.push_back(uint8_t(uint32_t(v) >> (8 * b)));
}

// An older-build BIN mesh: vertices (x, y, z, u, v) and triangles, every face of one type.
using BinVertex = std::array<int32_t, 5>;
using BinFace = std::array<int32_t, 3>;
inline Bytes binBytes(const std::vector<BinVertex>& vertices, const std::vector<BinFace>& faces, int32_t shading) {
  Bytes out;
  put32(out, int32_t(faces.size()));
  put32(out, int32_t(vertices.size()));
  for (const BinVertex& v : vertices)
    for (int32_t x : v) put32(out, x);
  for (const BinFace& f : faces) {
    put32(out, 3);
    for (int32_t i : f) put32(out, i);
    put32(out, shading);
    put32(out, 0);
  }
  return out;
}

// A WLD world: keys (frame, x, y, z, ax, ay, az), every one valid.
struct WldKey {
  int32_t frame, x, y, z, ax, ay, az;
};
struct WldObject {
  std::string mesh;
  std::vector<WldKey> keys;
  std::array<int32_t, 6> place;  // angles, then position
};
inline void putKey(Bytes& out, const WldKey& k) {
  for (int32_t v : {k.frame, 1, k.ax, k.ay, k.az, k.x, k.y, k.z}) put32(out, v);
}
inline Bytes wldBytes(int32_t endFrame, const std::vector<WldKey>& camera, const std::vector<WldObject>& objects) {
  Bytes out;
  put32(out, int32_t(objects.size()));
  put32(out, int32_t(camera.size()));
  put32(out, endFrame);
  for (const WldKey& k : camera) putKey(out, k);
  for (const WldObject& o : objects) {
    char name[12] = {};
    for (size_t i = 0; i < o.mesh.size() && i < sizeof name; ++i) name[i] = o.mesh[i];
    out.insert(out.end(), name, name + sizeof name);
    put32(out, int32_t(o.keys.size()));
    for (const WldKey& k : o.keys) putKey(out, k);
    for (int32_t v : o.place) put32(out, v);
  }
  return out;
}

// A 256 x 256 PCX picture of `pixels` (its palette a grey ramp).
inline Bytes mapPcx(const Bytes& pixels) {
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = uint8_t((i / 3) / 4);
  return encodePcx(pixels.data(), 256, 256, palette);
}

class EndingScene : public testing::Test {
 protected:
  void SetUp() override {
    dir = kiv_scratch_path("kiv_ending_");
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    for (const auto& entry : fs::directory_iterator(KIV_SHOW_DIR)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".uni" || ext == ".wav") fs::create_symlink(entry.path(), dir / entry.path().filename());
    }
    const std::string extract = std::string("'") + KIV_BINARY_DIR + "/tools/kivpack/kivpack' extract '" +
                                KIV_SHOW_DIR + "/DEMO.FB2' '" + (dir / "data").string() + "' > /dev/null";
    ASSERT_EQ(std::system(extract.c_str()), 0) << extract;
    previous = fs::current_path();
    fs::current_path(dir);
  }

  void TearDown() override {
    if (started) {
      freePipeline(act2.endingPipeline);
      act2.endingPipeline = nullptr;
      actShutdown();
      for (Sample*& s : act2.samples) {
        if (s) sample_free(s);
        s = nullptr;
      }
      for (Song** song : {&act2.mindSong, &act2.bishoujoSong, &act2.actSong}) {
        song_free(*song);
        *song = nullptr;
      }
      sound_end();
      engineFreeTextures();
      memory::reset_for_tests();
      act2.pictureBuffer = act2.overlayBuffer = act2.explosionPicture = nullptr;
      sys_set_error_trap(nullptr);
    }
    fs::current_path(previous);
    fs::remove_all(dir);
  }

  // A file of the test's own in data/, in place of the archive's member of that name.
  void put(const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir / "data" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // The act's start-up as the program runs it, then the ending's pipeline.
  void start() {
    pc_test_reset();
    sys_set_error_trap(failingTrap);
    useOlderKernel();
    actStartup();
    act2.endingPipeline = allocPipeline(2000, kiv2Render);
    started = true;
  }

  fs::path dir, previous;
  bool started = false;
};

}  // namespace ending
