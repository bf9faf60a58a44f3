// Checks on song and sample files before libmikmod reads them: size, UNI header, WAV layout.
#include "sound/sndfile.h"

#include <mikmod.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/pc_wav.h"

[[maybe_unused]] static const char rcsid[] = "$Id: SNDFILE.C 1.2 1996/03/28 14:02:37 zorvath Exp $";

namespace {

uint32_t le16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }
uint32_t be16(const unsigned char* p) { return p[0] << 8 | p[1]; }
uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }

}  // namespace

bool sndfile_read(const char* path, std::vector<char>* data) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  data->clear();
  char block[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
    if (data->size() + n > static_cast<size_t>(SNDFILE_MAX_BYTES)) {
      ok = false;
      break;
    }
    data->insert(data->end(), block, block + n);
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok;
}

namespace {

// A read position that never passes the end of the file.
struct UniCursor {
  const unsigned char* p;
  size_t size, at;
  bool take(size_t n) {
    if (n > size - at) return false;
    at += n;
    return true;
  }
  bool string() { return at + 2 <= size && take(2 + le16(p + at)); }
};

constexpr uint32_t UNI_XM_PERIODS = 0x0001;   // module flag: a sample's speed is an XM finetune
constexpr uint32_t UNI_INSTRUMENTS = 0x0004;  // module flag: instrument records follow the samples
constexpr uint32_t UNI_MAX_FINETUNE = 255;    // finetune + 128, as the period tables are indexed
constexpr uint32_t UNI_SAMPLE_16BIT = 0x0001;
constexpr size_t UNI_SAMPLE_HEADER = 35;      // before the sample's name
constexpr size_t UNI_INSTRUMENT_HEAD = 13;    // before the three envelopes
constexpr size_t UNI_ENVELOPE_HEAD = 6;
constexpr size_t UNI_NOTES = 120;

}  // namespace

const char* sndfile_check_module(const std::vector<char>& data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const size_t size = data.size();
  if (size < 4) return nullptr;  // too short for any format: the loaders say so
  if (std::memcmp(p, "APUN", 4) == 0) return "Unsupported UNI variant";
  if (std::memcmp(p, "UN0", 3) != 0) return nullptr;
  if (p[3] != '6') return "Unsupported UNI variant";
  const char* header = MikMod_strerror(MMERR_LOADING_HEADER);
  if (size < 24) return header;
  const uint32_t flags = be16(p + 5);
  const uint32_t channels = p[7];
  const uint32_t positions = be16(p + 9);
  const uint32_t patterns = be16(p + 11);
  const uint32_t tracks = be16(p + 13);
  const uint32_t instruments = be16(p + 15);
  const uint32_t samples = be16(p + 17);
  if (channels < 1 || channels > 64) return "Bad channel count";
  if (positions < 1 || patterns < 1) return header;
  // Without instrument records an instrument byte is a sample number, believed below numins.
  if (!(flags & UNI_INSTRUMENTS) && instruments > samples) return header;
  UniCursor c{p, size, 24};
  for (int s = 0; s < 3; s++)  // song name, original type, comment
    if (!c.string()) return header;
  const size_t orders = c.at;
  if (!c.take(positions)) return header;
  for (uint32_t i = 0; i < positions; i++) {
    // 255 would become the end-of-song marker, which a song without wrap never leaves.
    if (p[orders + i] >= patterns || p[orders + i] == 255) return "Order names a missing pattern";
  }
  if (!c.take(channels * 3)) return header;  // panning words, then volume bytes
  // Every part the loader reads must lie inside the file: the counts in the header are
  // only believed that far, so a small file cannot make the loader allocate for thousands
  // of tracks or a sample of gigabytes.
  std::vector<uint64_t> sample_bytes;  // grows only with headers found inside the file
  for (uint32_t i = 0; i < samples; i++) {
    const size_t at = c.at;
    if (!c.take(UNI_SAMPLE_HEADER) || !c.string()) return header;
    const uint32_t speed = be32(p + at + 2);
    if ((flags & UNI_XM_PERIODS) && speed > UNI_MAX_FINETUNE) return header;
    const uint32_t length = be32(p + at + 9);
    // The loader clamps a loop's end to the sample, not its start, where a reversed or
    // UST-looped sample begins to play.
    const uint32_t loop_start = be32(p + at + 13);
    if (loop_start > length) return header;
    sample_bytes.push_back(uint64_t(length) * (be16(p + at) & UNI_SAMPLE_16BIT ? 2 : 1));
  }
  if (flags & UNI_INSTRUMENTS) {
    for (uint32_t i = 0; i < instruments; i++) {
      if (!c.take(UNI_INSTRUMENT_HEAD)) return header;
      for (int e = 0; e < 3; e++) {  // volume, panning and pitch envelopes
        const size_t at = c.at;
        if (!c.take(UNI_ENVELOPE_HEAD)) return header;
        const uint32_t points = p[at + 1];
        if (points > ENVPOINTS || !c.take(points * 4)) return header;
      }
      const size_t notes = c.at;
      if (!c.take(2 * UNI_NOTES) || !c.string()) return header;
      for (size_t n = 0; n < UNI_NOTES; n++)
        if (p[notes + n] >= samples) return header;  // the player would index past the samples
    }
  }
  const char* pattern = MikMod_strerror(MMERR_LOADING_PATTERN);
  if (!c.take(size_t(patterns) * 2) || !c.take(size_t(patterns) * channels * 2)) return pattern;
  const char* track = MikMod_strerror(MMERR_LOADING_TRACK);
  for (uint32_t i = 0; i < tracks; i++) {
    if (c.at + 2 > size) return track;
    const uint32_t length = be16(p + c.at);
    if (length == 0 || !c.take(2 + size_t(length))) return track;
  }
  for (uint64_t bytes : sample_bytes)
    if (!c.take(size_t(bytes))) return MikMod_strerror(MMERR_LOADING_SAMPLEINFO);
  return nullptr;
}

