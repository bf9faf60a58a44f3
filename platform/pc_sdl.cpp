// The SDL backend: a window on the display memory, keys as IRQ 1, IRQ 0 on a timer thread of
// its own, audio through the SDL queue, wall-clock time; every wait sleeps.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <poll.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pc_core.h"
#include "platform/pc_dos.h"
#include "platform/pc_record.h"
#include "platform/pc_scale.h"
#include "platform/pc_settings.h"
#include "platform/pc_sdl_keys.h"
#include "platform/pc_sdl_shot.h"
#include "platform/pc_skip.h"

namespace {

using Clock = std::chrono::steady_clock;

// The retrace bit stays on this long: long enough that a poll which slept until the start of
// the retrace still finds it on after the wake-up latency of the host.
constexpr uint64_t RETRACE_US = 1000;
// At most this many overdue timer interrupts are made up after a stall; the rest are dropped,
// as the interrupt controller would.
constexpr int MAX_LATE_IRQS = 4;
// The main flow looks at the window's events at least this often while it is inside platform
// calls, so that a key reaches the IRQ 1 handler within one display frame (14.27 ms) of its
// press; and not again sooner than EVENT_POLL_MIN_US, so that a flow making many short calls
// (a retrace wait, a song wait's 10 ms pauses) polls once per wake-up, not once per call.
// A sleep that ends by EVENT_POLL_LATEST_US after the last poll anyway (at a timer interrupt,
// say, 13.5 ms apart in most effects) polls then instead of waking a moment before for it.
constexpr uint64_t EVENT_POLL_MAX_US = 12000;
constexpr uint64_t EVENT_POLL_LATEST_US = 14000;
constexpr uint64_t EVENT_POLL_MIN_US = 4000;
// Under X11 a poll first asks the display connection whether anything arrived, which costs a
// fraction of SDL's own poll; SDL still polls after our own requests to the display (their
// replies may bring events along) and at least this often, for its own periodic work.
constexpr uint64_t SDL_POLL_MAX_US = 250000;

struct Sdl {
  Clock::time_point t0;
  std::thread::id main_thread;
  SDL_Window* window = nullptr;
  // The window is made on a thread of its own while the act boots (window_maker); the main
  // flow uses SDL only once window_made is set and the thread is joined (window_ready).
  std::thread window_maker;
  std::atomic<bool> window_made{false};
  std::string window_error;  // why the window could not be made ("" when it was)
  bool audio_only = false;   // the audio backend: no window, no video subsystem
  // What paints the window: a GPU renderer's streaming 320x200 texture, or (renderer null)
  // the painter into the window's own pixels.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  SDL_Texture* upscaled = nullptr;  // the picture by nearest pixels at a whole multiple
  int upscaled_w = 0, upscaled_h = 0;
  std::string painter = "window surface";
  int scale = 0;  // 0: as large as the desktop takes
  bool integer_scale = false;
  bool fullscreen = false;
  bool swallow_enter_release = false;
  // What the window shows now, and where the picture lies in its pixels.
  PcScaler scaler;
  uint64_t presented_frame = UINT64_MAX;
  bool repaint_all = true;
  bool shown_graphics = false;
  uint8_t shown_screen[PC_SCREEN_BYTES];
  uint8_t shown_dac[PC_DAC_BYTES];
  // The main flow's waits: when the events were last looked at, the last interrupt an idle
  // step returned after, and which retrace interval (2 per frame) the last retrace read fell in.
  uint64_t polled_us = 0;
  int x11_fd = -1;         // the X display connection, when SDL runs on X11
  bool sdl_poll_due = true; // a request went to the display since SDL's last poll
  uint64_t sdl_polled_us = 0;
  uint64_t idle_seen_irq = 0;
  uint64_t read_interval = UINT64_MAX;
  // The window was found to show the display memory and DAC exactly, during this platform
  // call, when irq_seq had this value: nothing has changed them since unless an IRQ ran.
  bool shown_now = false;
  uint64_t shown_irq = 0;
  // Retraces at which the picture was looked at, pictures sent to the window, the main
  // flow's wake-ups and event polls (KIV_SDL_STATS).
  uint64_t retraces_seen = 0;
  uint64_t presents = 0;
  uint64_t sent_pixels = 0;  // window pixels sent to the display in those pictures
  uint64_t painted_pixels = 0;  // of those, the ones painted anew (the rest were unchanged)
  uint64_t rects = 0;           // the rectangles they went in
  uint64_t present_cpu_ns = 0;
  uint64_t wakes = 0;
  uint64_t polls = 0;
  pthread_t timer_thread;
  bool stats = false;
  std::deque<uint8_t> held_keys;  // main thread only
  bool irq0_held = false;         // a skip's IRQ 0 fell due while interrupts were off
  std::atomic<bool> window_closed{false};
  // What the viewer did: the window's close button, or a stop that reached SDL as a quit
  // request alone (Ctrl-C or SIGTERM sent to the process).
  std::atomic<const char*> close_message{nullptr};
  SDL_AudioDeviceID audio = 0;
  std::string audio_missing;  // why the last audio_open found no device ("" when it opened)
  // KIV_RECORD: the last retrace that went into frames.log, and whether audio.wav is open.
  uint64_t recorded_frame = UINT64_MAX;
  bool recording_audio = false;
  std::atomic<int> audio_frame_bytes{0};
  int audio_rate = 0;
  // The sound stream from its opening: what a skip passed over (KIV_START, F9) is cut at the
  // frame of the skip's end, so the ear and the recording go on from that very sample.
  PcSoundCut sound_cut;
  size_t sound_frame_bytes = 0;
  int sound_rate = 0;
};
Sdl s;

// The "interrupt" lock: a handler runs holding it; disabling interrupts takes it.
std::recursive_mutex irq_lock;
thread_local int irq_depth = 0;

// The timer thread sleeps on timer_cv; the main flow's waits sleep on main_cv. A wake-up
// costs tens of microseconds of CPU on a virtual machine, so the timer thread wakes the main
// flow only while it waits for an interrupt (an idle step): delays and retrace waits sleep
// through the interrupts, which run on their own thread anyway.
std::mutex timer_mutex;
std::condition_variable timer_cv;
std::atomic<uint64_t> pit_generation{0};
std::atomic<uint64_t> timer_from_us{0};  // with a new generation: the IRQ 0s after this time are due
bool timer_held = false;  // a skip runs: the timer thread stands still; guarded by timer_mutex
std::atomic<bool> timer_stop{false};
std::mutex main_mutex;
std::condition_variable main_cv;
std::atomic<uint64_t> irq_seq{0};  // IRQ 0s delivered; changed under main_mutex
bool main_wants_irq = false;  // the main flow sleeps until the next IRQ 0; guarded by main_mutex

// The clock is the wall's since start, moved on by every skip (KIV_START, F9) by what the skip
// ran ahead of it; while a skip runs it is the skip's virtual clock.
std::atomic<int64_t> wall_offset_us{0};

int64_t wall_us() { return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - s.t0).count(); }

