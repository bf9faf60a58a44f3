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

const char* sndfile_check_module(const std::vector<char>& data) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const size_t size = data.size();
  if (size < 4) return nullptr;  // too short for any format: the loaders say so
  if (std::memcmp(p, "APUN", 4) == 0) return "Unsupported UNI variant";
  if (std::memcmp(p, "UN0", 3) != 0) return nullptr;
  if (p[3] != '6') return "Unsupported UNI variant";
  if (size < 24) return MikMod_strerror(MMERR_LOADING_HEADER);
  const uint32_t channels = p[7];
  const uint32_t positions = be16(p + 9);
  const uint32_t patterns = be16(p + 11);
  if (channels < 1 || channels > 64) return "Bad channel count";
  if (positions < 1 || patterns < 1) return MikMod_strerror(MMERR_LOADING_HEADER);
  size_t at = 24;
  for (int s = 0; s < 3; s++) {  // song name, original type, comment
    if (at + 2 > size) return MikMod_strerror(MMERR_LOADING_HEADER);
    at += 2 + le16(p + at);
  }
  if (at + positions > size) return MikMod_strerror(MMERR_LOADING_HEADER);
  for (uint32_t i = 0; i < positions; i++) {
    // 255 would become the end-of-song marker, which a song without wrap never leaves.
    if (p[at + i] >= patterns || p[at + i] == 255) return "Order names a missing pattern";
  }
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
