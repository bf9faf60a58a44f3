// The window as a user meets it: its title, its default size from the desktop, the screenshot
// keys and the files they write, and the line said when there is no audio device.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

#include "platform/pc_audio.h"
#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_display.h"
#include "platform/pc_dos.h"
#include "platform/pc_keyboard.h"
#include "platform/pc_record.h"
#include "platform/pc_scale.h"
#include "platform/pc_sdl_shot.h"
#include "platform/pc_timer.h"
#include "kernel/syserror.h"
#include "sound/sound.h"
#include "tests/kernel/exit_capture.h"
#include "tests/platform/dummy_window.h"
#include "tests/scratch.h"

namespace {

namespace fs = std::filesystem;

TEST(DefaultScale, LargestWholeMultipleOfTheFourThreeShapeThatFits) {
  struct Case {
    int w, h, most, want;
  } cases[] = {
      {1920, 1040, 16, 4},   // a 1080p desktop less its panel: 1280x960
      {1920, 1200, 16, 5},   // exactly 1600x1200
      {1920, 1199, 16, 4},   // one row short of it
      {2560, 1400, 16, 5},
      {3840, 2160, 16, 9},   // 2880x2160: the height decides
      {1000, 2000, 16, 3},   // a portrait desktop: the width decides
      {1024, 768, 16, 3},
      {639, 480, 16, 1},
      {300, 200, 16, 1},     // smaller than 320x240: still a whole picture
      {0, 0, 16, 1},         // a desktop of unknown size
      {-5, 100, 16, 1},
      {20000, 20000, 16, 16}, // no more than the largest KIV_SCALE
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc_default_scale(c.w, c.h, c.most), c.want) << c.w << "x" << c.h;
}

// A picture with a different colour in every display pixel's neighbourhood, and its DAC.
void test_card(std::vector<uint8_t>& screen, std::vector<uint8_t>& dac) {
  screen.assign(PC_SCREEN_BYTES, 0);
  dac.assign(PC_DAC_BYTES, 0);
  for (int i = 0; i < PC_SCREEN_BYTES; i++) screen[size_t(i)] = uint8_t(i % PC_SCREEN_W + i / PC_SCREEN_W * 7);
  for (int i = 0; i < PC_DAC_BYTES; i++) dac[size_t(i)] = uint8_t((i * 37 + i / 3) & 63);
}

struct Png {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

Png read_png(const fs::path& path) {
  Png out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return Png{};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out.w = int(png_get_image_width(png, info));
  out.h = int(png_get_image_height(png, info));
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8)
    png_error(png, "not RGB24");
  out.rgb.resize(size_t(out.w) * out.h * 3);
  for (int y = 0; y < out.h; y++) png_read_row(png, out.rgb.data() + size_t(y) * out.w * 3, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return out;
}

fs::path fresh_dir(const std::string& prefix) {
  const fs::path dir = kiv_scratch_path(prefix);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(Screenshot, WritesThePictureAndItsFourThreeCopyUnderTheNextFreeNumber) {
  const fs::path dir = fresh_dir("kiv_shot_");
  std::vector<uint8_t> screen, dac;
  test_card(screen, dac);
  std::vector<uint8_t> want(size_t(PC_SCREEN_BYTES) * 3);
  pc_frame_rgb(screen.data(), dac.data(), want.data());

  // shot-0001 is taken by an older picture (a copy alone also takes the number).
  std::FILE* f = std::fopen((dir / "shot-0002-1280x960.png").c_str(), "w");
  ASSERT_TRUE(f);
  std::fclose(f);
  std::string small, large, error;
  for (const char* number : {"0001", "0003"}) {
    SCOPED_TRACE(number);
    ASSERT_TRUE(pc_write_shot(dir.string(), screen.data(), dac.data(), &small, &large, &error)) << error;
    EXPECT_EQ(small, (dir / (std::string("shot-") + number + ".png")).string());
    EXPECT_EQ(large, (dir / (std::string("shot-") + number + "-1280x960.png")).string());
    const Png s = read_png(small);
    ASSERT_EQ(s.w, 320);
    ASSERT_EQ(s.h, 200);
    EXPECT_EQ(s.rgb, want);
    const Png l = read_png(large);
    ASSERT_EQ(l.w, 1280);
    ASSERT_EQ(l.h, 960);
    // Every display pixel is 4 columns wide and 4.8 rows tall.
    for (int y : {0, 4, 5, 479, 480, 955, 959})
      for (int x : {0, 3, 4, 641, 1279}) {
        const int sy = (2 * y + 1) * 200 / (2 * 960), sx = x / 4;
        for (int c = 0; c < 3; c++)
          ASSERT_EQ(l.rgb[(size_t(y) * 1280 + x) * 3 + c], want[(size_t(sy) * 320 + sx) * 3 + c])
              << x << "," << y;
      }
    if (number[3] == '1') {
      EXPECT_EQ(pc_shot_next_number(dir.string()), 3);
    }
  }
}

TEST(Screenshot, AFolderThatCannotBeWrittenIsAnErrorNamingTheFile) {
  const fs::path dir = kiv_scratch_path("kiv_shot_missing_") / "nowhere";
  std::vector<uint8_t> screen, dac;
  test_card(screen, dac);
  std::string small, large, error;
  EXPECT_FALSE(pc_write_shot(dir.string(), screen.data(), dac.data(), &small, &large, &error));
  EXPECT_NE(error.find((dir / "shot-0001.png").string()), std::string::npos) << error;
}

TEST(Screenshot, TheFolderIsKivScreenshotsOrTheCurrentOne) {
  unsetenv("KIV_SCREENSHOTS");
  EXPECT_EQ(pc_shot_dir(), ".");
  setenv("KIV_SCREENSHOTS", "", 1);
  EXPECT_EQ(pc_shot_dir(), ".");
  setenv("KIV_SCREENSHOTS", "/tmp/pictures", 1);
  EXPECT_EQ(pc_shot_dir(), "/tmp/pictures");
  unsetenv("KIV_SCREENSHOTS");
}

// --- the window, on SDL's dummy video driver (no display needed) ---

std::vector<uint8_t> key_bytes;
void record_key() {
  key_bytes.push_back(pc_kbd_data());
  pc_eoi();
}

SDL_Window* the_window() {
  for (Uint32 id = 1; id < 16; id++)
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  return nullptr;
}

// Prints the window's title and size, then ends the process.
void window_says(const char* scale) {
  if (scale)
    setenv("KIV_SCALE", scale, 1);
  else
    unsetenv("KIV_SCALE");
  open_window();
  SDL_Window* window = the_window();
  if (!window) std::_Exit(1);
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_Rect usable{};
  SDL_GetDisplayUsableBounds(0, &usable);
  std::printf("\"%s\" %dx%d on %dx%d\n", SDL_GetWindowTitle(window), w, h, usable.w, usable.h);
  pc_exit(0);
}

TEST(WindowDeath, IsTitledPrismaticAndFitsTheDesktopUnlessKivScaleSaysOtherwise) {
  // The dummy driver's desktop is 1024x768: 3 x 320x240 fits, 4 does not.
  EXPECT_EXIT_PRINTS(window_says(nullptr), 0, "\"Prismatic\" 960x720 on 1024x768\n");
  EXPECT_EXIT_PRINTS(window_says("2"), 0, "\"Prismatic\" 640x480 on 1024x768\n");
}

// F12 and PrintScreen make screenshots and never reach the keyboard interrupt; other keys do.
void press_screenshot_keys(const char* dir) {
  setenv("KIV_SCREENSHOTS", dir, 1);
  open_window();
  pc_irq_set(1, record_key);
  std::vector<uint8_t> screen, dac;
  test_card(screen, dac);
  std::copy(screen.begin(), screen.end(), pc_display);
  std::copy(dac.begin(), dac.end(), pc_dac);
  pc_delay_ms(30);  // the window shows the picture
  const SDL_Scancode keys[] = {SDL_SCANCODE_F12, SDL_SCANCODE_A, SDL_SCANCODE_PRINTSCREEN};
  for (SDL_Scancode key : keys) {
    push_key(key, true);
    push_key(key, false);
    pc_delay_ms(30);
  }
  for (uint8_t b : key_bytes) std::printf("key %02X\n", b);
  pc_exit(0);
}

TEST(WindowDeath, ScreenshotKeysWriteTheFilesAndSayWhere) {
  const fs::path dir = fresh_dir("kiv_window_shot_");
  const std::string d = dir.string();
  EXPECT_EXIT_PRINTS(press_screenshot_keys(d.c_str()), 0,
                     "screenshot: " + d + "/shot-0001.png and " + d + "/shot-0001-1280x960.png\n"
                     "screenshot: " + d + "/shot-0002.png and " + d + "/shot-0002-1280x960.png\n"
                     "key 1E\nkey 9E\n");
  std::vector<uint8_t> screen, dac, want(size_t(PC_SCREEN_BYTES) * 3);
  test_card(screen, dac);
  pc_frame_rgb(screen.data(), dac.data(), want.data());
  for (const char* name : {"shot-0001.png", "shot-0002.png"}) EXPECT_EQ(read_png(dir / name).rgb, want) << name;
  EXPECT_EQ(read_png(dir / "shot-0002-1280x960.png").w, 1280);
}

// The reason the window backend gives when no audio device opens.
void open_audio_on(const char* device) {
  setenv("KIV_AUDIO_DEVICE", device, 1);
  open_window();
  const bool opened = pc_audio_open(22050, 2, 16);
  const char* missing = pc_audio_missing();
  std::printf("%s %s\n", opened ? "opened" : "silent", missing ? missing : "-");
  pc_exit(0);
}

TEST(WindowDeath, AnAudioDeviceThatIsNotThereGivesTheReason) {
  EXPECT_EXIT_CAPTURED(open_audio_on("no such device"), 0);
  const std::string out = exit_capture_read();
  EXPECT_EQ(out.rfind("silent KIV_AUDIO_DEVICE=no such device: ", 0), 0u) << out;
  EXPECT_EXIT_PRINTS(open_audio_on(""), 0, "opened -\n");
  EXPECT_EXIT_PRINTS(open_audio_on("System audio output device"), 0, "opened -\n");  // as the list names it
}

TEST(WindowDeath, KivAudioDeviceListPrintsTheNamesAndEnds) {
  EXPECT_EXIT_PRINTS(open_audio_on("list"), 0, "audio devices (dummy):\n  System audio output device\n");
}

// KIV_RECORD in the window: frames.log gets a line per retrace the act waited through, and
// audio.wav what went to the audio device.
void record_in_the_window(const char* dir) {
  setenv("KIV_RECORD", dir, 1);
  open_window();
  if (!pc_audio_open(22050, 2, 16)) std::_Exit(1);
  const int16_t frames[2 * 441] = {};
  for (int i = 0; i < 10; i++) {
    pc_display[0] = uint8_t(i);
    pc_audio_write(frames, 441);
    pc_delay_ms(20);
  }
  pc_audio_close();
  pc_exit(0);
}

TEST(WindowDeath, KivRecordRecordsWhileWatching) {
  const fs::path dir = fresh_dir("kiv_window_record_");
  const std::string d = dir.string();
  EXPECT_EXIT_PRINTS(record_in_the_window(d.c_str()), 0, "");
  std::ifstream log(dir / "frames.log");
  std::string line;
  std::vector<uint64_t> times;
  std::set<std::string> crcs;
  while (std::getline(log, line)) {
    unsigned long long t = 0;
    char crc[16] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "%llu %15s", &t, crc), 2) << line;
    EXPECT_EQ(pc_frame_start(pc_frame_at(t)), t) << "a retrace's start: " << line;
    if (!times.empty()) {
      EXPECT_GT(t, times.back());
    }
    times.push_back(t);
    crcs.insert(crc);
  }
  // Each 20 ms delay starts in a retrace of its own (a frame is 14.3 ms) and records the
  // picture as the loop left it.
  EXPECT_GE(times.size(), 10u);
  EXPECT_GE(crcs.size(), 10u) << "every picture the loop made";
  // 10 writes of 441 stereo 16-bit frames, after a header of 44 bytes.
  EXPECT_EQ(fs::file_size(dir / "audio.wav"), 44u + 10 * 441 * 4);
}

// The sound layer started on the window backend with KIV_AUDIO_DEVICE naming no device, its
// debug log in `dir`.
void start_sound_without_a_device(const char* dir) {
  if (chdir(dir) != 0) std::_Exit(1);
  setenv("KIV_AUDIO_DEVICE", "nowhere", 1);
  open_window();
  debug_set_library_up(true);
  if (!sound_start(SoundSetup{22050, SOUND_STEREO | SOUND_16BIT, false})) std::_Exit(1);
  std::printf("started\n");
  sound_end();
  debug_set_library_up(false);
  pc_exit(0);
}

TEST(WindowDeath, NoAudioDeviceIsOneConsoleLineAndTheSameInTheDebugLog) {
  const fs::path dir = fresh_dir("kiv_no_device_");
  const std::string d = dir.string();
  EXPECT_EXIT_CAPTURED(start_sound_without_a_device(d.c_str()), 0);
  const std::string out = exit_capture_read();
  const std::string line = "no audio device (KIV_AUDIO_DEVICE=nowhere: ";
  EXPECT_EQ(out.rfind(line, 0), 0u) << out;
  const size_t end = out.find("); playing silent\nstarted\n");
  ASSERT_NE(end, std::string::npos) << out;
  EXPECT_EQ(out.size(), end + std::strlen("); playing silent\nstarted\n")) << out;
  std::ifstream in(dir / "debug.log");
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find(out.substr(0, end + std::strlen("); playing silent\n"))), std::string::npos) << log.str();
}

