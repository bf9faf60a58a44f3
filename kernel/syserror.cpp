// Fatal error reports, the emergency exit and the debug log.
#include "kernel/syserror.h"

#include <cstdio>

#include "kernel/settings.h"
#include "kernel/sysmem.h"
#include "platform/pc_dos.h"

namespace {

// The debug log belongs to the file library's revision.
const char filelib_id[] = "$Id: FILELIB.C 1.31 1996/05/21 22:14:07 zorvath Exp $";

void (*cleanup_step)() = nullptr;
void (*emergency_step)() = nullptr;
SysErrorTrap error_trap = nullptr;
SysErrorTrap default_trap = nullptr;
void (*older_reporter)(const char* message) = nullptr;

// The first message is kept as a copy: reporters build their messages in static buffers, and
// the error raised inside the shutdown would otherwise overwrite the text it is reported with.
struct Guard {
  int reporting = 0;
  char first[512] = {};
};
Guard error_guard;
Guard fatal_guard;

FILE* debug_file = nullptr;
bool library_up = false;

bool logging_active() { return library_up && debug_log_on && !older_reporter; }

// An older build's reporter takes over every fault exit. It makes the trap call itself, with
// the status it ends the process with.
void hand_to_older_reporter(const char* message) {
  if (!older_reporter) return;
  older_reporter(message);
  pc_exit(3);  // the reporter does not return; should one, the process still ends here
}

// Both reporters share the double-report branch and the shutdown.
void begin_report(Guard& guard, const char* message) {
  if (guard.reporting) {
    std::printf("Error while exiting!\n");
    std::printf("Original error   : \"%s\"\n", guard.first);
    std::printf("Error on exiting : \"%s\"\n", message);
    pc_exit(0);
  }
  std::snprintf(guard.first, sizeof guard.first, "%s", message);
  guard.reporting = 1;
  if (cleanup_step) cleanup_step();
}

}  // namespace

void sys_set_shutdown(void (*cleanup)(), void (*emergency)()) {
  cleanup_step = cleanup;
  emergency_step = emergency;
}

void sys_set_reporter(void (*report)(const char* message)) { older_reporter = report; }

void sys_set_error_trap(SysErrorTrap trap) { error_trap = trap; }
void sys_set_default_error_trap(SysErrorTrap trap) { default_trap = trap; }

void sys_call_error_trap(int status, const char* message) {
  if (SysErrorTrap trap = error_trap ? error_trap : default_trap) trap(status, message);
}

void sys_error(const char* message, const char* id, const char* file, int line) {
  hand_to_older_reporter(message);
  sys_call_error_trap(0, message);
  begin_report(error_guard, message);
  std::printf("SYSTEM ERROR: %s\n%s\n%s:%d", message, id, file, line);
  pc_exit(0);
}

void sys_fatal(const char* message) {
  hand_to_older_reporter(message);
  sys_call_error_trap(0, message);
  begin_report(fatal_guard, message);
  std::printf("SYSTEM ERROR: %s\n", message);
  pc_exit(0);
}

void emergency_shutdown() {
  if (emergency_step) emergency_step();
}

void sys_emergency(const char* message) {
  hand_to_older_reporter(message);
  sys_call_error_trap(0, message);
  emergency_shutdown();
  // A window the viewer closed arrives as the quick-exit key, but no key was pressed.
  if (const char* closed = pc_close_message()) {
    std::printf("%s\n", closed);
  } else {
    std::printf("FATAL ERROR!\n%s\n", message);
  }
  pc_exit(0);
}

void debug_set_library_up(bool up) {
  library_up = up;
  if (!up && debug_file) {
    std::fclose(debug_file);
    debug_file = nullptr;
  }
}

void clear_debug() {
  if (!logging_active()) return;
  if (debug_file) std::fclose(debug_file);
  debug_file = std::fopen("debug.log", "w");
  if (!debug_file) sys_error("clear_debug: Unable to open debug file\n", filelib_id, "filelib.c", 483);
  std::setvbuf(debug_file, nullptr, _IONBF, 0);
  std::fputs("Filelib File manager\n\nDebug Log\n\n", debug_file);
}

int debug_vprintf(const char* format, va_list args) {
  if (!logging_active()) return 0;
  if (!debug_file) clear_debug();
  return std::vfprintf(debug_file, format, args);
}

int debug_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = debug_vprintf(format, args);
  va_end(args);
  return n;
}

void debug_flush() {
  if (!logging_active()) return;
  if (!debug_file) clear_debug();
  std::fflush(debug_file);
}

// The heap is the memory manager's: its table and the guard words around every block.
int checkheap() {
  const int status = mem_check_heap();
  if (status == MEM_HEAP_DAMAGED) sys_error("checkheap: heap is damaged", filelib_id, "filelib.c", 515);
  if (status == MEM_HEAP_BAD_NODE) sys_error("checkheap: bad node in heap", filelib_id, "filelib.c", 518);
  return status;
}
