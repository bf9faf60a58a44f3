// The SDL backend: a window on the display memory, keys as IRQ 1, IRQ 0 on a timer thread of
// its own, audio through the SDL queue, wall-clock time; every wait sleeps.
#include <SDL2/SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/pc_core.h"
#include "platform/pc_dos.h"
#include "platform/pc_sdl_keys.h"

namespace {

using Clock = std::chrono::steady_clock;

// The retrace bit stays on this long: long enough that a poll which slept until the start of
// the retrace still finds it on after the wake-up latency of the host.
constexpr uint64_t RETRACE_US = 1000;
// At most this many overdue timer interrupts are made up after a stall; the rest are dropped,
// as the interrupt controller would.
constexpr int MAX_LATE_IRQS = 4;

struct Sdl {
  Clock::time_point t0;
  std::thread::id main_thread;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int scale = 3;
  bool integer_scale = false;
  bool fullscreen = false;
  bool swallow_enter_release = false;
  uint64_t presented_frame = UINT64_MAX;
  bool force_present = true;
  uint8_t presented[PC_SCREEN_BYTES + PC_DAC_BYTES];
  std::deque<uint8_t> held_keys;  // main thread only
  std::atomic<bool> window_closed{false};
  SDL_AudioDeviceID audio = 0;
  std::atomic<int> audio_frame_bytes{0};
  int audio_rate = 0;
};
Sdl s;

// The "interrupt" lock: a handler runs holding it; disabling interrupts takes it.
std::recursive_mutex irq_lock;
thread_local int irq_depth = 0;

// The timer thread sleeps on timer_cv; the main flow's waits sleep on main_cv until an IRQ.
std::mutex timer_mutex;
std::condition_variable timer_cv;
std::atomic<uint64_t> pit_generation{0};
std::atomic<bool> timer_stop{false};
std::mutex main_mutex;
std::condition_variable main_cv;
std::atomic<uint64_t> irq_seq{0};

uint64_t now_us() {
  return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - s.t0).count());
}

Clock::time_point at(uint64_t us) { return s.t0 + std::chrono::microseconds(us); }

bool on_main() { return std::this_thread::get_id() == s.main_thread; }

void disable() {
  irq_lock.lock();
  irq_depth++;
}

void deliver_held_keys();

void enable() {
  if (irq_depth == 0) return;
  irq_depth--;
  irq_lock.unlock();
  if (irq_depth == 0 && on_main()) deliver_held_keys();
}

