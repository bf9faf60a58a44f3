// DOS services: directory search, execute-and-wait, console input from a pipe.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/pc_dos.h"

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

}  // namespace
