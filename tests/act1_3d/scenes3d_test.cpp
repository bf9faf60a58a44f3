// The act's 3D scenes: the ramp palette, what each scene's animation gives the script (its
// length against the song, its meshes, shading and textures, its cameras and the near plane),
// and the whole act played headless, with Esc in each scene.
#include <gtest/gtest.h>

#include "tests/scratch.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "act_one/scenes.h"
#include "engine/keyframe.h"
#include "engine/pipeline.h"
#include "tests/act1_3d/scene_fixture.h"
#include "tools/kivdata/kd_palette.h"
#include "tools/songs/tunecompose.h"

namespace fs = std::filesystem;

namespace {

TEST(RampPalette, HoldsItsRampsAndMatchesTheGeneratedPictures) {
  const uint8_t want[3][4] = {{0, 2, 4, 11}, {7, 51, 53, 53}, {255, 58, 60, 59}};
  for (const auto& w : want)
    for (int k = 0; k < 3; k++) EXPECT_EQ(rampPalette[3 * w[0] + k], w[k + 1]) << "entry " << int(w[0]);
  // The drink's label picture and texture are drawn for this palette by the data generator.
  uint8_t generated[768];
  kdRampPalette(generated);
  EXPECT_EQ(std::memcmp(generated, rampPalette, 768), 0);
}

double songSeconds(const char* song, int order, int row = 0) {
  const Tune tune = composeSong(song);
  return double(tuneFrameAt(tune, 44100, order, row)) / 44100.0;
}

// Each scene, where the act runs it, and how long it may take: from where it starts in its song
// to the position the act waits for next (for the drink scenes, the end of the first two rows
// three beats on, where the next group's first name is due).
struct SceneCase {
  const Scene3d* scene;
  const char* song;
  double seconds;  // time the scene has
  int objects;     // object tracks
};

std::vector<SceneCase> sceneCases() {
  const double fade = 32 / 70.0, beat = songSeconds("mind.uni", 0, 16);
  return {
      {&logo3Flight, "wenz.uni", songSeconds("wenz.uni", 3) - songSeconds("wenz.uni", 2) - fade, 10},
      {&whatFlight, "wenz.uni", songSeconds("wenz.uni", 5) - songSeconds("wenz.uni", 4), 5},
      {&whoFlight, "mind.uni", songSeconds("mind.uni", 1) - 0.5, 4},
      {&beerFlight, "mind.uni", 3 * beat + beat / 8, 5},
      {&beer2Flight, "mind.uni", 3 * beat + beat / 8, 4},
  };
}

struct Scenes : SceneData {};

TEST_F(Scenes, EachFitsItsPlaceAndGetsItsShadingAndTextures) {
  for (const SceneCase& c : sceneCases()) {
    SCOPED_TRACE(c.scene->file);
    const int texturesBefore = textureCount;
    Animation* a = loadScene3d(*c.scene);
    ASSERT_EQ(a, animationSlots[0]);
    EXPECT_EQ(currentSlot, 0);
    ASSERT_EQ(a->objectTrackCount, c.objects);
    // The flight ends at its last event; played at the scene's rate it ends in time (the
    // frame driver's real pace is checked by playing the act below).
    ASSERT_GE(a->eventCount, 2);
    const int last = a->events[a->eventCount - 1]->frame;
    EXPECT_LT((last + 1.0) / c.scene->rate, c.seconds);
    for (int32_t t = 0; t < a->objectTrackCount; t++) {
      const Object* o = a->objectTracks[t]->object;
      ASSERT_GT(o->faceCount, 0u);
      for (uint32_t f = 0; f < o->faceCount; f++) {
        ASSERT_EQ(o->FaceList[f].shading, c.scene->shading) << "track " << t;
        const int32_t texture = o->FaceList[f].texture;
        if (c.scene->texture == SceneTexture::perObject) ASSERT_EQ(texture, texturesBefore + t);
        else ASSERT_EQ(texture, 0);
      }
    }
    if (c.scene->texture == SceneTexture::perObject) {
      EXPECT_EQ(textureCount, texturesBefore + c.objects);  // one copy of the sheet each
      EXPECT_EQ(std::memcmp(textureTable[texturesBefore], files()["KOFF.MAP"].data(), 65536), 0);
    }
    // The first frame is seen through a camera that a cut names, and the flight cuts again.
    EXPECT_NE(a->events[0]->camera, nullptr);
    int cuts = 0;
    for (int32_t e = 0; e < a->eventCount; e++) cuts += a->events[e]->camera != nullptr;
    EXPECT_GE(cuts, 2);
    kfFreeAnimation(a);
  }
}

// Camera-space depth of a world point.
float depth(const Camera* c, const Vector& p) {
  Vector rel, view;
  vectorSub(&rel, &p, &c->position);
  matrixApply(&view, &c->matrix, &rel);
  return view.z;
}

TEST_F(Scenes, NoObjectCrossesTheNearPlaneAndEveryFrameShowsSomething) {
  for (const SceneCase& c : sceneCases()) {
    SCOPED_TRACE(c.scene->file);
    Animation* a = loadScene3d(*c.scene);
    kfReset(a);
    int frame = 0;
    while (kfPlayFrame(a)) {
      int inFront = 0;
      for (int32_t t = 0; t < a->objectTrackCount; t++) {
        const Object* o = a->objectTracks[t]->object;
        float nearest = 1e30f, farthest = -1e30f;
        for (uint32_t v = 0; v < o->vertexCount; v++) {
          Vector world;
          matrixApply(&world, &o->matrix, &o->VertexList[v].position);
          vectorAdd(&world, &world, &o->position);
          const float z = depth(a->activeCamera, world);
          nearest = std::min(nearest, z), farthest = std::max(farthest, z);
        }
        // An object wholly behind the camera is fine; one cut by the near plane loses faces.
        EXPECT_FALSE(nearest <= 100.0f && farthest > 10.0f) << "track " << t << " at frame " << frame;
        inFront += nearest > 100.0f;
      }
      EXPECT_GT(inFront, 0) << "frame " << frame;
      kfDraw(a);
      EXPECT_GT(a->pipeline->visibleCount, 0) << "frame " << frame;
      ASSERT_TRUE(guardIntact()) << "drawing frame " << frame << " wrote past the draw buffer";
      frame++;
    }
    kfFreeAnimation(a);
  }
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The whole act played headless in a scratch directory, as the show directory holds it.
struct Act : testing::Test {
  struct Run {
    int status;
    std::string out, log, frames;
  };
  static Run play(const std::string& name, const std::string& env) {
    const fs::path dir = fs::path(testing::TempDir()) / ("kiv_act1_3d_" + name + "_" + std::to_string(kiv_test_pid));
    fs::remove_all(dir);
    fs::create_directories(dir / "rec");
    kiv_link_show_files(dir, KIV_SHOW_DIR);
    const std::string command = "cd '" + dir.string() + "' && env KIV_VIDEO=headless KIV_RECORD=rec " + env +
                                " timeout 300 '" + KIV_SHOW_DIR + "/kiv1.dat' > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    Run r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / "out.txt"), slurp(dir / "debug.log"),
          slurp(dir / "rec" / "frames.log")};
    fs::remove_all(dir);
    return r;
  }
  static const Run& plain() {
    static const Run r = play("plain", "");
    return r;
  }
  // Song position and row where each scene started and ended, from the debug log.
  struct Span {
    std::string file;
    int startPos, startRow, endPos, endRow;
  };
  static std::vector<Span> spans(const std::string& log) {
    std::vector<Span> out;
    const std::regex start("3D scene \"([^\"]+)\": song position (\\d+) row (\\d+)");
    const std::regex end("3D scene \"([^\"]+)\" ended: song position (\\d+) row (\\d+)");
    std::istringstream in(log);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (std::regex_search(line, m, start)) out.push_back({m[1], std::stoi(m[2]), std::stoi(m[3]), -1, -1});
      else if (std::regex_search(line, m, end) && !out.empty())
        out.back().endPos = std::stoi(m[2]), out.back().endRow = std::stoi(m[3]);
    }
    return out;
  }
  static std::vector<std::pair<long long, std::string>> frames(const std::string& log) {
    std::vector<std::pair<long long, std::string>> out;
    std::istringstream in(log);
    long long t;
    std::string crc;
    while (in >> t >> crc) out.push_back({t, crc});
    return out;
  }
};