// Run an interrupt on this thread, as the CPU would: with interrupts off.
void interrupt(int irq, uint8_t code) {
  std::lock_guard<std::recursive_mutex> guard(irq_lock);
  if (timer_stop) return;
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

void timer_thread() {
  uint64_t last = now_us();
  uint64_t generation = pit_generation;
  while (!timer_stop) {
    if (generation != pit_generation) {
      generation = pit_generation;
      last = now_us();
    }
    const uint64_t due = pc_next_irq0_us(last);
    {
      std::unique_lock<std::mutex> lock(timer_mutex);
      timer_cv.wait_until(lock, at(due), [&] { return timer_stop || generation != pit_generation; });
    }
    if (timer_stop) return;
    if (generation != pit_generation || now_us() < due) continue;
    interrupt(0, 0);
    {
      std::lock_guard<std::mutex> lock(main_mutex);
      irq_seq++;
    }
    main_cv.notify_all();
    last = due;
    const uint64_t period = pc_pit_time(pc_pit_count.load()) + 1;
    if (now_us() > due + MAX_LATE_IRQS * period) last = now_us();
  }
}

// --- the picture ---

void create_window() {
  if (s.window) return;
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  Uint32 flags = SDL_WINDOW_RESIZABLE | (s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  s.window = SDL_CreateWindow("kiv", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              PC_SCREEN_W * s.scale, 240 * s.scale, flags);
  if (!s.window) {
    std::fprintf(stderr, "kiv: cannot open a window: %s\n", SDL_GetError());
    pc_exit(2);
  }
  s.renderer = SDL_CreateRenderer(s.window, -1, 0);
  if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  if (!s.renderer) {
    std::fprintf(stderr, "kiv: cannot draw into the window: %s\n", SDL_GetError());
    pc_exit(2);
  }
  // 320x200 stretched to a 4:3 picture, letterboxed in whatever the window is.
  SDL_RenderSetLogicalSize(s.renderer, PC_SCREEN_W, 240);
  SDL_RenderSetIntegerScale(s.renderer, s.integer_scale ? SDL_TRUE : SDL_FALSE);
  s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                PC_SCREEN_W, PC_SCREEN_H);
  s.force_present = true;
}

void present() {
  if (!s.texture) return;
  const uint64_t frame = pc_frame_at(now_us());
  if (frame == s.presented_frame && !s.force_present) return;
  s.presented_frame = frame;
  const bool same = std::memcmp(s.presented, pc_display, PC_SCREEN_BYTES) == 0 &&
                    std::memcmp(s.presented + PC_SCREEN_BYTES, pc_dac, PC_DAC_BYTES) == 0;
  if (same && !s.force_present) return;
  s.force_present = false;
  std::memcpy(s.presented, pc_display, PC_SCREEN_BYTES);
  std::memcpy(s.presented + PC_SCREEN_BYTES, pc_dac, PC_DAC_BYTES);
  uint32_t colours[256];
  for (int i = 0; i < 256; i++) {
    uint32_t c = 0xFF000000u;
    for (int k = 0; k < 3; k++) {
      const uint32_t v = s.presented[PC_SCREEN_BYTES + i * 3 + k] & 63;
      c |= ((v << 2) | (v >> 4)) << (16 - 8 * k);
    }
    colours[i] = pc_mode == 0x13 ? c : 0xFF000000u;
  }
  void* pixels;
  int pitch;
  if (SDL_LockTexture(s.texture, nullptr, &pixels, &pitch) == 0) {
    for (int y = 0; y < PC_SCREEN_H; y++) {
      uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      const uint8_t* src = s.presented + y * PC_SCREEN_W;
      for (int x = 0; x < PC_SCREEN_W; x++) row[x] = colours[src[x]];
    }
    SDL_UnlockTexture(s.texture);
  }
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
  SDL_RenderPresent(s.renderer);
}

// --- input ---

void window_closed() {
  s.window_closed = true;
  if (!pc_keyboard_hooked()) pc_exit(PC_EXIT_WINDOW_CLOSED);
  raise_key(0x57);  // F11: the act's keyboard handler takes its quick exit
  raise_key(0xD7);
}

void key_event(const SDL_KeyboardEvent& e) {
  const bool down = e.type == SDL_KEYDOWN;
  if (e.keysym.scancode == SDL_SCANCODE_RETURN && (down ? (e.keysym.mod & KMOD_ALT) : s.swallow_enter_release)) {
    if (down && !e.repeat) {
      s.fullscreen = !s.fullscreen;
      SDL_SetWindowFullscreen(s.window, s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      s.force_present = true;
    }
    s.swallow_enter_release = down;
    return;
  }
  const PcSdlKey key = pc_sdl_key(e.keysym.scancode);
  if (!key.code) return;
  if (key.extended) raise_key(0xE0);
  raise_key(uint8_t(key.code | (down ? 0 : 0x80)));
}

void mouse_event(int events) {
  int x, y;
  const Uint32 b = SDL_GetMouseState(&x, &y);
  float lx = 0, ly = 0;
  SDL_RenderWindowToLogical(s.renderer, x, y, &lx, &ly);
  const int buttons = (b & SDL_BUTTON_LMASK ? 1 : 0) | (b & SDL_BUTTON_RMASK ? 2 : 0);
  if (irq_depth > 0) return;  // a mouse interrupt while masked is simply missed
  std::lock_guard<std::recursive_mutex> guard(irq_lock);
  irq_depth++;
  pc_mouse_event(events, int(lx) * 2, int(ly) * PC_SCREEN_H / 240, buttons);
  irq_depth--;
}

void pump() {
  if (!on_main()) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: window_closed(); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: key_event(e.key); break;
      case SDL_MOUSEMOTION: mouse_event(1); break;
      case SDL_MOUSEBUTTONDOWN: mouse_event(e.button.button == SDL_BUTTON_LEFT ? 2 : 8); break;
      case SDL_MOUSEBUTTONUP: mouse_event(e.button.button == SDL_BUTTON_LEFT ? 4 : 16); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) window_closed();
        s.force_present = true;
        break;
      default: break;
    }
  }
  present();
}

