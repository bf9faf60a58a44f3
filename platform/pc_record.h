// The headless recorder: frames.log, PNG snapshots, the raw video pipe and audio.wav.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// CRC-32 (zlib) of the 64000 display bytes followed by the 768 DAC bytes. Reuses the work of
// the previous call for every part of the frame that did not change.
uint32_t pc_frame_crc(const uint8_t* display, const uint8_t* dac);

struct PcRecordSettings {
  std::string dir;                    // empty: no frames.log, no audio.wav
  std::vector<uint64_t> snapshots_ms; // KIV_SNAPSHOTS, sorted
  std::string pipe_command;           // KIV_VIDEO_PIPE
};

// Open the recording; false (and a message on stderr) when its files cannot be made.
bool pc_record_open(const PcRecordSettings& settings);
bool pc_record_active();
// One shown frame at `time_us`. Returns its CRC.
uint32_t pc_record_frame(uint64_t time_us, const uint8_t* display, const uint8_t* dac);
bool pc_record_audio_open(int rate, int channels, int bits);
void pc_record_audio(const void* data, size_t frames);
void pc_record_audio_close();
// Flush everything and fix the WAV header; the recording is closed afterwards.
void pc_record_close();

// The frame as 320x200 RGB24 through the DAC, 6-bit components widened to 8 bits.
void pc_frame_rgb(const uint8_t* display, const uint8_t* dac, uint8_t* rgb);
// Write an RGB24 PNG (a frame is 320x200); false on failure.
bool pc_write_png(const std::string& path, const uint8_t* rgb, int width = 320, int height = 200);
