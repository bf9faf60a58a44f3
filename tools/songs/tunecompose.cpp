// The composer of the show's four songs: sections of drums, bass, chords and a lead, per order.
//
// A pattern is one to five bars of 16 rows, four rows to a beat, the chord changing each bar.
// A section may be entered at a later bar: the order before it ends with a pattern break to
// that bar, and the bars above it stay empty. Channels: 0 kick, 1 snare, 2 hats, 3 bass,
// 4..6 the chord, 7 the lead.
#include "tools/songs/tunecompose.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "tools/songs/tunesynth.h"

const char* const tune_song_files[4] = {"act.uni", "wenz.uni", "mind.uni", "bishoujo.uni"};

namespace {

enum Channel { CH_KICK, CH_SNARE, CH_HAT, CH_BASS, CH_PAD, CH_LEAD = 7, CHANNELS = 8 };
enum SampleSlot { S_KICK, S_SNARE, S_HAT, S_BASS, S_PAD, S_LEAD, S_BELL };

struct Chord {
  int root;  // MIDI note of the root, any octave
  std::array<int, 4> steps;  // intervals above the root; -1 ends
};
constexpr std::array<int, 4> MAJ{0, 4, 7, -1}, MIN{0, 3, 7, -1}, MAJ7{0, 4, 7, 11}, MIN7{0, 3, 7, 10},
    SUS4{0, 5, 7, -1}, DOM7{0, 4, 7, 10};

enum Lead { LEAD_NONE, LEAD_MELODY, LEAD_ARP };

constexpr int BAR_ROWS = 16;
constexpr int MAX_BARS = 5;

struct Section {
  const char* name;
  std::array<Chord, MAX_BARS> bars;
  int drums;   // 0 none, 1 kick on the bar, 2 kick and backbeat, 3 busy with a fill
  int hats;    // 0 none, 1 eighths, 2 sixteenths
  int bass;    // 0 none, 1 long roots, 2 driving eighths, 3 syncopated
  bool pad;
  Lead lead;
  uint32_t seed;  // the melody's own stream
  bool ending;    // one last hit, left to ring or released: the song ends in silence
  int length = 4;     // bars in the pattern
  int first_bar = 0;  // the bar the section is entered at; the bars above it stay empty
  int release = 0;    // an ending's rows of fade to silence after its hit; 0 lets it ring
  int rows = 0;       // the pattern's rows when shorter than its bars (an ending that is over)
};

struct Style {
  const char* title;
  int tempo;
  int lead_instrument;  // S_LEAD or S_BELL
  std::array<float, 7> brightness;
  float pad_length_s;
  std::array<uint8_t, 7> volume;  // per sample slot
};

struct Rng {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

int trackerNote(int midi, SampleSlot slot) {
  Instrument kind = slot == S_BASS ? INS_BASS : slot == S_PAD ? INS_PAD : slot == S_BELL ? INS_BELL : INS_LEAD;
  return 48 + midi - synthBaseNote(kind);
}

// The chord's notes laid out between `low` and `low + 12`.
std::vector<int> voicing(const Chord& c, int low) {
  std::vector<int> notes;
  for (int s : c.steps) {
    if (s < 0) break;
    int n = c.root + s;
    while (n < low) n += 12;
    while (n >= low + 12) n -= 12;
    notes.push_back(n);
  }
  return notes;
}

int bassNote(const Chord& c) {
  int n = c.root;
  while (n < 33) n += 12;
  while (n >= 45) n -= 12;
  return n;
}

void put(Tune& t, TunePattern& p, int row, int ch, int note, int sample, int vol, TuneFx fx = FX_NONE,
         uint8_t param = 0) {
  TuneCell& c = tuneCell(t, p, row, ch);
  c.note = static_cast<int8_t>(note);
  c.sample = static_cast<int8_t>(sample);
  c.volume = static_cast<int8_t>(vol);
  c.fx = fx;
  c.param = param;
}

void drums(Tune& t, TunePattern& p, const Section& s) {
  for (int bar = s.first_bar; bar < s.length; bar++) {
    const int r = bar * 16;
    if (s.drums >= 1) put(t, p, r, CH_KICK, 48, S_KICK, 64);
    if (s.drums >= 2) {
      put(t, p, r + 8, CH_KICK, 48, S_KICK, 58);
      put(t, p, r + 4, CH_SNARE, 48, S_SNARE, 56);
      put(t, p, r + 12, CH_SNARE, 48, S_SNARE, 60);
    }
    if (s.drums >= 3) {
      put(t, p, r + 10, CH_KICK, 48, S_KICK, 48);
      if (bar == s.length - 1)  // a fill into the next pattern
        for (int k = 13; k < 16; k++) put(t, p, r + k, CH_SNARE, 48, S_SNARE, 30 + 9 * (k - 12));
    }
    for (int k = 0; k < 16; k++) {
      const bool eighth = k % 2 == 0;
      if (s.hats == 1 && eighth) put(t, p, r + k, CH_HAT, 48, S_HAT, k % 4 == 2 ? 44 : 26);
      if (s.hats == 2) put(t, p, r + k, CH_HAT, 48, S_HAT, k % 4 == 2 ? 46 : eighth ? 30 : 18);
    }
  }
}

void bass(Tune& t, TunePattern& p, const Section& s) {
  static const int syncopated[] = {0, 3, 6, 8, 11, 14};
  for (int bar = s.first_bar; bar < s.length; bar++) {
    const int r = bar * 16, root = bassNote(s.bars[bar]);
    switch (s.bass) {
      case 1:
        put(t, p, r, CH_BASS, trackerNote(root, S_BASS), S_BASS, 60);
        put(t, p, r + 8, CH_BASS, trackerNote(root, S_BASS), S_BASS, 48);
        break;
      case 2:
        for (int k = 0; k < 16; k += 2)
          put(t, p, r + k, CH_BASS, trackerNote(root + (k == 6 || k == 14 ? 12 : 0), S_BASS), S_BASS,
              k % 4 == 0 ? 60 : 46);
        break;
      case 3:
        for (int i = 0; i < 6; i++)
          put(t, p, r + syncopated[i], CH_BASS, trackerNote(root + (i == 2 ? 7 : i == 4 ? 12 : 0), S_BASS),
              S_BASS, i == 0 ? 62 : 50);
        break;
      default: break;
    }
  }
}

void chords(Tune& t, TunePattern& p, const Section& s) {
  for (int bar = s.first_bar; bar < s.length; bar++) {
    std::vector<int> notes = voicing(s.bars[bar], 57);
    for (size_t v = 0; v < 3 && v < notes.size(); v++)
      put(t, p, bar * 16, CH_PAD + static_cast<int>(v), trackerNote(notes[v], S_PAD), S_PAD, 44);
    if (s.ending) break;
  }
}

void lead(Tune& t, TunePattern& p, const Section& s, int slot) {
  Rng rng{s.seed * 2654435761u + 1};
  static const int rhythms[3][8] = {{0, 3, 6, 8, 10, 12, -1, -1},
                                    {0, 2, 4, 7, 10, 12, 14, -1},
                                    {0, 6, 8, 12, -1, -1, -1, -1}};
  int last = -1;
  for (int bar = s.first_bar; bar < s.length; bar++) {
    std::vector<int> tones = voicing(s.bars[bar], 67);
    const int r = bar * 16;
    if (s.lead == LEAD_ARP) {  // chord tones up and down, an octave apart
      static const int order[8] = {0, 1, 2, 3, 2, 1, 0, 1};
      for (int k = 0; k < 8; k++) {
        const int i = order[k];
        const int n = tones[i % tones.size()] + (i >= static_cast<int>(tones.size()) ? 12 : 0);
        put(t, p, r + 2 * k, CH_LEAD, trackerNote(n, static_cast<SampleSlot>(slot)), slot, k == 0 ? 44 : 32);
      }
      continue;
    }
    const int* rhythm = rhythms[(bar + rng.below(2)) % 3];
    for (int k = 0; k < 8 && rhythm[k] >= 0; k++) {
      if (k > 0 && rng.below(5) == 0) continue;  // a rest now and then
      int n = tones[rng.below(static_cast<int>(tones.size()))] + (rng.below(3) == 0 ? 12 : 0);
      if (n == last) n += tones.size() > 1 ? 0 : 12;
      last = n;
      const bool held = rhythm[k + 1] < 0 || rhythm[k + 1] - rhythm[k] >= 4 || k == 7;
      put(t, p, r + rhythm[k], CH_LEAD, trackerNote(n, static_cast<SampleSlot>(slot)), slot, 46,
          held ? FX_VIBRATO : FX_NONE, 0x42);
    }
  }
}

// The last hit of a song: kick, bass and chord on the first row (and the lead on the root when
// the hit is released); with a release, every voice slides down to silence over the rows after
// it, so the song is over in a moment, not left to ring.
void ending(Tune& t, TunePattern& p, const Section& s, int lead_slot) {
  const int r = s.first_bar * BAR_ROWS;
  const Chord& c = s.bars[s.first_bar];
  std::vector<int> rang = {CH_KICK, CH_BASS};
  put(t, p, r, CH_KICK, 48, S_KICK, 64);
  put(t, p, r, CH_BASS, trackerNote(bassNote(c), S_BASS), S_BASS, 56);
  std::vector<int> notes = voicing(c, 57);
  for (size_t v = 0; v < 3 && v < notes.size(); v++) {
    put(t, p, r, CH_PAD + static_cast<int>(v), trackerNote(notes[v], S_PAD), S_PAD, 44);
    rang.push_back(CH_PAD + static_cast<int>(v));
  }
  if (s.release <= 0) return;
  const auto slot = static_cast<SampleSlot>(lead_slot);
  put(t, p, r, CH_LEAD, trackerNote(voicing(c, 67)[0], slot), lead_slot, 46);
  rang.push_back(CH_LEAD);
  // At speed 6 a slide moves the volume on the five ticks after each row's first; in steps of
  // 1 / (4 * release) of the hit's volume it reaches silence a tick or more before the release
  // ends.
  const int steps = 4 * s.release;
  for (int ch : rang) {
    const int volume = tuneCell(t, p, r, ch).volume;
    const auto per_tick = static_cast<uint8_t>(std::min(15, (volume + steps - 1) / steps));
    for (int k = 1; k <= s.release; k++) put(t, p, r + k, ch, -1, -1, -1, FX_VOLSLIDE, per_tick);
  }
}

TunePattern build(Tune& t, const Section& s, int lead_slot) {
  TunePattern p = tunePattern(CHANNELS, s.rows > 0 ? s.rows : BAR_ROWS * s.length);
  if (s.ending) {
    ending(t, p, s, lead_slot);
    return p;
  }
  drums(t, p, s);
  bass(t, p, s);
  if (s.pad) chords(t, p, s);
  if (s.lead != LEAD_NONE) lead(t, p, s, lead_slot);
  return p;
}

Tune assemble(const Style& style, const std::vector<const Section*>& orders) {
  Tune t;
  t.title = style.title;
  t.channels = CHANNELS;
  t.speed = 6;
  t.tempo = style.tempo;
  t.panning = {128, 112, 168, 128, 64, 128, 192, 96};
  const Instrument kinds[7] = {INS_KICK, INS_SNARE, INS_HAT, INS_BASS, INS_PAD, INS_LEAD, INS_BELL};
  const float lengths[7] = {0.45f, 0.32f, 0.12f, 0.9f, style.pad_length_s, 1.1f, 1.6f};
  const char* names[7] = {"kick", "snare", "hat", "bass", "pad", "lead", "bell"};
  for (int i = 0; i < 7; i++) {
    TuneSample s = synthInstrument({kinds[i], style.brightness[i], lengths[i]}, names[i]);
    s.volume = style.volume[i];
    t.samples.push_back(s);
  }
  // One pattern per section and per entry of the section that follows it: an order whose
  // successor is entered at a later bar breaks to it.
  std::map<std::pair<const Section*, int>, uint8_t> made;
  for (size_t i = 0; i < orders.size(); i++) {
    const Section* s = orders[i];
    const int next_row = i + 1 < orders.size() ? BAR_ROWS * orders[i + 1]->first_bar : 0;
    auto [it, fresh] = made.try_emplace({s, next_row}, static_cast<uint8_t>(t.patterns.size()));
    if (fresh) {
      t.patterns.push_back(build(t, *s, style.lead_instrument));
      t.patterns.back().next_row = next_row;
    }
    t.orders.push_back(it->second);
  }
  return t;
}

// ---- the songs --------------------------------------------------------------------------

// Title theme: A minor, unhurried. Two bars of pads and a bell over the title picture, the
// second on the dominant, then the song's end: one hit on the tonic, faded to silence over
// the two rows after it, so that it is over well inside the picture's fade.
const Style act_style{"Lights Down", 112, S_BELL, {0.5f, 0.5f, 0.4f, 0.4f, 0.35f, 0.5f, 0.6f}, 2.4f,
                      {60, 44, 30, 50, 22, 34, 34}};
const Section act_intro{"intro: chords and bell", {{{57, MIN}, {52, MAJ}}}, 0, 0, 0, true, LEAD_ARP, 1, false, 2};
const Section act_end{"ending: one hit on the tonic, silent 0.34 s later", {{{57, MIN}}}, 0, 0, 0, true, LEAD_NONE, 0, true, 1, 0, 2, 4};

// The driving first half of act one: E minor, quick, busy drums.
const Style wenz_style{"Wenz Drive", 140, S_LEAD, {0.8f, 0.7f, 0.7f, 0.7f, 0.5f, 0.7f, 0.5f}, 2.0f,
                       {62, 50, 28, 52, 20, 34, 30}};
const Section wenz_intro{"count-in: one bar of beat and bass", {{{52, MIN}}}, 3, 1, 2, false, LEAD_NONE, 11, false, 1};
const Section wenz_build{"build: backbeat, chords", {{{52, MIN}, {48, MAJ}, {55, MAJ}, {50, MAJ}}}, 2, 1, 2, true, LEAD_NONE, 12, false};
const Section wenz_a{"verse: melody", {{{52, MIN}, {48, MAJ}, {55, MAJ}, {50, MAJ}}}, 3, 2, 3, true, LEAD_MELODY, 13, false};
const Section wenz_a2{"verse again, new melody", {{{52, MIN}, {48, MAJ}, {55, MAJ}, {50, MAJ}}}, 3, 2, 3, true, LEAD_MELODY, 14, false};
const Section wenz_b{"chorus", {{{45, MIN}, {48, MAJ}, {50, MAJ}, {52, MIN}}}, 3, 2, 2, true, LEAD_MELODY, 15, false};
const Section wenz_b2{"chorus, second melody", {{{45, MIN}, {48, MAJ}, {50, MAJ}, {52, MIN}}}, 3, 2, 2, true, LEAD_MELODY, 16, false};
const Section wenz_break{"break: chords and hats", {{{55, MAJ7}, {48, MAJ7}, {55, MAJ7}, {50, SUS4}}}, 1, 1, 1, true, LEAD_NONE, 17, false};
const Section wenz_end{"last chord", {{{52, MIN}, {52, MIN}, {52, MIN}, {52, MIN}}}, 0, 0, 0, true, LEAD_NONE, 0, true};

// The member list and the landscape: D major, slow and dreamy, bell melodies.
const Style mind_style{"Mind Tide", 100, S_BELL, {0.4f, 0.4f, 0.3f, 0.35f, 0.3f, 0.4f, 0.5f}, 2.8f,
                       {58, 42, 26, 50, 22, 30, 36}};
const Section mind_intro{"intro: chords", {{{50, MAJ7}, {47, MIN7}, {55, MAJ7}, {57, SUS4}}}, 0, 0, 1, true, LEAD_NONE, 21, false};
const Section mind_a{"theme: bell arpeggio", {{{50, MAJ7}, {47, MIN7}, {55, MAJ7}, {57, SUS4}}}, 1, 1, 1, true, LEAD_ARP, 22, false};
// The theme entered at its second bar, straight after the intro: three bars.
const Section mind_a_late{"theme from its second bar", {{{50, MAJ7}, {47, MIN7}, {55, MAJ7}, {57, SUS4}}}, 1, 1, 1, true, LEAD_ARP, 22, false, 4, 1};
// Into the finale: entered at bar 2 of five, three bars of beat and arpeggio.
const Section mind_lift{"lift: beat and arpeggio, three bars", {{{50, MAJ7}, {50, MAJ7}, {47, MIN7}, {55, MAJ7}, {57, SUS4}}}, 2, 2, 3, true, LEAD_ARP, 26, false, 5, 2};
const Section mind_b{"groove: beat and melody", {{{52, MIN7}, {57, DOM7}, {50, MAJ7}, {47, MIN7}}}, 2, 1, 3, true, LEAD_MELODY, 23, false};
const Section mind_b2{"groove, second melody", {{{52, MIN7}, {57, DOM7}, {50, MAJ7}, {47, MIN7}}}, 2, 2, 3, true, LEAD_MELODY, 24, false};
const Section mind_break{"break: chords only", {{{55, MAJ7}, {54, MIN7}, {52, MIN7}, {57, SUS4}}}, 0, 1, 1, true, LEAD_NONE, 25, false};
const Section mind_end{"last chord", {{{50, MAJ7}, {50, MAJ7}, {50, MAJ7}, {50, MAJ7}}}, 0, 0, 0, true, LEAD_NONE, 0, true};

// The act-two story and its credits: F major, bright and bouncy.
const Style bish_style{"Bishoujo Sky", 128, S_LEAD, {0.7f, 0.6f, 0.6f, 0.6f, 0.55f, 0.8f, 0.6f}, 2.2f,
                       {60, 48, 28, 50, 20, 32, 32}};
const Section bish_intro{"intro: chords and bass", {{{53, MAJ}, {48, MAJ}, {50, MIN}, {58, MAJ}}}, 1, 1, 1, true, LEAD_NONE, 31, false};
const Section bish_verse{"verse: melody", {{{50, MIN}, {58, MAJ}, {53, MAJ}, {48, MAJ}}}, 2, 1, 2, true, LEAD_MELODY, 32, false};
const Section bish_verse2{"verse, second melody", {{{50, MIN}, {58, MAJ}, {53, MAJ}, {48, MAJ}}}, 2, 2, 2, true, LEAD_MELODY, 33, false};
const Section bish_chorus{"chorus", {{{53, MAJ7}, {48, MAJ}, {50, MIN7}, {58, MAJ7}}}, 3, 2, 3, true, LEAD_MELODY, 34, false};
const Section bish_chorus2{"chorus, second melody", {{{53, MAJ7}, {48, MAJ}, {50, MIN7}, {58, MAJ7}}}, 3, 2, 3, true, LEAD_MELODY, 35, false};
const Section bish_break{"break: chords and arpeggio", {{{58, MAJ7}, {57, MIN7}, {55, MIN7}, {48, SUS4}}}, 0, 1, 1, true, LEAD_ARP, 36, false};
const Section bish_end{"last chord", {{{53, MAJ}, {53, MAJ}, {53, MAJ}, {53, MAJ}}}, 0, 0, 0, true, LEAD_NONE, 0, true};

struct SongPlan {
  const char* file;
  const Style* style;
  std::vector<const Section*> orders;
};

std::vector<SongPlan> plans() {
  std::vector<SongPlan> v;
  v.push_back({"act.uni", &act_style, {&act_intro, &act_end}});
  v.push_back({"wenz.uni", &wenz_style,
               {&wenz_intro, &wenz_build, &wenz_a, &wenz_a2, &wenz_b, &wenz_b2, &wenz_break, &wenz_a,
                &wenz_b, &wenz_b2, &wenz_end}});
  // Act one uses orders 0..10; act two starts at 22 for the landscape credits. Order 1 is
  // entered at row 16 and order 8 at row 32 (see LAYOUT.md for the waits this serves).
  std::vector<const Section*> mind = {&mind_intro, &mind_a_late, &mind_b, &mind_b2, &mind_b, &mind_b2,
                                      &mind_break, &mind_a, &mind_lift, &mind_b2, &mind_b, &mind_break};
  for (int i = 0; i < 2; i++) mind.insert(mind.end(), {&mind_a, &mind_b, &mind_b2, &mind_b, &mind_b2});
  mind.insert(mind.end(), {&mind_b, &mind_b2, &mind_b, &mind_end});  // 22, 23, 24, 25
  v.push_back({"mind.uni", &mind_style, mind});
  // Orders 0..29 play under the story; 30 onward under the credits and the closing scroll.
  std::vector<const Section*> bish = {&bish_intro};
  while (bish.size() < 29) bish.insert(bish.end(), {&bish_verse, &bish_chorus, &bish_verse2, &bish_chorus2, &bish_break});
  bish.resize(29);
  bish.push_back(&bish_break);  // 29
  while (bish.size() < 47) bish.insert(bish.end(), {&bish_chorus, &bish_verse, &bish_chorus2, &bish_break});
  bish.resize(47);
  bish.push_back(&bish_end);  // 47
  v.push_back({"bishoujo.uni", &bish_style, bish});
  return v;
}

}  // namespace

Tune composeSong(const std::string& file) {
  for (const SongPlan& p : plans())
    if (file == p.file) return assemble(*p.style, p.orders);
  return Tune{};
}

std::vector<std::string> songSections(const std::string& file) {
  std::vector<std::string> out;
  for (const SongPlan& p : plans())
    if (file == p.file)
      for (const Section* s : p.orders) out.push_back(s->name);
  return out;
}
