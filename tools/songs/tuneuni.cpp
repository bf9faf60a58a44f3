// Writes a song as a UNI (UN06) module that libmikmod's UNI loader reads, and the song's timing.
#include <algorithm>
#include <map>

#include "tools/songs/tune.h"

namespace {

// UniTrack opcodes as UN06 files number them.
constexpr uint8_t UNI_NOTE = 1;
constexpr uint8_t UNI_INSTRUMENT = 2;
constexpr uint8_t UNI_ARPEGGIO = 3;   // ProTracker 0xy
constexpr uint8_t UNI_VIBRATO = 7;    // ProTracker 4xy
constexpr uint8_t UNI_VOLSLIDE = 13;  // ProTracker Axy
constexpr uint8_t UNI_VOLUME = 15;    // ProTracker Cxx
constexpr uint8_t UNI_BREAK = 16;     // ProTracker Dxx, the row as a plain number
constexpr uint8_t UNI_EXTENDED = 17;  // ProTracker Exy (ECx: note cut)
constexpr int MAX_ROW_BYTES = 31;     // a row's length field is five bits
constexpr int MAX_REPEAT = 7;         // and its repeat count three

// UN06 sample flag bits.
constexpr uint16_t SMP_16BIT = 0x0001, SMP_SIGNED = 0x0002, SMP_LOOP = 0x0020;

// Appends to a vector it doesn't own, so that vector must outlive the writer. Numbers go out high
// byte first, and each helper keeps just the low bits of its 32-bit argument: be16(0x1234) appends
// 12 then 34.
struct Writer {
  std::vector<uint8_t>* out;
  void u8(uint32_t v) { out->push_back(static_cast<uint8_t>(v)); }
  void be16(uint32_t v) { u8(v >> 8); u8(v); }
  void be32(uint32_t v) { be16(v >> 16); be16(v & 0xFFFF); }
  void str(const std::string& s) {  // the loader's string length is little-endian
    u8(s.size() & 0xFF);
    u8(s.size() >> 8);
    out->insert(out->end(), s.begin(), s.end());
  }
};

// A negative sample, note or volume means the cell leaves that setting alone, so no opcode is
// written for it. Each part that is present takes two bytes, which limits a cell to 8 bytes.
std::vector<uint8_t> rowBytes(const TuneCell& c) {
  std::vector<uint8_t> ops;
  if (c.sample >= 0) ops.insert(ops.end(), {UNI_INSTRUMENT, static_cast<uint8_t>(c.sample)});
  if (c.note >= 0) ops.insert(ops.end(), {UNI_NOTE, static_cast<uint8_t>(c.note)});
  if (c.volume >= 0) ops.insert(ops.end(), {UNI_VOLUME, static_cast<uint8_t>(c.volume)});
  switch (c.fx) {
    case FX_NONE: break;
    case FX_ARPEGGIO: ops.insert(ops.end(), {UNI_ARPEGGIO, c.param}); break;
    case FX_VIBRATO: ops.insert(ops.end(), {UNI_VIBRATO, c.param}); break;
    case FX_VOLSLIDE: ops.insert(ops.end(), {UNI_VOLSLIDE, c.param}); break;
    case FX_CUT:
      // The high nibble C selects the note cut and the low nibble holds its tick, so a param of 3
      // becomes C3. The mask keeps a larger param from changing the sub-command.
      ops.insert(ops.end(), {UNI_EXTENDED, static_cast<uint8_t>(0xC0 | (c.param & 0x0F))});
      break;
  }
  return ops;
}

// What one channel does on one row; the first channel's last row also carries the pattern
// break to the next order's entry row, when there is one.
std::vector<uint8_t> rowOps(const Tune& tune, const TunePattern& p, int row, int channel) {
  std::vector<uint8_t> ops = rowBytes(p.cells[row * tune.channels + channel]);
  // A next_row of 0 stands for no break. The extra opcode also makes this row differ from the one
  // before it, so encodeTrack cannot fold the break into a run of repeats.
  if (channel == 0 && row == p.rows - 1 && p.next_row > 0)
    ops.insert(ops.end(), {UNI_BREAK, static_cast<uint8_t>(p.next_row)});
  return ops;
}

// One channel's column of a pattern as a UniTrack: runs of equal rows share one entry.
std::vector<uint8_t> encodeTrack(const Tune& tune, const TunePattern& p, int channel) {
  std::vector<uint8_t> track;
  int row = 0;
  while (row < p.rows) {
    const std::vector<uint8_t> ops = rowOps(tune, p, row, channel);
    int repeat = 0;
    // Ten equal rows become two entries: the first covers 8 rows (repeat 7, the limit) and the
    // second covers the remaining 2 (repeat 1). The test against p.rows keeps a run from passing
    // the end of the pattern.
    while (repeat < MAX_REPEAT && row + repeat + 1 < p.rows && rowOps(tune, p, row + repeat + 1, channel) == ops)
      repeat++;
    // The length counts this header byte as well as the opcodes. Four opcode bytes repeated for
    // two further rows give 2 << 5 | 5 = 69. The longest row is 8 cell bytes, 2 break bytes and
    // the header, 11 in all, which fits in five bits.
    track.push_back(static_cast<uint8_t>(repeat << 5 | (ops.size() + 1)));
    track.insert(track.end(), ops.begin(), ops.end());
    row += repeat + 1;
  }
  // Zero can mark the end because a row header has a length of at least 1, even for an empty row.
  track.push_back(0);
  return track;
}

// Returns false so that a caller can store the reason and leave in one statement; a null `error`
// just drops the text.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// Stops at the first broken rule. The encoder and the table writing in tuneToUni index without
// further tests, so they depend on these limits.
bool check(const Tune& t, std::string* error) {
  if (t.channels < 1 || t.channels > 64) return fail(error, "channels must be 1..64");
  if (static_cast<int>(t.panning.size()) != t.channels) return fail(error, "one panning per channel");
  if (t.speed < 1 || t.speed > 31) return fail(error, "speed must be 1..31");
  if (t.tempo < 32 || t.tempo > 255) return fail(error, "tempo must be 32..255");
  if (t.orders.empty() || t.orders.size() > 0xFFFF) return fail(error, "order list empty or too long");
  if (t.patterns.empty() || t.patterns.size() > 255) return fail(error, "patterns must be 1..255");
  if (t.samples.empty() || t.samples.size() > 255) return fail(error, "samples must be 1..255");
  // This has to come before the break checks below, which use the order entries as indices into
  // the patterns.
  for (uint8_t o : t.orders)
    if (o >= t.patterns.size()) return fail(error, "order names a missing pattern");
  // Breaks are checked per order position, not per pattern, because the same pattern may be
  // followed by different ones. A 64-row pattern may break to row 16 of a 32-row pattern, but not
  // to row 32.
  for (size_t i = 0; i < t.orders.size(); i++) {
    const TunePattern& p = t.patterns[t.orders[i]];
    if (p.next_row == 0) continue;
    if (i + 1 == t.orders.size()) return fail(error, "pattern break on the last order");
    // The player takes the row modulo the breaking pattern's length.
    if (p.next_row < 0 || p.next_row >= p.rows || p.next_row >= t.patterns[t.orders[i + 1]].rows)
      return fail(error, "pattern break to a row outside the next pattern");
  }
  for (const TunePattern& p : t.patterns) {
    // With at most 256 rows and 64 channels, the product on the next line stays at or below 16384.
    if (p.rows < 1 || p.rows > 256) return fail(error, "pattern rows must be 1..256");
    if (p.cells.size() != static_cast<size_t>(p.rows * t.channels)) return fail(error, "pattern size");
    for (const TuneCell& c : p.cells) {
      // These three tests look at upper bounds alone, since negative values mean an absent
      // setting.
      if (c.note > 119) return fail(error, "note above 119");
      if (c.sample >= static_cast<int>(t.samples.size())) return fail(error, "cell names a missing sample");
      if (c.volume > 64) return fail(error, "volume above 64");
    }
  }
  for (const TuneSample& s : t.samples) {
    // Equal loop ends pass here and mean that the sample does not loop.
    if (s.loop_end > s.data.size() || s.loop_start > s.loop_end) return fail(error, "sample loop outside its data");
    if (s.volume > 64 || s.rate == 0) return fail(error, "sample volume or rate");
  }
  return true;
}

}  // namespace

