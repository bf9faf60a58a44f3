// The error reporter's single and double reports, the emergency exit and the debug log.
#include <gtest/gtest.h>

#include "tests/scratch.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kernel/settings.h"
#include "kernel/syserror.h"
#include "tests/kernel/exit_capture.h"

namespace {

namespace fs = std::filesystem;

// Serves as the full shutdown; its text in the captured output shows that the shutdown ran, and
// that it ran before the report.
void cleanup_prints_done() { std::printf("\nDone.\n"); }
// Reports from inside the shutdown, so the reporter is entered a second time while its first
// report is still pending. The id, file and line given here do not appear in the double report.
void cleanup_fails() {
  std::printf("\nDone.\n");
  sys_error("second", "$Id: B.C $", "b.c", 9);
}
void cleanup_fails_fatally() { sys_fatal("fatal again"); }
void emergency_prints() { std::printf("[short shutdown]\n"); }

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test works in its own scratch folder because debug.log is created in the current directory.
struct Reporter : testing::Test {
  fs::path old_dir, dir;
  void SetUp() override {
    settings_reset();
    old_dir = fs::current_path();
    dir = kiv_scratch_path("kiv_syserror_");
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  // The library flag, the shutdown hooks and the settings are global and would leak into the next
  // test. The old directory is restored before the scratch folder, until then the current one, is
  // removed.
  void TearDown() override {
    debug_set_library_up(false);
    sys_set_shutdown(nullptr, nullptr);
    settings_reset();
    fs::current_path(old_dir);
    fs::remove_all(dir);
  }
};

TEST_F(Reporter, ReportsAfterTheShutdownWithoutAFinalNewline) {
  sys_set_shutdown(cleanup_prints_done, emergency_prints);
  // The message brings its own line end and the reporter adds another, hence the blank line before
  // the id. The text stops right after "86", while a report without an origin does end in a
  // newline.
  EXPECT_EXIT_PRINTS(sys_error("Cannot open keyboard.\n", "$Id: MAIN.C $", "main.c", 86), 0,
                     "\nDone.\nSYSTEM ERROR: Cannot open keyboard.\n\n$Id: MAIN.C $\nmain.c:86");
  EXPECT_EXIT_PRINTS(sys_fatal("no origin"), 0, "\nDone.\nSYSTEM ERROR: no origin\n");
}

TEST_F(Reporter, AnErrorDuringTheShutdownGivesTheDoubleReport) {
  sys_set_shutdown(cleanup_fails, nullptr);
  EXPECT_EXIT_PRINTS(sys_error("first", "$Id: A.C $", "a.c", 1), 0,
                     "\nDone.\nError while exiting!\nOriginal error   : \"first\"\n"
                     "Error on exiting : \"second\"\n");
  sys_set_shutdown(cleanup_fails_fatally, nullptr);
  EXPECT_EXIT_PRINTS(sys_fatal("fatal first"), 0,
                     "Error while exiting!\nOriginal error   : \"fatal first\"\n"
                     "Error on exiting : \"fatal again\"\n");
}

// Reporters build messages in static buffers; the first one must survive the second report.
char shared_buffer[64];
void cleanup_reuses_buffer() {
  std::snprintf(shared_buffer, sizeof shared_buffer, "second message");
  sys_error(shared_buffer, "id", "b.c", 2);
}
// The shutdown overwrites the buffer before anything is printed, so the reporter has to copy the
// first text beforehand. Had it kept only the pointer, both lines would read "second message".
TEST_F(Reporter, TheFirstMessageSurvivesABufferReusedBySecond) {
  sys_set_shutdown(cleanup_reuses_buffer, nullptr);
  std::snprintf(shared_buffer, sizeof shared_buffer, "first message");
  EXPECT_EXIT_PRINTS(sys_error(shared_buffer, "id", "a.c", 1), 0,
                     "Error while exiting!\nOriginal error   : \"first message\"\n"
                     "Error on exiting : \"second message\"\n");
}

// Neither "Done." nor an origin appears: only the second hook runs, and it runs before the
// message.
TEST_F(Reporter, EmergencyRunsOnlyTheShortShutdown) {
  sys_set_shutdown(cleanup_prints_done, emergency_prints);
  EXPECT_EXIT_PRINTS(sys_emergency("Cannot hook timer"), 0, "[short shutdown]\nFATAL ERROR!\nCannot hook timer\n");
}

TEST_F(Reporter, DebugLogOnlyWhileTheLibraryIsUpAndLoggingIsOn) {
  // A dropped line returns 0 and does not even create the file.
  EXPECT_EQ(debug_printf("dropped %d\n", 1), 0);
  debug_flush();
  EXPECT_FALSE(fs::exists("debug.log"));

  debug_log_on = 0;
  debug_set_library_up(true);
  EXPECT_EQ(debug_printf("dropped %d\n", 2), 0);
  debug_flush();
  EXPECT_FALSE(fs::exists("debug.log"));

  debug_log_on = 1;
  EXPECT_EQ(debug_printf("line %d\n", 3), 7);
  // Unbuffered: the line is in the file before any flush or close.
  EXPECT_EQ(read("debug.log"), "Filelib File manager\n\nDebug Log\n\nline 3\n");
  // Clearing starts the file again with its heading alone.
  clear_debug();
  EXPECT_EQ(read("debug.log"), "Filelib File manager\n\nDebug Log\n\n");
  debug_set_library_up(false);
  EXPECT_EQ(debug_printf("after shutdown\n"), 0);
  EXPECT_EQ(read("debug.log"), "Filelib File manager\n\nDebug Log\n\n");
}

TEST_F(Reporter, AnUncreatableLogEndsInTheDoubleReport) {
  fs::create_directory("debug.log");  // a directory cannot be opened for writing
  // The shutdown logs a line of its own, which tries to create the log again.
  sys_set_shutdown([] { debug_printf("\n\nCleanup()\n"); }, nullptr);
  debug_set_library_up(true);
  // The first write fails to create the log, and the shutdown's own line fails the same way, so
  // both messages are equal. Each ends in a newline, which puts its closing quote on the next
  // line.
  EXPECT_EXIT_PRINTS(debug_printf("x"), 0,
                     "Error while exiting!\n"
                     "Original error   : \"clear_debug: Unable to open debug file\n\"\n"
                     "Error on exiting : \"clear_debug: Unable to open debug file\n\"\n");
}

}  // namespace