TEST_F(Act, PlaysEveryStepToItsEndWithEachSceneInItsPlace) {
  const Run& r = plain();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("No memory left allocated."), std::string::npos) << r.out;
  const std::vector<Span> s = spans(r.log);
  ASSERT_EQ(s.size(), 5u) << r.log;
  const char* files[] = {"KIV1/LOGO3.ZAN", "KIV1/WHAT.ZAN", "WHO.ZAN", "BEER.ZAN", "BEER2.ZAN"};
  for (size_t i = 0; i < 5; i++) EXPECT_EQ(s[i].file, files[i]);
  // The three logo scenes end before the position the act then waits for.
  EXPECT_EQ(s[0].startPos, 2);
  EXPECT_EQ(s[0].endPos, 2);
  EXPECT_EQ(s[1].startPos, 4);
  EXPECT_EQ(s[1].endPos, 4);
  EXPECT_EQ(s[2].startPos, 0);
  EXPECT_EQ(s[2].endPos, 0);
  // The drink scenes start on a beat's last row and end in the first two rows of a later beat,
  // so the next group's first name shows at once.
  for (size_t i = 3; i < 5; i++) {
    EXPECT_EQ(s[i].startRow % 16, 15) << s[i].file;
    EXPECT_LE(s[i].endRow % 16, 1) << s[i].file << " ended at row " << s[i].endRow;
  }
  // The same frames on a second run.
  const Run again = play("again", "");
  EXPECT_EQ(again.frames, r.frames);
  EXPECT_GT(frames(r.frames).size(), 10000u);
}

