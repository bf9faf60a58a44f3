// The synthesised instruments of the songs and the five sound effects, made from code.
#include "tools/songs/tunesynth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/pc_wav.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// The tools' own noise: the same stream on every machine.
struct Noise {
  uint32_t state;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A one-pole low-pass: `cut` 0..1 of the way toward the input each frame.
struct LowPass {
  float y = 0;
  float step(float x, float cut) { return y += (x - y) * cut; }
};

// Band-limited enough for a tracker: a saw and a pulse from summed harmonics up to a
// brightness-dependent count, so high notes do not alias into hiss.
double saw(double phase, int harmonics) {
  double s = 0;
  for (int k = 1; k <= harmonics; k++) s += std::sin(2 * PI * k * phase) / k;
  return s * 0.55;
}
double pulse(double phase, double width, int harmonics) {
  return saw(phase, harmonics) - saw(phase + width, harmonics);
}

// Scales to a peak of 0.9 full scale, fades the first and last milliseconds so a note never
// starts or stops with a step.
std::vector<int16_t> finish(std::vector<float>& x, uint32_t rate) {
  float peak = 1e-9f;
  for (float v : x) peak = std::max(peak, std::fabs(v));
  const size_t ramp_in = rate / 500, ramp_out = rate / 100;
  std::vector<int16_t> out(x.size());
  for (size_t i = 0; i < x.size(); i++) {
    float g = 0.9f / peak;
    if (i < ramp_in) g *= static_cast<float>(i) / ramp_in;
    if (i + ramp_out > x.size()) g *= static_cast<float>(x.size() - i) / ramp_out;
    out[i] = static_cast<int16_t>(std::lround(std::clamp(x[i] * g, -1.0f, 1.0f) * 32767.0f));
  }
  return out;
}

std::vector<float> kick(float b, size_t n) {
  std::vector<float> x(n);
  double phase = 0;
  for (size_t i = 0; i < n; i++) {
    const double t = static_cast<double>(i) / SYNTH_RATE;
    phase += (42 + (100 + 60 * b) * std::exp(-t * 28)) / SYNTH_RATE;
    x[i] = static_cast<float>(std::sin(2 * PI * phase) * std::exp(-t * 6.5));
  }
  return x;
}

std::vector<float> snare(float b, size_t n) {
  std::vector<float> x(n);
  Noise noise{0x5EED1234u};
  LowPass lp, hp;
  for (size_t i = 0; i < n; i++) {
    const double t = static_cast<double>(i) / SYNTH_RATE;
    const float w = noise.next();
    const float bright = lp.step(w, 0.35f + 0.4f * b);
    const float body = bright - hp.step(bright, 0.05f);
    x[i] = static_cast<float>(0.55 * std::sin(2 * PI * 185 * t) * std::exp(-t * 25) +
                              0.8 * body * std::exp(-t * 13));
  }
  return x;
}

std::vector<float> hat(float b, size_t n) {
  std::vector<float> x(n);
  Noise noise{0xC0FFEEu};
  LowPass lp;
  for (size_t i = 0; i < n; i++) {
    const double t = static_cast<double>(i) / SYNTH_RATE;
    const float w = noise.next();
    const float high = w - lp.step(w, 0.5f - 0.3f * b);
    x[i] = static_cast<float>(high * std::exp(-t * 40));
  }
  return x;
}

// Pitched voices share one shape: attack, decay to a sustain level, and a tail that dies
// away before the sample ends.
double envelope(double t, double attack, double decay, double sustain, double length) {
  double e = t < attack ? t / attack : sustain + (1 - sustain) * std::exp(-(t - attack) / decay);
  const double tail = length * 0.7;
  if (t > tail) e *= std::exp(-(t - tail) / (length * 0.08));
  return e;
}

std::vector<float> pitched(Instrument kind, float b, double hz, size_t n) {
  std::vector<float> x(n);
  LowPass lp1, lp2;
  const double length = static_cast<double>(n) / SYNTH_RATE;
  const int harmonics = std::max(3, static_cast<int>((SYNTH_RATE / 2.5) / hz * (0.3 + 0.7 * b)));
  for (size_t i = 0; i < n; i++) {
    const double t = static_cast<double>(i) / SYNTH_RATE;
    const double p = hz * t;
    double v = 0, e = 1;
    switch (kind) {
      case INS_BASS: {
        const double cut = 0.04 + 0.25 * b * std::exp(-t * 9);
        v = lp2.step(lp1.step(static_cast<float>(saw(p, harmonics)), static_cast<float>(cut)),
                     static_cast<float>(cut * 2)) * 2.5 +
            0.6 * std::sin(2 * PI * p);
        e = envelope(t, 0.004, 0.18, 0.55, length);
        break;
      }
      case INS_PAD: {
        // Three saws a few cents apart beat slowly against each other.
        v = saw(p, harmonics) + saw(p * 1.0035, harmonics) + saw(p * 0.9968, harmonics);
        v = lp1.step(static_cast<float>(v), static_cast<float>(0.05 + 0.2 * b));
        e = envelope(t, 0.18, 0.6, 0.7, length);
        break;
      }
      case INS_LEAD: {
        const double width = 0.3 + 0.12 * std::sin(2 * PI * 3.1 * t);
        v = lp1.step(static_cast<float>(pulse(p, width, harmonics)), static_cast<float>(0.15 + 0.5 * b));
        e = envelope(t, 0.008, 0.35, 0.45, length);
        break;
      }
      case INS_BELL: {
        const double mod = (1.5 + 2.5 * b) * std::exp(-t * 4);
        v = std::sin(2 * PI * p + mod * std::sin(2 * PI * 3.5 * p));
        e = envelope(t, 0.002, 0.5, 0.0, length);
        break;
      }
      default: break;
    }
    x[i] = static_cast<float>(v * e);
  }
  return x;
}

}  // namespace

