// Act two's start-up and shutdown, on the older build of the kernel and engine.
#include "act_two/boot.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/engine.h"
#include "files/igl1lib.h"
#include "input/key.h"
#include "input/timer.h"
#include "kernel/exitmsg.h"
#include "kernel/memory.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "sound/sound.h"
#include "video/driver.h"
#include "video/palette.h"
#include "video/pcx.h"

const char engine_banner[] =
    "ZORVATH v2.4a - 3D engine by Zorvath of Moonwire, (c) 1996, all rights reversed.";

namespace {

constexpr uint16_t MIX_RATE = 44100;
constexpr uint32_t BACK_BLOCK = 128000;
constexpr uint32_t TEXTURE_BYTES = 65536;

constexpr const char* sample_files[ACT2_SAMPLES] = {"suomi.wav", "radio1.wav", "blast.wav",
                                                    "swoosh.wav", "laser.wav"};
constexpr const char* texture_files[ACT2_TEXTURE_SLOTS] = {"metal.pcx", "green.pcx", "blue.pcx",
                                                           "landtex.pcx", "clouds.pcx", "mcd.pcx"};

// What startEngine has done, so that stopEngine undoes exactly that.
struct EngineState {
  bool files = false;      // the file library was started here
  bool keyboard = false;   // the handler was installed here
  bool resources = false;  // the engine's file list is loaded
  uint8_t* block = nullptr;
};
EngineState engine;

// The quick-exit keys take the older reporter's full shutdown; the held key is the fetch.
const KeyProfile key_profile_act_two{.fetch = key_fetch_held, .quick_exit = exitWithMessage};

void older_report(const char* message) { exitWithMessage(message); }

}  // namespace

void useOlderKernel() {
  sys_set_reporter(older_report);
  mem_set_manager(&memory::manager);
  igl1::set_services({.report = older_report, .alloc = memory::memAlloc, .release = memory::freeMem});
  key_set_profile(&key_profile_act_two);
  driverProfile = DRIVER_ACT_TWO;
  exit_set_shutdown(actShutdown);
}

void readOptions(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (arg[0] != '-' && arg[0] != '/') continue;
    if (strcasecmp(arg + 1, "486DX4") == 0) act2.cpuOption = 2;
    if (strcasecmp(arg + 1, "486DX2") == 0) act2.cpuOption = 3;
  }
}

void tickHook() {
  sound_update();  // mixes only while the song has not played to its end
  if (act2.clockRunning.load(std::memory_order_relaxed)) {
    act2.tickCount.store(act2.tickCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }
}

void playEffect(int voice, Act2Sample sample, uint32_t hz) {
  voice_set_volume(voice, 64);
  voice_set_panning(voice, 0);
  voice_set_frequency(voice, hz);
  voice_play(voice, act2.samples[sample]);
}

uint8_t* backBufferBlock() { return engine.block; }

void selectSceneMode() {
  if (!selectMode13h(engine.block)) exitWithMessage("setupMode13h: cannot select video mode.");
}

void startEngine() {
  std::printf("Initializing %s\n", engine_banner);
  std::fflush(stdout);
  startEngineTables();
  if (!memory::started()) memory::init_mem();
  if (!igl1::initialised()) {
    igl1::init_filelib();
    engine.files = true;
  }
  if (!engine.keyboard) {
    if (!key_install()) exitWithMessage("Error initializing keyboard!");
    engine.keyboard = true;
  }
  startEngineResources(igl1::load_all_data, igl1::free_all_data);
  engine.resources = true;
  engine.block = static_cast<uint8_t*>(memory::memAlloc(BACK_BLOCK));
  std::memset(engine.block, 0, BACK_BLOCK);
  selectSceneMode();
  setPalette(pointerPalette);
}

void stopEngine() {
  if (engine.block) {
    textMode();
    backBuffer = nullptr;
    drawTarget = screenPtr;
    memory::freeMem(engine.block);
    engine.block = nullptr;
  }
  if (engine.resources) {
    stopEngineResources();
    engine.resources = false;
  }
  if (engine.keyboard) {
    key_remove();
    engine.keyboard = false;
  }
  if (engine.files) {
    igl1::reset_filelib();
    engine.files = false;
  }
  if (memory::started()) memory::reset_mem();
}

void actShutdown() {
  song_stop();
  timer_remove();
  timer_set_tick_hook(nullptr);
  stopEngine();
}

namespace {

void loadSamples() {
  for (int i = 0; i < ACT2_SAMPLES; i++) {
    act2.samples[i] = sample_load(sample_files[i]);
    if (act2.samples[i]) continue;
    // Without its samples the act would run its scenes on an engine that never started, so
    // the failure ends the act like every other start-up error.
    static char message[256];
    std::snprintf(message, sizeof message, "Wavload error: %s.\n", sound_error());
    if (act2.samples[0]) {
      sample_free(act2.samples[0]);
      act2.samples[0] = nullptr;
    }
    exitWithMessage(message);
  }
}

Song* loadSong(const char* name) {
  Song* song = song_load(name);
  if (!song) exitWithMessage("MikMod Error\n");
  return song;
}

void loadTextureSlot(const char* name) {
  auto* block = static_cast<uint8_t*>(memory::memAlloc(TEXTURE_BYTES));
  readPcx(name, block, block, TEXTURE_BYTES, igl1_file_ops);
  textureStore(block);
}

}  // namespace

void actStartup() {
  fillLineTables();
  // Device 0 chooses automatically among the drivers; here our clock-driven driver stands for
  // the card drivers and mixes its 12000-byte buffer's worth on the timer's ticks.
  if (!sound_start(SoundSetup{MIX_RATE, SOUND_STEREO, false})) exitWithMessage("Driver error\n");
  loadSamples();
  act2.mindSong = loadSong("mind.uni");
  act2.bishoujoSong = loadSong("bishoujo.uni");
  act2.actSong = loadSong("act.uni");
  startEngine();
  timer_set_tick_hook(tickHook);
  timer_install();
  fillWaveTables();
  act2.pictureBuffer = static_cast<uint8_t*>(memory::memAlloc(ACT2_PICTURE_BYTES));
  act2.overlayBuffer = static_cast<uint8_t*>(memory::memAlloc(ACT2_OVERLAY_BYTES));
  act2.explosionPicture = static_cast<uint8_t*>(memory::memAlloc(ACT2_EXPLOSION_BYTES));
  std::memset(act2.pictureBuffer, 0, ACT2_PICTURE_BYTES);
  std::memset(act2.overlayBuffer, 0, ACT2_OVERLAY_BYTES);
  std::memset(act2.explosionPicture, 0, ACT2_EXPLOSION_BYTES);
  const int handle = igl1::file_open("expl.raw");
  igl1::file_read(handle, act2.explosionPicture, ACT2_EXPLOSION_BYTES);
  igl1::file_close(handle);
  for (const char* name : texture_files) loadTextureSlot(name);
}
