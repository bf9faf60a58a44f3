// Many random triangles through every filler, and sequences of pipeline frames (turning, then
// unchanged, with types and textures changed between frames), each checked against the hash of
// what this renderer draws. A change here is a change in what the show shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/cppoly.h"
#include "engine/engine.h"
#include "engine/pipeline.h"
#include "tests/render/raster_fixture.h"
#include "tests/render/scene.h"

namespace {

// Our own seeded generator, so the cases are the same on every machine.
struct Random {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  int32_t range(int32_t low, int32_t high) {  // inclusive
    const uint64_t span = static_cast<uint64_t>(int64_t{high} - low + 1);
    return static_cast<int32_t>(low + static_cast<int64_t>(next() % span));
  }
  float unit() { return static_cast<float>(next() & 0xFFFFFF) / 16777216.0f; }
};

// A multiply-and-shift mix over values, in order.
struct Hash {
  uint64_t value = 1469598103934665603ull;
  void add(uint64_t v) {
    value = (value + v) * 0x9E3779B97F4A7C15ull;
    value ^= value >> 29;
  }
};

// Corners of the kinds the pipeline hands over: small faces on the screen, larger ones around
// it, corners far outside, and a few with huge coordinates.
void randomCorners(Random& r, int32_t* xy) {
  const uint32_t kind = r.next() % 16;
  if (kind < 11) {
    const int32_t cx = r.range(-20, 340), cy = r.range(-20, 330);
    for (int k = 0; k < 3; ++k) {
      xy[2 * k] = cx + r.range(-9, 9);
      xy[2 * k + 1] = cy + r.range(-9, 9);
    }
  } else if (kind < 14) {
    for (int k = 0; k < 3; ++k) {
      xy[2 * k] = r.range(-80, 400);
      xy[2 * k + 1] = r.range(-80, 420);
    }
  } else if (kind < 15) {
    for (int k = 0; k < 3; ++k) {
      xy[2 * k] = r.range(-6000, 6000);
      xy[2 * k + 1] = r.range(-6000, 6000);
    }
  } else {
    for (int k = 0; k < 3; ++k) {
      xy[2 * k] = r.range(-2000000000, 2000000000);
      xy[2 * k + 1] = r.range(-2000000000, 2000000000);
    }
  }
}

class FramesTest : public RasterTest {
 protected:
  // Adds every written pixel (offset and value) to the hash and clears it again.
  void collect(Hash& hash) {
    uint8_t* pixels = buffer();
    for (int chunk = 0; chunk < BACK_BLOCK_BYTES; chunk += 64) {
      uint64_t words[8], any = 0;
      std::memcpy(words, pixels + chunk, 64);
      for (uint64_t w : words) any |= w;
      if (any == 0) continue;
      for (int i = chunk; i < chunk + 64; ++i) {
        if (pixels[i] != 0) hash.add((uint64_t{pixels[i]} << 32) | static_cast<uint32_t>(i));
      }
      std::memset(pixels + chunk, 0, 64);
    }
    hash.add(0xFFFFFFFFFFFFull);  // the end of one triangle's pixels
  }
};

// A texture of texel values 1..255 with detail in both directions.
const uint8_t* patternTexture() {
  static std::vector<uint8_t> t = [] {
    std::vector<uint8_t> block(TEXTURE_BYTES);
    for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) {
      const uint32_t u = i & 255, v = i >> 8;
      block[i] = static_cast<uint8_t>(1 + ((u * 7 + v * 13 + ((u ^ v) & 17)) % 255));
    }
    return block;
  }();
  return t.data();
}

const uint8_t* maskTexture() {  // a third of the texels are 0
  static std::vector<uint8_t> t = [] {
    std::vector<uint8_t> block(patternTexture(), patternTexture() + TEXTURE_BYTES);
    for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) {
      if (block[i] % 3 == 0) block[i] = 0;
    }
    return block;
  }();
  return t.data();
}

struct FillerCase {
  const char* name;
  uint64_t hash;
};

}  // namespace

TEST_F(FramesTest, RandomTrianglesDrawTheirKnownPixels) {
  const FillerCase cases[] = {
      {"flat", 0x90e00002d7806b10u},   {"gouraud", 0xbd6f65a3b097cff0u},
      {"textured", 0x639b218bcf7560a5u}, {"masked", 0xb0d58ed49b93ae9du},
      {"lit", 0xee1967e54a7ac30fu},    {"level", 0x158540bc2caab5beu},
      {"phong", 0xc7a135866811c125u},
  };
  static uint8_t lightMap[TEXTURE_BYTES];
  fillSceneLightMap(lightMap);
  for (const FillerCase& c : cases) {
    Random r{0x5EEDu + static_cast<uint64_t>(&c - cases)};
    Hash hash;
    const std::string name = c.name;
    for (int n = 0; n < 1500; ++n) {
      int32_t f[18];
      randomCorners(r, f);
      for (int k = 6; k < 18; ++k) f[k] = r.range(-20, 280);
      if (name == "flat") {
        currentColour = static_cast<uint8_t>(r.range(1, 255));
        drawFlatTriangle(reinterpret_cast<TriCorners*>(f));
      } else if (name == "gouraud") {
        drawGouraudTriangle(reinterpret_cast<TriGouraud*>(f));
      } else if (name == "textured") {
        drawTexturedTriangle(reinterpret_cast<TriTextured*>(f), patternTexture());
      } else if (name == "masked") {
        drawMaskedTriangle(reinterpret_cast<TriTextured*>(f), maskTexture());
      } else if (name == "lit") {
        drawLitTexturedTriangle(reinterpret_cast<TriLitTextured*>(f), patternTexture(), lightMap);
      } else if (name == "level") {
        for (int k = 12; k < 15; ++k) f[k] = r.range(-3, 10);
        drawLevelTexturedTriangle(reinterpret_cast<TriLevelTextured*>(f), patternTexture());
      } else {
        // Normals with a positive z never interpolate to zero length.
        Vector normals[3];
        for (Vector& v : normals) v = Vector{r.unit() * 2 - 1, r.unit() * 2 - 1, 0.1f + r.unit()};
        drawPhongTriangle(reinterpret_cast<TriCorners*>(f), normals);
      }
      collect(hash);
    }
    EXPECT_EQ(hash.value, c.hash) << c.name << ": 0x" << std::hex << hash.value;
    EXPECT_TRUE(guardsIntact()) << c.name;
  }
}