uint64_t now_us() {
  if (pc_skip_active()) return pc_skip_now();
  return uint64_t(wall_us() + wall_offset_us.load());
}

Clock::time_point at(uint64_t us) { return s.t0 + std::chrono::microseconds(int64_t(us) - wall_offset_us.load()); }

bool on_main() { return std::this_thread::get_id() == s.main_thread; }

void disable() {
  irq_lock.lock();
  irq_depth++;
}

void deliver_held_keys();
void deliver_held_irq0();

void enable() {
  if (irq_depth == 0) return;
  irq_depth--;
  irq_lock.unlock();
  if (irq_depth == 0 && on_main()) {
    deliver_held_irq0();
    deliver_held_keys();
  }
}

// Run an interrupt on this thread, as the CPU would: with interrupts off.
void interrupt(int irq, uint8_t code) {
  std::lock_guard<std::recursive_mutex> guard(irq_lock);
  if (timer_stop) return;
  if (pc_skip_active() && !on_main()) return;  // a skip delivers its IRQ 0s on the main flow
  irq_depth++;
  pc_deliver_irq(irq, code);
  irq_depth--;
}

void raise_key(uint8_t code) {
  if (irq_depth > 0 || !s.held_keys.empty()) {
    s.held_keys.push_back(code);
    return;
  }
  interrupt(1, code);
}

void deliver_held_keys() {
  while (irq_depth == 0 && !s.held_keys.empty()) {
    const uint8_t code = s.held_keys.front();
    s.held_keys.pop_front();
    interrupt(1, code);
  }
}

// --- skipping ahead (KIV_START, F9) ---

// The timer thread starts a new generation: the IRQ 0s after `from` are due; while `held` it
// stands still.
void restart_timer(uint64_t from, bool held = false) {
  {
    std::lock_guard<std::mutex> lock(timer_mutex);
    timer_from_us = from;
    timer_held = held;
    pit_generation++;
  }
  timer_cv.notify_all();
}

// An IRQ 0 of a skip, on the main flow; held while interrupts are off, as the controller holds it.
void skip_irq0() {
  if (irq_depth > 0) {
    s.irq0_held = true;
    return;
  }
  interrupt(0, 0);
  std::lock_guard<std::mutex> lock(main_mutex);
  irq_seq++;
}

void deliver_held_irq0() {
  if (!s.irq0_held) return;
  s.irq0_held = false;
  skip_irq0();
}

// Run ahead to `end` unseen and unheard: the timer thread stands still, the sound queued for the
// ear is dropped, and the main flow's waits move the skip's clock (skip_advance). Main flow.
void skip_to(uint64_t end) {
  disable();  // no timer interrupt is under way while the clock changes hands
  pc_skip_begin(now_us(), end);
  enable();
  if (!pc_skip_active()) return;
  if (s.audio) SDL_ClearQueuedAudio(s.audio);
  if (s.sound_rate > 0) s.sound_cut.first = std::max(s.sound_cut.first, pc_skip_sample(end, s.sound_rate));
  restart_timer(end, true);
}

// A wait of the main flow during a skip: the clock moves to `target` (at most the skip's end),
// delivering the IRQ 0s on the way. At the end the wall clock goes on from there.
void skip_advance(uint64_t target) {
  pc_skip_advance(target, skip_irq0);
  if (pc_skip_active()) return;
  const uint64_t end = pc_skip_end();
  wall_offset_us = int64_t(end) - wall_us();
  restart_timer(end);
  s.recorded_frame = pc_frame_at(end - 1);  // KIV_RECORD: the frames from the end on, as headless
}

// While a skip runs the thread stands still; the skip's end gives it a new generation that
// goes on with the IRQ 0 after the skip's last.
void timer_thread() {
  uint64_t last = now_us();
  uint64_t generation = pit_generation;
  while (!timer_stop) {
    {
      std::unique_lock<std::mutex> lock(timer_mutex);
      if (timer_held) timer_cv.wait(lock, [] { return timer_stop || !timer_held; });
    }
    if (generation != pit_generation) {
      generation = pit_generation;
      last = timer_from_us;
    }
    const uint64_t due = pc_next_irq0_us(last);
    {
      std::unique_lock<std::mutex> lock(timer_mutex);
      timer_cv.wait_until(lock, at(due), [&] { return timer_stop || generation != pit_generation; });
    }
    if (timer_stop) return;
    if (generation != pit_generation || now_us() < due) continue;
    interrupt(0, 0);
    bool wake;
    {
      std::lock_guard<std::mutex> lock(main_mutex);
      irq_seq++;
      wake = main_wants_irq;
    }
    if (wake) main_cv.notify_one();
    last = due;
    const uint64_t period = pc_pit_time(pc_pit_count.load()) + 1;
    if (now_us() > due + MAX_LATE_IRQS * period) last = now_us();
  }
}

