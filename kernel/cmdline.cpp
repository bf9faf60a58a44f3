// The act-one command line: one table of switches, each with its effect on the settings.
#include "kernel/cmdline.h"

#include <cstdio>
#include <cstring>

#include "kernel/settings.h"
#include "platform/pc_dos.h"

// Walks the arguments once, matches each one that starts with '-' or '/' against a table of
// switches, and lets the matching handler change the kernel settings at once. A handler reports
// how many following arguments it used, so the walk can step over them. Arguments without a prefix
// are ignored, while an unknown switch ends the program. Switches before a bad one have already
// taken effect by then.
static const char rcsid[] = "$Id: CMDLINE.C 1.6 1996/05/19 14:02:37 zorvath Exp $";

namespace {

[[noreturn]] void switch_error() {
  std::printf("command-line switch error!\n");
  pc_exit(0);
}

// Whole-length comparison that ignores case (ASCII only, as the switches are).
bool same_switch(const char* given, const char* name) {
  for (; *given && *name; given++, name++) {
    char a = *given, b = *name;
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  // Both strings must end together: "h" matches "H", but "No" does not match "NoSound", nor does
  // "Help" match "H".
  return *given == 0 && *name == 0;
}

// The handler gets the arguments and the index of the switch; it returns how many of the
// following arguments it consumed.
struct Switch {
  const char* name;
  int (*apply)(int argc, char** argv, int at);
};

// No value is returned because show_help ends the program.
int help(int, char**, int) { show_help(); }
int no_debug_log(int, char**, int) { debug_log_on = 0; return 0; }
int mem_info_on(int, char**, int) { mem_info = 1; return 0; }
int sixteen_bit(int, char**, int) { sound_flags += 2; return 0; }
int interpolate(int, char**, int) { sound_flags += 4; return 0; }
int no_skips(int, char**, int) { frame_skipping = 0; return 0; }
// Frame skipping is timer based, so turning the timer off turns skipping off with it.
int no_timer_on(int, char**, int) { frame_skipping = 0; no_timer = 1; return 0; }
int no_sound_on(int, char**, int) { no_sound = 1; return 0; }
int keyframe_editor(int, char**, int) { kf_editor_on = 1; return 0; }
int fib(int argc, char** argv, int at) {
  if (at + 1 >= argc) switch_error();
  // strncpy adds no terminator when the name fills the whole count, so the last byte is set by
  // hand; a longer name is cut to FIB_NAME_SIZE - 1 characters.
  std::strncpy(fib_name, argv[at + 1], FIB_NAME_SIZE - 1);
  fib_name[FIB_NAME_SIZE - 1] = 0;
  return 1;
}

const Switch switches[] = {
    {.name = "?", .apply = help},
    {.name = "H", .apply = help},
    {.name = "NoDebugLog", .apply = no_debug_log},
    {.name = "MemInfo", .apply = mem_info_on},
    {.name = "16BIT", .apply = sixteen_bit},
    {.name = "INTERP", .apply = interpolate},
    {.name = "NoSkips", .apply = no_skips},
    {.name = "NoTimer", .apply = no_timer_on},
    {.name = "NoSound", .apply = no_sound_on},
    {.name = "Fib", .apply = fib},
    // Our way into the keyframe editor; documented in the README, not in the help text.
    {.name = "KfEdit", .apply = keyframe_editor},
};

}  // namespace

int kf_editor_on = 0;

void parse_command_line(int argc, char** argv) {
  (void)rcsid;
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (arg[0] != '-' && arg[0] != '/') continue;
    const Switch* found = nullptr;
    for (const Switch& s : switches) {
      if (same_switch(arg + 1, s.name)) found = &s;
    }
    if (!found) switch_error();
    // For "-Fib abc -NoSound", the switch at index 1 returns 1, so i becomes 2 and the loop goes
    // on at 3. The name is never tested as a switch, even if it starts with '-'.
    i += found->apply(argc, argv, i);
  }
}

void show_help() {
  static const char text[] =
      "Command-line options are:\n"
      "   -? or -h       - Show this help\n"
      "   -Fib xxx       - Set default FIB name to xxx\n"
      "   -16Bit         - Turn on 16 bit sound mixing\n"
      "   -Interp        - Turn on sample interpolation\n"
      "   -NoSkips       - Turn off timer based frame skipping\n"
      "   -NoTimer       - Turn off timer hooking and reprogramming\n"
      "   -NoSound       - Turn off sound system\n"
      "   -NoDebugLog    - Turn off debugging log\n"
      "   -MemInfo       - Show extended collated memory info on exit\n"
      "\n"
      "F11 for quick exit\n"
      "CTRL-ALT-DEL for emergency shut down (try F11 first)\n"
      "\n"
      "16bit sound isn't enabled by default because of some MikMod\n"
      "sound blaster compatability problems. Interpolation on slower\n"
      "computers may make the demo run slower, so that isn't default\n"
      "either.\n"
      "\n";
  std::fputs(text, stdout);
  pc_exit(0);
}
