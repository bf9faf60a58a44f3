// The editor as a user drives it: kiv1.dat -KfEdit run headless on key scripts, judged by the
// animations it saves, its debug log, its console and its frames.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <functional>

#include "tests/kfedit/editor_run.h"

namespace {

// The editing run of the issue: open the cube, key it at frame 0, go to frame 10, move it 3 x 40
// units along z, key it, add a camera and key it as the active camera, save as TEST.
const std::string editingRun =
    "1500:F3,1600:F1,1700:Enter,1800:PgDn,1850:PgDn,1900:PgDn,1950:PgDn,2000:PgDn,2050:PgDn,2100:PgDn,"
    "2150:PgDn,2200:PgDn,2250:PgDn,2400:Q,2450:Q,2500:Q,2600:Enter,2700:Space,2800:Backspace,2900:Enter,"
    "3000:Y,3100:F2,3200:F4,3300:T,3350:E,3400:S,3450:T,3500:Enter,3700:Esc";

TEST_F(EditorScript, TheEditingRunSavesTheAnimationItMade) {
  const EditorRun r = run(editingRun);
  expectCleanEnd(r);
  EXPECT_NE(r.log.find("Saving ZAN: \"./TEST.ZAN\"\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("Loading ZOB: \"CUBE.ZOB\"\n"), std::string::npos);
  EXPECT_EQ(r.out.find("AUTOSAVE"), std::string::npos) << "everything was saved";
  EXPECT_FALSE(fs::exists(dir / "AUTOSAVE.ZAN"));
  const SavedAnimation a = loadBack("TEST.ZAN");
  ASSERT_TRUE(a.loaded);
  ASSERT_EQ(a.objects.size(), 1u);
  EXPECT_EQ(a.objects[0].name, "CUBE.ZOB");
  ASSERT_EQ(a.objects[0].keys.size(), 2u);
  EXPECT_EQ(a.objects[0].keys[0].frame, 0);
  EXPECT_EQ(a.objects[0].keys[0].position.z, 2000.0f);
  EXPECT_EQ(a.objects[0].keys[1].frame, 10);
  EXPECT_EQ(a.objects[0].keys[1].position.z, 2120.0f);
  for (const KeyFrame& k : a.objects[0].keys) EXPECT_EQ(k.flags, 0);
  ASSERT_EQ(a.cameras.size(), 1u);
  ASSERT_EQ(a.cameras[0].keys.size(), 1u);
  const KeyFrame& c = a.cameras[0].keys[0];
  EXPECT_EQ(c.frame, 10);
  EXPECT_EQ(c.position.x, 0.0f);
  EXPECT_EQ(c.position.y, 0.0f);
  EXPECT_EQ(c.position.z, -3000.0f);
  EXPECT_EQ(c.flags, KF_ACTIVE_CAMERA);
  // The viewer plays what the editor saved.
  ProgramOptions options;
  options.dir = dir.string();
  options.env = {{"KIV_VIDEO", "headless"}};
  const ProgramRun view = kiv_run_program({std::string(KIV_SHOW_DIR) + "/kivview", "--seconds", "1", "TEST.ZAN"}, options);
  EXPECT_EQ(view.status, 0) << view.out << view.err;
  EXPECT_EQ(view.out.find("SYSTEM ERROR"), std::string::npos) << view.out;
}

// The frame log of the editing run, summed up as its frame count and CRC-32 and compared with
// the summary kept beside this test: any change in what the editor's screens show shows here.
// After a deliberate change, run with KIV_UPDATE_GOLDEN=1 to write the new summary.
TEST_F(EditorScript, TheEditingRunShowsWhatItDidBefore) {
  const std::string golden = std::string(KIV_SOURCE_DIR) + "/tests/kfedit/golden/editing_run.txt";
  const EditorRun r = run(editingRun);
  expectCleanEnd(r);
  const std::string frames = slurp(dir / "rec" / "frames.log");
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(frames.data()),
                          static_cast<uInt>(frames.size()));
  char summary[64];
  std::snprintf(summary, sizeof summary, "frames %zu %08lx\n", r.logLines, crc);
  if (std::getenv("KIV_UPDATE_GOLDEN")) {
    std::ofstream(golden) << summary;
    GTEST_SKIP() << "wrote " << golden;
  }
  EXPECT_EQ(summary, slurp(golden)) << "the editor's screens changed; if on purpose, rerun with KIV_UPDATE_GOLDEN=1";
}

