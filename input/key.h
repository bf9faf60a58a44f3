// The keyboard interrupt handler: key-state table, last key, modifier bits, quick-exit keys.
#pragma once
#include <array>
#include <cstdint>

// Set-1 scan codes the kernel and the effects name.
inline constexpr uint8_t SC_ESC = 0x01;
inline constexpr uint8_t SC_2 = 0x03;
inline constexpr uint8_t SC_BACKSPACE = 0x0E;
inline constexpr uint8_t SC_TAB = 0x0F;
inline constexpr uint8_t SC_ENTER = 0x1C;
inline constexpr uint8_t SC_CTRL = 0x1D;
inline constexpr uint8_t SC_A = 0x1E;
inline constexpr uint8_t SC_LSHIFT = 0x2A;
inline constexpr uint8_t SC_RSHIFT = 0x36;
inline constexpr uint8_t SC_ALT = 0x38;
inline constexpr uint8_t SC_SPACE = 0x39;
inline constexpr uint8_t SC_CAPSLOCK = 0x3A;
inline constexpr uint8_t SC_F1 = 0x3B;
inline constexpr uint8_t SC_F10 = 0x44;
inline constexpr uint8_t SC_NUMLOCK = 0x45;
inline constexpr uint8_t SC_SCROLLLOCK = 0x46;
inline constexpr uint8_t SC_HOME = 0x47;
inline constexpr uint8_t SC_UP = 0x48;
inline constexpr uint8_t SC_PGUP = 0x49;
inline constexpr uint8_t SC_LEFT = 0x4B;
inline constexpr uint8_t SC_RIGHT = 0x4D;
inline constexpr uint8_t SC_END = 0x4F;
inline constexpr uint8_t SC_DOWN = 0x50;
inline constexpr uint8_t SC_PGDN = 0x51;
inline constexpr uint8_t SC_INS = 0x52;
inline constexpr uint8_t SC_DEL = 0x53;
inline constexpr uint8_t SC_F11 = 0x57;
inline constexpr uint8_t SC_F12 = 0x58;

// Modifier bits (held states, not lock states).
inline constexpr uint8_t KEY_LSHIFT = 0x01;
inline constexpr uint8_t KEY_RSHIFT = 0x02;
inline constexpr uint8_t KEY_CTRL = 0x04;
inline constexpr uint8_t KEY_ALT = 0x08;
inline constexpr uint8_t KEY_SCROLLLOCK = 0x10;
inline constexpr uint8_t KEY_NUMLOCK = 0x20;
inline constexpr uint8_t KEY_CAPSLOCK = 0x40;
inline constexpr uint8_t KEY_INS = 0x80;

// The quick-exit messages the handler hands to the emergency path.
inline constexpr const char* KEY_F11_MESSAGE =
    "[F11] pressed\n\rQuick exit.\n\r\n\rNormal exit routines by-passed.\n\r\n\r";
inline constexpr const char* KEY_CAD_MESSAGE =
    "[CTRL-ALT-DEL] pressed\a\n\rEmergency exit.\n\r\n\rNormal exit routines by-passed.\n\r\n\r";

// UK layout character tables indexed by scan code (code page 437 for the pound and not signs).
extern const std::array<uint8_t, 128> key_unshifted;
extern const std::array<uint8_t, 128> key_shifted;

// Written by the IRQ 1 handler (which runs on the main thread's event pump or synchronously),
// read by the fetch with interrupts disabled.
extern volatile uint8_t key_state[128];  // 1 while held
extern volatile uint8_t key_last_scan;
extern volatile uint8_t key_last_ascii;
extern volatile uint8_t key_shift;        // modifier bits, rebuilt after every interrupt

// The fetched key, written only by the fetch; read by the keyboard device's poll.
extern uint8_t key_fetched_scan;
extern uint8_t key_fetched_ascii;
extern uint8_t key_fetched_shift;

// Hook IRQ 1: 1 on success, 0 when already installed. Main flow.
int key_install();
// Restore the previous IRQ 1 handler: 1 on success, 0 when not installed. Main flow.
int key_remove();
// Take the pending key press: returns its scan code, or 0. One press is reported by one fetch;
// a key repeated by the keyboard after it was fetched keeps being reported until released.
uint8_t key_fetch();
// The older fetch: reports the most recently pressed key for as long as it is held.
uint8_t key_fetch_held();

// What a build of the kernel does with the handler's choices: which fetch F12 runs and where
// the quick-exit keys go. Act one: key_fetch and sys_emergency.
struct KeyProfile {
  uint8_t (*fetch)();
  void (*quick_exit)(const char* message);  // does not return
};
extern const KeyProfile key_profile_act_one;
void key_set_profile(const KeyProfile* profile);
