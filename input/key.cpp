// The keyboard interrupt handler on IRQ 1, the UK character tables and the key fetch.
#include "input/key.h"

#include "kernel/syserror.h"
#include "platform/pc_clock.h"
#include "platform/pc_dos.h"
#include "platform/pc_keyboard.h"
#include "platform/pc_timer.h"

[[maybe_unused]] static const char rcsid[] = "$Id: KEY.C 2.3 1996/04/28 23:17:50 zorvath Exp $";

namespace {

// Scan code -> character, unshifted and shifted. Function and keypad keys give the small
// control codes the editor reads; modifiers and unused codes give 0.
constexpr uint8_t NOT_SIGN = 0xAA;
constexpr uint8_t POUND = 0x9C;

struct Tables {
  std::array<uint8_t, 128> plain;
  std::array<uint8_t, 128> shifted;
};

constexpr Tables build_tables() {
  Tables t{};
  auto both = [&t](int code, uint8_t plain, uint8_t shifted) {
    t.plain[code] = plain;
    t.shifted[code] = shifted;
  };
  const char* row1 = "1234567890-=";
  const char* row1s = "!\"\x9C$%^&*()_+";
  for (int i = 0; i < 12; i++) both(0x02 + i, row1[i], static_cast<uint8_t>(row1s[i]));
  const char* row2 = "qwertyuiop[]";
  const char* row2s = "QWERTYUIOP{}";
  for (int i = 0; i < 12; i++) both(0x10 + i, row2[i], row2s[i]);
  const char* row3 = "asdfghjkl;'";
  const char* row3s = "ASDFGHJKL:@";
  for (int i = 0; i < 11; i++) both(0x1E + i, row3[i], row3s[i]);
  const char* row4 = "zxcvbnm,./";
  const char* row4s = "ZXCVBNM<>?";
  for (int i = 0; i < 10; i++) both(0x2C + i, row4[i], row4s[i]);
  both(0x29, '`', NOT_SIGN);
  both(0x2B, '#', '~');
  both(0x01, 0x1B, 0x1B);
  both(0x0E, 0x0E, 0x0E);
  both(0x0F, 0x0F, 0x0F);
  both(0x1C, 0x0D, 0x0D);
  for (int i = 0; i < 10; i++) both(0x3B + i, static_cast<uint8_t>(1 + i), static_cast<uint8_t>(1 + i));
  both(0x57, 0x0B, 0x0B);
  both(0x58, 0x0C, 0x0C);
  both(0x45, 0x0B, 0x0C);
  both(0x46, 0x0C, 0x0C);
  both(0x52, 0x10, 0x10);
  both(0x53, 0x11, 0x11);
  both(0x4F, 0x12, 0x12);
  both(0x50, 0x13, 0x13);
  both(0x51, 0x14, 0x14);
  both(0x4B, 0x15, 0x15);
  both(0x4C, 0x16, 0x16);
  both(0x4D, 0x17, 0x17);
  both(0x47, 0x18, 0x18);
  both(0x48, 0x19, 0x19);
  both(0x49, 0x1A, 0x1A);
  both(0x4A, '-', '-');
  both(0x4E, '+', 0x00);
  both(0x56, '\\', 0x00);
  both(0x39, ' ', ' ');
  return t;
}

constexpr Tables tables = build_tables();
static_assert(tables.shifted[0x04] == POUND);

const KeyProfile* profile = &key_profile_act_one;
PcIrqHandler previous = nullptr;
uint8_t installed = 0;

void empty_bios_buffer() {
  while (pc_bios_key_waiting()) pc_bios_key_read();
}

uint8_t modifier_bits() {
  uint8_t bits = 0;
  if (key_state[SC_LSHIFT]) bits |= KEY_LSHIFT;
  if (key_state[SC_RSHIFT]) bits |= KEY_RSHIFT;
  if (key_state[SC_CTRL]) bits |= KEY_CTRL;
  if (key_state[SC_ALT]) bits |= KEY_ALT;
  if (key_state[SC_SCROLLLOCK]) bits |= KEY_SCROLLLOCK;
  if (key_state[SC_NUMLOCK]) bits |= KEY_NUMLOCK;
  if (key_state[SC_CAPSLOCK]) bits |= KEY_CAPSLOCK;
  if (key_state[SC_INS]) bits |= KEY_INS;
  return bits;
}

// The quick-exit keys acknowledge this interrupt themselves, since the previous handler that
// would have done it is never reached.
[[noreturn]] void quick_exit(const char* message) {
  pc_eoi();
  pc_enable_interrupts();
  profile->quick_exit(message);
  pc_exit(0);  // the exit paths never return; should one, the process still ends here
}

void key_handler() {
  const uint8_t byte = pc_kbd_data();
  const uint8_t code = byte & 0x7F;
  if (!(byte & 0x80)) {
    key_state[code] = 1;
    key_last_scan = code;
    const bool shifted = key_state[SC_LSHIFT] || key_state[SC_RSHIFT];
    key_last_ascii = shifted ? key_shifted[code] : key_unshifted[code];
  } else {
    key_state[code] = 0;
    // A press the fetch has not reported yet stays pending, so a quick tap between two
    // fetches is not lost; a press already reported (and repeating) ends here.
    if (code == key_last_scan && key_last_scan == key_fetched_scan) {
      key_last_scan = 0;
      key_last_ascii = 0;
    }
  }
  key_shift = modifier_bits();
  if (key_state[SC_F12]) profile->fetch();
  if (key_state[SC_F11]) quick_exit(KEY_F11_MESSAGE);
  if (key_state[SC_CTRL] && key_state[SC_ALT] && key_state[SC_DEL]) quick_exit(KEY_CAD_MESSAGE);
  empty_bios_buffer();
  // The BIOS handler behind reads the port again and acknowledges the controller.
  if (previous) {
    previous();
  } else {
    pc_eoi();
  }
}

}  // namespace

