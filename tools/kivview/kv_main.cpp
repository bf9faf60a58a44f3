// kivview: shows a mesh, world or animation file through the show's engine, in the window or on
// the headless clock with the recorder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/vector.h"
#include "files/filelib.h"
#include "input/input.h"
#include "input/timer.h"
#include "kernel/frame.h"
#include "kernel/settings.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_dos.h"
#include "tools/cli/cli.h"
#include "tools/kivview/kv_look.h"
#include "tools/kivview/kv_options.h"
#include "tools/kivview/kv_scene.h"
#include "video/driver.h"
#include "video/palette.h"

static const char rcsid[] = "$Id: KIVVIEW.C 1.7 1996/04/12 20:11:05 zorvath Exp $";

namespace {

const KvScene* scene = nullptr;
bool sceneLoaded = false;
bool normalEnd = false;  // the leak report belongs to the normal end, not to a fatal one
uint64_t startUs = 0;
uint64_t limitUs = 0;  // 0: no limit

void stopTimer() {
  timer_ticking = 0;
  timer_remove();
}

// The orderly shutdown, also run by the error reporter; every step copes with a partial start.
void cleanup() {
  if (sceneLoaded) scene->unload();
  sceneLoaded = false;
  kvLookRelease();
  if (key_device) inputClose(key_device);
  key_device = nullptr;
  videoOff();
  stopTimer();
  reset_filelib();
  if (normalEnd && mem_live_blocks() != 0) {
    std::fprintf(stderr, "kivview: %d memory blocks were not freed\n", mem_live_blocks());
    mem_file_table();
  }
  reset_mem();
  std::fflush(stdout);
}

// The quick-exit keys: only what must not be left running.
void emergency() {
  videoOff();
  stopTimer();
}

void init() {}

int update() {
  if (limitUs != 0 && pc_now_us() - startUs >= limitUs) return 0;
  return scene->update();
}

void draw() {
  scene->draw();
  showFrame();
}

// A FILE given with a directory, without an archive or data directory, makes its directory the
// one plain files come from: the file library looks files up by name only.
void placeFile(KvOptions* options) {
  if (!options->fib.empty() || !options->dataDir.empty()) return;
  const size_t slash = options->file.rfind('/');
  if (slash == std::string::npos) return;
  options->dataDir = options->file.substr(0, slash + 1);
  options->file.erase(0, slash + 1);
}

bool copySetting(char* out, size_t size, const std::string& value, const char* what) {
  if (value.size() + 1 > size) {
    std::fprintf(stderr, "kivview: %s \"%s\" is longer than %zu characters\n", what, value.c_str(),
                 size - 1);
    return false;
  }
  std::memcpy(out, value.c_str(), value.size() + 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  KvOptions options;
  std::string error;
  if (!kvParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "kivview: %s\n(kivview --help says how)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kvHelpText(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(cliVersionLine("kivview").c_str(), stdout);
    return 0;
  }
  scene = kvSceneFor(options.file.c_str());
  if (scene == nullptr) {
    std::fprintf(stderr, "kivview: %s is not a ZOB, BIN, ASC, WLD or ZAN file\n", options.file.c_str());
    return 2;
  }
  placeFile(&options);
  if (!options.dataDir.empty() && options.dataDir.back() != '/') options.dataDir += '/';
  if (!options.dataDir.empty() && !copySetting(data_path, sizeof data_path, options.dataDir, "data directory"))
    return 2;
  if (!options.fib.empty() && !copySetting(fib_name, sizeof fib_name, options.fib, "archive name")) return 2;
  if (options.file.size() >= FILE_NAME_SIZE) {
    std::fprintf(stderr, "kivview: the file name %s is too long\n", options.file.c_str());
    return 2;
  }
  if (options.headless) setenv("KIV_VIDEO", "headless", 1);
  if (!options.record.empty()) setenv("KIV_RECORD", options.record.c_str(), 1);

  pc_start(argc, argv);
  const bool headless = std::strcmp(pc_backend().name, "headless") == 0;
  debug_log_on = options.debugLog ? 1 : 0;  // by default the viewer leaves no debug.log behind
  sys_set_shutdown(cleanup, emergency);
  init_mem();
  init_filelib();
  if (!timer_install()) sys_emergency("Cannot hook timer");
  key_device = inputOpen("KEYBOARD");
  if (!key_device) sys_error("Cannot open keyboard.\n", rcsid, "kivview.c", __LINE__);
  initTrigTables();
  driverProfile = DRIVER_ACT_ONE;  // every frame starts on a cleared buffer
  setupMode13h();
  timer_calibrate();

  const int32_t texture = kvLookSetUp(options);
  scene->load(options, texture);
  sceneLoaded = true;
  setPalette(kvLookPalette());

  const double seconds = options.seconds >= 0.0 ? options.seconds : (headless ? 10.0 : 0.0);
  limitUs = static_cast<uint64_t>(seconds * 1e6);
  startUs = pc_now_us();
  effect_rate = options.rate;
  run_effect(init, update, draw);
  textMode();
  normalEnd = true;
  cleanup();
  pc_exit(0);
}
