// The older error reporter of act two: the act's shutdown, the memory table, the message.
#include "kernel/exitmsg.h"

#include <cstdio>

#include "kernel/memory.h"
#include "kernel/syserror.h"
#include "platform/pc_clock.h"
#include "platform/pc_dos.h"

const char* const exit_closing_line = "Thanks for watching. Moonwire, 1996.";

namespace {

void (*shutdown_step)() = nullptr;

// The first message is kept as a copy: reporters build their messages in static buffers, and
// an error raised inside the shutdown would otherwise overwrite the text it is reported with.
struct Guard {
  int exiting = 0;
  char first[512] = {};
};
Guard guard;

}  // namespace

void exit_set_shutdown(void (*shutdown)()) { shutdown_step = shutdown; }

void exitWithMessage(const char* message) {
  if (!message) message = "Normal Exit";
  sys_call_error_trap(3, message);
  if (guard.exiting) {
    std::printf("Error! while exiting\n");
    std::printf("Original error   : \"%s\"\n", guard.first);
    std::printf("Error on exiting : \"%s\"\n", message);
    pc_exit(3);
  }
  std::snprintf(guard.first, sizeof guard.first, "%s", message);
  guard.exiting = 1;
  if (shutdown_step) shutdown_step();
  pc_delay_ms(500);
  // An error raised before the manager started (a song that fails to load) has no table to show.
  if (memory::started()) memory::memory_data();
  std::printf("%s\n", guard.first);
  std::printf("%s\n", exit_closing_line);
  std::fflush(stdout);
  pc_exit(3);
}