// Sleep until `deadline`, or until an IRQ has run when `wake_on_irq`.
void sleep_until(uint64_t deadline, bool wake_on_irq) {
  const uint64_t seq = irq_seq;
  std::unique_lock<std::mutex> lock(main_mutex);
  main_cv.wait_until(lock, at(deadline), [&] { return wake_on_irq && irq_seq != seq; });
}

// The events and the picture are handled first, then the sleep: a caller that wakes at a
// retrace edge sees it at once, and the frame is presented on its next call.
void idle() {
  pump();
  const uint64_t now = now_us();
  uint64_t until = pc_next_edge(now, RETRACE_US);
  if (until > now + 1000) until = now + 1000;
  sleep_until(until, true);
}

void after_retrace_read() {
  pump();
  sleep_until(pc_next_edge(now_us(), RETRACE_US), true);
}

void delay_us(uint64_t us) {
  const uint64_t deadline = now_us() + us;
  pump();
  for (uint64_t now = now_us(); now < deadline; now = now_us()) {
    const uint64_t frame = pc_frame_start(pc_frame_at(now) + 1);
    sleep_until(frame < deadline ? frame : deadline, false);
    pump();
  }
}

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return *end == 0 && n >= 0 && n <= 100 ? int(n) : fallback;
}

bool start() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  pc_core_reset();
  s.t0 = Clock::now();
  s.main_thread = std::this_thread::get_id();
  s.scale = env_int("KIV_SCALE", 3);
  if (s.scale < 1) s.scale = 1;
  s.integer_scale = env_int("KIV_INTEGER_SCALE", 0) == 1;
  s.fullscreen = env_int("KIV_FULLSCREEN", 0) == 1;
  std::thread(timer_thread).detach();
  return true;
}

void pit_changed() {
  {
    std::lock_guard<std::mutex> lock(timer_mutex);
    pit_generation++;
  }
  timer_cv.notify_all();
}

void mode_changed(int mode) {
  if (mode == 0x13) create_window();
  s.force_present = true;
  pump();
}

bool audio_open(int rate, int channels, int bits) {
  if (s.audio) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.channels = Uint8(channels);
  want.format = bits == 16 ? AUDIO_S16SYS : AUDIO_U8;
  want.samples = 512;
  s.audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!s.audio) return false;
  s.audio_rate = rate;
  s.audio_frame_bytes = channels * bits / 8;
  SDL_PauseAudioDevice(s.audio, 0);
  return true;
}

void audio_write(const void* data, size_t frames) {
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
  if (!s.audio) return;
  SDL_CloseAudioDevice(s.audio);
  s.audio = 0;
  s.audio_frame_bytes = 0;
}

bool mouse_reset() {
  if (s.window) SDL_ShowCursor(SDL_DISABLE);  // the show draws its own pointer
  return true;
}

void mouse_set_position(int, int) {}

int finish(int status) {
  if (s.window_closed) status = PC_EXIT_WINDOW_CLOSED;
  if (on_main()) {
    // Holding the interrupt lock keeps the timer thread out of the handlers while SDL goes.
    irq_lock.lock();
    timer_stop = true;
    timer_cv.notify_all();
    if (s.audio) SDL_CloseAudioDevice(s.audio);
    s.audio = 0;
    SDL_Quit();
  }
  return status;
}

}  // namespace

const PcBackend pc_sdl_backend = {
    .name = "sdl",
    .start = start,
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
};
