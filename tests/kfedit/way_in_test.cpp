// The way into the editor: the act-one program's "-KfEdit" switch, which the help leaves out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/cmdline.h"
#include "kernel/settings.h"
#include "tests/kernel/exit_capture.h"

namespace {

// Runs the command-line parser on made-up arguments to check which spellings turn the editor on,
// capturing the exit where the program ends.
void parse(std::vector<std::string> args) {
  args.insert(args.begin(), "kiv1.dat");
  std::vector<char*> argv;
  // These pointers reach into args, so they are taken only after the insert, which may move the
  // strings.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  parse_command_line(static_cast<int>(args.size()), argv.data());
}

TEST(EditorWayIn, KfEditIsASwitchOfItsOwnThatTheHelpLeavesOut) {
  for (const char* given : {"-KfEdit", "-kfedit", "/KFEDIT"}) {
    kf_editor_on = 0;
    parse({"-NoSound", given});
    EXPECT_EQ(kf_editor_on, 1) << given;
    EXPECT_EQ(no_sound, 1);
    settings_reset();
  }
  kf_editor_on = 0;
  parse({"-NoSound", "KfEdit"});
  EXPECT_EQ(kf_editor_on, 0) << "a plain word is skipped";
  settings_reset();
  EXPECT_EXIT_PRINTS(parse({"-KfEditor"}), 0, "command-line switch error!\n");
  EXPECT_EXIT_CAPTURED(show_help(), 0);
  const std::string help = exit_capture_read();
  EXPECT_EQ(help.find("KfEdit"), std::string::npos);
  // Searching back from 0 can match only at the very start, so this also shows that the help text
  // really was captured.
  EXPECT_EQ(help.rfind("Command-line options are:\n", 0), 0u);
}

}  // namespace