extern const std::array<uint8_t, 128> key_unshifted = tables.plain;
extern const std::array<uint8_t, 128> key_shifted = tables.shifted;

volatile uint8_t key_state[128];
volatile uint8_t key_last_scan = 0;
volatile uint8_t key_last_ascii = 0;
volatile uint8_t key_shift = 0;
uint8_t key_fetched_scan = 0;
uint8_t key_fetched_ascii = 0;
uint8_t key_fetched_shift = 0;

const KeyProfile key_profile_act_one{.fetch = key_fetch, .quick_exit = sys_emergency};

void key_set_profile(const KeyProfile* chosen) { profile = chosen ? chosen : &key_profile_act_one; }

int key_install() {
  if (installed) return 0;
  previous = pc_irq_set(1, key_handler);
  installed = 1;
  empty_bios_buffer();
  return 1;
}

int key_remove() {
  if (!installed) return 0;
  pc_irq_set(1, previous);
  installed = 0;
  empty_bios_buffer();
  return 1;
}

// The compare and copy run with interrupts off so a press cannot land half-copied.
uint8_t key_fetch() {
  empty_bios_buffer();
  pc_disable_interrupts();
  if (key_last_scan != key_fetched_scan) {
    key_fetched_scan = key_last_scan;
    key_fetched_ascii = key_last_ascii;
    key_fetched_shift = key_shift;
    key_last_scan = 0;
    key_last_ascii = 0;
  }
  pc_enable_interrupts();
  return key_fetched_scan;
}

// A tap that no fetch has seen stays in the last key for key_fetch; this fetch reports only a
// key still held, so such a tap (an Esc pressed while nothing fetched) is not seen later on.
uint8_t key_fetch_held() {
  empty_bios_buffer();
  const uint8_t scan = key_last_scan;
  const bool held = key_state[scan & 0x7F] != 0;
  key_fetched_scan = held ? scan : 0;
  key_fetched_ascii = held ? key_last_ascii : 0;
  key_fetched_shift = key_shift;
  return key_fetched_scan;
}
