// Act two's palette routines: the DAC as each step writes it, the pauses, the flash and tints.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "act_two/fade64.h"
#include "act_two/pace.h"
#include "act_two/state.h"
#include "platform/pc_clock.h"
#include "platform/pc_display.h"
#include "platform/pc_test.h"
#include "platform/pc_timer.h"
#include "video/driver.h"

namespace {

// One palette write as the DAC held it afterwards: all 768 bytes, the shown-frame count, the
// clock and whether the act's clock was running.
struct Write {
  std::vector<uint8_t> dac;
  // Shown-frame count and clock in microseconds, both taken in the hook, so differences between
  // neighbouring writes give a routine's pacing.
  uint64_t frame;
  uint64_t us;
  bool clockRunning;
};
// Filled by the hook in write order, so index n - 1 is step n. A test that runs several routines
// clears it between them, or the counts would add up.
std::vector<Write> writes;

void recordWrite() {
  // The buffer gets its full 768 bytes here because the DAC read below writes through a raw
  // pointer and cannot grow it.
  Write w{std::vector<uint8_t>(PALETTE_BYTES), pc_frame_count(), pc_now_us(),
          act2.clockRunning != 0};
  pc_dac_read(0, 256, w.dac.data());
  writes.push_back(std::move(w));
}

// The act's tick, as its timer hook counts it: only while the clock runs.
void countTick() {
  if (act2.clockRunning) act2.tickCount = act2.tickCount + 1;
  // The end of interrupt is sent even while the clock is stopped. Skipping it then would hold back
  // later timer interrupts, and counting could not resume.
  pc_eoi();
}

// Each test starts with an empty log, the hook installed and the act's clock running from tick 0.
// The routines under test call the hook as they write the palette, and the tests then read the log
// by step number. TearDown removes the hook so that later tests do not add to the log.
class Fade64 : public testing::Test {
 protected:
  void SetUp() override {
    pc_test_reset();
    writes.clear();
    fade64Hook = recordWrite;
    act2.clockRunning = 1;
    act2.tickCount = 0;
  }
  void TearDown() override {
    fade64Hook = nullptr;
    pc_test_reset();
  }
  // Sets every component to `rest`, then overwrites the leading ones from `first`: {20, 30, 40}
  // with 33 makes entry 0 (20, 30, 40) and the other 255 entries (33, 33, 33). The list must not
  // exceed 768 values.
  static void fill(uint8_t* p, std::initializer_list<uint8_t> first, uint8_t rest) {
    std::memset(p, rest, PALETTE_BYTES);
    int i = 0;
    for (uint8_t v : first) p[i++] = v;
  }
  static std::vector<uint8_t> dacNow() {
    std::vector<uint8_t> dac(PALETTE_BYTES);
    pc_dac_read(0, 256, dac.data());
    return dac;
  }
  // A copy, so a palette saved before a call can be compared with the same array after it.
  static std::vector<uint8_t> bytes(const uint8_t* p) { return {p, p + PALETTE_BYTES}; }
  // Component `i` of the DAC after write `n` (1-based).
  static int at(size_t n, int i) { return writes.at(n - 1).dac[i]; }
  // Each of the n writes lands in the next shown frame and at least `ms` after the previous.
  static void expectOneFramePerStep(size_t n, uint32_t ms) {
    // A wrong count leaves this helper before the loop indexes the log, but the calling test
    // carries on.
    ASSERT_EQ(writes.size(), n);
    for (size_t i = 1; i < n; i++) {
      EXPECT_EQ(writes[i].frame, writes[i - 1].frame + 1) << "step " << i + 1;
      EXPECT_GE(writes[i].us - writes[i - 1].us, ms * 1000u) << "step " << i + 1;
    }
  }
};

}  // namespace

