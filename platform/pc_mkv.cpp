// The Matroska stream of the video pipe: EBML elements written front to back, never revisited.
#include "platform/pc_mkv.h"

#include <cstring>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;

// An element ID, written with its length marker as the format spells it.
void put_id(Bytes& out, uint32_t id) {
  // Leading zero bytes are dropped, so the constant alone sets the length: 0xAE goes out as one
  // byte, 0x4286 as two, 0x1A45DFA3 as four.
  int n = 4;
  while (n > 1 && (id >> (8 * (n - 1))) == 0) n--;
  for (int i = n - 1; i >= 0; i--) out.push_back(uint8_t(id >> (8 * i)));
}

// An element size in the shortest EBML variable-length form (all ones is reserved for
// "unknown", so a value uses it only in the next longer form).
int size_length(uint64_t v) {
  // n bytes carry 7 * n value bits. The -1 keeps the all-ones pattern free: 126 still fits one
  // byte (FE), while 127 takes two (40 7F).
  int n = 1;
  while (n < 8 && v >= (uint64_t(1) << (7 * n)) - 1) n++;
  return n;
}

// Big-endian, with the length marker set in the first byte. `n` must come from size_length(v) or
// be larger, else value bits run into the marker.
void put_size(uint8_t* out, uint64_t v, int n) {
  for (int i = 0; i < n; i++) out[i] = uint8_t(v >> (8 * (n - 1 - i)));
  out[0] |= uint8_t(0x80 >> (n - 1));
}

void put_size(Bytes& out, uint64_t v) {
  uint8_t b[8];
  const int n = size_length(v);
  put_size(b, v, n);
  out.insert(out.end(), b, b + n);
}

// The size stands before the body, so a body must be complete before it is wrapped: nested
// elements are built from the inside out.
void put_element(Bytes& out, uint32_t id, const Bytes& body) {
  put_id(out, id);
  put_size(out, body.size());
  out.insert(out.end(), body.begin(), body.end());
}

// Zero still gets one byte of body. 1000 under TIMESTAMP_SCALE becomes 2A D7 B1 82 03 E8: ID, size
// 2, value.
void put_uint(Bytes& out, uint32_t id, uint64_t v) {
  Bytes body;
  int n = 1;
  while (n < 8 && (v >> (8 * n)) != 0) n++;
  for (int i = n - 1; i >= 0; i--) body.push_back(uint8_t(v >> (8 * i)));
  put_element(out, id, body);
}

void put_string(Bytes& out, uint32_t id, const std::string& s) { put_element(out, id, Bytes(s.begin(), s.end())); }

void put_float(Bytes& out, uint32_t id, double v) {
  uint64_t bits;
  // Copying the bits and shifting them out gives big-endian order whatever the host's own.
  std::memcpy(&bits, &v, sizeof bits);
  Bytes body;
  for (int i = 7; i >= 0; i--) body.push_back(uint8_t(bits >> (8 * i)));
  put_element(out, id, body);
}

// Element IDs.
constexpr uint32_t EBML = 0x1A45DFA3, EBML_VERSION = 0x4286, EBML_READ_VERSION = 0x42F7,
                   EBML_MAX_ID_LENGTH = 0x42F2, EBML_MAX_SIZE_LENGTH = 0x42F3, DOC_TYPE = 0x4282,
                   DOC_TYPE_VERSION = 0x4287, DOC_TYPE_READ_VERSION = 0x4285;
constexpr uint32_t SEGMENT = 0x18538067, INFO = 0x1549A966, TIMESTAMP_SCALE = 0x2AD7B1,
                   MUXING_APP = 0x4D80, WRITING_APP = 0x5741;
constexpr uint32_t TRACKS = 0x1654AE6B, TRACK_ENTRY = 0xAE, TRACK_NUMBER = 0xD7, TRACK_UID = 0x73C5,
                   TRACK_TYPE = 0x83, FLAG_LACING = 0x9C, CODEC_ID = 0x86, DEFAULT_DURATION = 0x23E383;
constexpr uint32_t VIDEO = 0xE0, PIXEL_WIDTH = 0xB0, PIXEL_HEIGHT = 0xBA, DISPLAY_WIDTH = 0x54B0,
                   DISPLAY_HEIGHT = 0x54BA, COLOUR_SPACE = 0x2EB524;
constexpr uint32_t AUDIO = 0xE1, SAMPLING_FREQUENCY = 0xB5, CHANNELS = 0x9F, BIT_DEPTH = 0x6264;
constexpr uint32_t CLUSTER = 0x1F43B675, TIMESTAMP = 0xE7, SIMPLE_BLOCK = 0xA3;

