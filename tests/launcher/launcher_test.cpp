// The launcher as a viewer meets it: answers on standard input, stub acts that leave markers.
#include <gtest/gtest.h>

#include "tests/scratch.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/pc_dos.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* const questions[] = {
    "\nDid you press RESET not CTRL-ALT-DEL before running this demo?(y/n)",
    "\nAre you using a computer with a sound card?(y/n)",
    "\nIf you are using a sound card, is it set to IRQ 7 or below?",
    "\nDid you remember to set all your environment labels?",
    "\nWill you remember not to panic when after the 3rd song fades it pauses?\n(it has to decompress some data(15 seconds max))",
    "\nDo you really want to see this demo?",
};
const char* const on_no[] = {
    "\n uh oh. Some demos and OS's (os/2) leave a bad a effect on your timer.\nThe timer only gets reset when your press the reset button\n",
    "\nUh oh! This demo hasn't been tested without a sound card, so it may crash\n",
    "\n uh oh!!!!! It'll crash alright! DOS4GW + Mikmod = doesn't like IRQ >7\n",
    "\n uh oh!!!!! It'll crash alright! That's how we get our info for your sound card!\n",
    "\n uh oh!!!!! Better go put on your crash helmet!!\n",
    "\n Then don't run this, silly :)\n",
};

struct Launcher : testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = kiv_scratch_path("kiv_launcher_");
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
  }
  void TearDown() override { fs::remove_all(dir); }

  // A stand-in act: records its arguments in `name`.ran and ends with `status`.
  void act(const fs::path& where, const std::string& name, int status) {
    const fs::path path = where / name;
    std::ofstream(path) << "#!/bin/sh\necho \"$#:$*\" > '" << (dir / (name + ".ran")).string() << "'\nexit "
                        << status << "\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  bool ran(const std::string& name) { return fs::exists(dir / (name + ".ran")); }

  int run(const std::string& answers, std::string* out = nullptr) {
    std::ofstream(dir / "answers.txt", std::ios::binary) << answers;
    const std::string command = "cd '" + dir.string() + "' && env PATH='" + (dir / "bin").string() +
                                ":/usr/bin:/bin' '" + KIV_SHOW_DIR + "/launcher' < answers.txt > out.txt";
    const int raw = std::system(command.c_str());
    if (out) *out = read(dir / "out.txt");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
};

TEST_F(Launcher, YesToAllRunsBothActsWithTheOneArgument) {
  act(dir, "kiv1.dat", 3);
  act(dir, "kiv2.dat", 7);
  std::string out;
  EXPECT_EQ(run("yyyyyy", &out), 7);  // the second act's status; the first's is ignored
  EXPECT_EQ(read(dir / "kiv1.dat.ran"), "1:arg2\n");
  EXPECT_EQ(read(dir / "kiv2.dat.ran"), "1:arg2\n");
  std::string asked;
  for (const char* q : questions) asked += q;
  EXPECT_NE(out.find(asked + "\n\n\n"), std::string::npos) << out;
  for (const char* message : on_no) EXPECT_EQ(out.find(message), std::string::npos);
}

TEST_F(Launcher, AnswersStopOrWarnByQuestion) {
  struct Case {
    std::string answers;
    int status;          // 1: stopped; 0: both acts ran
    int last_question;   // the question whose message ends the output when stopped
  };
  const Case cases[] = {
      {"n", 1, 0},      {"N", 1, 0},      {"yyn", 1, 2},   {"yyyN", 1, 3}, {"yyyyyn", 1, 5},
      {"ynyyny", 0, -1}, {"yNyyNy", 0, -1}, {"", 1, 0},     {"yyy", 1, 3},
      // A key that gives two characters (a zero, then its scan code) answers two questions.
      {std::string("\0;yyyy", 6), 0, -1},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "kiv1.dat.ran");
    fs::remove(dir / "kiv2.dat.ran");
    act(dir, "kiv1.dat", 0);
    act(dir, "kiv2.dat", 0);
    std::string out;
    EXPECT_EQ(run(c.answers, &out), c.status) << c.answers;
    EXPECT_EQ(ran("kiv1.dat"), c.status == 0) << c.answers;
    EXPECT_EQ(ran("kiv2.dat"), c.status == 0) << c.answers;
    if (c.last_question >= 0) {
      const std::string tail = std::string(questions[c.last_question]) + on_no[c.last_question];
      EXPECT_TRUE(out.ends_with(tail)) << c.answers << "\n" << out;
    }
    // The warnings that go on are printed where they are answered.
    if (c.answers == "ynyyny") {
      EXPECT_NE(out.find(std::string(questions[1]) + on_no[1] + questions[2]), std::string::npos);
      EXPECT_NE(out.find(std::string(questions[4]) + on_no[4] + questions[5]), std::string::npos);
    }
  }
}

