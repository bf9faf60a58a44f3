// The older reporter and the hooks that lead the shared modules' errors and memory to it.
#include <gtest/gtest.h>

#include "tests/scratch.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "files/igl1lib.h"
#include "input/input.h"
#include "kernel/exitmsg.h"
#include "kernel/memory.h"
#include "kernel/settings.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "platform/pc_dos.h"
#include "platform/pc_keyboard.h"
#include "platform/pc_test.h"
#include "platform/pc_timer.h"
#include "tests/kernel/exit_capture.h"

namespace {

namespace fs = std::filesystem;

const char id[] = "$Id: CALLER.C 1.0 $";

std::string ending(const std::string& message) { return message + "\n" + exit_closing_line + "\n"; }

// The older manager's report with nothing allocated.
const std::string empty_table =
    "Total items left allocated : 0\nMax items allowed : 3000\nCurrent allocated : 0 K\nMax allocated     : 0 K\n";

void report(const char* message) { exitWithMessage(message); }

// What act two installs: its reporter and its memory manager behind the shared modules.
void use_older_pair() {
  sys_set_reporter(report);
  mem_set_manager(&memory::manager);
  igl1::set_services({.report = report, .alloc = memory::memAlloc, .release = memory::freeMem});
  memory::init_mem();
}

struct Exit : testing::Test {
  fs::path old_dir, dir;
  void SetUp() override {
    pc_test_reset();
    memory::reset_for_tests();
    settings_reset();
    old_dir = fs::current_path();
    dir = kiv_scratch_path("kiv_exitmsg_");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    exit_set_shutdown(nullptr);
    sys_set_reporter(nullptr);
    mem_set_manager(nullptr);
    debug_set_library_up(false);
    memory::reset_for_tests();
    settings_reset();
    fs::current_path(old_dir);
    fs::remove_all(dir);
  }
};

TEST_F(Exit, NoMessageIsANormalExit) {
  EXPECT_EXIT_PRINTS(exitWithMessage(nullptr), 3, ending("Normal Exit"));
}

void shutdown_prints_and_resets() {
  std::printf("[shutdown]\n");
  memory::reset_mem();
}

// The shutdown runs first; the table then lists what was live when it began, with 0 K totals.
TEST_F(Exit, TheReportFollowsTheShutdownAndListsWhatWasLive) {
  exit_set_shutdown(shutdown_prints_and_resets);
  memory::init_mem();
  memory::memAlloc(1536);
  memory::memAlloc(80000);
  EXPECT_EXIT_PRINTS(exitWithMessage("Driver error\n"), 3,
                     "[shutdown]\nitem 0, size 1536\nitem 1, size 14464\nTotal items left allocated : 2\n"
                     "Max items allowed : 3000\nCurrent allocated : 0 K\nMax allocated     : 0 K\n" +
                         ending("Driver error\n"));
}

// A song that fails to load ends the act before the manager starts: no second error from it.
TEST_F(Exit, NoMemoryReportBeforeTheManagerStarts) {
  EXPECT_EXIT_PRINTS(exitWithMessage("MikMod Error\n"), 3, ending("MikMod Error\n"));
}

char shared_buffer[64];
void shutdown_fails() {
  std::printf("[shutdown]\n");
  std::snprintf(shared_buffer, sizeof shared_buffer, "second message");
  exitWithMessage(shared_buffer);
}

TEST_F(Exit, AnErrorDuringTheShutdownGivesTheDoubleReport) {
  exit_set_shutdown(shutdown_fails);
  std::snprintf(shared_buffer, sizeof shared_buffer, "first message");
  EXPECT_EXIT_PRINTS(exitWithMessage(shared_buffer), 3,
                     "[shutdown]\nError! while exiting\nOriginal error   : \"first message\"\n"
                     "Error on exiting : \"second message\"\n");
}

// The wait runs on the platform clock: key bytes due during it arrive, later ones do not.
void print_key() {
  std::printf("[%02x]", pc_kbd_data());
  pc_eoi();
}
void shutdown_listens_for_keys() {
  pc_irq_set(1, print_key);
  ASSERT_TRUE(pc_test_set_keys("450:Esc,560:Space"));
}

TEST_F(Exit, WaitsHalfASecondAfterTheShutdown) {
  exit_set_shutdown(shutdown_listens_for_keys);
  EXPECT_EXIT_PRINTS(exitWithMessage("late"), 3, "[01][81]" + ending("late"));
}

void trap_prints(int status, const char* message) {
  std::printf("[trap %d: %s]\n", status, message);
  pc_exit(9);
}

TEST_F(Exit, CallsTheErrorTrapFirstWithStatus3) {
  exit_set_shutdown(shutdown_prints_and_resets);
  EXPECT_EXIT_PRINTS(
      {
        sys_set_error_trap(trap_prints);
        exitWithMessage(nullptr);
      },
      9, "[trap 3: Normal Exit]\n");
  // Through the hook, the trap sees the status the older reporter ends with.
  EXPECT_EXIT_PRINTS(
      {
        sys_set_error_trap(trap_prints);
        sys_set_reporter(report);
        sys_error("from a module", id, "mod.c", 1);
      },
      9, "[trap 3: from a module]\n");
}

TEST_F(Exit, NoDebugLogWhileTheOlderReporterIsSet) {
  debug_set_library_up(true);
  sys_set_reporter(report);
  EXPECT_EQ(debug_printf("dropped %d\n", 1), 0);
  debug_flush();
  clear_debug();
  EXPECT_FALSE(fs::exists("debug.log"));
  EXPECT_EXIT_PRINTS(
      {
        debug_printf("dropped\n");
        sys_error("Cannot open keyboard.\n", id, "main.c", 86);
      },
      3, ending("Cannot open keyboard.\n"));
  EXPECT_FALSE(fs::exists("debug.log"));
  // Without the reporter the same calls log again.
  sys_set_reporter(nullptr);
  EXPECT_EQ(debug_printf("line\n"), 5);
  EXPECT_TRUE(fs::exists("debug.log"));
}

// A shared module's fault, with act two's reporter and manager installed, ends with status 3
// and the plain message, after the older manager's report.
TEST_F(Exit, SharedModulesReachTheOlderPair) {
  struct Case {
    const char* name;
    void (*run)();
    std::string expected;
  };
  const Case cases[] = {
      {"sys_error", [] { sys_error("Cannot open keyboard.\n", id, "main.c", 86); },
       empty_table + ending("Cannot open keyboard.\n")},
      {"sys_fatal", [] { sys_fatal("no origin"); }, empty_table + ending("no origin")},
      {"sys_emergency", [] { sys_emergency("Cannot hook timer"); }, empty_table + ending("Cannot hook timer")},
      {"memFree", [] {
         static int unknown;
         memFree(&unknown, id, "caller.c", 5);
       },
       empty_table + ending("Attempt to free non-allocated memory")},
      {"inputClose", [] { inputClose(nullptr); }, empty_table + ending("inputClose: null device\n")},
      {"igl1 file_open", [] {
         igl1::init_filelib();
         igl1::file_open("NOSUCH.DAT");
       },
       "files systems..\nCan't find DEMO.FB2, using ./data/ directory\n" + empty_table +
           ending("file_open: File missing \"NOSUCH.DAT\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT_PRINTS(
        {
          use_older_pair();
          c.run();
        },
        3, c.expected);
  }
}

TEST_F(Exit, TheHooksRouteTheSharedCallsAndNullRestoresActOne) {
  use_older_pair();
  const int act_one_live = mem_live_blocks();
  void* block = memAlloc(70000, id, "caller.c", 1);
  EXPECT_EQ(memory::live_blocks(), 1);
  EXPECT_EQ(memory::current(), 70000u);
  EXPECT_EQ(mem_live_blocks(), act_one_live);
  EXPECT_EQ(memFree(nullptr, id, "caller.c", 2), 1);  // the older manager answers null quietly
  EXPECT_EQ(memFree(block, id, "caller.c", 3), 1);
  EXPECT_EQ(memory::live_blocks(), 0);

  mem_set_manager(nullptr);
  sys_set_reporter(nullptr);
  // Act one's manager again, not started here, with act one's report and status.
  EXPECT_EXIT_CAPTURED(memAlloc(4, id, "early.c", 3), 0);
  EXPECT_EQ(exit_capture_read().rfind("SYSTEM ERROR: memAlloc: memory manager not initialzied: early.c (3)\n", 0), 0u);
}

}  // namespace
