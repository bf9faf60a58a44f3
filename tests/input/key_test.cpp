// The keyboard handler: UK tables, modifier bits, the fetch's one-report rule, F12, quick exits.
#include <gtest/gtest.h>

#include "input/key.h"
#include "kernel/syserror.h"
#include "platform/pc_keyboard.h"
#include "platform/pc_test.h"
#include "platform/pc_timer.h"
#include "tests/kernel/exit_capture.h"

namespace {

void press(uint8_t code) { pc_test_key(code); }
void release(uint8_t code) { pc_test_key(static_cast<uint8_t>(code | 0x80)); }
void tap(uint8_t code) {
  press(code);
  release(code);
}

struct Key : testing::Test {
  void SetUp() override {
    pc_test_reset();
    ASSERT_EQ(key_install(), 1);
    key_fetch();  // start from a clean fetched state
  }
  void TearDown() override {
    for (int code = 0; code < 128; code++) release(static_cast<uint8_t>(code));
    key_fetch();
    key_fetch();
    key_remove();
    sys_set_shutdown(nullptr, nullptr);
  }
};

TEST(KeyTables, UkLayoutAndControlCodes) {
  struct Case {
    uint8_t code, plain, shifted;
  };
  const Case cases[] = {
      {0x01, 0x1B, 0x1B}, {0x02, '1', '!'},   {0x03, '2', '"'},   {0x04, '3', 0x9C}, {0x07, '6', '^'},
      {0x0C, '-', '_'},   {0x0D, '=', '+'},   {0x0E, 0x0E, 0x0E}, {0x0F, 0x0F, 0x0F}, {0x10, 'q', 'Q'},
      {0x1A, '[', '{'},   {0x1B, ']', '}'},   {0x1C, 0x0D, 0x0D}, {0x1E, 'a', 'A'},  {0x27, ';', ':'},
      {0x28, '\'', '@'},  {0x29, '`', 0xAA},  {0x2B, '#', '~'},   {0x2C, 'z', 'Z'},  {0x35, '/', '?'},
      {0x39, ' ', ' '},   {0x3B, 0x01, 0x01}, {0x44, 0x0A, 0x0A}, {0x57, 0x0B, 0x0B}, {0x58, 0x0C, 0x0C},
      {0x45, 0x0B, 0x0C}, {0x46, 0x0C, 0x0C}, {0x52, 0x10, 0x10}, {0x53, 0x11, 0x11}, {0x4F, 0x12, 0x12},
      {0x50, 0x13, 0x13}, {0x51, 0x14, 0x14}, {0x4B, 0x15, 0x15}, {0x4C, 0x16, 0x16}, {0x4D, 0x17, 0x17},
      {0x47, 0x18, 0x18}, {0x48, 0x19, 0x19}, {0x49, 0x1A, 0x1A}, {0x4A, '-', '-'},  {0x4E, '+', 0x00},
      {0x56, '\\', 0x00},
      // Keys without a character: Ctrl, Shifts, Alt, CapsLock, keypad *, codes without a key.
      {0x1D, 0, 0},       {0x2A, 0, 0},       {0x36, 0, 0},       {0x38, 0, 0},      {0x3A, 0, 0},
      {0x37, 0, 0},       {0x00, 0, 0},       {0x54, 0, 0},       {0x59, 0, 0},      {0x7F, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_unshifted[c.code], c.plain) << std::hex << int(c.code);
    EXPECT_EQ(key_shifted[c.code], c.shifted) << std::hex << int(c.code);
  }
}

TEST_F(Key, OnePressIsReportedByOneFetch) {
  tap(SC_A);
  EXPECT_EQ(key_fetch(), SC_A);
  EXPECT_EQ(key_fetched_ascii, 'a');
  EXPECT_EQ(key_fetch(), 0);
  EXPECT_EQ(key_fetched_ascii, 0);
  // A press still held at the fetch is reported once too, then the handler's repeat starts.
  press(SC_ESC);
  EXPECT_EQ(key_fetch(), SC_ESC);
  EXPECT_EQ(key_fetched_ascii, 0x1B);
  EXPECT_EQ(key_fetch(), 0);
  release(SC_ESC);
  tap(SC_ENTER);
  EXPECT_EQ(key_fetch(), SC_ENTER);
  EXPECT_EQ(key_fetched_ascii, 0x0D);
}

TEST_F(Key, ATypematicRepeatIsReportedByEveryFetchUntilRelease) {
  press(SC_A);
  EXPECT_EQ(key_fetch(), SC_A);
  press(SC_A);  // the keyboard's repeat sends the press again
  for (int i = 0; i < 3; i++) EXPECT_EQ(key_fetch(), SC_A) << i;
  release(SC_A);
  EXPECT_EQ(key_fetch(), 0);
}

TEST_F(Key, ShiftPicksTheShiftedTableAndSetsItsBit) {
  struct Case {
    uint8_t modifier, bit;
  };
  for (const Case& c : {Case{SC_LSHIFT, KEY_LSHIFT}, Case{SC_RSHIFT, KEY_RSHIFT}}) {
    press(c.modifier);
    tap(SC_2);
    EXPECT_EQ(key_fetch(), SC_2);
    EXPECT_EQ(key_fetched_ascii, '"');
    EXPECT_EQ(key_fetched_shift, c.bit);
    release(c.modifier);
    EXPECT_EQ(key_fetch(), 0);  // the next frame's fetch
  }
  press(SC_CAPSLOCK);  // a held state, not a lock: no effect on the character
  tap(SC_A);
  EXPECT_EQ(key_fetch(), SC_A);
  EXPECT_EQ(key_fetched_ascii, 'a');
  EXPECT_EQ(key_fetched_shift, KEY_CAPSLOCK);
  release(SC_CAPSLOCK);
}

TEST_F(Key, ModifierBitsFollowTheHeldKeys) {
  const std::pair<uint8_t, uint8_t> modifiers[] = {
      {SC_LSHIFT, KEY_LSHIFT}, {SC_RSHIFT, KEY_RSHIFT}, {SC_CTRL, KEY_CTRL}, {SC_ALT, KEY_ALT},
      {SC_SCROLLLOCK, KEY_SCROLLLOCK}, {SC_NUMLOCK, KEY_NUMLOCK}, {SC_CAPSLOCK, KEY_CAPSLOCK}, {SC_INS, KEY_INS},
  };
  uint8_t expected = 0;
  for (auto [code, bit] : modifiers) {
    press(code);
    expected |= bit;
    EXPECT_EQ(key_shift, expected) << std::hex << int(code);
  }
  for (auto [code, bit] : modifiers) {
    release(code);
    expected &= static_cast<uint8_t>(~bit);
    EXPECT_EQ(key_shift, expected) << std::hex << int(code);
  }
}

TEST_F(Key, F12AndThePrefixByteAreNeverSeen) {
  tap(SC_F12);
  EXPECT_EQ(key_fetch(), 0);
  // While F12 is held every press is consumed at once.
  press(SC_F12);
  tap(SC_A);
  release(SC_F12);
  EXPECT_EQ(key_fetch(), 0);
  // E0 reads as the release of 60h: a grey cursor key is its keypad key.
  pc_test_key(0xE0);
  press(SC_UP);
  EXPECT_EQ(key_fetch(), SC_UP);
  EXPECT_EQ(key_fetched_ascii, 0x19);
}

TEST_F(Key, EachInterruptIsAcknowledgedOnceAndTheBiosBufferKeptEmpty) {
  const uint64_t irqs = pc_irq_count(), eois = pc_eoi_count();
  for (int i = 0; i < 5; i++) tap(SC_A);
  EXPECT_EQ(pc_irq_count() - irqs, 10u);
  EXPECT_EQ(pc_eoi_count() - eois, 10u);
  key_fetch();
  EXPECT_FALSE(pc_bios_key_waiting());
}

TEST_F(Key, InstallAndRemoveAreAnsweredOnce) {
  EXPECT_EQ(key_install(), 0);
  EXPECT_EQ(key_remove(), 1);
  EXPECT_EQ(key_remove(), 0);
  // Keys now reach the BIOS, not the handler.
  tap(SC_A);
  EXPECT_TRUE(pc_bios_key_waiting());
  EXPECT_EQ(key_last_scan, 0);
  EXPECT_EQ(key_install(), 1);
}

void short_shutdown() { std::printf("[short shutdown]\n"); }

TEST_F(Key, QuickExitKeysEndTheProgramFromTheHandler) {
  sys_set_shutdown(nullptr, short_shutdown);
  EXPECT_EXIT_PRINTS(press(SC_F11), 0, std::string("[short shutdown]\nFATAL ERROR!\n") + KEY_F11_MESSAGE + "\n");
  EXPECT_EXIT_PRINTS(
      {
        press(SC_CTRL);
        press(SC_ALT);
        press(SC_DEL);
      },
      0, std::string("[short shutdown]\nFATAL ERROR!\n") + KEY_CAD_MESSAGE + "\n");
  // Del alone, or with only one of Ctrl and Alt, is an ordinary key.
  press(SC_CTRL);
  tap(SC_DEL);
  release(SC_CTRL);
  EXPECT_EQ(key_fetch(), SC_DEL);
  EXPECT_EQ(key_fetch(), 0);
  press(SC_ALT);
  tap(SC_DEL);
  release(SC_ALT);
  EXPECT_EQ(key_fetch(), SC_DEL);
}

// The older fetch reports whatever key is held, without consuming it.
TEST_F(Key, TheHeldKeyFetchReportsWhileHeld) {
  press(SC_A);
  for (int i = 0; i < 3; i++) EXPECT_EQ(key_fetch_held(), SC_A);
  EXPECT_EQ(key_fetched_ascii, 'a');
  release(SC_A);
  EXPECT_EQ(key_fetch_held(), 0);
}

// A tap that nothing fetched stays pending for act one's fetch, which reports it once; the held
// fetch sees only a key still down, so a stray Esc does not end every later scene.
TEST_F(Key, AnUnfetchedTapIsNotSeenByTheHeldFetch) {
  tap(SC_ESC);
  EXPECT_EQ(key_fetch(), SC_ESC);
  EXPECT_EQ(key_fetch(), 0);
  tap(SC_ESC);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(key_fetch_held(), 0) << i;
    EXPECT_EQ(key_fetched_scan, 0);
    EXPECT_EQ(key_fetched_ascii, 0);
  }
  press(SC_ESC);
  EXPECT_EQ(key_fetch_held(), SC_ESC);
  EXPECT_EQ(key_fetched_ascii, 0x1B);
  release(SC_ESC);
  EXPECT_EQ(key_fetch_held(), 0);
}

}  // namespace