namespace {

// One scene of the sequence test: a torus, its build, and how its faces' types are chosen.
struct SceneCase {
  const char* name;
  bool older;
  int rings, sides;
  int32_t distance;
  const int32_t* types;  // face i gets types[i % typeCount]
  int typeCount;
  uint64_t hash;
};

constexpr int32_t kGouraud[] = {3};
constexpr int32_t kTextured[] = {4};
constexpr int32_t kEveryOne[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 3, 3, 2, 4};
constexpr int32_t kEveryTwo[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1, 3, 3};

// Frames turning, then unchanged frames between which the textures' texels, some faces'
// types and some faces' texture numbers change, then turning again.
uint64_t playScene(const SceneCase& s, const std::function<void(Hash&)>& collect) {
  static uint8_t textures[2][TEXTURE_BYTES], lightMap[TEXTURE_BYTES];
  static int32_t ids[2] = {-1, -1};
  if (ids[0] < 0) {
    ids[0] = textureStore(textures[0]);
    ids[1] = textureStore(textures[1]);
  }
  std::memcpy(textures[0], patternTexture(), TEXTURE_BYTES);
  std::memcpy(textures[1], maskTexture(), TEXTURE_BYTES);
  fillSceneLightMap(lightMap);
  phongTable = lightMap;

  Object* torus = makeTorus(s.rings, s.sides, 80, 35, s.older ? kiv2Engine : kiv1Engine);
  for (uint32_t i = 0; i < torus->faceCount; ++i) {
    torus->FaceList[i].shading = s.types[i % static_cast<uint32_t>(s.typeCount)];
    torus->FaceList[i].texture = ids[i % 3 == 2 ? 1 : 0];
  }
  objectSetPosition(torus, 0, 0, s.distance);
  Camera camera;
  cameraInit(&camera);
  Pipeline* pipeline = allocPipeline(static_cast<int32_t>(torus->faceCount), s.older ? kiv2Render : kiv1Render);
  pipelineSetCamera(pipeline, &camera);
  Hash hash;
  auto frame = [&](int angle, bool turn) {
    if (turn) objectSetAngles(torus, 40 + angle, angle, angle / 2);
    pipelineRender(&torus, 1, pipeline);
    collect(hash);
  };
  for (int angle = 0; angle < 40; angle += 8) frame(angle, true);
  for (int step = 0; step < 6; ++step) {
    frame(0, false);
    if (step == 1) {
      textures[0][0x4040] ^= 0x55;
      std::memset(textures[0] + 0x8000, 77, 0x2000);
    }
    if (step == 2) {
      for (uint32_t i = 0; i < torus->faceCount; i += 7) {
        torus->FaceList[i].shading = s.types[(i / 7) % static_cast<uint32_t>(s.typeCount)];
      }
    }
    if (step == 3) {
      for (uint32_t i = 0; i < torus->faceCount; i += 5) torus->FaceList[i].texture = ids[(i / 5) % 2];
    }
    if (step == 4) torus->FaceList[torus->faceCount / 2].texture = 254;  // no such texture
  }
  frame(44, true);
  frame(44, false);
  camera.changed = 1;
  frame(44, false);
  frame(44, false);
  freePipeline(pipeline);
  freeObject(torus);
  return hash.value;
}

}  // namespace

TEST_F(FramesTest, FrameSequencesDrawTheirKnownPixels) {
  const SceneCase scenes[] = {
      {"gouraud", false, 125, 80, 150, kGouraud, 1, 0x35630d1fef1f6316u},
      {"textured", false, 50, 50, 200, kTextured, 1, 0x6517874f6cad2225u},
      {"kiv1 types", false, 40, 24, 230, kEveryOne, 14, 0x54cc611c2022e0a6u},
      {"kiv2 types", true, 40, 24, 230, kEveryTwo, 15, 0xebe565150b77ffe5u},
      // Vertex and face counts that are not multiples of four.
      {"kiv1 odd counts", false, 23, 13, 230, kEveryOne, 14, 0xe95a28d51fe850b0u},
      {"kiv2 odd counts", true, 23, 13, 230, kEveryTwo, 15, 0x0e49775e780eb184u},
  };
  for (const SceneCase& s : scenes) {
    const uint64_t value = playScene(s, [this](Hash& h) { collect(h); });
    EXPECT_EQ(value, s.hash) << s.name << ": 0x" << std::hex << value;
    EXPECT_TRUE(guardsIntact()) << s.name;
  }
}