// --- the picture ---

constexpr const char* WINDOW_TITLE = "Prismatic";

// SDL_MapRGB in the form the painter's colour table takes.
uint32_t map_rgb(void* format, uint8_t r, uint8_t g, uint8_t b) {
  return SDL_MapRGB(static_cast<const SDL_PixelFormat*>(format), r, g, b);
}

void window_pixels(SDL_Surface* surface);

// Whether a GPU may draw the window: a DRM device exists, or SDL_RENDER_DRIVER names the
// renderer to use (which then is used whatever it is, the software one too).
bool gpu_may_draw() {
  if (const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER); forced && *forced) return true;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("render", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return std::filesystem::exists("/dev/nvidia0", error);
}

// An OpenGL renderer that is a rasteriser on the CPU (Mesa's llvmpipe under Xvfb, say) costs
// several times what the painter into the window's pixels does: it does not count as a GPU.
// The renderer's context is current on this thread.
bool software_gl(const SDL_RendererInfo& info) {
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned GL_RENDERER_NAME = 0x1F01;
  const unsigned char* name = get_string ? get_string(GL_RENDERER_NAME) : nullptr;
  if (!name) return true;
  for (const char* cpu : {"llvmpipe", "softpipe", "Software", "SWR", "swrast"})
    if (std::strstr(reinterpret_cast<const char*>(name), cpu)) return true;
  return false;
}

void close_renderer() {
  if (s.upscaled) SDL_DestroyTexture(s.upscaled);
  if (s.texture) SDL_DestroyTexture(s.texture);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  s.upscaled = s.texture = nullptr;
  s.renderer = nullptr;
  s.upscaled_w = s.upscaled_h = 0;
  s.painter = "window surface";
}

// The GPU's renderer and the streaming texture the picture goes into; false, with nothing
// left open, when no GPU renderer is to be had. No vertical sync: a present never waits.
bool open_renderer() {
  const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool chosen = forced && *forced;
  s.renderer = SDL_CreateRenderer(s.window, -1, chosen ? 0 : SDL_RENDERER_ACCELERATED);
  SDL_RendererInfo info{};
  if (!s.renderer || SDL_GetRendererInfo(s.renderer, &info) != 0 ||
      (!chosen && (!(info.flags & SDL_RENDERER_ACCELERATED) || software_gl(info)))) {
    close_renderer();
    return false;
  }
  s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, PC_SCREEN_W, PC_SCREEN_H);
  if (!s.texture) {
    close_renderer();
    return false;
  }
  SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeNearest);
  s.painter = std::string("texture (") + info.name + ")";
  return true;
}