// Cells are stored row by row, with `channels` cells to a row. The count given here must equal the
// tune's channel count, or check rejects the pattern.
TunePattern tunePattern(int channels, int rows) {
  TunePattern p;
  p.rows = rows;
  p.cells.assign(static_cast<size_t>(rows * channels), TuneCell{});
  return p;
}

// at() throws when the index is outside the pattern, but a channel number at or above
// tune.channels can land in a later row instead, so callers must keep it in range. Resizing
// `cells` invalidates the returned reference.
TuneCell& tuneCell(Tune& tune, TunePattern& pattern, int row, int channel) {
  return pattern.cells.at(static_cast<size_t>(row * tune.channels + channel));
}

// A tick lasts 2.5 / tempo seconds, cut down to whole frames: 22050 Hz at tempo 125 gives 2756250
// / 6250 = 441. At tempo 130 the result is 424, with the fraction dropped. Tempo must not be 0.
uint32_t tuneTickFrames(uint32_t rate, int tempo) {
  return rate * 125u / (static_cast<uint32_t>(tempo) * 50u);
}

// The entry row is stored in the pattern played before this one, so the same pattern can start at
// different rows in different places. The first order starts at row 0.
int tuneEntryRow(const Tune& tune, int order) {
  if (order <= 0 || order > static_cast<int>(tune.orders.size())) return 0;
  return tune.patterns[tune.orders[order - 1]].next_row;
}