TEST_F(Fade64, RetraceBitWaitReturnsAtOnceInsideARetrace) {
  // Multiplying before dividing rounds once per frame number, so the error does not build up from
  // frame to frame.
  const auto frameStart = [](uint64_t k) { return k * PC_FRAME_US_NUM / PC_FRAME_US_DEN; };
  // The clock moves by a difference, so it must still be short of this point; the subtraction is
  // unsigned and would wrap otherwise.
  pc_test_advance_us(frameStart(3) + 20 - pc_now_us());  // inside frame 3's retrace
  waitRetraceBit();
  EXPECT_LT(pc_now_us(), frameStart(3) + 1000) << "a retrace already on is not waited out";
  pc_delay_ms(5);  // out of it: the wait runs to the next retrace
  waitRetraceBit();
  EXPECT_GE(pc_now_us(), frameStart(4));
  EXPECT_LT(pc_now_us(), frameStart(4) + 1000);
}

TEST_F(Fade64, EveryRoutineWritesItsNumberOfSteps) {
  uint8_t p[PALETTE_BYTES], w[PALETTE_BYTES];
  // The cases share this palette and some change it: after fadeOut64 it is black for those that
  // follow. That does no harm here, as just the number of writes is checked.
  fill(p, {20, 30, 40}, 33);
  const struct {
    const char* name;
    std::function<void()> run;
    size_t writes;
  } cases[] = {
      {"fadeIn64", [&] { fadeIn64(p, 4); }, 64},
      {"fadeOut64", [&] { fadeOut64(p, 4); }, 64},
      {"fadeFromWhite64", [&] { fadeFromWhite64(p); }, 64},
      {"fadeToWhite64", [&] { fadeToWhite64(p); }, 64},
      {"flashWhite", [&] { flashWhite(p); }, 65},  // 64 raises, then the palette itself
      {"blueTint", [&] { blueTint(p); }, 32},
      {"redShift", [] { redShift(); }, 1},
      {"redTint", [&] { redTint(p); }, 1},
      {"tintRed", [&] { tintRed(w, p); }, 1},
      {"tintGreen", [&] { tintGreen(w, p); }, 1},
      {"tintMagenta", [&] { tintMagenta(w, p); }, 1},
      {"tintCyan", [&] { tintCyan(w, p); }, 1},
  };
  for (const auto& c : cases) {
    writes.clear();
    c.run();
    EXPECT_EQ(writes.size(), c.writes) << c.name;
  }
}

TEST_F(Fade64, FadeInReachesTheTargetAtStep63AndWritesItAgain) {
  uint8_t p[PALETTE_BYTES];
  // Three different targets show the rule that step n gives the smaller of n and the target: 1 is
  // reached at step 1, 32 at step 32 and 63 at step 63.
  fill(p, {63, 1, 32}, 0);
  const std::vector<uint8_t> before = bytes(p);
  fadeIn64(p, 10);
  expectOneFramePerStep(64, 10);
  EXPECT_EQ(at(1, 0), 1);
  EXPECT_EQ(at(1, 1), 1);
  EXPECT_EQ(at(1, 3), 0);
  EXPECT_EQ(at(32, 2), 32);
  EXPECT_EQ(at(62, 0), 62);
  EXPECT_EQ(writes[62].dac, before) << "step 63 reaches the target";
  EXPECT_EQ(writes[63].dac, before) << "step 64 writes it again";
  EXPECT_EQ(bytes(p), before) << "the caller's palette is not changed";
}

TEST_F(Fade64, FadeOutLeavesThePaletteBlackAndAFadeInWithItStaysBlack) {
  uint8_t p[PALETTE_BYTES];
  fill(p, {63, 62, 1}, 17);
  fadeOut64(p, 10);
  expectOneFramePerStep(64, 10);
  EXPECT_EQ(at(1, 0), 62);
  EXPECT_EQ(at(1, 2), 0);
  EXPECT_EQ(at(62, 0), 1);
  EXPECT_EQ(at(63, 0), 0);
  EXPECT_EQ(bytes(p), std::vector<uint8_t>(PALETTE_BYTES, 0)) << "faded in place";

  // The fade-in's 64 writes must be counted without the fade-out's.
  writes.clear();
  fadeIn64(p, 10);
  ASSERT_EQ(writes.size(), 64u);
  for (const Write& w : writes) ASSERT_EQ(w.dac, std::vector<uint8_t>(PALETTE_BYTES, 0));
}

