// Key names and the headless key script: "T:KEY,..." or "T:KEY:MS,..." into timed scan-code bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A set-1 scan code from a name (Esc, Enter, F1..F12, A..Z, 0..9, ...; any case) or from hex
// ("1", "0x57", "57"). -1 when it is neither or lies outside 1..0x7F.
int pc_key_code(const std::string& name);

struct PcKeyEvent {
  uint64_t time_us;
  uint8_t code;  // press, or release with bit 7
};

// Parse a key script: each T:KEY (T in milliseconds) gives a press at T and its release one
// frame later; T:KEY:MS holds the key for MS milliseconds instead, so that a modifier (Shift,
// Ctrl) is down for the presses that follow. The result is in time order. False (and `error`
// says why) on a malformed item.
bool pc_parse_keys(const std::string& script, std::vector<PcKeyEvent>& events, std::string& error);
