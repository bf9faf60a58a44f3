// The KIV_ settings with numbers: parsing, ranges, and the error a bad value ends in.
#include "platform/pc_settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

bool pc_parse_seconds(const char* text, uint64_t hi, uint64_t* us) {
  if (!text) return false;
  const char* dot = std::strchr(text, '.');
  const std::string whole = dot ? std::string(text, size_t(dot - text)) : std::string(text);
  uint64_t seconds = 0;
  if (!pc_parse_uint(whole.c_str(), 0, hi, &seconds)) return false;
  uint64_t micros = 0;
  if (dot) {
    const char* p = dot + 1;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 6; p++, digits++) micros = micros * 10 + uint64_t(*p - '0');
    if (digits == 0 || *p) return false;
    for (; digits < 6; digits++) micros *= 10;
  }
  *us = seconds * 1000000 + micros;
  return true;
}

uint64_t pc_start_us() {
  const char* text = std::getenv("KIV_START");
  if (!text || !*text) return 0;
  uint64_t us = 0;
  if (pc_parse_seconds(text, PC_START_MAX_SECONDS, &us)) return us;
  std::fprintf(stderr, "kiv: KIV_START=%s: want seconds from 0 to %llu, such as 100 or 16.5\n", text,
               static_cast<unsigned long long>(PC_START_MAX_SECONDS));
  pc_exit(2);
}

void pc_check_settings() {
  for (const PcIntSetting* s : int_settings) pc_setting(*s);
  pc_start_us();
}