TEST_F(Fade64, FadeFromWhiteKeepsA63ComponentAt63) {
  uint8_t p[PALETTE_BYTES];
  fill(p, {63, 0, 40}, 10);
  fadeFromWhite64(p);
  expectOneFramePerStep(64, 10);
  for (size_t n = 1; n <= 64; n++) ASSERT_EQ(at(n, 0), 63) << "step " << n;
  EXPECT_EQ(at(1, 1), 62);
  // Step n gives the larger of 63 - n and the target, so 40 is first reached at step 23, with 41
  // the step before.
  EXPECT_EQ(at(23, 2), 40);
  EXPECT_EQ(at(22, 2), 41);
  EXPECT_EQ(at(63, 1), 0);
  EXPECT_EQ(writes[63].dac, bytes(p));
}

TEST_F(Fade64, FadeToWhiteRaisesACopy) {
  uint8_t p[PALETTE_BYTES];
  fill(p, {0, 62, 63}, 30);
  const std::vector<uint8_t> before = bytes(p);
  fadeToWhite64(p);
  expectOneFramePerStep(64, 10);
  // Each step adds 1 up to 63: 62 is full after the first step, while 0 needs 63 steps, which
  // leaves step 64 with nothing to change.
  EXPECT_EQ(at(1, 0), 1);
  EXPECT_EQ(at(1, 1), 63);
  EXPECT_EQ(at(62, 0), 62);
  EXPECT_EQ(at(63, 0), 63);
  EXPECT_EQ(writes[63].dac, std::vector<uint8_t>(PALETTE_BYTES, 63));
  EXPECT_EQ(bytes(p), before);
}

TEST_F(Fade64, FlashWhiteStopsTheClockAndLeavesTheScreenColour128) {
  // A timer at 1 kHz counting the act's ticks.
  pc_irq_set(0, countTick);
  // The PC timer's 1,193,182 Hz divided by 1193 gives about 1000 interrupts a second, so the 20 ms
  // wait yields about 20 ticks, well above the 10 asked for.
  pc_pit_program(2, 1193);
  pc_delay_ms(20);
  ASSERT_GT(act2.tickCount.load(), 10u) << "the clock runs before the flash";

  uint8_t p[PALETTE_BYTES];
  fill(p, {0, 10, 63}, 5);
  // Filled with another colour first, so the 128 found afterwards must come from the flash.
  std::memset(screenPtr, 7, FRAME_BYTES);
  const uint32_t ticks = act2.tickCount;
  const uint64_t frame = pc_frame_count();
  const uint64_t start = pc_now_us();
  flashWhite(p);

  EXPECT_EQ(act2.tickCount.load(), ticks) << "no tick counted while the flash ran";
  EXPECT_GT(pc_now_us() - start, 40000u) << "the raises are paced over shown frames";
  // Several raises share one retrace, so the 64 raises span 64 divided by that number of frames;
  // the closing palette write adds no frame of its own.
  EXPECT_EQ(pc_frame_count(), frame + 64 / actTwoPace.flashStepsPerRetrace);
  ASSERT_EQ(writes.size(), 65u);
  // This covers the closing palette write too, so the clock may restart only after it.
  for (const Write& w : writes) EXPECT_FALSE(w.clockRunning);
  EXPECT_EQ(at(1, 0), 1);
  EXPECT_EQ(at(1, 2), 63);
  EXPECT_EQ(at(63, 0), 63);
  EXPECT_EQ(at(64, 1), 63);
  EXPECT_EQ(writes[64].dac, bytes(p)) << "the palette itself last";
  EXPECT_EQ(act2.clockRunning.load(), 1);
  for (int i = 0; i < FRAME_BYTES; i++) ASSERT_EQ(screenPtr[i], 128) << i;

  pc_delay_ms(20);
  EXPECT_GT(act2.tickCount.load(), ticks) << "the clock runs again";
}