// The window thread: the window at its size, its painter, and a first, black picture (the
// display shows nothing until mode 13h), made while the main flow boots the act. An OpenGL
// context is let go of at the end, so that the main flow can make it its own.
void make_window() {
  Uint32 flags = SDL_WINDOW_RESIZABLE | (s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  const bool gpu = gpu_may_draw();
  const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (gpu && (!forced || std::strncmp(forced, "opengl", 6) == 0)) flags |= SDL_WINDOW_OPENGL;
  int scale = s.scale;
  if (scale == 0) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
    scale = pc_default_scale(usable.w, usable.h, int(PC_SCALE.hi));
  }
  s.window = SDL_CreateWindow(WINDOW_TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              PC_SCREEN_W * scale, 240 * scale, flags);
  if (!s.window) {
    s.window_error = std::string("cannot open a window: ") + SDL_GetError();
    s.window_made = true;
    return;
  }
  if (gpu && open_renderer()) {
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    SDL_RenderPresent(s.renderer);
    if (SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(s.window, nullptr);
  } else {
    // Under X11 the window's own pixels are an MIT-SHM image that the server copies out;
    // SDL's default would render a texture through OpenGL instead, which without a GPU means
    // a software rasteriser costing milliseconds a frame. The environment may still choose.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(s.window);
    if (!surface) {
      s.window_error = std::string("cannot draw into the window: ") + SDL_GetError();
      s.window_made = true;
      return;
    }
    if (!SDL_MUSTLOCK(surface) || SDL_LockSurface(surface) == 0) {
      window_pixels(surface);  // black, and the painter placed
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
      SDL_UpdateWindowSurface(s.window);
    }
  }
  // repaint_all and sdl_poll_due stand as they started: the main flow repaints and polls first.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(s.window, &info) && info.subsystem == SDL_SYSWM_X11)
    s.x11_fd = ConnectionNumber(info.info.x11.display);
  s.window_made = true;
}

// Whether the window is there for the main flow to use; with `wait`, waits until the window
// thread is done. A window that could not be made ends the act.
bool window_ready(bool wait) {
  if (!s.window_maker.joinable()) return s.window != nullptr;
  if (!wait && !s.window_made) return false;
  s.window_maker.join();
  if (!s.window_error.empty()) {
    std::fprintf(stderr, "kiv: %s\n", s.window_error.c_str());
    pc_exit(2);
  }
  return s.window != nullptr;
}

// The painted pixels go out in rectangles. The display server copies each one with a request
// of its own, which costs about what copying a thousand pixels does: a row's painted area joins
// the rectangle above it when that sends at most so many unchanged pixels more.
constexpr int64_t MERGE_WASTE_PIXELS = 1024;

uint64_t cpu_ns(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

// The window's pixels as the painter takes them; repaints everything when they moved.
void window_pixels(SDL_Surface* surface) {
  const PcPixels& t = s.scaler.target;
  if (surface->pixels != t.pixels || surface->w != t.w || surface->h != t.h || surface->pitch != t.pitch)
    s.repaint_all = true;
  if (!s.repaint_all) return;
  PcPixels pixels;
  pixels.pixels = static_cast<uint8_t*>(surface->pixels);
  pixels.pitch = surface->pitch;
  pixels.w = surface->w;
  pixels.h = surface->h;
  pixels.bytes_per_pixel = surface->format->BytesPerPixel;
  pc_scaler_setup(s.scaler, pixels, s.integer_scale);
  pc_scaler_clear(s.scaler);
}

// The window now shows the display memory and DAC as they are.
void picture_sent(bool graphics) {
  std::memcpy(s.shown_screen, pc_display, PC_SCREEN_BYTES);
  std::memcpy(s.shown_dac, pc_dac, PC_DAC_BYTES);
  s.shown_graphics = graphics;
  s.presents++;
  s.sdl_poll_due = true;
}

// Paint the spans marked in `dirty` and send them to the window; false when the window's
// pixels could not be had.
bool paint_rows(SDL_Surface* surface, const PcSpan dirty[PC_SCREEN_H], bool graphics) {
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  window_pixels(surface);
  uint32_t colours[256];
  pc_dac_colours(pc_dac, graphics, map_rgb, surface->format, colours);
  PcArea areas[PC_SCREEN_H];
  int count = 0;
  for (int y = 0; y < PC_SCREEN_H; y++) {
    if (dirty[y].x0 == dirty[y].x1) continue;
    const PcArea a = pc_scaler_paint_columns(s.scaler, pc_display, colours, y, y + 1, dirty[y].x0, dirty[y].x1);
    s.painted_pixels += uint64_t(a.right - a.left) * uint64_t(a.last - a.first);
    count = pc_add_area(areas, count, a, MERGE_WASTE_PIXELS);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  picture_sent(graphics);
  if (s.repaint_all) {
    SDL_UpdateWindowSurface(s.window);  // the letterbox bars too
    s.sent_pixels += uint64_t(surface->w) * uint64_t(surface->h);
  } else if (count > 0) {
    SDL_Rect rects[PC_SCREEN_H];
    for (int i = 0; i < count; i++) {
      const PcArea& a = areas[i];
      rects[i] = SDL_Rect{a.left, a.first, a.right - a.left, a.last - a.first};
      s.sent_pixels += uint64_t(rects[i].w) * uint64_t(rects[i].h);
    }
    SDL_UpdateWindowSurfaceRects(s.window, rects, count);
    s.rects += uint64_t(count);
  }
  s.repaint_all = false;
  return true;
}

// A DAC colour as the texture's ARGB8888 pixel.
uint32_t map_argb(void*, uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The texture that the 320x200 one is drawn into by nearest pixels before the smooth scaling
// to the picture's size: the smallest whole multiple of 320x200 at least as large as the
// picture, so that the pixels keep sharp edges and the rows stretched by 1.2 stay even. Null
// when the picture is a whole multiple itself (KIV_INTEGER_SCALE, a 320x240k window keeps
// only its width whole) or the renderer draws into no textures: nearest pixels all the way.
SDL_Texture* upscaled_for(const PcPicture& p) {
  if (p.w % PC_SCREEN_W == 0 && p.h % PC_SCREEN_H == 0) return nullptr;
  if (!SDL_RenderTargetSupported(s.renderer)) return nullptr;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(s.renderer, &info);
  int kx = (p.w + PC_SCREEN_W - 1) / PC_SCREEN_W, ky = (p.h + PC_SCREEN_H - 1) / PC_SCREEN_H;
  if (info.max_texture_width > 0) kx = std::clamp(kx, 1, info.max_texture_width / PC_SCREEN_W);
  if (info.max_texture_height > 0) ky = std::clamp(ky, 1, info.max_texture_height / PC_SCREEN_H);
  const int w = PC_SCREEN_W * kx, h = PC_SCREEN_H * ky;
  if (s.upscaled && (w != s.upscaled_w || h != s.upscaled_h)) {
    SDL_DestroyTexture(s.upscaled);
    s.upscaled = nullptr;
  }
  if (!s.upscaled) {
    s.upscaled = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!s.upscaled) return nullptr;
    SDL_SetTextureScaleMode(s.upscaled, SDL_ScaleModeLinear);
    s.upscaled_w = w;
    s.upscaled_h = h;
  }
  return s.upscaled;
}

// The renderer lost its textures (a GPU reset): a new renderer, or the window's own pixels.
void renderer_lost() {
  if (!s.renderer) return;
  close_renderer();
  open_renderer();
  s.repaint_all = true;
}

// The GPU's picture: the changed rows through the DAC into the texture, then the whole window
// drawn again (bars black), since a renderer keeps no window contents between presents.
bool paint_texture(const PcSpan dirty[PC_SCREEN_H], bool graphics) {
  int y0 = 0, y1 = PC_SCREEN_H;
  while (y0 < y1 && dirty[y0].x0 == dirty[y0].x1) y0++;
  while (y1 > y0 && dirty[y1 - 1].x0 == dirty[y1 - 1].x1) y1--;
  if (y0 < y1) {
    uint32_t colours[256];
    pc_dac_colours(pc_dac, graphics, map_argb, nullptr, colours);
    const SDL_Rect rows{0, y0, PC_SCREEN_W, y1 - y0};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(s.texture, &rows, &pixels, &pitch) != 0) return false;
    for (int y = y0; y < y1; y++) {  // a locked texture is written whole: every row of the span
      uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y - y0) * size_t(pitch));
      const uint8_t* in = pc_display + y * PC_SCREEN_W;
      for (int x = 0; x < PC_SCREEN_W; x++) out[x] = colours[in[x]];
    }
    SDL_UnlockTexture(s.texture);
  }
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(s.renderer, &w, &h) != 0) return false;
  const PcPicture p = pc_fit_picture(w, h, s.integer_scale);
  SDL_Texture* upscaled = upscaled_for(p);
  if (upscaled) {
    SDL_SetRenderTarget(s.renderer, upscaled);
    SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
    SDL_SetRenderTarget(s.renderer, nullptr);
  }
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  const SDL_Rect picture{p.x, p.y, p.w, p.h};
  SDL_RenderCopy(s.renderer, upscaled ? upscaled : s.texture, nullptr, &picture);
  SDL_RenderPresent(s.renderer);
  s.sent_pixels += uint64_t(w) * uint64_t(h);
  picture_sent(graphics);
  s.repaint_all = false;
  return true;
}

