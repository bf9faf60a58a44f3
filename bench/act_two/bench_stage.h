// Act two started as the program starts it, for the scene benchmarks: a scratch folder holding
// the generated data as DEMO.FB2 and the show's songs and samples, the older kernel's routing and
// the act's start-up; with `story`, also the story's pipelines and star field.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "act_two/boot.h"
#include "act_two/script.h"
#include "act_two/state.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/archive.h"
#include "files/igl1lib.h"
#include "platform/pc_test.h"
#include "tools/kivdata/kd_data.h"

inline void actTwoBenchStage(const std::string& name, bool story) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kiv_bench_act2_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  std::vector<ArchiveMember> members;
  for (KdFile& f : kdActTwoFiles()) members.push_back({f.name, std::move(f.bytes)});
  std::string error;
  if (!archive_write_igl1((dir / "DEMO.FB2").string(), members, &error)) std::abort();
  for (const auto& entry : fs::directory_iterator(KIV_SHOW_DIR)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".uni" || ext == ".wav") fs::create_symlink(entry.path(), dir / entry.path().filename());
  }
  if (chdir(dir.c_str()) != 0) std::abort();
  pc_test_reset();
  useOlderKernel();
  actStartup();
  if (!story) return;
  makeStoryWorlds();
}