TEST_F(Fade64, BlueTintLeavesDacEntry255Alone) {
  const uint8_t marker[3] = {1, 2, 3};
  // A recognisable colour in entry 255, which begins at byte 765, so that a write reaching it
  // would show.
  pc_dac_write(255, 1, marker);
  uint8_t p[PALETTE_BYTES];
  fill(p, {40, 20, 0, 63, 63, 40}, 9);
  const std::vector<uint8_t> before = bytes(p);
  blueTint(p);
  ASSERT_EQ(writes.size(), 32u);
  for (const Write& w : writes) {
    ASSERT_EQ(w.dac[765], 1);
    ASSERT_EQ(w.dac[766], 2);
    ASSERT_EQ(w.dac[767], 3);
    ASSERT_EQ(w.dac[762], 0);  // entry 254 is (0, 0, 23) at every step
    ASSERT_EQ(w.dac[764], 23);
  }
  // Each step takes 1 from red and green, down to 0, and adds 1 to blue, up to 63. After 32 steps
  // entry 0 goes from (40, 20, 0) to (8, 0, 32), and entry 1's blue of 40 stops at 63.
  EXPECT_EQ(at(1, 0), 39);
  EXPECT_EQ(at(1, 2), 1);
  EXPECT_EQ(at(32, 0), 8);
  EXPECT_EQ(at(32, 1), 0);
  EXPECT_EQ(at(32, 2), 32);
  EXPECT_EQ(at(32, 3), 31);
  EXPECT_EQ(at(32, 5), 63);
  EXPECT_EQ(bytes(p), before);
}

TEST_F(Fade64, RedShiftReddensEntries1To63OfThePicturePalette) {
  // The routine takes no argument and changes this shared palette in place, so the test sets all
  // of it first.
  fill(act2.picturePalette, {}, 30);
  act2.picturePalette[3] = 63;  // entry 1 red already full
  act2.picturePalette[5] = 0;   // entry 1 blue already 0
  redShift();
  const uint8_t* p = act2.picturePalette;
  EXPECT_EQ(p[0], 30) << "entry 0 untouched";
  EXPECT_EQ(p[3], 63);
  EXPECT_EQ(p[4], 29);
  EXPECT_EQ(p[5], 0);
  EXPECT_EQ(p[3 * 63], 31);
  EXPECT_EQ(p[3 * 63 + 1], 29);
  EXPECT_EQ(p[3 * 64], 30) << "entry 64 untouched";
  EXPECT_EQ(p[3 * 64 + 2], 30);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].dac, bytes(act2.picturePalette)) << "all 256 entries written";
}

TEST_F(Fade64, RedTintWritesDacEntries1To250AlignedAndNoOthers) {
  // The DAC starts at 7 throughout, so entries the routine leaves alone can be told from those it
  // writes.
  const std::vector<uint8_t> seven(PALETTE_BYTES, 7);
  pc_dac_write(0, 256, seven.data());
  uint8_t p[PALETTE_BYTES];
  for (int e = 0; e < 256; e++) {
    // Components vary with the entry number, so a palette written one entry off would not match.
    // Entry 1 starts as (1, 62, 1).
    p[3 * e] = static_cast<uint8_t>(e % 64);
    p[3 * e + 1] = static_cast<uint8_t>(63 - e % 64);
    p[3 * e + 2] = static_cast<uint8_t>(e % 3);
  }
  redTint(p);
  EXPECT_EQ(p[0], 0) << "entry 0 of the palette stays";
  EXPECT_EQ(p[3 * 255], 255 % 64 == 63 ? 63 : 255 % 64 + 1) << "entries up to 255 change";
  const std::vector<uint8_t> dac = dacNow();
  for (int i = 0; i < 3; i++) EXPECT_EQ(dac[i], 7) << "DAC 0";
  for (int i = 3 * 251; i < PALETTE_BYTES; i++) EXPECT_EQ(dac[i], 7) << "DAC entry " << i / 3;
  // The palette changes through entry 255 but the DAC takes entries 1 to 250, each from the same
  // number in the palette.
  for (int k = 1; k <= 250; k++) {
    for (int c = 0; c < 3; c++) ASSERT_EQ(dac[3 * k + c], p[3 * k + c]) << "DAC entry " << k;
  }
  EXPECT_EQ(dac[3 * 1], 2);  // entry 1: red 1 + 1
  EXPECT_EQ(dac[3 * 1 + 1], 61);
}

