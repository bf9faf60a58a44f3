// The KIV_ whole-number settings: parsing, ranges, and the error a bad value ends in.
#include "platform/pc_settings.h"

#include <cstdio>
#include <cstdlib>

#include "platform/pc_dos.h"

namespace {

const PcIntSetting* const int_settings[] = {&PC_SCALE, &PC_INTEGER_SCALE, &PC_FULLSCREEN, &PC_SDL_STATS,
                                            &PC_MAX_SECONDS};

}  // namespace

bool pc_parse_uint(const char* text, uint64_t lo, uint64_t hi, uint64_t* value) {
  if (!text || !*text) return false;
  uint64_t v = 0;
  for (const char* p = text; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    const uint64_t digit = uint64_t(*p - '0');
    if (digit > hi || v > (hi - digit) / 10) return false;  // past hi, so never past 64 bits
    v = v * 10 + digit;
  }
  if (v < lo) return false;
  *value = v;
  return true;
}

uint64_t pc_setting(const PcIntSetting& s) {
  const char* text = std::getenv(s.name);
  if (!text || !*text) return s.fallback;
  uint64_t v = 0;
  if (pc_parse_uint(text, s.lo, s.hi, &v)) return v;
  if (s.lo == 0 && s.hi == 1)
    std::fprintf(stderr, "kiv: %s=%s: want 0 or 1\n", s.name, text);
  else
    std::fprintf(stderr, "kiv: %s=%s: want a whole number from %llu to %llu\n", s.name, text,
                 static_cast<unsigned long long>(s.lo), static_cast<unsigned long long>(s.hi));
  pc_exit(2);
}

void pc_check_settings() {
  for (const PcIntSetting* s : int_settings) pc_setting(*s);
}
