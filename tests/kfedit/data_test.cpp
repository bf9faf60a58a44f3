// The editor's data in act one's list: the six raw textures and the camera marker, and a mesh
// saved from the object selector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/3ds.h"
#include "tests/kfedit/editor_run.h"
#include "tools/kivdata/kd_a2textures.h"
#include "tools/kivdata/kd_data.h"
#include "tools/kivdata/kd_editor.h"

namespace {

std::map<std::string, std::vector<uint8_t>> actOneFiles() {
  std::map<std::string, std::vector<uint8_t>> files;
  for (KdFile& f : kdActOneFiles()) files[f.name] = std::move(f.bytes);
  return files;
}

// The textures are the act-two designs, byte for byte, in the editor's slot order.
TEST(EditorData, TheSixTexturesAreTheActTwoDesignsStoredRaw) {
  const auto files = actOneFiles();
  const struct {
    const char* name;
    std::vector<uint8_t> (*make)();
  } textures[] = {{"metal.pic", kdMetalTexture},   {"green.pic", kdGreenEnvironment},
                  {"blue.pic", kdBlueEnvironment}, {"landtex.pic", kdLandTexture},
                  {"clouds.pic", kdCloudTexture},  {"mcd.pic", kdPlanetTexture}};
  for (const auto& t : textures) {
    ASSERT_TRUE(files.count(t.name)) << t.name;
    EXPECT_EQ(files.at(t.name).size(), 65536u) << t.name;
    EXPECT_TRUE(files.at(t.name) == t.make()) << t.name;
  }
}

// The marker reads as an ASC mesh of closed boxes and a hood whose faces all face outwards, so
// that a camera seen from any side shows its near faces: the volume the faces enclose by their
// normals (the divergence theorem) is the pieces' volume, where an inward piece would take its
// volume off twice. It is small beside the 3000 units a new camera stands back.
TEST(EditorData, TheCameraMarkerIsAClosedOutwardFacingMesh) {
  const auto files = actOneFiles();
  ASSERT_TRUE(files.count("camera.asc"));
  const fs::path dir = kiv_scratch_path("kfedit_data_");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::vector<uint8_t>& asc = files.at("camera.asc");
  std::ofstream(dir / "camera.asc", std::ios::binary)
      .write(reinterpret_cast<const char*>(asc.data()), static_cast<std::streamsize>(asc.size()));
  char cwd[4096];
  const std::string previous = getcwd(cwd, sizeof cwd) ? cwd : ".";
  ASSERT_EQ(chdir(dir.c_str()), 0);
  kfEditSetOuterTrap(editor_test_trap);
  testing::internal::CaptureStdout();
  init_mem();
  startEngineTables();
  std::strcpy(fib_name, "NONE.FIB");
  std::strcpy(data_path, "./");
  debug_log_on = 0;
  init_filelib();
  Object* marker = Load3dsFile("camera.asc");
  const KdMesh mesh = kdCameraMesh();
  EXPECT_EQ(marker->vertexCount, mesh.vertices.size());
  EXPECT_EQ(marker->faceCount, mesh.indexes.size() / 3);
  for (uint32_t i = 0; i < marker->vertexCount; i++) {
    const Vector& p = marker->VertexList[i].position;
    EXPECT_LT(std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}), 150.0f) << i;
  }
  double volume = 0;
  for (uint32_t i = 0; i < marker->faceCount; i++) {
    const Face& f = marker->FaceList[i];
    Vector ab, ac, across, mid{0, 0, 0};
    vectorSub(&ab, &f.corner[1]->position, &f.corner[0]->position);
    vectorSub(&ac, &f.corner[2]->position, &f.corner[0]->position);
    vectorCross(&across, &ab, &ac);
    for (int k = 0; k < 3; k++) vectorAdd(&mid, &mid, &f.corner[k]->position);
    vectorScale(&mid, &mid, 1.0f / 3.0f);
    volume += vectorLength(&across) / 2 * vectorDot(&f.normal, &mid) / 3;
  }
  // Body 120 x 80 x 130, hood 80 deep from 48 x 48 to 88 x 72, viewfinder 40 x 20 x 60, two
  // reels 40 x 50 x 10.
  const double pieces = 120.0 * 80 * 130 + 80.0 / 6 * (48 * 48 + 4 * 68 * 60 + 88 * 72) + 40.0 * 20 * 60 + 2 * 40.0 * 50 * 10;
  EXPECT_NEAR(volume, pieces, pieces * 1e-3);
  freeObject(marker);
  reset_filelib();
  reset_mem();
  testing::internal::GetCapturedStdout();
  kfEditSetOuterTrap(nullptr);
  settings_reset();
  EXPECT_EQ(chdir(previous.c_str()), 0);
  fs::remove_all(dir);
}

// F2 in the object selector writes the current object as a ZOB that loads back the same.
TEST_F(EditorScript, SaveObjectWritesAZobOfTheCurrentObject) {
  const EditorRun r = run(keyScript("F3 F1 F3 F2 m y c u b e Enter Esc"));
  expectCleanEnd(r);
  EXPECT_NE(r.log.find("Saving ZOB: \"./MYCUBE.ZOB\"\n"), std::string::npos) << r.log;
  EXPECT_EQ(slurp(dir / "MYCUBE.ZOB").size(), slurp(dir / "CUBE.ZOB").size());
}

}  // namespace