// Show the display memory and DAC once per retrace, and only what changed since the last
// picture: an unchanged frame costs the compares, a changed one repaints in each dirty row the
// columns from its first to its last changed pixel.
void present() {
  if (!window_ready(false)) return;
  const uint64_t seen = irq_seq;
  const uint64_t frame = pc_frame_at(now_us());
  if (frame == s.presented_frame && !s.repaint_all) return;
  s.presented_frame = frame;
  s.retraces_seen++;
  SDL_Surface* surface = s.renderer ? nullptr : SDL_GetWindowSurface(s.window);
  if (!s.renderer && !surface) return;
  const bool graphics = pc_mode == 0x13;
  PcSpan dirty[PC_SCREEN_H];
  if (s.repaint_all || graphics != s.shown_graphics) {
    std::fill(dirty, dirty + PC_SCREEN_H, PcSpan{0, PC_SCREEN_W});
  } else if (pc_dirty_spans(s.shown_screen, s.shown_dac, pc_display, pc_dac, dirty) == 0) {
    s.shown_now = true;
    s.shown_irq = seen;
    return;
  }
  const uint64_t t = s.stats ? cpu_ns(CLOCK_THREAD_CPUTIME_ID) : 0;
  s.shown_now = s.renderer ? paint_texture(dirty, graphics) : paint_rows(surface, dirty, graphics);
  s.shown_irq = seen;
  if (s.stats) s.present_cpu_ns += cpu_ns(CLOCK_THREAD_CPUTIME_ID) - t;
}

// Whether the window shows something other than the display memory and DAC now: a wait
// then wakes at the next retrace to show it, and otherwise sleeps through the retraces.
bool picture_pending() {
  if (!window_ready(false)) return false;
  const bool graphics = pc_mode == 0x13;
  if (s.repaint_all || graphics != s.shown_graphics) return true;
  if (s.shown_now && s.shown_irq == irq_seq) return false;
  return std::memcmp(s.shown_dac, pc_dac, PC_DAC_BYTES) != 0 ||
         std::memcmp(s.shown_screen, pc_display, PC_SCREEN_BYTES) != 0;
}

// --- input ---

void window_closed(const char* message) {
  // SDL reports the close of the last window twice (the window's event, then quit).
  if (s.window_closed.exchange(true)) return;
  s.close_message = message;
  if (!pc_keyboard_hooked()) {
    std::printf("%s\n", message);
    pc_exit(PC_EXIT_WINDOW_CLOSED);
  }
  raise_key(0x57);  // F11: the act's keyboard handler takes its quick exit
  raise_key(0xD7);
}

// Write what the window shows now as screenshots, and say where.
void screenshot() {
  static const uint8_t black[PC_DAC_BYTES] = {};
  const uint8_t* screen = s.presents ? s.shown_screen : pc_display;
  const uint8_t* dac = !s.presents ? pc_dac : s.shown_graphics ? s.shown_dac : black;
  std::string small, large, error;
  if (pc_write_shot(pc_shot_dir(), screen, dac, &small, &large, &error))
    std::printf("screenshot: %s and %s\n", small.c_str(), large.c_str());
  else
    std::fprintf(stderr, "kiv: cannot write a screenshot: %s\n", error.c_str());
  std::fflush(stdout);
}

void key_event(const SDL_KeyboardEvent& e) {
  const bool down = e.type == SDL_KEYDOWN;
  if (e.keysym.scancode == SDL_SCANCODE_RETURN && (down ? (e.keysym.mod & KMOD_ALT) : s.swallow_enter_release)) {
    if (down && !e.repeat) {
      s.fullscreen = !s.fullscreen;
      SDL_SetWindowFullscreen(s.window, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      s.repaint_all = true;
      s.sdl_poll_due = true;
    }
    s.swallow_enter_release = down;
    return;
  }
  if (e.keysym.scancode == SDL_SCANCODE_F12 || e.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
    if (down && !e.repeat) screenshot();  // the show never sees these keys from the window
    return;
  }
  if (e.keysym.scancode == SDL_SCANCODE_F9) {
    if (down && !e.repeat) skip_to(now_us() + PC_SKIP_KEY_US);  // nor this one
    return;
  }
  const PcSdlKey key = pc_sdl_key(e.keysym.scancode);
  if (!key.code) return;
  if (key.extended) raise_key(0xE0);
  raise_key(uint8_t(key.code | (down ? 0 : 0x80)));
}

void mouse_event(int events) {
  int x, y, w, h;
  const Uint32 b = SDL_GetMouseState(&x, &y);
  SDL_GetWindowSize(s.window, &w, &h);
  int mx, my;
  pc_window_to_mouse(pc_fit_picture(w, h, s.integer_scale), x, y, &mx, &my);
  const int buttons = (b & SDL_BUTTON_LMASK ? 1 : 0) | (b & SDL_BUTTON_RMASK ? 2 : 0);
  if (irq_depth > 0) return;  // a mouse interrupt while masked is simply missed
  std::lock_guard<std::recursive_mutex> guard(irq_lock);
  irq_depth++;
  pc_mouse_event(events, mx, my, buttons);
  irq_depth--;
}

// Whether SDL's event poll may find something: always, unless the X display connection is
// known, nothing has been asked of the display since SDL last polled, and nothing arrived.
bool events_may_wait(uint64_t now) {
  if (s.x11_fd < 0 || s.sdl_poll_due || now - s.sdl_polled_us >= SDL_POLL_MAX_US) return true;
  pollfd fd{s.x11_fd, POLLIN, 0};
  return ::poll(&fd, 1, 0) != 0;
}

void poll_events() {
  s.sdl_poll_due = false;
  s.sdl_polled_us = now_us();
  s.polls++;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: window_closed("Interrupted."); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: key_event(e.key); break;
      case SDL_MOUSEMOTION: mouse_event(1); break;
      case SDL_MOUSEBUTTONDOWN: mouse_event(e.button.button == SDL_BUTTON_LEFT ? 2 : 8); break;
      case SDL_MOUSEBUTTONUP: mouse_event(e.button.button == SDL_BUTTON_LEFT ? 4 : 16); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) window_closed("Window closed.");
        s.repaint_all = true;
        break;
      case SDL_RENDER_TARGETS_RESET: s.repaint_all = true; break;
      case SDL_RENDER_DEVICE_RESET: renderer_lost(); break;
      default: break;
    }
  }
}

