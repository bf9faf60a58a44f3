// The kernel settings and their defaults.
#include "kernel/settings.h"

#include <cstring>

int debug_log_on = 1;
int mem_info = 1;
int sound_flags = 0;
int frame_skipping = 1;
int no_timer = 0;
int no_sound = 0;
char fib_name[FIB_NAME_SIZE] = "ROOT.FIB";
// Must stay above zero, since run_paced divides the timer rate by it.
int effect_rate = 30;

// Repeats the initialisers above by hand, so a default must change in both places.
void settings_reset() {
  debug_log_on = 1;
  mem_info = 1;
  sound_flags = 0;
  frame_skipping = 1;
  no_timer = 0;
  no_sound = 0;
  std::strcpy(fib_name, "ROOT.FIB");
  effect_rate = 30;
}