// The texture painter, as a GPU renderer runs it (here SDL's software renderer, which
// SDL_RENDER_DRIVER chooses): with KIV_INTEGER_SCALE in a 640x480 window every display pixel
// is a 2x2 block of the 640x400 picture 40 rows down, the bars black.
void paint_through_the_renderer() {
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("KIV_SCALE", "2", 1);
  setenv("KIV_INTEGER_SCALE", "1", 1);
  open_window();
  std::vector<uint8_t> screen, dac, want(size_t(PC_SCREEN_BYTES) * 3);
  test_card(screen, dac);
  std::copy(screen.begin(), screen.end(), pc_display);
  std::copy(dac.begin(), dac.end(), pc_dac);
  pc_delay_ms(30);  // a retrace passes: the picture goes out
  SDL_Renderer* renderer = SDL_GetRenderer(the_window());
  if (!renderer) std::_Exit(3);
  std::vector<uint32_t> pixels(640 * 480);
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), 640 * 4) != 0) std::_Exit(4);
  pc_frame_rgb(screen.data(), dac.data(), want.data());
  int wrong = 0;
  for (int y = 0; y < 480; y++)
    for (int x = 0; x < 640; x++) {
      uint32_t expect = 0;
      if (y >= 40 && y < 440) {
        const uint8_t* c = &want[(size_t((y - 40) / 2) * PC_SCREEN_W + size_t(x / 2)) * 3];
        expect = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
      }
      wrong += (pixels[size_t(y) * 640 + size_t(x)] & 0xFFFFFF) != expect;
    }
  std::printf("%d pixels wrong\n", wrong);
  pc_exit(0);
}

TEST(WindowDeath, TheTexturePainterShowsThePictureInItsPlace) {
  EXPECT_EXIT_PRINTS(paint_through_the_renderer(), 0, "0 pixels wrong\n");
}

// The audio backend (kivplay): no display at all, yet the audio device opens, and a mode set
// makes no window.
void play_without_a_display() {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);  // no display to find: it would fail if it were asked
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  pc_use_backend(&pc_sdl_audio_backend);
  if (&pc_backend() != &pc_sdl_audio_backend) std::_Exit(1);
  const bool opened = pc_audio_open(22050, 2, 16);
  pc_set_mode(0x13);
  pc_delay_ms(20);
  std::printf("audio %s, video %s, window %s\n", opened ? "opened" : "missing",
              SDL_WasInit(SDL_INIT_VIDEO) ? "up" : "down", the_window() ? "made" : "none");
  pc_exit(0);
}

TEST(WindowDeath, TheAudioBackendPlaysWithNoDisplay) {
  EXPECT_EXIT_PRINTS(play_without_a_display(), 0, "audio opened, video down, window none\n");
}

}  // namespace