int synthBaseNote(Instrument kind) {
  switch (kind) {
    case INS_BASS: return 36;  // C2
    case INS_PAD: return 60;   // C4
    case INS_LEAD: return 72;  // C5
    case INS_BELL: return 72;
    default: return 60;
  }
}

TuneSample synthInstrument(const InstrumentSound& s, const std::string& name) {
  const size_t n = static_cast<size_t>(s.length_s * SYNTH_RATE);
  std::vector<float> x;
  switch (s.kind) {
    case INS_KICK: x = kick(s.brightness, n); break;
    case INS_SNARE: x = snare(s.brightness, n); break;
    case INS_HAT: x = hat(s.brightness, n); break;
    default: x = pitched(s.kind, s.brightness, midiHz(synthBaseNote(s.kind)), n); break;
  }
  TuneSample out;
  out.name = name;
  out.data = finish(x, SYNTH_RATE);
  out.rate = SYNTH_RATE;
  out.volume = 64;
  return out;
}

const Effect synth_effects[5] = {
    {"suomi.wav", 15000}, {"radio1.wav", 20000}, {"blast.wav", 7000},
    {"swoosh.wav", 15000}, {"laser.wav", 22000},
};

std::vector<int16_t> synthEffect(const char* file) {
  // Each effect is made at the rate its scene plays it, so it sounds as designed there.
  uint32_t rate = 22050;
  for (const Effect& e : synth_effects)
    if (std::strcmp(e.file, file) == 0) rate = e.play_rate;
  Noise noise{0xAC1D5EEDu};
  LowPass lp1, lp2;
  std::vector<float> x;
  auto secs = [&](double s) { x.assign(static_cast<size_t>(s * rate), 0.0f); };
  auto at = [&](size_t i) { return static_cast<double>(i) / rate; };
  if (std::strcmp(file, "blast.wav") == 0) {
    secs(1.6);  // a deep rumble: low-passed noise with a thump
    for (size_t i = 0; i < x.size(); i++) {
      const double t = at(i);
      const float rumble = lp2.step(lp1.step(noise.next(), 0.08f), 0.12f);
      x[i] = static_cast<float>(rumble * 6 * std::exp(-t * 2.2) + std::sin(2 * PI * (55 - 25 * t) * t) * std::exp(-t * 5));
    }
  } else if (std::strcmp(file, "laser.wav") == 0) {
    secs(0.45);  // a falling zap
    double phase = 0;
    for (size_t i = 0; i < x.size(); i++) {
      const double t = at(i);
      phase += (2600 * std::exp(-t * 7) + 180) / rate;
      x[i] = static_cast<float>((pulse(phase, 0.5, 8) + 0.3 * std::sin(2 * PI * phase * 1.5)) * std::exp(-t * 5));
    }
  } else if (std::strcmp(file, "swoosh.wav") == 0) {
    secs(1.2);  // noise through a sweeping filter, swelling and fading as the ship passes
    for (size_t i = 0; i < x.size(); i++) {
      const double t = at(i);
      const double sweep = 0.02 + 0.3 * std::sin(PI * t / 1.2);
      const float band = lp1.step(noise.next(), static_cast<float>(sweep));
      x[i] = static_cast<float>((band - lp2.step(band, 0.02f)) * std::pow(std::sin(PI * t / 1.2), 2));
    }
  } else {
    // Speech over a radio: a buzzing voice-like tone with moving formants, chopped into
    // syllables, band-limited and with static. "radio1" is a short call, "suomi" longer.
    const bool call = std::strcmp(file, "radio1.wav") == 0;
    secs(call ? 1.4 : 2.6);
    double phase = 0;
    for (size_t i = 0; i < x.size(); i++) {
      const double t = at(i);
      const double pitch = (call ? 140 : 115) * (1 + 0.08 * std::sin(2 * PI * 1.7 * t));
      phase += pitch / rate;
      const double syllable = std::max(0.0, std::sin(2 * PI * (call ? 4.2 : 3.6) * t));
      const double formant = 1.0 + 0.5 * std::sin(2 * PI * 2.3 * t);
      const double voice = saw(phase, 12) * (0.6 + 0.4 * std::sin(2 * PI * phase * formant * 3));
      const float band = lp1.step(static_cast<float>(voice * syllable + 0.15 * noise.next()), 0.35f);
      x[i] = band - lp2.step(band, 0.06f);
    }
  }
  return finish(x, rate);
}

std::vector<uint8_t> wavImage(const std::vector<int16_t>& s, uint32_t rate) {
  std::vector<uint8_t> w(PC_WAV_HEADER_BYTES);
  pc_wav_header(w.data(), rate, 1, 16, static_cast<uint32_t>(s.size() * 2));
  for (int16_t v : s) {
    w.push_back(static_cast<uint8_t>(v & 0xFF));
    w.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  return w;
}
