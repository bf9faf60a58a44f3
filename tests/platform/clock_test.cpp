// The headless clock: retrace timing, the interval timer, IRQ delivery and masking.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_display.h"
#include "platform/pc_keyboard.h"
#include "platform/pc_test.h"
#include "platform/pc_timer.h"

namespace {

// Drives the emulated PC clock by hand and checks what a program would see: retrace polls, timer
// counts, interrupt deliveries, keyboard bytes and display registers. Time is simulated, so exact
// microseconds can be compared. Tests install the two handlers below with pc_irq_set, move the
// clock, then read what the handlers left in these vectors. The vectors are globals because the
// handlers are plain functions with no other place to put results, so they must be cleared before
// each use.
std::vector<uint64_t> irq_times;
std::vector<uint8_t> key_bytes;
void count_timer() {
  irq_times.push_back(pc_now_us());
  pc_eoi();
}
// Takes one byte per interrupt, so two queued codes need two deliveries and also leave two entries
// in irq_times.
void record_key() {
  key_bytes.push_back(pc_kbd_data());
  irq_times.push_back(pc_now_us());
  pc_eoi();
}

class Clock : public testing::Test {
 protected:
  void SetUp() override {
    pc_test_reset();
    irq_times.clear();
    key_bytes.clear();
  }
};

TEST_F(Clock, RetraceStartsFollowTheDotClock) {
  // A frame lasts about 14268.123 µs, and 1007 frames come to a whole 14368000. Adding up a
  // rounded 14268 would be 124 µs short by then, so the later cases catch drift.
  struct { uint64_t k, start; } cases[] = {{0, 0}, {1, 14268}, {2, 28536}, {1007, 14368000},
                                            {70086, 999995678}};
  for (auto c : cases) {
    EXPECT_EQ(pc_frame_start(c.k), c.start) << c.k;
    EXPECT_EQ(pc_frame_at(c.start), c.k);
    // Frame 0 has no microsecond before it, and 0 - 1 would wrap around in unsigned arithmetic.
    if (c.start) {
      EXPECT_EQ(pc_frame_at(c.start - 1), c.k - 1);
    }
  }
  pc_test_advance_us(1000000);
  EXPECT_EQ(pc_frame_count(), 70u);  // frames 1..70 start within the first second
}

TEST_F(Clock, RetraceBitAndPollsMoveTheClock) {
  EXPECT_TRUE(pc_in_retrace());  // t = 0 is the start of frame 0's retrace
  EXPECT_EQ(pc_now_us(), 64u);   // ... and the read moved on to its end
  EXPECT_FALSE(pc_in_retrace());
  // Ends only because polling itself moves the simulated clock; nothing else advances it here.
  while (!pc_in_retrace()) {
  }
  EXPECT_EQ(pc_now_us(), 14268u + 64u);
  EXPECT_EQ(pc_frame_count(), 1u);
}

TEST_F(Clock, CalibrationMeasuresCountsPerFrame) {
  PcInterruptsOff off;
  pc_pit_program(2, 0);
  uint16_t reads[2];
  // Waiting for a retrace and then for its end puts both readings at the same point of successive
  // frames.
  for (uint16_t& r : reads) {
    while (!pc_in_retrace()) {
    }
    while (pc_in_retrace()) {
    }
    r = pc_pit_read();
  }
  // The counter runs down, so the earlier reading comes first. The 16-bit cast keeps the
  // difference right if the counter wrapped between the readings.
  const int per_frame = uint16_t(reads[0] - reads[1]);
  EXPECT_NEAR(per_frame, 17025, 1);
}

TEST_F(Clock, TimerRateFollowsTheCount) {
  // The rate is 1193182 Hz divided by the count, so 16025 gives 74.457. A count of 0 stands for
  // 65536, which gives the slowest rate, 18.2065.
  struct { uint16_t count; double per_second; } cases[] = {{16025, 74.457}, {0, 18.2065}, {17025, 70.085}};
  for (auto c : cases) {
    // Each case needs its own zero: left running, the acknowledgement count would include the
    // previous case's ticks and no longer equal irq_times.size().
    pc_test_reset();
    irq_times.clear();
    pc_irq_set(0, count_timer);
    pc_pit_program(2, c.count);
    pc_test_advance_us(10000000);
    EXPECT_NEAR(double(irq_times.size()), c.per_second * 10, 1.0) << c.count;
    EXPECT_EQ(pc_eoi_count(), irq_times.size());
  }
}

TEST_F(Clock, BiosTickRunsUntilHookedAndPitReadsCountDown) {
  pc_test_advance_us(1000000);
  EXPECT_EQ(pc_bios_tick_count(), 18u);
  // With no handler installed, the built-in tick acknowledges its own interrupts, one for each
  // count.
  EXPECT_EQ(pc_eoi_count(), 18u);
  pc_pit_program(2, 1000);
  const uint16_t a = pc_pit_read();
  pc_test_advance_us(100);  // 119.3 counts
  const uint16_t b = pc_pit_read();
  EXPECT_EQ(a, 1000);
  // 119.3 counts have passed, and only whole ones show: b is 881.
  EXPECT_EQ(a - b, 119);
}

TEST_F(Clock, MaskedInterruptsWaitForEnable) {
  pc_irq_set(0, count_timer);
  pc_irq_set(1, record_key);
  pc_pit_program(2, 16025);
  // Disabling nests, so two calls here need two enables before a waiting interrupt is delivered.
  pc_disable_interrupts();
  pc_disable_interrupts();
  pc_test_advance_us(100000);  // seven timer periods pass
  pc_test_key(0x1E);
  pc_test_key(0x9E);
  pc_enable_interrupts();
  EXPECT_TRUE(irq_times.empty());  // still nested once
  pc_enable_interrupts();
  // The controller kept one timer request; the keyboard kept both bytes, in order.
  EXPECT_EQ(irq_times.size(), 3u);
  EXPECT_EQ(key_bytes, (std::vector<uint8_t>{0x1E, 0x9E}));
}

TEST_F(Clock, DelayAndIdleDeliverInTimeOrder) {
  pc_irq_set(0, count_timer);
  pc_pit_program(2, 16025);
  pc_delay_ms(100);
  EXPECT_EQ(pc_now_us(), 100000u);
  ASSERT_EQ(irq_times.size(), 7u);
  // The period is about 13430.47 µs but times are whole microseconds, so neighbouring gaps can
  // differ by one.
  for (size_t i = 1; i < irq_times.size(); i++) EXPECT_NEAR(double(irq_times[i] - irq_times[i - 1]), 13430.5, 1);
  const size_t before = irq_times.size();
  while (irq_times.size() == before) pc_idle();
  // Idling must stop at the moment of the tick, the eighth at about 107444 µs, and not run past
  // it.
  EXPECT_EQ(pc_now_us(), irq_times.back());
}

TEST_F(Clock, BiosKeyboardBuffersPresses) {
  // The codes are a, shifted A, Up with its E0 prefix, and Enter. Releases, shift and the prefix
  // add no key of their own, so eleven interrupts yield four keys.
  for (uint8_t code : {0x1E, 0x9E, 0x2A, 0x1E, 0x9E, 0xAA, 0xE0, 0x48, 0xE0, 0xC8, 0x1C}) pc_test_key(code);
  std::vector<uint16_t> keys;
  while (pc_bios_key_waiting()) keys.push_back(pc_bios_key_read());
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x1E61, 0x1E41, 0x4800, 0x1C0D}));
  // An empty buffer gives 0 here instead of waiting for a press.
  EXPECT_EQ(pc_bios_key_read(), 0);
  EXPECT_EQ(pc_eoi_count(), 11u);
}