TEST_F(Act, EscEndsEachSceneAndTheActWaitsForItsSongAsUsual) {
  const Run& base = plain();
  const std::vector<Span> s = spans(base.log);
  ASSERT_EQ(s.size(), 5u);
  const auto baseFrames = frames(base.frames);
  ASSERT_FALSE(baseFrames.empty());
  // Act-clock times two seconds into each scene, found from the plain run's frames: the scenes
  // are the stretches where the screen changes every few retraces.
  const long long pressAt[] = {16850, 30150, 64850, 92950, 109750};
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(s[i].file);
    const Run r = play("esc" + std::to_string(i), "KIV_KEYS=" + std::to_string(pressAt[i]) + ":Esc");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("No memory left allocated."), std::string::npos);
    const std::vector<Span> e = spans(r.log);
    ASSERT_EQ(e.size(), 5u);
    // The scene ended early, in the same song position.
    EXPECT_EQ(e[i].startPos, s[i].startPos);
    EXPECT_LT(e[i].endPos * 64 + e[i].endRow, s[i].endPos * 64 + s[i].endRow);
    const auto f = frames(r.frames);
    ASSERT_FALSE(f.empty());
    if (i < 3) {
      // After a logo scene the act waits for its song position as usual: every later scene
      // starts where it always does, and the act ends when it always does.
      for (int j = i + 1; j < 5; j++)
        EXPECT_EQ(e[j].startPos * 64 + e[j].startRow, s[j].startPos * 64 + s[j].startRow) << j;
      EXPECT_NEAR(double(f.back().first), double(baseFrames.back().first), 50000.0);
    } else {
      // The member list goes on by the beat: the next entry waits for the start of a beat, so
      // the drink scene that follows still starts on a beat's last row.
      if (i == 3) {
        EXPECT_EQ(e[4].startRow % 16, 15);
      }
      // The list then ends sooner, but the act no later: its finale waits for rows of the song.
      EXPECT_LE(f.back().first, baseFrames.back().first);
    }
  }
}

}  // namespace
