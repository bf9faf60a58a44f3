// The timer daemon on the headless clock: calibration, tick rate, the BIOS chain, one EOI each.
#include <gtest/gtest.h>

#include "input/timer.h"
#include "kernel/frame.h"
#include "kernel/settings.h"
#include "platform/pc_clock.h"
#include "platform/pc_test.h"
#include "platform/pc_timer.h"

namespace {

int hook_calls = 0;
void count_hook() { hook_calls++; }

struct Timer : testing::Test {
  void SetUp() override {
    pc_test_reset();
    settings_reset();
    hook_calls = 0;
    timer_set_tick_hook(count_hook);
    ASSERT_EQ(timer_install(), 1);
  }
  void TearDown() override {
    timer_ticking = 0;
    timer_remove();
    timer_set_tick_hook(nullptr);
  }
};

constexpr uint64_t SECOND = 1000000;

// One 70.086 Hz frame is 17024.3 counts of the 1193182 Hz timer: the two reads measure 17024
// or 17025 depending on where in a count the retrace ends.
TEST_F(Timer, CalibratesToTheDisplayFrame) {
  const uint16_t period = timer_period;
  EXPECT_TRUE(period == 17024 || period == 17025) << period;
  EXPECT_EQ(timer_reload, period - 1000);
  EXPECT_EQ(timer_rate, 70);
  EXPECT_EQ(timer_ticks, 0u);
  // Calibrating again (as the boot does after the mode switch) measures the same frame.
  timer_ticks = 5;
  timer_calibrate();
  EXPECT_NEAR(timer_period, 17024.5, 0.5);
  EXPECT_EQ(timer_ticks, 0u);
}

TEST_F(Timer, TicksAboutSeventyFourAndAHalfTimesASecondWhileTicking) {
  pc_test_advance_us(SECOND);
  EXPECT_EQ(timer_ticks, 0u);  // not counting yet
  const int hooks_before = hook_calls;
  EXPECT_NEAR(hooks_before, 74.5, 1.0);  // the hook runs whether or not ticks are counted
  timer_ticking = 1;
  pc_test_advance_us(10 * SECOND);
  EXPECT_NEAR(static_cast<double>(timer_ticks), 744.6, 1.0);
  EXPECT_EQ(static_cast<int>(timer_ticks), hook_calls - hooks_before);
}

TEST_F(Timer, ChainsTheBiosTickAndAcknowledgesEachInterruptOnce) {
  const uint64_t irqs = pc_irq_count(), eois = pc_eoi_count(), bios = pc_bios_tick_count();
  pc_test_advance_us(10 * SECOND);
  const uint64_t handled = pc_irq_count() - irqs;
  EXPECT_NEAR(static_cast<double>(handled), 744.6, 1.0);
  EXPECT_EQ(pc_eoi_count() - eois, handled);
  // 65536 / 17025 fewer BIOS ticks than daemon ticks: about 19.3 a second.
  // (Tolerance covers a period of 17024 too.)
  EXPECT_NEAR(static_cast<double>(pc_bios_tick_count() - bios), 193.4, 1.0);
}

TEST_F(Timer, InstallOnceAndRemoveBackToTheBiosRate) {
  const uint16_t period = timer_period;
  EXPECT_EQ(timer_install(), 0);
  EXPECT_EQ(timer_period, period);
  EXPECT_EQ(timer_remove(), 1);
  EXPECT_EQ(timer_remove(), 0);
  const int hooks = hook_calls;
  const uint64_t bios = pc_bios_tick_count();
  pc_test_advance_us(10 * SECOND);
  EXPECT_EQ(hook_calls, hooks);
  EXPECT_NEAR(static_cast<double>(pc_bios_tick_count() - bios), 182.1, 1.0);
  EXPECT_EQ(timer_install(), 1);
}

// A draw that takes no time waits for whole ticks: at 70 / 30 = 2.33 ticks an update every
// frame waits 3 ticks for its one update and drops the rest, so the effect runs 74.46 / 3 =
// 24.8 updates a second.
int updates = 0;
void no_init() {}
int update_for_ten_seconds() {
  updates++;
  return pc_now_us() < 10 * SECOND;
}
void no_draw() {}

TEST_F(Timer, PacedEffectRunsAboutThirtyTwoUpdatesASecond) {
  const uint64_t start = pc_now_us();
  updates = 0;
  effect_rate = 30;
  run_effect(no_init, update_for_ten_seconds, no_draw);
  const double seconds = static_cast<double>(pc_now_us() - start) / SECOND;
  EXPECT_NEAR(updates / seconds, 24.8, 0.2);
  EXPECT_EQ(timer_ticking, 0);
}

}  // namespace
