// The pipeline: view volume, culling, lighting, sorting, the frame cache and both builds' rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/camera.h"
#include "engine/cppoly.h"
#include "engine/engine.h"
#include "engine/pipeline.h"
#include "kernel/sysmem.h"
#include "tests/kernel/exit_capture.h"
#include "tests/render/raster_fixture.h"
#include "tests/render/scene.h"

namespace {

struct Corners {
  float p[3][3];
};

// Faces the camera (normal along -z) when seen from the origin looking down +z.
constexpr Corners kFront{{{-10, -10, 100}, {10, -10, 100}, {-10, 10, 100}}};
constexpr Corners kBack{{{-10, -10, 100}, {-10, 10, 100}, {10, -10, 100}}};

// Textures 0 and 1 of the table, all 11 and all 22, and a light map of level 3.
void ensureTextures() {
  static uint8_t first[TEXTURE_BYTES], second[TEXTURE_BYTES], light[TEXTURE_BYTES];
  if (textureCount == 0) {
    std::memset(first, 11, sizeof first);
    std::memset(second, 22, sizeof second);
    std::memset(light, 3, sizeof light);
    textureStore(first);
    textureStore(second);
  }
  phongTable = light;
}

class PipelineTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    cameraInit(&camera);
  }
  void TearDown() override {
    for (Object* o : objects) freeObject(o);
    objects.clear();
    if (pipeline) freePipeline(pipeline);
    pipeline = nullptr;
  }
  Object* add(const Corners& c, int32_t shading, const EngineProfile& build = kiv1Engine) {
    Object* o = makeTriangle(c.p, build);
    objectSetShading(o, shading);
    objects.push_back(o);
    return o;
  }
  void make(int32_t capacity, const RenderProfile& profile = kiv1Render) {
    pipeline = allocPipeline(capacity, profile);
    pipelineSetCamera(pipeline, &camera);
  }
  void render() { pipelineRender(objects.data(), static_cast<int32_t>(objects.size()), pipeline); }
  int drawn() const {
    int n = 0;
    for (int i = 0; i < FRAME_BYTES; ++i) n += block[GUARD + i] != 0;
    return n;
  }

  Camera camera;
  Pipeline* pipeline = nullptr;
  std::vector<Object*> objects;
};

}  // namespace

TEST_F(PipelineTest, ViewVolumeDecidesWhichFacesAreSeen) {
  struct Case {
    const char* what;
    Corners corners;
    bool visible;
  };
  const Case cases[] = {
      {"facing the camera", kFront, true},
      {"facing away", kBack, false},
      {"a corner at z 5", {{{-10, -10, 5}, {10, -10, 100}, {-10, 10, 100}}}, false},
      {"a corner at z 10", {{{-1, -1, 10}, {10, -10, 100}, {-10, 10, 100}}}, false},
      {"a corner at x = 3z, y = 0", {{{-10, -10, 100}, {300, 0, 100}, {-10, 10, 100}}}, true},
      {"a corner outside in x and y", {{{-10, -10, 100}, {300, 300, 100}, {-10, 10, 100}}}, false},
      {"a corner at the far limit", {{{-10, -10, 100}, {10, -10, 60000}, {-10, 10, 100}}}, false},
  };
  for (const Case& c : cases) {
    RasterTest::SetUp();
    make(16);
    add(c.corners, 2);
    render();
    EXPECT_EQ(pipeline->visibleCount, c.visible ? 1 : 0) << c.what;
    EXPECT_EQ(drawn() > 0, c.visible) << c.what;
    TearDown();
  }
}

TEST_F(PipelineTest, ProjectionTruncatesTowardZero) {
  make(4);
  Object* o = add({{{-10, -10, 100}, {300, 0, 100}, {-10, 10, 100}}}, 2);
  render();
  EXPECT_EQ(o->VertexList[1].screenX, 1660);
  EXPECT_EQ(o->VertexList[1].screenY, 100);
  EXPECT_EQ(o->VertexList[0].screenX, 110);  // -0.1 * 500 + 160
  EXPECT_EQ(o->VertexList[0].rejected, 0);
}

TEST_F(PipelineTest, LightingRampRunsFrom17To57) {
  const Vector light{0, 0, -1};
  struct Case {
    Vector n;
    int32_t shade;
  };
  for (const Case c : {Case{{0, 0, -1}, 57}, Case{{0, 0.866f, 0.5f}, 17}, Case{{0, 0, 1}, 17},
                       Case{{1, 0, 0}, 29}}) {
    EXPECT_EQ(pipelineShade(&c.n, &light), c.shade) << c.n.z;
  }
  for (auto [h, shade] : {std::pair{1.0f, 96}, std::pair{0.0f, 86}, std::pair{-1.0f, 16}}) {
    EXPECT_EQ(pipelineViewShade(h), shade) << h;
  }
  make(4);
  add(kFront, 2);
  render();
  EXPECT_EQ(at(150, 90), 57);
}