// A 64-row pattern entered at row 16 plays 48 rows. The clamp covers tunes that have not been
// through check, where the entry row may lie beyond the pattern.
int tunePlayedRows(const Tune& tune, int order) {
  if (order < 0 || order >= static_cast<int>(tune.orders.size())) return 0;
  return std::max(0, tune.patterns[tune.orders[order]].rows - tuneEntryRow(tune, order));
}

// Rows played before position `order` starts.
static uint64_t rowsBefore(const Tune& tune, int order) {
  uint64_t rows = 0;
  for (int i = 0; i < order && i < static_cast<int>(tune.orders.size()); i++) rows += tunePlayedRows(tune, i);
  return rows;
}

// Rows times ticks per row times frames per tick: 48 rows at speed 6 with 441-frame ticks start
// the order at frame 127008. Multiplying the already rounded tick length keeps the result a whole
// number of ticks.
uint64_t tuneFrameAt(const Tune& tune, uint32_t rate, int order) {
  return rowsBefore(tune, order) * tune.speed * tuneTickFrames(rate, tune.tempo);
}

uint64_t tuneFrameAt(const Tune& tune, uint32_t rate, int order, int row) {
  // A row above the entry row is never played, so it gets the time at which the order starts.
  const uint64_t rows = rowsBefore(tune, order) + std::max(0, row - tuneEntryRow(tune, order));
  return rows * tune.speed * tuneTickFrames(rate, tune.tempo);
}

uint64_t tuneFrames(const Tune& tune, uint32_t rate) {
  return tuneFrameAt(tune, rate, static_cast<int>(tune.orders.size()));
}

// Takes each order's played rows off the count until the remainder falls inside one. If the orders
// play 64 and 48 rows and the second is entered at row 16, then 70 played rows leave 6, giving
// order 1, row 22. Past the end, the order equals the order count.
TunePlace tunePlaceOfRow(const Tune& tune, uint64_t played) {
  for (int i = 0; i < static_cast<int>(tune.orders.size()); i++) {
    const uint64_t rows = static_cast<uint64_t>(tunePlayedRows(tune, i));
    if (played < rows) return {i, tuneEntryRow(tune, i) + static_cast<int>(played)};
    played -= rows;
  }
  return {static_cast<int>(tune.orders.size()), 0};
}

