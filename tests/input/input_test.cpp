// Input devices: lookup by exact name, use counts, the keyboard poll, and fatal misuse.
#include <gtest/gtest.h>

#include "tests/scratch.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "input/input.h"
#include "input/key.h"
#include "kernel/settings.h"
#include "kernel/syserror.h"
#include "platform/pc_test.h"
#include "tests/kernel/exit_capture.h"

namespace {

namespace fs = std::filesystem;

// The devices log into the debug log; each test reads what its calls wrote.
struct Devices : testing::Test {
  // The debug log is read by a relative name, so each test runs in its own directory and old_dir
  // holds the one to return to.
  fs::path old_dir, dir;
  void SetUp() override {
    pc_test_reset();
    settings_reset();
    old_dir = fs::current_path();
    dir = kiv_scratch_path("kiv_input_");
    // Leftovers go first, so a log from an earlier run can't add lines to what log() compares.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    debug_set_library_up(true);
  }
  void TearDown() override {
    debug_set_library_up(false);
    key_remove();
    // The device table outlives a test and ends with a null pointer. A test that stops between
    // open and close would otherwise leave its count for the next one, whose first open would no
    // longer log "(0)".
    for (InputDevice* const* d = input_devices; *d; d++) (*d)->users = 0;
    fs::current_path(old_dir);
    fs::remove_all(dir);
  }
  // Returns the log without its header, or the whole text if it starts differently. With no log
  // file the result is empty.
  std::string log() {
    std::ifstream in("debug.log");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::string header = "Filelib File manager\n\nDebug Log\n\n";
    return all.rfind(header, 0) == 0 ? all.substr(header.size()) : all;
  }
};

TEST_F(Devices, NamesMatchExactlyAndTheMouseIsNeverAvailable) {
  EXPECT_EQ(inputOpen("keyboard"), nullptr);
  EXPECT_EQ(inputOpen("MOUSE"), nullptr);
  EXPECT_EQ(log(),
            "inputOpen: device \"keyboard\" not found\n"
            "inputOpen: device \"MOUSE\" is not available\n");
}

TEST_F(Devices, TheFirstOpenStartsAndTheLastCloseStops) {
  InputDevice* a = inputOpen("KEYBOARD");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, 2);
  EXPECT_EQ(inputOpen("KEYBOARD"), a);
  EXPECT_EQ(key_install(), 0);  // installed by the first open only
  inputClose(a);
  EXPECT_EQ(key_install(), 0);  // still installed
  inputClose(a);
  EXPECT_EQ(key_remove(), 0);   // the last close removed it
  // On an open the number is the use count before the call, on a close the count left after it: 0,
  // 1, then 1, 0.
  EXPECT_EQ(log(),
            "inputOpen: device \"KEYBOARD\" initialized\n"
            "inputOpen: device \"KEYBOARD\" opened (0)\n"
            "inputOpen: device \"KEYBOARD\" opened (1)\n"
            "inputClose: device \"KEYBOARD\" closed (1)\n"
            "inputClose: device \"KEYBOARD\" deinitialized\n"
            "inputClose: device \"KEYBOARD\" closed (0)\n");
}

TEST_F(Devices, ThePollCopiesTheFetchedKey) {
  InputDevice* k = inputOpen("KEYBOARD");
  ASSERT_NE(k, nullptr);
  // Bit 0x80 marks a release, so left shift stays down through both polls. The second poll's zeros
  // therefore mean that no key was waiting, not that shift was up.
  pc_test_key(SC_LSHIFT);
  pc_test_key(SC_A);
  pc_test_key(SC_A | 0x80);
  EXPECT_EQ(k->poll(k), SC_A);
  EXPECT_EQ(k->key, SC_A);
  EXPECT_EQ(k->ascii, 'A');
  EXPECT_EQ(k->shift, KEY_LSHIFT);
  EXPECT_EQ(k->poll(k), 0);
  EXPECT_EQ(k->ascii, 0);
  EXPECT_EQ(k->shift, 0);
  pc_test_key(SC_LSHIFT | 0x80);
  inputClose(k);
}

TEST_F(Devices, MisusedClosesAreFatal) {
  // The copy has the same name and contents as a listed device and differs only in address, so a
  // match by name would wrongly accept it.
  InputDevice stranger = *input_devices[0];
  struct Case {
    InputDevice* device;
    const char* report;
    const char* origin;
  };
  const Case cases[] = {
      {nullptr, "SYSTEM ERROR: inputClose: null device\n\n$Id: INPUT.C", "\ninput.c:168"},
      {&stranger, "SYSTEM ERROR: inputClose: illegal device structure\n$Id: INPUT.C", "\ninput.c:187"},
      {input_devices[0], "SYSTEM ERROR: inputClose: device \"KEYBOARD\" is not open\n$Id: INPUT.C", "\ninput.c:196"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT_CAPTURED(inputClose(c.device), 0);
    const std::string out = exit_capture_read();
    // Start and end are checked separately, which leaves the rest of the $Id line free to vary.
    EXPECT_EQ(out.rfind(c.report, 0), 0u) << out;
    EXPECT_TRUE(out.ends_with(c.origin)) << out;
  }
}

}  // namespace