TEST_F(Clock, ScriptedKeysArriveAtTheirTimes) {
  pc_irq_set(1, record_key);
  ASSERT_TRUE(pc_test_set_keys("100:Esc,50:0x39"));
  pc_test_advance_us(200000);
  // The script lists Esc first, but delivery goes by time. Each release is the press code with bit
  // 7 set, 14268 µs later.
  EXPECT_EQ(key_bytes, (std::vector<uint8_t>{0x39, 0xB9, 0x01, 0x81}));
  EXPECT_EQ(irq_times, (std::vector<uint64_t>{50000, 64268, 100000, 114268}));
}

TEST_F(Clock, ModeAndDacRegisters) {
  EXPECT_EQ(pc_get_mode(), 0x03);
  pc_set_mode(0x13);
  EXPECT_EQ(pc_get_mode(), 0x13);
  const uint8_t rgb[6] = {63, 64, 200, 1, 2, 3};
  pc_dac_write(255, 2, rgb);  // the index wraps to entry 0, components keep six bits
  uint8_t back[6];
  pc_dac_read(255, 2, back);
  // Only the low six bits remain: 64 becomes 0 and 200 becomes 8.
  EXPECT_EQ(std::vector<uint8_t>(back, back + 6), (std::vector<uint8_t>{63, 0, 8, 1, 2, 3}));
  pc_write_misc_output(0xE3);
  EXPECT_EQ(pc_read_misc_output(), 0xE3);
}