// Tracks are encoded and checked before `out` is cleared, so a failed call leaves the caller's
// vector as it was.
bool tuneToUni(const Tune& t, std::vector<uint8_t>* out, std::string* error) {
  if (!check(t, error)) return false;
  std::vector<std::vector<uint8_t>> tracks;
  std::map<std::vector<uint8_t>, uint16_t> index;
  std::vector<uint16_t> table;  // pattern-major: the track of each channel
  for (const TunePattern& p : t.patterns) {
    for (int c = 0; c < t.channels; c++) {
      std::vector<uint8_t> tr = encodeTrack(t, p, c);
      for (size_t i = 0; i + 1 < tr.size();) {  // every row must fit its length field
        if ((tr[i] & 0x1F) > MAX_ROW_BYTES) return fail(error, "row too big");
        i += tr[i] & 0x1F;
      }
      // Identical tracks are stored once. A new track gets the current size as its index, which is
      // its position after the push; a known one keeps its first index. At most 255 x 64 = 16320
      // tracks can arise, so the 16-bit index is enough.
      auto [it, fresh] = index.try_emplace(tr, static_cast<uint16_t>(tracks.size()));
      if (fresh) tracks.push_back(tr);
      table.push_back(it->second);
    }
  }
  if (tracks.size() > 0xFFFF) return fail(error, "too many tracks");

  out->clear();
  Writer w{out};
  out->insert(out->end(), {'U', 'N', '0', '6'});
  w.u8(0);
  w.be16(0);  // flags: Amiga periods, samples only
  w.u8(t.channels);
  w.u8(t.channels);
  w.be16(t.orders.size());
  w.be16(t.patterns.size());
  w.be16(tracks.size());
  w.be16(t.samples.size());  // instrument bytes address samples below this count
  w.be16(t.samples.size());
  w.be16(0);  // restart position (unused: songs end)
  w.u8(t.speed);
  w.u8(t.tempo);
  w.u8(128);  // full global volume
  w.str(t.title.empty() ? std::string("untitled") : t.title);
  w.str("Composed");
  w.str("");
  for (uint8_t o : t.orders) w.u8(o);
  for (uint8_t pan : t.panning) w.be16(pan);
  for (int c = 0; c < t.channels; c++) w.u8(64);
  for (const TuneSample& s : t.samples) {
    const bool loop = s.loop_end > s.loop_start;
    w.be16(SMP_16BIT | SMP_SIGNED | (loop ? SMP_LOOP : 0));
    w.be32(s.rate);
    w.u8(s.volume);
    w.be16(128);
    // The length counts 16-bit values, not bytes: 1000 here means 2000 bytes of sample data at the
    // end of the file.
    w.be32(s.data.size());
    w.be32(loop ? s.loop_start : 0);
    w.be32(loop ? s.loop_end : 0);
    w.be32(0);
    w.be32(0);
    w.u8(64);  // sample global volume: 0 would silence it
    for (int i = 0; i < 5; i++) w.u8(0);
    w.str(s.name.empty() ? std::string("sample") : s.name);
  }
  for (const TunePattern& p : t.patterns) w.be16(p.rows);
  // The track for pattern p and channel c is entry p * channels + c.
  for (uint16_t tr : table) w.be16(tr);
  for (const auto& tr : tracks) {
    w.be16(tr.size());
    out->insert(out->end(), tr.begin(), tr.end());
  }
  // Sample data follows in the same order as the headers. Its values are low byte first, unlike
  // the header numbers: -2 is written as FE FF.
  for (const TuneSample& s : t.samples)
    for (int16_t v : s.data) {
      w.u8(static_cast<uint16_t>(v) & 0xFF);
      w.u8(static_cast<uint16_t>(v) >> 8);
    }
  return true;
}