// The edge cases of the editor's keys, each a script that ends by saving as TEST.ZAN.
TEST_F(EditorScript, EdgeCasesOfTheKeys) {
  fs::copy_file(meshes / "SPHERE.ZOB", dir / "SPHERE.ZOB");
  fs::copy_file(meshes / "TORUS.ZOB", dir / "TORUS.ZOB");
  const auto frames = keyFrames;
  using V = std::vector<int32_t>;
  const struct Case {
    const char* what;
    std::string keys;
    std::function<void(const SavedAnimation&)> check;
  } cases[] = {
      {"Enter twice on one frame keeps one key, the later placement", "F3 F1 Enter Q Enter",
       [&](const SavedAnimation& a) {
         ASSERT_EQ(a.objects[0].keys.size(), 1u);
         EXPECT_EQ(a.objects[0].keys[0].position.z, 2040.0f);
       }},
      {"Enter between two keys inserts one between them",
       "F3 F1 Enter PgDn PgDn PgDn PgDn Q Enter PgUp PgUp Q Enter",
       [&](const SavedAnimation& a) {
         EXPECT_EQ(frames(a.objects[0]), (V{0, 2, 4}));
         // Frame 2 of the segment from 2000 to 2040: 2040 - 40 c(0.5), truncated, then Q.
         EXPECT_EQ(a.objects[0].keys[1].position.z, 2028.0f + 40.0f);
       }},
      {"Y once sets ACTIVE-CAMERA", "F3 F1 Space Backspace Enter Y",
       [&](const SavedAnimation& a) { EXPECT_EQ(a.cameras.at(0).keys.at(0).flags, KF_ACTIVE_CAMERA); }},
      {"Y twice clears it again", "F3 F1 Space Backspace Enter Y Y",
       [&](const SavedAnimation& a) { EXPECT_EQ(a.cameras.at(0).keys.at(0).flags, 0); }},
      {"Page Up at frame 0 stays at 0", "F3 F1 PgUp PgUp Enter PgDn PgUp PgUp Q Enter",
       [&](const SavedAnimation& a) {
         EXPECT_EQ(frames(a.objects[0]), (V{0}));
         EXPECT_EQ(a.objects[0].keys[0].position.z, 2040.0f);
       }},
      {"the next-track key cycles 0, 1, 2, 0 over three objects",
       "F3 F1 F3 Down F1 F3 Down Down F1 4E Enter PgDn 4E Enter PgDn 4E Enter PgDn 4E Enter",
       [&](const SavedAnimation& a) {
         ASSERT_EQ(a.objects.size(), 3u);
         EXPECT_EQ(a.objects[0].name, "CUBE.ZOB");
         EXPECT_EQ(a.objects[1].name, "SPHERE.ZOB");
         EXPECT_EQ(a.objects[2].name, "TORUS.ZOB");
         EXPECT_EQ(frames(a.objects[1]), (V{0, 3}));
         EXPECT_EQ(frames(a.objects[2]), (V{1}));
         EXPECT_EQ(frames(a.objects[0]), (V{2}));
       }},
      {"Shift held with Q moves 5 units instead of 40", "F3 F1 LShift:300 Q Enter",
       [&](const SavedAnimation& a) { EXPECT_EQ(a.objects[0].keys.at(0).position.z, 2005.0f); }},
      {"Shift with the cursor keys turns by 1 degree, without by 5", "F3 F1 RShift:250 Left Enter Left Enter",
       [&](const SavedAnimation& a) { EXPECT_EQ(a.objects[0].keys.at(0).angles.y, 6.0f); }},
      {"Ctrl with Q moves the view camera, not the object", "F3 F1 Ctrl:300 Q Enter",
       [&](const SavedAnimation& a) { EXPECT_EQ(a.objects[0].keys.at(0).position.z, 2000.0f); }},
      {"R puts the current camera back at (0, 0, -3000)", "F3 F1 Space Backspace A A R Enter",
       [&](const SavedAnimation& a) { EXPECT_EQ(a.cameras.at(0).keys.at(0).position.z, -3000.0f); }},
      {"without R the camera keeps its move", "F3 F1 Space Backspace A A Enter",
       [&](const SavedAnimation& a) { EXPECT_EQ(a.cameras.at(0).keys.at(0).position.z, -3080.0f); }},
      {"Home goes to the first key of the track", "F3 F1 Enter PgDn PgDn PgDn Q Enter Home Q Enter",
       [&](const SavedAnimation& a) {
         EXPECT_EQ(frames(a.objects[0]), (V{0, 3}));
         EXPECT_EQ(a.objects[0].keys[0].position.z, 2040.0f);
       }},
      {"Tab keys every track, Delete drops the current one", "F3 F1 F3 F1 Space Backspace Space Tab Del",
       [&](const SavedAnimation& a) {
         EXPECT_EQ(a.objects.size(), 1u);
         EXPECT_EQ(a.cameras.at(0).keys.size(), 1u);
       }},
      {"F5 hides the info block, the keys still move", "F3 F1 F5 Q Enter F5",
       [&](const SavedAnimation& a) { EXPECT_EQ(a.objects[0].keys.at(0).position.z, 2040.0f); }},
      {"F4 with nothing or no keys to play comes straight back", "F4 F6 F3 F1 F4 F6 Q Enter",
       [&](const SavedAnimation& a) { EXPECT_EQ(a.objects[0].keys.at(0).position.z, 2040.0f); }},
      {"F4 plays the animation and comes back to the current frame",
       "F3 F1 Enter PgDn PgDn Q Enter Space Backspace Enter Y F4 F6 F6 Space Q Enter",
       [&](const SavedAnimation& a) {
         EXPECT_EQ(frames(a.objects[0]), (V{0, 2}));
         EXPECT_EQ(a.objects[0].keys[1].position.z, 2080.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "TEST.ZAN");
    const EditorRun r = run(keyScript(c.keys + SAVE_AS_TEST + " Esc"));
    expectCleanEnd(r);
    const SavedAnimation a = loadBack("TEST.ZAN");
    ASSERT_TRUE(a.loaded);
    ASSERT_FALSE(a.objects.empty());
    c.check(a);
  }
}

// Playback compiles the animation into the debug log.
TEST_F(EditorScript, PlaybackCompilesAndPlaysThroughTheFrameDriver) {
  const EditorRun r = run(keyScript("F3 F1 Enter PgDn PgDn PgDn PgDn PgDn Q Enter Space Backspace Enter Y F4", 500) +
                          ",2500:Esc,2700:Esc");
  expectCleanEnd(r);
  EXPECT_NE(r.log.find("YABBA!\n"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("kfCompile: keyframe sequence -\n  keyframe 0 @ 0\n  keyframe 1 @ 5\n"), std::string::npos)
      << r.log;
}

// "NO OBJECTS" and "NO CAMERA" on the screen, compared with the text drawn alone in the same
// font and palette.
TEST_F(EditorScript, AnEmptyEditorSaysNoObjectsAndInCameraModeNoCamera) {
  const std::vector<uint8_t> font = kdFontBlock(KD_INK, KD_SHADE);
  const std::vector<uint8_t> palette = kdEditorPalette();
  auto shows = [&](const std::string& rgb, int x, int y, const char* text) {
    std::vector<uint8_t> alone(BACK_BLOCK_BYTES, 0);
    uint8_t* saved = drawTarget;
    drawTarget = alone.data();
    drawText(x, y, text, font.data());
    drawTarget = saved;
    const int w = textWidth(text, font.data()) + 1, h = fontLineHeight(font.data());
    for (int row = y; row < y + h; row++)
      for (int col = x; col < x + w; col++)
        for (int k = 0; k < 3; k++) {
          const uint8_t v = palette[alone[row * 320 + col] * 3 + k];
          if (static_cast<uint8_t>(rgb[(row * 320 + col) * 3 + k]) != ((v << 2) | (v >> 4))) return false;
        }
    return true;
  };
  const EditorRun objectMode = run("1000:Esc", true);
  expectCleanEnd(objectMode);
  ASSERT_GT(objectMode.frames.size(), 60u);
  EXPECT_EQ(objectMode.frames.size(), objectMode.logLines);
  EXPECT_TRUE(shows(objectMode.frameAt(800), 1, 100, "NO OBJECTS"));
  EXPECT_TRUE(shows(objectMode.frameAt(800), 0, 14, "Frame: 0"));
  EXPECT_FALSE(shows(objectMode.frameAt(800), 1, 107, "NO CAMERA"));
  const EditorRun cameraMode = run("300:Space,1500:Esc", true);
  expectCleanEnd(cameraMode);
  EXPECT_TRUE(shows(cameraMode.frameAt(1000), 1, 100, "NO OBJECTS"));
  EXPECT_TRUE(shows(cameraMode.frameAt(1000), 1, 107, "NO CAMERA"));
  EXPECT_TRUE(shows(cameraMode.frameAt(1000), 60, 14, "** CAMERA MODE **"));
}

// The faults the editor mends, each in a run that goes on after it.
TEST_F(EditorScript, OpenOnAnEmptyListKeepsTheEditorRunning) {
  const EditorRun r = run(keyScript("F2 F2 Esc F3 F1 Enter" + SAVE_AS_TEST + " Esc"));
  expectCleanEnd(r);
  EXPECT_EQ(r.log.find("Loading ZAN"), std::string::npos) << "nothing was opened";
  EXPECT_EQ(r.log.find("NONE.ZAN"), std::string::npos);
  EXPECT_TRUE(loadBack("TEST.ZAN").loaded);
  fs::remove(dir / "CUBE.ZOB");
  const EditorRun noMeshes = run(keyScript("F3 F1 Esc Enter Esc"));
  expectCleanEnd(noMeshes);
  EXPECT_EQ(noMeshes.log.find("NONE.ANM"), std::string::npos);
}

TEST_F(EditorScript, EscInSaveAsOrSaveObjectWritesNothing) {
  const EditorRun r = run(keyScript("F3 F1 F2 F4 t Esc F3 F2 t Esc Esc"));
  expectCleanEnd(r);
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name != ".ZAN" && name != ".ZOB" && name != "T.ZAN" && name != "T.ZOB") << name;
  }
  EXPECT_EQ(r.log.find("Saving ZAN: \"./.ZAN\""), std::string::npos);
  EXPECT_NE(r.log.find("Saving ZAN: \"./AUTOSAVE.ZAN\""), std::string::npos) << "the loaded cube was not saved";
}

// A damaged mesh or animation picked in a selector: its loader's report on the screen and in
// the log, the editor still running with its animation, and nothing of the failed load left.
TEST_F(EditorScript, AFileThatFailsToLoadLeavesTheAnimationAsItWas) {
  std::ofstream(dir / "BAD.ZOB", std::ios::binary) << "ZOB1TRI-MESH\x05";
  std::ofstream(dir / "BAD.ZAN", std::ios::binary) << std::string("ZAN1\1\0\0\0\1\0\0\0", 12);
  std::ofstream(dir / "lower.asc", std::ios::binary) << "not a mesh";
  // The lists: BAD.ZOB, CUBE.ZOB, lower.asc; BAD.ZAN.
  const EditorRun r = run(keyScript("F3 Down F1 Enter F3 F1 F2 F2 F3 Down Down F1 PgDn Enter" + SAVE_AS_TEST + " Esc"));
  expectCleanEnd(r);
  EXPECT_NE(r.log.find("kfEdit: objectLoad: \"BAD.ZOB\" is truncated"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("kfEdit: kfLoad: \"BAD.ZAN\" has more tracks than its data can hold"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("kfEdit: ooh, what a pooey object!"), std::string::npos) << r.log;
  const SavedAnimation a = loadBack("TEST.ZAN");
  ASSERT_TRUE(a.loaded);
  ASSERT_EQ(a.objects.size(), 1u);
  EXPECT_EQ(a.objects[0].name, "CUBE.ZOB");
  EXPECT_EQ(keyFrames(a.objects[0]), (std::vector<int32_t>{0, 1}));
}

TEST_F(EditorScript, LeavingWithUnsavedChangesWritesAutosave) {
  const EditorRun changed = run(keyScript("F3 F1 Enter Esc"));
  expectCleanEnd(changed);
  EXPECT_NE(changed.out.find("Unsaved changes written to ./AUTOSAVE.ZAN\n"), std::string::npos) << changed.out;
  EXPECT_NE(changed.log.find("Saving ZAN: \"./AUTOSAVE.ZAN\"\n"), std::string::npos);
  const SavedAnimation a = loadBack("AUTOSAVE.ZAN");
  ASSERT_TRUE(a.loaded);
  EXPECT_EQ(a.objects.at(0).keys.size(), 1u);
  fs::remove(dir / "AUTOSAVE.ZAN");
  for (const std::string& keys : {std::string("Q Esc"), "F3 F1 Enter" + SAVE_AS_TEST + " Esc"}) {
    const EditorRun unchanged = run(keyScript(keys));
    expectCleanEnd(unchanged);
    EXPECT_FALSE(fs::exists(dir / "AUTOSAVE.ZAN")) << keys;
    EXPECT_EQ(unchanged.out.find("AUTOSAVE"), std::string::npos) << keys;
  }
}

// Twelve typed characters and ".ZAN" make a name longer than 13 bytes; and a file saved, saved
// again longer and opened is read as last written.
TEST_F(EditorScript, LongNamesAndFilesSavedTwiceAreRight) {
  // Twelve letters end the prompt by themselves; the second save (F3) adds the key at frame 1;
  // the key at frame 2 is not saved, so the file opened again (F2) has two keys.
  const EditorRun r = run(keyScript("F3 F1 Enter F2 F4 a b c d e f g h i j k l PgDn Q Enter F2 F3 "
                                    "PgDn Q Enter F2 F2 F2 F4 u Enter Esc"));
  expectCleanEnd(r);
  EXPECT_NE(r.log.find("Saving ZAN: \"./ABCDEFGHIJKL.ZAN\"\n"), std::string::npos) << r.log;
  EXPECT_EQ(r.log.find("kfEdit: "), std::string::npos) << "no load failed";
  const SavedAnimation twice = loadBack("ABCDEFGHIJKL.ZAN");
  ASSERT_TRUE(twice.loaded);
  EXPECT_EQ(twice.objects.at(0).keys.size(), 2u);
  const SavedAnimation reopened = loadBack("U.ZAN");
  ASSERT_TRUE(reopened.loaded);
  EXPECT_EQ(reopened.objects.at(0).keys.size(), 2u) << "the file was read as it was saved the second time";
}

}  // namespace