TEST_F(Fade64, BeatTintsTakeTheirGoalsFromTheTarget) {
  const struct {
    const char* name;
    void (*tint)(uint8_t*, const uint8_t*);
    uint8_t target[3];
    uint8_t expected[3];
  } cases[] = {
      {"tintRed", tintRed, {40, 30, 20}, {40, 0, 0}},
      {"tintGreen", tintGreen, {40, 30, 20}, {0, 30, 0}},
      {"tintMagenta", tintMagenta, {40, 30, 20}, {40, 0, 20}},
      {"tintCyan", tintCyan, {40, 30, 20}, {0, 30, 42}},
      {"tintCyan at red 60", tintCyan, {60, 1, 0}, {0, 1, 62}},
      {"tintCyan at red 61", tintCyan, {61, 1, 0}, {0, 1, 63}},
      {"tintCyan at red 62", tintCyan, {62, 1, 0}, {0, 1, 63}},
      {"tintCyan at red 63", tintCyan, {63, 63, 63}, {0, 63, 63}},
      {"tintRed of white", tintRed, {63, 63, 63}, {63, 0, 0}},
  };
  for (const auto& c : cases) {
    uint8_t target[PALETTE_BYTES], work[PALETTE_BYTES];
    for (int e = 0; e < 256; e++) std::memcpy(target + 3 * e, c.target, 3);
    // No expected component is 5, so an entry the tint failed to write would be caught.
    std::memset(work, 5, sizeof work);
    writes.clear();
    c.tint(work, target);
    for (int e = 0; e < 255; e++) {
      for (int k = 0; k < 3; k++) ASSERT_EQ(work[3 * e + k], c.expected[k]) << c.name << " entry " << e;
    }
    for (int k = 0; k < 3; k++) EXPECT_EQ(work[765 + k], 63) << c.name << ": entry 255 white";
    ASSERT_EQ(writes.size(), 1u) << c.name;
    EXPECT_EQ(writes[0].dac, bytes(work)) << c.name;
  }
}

TEST(LandPalette, EntriesFollowTheirRamps) {
  const struct {
    int entry;
    uint8_t rgb[3];
  } cases[] = {
      {0, {0, 0, 0}},      {7, {0, 0, 0}},        {8, {2, 4, 2}},       {15, {2, 4, 2}},
      {16, {6, 8, 6}},     {23, {6, 1, 6}},       {27, {9, 9, 5}},      {106, {34, 22, 0}},
      {184, {63, 58, 48}}, {191, {14, 9, 6}},     {242, {26, 26, 40}},  {255, {11, 3, 3}},
  };
  for (const auto& c : cases) {
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(landPaletteBuiltIn.rgb[3 * c.entry + k], c.rgb[k]) << "entry " << c.entry;
    }
  }
  // 63 is the largest value a 6-bit DAC component can hold.
  for (uint8_t v : landPaletteBuiltIn.rgb) ASSERT_LE(v, 63);
  // The comparison covers entries 0 to 254 and leaves out the last three bytes, entry 255. It
  // needs the act's copy unchanged, so a test that altered it earlier in the same process would
  // make this fail.
  EXPECT_EQ(std::memcmp(landPalette, landPaletteBuiltIn.rgb, PALETTE_BYTES - 3), 0)
      << "the act's copy starts as the built-in table";
}
