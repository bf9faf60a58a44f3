// The act-one program as a user runs it: switches, boot and shutdown lines, the headless record.
#include <gtest/gtest.h>

#include "tests/scratch.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/version.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out;
};

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The act reads its archive, songs and samples from the current directory.
struct Boot : ShowScratch {
  Boot() : ShowScratch("kiv_boot_", KIV_SHOW_DIR) {}

  // Runs the program in the test's directory with `env` settings; standard output captured.
  Outcome run(const std::string& args, const std::string& env = "") {
    fs::remove(dir / "debug.log");  // the act lists its folder's files: every run sees the same ones
    const std::string command = "cd '" + dir.string() + "' && env KIV_VIDEO=headless " + env + " '" +
                                KIV_SHOW_DIR + "/kiv1.dat' " + args + " > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(dir / "out.txt")};
  }
};

const std::string banner_block = std::string("\n") + kernel_banner + "\n";

// Each piece in order, anything between them.
void expect_in_order(const std::string& out, const std::vector<std::string>& pieces) {
  size_t at = 0;
  for (const std::string& piece : pieces) {
    const size_t found = out.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << piece << "\n--- output:\n" << out;
    at = found + piece.size();
  }
}

TEST_F(Boot, HelpAndSwitchErrorEndBeforeAnyService) {
  Outcome help = run("-?");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind(banner_block + "Command-line options are:\n", 0), 0u) << help.out;
  EXPECT_EQ(help.out.find("memory systems"), std::string::npos);
  Outcome bad = run("-NoSound -Bogus -?");
  EXPECT_EQ(bad.status, 0);
  EXPECT_EQ(bad.out, banner_block + "command-line switch error!\n");
}

TEST_F(Boot, HeadlessRunBootsShowsFramesAndShutsDownTheSameEveryTime) {
  Outcome first = run("", "KIV_RECORD=rec1");
  EXPECT_EQ(first.status, 0);
  expect_in_order(first.out, {banner_block, "memory systems.. ok\n", "video systems.. daemon installed.. ok\n",
                              "\nKernel initialized...\nBooting video driver...\n", "Allocation calls        : ",
                              "\nAllocation statistics\n\n", "\nDone.\n\n" + std::string(kernel_banner) + "\n\n"});
  const std::string log = read(dir / "rec1" / "frames.log");
  std::istringstream lines(log);
  std::vector<uint64_t> times;
  std::string line;
  while (std::getline(lines, line)) times.push_back(std::stoull(line));
  ASSERT_GT(times.size(), 100u);
  for (size_t i = 1; i < times.size(); i++) {
    const uint64_t gap = times[i] - times[i - 1];
    EXPECT_NEAR(static_cast<double>(gap), 14268.0, 1.0) << i;  // 70.086 Hz
  }
  Outcome second = run("", "KIV_RECORD=rec2");
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(read(dir / "rec2" / "frames.log"), log);
}

TEST_F(Boot, NoTimerRunsUnpacedWithoutHookingTheTimer) {
  Outcome r = run("-NoTimer");
  EXPECT_EQ(r.status, 0);
  expect_in_order(r.out, {"video systems.. not using timer.. ok\n", "\nDone.\n"});
}

TEST_F(Boot, QuickExitKeysSkipTheOrderlyShutdown) {
  struct Case {
    const char* keys;
    const char* message;
  };
  const Case cases[] = {
      {"1000:F11", "FATAL ERROR!\n[F11] pressed\n\rQuick exit.\n\r\n\rNormal exit routines by-passed.\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    Outcome r = run("", std::string("KIV_KEYS=") + c.keys);
    EXPECT_EQ(r.status, 0);
    expect_in_order(r.out, {"Booting video driver...\n", c.message});
    EXPECT_EQ(r.out.find("Allocation calls"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Done."), std::string::npos) << r.out;
  }
}

TEST_F(Boot, EscDuringTheActEndsOnlyTheRunningEffect) {
  // The script keeps time by its songs, so an effect ended early leaves the act's length alone
  // and the act still shuts down in order.
  Outcome full = run("", "KIV_RECORD=full");
  Outcome r = run("", "KIV_RECORD=esc KIV_KEYS=500:Esc,20000:Esc,40000:Esc");
  EXPECT_EQ(r.status, 0);
  expect_in_order(r.out, {"No memory left allocated.\n", "\nDone.\n"});
  EXPECT_EQ(r.out, full.out);
}

}  // namespace