// KIV_RECORD while watching: a frames.log line for the latest retrace, if it has none yet, with
// what the display memory and DAC hold now. Retraces that passed while the main flow was
// outside platform calls get no line. Interrupts are off, since the timer interrupt writes
// audio.wav and brings frames.log up to date on disk.
void record_retrace(uint64_t now) {
  if (!pc_record_active()) return;
  const uint64_t frame = pc_frame_at(now);
  if (frame == s.recorded_frame) return;
  s.recorded_frame = frame;
  disable();
  pc_record_frame(pc_frame_start(frame), pc_display, pc_dac);
  enable();
}

// The window's side of a platform call: its events when they are due, then the picture if a
// retrace has passed since the last one.
void pump() {
  if (!on_main() || pc_skip_active()) return;  // a skip shows, records and polls nothing
  const uint64_t now = now_us();
  if (now - s.polled_us >= EVENT_POLL_MIN_US) {
    s.polled_us = now;
    // While the window thread works, SDL is its alone; what arrives meanwhile waits.
    if ((s.audio_only || window_ready(false)) && events_may_wait(now)) poll_events();
    if (pc_skip_active()) return;  // F9
  }
  record_retrace(now);
  present();
}

// Sleep until `deadline`, or until an IRQ 0 after the `seen`th when `wake_on_irq`; never past
// the main flow's next event poll, unless the sleep ends soon enough after it anyway. Returns
// the IRQ 0 count at the wake-up.
uint64_t sleep_until(uint64_t deadline, bool wake_on_irq, uint64_t seen = 0) {
  if (pc_skip_active()) return irq_seq;  // a skip's clock moves only by skip_advance
  if (on_main()) {
    const uint64_t wake = wake_on_irq ? std::min(deadline, pc_next_irq0_us(now_us())) : deadline;
    if (wake > s.polled_us + EVENT_POLL_LATEST_US) deadline = std::min(deadline, s.polled_us + EVENT_POLL_MAX_US);
  }
  std::unique_lock<std::mutex> lock(main_mutex);
  if (wake_on_irq && irq_seq != seen) return irq_seq;
  main_wants_irq = wake_on_irq;
  main_cv.wait_until(lock, at(deadline), [&] { return wake_on_irq && irq_seq != seen; });
  main_wants_irq = false;
  if (on_main()) s.wakes++;
  return irq_seq;
}

uint64_t irqs_delivered() {
  std::lock_guard<std::mutex> lock(main_mutex);
  return irq_seq;
}

// The start of the next retrace after `now` when the window must show a new picture then;
// else `fallback`.
uint64_t next_picture(uint64_t now, uint64_t fallback) {
  const uint64_t retrace = pc_frame_start(pc_frame_at(now) + 1);
  return retrace < fallback && picture_pending() ? retrace : fallback;
}

// A busy loop's step: the loop waits for something an interrupt changes. An interrupt that
// came since the last step returns at once; otherwise it sleeps until the next one, waking
// at a retrace only to show a new picture.
void idle() {
  s.shown_now = false;
  pump();
  if (pc_skip_active()) return skip_advance(pc_skip_next_event(RETRACE_US));  // as headless steps
  const uint64_t seen = irqs_delivered();
  if (seen != s.idle_seen_irq) {
    s.idle_seen_irq = seen;
    return;
  }
  const uint64_t now = now_us();
  s.idle_seen_irq = sleep_until(next_picture(now, s.polled_us + EVENT_POLL_LATEST_US), true, seen);
  pump();
}

// Which half of a frame `t` lies in: its retrace (even) or the rest (odd).
uint64_t retrace_interval(uint64_t t) {
  const uint64_t k = pc_frame_at(t);
  return 2 * k + (t < pc_frame_start(k) + RETRACE_US ? 0 : 1);
}

// A loop on the retrace bit waits for its next edge. The first read after an edge returns at
// once: it is the one that sees the change, and what the caller does next (read the timer,
// load the DAC) happens at the edge, not after a picture. A read in the same half of the frame
// as the previous one shows the picture if a retrace passed, then sleeps until the next edge.
// So a retrace wait sleeps once, to the edge it waits for, and a loop on the bit cannot spin.
void after_retrace_read() {
  if (pc_skip_active()) return skip_advance(pc_skip_next_event(RETRACE_US));
  const uint64_t interval = retrace_interval(now_us());
  if (interval != s.read_interval) {
    s.read_interval = interval;
    // A retrace began: its picture is what the display holds now, before the caller answers
    // the edge (copies the next frame in, loads the DAC), as the headless recorder takes it.
    if (interval % 2 == 0) pump();
    return;
  }
  s.shown_now = false;
  pump();
  sleep_until(pc_next_edge(now_us(), RETRACE_US), false);
}

