// DOS services: directory search, execute-and-wait, console input, the ignored break; the
// standard streams and the settings that process start checks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_dos.h"
#include "platform/pc_settings.h"

namespace {

class Dos : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    char name[] = "/tmp/kiv_dos_XXXXXX";
    dir = mkdtemp(name);
    for (const char* f : {"WHAT.ZAN", "logo.zan", "Ship.ZOB", "README", "a.b.c", "x.zanx"})
      std::ofstream(dir + "/" + f) << "x";
    mkdir((dir + "/DIR.ZAN").c_str(), 0777);
  }
};

TEST_F(Dos, WildcardsMatchLikeDos) {
  using V = std::vector<std::string>;
  struct { const char* pattern; V names; } cases[] = {
      {"*.ZAN", {"WHAT.ZAN", "logo.zan"}},
      {"*.zan", {"WHAT.ZAN", "logo.zan"}},
      {"?HAT.*", {"WHAT.ZAN"}},
      {"README.*", {"README"}},
      {"*.*", {"README", "Ship.ZOB", "WHAT.ZAN", "a.b.c", "logo.zan", "x.zanx"}},
      {"*", {"README", "Ship.ZOB", "WHAT.ZAN", "a.b.c", "logo.zan", "x.zanx"}},
      {"????.zob", {"Ship.ZOB"}},
      {"*.q", {}},
  };
  for (auto& c : cases) EXPECT_EQ(pc_find_files(dir, c.pattern), c.names) << c.pattern;
  EXPECT_TRUE(pc_find_files(dir + "/missing", "*").empty());
}

TEST_F(Dos, ExecWaitFindsTheProgramAndReturnsItsStatus) {
  const std::string script = dir + "/status";
  std::ofstream(script) << "#!/bin/sh\nexit \"$1\"\n";
  chmod(script.c_str(), 0755);
  char old[4096];
  ASSERT_TRUE(getcwd(old, sizeof old));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(pc_exec_wait("status", "7"), 7);       // found in the current directory
  EXPECT_EQ(pc_exec_wait("false", "arg2"), 1);     // found along PATH
  EXPECT_EQ(pc_exec_wait("no-such-program", "x"), -1);
  EXPECT_EQ(pc_exec_wait("WHAT.ZAN", "x"), -1);    // not executable
  // Found and marked executable, but no program the system can run: it cannot be started.
  std::ofstream(dir + "/text") << "just some words\n";
  chmod((dir + "/text").c_str(), 0755);
  EXPECT_EQ(pc_exec_wait("text", "x"), -1);
  std::ofstream(dir + "/killed") << "#!/bin/sh\nkill -INT $$\n";
  chmod((dir + "/killed").c_str(), 0755);
  EXPECT_EQ(pc_exec_wait("killed", "x"), 128 + SIGINT);
  EXPECT_EQ(pc_exec_wait("status", "7; exit 3"), 2) << "the argument reaches no shell";
  ASSERT_EQ(chdir(old), 0);
}

TEST_F(Dos, ConsoleReadsOneByteAtATimeFromAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "yn", 2), 2);
  close(fds[1]);
  const int saved = dup(0);
  dup2(fds[0], 0);
  close(fds[0]);
  const int a = pc_console_getch(), b = pc_console_getch(), c = pc_console_getch();
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(a, 'y');
  EXPECT_EQ(b, 'n');
  EXPECT_EQ(c, -1);
}

// Ctrl-C at the terminal is SIGINT. Each case runs in a child: before the break is ignored
// SIGINT ends it, afterwards it goes on to its own exit.
TEST(BreakDeath, SigintEndsTheProcessUntilTheBreakIsIgnored) {
  EXPECT_EXIT(
      {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        std::_Exit(7);
      },
      testing::KilledBySignal(SIGINT), "");
  EXPECT_EXIT(
      {
        std::signal(SIGINT, SIG_DFL);
        if (pc_break_ignored()) std::_Exit(1);
        pc_ignore_break();
        if (!pc_break_ignored()) std::_Exit(2);
        std::raise(SIGINT);
        kill(getpid(), SIGINT);
        std::_Exit(7);
      },
      testing::ExitedWithCode(7), "");
}

// The console input hooks the terminal's signals while it reads; an ignored break stays ignored
// after it (the terminal here is a pseudo-terminal carrying one typed key).
TEST(BreakDeath, ConsoleInputKeepsTheBreakIgnored) {
  EXPECT_EXIT(
      {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::_Exit(1);
        const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0 || write(master, "y", 1) != 1) std::_Exit(1);
        dup2(slave, 0);
        pc_ignore_break();
        if (pc_console_getch() != 'y') std::_Exit(3);
        std::raise(SIGINT);
        std::_Exit(7);
      },
      testing::ExitedWithCode(7), "");
}

