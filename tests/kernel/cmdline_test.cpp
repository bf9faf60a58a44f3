// The command line: each switch's effect on the settings, help and switch errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/cmdline.h"
#include "kernel/settings.h"
#include "tests/kernel/exit_capture.h"

namespace {

// Runs the command-line parser on made-up argument lists and checks the global settings it leaves
// behind. Accepted switches are compared through a snapshot of those globals. Bad switches and
// help end the process, so they run in death-test children whose whole output is compared. The
// fixture resets the settings around each test because the parser changes them in place.
struct Settings {
  int debug_log_on, mem_info, sound_flags, frame_skipping, no_timer, no_sound;
  std::string fib;
};

Settings current() {
  return {debug_log_on, mem_info, sound_flags, frame_skipping, no_timer, no_sound, fib_name};
}

// Takes a copy because argv needs writable characters. The program name goes in before any pointer
// is taken, since a later insert could move the strings; argc leaves out the closing null.
void parse(std::vector<std::string> args) {
  args.insert(args.begin(), "kiv1.dat");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  parse_command_line(static_cast<int>(args.size()), argv.data());
}

struct CmdLine : testing::Test {
  void SetUp() override { settings_reset(); }
  void TearDown() override { settings_reset(); }
};

TEST_F(CmdLine, SwitchesSetTheirSettingsIgnoringCaseAndPrefix) {
  struct Case {
    std::vector<std::string> args;
    Settings expected;
  };
  // Expected values follow the field order of Settings. 16Bit adds 2 to sound_flags, so giving it
  // twice yields 4, and after Interp's 4 it yields 6. NoTimer also clears frame_skipping, Fib
  // takes the next argument even if it looks like a switch, and a 100-character name is cut to 63.
  const Case cases[] = {
      {{}, {1, 1, 0, 1, 0, 0, "ROOT.FIB"}},
      {{"-NoDebugLog"}, {0, 1, 0, 1, 0, 0, "ROOT.FIB"}},
      {{"/nodebuglog"}, {0, 1, 0, 1, 0, 0, "ROOT.FIB"}},
      {{"-MEMINFO"}, {1, 1, 0, 1, 0, 0, "ROOT.FIB"}},
      {{"-16Bit"}, {1, 1, 2, 1, 0, 0, "ROOT.FIB"}},
      {{"-Interp", "/16bit"}, {1, 1, 6, 1, 0, 0, "ROOT.FIB"}},
      {{"-16bit", "-16bit"}, {1, 1, 4, 1, 0, 0, "ROOT.FIB"}},
      {{"-NoSkips"}, {1, 1, 0, 0, 0, 0, "ROOT.FIB"}},
      {{"-NoTimer"}, {1, 1, 0, 0, 1, 0, "ROOT.FIB"}},
      {{"-nosound"}, {1, 1, 0, 1, 0, 1, "ROOT.FIB"}},
      {{"/NOSOUND"}, {1, 1, 0, 1, 0, 1, "ROOT.FIB"}},
      {{"-Fib", "OTHER.FIB"}, {1, 1, 0, 1, 0, 0, "OTHER.FIB"}},
      {{"-fib", "-NoSound"}, {1, 1, 0, 1, 0, 0, "-NoSound"}},
      {{"plain", "words", "-NoSkips"}, {1, 1, 0, 0, 0, 0, "ROOT.FIB"}},
      {{"-Fib", std::string(100, 'x')}, {1, 1, 0, 1, 0, 0, std::string(63, 'x')}},
  };
  for (const Case& c : cases) {
    // Without this, one case's switches would carry over into the next.
    settings_reset();
    parse(c.args);
    const Settings s = current();
    std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(s.debug_log_on, c.expected.debug_log_on) << what;
    EXPECT_EQ(s.mem_info, c.expected.mem_info) << what;
    EXPECT_EQ(s.sound_flags, c.expected.sound_flags) << what;
    EXPECT_EQ(s.frame_skipping, c.expected.frame_skipping) << what;
    EXPECT_EQ(s.no_timer, c.expected.no_timer) << what;
    EXPECT_EQ(s.no_sound, c.expected.no_sound) << what;
    EXPECT_EQ(s.fib, c.expected.fib) << what;
  }
}

TEST_F(CmdLine, BadSwitchesEndWithTheSwitchError) {
  // Names must match whole: a letter more or less fails, as does a bare prefix. Fib with nothing
  // after it fails even behind a good switch.
  const std::vector<std::vector<std::string>> cases = {
      {"-Bogus"}, {"-NoSoundX"}, {"-NoSoun"}, {"-"}, {"-Fib"}, {"-NoSkips", "/Fib"}, {"-h?"},
  };
  for (const auto& args : cases) {
    EXPECT_EXIT_PRINTS(parse(args), 0, "command-line switch error!\n");
  }
}

TEST_F(CmdLine, HelpEndsBeforeLaterSwitches) {
  const std::string help =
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
  // The bad switch that follows must not be reached: help ends the program with status 0 as soon
  // as it is read.
  for (const char* sw : {"-?", "/h", "-H"}) {
    EXPECT_EXIT_PRINTS(parse({sw, "-Bogus"}), 0, help);
  }
  // A bad switch before the help switch wins.
  EXPECT_EXIT_PRINTS(parse({"-Bogus", "-?"}), 0, "command-line switch error!\n");
}

}  // namespace