TEST_F(PipelineTest, BackFacesAreNeverDrawnAndUnknownTypesAreSkipped) {
  ensureTextures();
  for (int32_t type = 0; type <= 9; ++type) {
    RasterTest::SetUp();
    make(4);
    add(kBack, type);
    render();
    EXPECT_EQ(drawn(), 0) << type;
    TearDown();
  }
  make(4);
  add(kFront, 9);
  render();
  EXPECT_EQ(pipeline->visibleCount, 1);
  EXPECT_EQ(drawn(), 0);
}

TEST_F(PipelineTest, UnchangedFrameRedrawsWithoutGeometryWork) {
  make(4);
  Object* o = add(kFront, 3);
  render();
  const std::vector<uint8_t> first(buffer(), buffer() + FRAME_BYTES);
  o->VertexList[0].view.x = 12345.0f;  // a transform would overwrite it
  RasterTest::SetUp();
  render();
  EXPECT_EQ(std::vector<uint8_t>(buffer(), buffer() + FRAME_BYTES), first);
  EXPECT_EQ(o->VertexList[0].view.x, 12345.0f);
  objectMove(o, 1, 0, 0);
  render();
  EXPECT_NE(o->VertexList[0].view.x, 12345.0f);
}

// The cache keeps screen positions and shades, not the faces' shading types and textures: an
// unchanged frame after either changed draws what a frame with the geometry work draws. (Types
// lit while culling, flat and gouraud, keep the shades of the last pass until the next one.)
TEST_F(PipelineTest, UnchangedFrameDrawsTheFacesCurrentTypeAndTexture) {
  ensureTextures();
  make(4);
  Object* o = add(kFront, 4);
  objectSetTexture(o, 0);
  render();
  const struct Step {
    int32_t shading, texture;
  } steps[] = {{4, 1}, {1, 1}, {6, 0}, {5, 1}, {9, 0}, {0, 0}, {4, 0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "shading " << step.shading << " texture " << step.texture);
    objectSetShading(o, step.shading);
    objectSetTexture(o, step.texture);
    RasterTest::SetUp();
    render();  // unchanged: drawn from the cache
    const std::vector<uint8_t> cached(buffer(), buffer() + FRAME_BYTES);
    camera.changed = 1;
    RasterTest::SetUp();
    render();  // the full frame
    EXPECT_EQ(std::vector<uint8_t>(buffer(), buffer() + FRAME_BYTES), cached);
  }
}

TEST_F(PipelineTest, SurplusFacesAreDropped) {
  make(10);
  Object* torus = makeTorus(24, 12, 60, 20);
  objects.push_back(torus);
  objectSetShading(torus, 3);
  objectSetPosition(torus, 0, 0, 300);
  objectSetAngles(torus, 60, 0, 0);
  render();
  EXPECT_EQ(pipeline->visibleCount, 10);
  EXPECT_GT(pipeline->facesDropped, 0);
  EXPECT_EQ(pipeline->facesSeen, static_cast<int32_t>(torus->faceCount));
  EXPECT_GT(drawn(), 0);
}

TEST_F(PipelineTest, SortIsStableAscendingAndDrawsNearestLast) {
  make(2000);
  Object* torus = makeTorus(24, 12, 60, 20);
  objects.push_back(torus);
  objectSetShading(torus, 3);
  objectSetPosition(torus, 0, 0, 300);
  objectSetAngles(torus, 60, 30, 0);
  render();
  ASSERT_GT(pipeline->visibleCount, 50);
  for (int32_t k = 1; k < pipeline->visibleCount; ++k) {
    const int32_t a = pipeline->indexList1[k - 1], b = pipeline->indexList1[k];
    ASSERT_LE(pipeline->MaxZ[a], pipeline->MaxZ[b]);
    if (pipeline->MaxZ[a] == pipeline->MaxZ[b]) {
      ASSERT_LT(a, b);
    }
  }

  // Two overlapping faces: the nearer one's texture shows, whichever was added first.
  ensureTextures();
  const int32_t farId = 0, nearId = 1;  // the second texture loaded draws as texture 1
  for (bool nearFirst : {false, true}) {
    TearDown();
    RasterTest::SetUp();
    make(8);
    const Corners farCorners{{{-20, -20, 200}, {20, -20, 200}, {-20, 20, 200}}};
    Object* a = add(nearFirst ? kFront : farCorners, 4);
    Object* b = add(nearFirst ? farCorners : kFront, 4);
    objectSetTexture(a, nearFirst ? nearId : farId);
    objectSetTexture(b, nearFirst ? farId : nearId);
    render();
    EXPECT_EQ(at(150, 90), 22) << nearFirst;
  }
}

