// One fixed scene drawn with every shading type of both builds, compared by CRC of the frame.
// With KIV_GOLDEN_PNG=DIR set, the frames are also written there as PNG pictures.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/cppoly.h"
#include "engine/engine.h"
#include "engine/pipeline.h"
#include "kernel/sysmem.h"
#include "tests/render/raster_fixture.h"
#include "tests/render/scene.h"

namespace {

struct Golden {
  const char* build;
  int32_t shading;
  uint32_t crc;
};

// The frames as this renderer draws them; a change here is a change in what the show shows.
const Golden kGolden[] = {
    {"kiv1", 0, 0x95CEF9A1u}, {"kiv1", 1, 0xF3719AE2u}, {"kiv1", 2, 0x00D0B2F9u},
    {"kiv1", 3, 0x2DDF7B10u}, {"kiv1", 4, 0x237D9BD7u}, {"kiv1", 5, 0x075BEB05u},
    {"kiv1", 6, 0x05C9907Au}, {"kiv1", 7, 0x10449DC7u}, {"kiv1", 8, 0xEA061D16u},
    {"kiv2", 2, 0x16BCCD35u}, {"kiv2", 3, 0xEA5B3426u}, {"kiv2", 4, 0xCA14E29Du},
    {"kiv2", 5, 0xDB72951Du}, {"kiv2", 6, 0x075BEB05u}, {"kiv2", 7, 0xF387676Au},
    {"kiv2", 9, 0xBDF8F293u}, {"kiv2", 10, 0x075BEB05u}, {"kiv2", 11, 0x0B6B232Fu},
    {"kiv2", 12, 0x16799A73u}, {"kiv2", 13, 0xFDC69EB0u},
};

void writePng(const std::string& path, const uint8_t* pixels, const uint8_t* palette) {
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr) << path;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, out);
  png_set_IHDR(png, info, FRAME_W, FRAME_H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(FRAME_W * 3);
  for (int y = 0; y < FRAME_H; ++y) {
    for (int x = 0; x < FRAME_W; ++x) {
      for (int k = 0; k < 3; ++k) {
        const uint8_t v = palette[3 * pixels[y * FRAME_W + x] + k];
        row[3 * x + k] = static_cast<uint8_t>((v << 2) | (v >> 4));
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

class GoldenTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    static bool ready = false;
    static int32_t texture = 0;
    static uint8_t textureBlock[TEXTURE_BYTES], lightBlock[TEXTURE_BYTES];
    if (!ready) {
      fillSceneTexture(textureBlock);
      fillSceneLightMap(lightBlock);
      ready = true;
    }
    if (textureLookup(texture) != textureBlock) texture = textureStore(textureBlock);
    sceneTexture = texture;
    phongTable = lightBlock;
  }

  // The torus seen from the origin, turned so that every kind of face shows.
  uint32_t drawScene(const Golden& g) {
    const bool older = std::string(g.build) == "kiv2";
    const EngineProfile& build = older ? kiv2Engine : kiv1Engine;
    Object* torus = makeTorus(32, 16, 70, 28, build);
    objectSetShading(torus, g.shading);
    objectSetTexture(torus, sceneTexture);
    objectSetPosition(torus, 0, 10, 420);
    objectSetAngles(torus, 55, 25, 10);
    Camera camera;
    cameraInit(&camera);
    Pipeline* pipeline = allocPipeline(4000, older ? kiv2Render : kiv1Render);
    pipelineSetCamera(pipeline, &camera);
    pipelineRender(&torus, 1, pipeline);
    freePipeline(pipeline);
    freeObject(torus);
    return sceneCrc(buffer(), FRAME_BYTES);
  }

  int32_t sceneTexture = 0;
};

}  // namespace

TEST_F(GoldenTest, EveryShadingTypeOfBothBuildsDrawsItsKnownFrame) {
  const char* pngDir = std::getenv("KIV_GOLDEN_PNG");
  uint8_t palette[768];
  fillScenePalette(palette);
  for (const Golden& g : kGolden) {
    RasterTest::SetUp();
    const uint32_t crc = drawScene(g);
    EXPECT_EQ(crc, g.crc) << g.build << " shading " << g.shading << ": 0x" << std::hex << crc;
    EXPECT_TRUE(guardsIntact());
    if (pngDir != nullptr) {
      writePng(std::string(pngDir) + "/" + g.build + "-shading" + std::to_string(g.shading) + ".png",
               buffer(), palette);
    }
  }
}

// The same scene twice gives the same frame (no state leaks from one frame into the next).
TEST_F(GoldenTest, SceneIsReproducible) {
  const Golden g{"kiv1", 8, 0};
  const uint32_t first = drawScene(g);
  RasterTest::SetUp();
  EXPECT_EQ(drawScene(g), first);
}
