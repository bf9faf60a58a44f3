// The synthesised instruments of the songs and the five sound effects, made from code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/songs/tune.h"

inline constexpr uint32_t SYNTH_RATE = 22050;  // every instrument and effect is made at this rate

// The instruments a song may use. `base` is the MIDI note the sample sounds at note 48.
enum Instrument { INS_KICK, INS_SNARE, INS_HAT, INS_BASS, INS_PAD, INS_LEAD, INS_BELL, INS_COUNT };
struct InstrumentSound {
  Instrument kind;
  float brightness;  // 0..1: filter opening and harmonic richness
  float length_s;    // the note's length before its tail has died away
};
TuneSample synthInstrument(const InstrumentSound& sound, const std::string& name);
// The MIDI note at which an instrument's sample sounds when played at note 48.
int synthBaseNote(Instrument kind);

// The show's sound effects, mono, made to sound right at the rate each scene plays them:
// "suomi" (a spoken-radio burble, 15000 Hz), "radio1" (a radio call, 20000 Hz), "blast"
// (an explosion, 7000 Hz), "swoosh" (a passing ship, 15000 Hz), "laser" (22000 Hz).
struct Effect {
  const char* file;
  uint32_t play_rate;
};
extern const Effect synth_effects[5];
std::vector<int16_t> synthEffect(const char* file);

// A mono 16-bit PCM RIFF WAVE file image.
std::vector<uint8_t> wavImage(const std::vector<int16_t>& samples, uint32_t rate);