TEST_F(PipelineTest, SortKeysOfBothBuilds) {
  const Corners deep{{{-10, -10, 100}, {20, -10, 200}, {-10, 10, 100}}};
  make(4);
  add(deep, 2);
  render();
  EXPECT_EQ(pipeline->MaxZ[0], 65536u * 200 + 65536u * 100);
  TearDown();
  make(4, kiv2Render);
  add(deep, 2, kiv2Engine);
  render();
  EXPECT_EQ(pipeline->MaxZ[0], 65536u * 200);
}

TEST_F(PipelineTest, OlderBuildFaceModesAndViewVolume) {
  struct Case {
    Corners corners;
    int32_t faceMode;
    int32_t visible;
  };
  const Case cases[] = {
      {kBack, 0, 0},
      {kBack, 1, 1},
      {kFront, 3, 0},
      {kFront, 2, 1},
      {{{{-1, -1, 5}, {1, -1, 5}, {-1, 1, 5}}}, 0, 1},  // the near limit is 0 here
      {{{{-10, -10, 100}, {10, -10, 30000}, {-10, 10, 100}}}, 0, 0},
  };
  for (const Case& c : cases) {
    RasterTest::SetUp();
    make(4, kiv2Render);
    Object* o = add(c.corners, 3, kiv2Engine);
    o->faceMode = c.faceMode;
    render();
    EXPECT_EQ(pipeline->visibleCount, c.visible) << c.faceMode;
    TearDown();
  }
}

TEST_F(PipelineTest, OlderBuildShadesFromTheViewNormal) {
  make(4, kiv2Render);
  Object* o = add(kFront, 2, kiv2Engine);
  render();
  EXPECT_EQ(o->VertexList[0].shade, 16);  // view normal z = -1
  EXPECT_EQ(at(150, 90), 16);
  TearDown();
  RasterTest::SetUp();
  make(4, kiv2Render);
  add(kFront, 11, kiv2Engine);
  render();
  EXPECT_EQ(at(110, 50), 128);  // corner (-10, -10, 100) as a dot
  EXPECT_EQ(drawn(), 3);
}

TEST_F(PipelineTest, EnvironmentCoordinatesAreStoredOnlyWhereTheTypeSaysSo) {
  ensureTextures();
  struct Case {
    const RenderProfile* render;
    const EngineProfile* build;
    int32_t type;
    int32_t envU;
  };
  for (const Case c : {Case{&kiv1Render, &kiv1Engine, 5, 128}, Case{&kiv2Render, &kiv2Engine, 6, 128},
                       Case{&kiv2Render, &kiv2Engine, 10, -7}}) {
    RasterTest::SetUp();
    make(4, *c.render);
    Object* o = add(kFront, c.type, *c.build);
    objectSetTexture(o, 0);
    o->VertexList[0].envU = -7;
    render();
    EXPECT_EQ(o->VertexList[0].envU, c.envU) << c.type;
    EXPECT_GT(drawn(), 0);
    TearDown();
  }
}

TEST_F(PipelineTest, FacesWithoutTheirTextureAreSkipped) {
  make(4);
  Object* o = add(kFront, 4);
  objectSetTexture(o, 254);
  render();
  objectSetTexture(o, -3);
  objectMove(o, 0, 0, 0);
  render();
  EXPECT_EQ(drawn(), 0);
}

TEST_F(PipelineTest, FreeChecksEachList) {
  struct Case {
    size_t offset;
    const char* message;
  };
  const Case cases[] = {
      {offsetof(Pipeline, unculledFace), "freePipeline: Invalid unculledFace base"},
      {offsetof(Pipeline, visibleFace), "freePipeline: Invalid visibleFace base"},
      {offsetof(Pipeline, indexList2), "freePipeline: Invalid index list 2"},
      {offsetof(Pipeline, MinZ), "freePipeline: Invalid MinZ list"},
  };
  for (const Case& c : cases) {
    Pipeline* p = allocPipeline(8);
    std::memset(reinterpret_cast<char*>(p) + c.offset, 0, sizeof(void*));
    EXPECT_EXIT_CAPTURED(freePipeline(p), 0);
    EXPECT_NE(exit_capture_read().find(c.message), std::string::npos) << c.message;
  }
  EXPECT_EXIT_CAPTURED(freePipeline(nullptr), 0);
  EXPECT_NE(exit_capture_read().find("freePipeline: Invalid pipeline pointer"), std::string::npos);
}

namespace {

// A texture whose texel is its own u + 64 v (modulo 256), in slot 99: a face shows which
// coordinates it was drawn with. Cleared again by the test.
constexpr int32_t kCoordSlot = 99;
uint8_t* coordTexture() {
  static uint8_t texture[TEXTURE_BYTES];
  for (uint32_t i = 0; i < TEXTURE_BYTES; ++i) texture[i] = static_cast<uint8_t>((i & 255) + 64 * (i >> 8));
  return texture;
}

}  // namespace