// The C library's delay: sleeps through to the end, waking at a retrace only to show a
// picture the caller left (or an interrupt changed), and for the event polls.
void delay_us(uint64_t us) {
  const uint64_t deadline = now_us() + us;
  s.shown_now = false;
  pump();
  for (uint64_t now = now_us(); now < deadline; now = now_us()) {
    if (pc_skip_active()) {
      skip_advance(deadline);  // the rest of the delay past the skip's end passes on the wall clock
      continue;
    }
    sleep_until(next_picture(now, deadline), false);
    pump();
  }
}

// SDL's video for the window backend. The X input method reads its compose table (thousands
// of lines) at start-up for text input, which the show never asks for (its keys arrive as scan
// codes): it reads an empty one instead, unless the environment names one.
bool video_init() {
  const bool compose = std::getenv("XCOMPOSEFILE") != nullptr;
  if (!compose) setenv("XCOMPOSEFILE", "/dev/null", 1);
  const bool up = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  if (!compose) unsetenv("XCOMPOSEFILE");
  return up;
}

// The window backend with its window (`video`), or the audio backend: SDL's events (a stop
// signal arrives as one) and audio alone, so that it plays with no display at all.
bool start_on(bool video) {
  if (video ? !video_init() : SDL_Init(SDL_INIT_EVENTS) != 0) return false;
  s.audio_only = !video;
  pc_core_reset();
  s.t0 = Clock::now();
  s.main_thread = std::this_thread::get_id();
  s.scale = int(pc_setting(PC_SCALE));
  s.integer_scale = pc_setting(PC_INTEGER_SCALE) == 1;
  s.fullscreen = pc_setting(PC_FULLSCREEN) == 1;
  s.stats = pc_setting(PC_SDL_STATS) == 1;
  if (video) s.window_maker = std::thread(make_window);  // while the act boots
  if (const char* dir = std::getenv("KIV_RECORD"); dir && *dir) {
    PcRecordSettings settings;
    settings.dir = dir;
    if (!pc_record_read_options(settings) || !pc_record_open(settings)) pc_exit(2);
  }
  wall_offset_us = 0;
  pc_skip_begin(0, pc_start_us());  // KIV_START: the act runs unseen up to its moment
  timer_held = pc_skip_active();
  std::thread timer(timer_thread);
  s.timer_thread = timer.native_handle();
  timer.detach();
  return true;
}

bool start() { return start_on(true); }
bool start_audio() { return start_on(false); }

void pit_changed() {
  if (pc_skip_active()) pc_skip_pit_changed();
  restart_timer(now_us(), pc_skip_active());
}

void mode_changed(int mode) {
  if (mode == 0x13 && !s.audio_only) window_ready(true);  // the act's first picture without delay
  if (window_ready(false)) s.repaint_all = true;  // (it starts so; the window thread reads it)
  pump();
}

// KIV_AUDIO_DEVICE=list: the names KIV_AUDIO_DEVICE takes, one a line; then the process ends.
[[noreturn]] void list_audio_devices(bool audio_up) {
  const int count = audio_up ? SDL_GetNumAudioDevices(0) : 0;
  if (audio_up)
    std::printf("audio devices (%s):\n", SDL_GetCurrentAudioDriver());
  else
    std::printf("audio devices: none (%s)\n", SDL_GetError());
  for (int i = 0; i < count; i++)
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) std::printf("  %s\n", name);
  pc_exit(0);
}

// Why no device opened, for the sound layer's "no audio device (REASON); playing silent".
void audio_missing(const char* device) {
  const char* error = SDL_GetError();
  s.audio_missing = *error ? error : "none was found";
  if (device) s.audio_missing = std::string("KIV_AUDIO_DEVICE=") + device + ": " + s.audio_missing;
}

