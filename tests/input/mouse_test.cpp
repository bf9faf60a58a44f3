// The mouse module without a driver (as in both acts): its set-up failures and its no-ops.
#include <gtest/gtest.h>

#include <cstring>

#include "input/mouse.h"
#include "platform/pc_test.h"
#include "tests/kernel/exit_capture.h"
#include "video/driver.h"

namespace {

// Checks the mouse module with no driver present: the set-up and range calls must end the program
// with a known message, while the frame steps and shutdown must leave the draw target untouched.
// The fixture clears the global pointer after each test, because the failure cases leave it set.
struct Mouse : testing::Test {
  void SetUp() override { pc_test_reset(); }
  void TearDown() override { _current_pointer = nullptr; }
};

TEST_F(Mouse, SetUpFailuresAreFatal) {
  struct Case {
    bool pointer;
    void (*run)();
    const char* head;
    const char* origin;
  };
  const Case cases[] = {
      {false, setup_mouse, "SYSTEM ERROR: setup_mouse: _current_pointer is null, cannot draw mouse pointer.\n$Id: MAIN.C",
       "\nmouse.c:81"},
      {true, setup_mouse, "SYSTEM ERROR: Error: Mouse driver not present.\n\n$Id: MAIN.C", "\nmouse.c:86"},
      {true, [] { mouse_set_range(0, 0, 628, 194); }, "SYSTEM ERROR: Mouse system not initialized\n$Id: MAIN.C",
       "\nmouse.c:131"},
  };
  static uint8_t image[4] = {1, 2, 3, 255};
  static MousePointer pointer{image, 2, 2};
  for (const Case& c : cases) {
    // setup_mouse tests the pointer before the driver, so its second case needs one to get that
    // far.
    _current_pointer = c.pointer ? &pointer : nullptr;
    EXPECT_EXIT_CAPTURED(c.run(), 0);
    const std::string out = exit_capture_read();
    // Only the start and end are compared, which leaves the rest of the id line free.
    EXPECT_EQ(out.rfind(c.head, 0), 0u) << out;
    EXPECT_TRUE(out.ends_with(c.origin)) << out;
  }
}

TEST_F(Mouse, WithoutSetUpTheFrameStepsDoNothing) {
  uint8_t frame[FRAME_BYTES];
  std::memset(frame, 7, sizeof frame);
  uint8_t* old_target = drawTarget;
  drawTarget = frame;
  mouse_frame_mode();
  mouse_direct_mode();
  mouse_shutdown();
  // The frame is a local array, so the global must not keep pointing at it.
  drawTarget = old_target;
  EXPECT_EQ(mouse_initialised(), 0);
  for (uint8_t b : frame) ASSERT_EQ(b, 7);
}

}  // namespace