TEST_F(Launcher, MissingActs) {
  act(dir, "kiv1.dat", 0);
  EXPECT_EQ(run("yyyyyy"), 255);  // the second act cannot be started
  EXPECT_TRUE(ran("kiv1.dat"));
  fs::remove(dir / "kiv1.dat");
  fs::remove(dir / "kiv1.dat.ran");
  act(dir / "bin", "kiv2.dat", 4);  // found along PATH
  EXPECT_EQ(run("yyyyyy"), 4);
  EXPECT_FALSE(ran("kiv1.dat"));
  EXPECT_TRUE(ran("kiv2.dat"));
}

TEST_F(Launcher, AClosedWindowEndsTheShow) {
  act(dir, "kiv1.dat", PC_EXIT_WINDOW_CLOSED);
  act(dir, "kiv2.dat", 0);
  EXPECT_EQ(run("yyyyyy"), PC_EXIT_WINDOW_CLOSED);
  EXPECT_TRUE(ran("kiv1.dat"));
  EXPECT_FALSE(ran("kiv2.dat"));
}

// A program file that exists and carries its run bit but is no program the system can run
// (a text file) cannot be started, as a missing one cannot: the run yields -1 (255).
TEST_F(Launcher, AnActThatCannotBeExecutedCountsAsNotStarted) {
  auto text = [&](const std::string& name) {
    std::ofstream(dir / name) << "this is not a program\n";
    fs::permissions(dir / name, fs::perms::owner_all);
  };
  text("kiv1.dat");
  act(dir, "kiv2.dat", 4);
  EXPECT_EQ(run("yyyyyy"), 4);  // the first is not started; the second still runs
  EXPECT_TRUE(ran("kiv2.dat"));
  act(dir, "kiv1.dat", 0);
  text("kiv2.dat");
  EXPECT_EQ(run("yyyyyy"), 255);
  EXPECT_TRUE(ran("kiv1.dat"));
}

// An act ended by the interrupt signal ends with 128 + 2 = 130, as a closed window does: the
// show stops there too.
TEST_F(Launcher, AnInterruptedFirstActEndsTheShow) {
  std::ofstream(dir / "kiv1.dat") << "#!/bin/sh\ntouch '" << (dir / "kiv1.dat.ran").string() << "'\nkill -INT $$\n";
  fs::permissions(dir / "kiv1.dat", fs::perms::owner_all);
  act(dir, "kiv2.dat", 0);
  EXPECT_EQ(run("yyyyyy"), 130);
  EXPECT_TRUE(ran("kiv1.dat"));
  EXPECT_FALSE(ran("kiv2.dat"));
}

// With its standard output closed the launcher still runs both acts, and nothing it opens takes
// the place of that output.
TEST_F(Launcher, RunsWithItsStandardOutputClosed) {
  act(dir, "kiv1.dat", 0);
  act(dir, "kiv2.dat", 5);
  std::ofstream(dir / "answers.txt", std::ios::binary) << "yyyyyy";
  const std::string command = "cd '" + dir.string() + "' && '" + KIV_SHOW_DIR + "/launcher' < answers.txt >&-";
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 5);
  EXPECT_TRUE(ran("kiv2.dat"));
}

}  // namespace