// The SDL audio device KIV_AUDIO_DEVICE names, SDL's default when it is unset or empty.
bool device_open(int rate, int channels, int bits) {
  const char* device = std::getenv("KIV_AUDIO_DEVICE");
  if (device && !*device) device = nullptr;  // SDL's default device
  if (!s.audio_only) window_ready(true);  // SDL's subsystems start one at a time
  const bool audio_up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (device && std::strcmp(device, "list") == 0) list_audio_devices(audio_up);
  if (!audio_up) {
    audio_missing(nullptr);
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = rate;
  want.channels = Uint8(channels);
  want.format = bits == 16 ? AUDIO_S16SYS : AUDIO_U8;
  // A device period of 20 ms: short, so that what is heard stays near the song position,
  // and a whole number of milliseconds, which SDL's drivers that pace themselves by sleeping
  // (disk, dummy) count in.
  want.samples = Uint16(std::max(64, rate / 50));
  s.audio = SDL_OpenAudioDevice(device, 0, &want, nullptr, 0);
  if (!s.audio) {
    audio_missing(device);
    // Without a device the show runs silent; the subsystem goes too, since some of SDL's
    // audio drivers keep a thread looking for devices every second.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  s.audio_missing.clear();
  s.audio_rate = rate;
  s.audio_frame_bytes = channels * bits / 8;
  SDL_PauseAudioDevice(s.audio, 0);
  return true;
}

// The SDL device, and audio.wav alongside it while recording. False when neither opened.
bool audio_open(int rate, int channels, int bits) {
  if (s.audio || s.recording_audio) return true;
  s.sound_cut = PcSoundCut{pc_skip_sample(pc_skip_active() ? pc_skip_end() : 0, rate), 0};
  s.sound_frame_bytes = size_t(channels * bits / 8);
  s.sound_rate = rate;
  const bool device = device_open(rate, channels, bits);
  s.recording_audio = pc_record_active() && pc_record_audio_open(rate, channels, bits, s.sound_cut.first);
  return device || s.recording_audio;
}

void audio_write(const void* data, size_t frames) {
  // A skip is silent, in the recording too; the block that reaches past its end keeps its tail.
  const size_t drop = pc_skip_cut(s.sound_cut, frames);
  if (drop == frames) return;
  data = static_cast<const uint8_t*>(data) + drop * s.sound_frame_bytes;
  frames -= drop;
  if (s.recording_audio) pc_record_audio(data, frames);
  const int bytes = s.audio_frame_bytes;
  if (!s.audio || !bytes) return;
  // Keep the queue short: what the script sees is what is heard. A backlog over a quarter of a
  // second (a stalled device) is not added to.
  if (SDL_GetQueuedAudioSize(s.audio) / Uint32(bytes) > Uint32(s.audio_rate / 4)) return;
  SDL_QueueAudio(s.audio, data, Uint32(frames * size_t(bytes)));
}

size_t audio_queued() {
  const int bytes = s.audio_frame_bytes;
  return s.audio && bytes ? SDL_GetQueuedAudioSize(s.audio) / Uint32(bytes) : 0;
}

void audio_close() {
  if (s.recording_audio) pc_record_audio_close();
  s.recording_audio = false;
  if (!s.audio) return;
  SDL_CloseAudioDevice(s.audio);
  s.audio = 0;
  s.audio_frame_bytes = 0;
}

bool mouse_reset() {
  if (!s.audio_only && window_ready(true)) SDL_ShowCursor(SDL_DISABLE);  // the show draws its own pointer
  s.sdl_poll_due = true;
  return true;
}

void mouse_set_position(int, int) {}

// Where the time went, for bench/platform/cpu_under_xvfb.sh.
void print_stats() {
  const double seconds = double(now_us()) / 1e6;
  clockid_t timer_clock;
  const double timer_cpu = pthread_getcpuclockid(s.timer_thread, &timer_clock) == 0 ? double(cpu_ns(timer_clock)) / 1e9 : 0;
  std::fprintf(stderr,
               "kiv: %.2f s, painting by %s, %llu retraces looked at, %llu pictures sent to the window (%.1f a second, "
               "%.0f window pixels each, %.0f of them painted anew, in %.1f rectangles), %.1f timer interrupts, "
               "main flow woke %.1f and polled events %.1f times a second; "
               "cpu: presenting %.3f s, main thread %.3f s, timer thread %.3f s, process %.3f s; "
               "clock 0 at monotonic %.6f s\n",
               seconds, s.painter.c_str(), (unsigned long long)s.retraces_seen, (unsigned long long)s.presents,
               seconds > 0 ? double(s.presents) / seconds : 0.0,
               s.presents > 0 ? double(s.sent_pixels) / double(s.presents) : 0.0,
               s.presents > 0 ? double(s.painted_pixels) / double(s.presents) : 0.0,
               s.presents > 0 ? double(s.rects) / double(s.presents) : 0.0,
               seconds > 0 ? double(irq_seq.load()) / seconds : 0.0,
               seconds > 0 ? double(s.wakes) / seconds : 0.0,
               seconds > 0 ? double(s.polls) / seconds : 0.0, double(s.present_cpu_ns) / 1e9,
               double(cpu_ns(CLOCK_THREAD_CPUTIME_ID)) / 1e9, timer_cpu,
               double(cpu_ns(CLOCK_PROCESS_CPUTIME_ID)) / 1e9,
               double(std::chrono::duration_cast<std::chrono::microseconds>(s.t0.time_since_epoch()).count() -
                      wall_offset_us.load()) / 1e6);
}

int finish(int status) {
  if (s.window_closed) status = PC_EXIT_WINDOW_CLOSED;
  if (on_main()) pc_skip_check_start_reached(now_us());
  if (s.stats) print_stats();
  if (s.window_maker.joinable()) {
    if (on_main())
      s.window_maker.join();  // SDL goes only once the window thread is done with it
    else
      s.window_maker.detach();
  }
  if (on_main()) {
    // Holding the interrupt lock keeps the timer thread out of the handlers while SDL goes.
    irq_lock.lock();
    timer_stop = true;
    timer_cv.notify_all();
    if (s.audio) SDL_CloseAudioDevice(s.audio);
    s.audio = 0;
    SDL_Quit();
  }
  // A recording that failed (already reported) makes a clean end a failed one.
  std::lock_guard<std::recursive_mutex> guard(irq_lock);
  if (!pc_record_close() && status == 0) status = 1;
  return status;
}

}  // namespace

const char* pc_close_message() { return s.close_message.load(); }

const char* pc_audio_missing() { return s.audio_missing.empty() ? nullptr : s.audio_missing.c_str(); }

// The window backend, and the same without a window (kivplay): wall-clock time and SDL audio only.
static constexpr PcBackend sdl_backend(const char* name, bool (*start_it)()) {
  return {
      .name = name,
      .start = start_it,
      .now_us = now_us,
      .retrace_us = RETRACE_US,
      .idle = idle,
      .delay_us = delay_us,
      .after_retrace_read = after_retrace_read,
      .disable_interrupts = disable,
      .enable_interrupts = enable,
      .pit_changed = pit_changed,
      .mode_changed = mode_changed,
      .raise_key = raise_key,
      .audio_open = audio_open,
      .audio_write = audio_write,
      .audio_queued = audio_queued,
      .audio_close = audio_close,
      .mouse_reset = mouse_reset,
      .mouse_set_position = mouse_set_position,
      .finish = finish,
      .wakes_late = true,
  };
}

const PcBackend pc_sdl_backend = sdl_backend("sdl", start);
const PcBackend pc_sdl_audio_backend = sdl_backend("sdl-audio", start_audio);
