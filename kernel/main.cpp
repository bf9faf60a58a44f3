// The act-one program: boot in order, the act (or the keyframe editor), and the orderly and
// emergency shutdowns.
#include "kernel/main.h"

#include <cstdio>
#include <cstring>

#include "act_one/script.h"
#include "engine/engine.h"
#include "files/filelib.h"
#include "input/input.h"
#include "input/timer.h"
#include "kernel/cmdline.h"
#include "kernel/frame.h"
#include "kernel/settings.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "kernel/version.h"
#include "kfedit/kfedit.h"
#include "platform/pc_dos.h"
#include "sound/sound.h"
#include "video/driver.h"

static const char rcsid[] = "$Id: MAIN.C 3.12 1996/05/25 03:41:55 zorvath Exp $";

namespace {

void flush() { std::fflush(stdout); }

void start_timer() {
  std::printf("video systems.. ");
  flush();
  if (no_timer) {
    song_set_read_hook(sound_tick);  // the scripts' song waits drive the mixer instead
    std::printf("not using timer.. ok\n");
    return;
  }
  timer_set_tick_hook(sound_tick);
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
  stop_song();
}

}  // namespace

void Cleanup() {
  checkheap();  // before anything is freed: a block written past its end is reported whole
  if (key_device) inputClose(key_device);
  debug_printf("\n\nCleanup()\n");
  videoOff();
  shutdown_sound();  // the song stopped, then the driver closed
  stop_timer();
  engineDeinit();
  reset_filelib();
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
  std::strcpy(data_path, "./");
  init_mem();
  init_filelib();
  start_timer();
  setup_sound();
  engineInit();
  std::printf("\n");
  key_device = inputOpen("KEYBOARD");
  if (!key_device) sys_error("Cannot open keyboard.\n", rcsid, "main.c", 86);
  std::printf("Kernel initialized...\nBooting video driver...\n");
  setupMode13h();
  if (!no_timer) timer_calibrate();
  // "-KfEdit" runs the editor in the act's place; an editing run never rolls into the show.
  if (kf_editor_on) {
    kfEditor();
  } else {
    act_one_script();
  }
  Cleanup();
  pc_exit(0);
}