Bytes video_track(const PcMkvLayout& l) {
  Bytes video, t;
  put_uint(video, PIXEL_WIDTH, uint64_t(l.width));
  put_uint(video, PIXEL_HEIGHT, uint64_t(l.height));
  put_uint(video, DISPLAY_WIDTH, uint64_t(l.display_width));
  put_uint(video, DISPLAY_HEIGHT, uint64_t(l.display_height));
  put_string(video, COLOUR_SPACE, std::string("RGB\x18", 4));  // packed 8-bit R, G, B
  put_uint(t, TRACK_NUMBER, PC_MKV_VIDEO_TRACK);
  put_uint(t, TRACK_UID, PC_MKV_VIDEO_TRACK);
  put_uint(t, TRACK_TYPE, 1);
  put_uint(t, FLAG_LACING, 0);
  put_string(t, CODEC_ID, "V_UNCOMPRESSED");
  // With no nominal length the element is left out, not written as 0; the blocks' own times then
  // have to do.
  if (l.frame_ns) put_uint(t, DEFAULT_DURATION, l.frame_ns);
  put_element(t, VIDEO, video);
  return t;
}

Bytes audio_track(const PcMkvLayout& l) {
  Bytes audio, t;
  put_float(audio, SAMPLING_FREQUENCY, double(l.audio_rate));
  put_uint(audio, CHANNELS, uint64_t(l.audio_channels));
  // Fixed to match the codec ID below: 8-bit sound must be widened to 16 bits before it is sent.
  put_uint(audio, BIT_DEPTH, 16);
  put_uint(t, TRACK_NUMBER, PC_MKV_AUDIO_TRACK);
  put_uint(t, TRACK_UID, PC_MKV_AUDIO_TRACK);
  put_uint(t, TRACK_TYPE, 2);
  put_uint(t, FLAG_LACING, 0);
  put_string(t, CODEC_ID, "A_PCM/INT/LIT");
  put_element(t, AUDIO, audio);
  return t;
}

}  // namespace

std::vector<uint8_t> pc_mkv_head(const PcMkvLayout& layout) {
  Bytes ebml, info, tracks, out;
  put_uint(ebml, EBML_VERSION, 1);
  put_uint(ebml, EBML_READ_VERSION, 1);
  put_uint(ebml, EBML_MAX_ID_LENGTH, 4);
  put_uint(ebml, EBML_MAX_SIZE_LENGTH, 8);
  put_string(ebml, DOC_TYPE, "matroska");
  put_uint(ebml, DOC_TYPE_VERSION, 4);
  put_uint(ebml, DOC_TYPE_READ_VERSION, 2);
  put_element(out, EBML, ebml);
  put_id(out, SEGMENT);
  // The eight-byte size form with all 56 value bits set means "unknown". Nothing closes the
  // segment, so the info, the tracks and every later cluster simply follow as its children.
  const uint8_t unknown[8] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  out.insert(out.end(), unknown, unknown + 8);
  put_uint(info, TIMESTAMP_SCALE, 1000);  // nanoseconds per time unit
  put_string(info, MUXING_APP, "kiv");
  put_string(info, WRITING_APP, "kiv");
  put_element(out, INFO, info);
  put_element(tracks, TRACK_ENTRY, video_track(layout));
  if (layout.audio_rate > 0 && layout.audio_channels > 0) put_element(tracks, TRACK_ENTRY, audio_track(layout));
  put_element(out, TRACKS, tracks);
  return out;
}

size_t pc_mkv_block_head(uint8_t* out, int track, uint64_t time_us, size_t bytes) {
  // Each block has a cluster of its own, so its time is the cluster's and needs no 16-bit
  // offset: track number, offset 0, flags "key frame".
  Bytes time;
  put_uint(time, TIMESTAMP, time_us);
  // The 4 bytes are the track number, the two-byte offset and the flags. The payload is counted
  // here although the caller writes it, so exactly `bytes` bytes must follow.
  const uint64_t block = 4 + uint64_t(bytes);
  const int block_size = size_length(block);
  // Sizes are worked out from the inside out, the 1 being SIMPLE_BLOCK's ID. A 192000-byte picture
  // at time 0 gives block 192004 (3 size bytes) and cluster 3 + 1 + 3 + 192004 = 192011, for a
  // head of 18 bytes.
  const uint64_t cluster = time.size() + 1 + uint64_t(block_size) + block;
  const int cluster_size = size_length(cluster);
  size_t n = 0;
  for (int i = 3; i >= 0; i--) out[n++] = uint8_t(CLUSTER >> (8 * i));
  put_size(out + n, cluster, cluster_size);
  n += size_t(cluster_size);
  std::memcpy(out + n, time.data(), time.size());
  n += time.size();
  out[n++] = uint8_t(SIMPLE_BLOCK);
  put_size(out + n, block, block_size);
  n += size_t(block_size);
  // The marker bit makes this a one-byte number, which only holds for tracks 1 to 126.
  out[n++] = uint8_t(0x80 | track);
  out[n++] = 0;
  out[n++] = 0;
  out[n++] = 0x80;
  return n;
}
