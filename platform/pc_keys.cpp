// Key names, the key-script parser and the BIOS's UK character table.
#include "platform/pc_keys.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/pc_core.h"

namespace {

// Turns a text script of timed key presses into a time-sorted list of press and release scan
// codes, and maps scan codes to characters through two tables. The parser splits the script at
// commas, reads the times as milliseconds and looks up the key text, then emits two events per
// item in microseconds. The tables are constant and no state is kept between calls.
struct KeyName {
  const char* name;
  uint8_t code;
};

const KeyName key_names[] = {
    {"esc", 0x01},    {"enter", 0x1C}, {"space", 0x39}, {"tab", 0x0F},    {"backspace", 0x0E},
    {"f1", 0x3B},     {"f2", 0x3C},    {"f3", 0x3D},    {"f4", 0x3E},     {"f5", 0x3F},
    {"f6", 0x40},     {"f7", 0x41},    {"f8", 0x42},    {"f9", 0x43},     {"f10", 0x44},
    {"f11", 0x57},    {"f12", 0x58},   {"up", 0x48},    {"down", 0x50},   {"left", 0x4B},
    {"right", 0x4D},  {"lshift", 0x2A}, {"rshift", 0x36}, {"ctrl", 0x1D}, {"alt", 0x38},
    {"del", 0x53},    {"ins", 0x52},   {"home", 0x47},  {"end", 0x4F},    {"pgup", 0x49},
    {"pgdn", 0x51},
};

// The letter and digit rows of a set-1 keyboard, by character.
const char letters_row[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";  // from 0x10

// UK layout: unshifted and shifted characters for scan codes 0x00..0x39.
const char plain_chars[0x3A + 1] =
    "\0\x1b" "1234567890-=\b\t" "qwertyuiop[]\r\0" "asdfghjkl;'`\0#" "zxcvbnm,./\0*\0 ";
const char shift_chars[0x3A + 1] =
    "\0\x1b" "!\"\xa3$%^&*()_+\b\t" "QWERTYUIOP{}\r\0" "ASDFGHJKL:@\xac\0~" "ZXCVBNM<>?\0*\0 ";

// Milliseconds as the script writes them: 1 to 9 decimal digits.
bool read_ms(const std::string& text, uint64_t& ms) {
  // Nine digits at most keep the later multiplication by 1000 far inside 64 bits. On false, ms is
  // left as it was.
  bool digits = !text.empty() && text.size() <= 9;
  for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) ms = std::strtoull(text.c_str(), nullptr, 10);
  return digits;
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Release codes have bit 7 set, so they lie above the table and give 0 like the other codes past
// 0x39.
uint8_t pc_scan_ascii(uint8_t scan, bool shift) {
  if (scan > 0x39) return 0;
  return uint8_t(shift ? shift_chars[scan] : plain_chars[scan]);
}

// The order of the lookups decides ambiguous text: "a" is the letter key and "5" the digit key
// (0x06), so hex 5 must be written "05" or "0x5". Case does not matter, and -1 means no key.
int pc_key_code(const std::string& text) {
  const std::string name = lower(text);
  if (name.empty()) return -1;
  for (const KeyName& k : key_names)
    if (name == k.name) return k.code;
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
    // The zeros in the row stand for scan codes without a letter, so the index is the offset from
    // 0x10: "a" is at 14, giving 0x1E.
    for (int i = 0; i < int(sizeof letters_row); i++)
      if (letters_row[i] == name[0]) return 0x10 + i;
  }
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') return 0x02 + (name[0] - '1');
  if (name == "0") return 0x0B;
  // Anything else must be hex, with or without 0x.
  std::string digits = name.rfind("0x", 0) == 0 ? name.substr(2) : name;
  if (digits.empty() || digits.size() > 2) return -1;
  for (char c : digits)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
  const int code = int(std::strtol(digits.c_str(), nullptr, 16));
  // Bit 7 must stay free, because the parser sets it to mark the release.
  return code >= 1 && code <= 0x7F ? code : -1;
}

bool pc_parse_keys(const std::string& script, std::vector<PcKeyEvent>& events, std::string& error) {
  std::vector<PcKeyEvent> out;
  const uint64_t frame_us = PC_FRAME_US_NUM / PC_FRAME_US_DEN;
  size_t pos = 0;
  while (pos <= script.size()) {
    size_t comma = script.find(',', pos);
    if (comma == std::string::npos) comma = script.size();
    const std::string item = script.substr(pos, comma - pos);
    pos = comma + 1;
    // Empty items are skipped, so a trailing comma is accepted and an empty script yields no
    // events.
    if (item.empty()) {
      if (comma == script.size()) break;
      continue;
    }
    // T:KEY, or T:KEY:MS for a key held MS milliseconds (a modifier across later presses).
    const size_t colon = item.find(':');
    const size_t hold = colon == std::string::npos ? colon : item.find(':', colon + 1);
    uint64_t t = 0, held_ms = 0;
    const bool when_ok = read_ms(item.substr(0, colon), t);
    const bool hold_ok = hold == std::string::npos || read_ms(item.substr(hold + 1), held_ms);
    // Without a second colon the length passed here is huge, and substr stops at the end of the
    // item.
    const int code = colon == std::string::npos ? -1 : pc_key_code(item.substr(colon + 1, hold - colon - 1));
    if (!when_ok || !hold_ok || code < 0) {
      error = "cannot read key script item \"" + item +
              "\" (want T:KEY or T:KEY:MS, T and MS in milliseconds)";
      return false;
    }
    // With no hold time the key stays down one frame: "1000:a" presses at 1000000 and releases at
    // 1014268 µs.
    const uint64_t release = hold == std::string::npos ? t * 1000 + frame_us : (t + held_ms) * 1000;
    out.push_back({t * 1000, uint8_t(code)});
    out.push_back({release, uint8_t(code | 0x80)});
  }
  // The headless clock takes events by index, so times must not go backwards. Stability keeps a
  // press ahead of its release when the hold is 0.
  std::stable_sort(out.begin(), out.end(),
                   [](const PcKeyEvent& a, const PcKeyEvent& b) { return a.time_us < b.time_us; });
  // Assigned only once the whole script has parsed, so a failure leaves the caller's list
  // unchanged.
  events = out;
  return true;
}
