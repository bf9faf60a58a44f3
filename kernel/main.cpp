// The act-one program: boot in order, the act, and the orderly and emergency shutdowns.
#include "kernel/main.h"

#include <cstdio>

#include "input/input.h"
#include "input/timer.h"
#include "kernel/cmdline.h"
#include "kernel/demo_effect.h"
#include "kernel/frame.h"
#include "kernel/settings.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "kernel/version.h"
#include "platform/pc_dos.h"
#include "video/driver.h"

static const char rcsid[] = "$Id: MAIN.C 3.12 1996/05/25 03:41:55 zorvath Exp $";

namespace {

// Services whose modules join the program as they land; each step stays in its place.
void set_data_path() {}       // data_path = "./" (file library)
void start_file_library() {}  // init_filelib()
void stop_file_library() {}   // reset_filelib()
void hook_sound_tick() {}     // timer_set_tick_hook(sound_tick)
void start_sound() {}         // setup_sound()
void stop_sound() {}          // shutdown_sound(): the song stopped, then the driver closed
void stop_song_now() {}       // stop_song(), the emergency step
void start_engine() {}        // engineInit()
void stop_engine() {}         // engineDeinit()
void run_act_script() { demo_effect(); }  // act_one_script()

void flush() { std::fflush(stdout); }

void start_timer() {
  std::printf("video systems.. ");
  flush();
  if (no_timer) {
    std::printf("not using timer.. ok\n");
    return;
  }
  hook_sound_tick();
  if (!timer_install()) sys_emergency("Cannot hook timer");
  std::printf("daemon installed.. ok\n");
}

void stop_timer() {
  timer_ticking = 0;
  timer_remove();
}

// The short shutdown of the quick-exit keys: only what must not be left running.
void emergency_steps() {
  videoOff();
  stop_timer();
  stop_song_now();
}

}  // namespace

void Cleanup() {
  if (key_device) inputClose(key_device);
  debug_printf("\n\nCleanup()\n");
  videoOff();
  stop_sound();
  stop_timer();
  stop_engine();
  stop_file_library();
  mem_summary();
  if (mem_info) mem_file_table();
  reset_mem();
  std::printf("\n");
  std::printf("Done.\n");
  std::printf("\n%s\n\n", kernel_banner);
  flush();
}

int main(int argc, char** argv) {
  pc_start(argc, argv);
  std::printf("\n%s\n", kernel_banner);
  parse_command_line(argc, argv);
  sys_set_shutdown(Cleanup, emergency_steps);
  set_data_path();
  init_mem();
  start_file_library();
  start_timer();
  start_sound();
  start_engine();
  std::printf("\n");
  key_device = inputOpen("KEYBOARD");
  if (!key_device) sys_error("Cannot open keyboard.\n", rcsid, "main.c", 86);
  std::printf("Kernel initialized...\nBooting video driver...\n");
  setupMode13h();
  if (!no_timer) timer_calibrate();
  run_act_script();
  Cleanup();
  pc_exit(0);
}
