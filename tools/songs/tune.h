// The song representation the composer writes and the UNI writer reads: patterns, cells, samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Effects a cell may carry (one per cell), with the parameter each takes.
enum TuneFx : uint8_t {
  FX_NONE = 0,
  FX_ARPEGGIO,  // xy: semitones up on the 2nd and 3rd tick of each three
  FX_VIBRATO,   // xy: speed x, depth y
  FX_VOLSLIDE,  // x0 up by x per tick, 0y down by y per tick
  FX_CUT,       // cut the note after `param` ticks
};

struct TuneCell {
  int8_t note = -1;    // 0..119; note 48 plays a sample at its rate
  int8_t sample = -1;  // 0-based; a note needs one the first time a channel plays
  int8_t volume = -1;  // 0..64 for this note
  TuneFx fx = FX_NONE;
  uint8_t param = 0;
  bool operator==(const TuneCell&) const = default;
};

struct TunePattern {
  int rows = 64;
  std::vector<TuneCell> cells;  // rows * channels, row-major
  // The row at which the next order starts: 0 for its top; otherwise the pattern's last row
  // carries a pattern break to that row, and the next order's rows above it are never played.
  int next_row = 0;
};

struct TuneSample {
  std::string name;
  std::vector<int16_t> data;  // mono frames
  uint32_t rate = 8363;       // Hz at note 48
  uint8_t volume = 64;        // default, 0..64
  uint32_t loop_start = 0;    // a loop when loop_end > loop_start
  uint32_t loop_end = 0;
};

// A song whose speed and tempo stay as set here for its whole length.
struct Tune {
  std::string title;
  int channels = 4;
  int speed = 6;    // ticks per row
  int tempo = 125;  // beats per minute: a tick lasts 2.5 / tempo seconds
  std::vector<uint8_t> panning;  // per channel, 0 left .. 128 centre .. 255 right
  std::vector<uint8_t> orders;   // pattern per position
  std::vector<TunePattern> patterns;
  std::vector<TuneSample> samples;
};

// A pattern of `rows` empty rows for `channels` channels.
TunePattern tunePattern(int channels, int rows = 64);
TuneCell& tuneCell(Tune& tune, TunePattern& pattern, int row, int channel);

// libmikmod's tick length in frames at `rate`: rate * 125 / (tempo * 50), truncated.
uint32_t tuneTickFrames(uint32_t rate, int tempo);
// The first row that plays at position `order`: the previous order's `next_row`, or 0.
int tuneEntryRow(const Tune& tune, int order);
// The rows that play at position `order`, from its entry row to its pattern's end.
int tunePlayedRows(const Tune& tune, int order);
// The frame at which position `order` starts (at its entry row), and at which its row `row`
// starts, when mixed at `rate`; the first tick starts at frame 0. Rows above the entry row
// never play: they count as the entry row.
uint64_t tuneFrameAt(const Tune& tune, uint32_t rate, int order);
uint64_t tuneFrameAt(const Tune& tune, uint32_t rate, int order, int row);
// The whole song in frames at `rate`.
uint64_t tuneFrames(const Tune& tune, uint32_t rate);

// Where the player stands: the position and the row within its pattern.
struct TunePlace {
  int order = 0;
  int row = 0;
  bool operator==(const TunePlace&) const = default;
};
// The place of the song's `played`-th row counted from its start (0 is position 0, row 0);
// past the last row, {orders.size(), 0}.
TunePlace tunePlaceOfRow(const Tune& tune, uint64_t played);

// The song as a UNI (UN06) module. False with `error` set when the song breaks a rule of
// the format (channel count, empty order list, a missing pattern or sample, a row too big)
// or a pattern break the player would not follow (to a row outside the next pattern, or on
// the last order, where libmikmod takes it for a jump back to the start).
bool tuneToUni(const Tune& tune, std::vector<uint8_t>* out, std::string* error);
