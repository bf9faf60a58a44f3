// How long a key takes from the X server to the IRQ 1 handler while the main flow waits in
// each of the ways the acts wait: 10 ms delays (song waits), idle steps on a 74.5 Hz timer
// (paced effects) and retrace waits (fades, slides). Run by key_latency_under_xvfb.sh.
// A thread of its own sends the key presses to the window at irregular times.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/pc_clock.h"
#include "platform/pc_display.h"
#include "platform/pc_dos.h"
#include "platform/pc_keyboard.h"
#include "platform/pc_timer.h"

namespace {

constexpr uint64_t FRAME_US = PC_FRAME_US_NUM / PC_FRAME_US_DEN;
constexpr int PRESSES = 40;  // per way of waiting

std::atomic<uint64_t> sent_us{0};
std::atomic<uint64_t> arrived_us{0};
std::atomic<uint32_t> ticks{0};
std::atomic<bool> done{false};

void key_handler() {
  const uint8_t code = pc_kbd_data();
  if (code == 0x39 && arrived_us.load() == 0) arrived_us = pc_now_us();  // Space pressed
  pc_eoi();
}

void tick_handler() {
  ticks++;
  pc_eoi();
}

Window find_window(Display* d, Window w) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = std::strcmp(name, "Prismatic") == 0;
    XFree(name);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; i++) found = find_window(d, children[i]);
    if (children) XFree(children);
  }
  return found;
}

void send_key(Display* d, Window w, int type) {
  XEvent e{};
  e.xkey.type = type;
  e.xkey.display = d;
  e.xkey.window = w;
  e.xkey.root = DefaultRootWindow(d);
  e.xkey.time = CurrentTime;
  e.xkey.same_screen = True;
  e.xkey.keycode = XKeysymToKeycode(d, XK_space);
  XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
  XFlush(d);
}

// Presses Space at irregular moments, each once the previous one has arrived (or was lost).
void sender() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  Window w = 0;
  for (int i = 0; i < 100 && !w && !done; i++) {
    w = find_window(d, DefaultRootWindow(d));
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  uint32_t seed = 12345;
  while (w && !done) {
    seed = seed * 1103515245u + 12345u;
    std::this_thread::sleep_for(std::chrono::microseconds(20000 + (seed >> 8) % 30000));
    if (sent_us.load() != 0) continue;  // the main flow has not taken the last one yet
    sent_us = pc_now_us();
    send_key(d, w, KeyPress);
    send_key(d, w, KeyRelease);
  }
  XCloseDisplay(d);
}

// Waits in one way until PRESSES keys have arrived; prints the latencies.
bool measure(const char* name, void (*wait)()) {
  std::vector<uint64_t> latency;
  const uint64_t give_up = pc_now_us() + 60000000;
  while (int(latency.size()) < PRESSES && pc_now_us() < give_up) {
    wait();
    const uint64_t sent = sent_us.load(), arrived = arrived_us.load();
    if (sent && arrived) {
      latency.push_back(arrived > sent ? arrived - sent : 0);
      arrived_us = 0;
      sent_us = 0;
    }
  }
  if (latency.empty()) {
    std::printf("%s: no key arrived\n", name);
    return false;
  }
  std::sort(latency.begin(), latency.end());
  const uint64_t worst = latency.back();
  std::printf("%-14s %zu keys: median %.1f ms, worst %.1f ms (one frame: %.1f ms)\n", name, latency.size(),
              double(latency[latency.size() / 2]) / 1000, double(worst) / 1000, double(FRAME_US) / 1000);
  return int(latency.size()) == PRESSES && worst <= FRAME_US;
}

void song_wait() { pc_delay_ms(10); }

void paced_wait() {
  const uint32_t mark = ticks;
  while (ticks == mark) pc_idle();
}

void retrace_wait() {
  while (pc_in_retrace()) {
  }
  while (!pc_in_retrace()) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  XInitThreads();
  pc_start(argc, argv);
  pc_set_mode(0x13);
  pc_irq_set(1, key_handler);
  pc_irq_set(0, tick_handler);
  pc_pit_program(2, 16016);  // 74.5 interrupts a second, as the acts' timer daemon runs it
  std::thread keys(sender);
  bool ok = measure("delays", song_wait);
  ok = measure("idle steps", paced_wait) && ok;
  ok = measure("retrace waits", retrace_wait) && ok;
  done = true;
  keys.join();
  std::printf("key latency: %s\n", ok ? "ok" : "FAILED");
  pc_exit(ok ? 0 : 1);
}
