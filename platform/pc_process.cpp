// Process start (choosing the backend) and the one way out of the process.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc_core.h"
#include "platform/pc_dos.h"


namespace {

// The backends by the name KIV_VIDEO gives them.
const PcBackend* const backends[] = {&pc_sdl_backend, &pc_headless_backend};

}  // namespace

void pc_start(int, char**) {
  const char* choice = std::getenv("KIV_VIDEO");
  if (choice && *choice) {
    for (const PcBackend* b : backends) {
      if (std::strcmp(choice, b->name) != 0) continue;
      pc_use_backend(b);
      if (&pc_backend() != b) {
        std::fprintf(stderr, "kiv: the %s backend cannot start here\n", b->name);
        pc_exit(2);
      }
      return;
    }
    std::fprintf(stderr, "kiv: KIV_VIDEO=%s is not a backend (sdl or headless)\n", choice);
    pc_exit(2);
  }
  // With no display to talk to, headless at once (and no probe noise from the window system).
  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  pc_use_backend(display ? &pc_sdl_backend : &pc_headless_backend);  // sdl falls back to headless
  pc_backend();
}

void pc_exit(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  pc_console_restore();
  if (pc_backend_started()) status = pc_backend().finish(status);
  _exit(status);
}