TEST_F(Clock, ModeSetLoadsTheAdaptersStandardColours) {
  uint8_t scribble[PC_DAC_BYTES];
  // Values run from 1 to 61, never 0, so an entry the mode set failed to load cannot pass for
  // black, and all fit in six bits.
  for (int i = 0; i < PC_DAC_BYTES; i++) scribble[i] = uint8_t(i % 61 + 1);
  pc_dac_write(0, 256, scribble);
  pc_set_mode(0x13);
  uint8_t dac[PC_DAC_BYTES];
  pc_dac_read(0, 256, dac);
  // Samples 16 base colours, 16 greys, then nine runs of 24 hues starting at 32, 56, 80 and so on
  // up to 224. Entry 6 is brown, with its green halved to 21.
  struct { int index, r, g, b; } cases[] = {
      {0, 0, 0, 0},      {1, 0, 0, 42},     {2, 0, 42, 0},     {6, 42, 21, 0},    {7, 42, 42, 42},
      {8, 21, 21, 21},   {9, 21, 21, 63},   {14, 63, 63, 21},  {15, 63, 63, 63},  {16, 0, 0, 0},
      {17, 5, 5, 5},     {23, 24, 24, 24},  {31, 63, 63, 63},  {32, 0, 0, 63},    {36, 63, 0, 63},
      {40, 63, 0, 0},    {44, 63, 63, 0},   {48, 0, 63, 0},    {52, 0, 63, 63},   {55, 0, 16, 63},
      {56, 31, 31, 63},  {80, 45, 45, 63},  {104, 0, 0, 28},   {128, 14, 14, 28}, {152, 20, 20, 28},
      {176, 0, 0, 16},   {200, 8, 8, 16},   {224, 11, 11, 16}, {247, 11, 12, 16},
  };
  for (auto c : cases) {
    EXPECT_EQ(dac[c.index * 3], c.r) << c.index;
    EXPECT_EQ(dac[c.index * 3 + 1], c.g) << c.index;
    EXPECT_EQ(dac[c.index * 3 + 2], c.b) << c.index;
  }
  for (int i = 248 * 3; i < PC_DAC_BYTES; i++) EXPECT_EQ(dac[i], 0) << i / 3;
  for (int i = 16; i < 31; i++) EXPECT_LT(dac[i * 3], dac[(i + 1) * 3]) << "the greys rise";
  // Every mode-13h set loads the table again, in mode 13h already too.
  pc_dac_write(15, 1, scribble);
  pc_set_mode(0x13);
  pc_dac_read(15, 1, dac);
  EXPECT_EQ(std::vector<uint8_t>(dac, dac + 3), (std::vector<uint8_t>{63, 63, 63}));
}

// The loop has no exit of its own, so the process can end only from inside the delay. EXPECT_EXIT
// runs it in a child, which keeps the setting and the backend out of the other tests.
TEST(ClockDeath, HeadlessRunStopsAfterMaxSeconds) {
  EXPECT_EXIT(
      {
        setenv("KIV_MAX_SECONDS", "2", 1);
        pc_use_backend(&pc_headless_backend);
        for (;;) pc_delay_ms(100);
      },
      testing::ExitedWithCode(2), "KIV_MAX_SECONDS");
}

}  // namespace
