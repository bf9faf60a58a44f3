// Headless runs of the editor (kiv1.dat -KfEdit) in a scratch folder with the show's files, driven
// by key scripts; and the animations they save, read back with kfLoad.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/keyframe.h"
#include "files/filelib.h"
#include "kernel/settings.h"
#include "kernel/sysmem.h"
#include "kfedit/guard.h"
#include "tests/kfedit/editor_fixture.h"
#include "tests/run_program.h"
#include "tests/scratch.h"

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& path) { return kiv_read_text(path.string()); }

// Key names separated by spaces, pressed 100 ms apart from 500 ms on (the editor is up after
// about 60 ms); "NAME:MS" holds the key MS milliseconds.
inline std::string keyScript(const std::string& keys, int start = 500, int step = 100) {
  std::istringstream in(keys);
  std::string script, key;
  for (int t = start; in >> key; t += step) script += (script.empty() ? "" : ",") + std::to_string(t) + ":" + key;
  return script;
}

// The keys that save the animation as TEST.ZAN from the main screen.
inline const std::string SAVE_AS_TEST = " F2 F4 t e s t Enter";

struct EditorRun {
  int status = -1;
  std::string out, err, log;
  std::vector<std::string> frames;  // raw RGB24 pictures, when asked for
  size_t logLines = 0;              // lines of frames.log

  // The picture shown at `ms` on the run's clock (one every 14268 microseconds).
  const std::string& frameAt(int ms) const { return frames.at(static_cast<size_t>(ms) * 1000 / 14268); }
};

struct SavedTrack {
  std::string name;
  std::vector<KeyFrame> keys;
};
inline std::vector<int32_t> keyFrames(const SavedTrack& track) {
  std::vector<int32_t> frames;
  for (const KeyFrame& k : track.keys) frames.push_back(k.frame);
  return frames;
}

struct SavedAnimation {
  bool loaded = false;
  std::vector<SavedTrack> objects, cameras;
};

class EditorScript : public ShowScratch {
 protected:
  const fs::path meshes = fs::path(KIV_SHOW_DIR) / "meshes";

  EditorScript() : ShowScratch("kfedit_", KIV_SHOW_DIR) {}
  void SetUp() override {
    ShowScratch::SetUp();
    fs::copy_file(meshes / "CUBE.ZOB", dir / "CUBE.ZOB");
  }

  // Runs the editor with the key script; `env` adds settings (KIV_SNAPSHOTS), `video` keeps
  // every shown frame.
  EditorRun run(const std::string& keys, bool video = false,
                std::vector<std::pair<std::string, std::string>> env = {}) {
    fs::remove_all(dir / "rec");
    fs::remove(dir / "debug.log");
    fs::remove(dir / "frames.rgb");
    ProgramOptions options;
    options.dir = dir.string();
    options.env = {{"KIV_VIDEO", "headless"}, {"KIV_RECORD", "rec"}, {"KIV_KEYS", keys}};
    if (video) options.env.push_back({"KIV_VIDEO_PIPE", "cat > frames.rgb"});
    options.env.insert(options.env.end(), env.begin(), env.end());
    const ProgramRun program = kiv_run_program({(dir / "kiv1.dat").string(), "-KfEdit"}, options);
    EditorRun r;
    r.status = program.status;
    r.out = program.out;
    r.err = program.err;
    r.log = slurp(dir / "debug.log");
    const std::string frames = slurp(dir / "rec" / "frames.log");
    for (char c : frames) r.logLines += c == '\n';
    const std::string rgb = slurp(dir / "frames.rgb");
    constexpr size_t FRAME_RGB = 320 * 200 * 3;
    for (size_t at = 0; at + FRAME_RGB <= rgb.size(); at += FRAME_RGB) r.frames.push_back(rgb.substr(at, FRAME_RGB));
    return r;
  }

  // A run that should have ended as a normal editing run does: status 0, no report, and every
  // block the program allocated given back.
  static void expectCleanEnd(const EditorRun& r) {
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("SYSTEM ERROR"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("No memory left allocated."), std::string::npos) << r.out;
    EXPECT_NE(r.log.find("kfEditor: ended"), std::string::npos) << r.log;
  }

  // The animation `name` in the scratch folder as kfLoad reads it there.
  SavedAnimation loadBack(const char* name) {
    SavedAnimation saved;
    if (!fs::exists(dir / name)) return saved;
    char cwd[4096];
    const std::string previous = getcwd(cwd, sizeof cwd) ? cwd : ".";
    EXPECT_EQ(chdir(dir.c_str()), 0);
    kfEditSetOuterTrap(editor_test_trap);
    testing::internal::CaptureStdout();
    init_mem();
    startEngineTables();
    std::strcpy(fib_name, "ROOT.FIB");
    std::strcpy(data_path, "./");
    debug_log_on = 0;
    init_filelib();
    try {
      Animation* a = kfLoad(name);
      for (int32_t i = 0; i < a->objectTrackCount; i++) {
        const Track* t = a->objectTracks[i];
        saved.objects.push_back({t->name, {}});
        for (int32_t k = 0; k < t->keyCount; k++) saved.objects.back().keys.push_back(*t->keys[k]);
      }
      for (int32_t i = 0; i < a->cameraTrackCount; i++) {
        const Track* t = a->cameraTracks[i];
        saved.cameras.push_back({"", {}});
        for (int32_t k = 0; k < t->keyCount; k++) saved.cameras.back().keys.push_back(*t->keys[k]);
      }
      kfFreeAnimation(a);
      saved.loaded = true;
    } catch (const std::exception& e) {
      ADD_FAILURE() << name << ": " << e.what();
    }
    reset_filelib();
    reset_mem();
    testing::internal::GetCapturedStdout();
    kfEditSetOuterTrap(nullptr);
    settings_reset();
    EXPECT_EQ(chdir(previous.c_str()), 0);
    return saved;
  }
};
