// A Matroska stream written as it goes, for the video pipe: raw RGB24 pictures and 16-bit PCM
// sound, each block with its time, so that a reader gets only the frames that changed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What the stream carries. Times are in microseconds of the platform clock.
struct PcMkvLayout {
  int width = 320, height = 200;                  // the pictures, RGB24, rows top to bottom
  int display_width = 320, display_height = 240;  // the shape they are shown at (4:3)
  uint64_t frame_ns = 0;                          // a picture's nominal length; 0: none given
  int audio_rate = 0;                             // 0: no sound track
  int audio_channels = 0;                         // interleaved signed 16-bit little-endian
};

inline constexpr int PC_MKV_VIDEO_TRACK = 1;
inline constexpr int PC_MKV_AUDIO_TRACK = 2;
// The most bytes pc_mkv_block_head writes.
inline constexpr size_t PC_MKV_BLOCK_HEAD_BYTES = 40;

// The stream's head: the EBML header, a segment of unknown length (the stream ends where its
// writer stops), the segment's info (time unit 1 µs) and its tracks: the pictures as track
// PC_MKV_VIDEO_TRACK, the sound, when there is any, as PC_MKV_AUDIO_TRACK. Pure.
std::vector<uint8_t> pc_mkv_head(const PcMkvLayout& layout);

// The head of a cluster holding one block of `bytes` bytes for `track` at `time_us`; the
// block's bytes follow it in the stream. Writes at most PC_MKV_BLOCK_HEAD_BYTES into `out`
// and returns how many. Pure.
size_t pc_mkv_block_head(uint8_t* out, int track, uint64_t time_us, size_t bytes);