// A frame with no geometry work keeps the screen positions of the last pass, but draws the
// corners' u, v as they are now, in every state of the frame cache (the first unchanged frame,
// the one that logs its spans, the replayed ones), for the types that read the vertices' u, v.
TEST_F(PipelineTest, UnchangedFrameDrawsTheCornersCurrentTextureCoordinates) {
  static uint8_t light[TEXTURE_BYTES];
  fillSceneLightMap(light);
  uint8_t* const oldLight = engineSetLightMap(light);
  textureInstall(kCoordSlot, coordTexture());
  struct Case {
    const RenderProfile* render;
    const EngineProfile* build;
    int32_t type;
  };
  const Case cases[] = {{&kiv1Render, &kiv1Engine, 4}, {&kiv1Render, &kiv1Engine, 6},
                        {&kiv1Render, &kiv1Engine, 7}, {&kiv2Render, &kiv2Engine, 5},
                        {&kiv2Render, &kiv2Engine, 9}, {&kiv2Render, &kiv2Engine, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.render->name << " type " << c.type);
    RasterTest::SetUp();
    make(4, *c.render);
    Object* o = add(kFront, c.type, *c.build);
    objectSetTexture(o, kCoordSlot);
    const int32_t corners[3][2] = {{10, 10}, {200, 20}, {30, 180}};
    for (int k = 0; k < 3; ++k) o->VertexList[k].u = corners[k][0], o->VertexList[k].v = corners[k][1];
    render();
    // Unchanged frames 2 to 6, each after another change of one corner's u.
    for (int frame = 2; frame <= 6; ++frame) {
      o->VertexList[frame % 3].u += 17;
      o->VertexList[0].view.x = 12345.0f;  // a transform would overwrite it
      RasterTest::SetUp();
      render();
      const std::vector<uint8_t> cached(buffer(), buffer() + FRAME_BYTES);
      EXPECT_EQ(o->VertexList[0].view.x, 12345.0f);
      camera.changed = 1;
      RasterTest::SetUp();
      render();  // the full frame
      ASSERT_EQ(std::vector<uint8_t>(buffer(), buffer() + FRAME_BYTES), cached) << "frame " << frame;
      // The same coordinates once more, drawn from the cache's later states.
      for (int again = 0; again < 3; ++again) {
        RasterTest::SetUp();
        render();
        ASSERT_EQ(std::vector<uint8_t>(buffer(), buffer() + FRAME_BYTES), cached) << "again " << again;
      }
    }
    TearDown();
  }
  textureClear(kCoordSlot);
  engineSetLightMap(oldLight);
}

// The light-mapped types read the light map as it is when the frame is drawn: a scene that
// writes into the map (text, a scroll) sees it on the next frame, cached or not; the same for a
// texture rewritten in place.
TEST_F(PipelineTest, UnchangedFrameShowsTheLightMapsAndTexturesCurrentContents) {
  static uint8_t light[TEXTURE_BYTES];
  fillSceneLightMap(light);
  uint8_t* const oldLight = engineSetLightMap(light);
  static uint8_t texture[TEXTURE_BYTES];
  fillSceneTexture(texture);
  textureInstall(kCoordSlot, texture);
  make(4, kiv2Render);
  Object* o = add(kFront, 9, kiv2Engine);
  objectSetTexture(o, kCoordSlot);
  for (int k = 0; k < 3; ++k) o->VertexList[k].u = 20 + 90 * k, o->VertexList[k].v = 200 - 80 * k;
  // The reference draws every frame from scratch; the pipeline under test keeps its cache.
  Pipeline* reference = allocPipeline(4, kiv2Render);
  pipelineSetCamera(reference, &camera);
  render();
  for (int frame = 0; frame < 8; ++frame) {
    // Every other frame the light map scrolls a row; every third the texture shifts a texel.
    if (frame % 2 == 0) std::memmove(light, light + 256, TEXTURE_BYTES - 256);
    if (frame % 3 == 2) std::memmove(texture, texture + 1, TEXTURE_BYTES - 1);
    RasterTest::SetUp();
    render();
    const std::vector<uint8_t> cached(buffer(), buffer() + FRAME_BYTES);
    RasterTest::SetUp();
    pipelineReset(reference);
    pipelineAddObject(o, reference);
    pipelineSort(reference);
    pipelineDraw(reference);
    EXPECT_EQ(std::vector<uint8_t>(buffer(), buffer() + FRAME_BYTES), cached) << "frame " << frame;
  }
  EXPECT_EQ(pipeline->drawState, DRAW_LOGGED);
  freePipeline(reference);
  textureClear(kCoordSlot);
  engineSetLightMap(oldLight);
}