const char* sndfile_check_loaded(MODULE* m) {
  if (m->numchn < 1 || m->numchn > 64) return "Bad channel count";
  if (!m->positions || !m->pattrows) return MikMod_strerror(MMERR_LOADING_HEADER);
  UWORD playable = 0;
  while (playable < m->numpos && m->positions[playable] < m->numpat &&
         m->pattrows[m->positions[playable]] > 0)
    playable++;
  if (playable == 0) return "Song has no playable order";
  m->numpos = playable;
  return nullptr;
}

const char* sndfile_check_wav(const std::vector<char>& data, std::vector<char>* clean) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const size_t size = data.size();
  if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
    return "Not a WAV file";
  const unsigned char* fmt = nullptr;
  const unsigned char* samples = nullptr;
  size_t sample_bytes = 0;
  size_t at = 12;
  while (at + 8 <= size && !(fmt && samples)) {
    const size_t len = le32(p + at + 4);
    const size_t body = at + 8;
    const size_t avail = size - body;
    if (std::memcmp(p + at, "fmt ", 4) == 0) {
      if (len < 16 || len > avail) return "Not a WAV file";
      fmt = p + body;
    } else if (std::memcmp(p + at, "data", 4) == 0) {
      samples = p + body;
      sample_bytes = len < avail ? len : avail;  // a cut-off recording plays what it has
    }
    if (len > avail) break;
    at = body + len + (len & 1);
  }
  if (!fmt || !samples) return "Not a WAV file";
  const uint32_t tag = le16(fmt), channels = le16(fmt + 2), rate = le32(fmt + 4);
  const uint32_t bits = le16(fmt + 14);
  if (channels != 1) return "Only mono WAV's are supported";
  if (tag != 1 || (bits != 8 && bits != 16)) return "Only 8 and 16 bit PCM WAV's are supported";
  if (rate == 0 || rate > 1000000) return "Not a WAV file";
  const uint32_t align = bits / 8;
  sample_bytes -= sample_bytes % align;
  uint8_t header[PC_WAV_HEADER_BYTES];
  pc_wav_header(header, rate, 1, static_cast<int>(bits), static_cast<uint32_t>(sample_bytes));
  clean->assign(reinterpret_cast<const char*>(header), reinterpret_cast<const char*>(header) + sizeof header);
  clean->insert(clean->end(), reinterpret_cast<const char*>(samples),
                reinterpret_cast<const char*>(samples) + sample_bytes);
  return nullptr;
}