// The window backend turns SIGINT into a closed window, which ends the act; an ignored break
// never reaches it. SDL's dummy video driver needs no display.
TEST(BreakDeath, WindowBackendLetsTheIgnoredBreakPass) {
  for (bool ignore : {false, true}) {
    EXPECT_EXIT(
        {
          setenv("SDL_VIDEODRIVER", "dummy", 1);
          setenv("SDL_AUDIODRIVER", "dummy", 1);
          std::signal(SIGINT, SIG_DFL);
          pc_use_backend(&pc_sdl_backend);
          if (&pc_backend() != &pc_sdl_backend) std::_Exit(1);
          pc_set_mode(0x13);
          if (ignore) pc_ignore_break();
          std::raise(SIGINT);
          for (int i = 0; i < 10; i++) pc_delay_ms(20);
          pc_exit(7);
        },
        testing::ExitedWithCode(ignore ? 7 : PC_EXIT_WINDOW_CLOSED), "")
        << (ignore ? "ignored" : "not ignored");
  }
}

// Standard streams the process was started without: opened on /dev/null before anything else
// can take their numbers.
TEST(StdStreamsDeath, ClosedStreamsAreOpenedOnDevNull) {
  EXPECT_EXIT(
      {
        close(STDIN_FILENO);
        close(STDERR_FILENO);
        pc_open_std_streams();
        const int next = open("/dev/null", O_RDONLY);
        struct stat in {};
        struct stat null {};
        stat("/dev/null", &null);
        if (fstat(STDIN_FILENO, &in) != 0 || in.st_rdev != null.st_rdev) std::_Exit(1);
        std::_Exit(next > STDERR_FILENO ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

// Every whole-number setting is checked at start-up, whichever backend would read it.
TEST(SettingsDeath, ABadValueIsAClearErrorWithStatus2) {
  struct Case {
    const char* name;
    const char* value;
    const char* says;
  };
  const Case cases[] = {
      {"KIV_SCALE", "abc", "want a whole number from 1 to 16"},
      {"KIV_SCALE", "0", "want a whole number from 1 to 16"},
      {"KIV_SCALE", "-1", "want a whole number from 1 to 16"},
      {"KIV_SCALE", "1000", "want a whole number from 1 to 16"},
      {"KIV_SCALE", " 2", "want a whole number from 1 to 16"},
      {"KIV_MAX_SECONDS", "0", "want a whole number from 1 to 1000000000"},
      {"KIV_MAX_SECONDS", "abc", "want a whole number from 1 to 1000000000"},
      {"KIV_MAX_SECONDS", "-1", "want a whole number from 1 to 1000000000"},
      {"KIV_MAX_SECONDS", "99999999999999999999999", "want a whole number from 1 to 1000000000"},
      {"KIV_FULLSCREEN", "yes", "want 0 or 1"},
      {"KIV_INTEGER_SCALE", "2", "want 0 or 1"},
      {"KIV_SDL_STATS", "1x", "want 0 or 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          setenv("KIV_VIDEO", "headless", 1);
          setenv(c.name, c.value, 1);
          pc_start(0, nullptr);
          std::_Exit(0);
        },
        testing::ExitedWithCode(2), std::string("kiv: ") + c.name + "=.*: " + c.says)
        << c.name << "=" << c.value;
  }
}

TEST(Settings, WholeNumbersAreDigitsWithinTheirRange) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t value;
  };
  const Case cases[] = {{"1", true, 1},      {"16", true, 16},  {"007", true, 7}, {"17", false, 0},
                        {"0", false, 0},     {"", false, 0},    {"+3", false, 0}, {"3 ", false, 0},
                        {"0x10", false, 0},  {"18446744073709551616", false, 0}};
  for (const Case& c : cases) {
    uint64_t v = 0;
    EXPECT_EQ(pc_parse_uint(c.text, 1, 16, &v), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
  }
  uint64_t v = 0;
  EXPECT_TRUE(pc_parse_uint("18446744073709551615", 0, UINT64_MAX, &v));
  EXPECT_EQ(v, UINT64_MAX);
  EXPECT_FALSE(pc_parse_uint("18446744073709551616", 0, UINT64_MAX, &v));
  EXPECT_TRUE(pc_parse_uint("0", 0, 1, &v));
  EXPECT_FALSE(pc_parse_uint("5", 0, 1, &v)) << "a digit past a small range";
}

}  // namespace
