// The headless recorder: frames.log, PNG snapshots, the raw video pipe and audio.wav.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// CRC-32 (zlib) of the 64000 display bytes followed by the 768 DAC bytes. A frame equal to the
// one of the previous call costs a compare: its CRC is reused.
uint32_t pc_frame_crc(const uint8_t* display, const uint8_t* dac);

// What the video pipe carries (KIV_VIDEO_PIPE_FORMAT).
enum class PcPipeFormat {
  raw,  // every retrace as raw RGB24 320x200, nothing else
  mkv,  // a Matroska stream: only the frames that changed, each with its time (and the last
        // retrace, so the stream ends where the recording does), and the sound as 16-bit PCM
        // of exactly the span from the first retrace to the end of the last
};

struct PcRecordSettings {
  std::string dir;                    // empty: no frames.log, no audio.wav
  std::vector<uint64_t> snapshots_ms; // KIV_SNAPSHOTS, sorted
  std::string pipe_command;           // KIV_VIDEO_PIPE
  PcPipeFormat pipe_format = PcPipeFormat::raw;
  bool audio_hq = false;              // KIV_RECORD_AUDIO=hq: mix at 44100 Hz, 16-bit
};

// Reads KIV_VIDEO_PIPE_FORMAT ("raw" or "mkv") and KIV_RECORD_AUDIO ("hq") into `settings`;
// unset or empty leaves the defaults. Any other value prints "kiv: NAME=VALUE: want ..." on
// standard error and returns false. Main flow.
bool pc_record_read_options(PcRecordSettings& settings);
// Whether the sound layer is to mix at 44100 Hz, 16-bit: a recording is open and asked for
// it. Main flow.
bool pc_record_audio_hq();

// Every write, flush and close of the recording is checked. The first one that fails prints
// "kiv: cannot write DIR/FILE: <reason>" (or names the video pipe) on standard error, once,
// and stops the whole recording at that point: each file keeps what reached it, whole
// (frames.log is cut back to its last whole line, audio.wav to its last whole sample frame
// with a header that counts exactly those), and pc_record_close then answers false. The act
// itself runs on to its orderly end. Main flow, or the timer interrupt for the audio.

// Open the recording; false (and a message on stderr) when its files cannot be made.
bool pc_record_open(const PcRecordSettings& settings);
bool pc_record_active();
// One shown frame at `time_us`: its frames.log line, the snapshots due, and the video pipe
// (every retrace raw, or in the Matroska stream only when it changed). Returns its CRC.
uint32_t pc_record_frame(uint64_t time_us, const uint8_t* display, const uint8_t* dac);
// audio.wav. While it records, its header and frames.log are brought up to date on disk
// after every second of sound, so that even a killed process leaves a WAV that players read
// up to its last second. The first frame handed over is frame `first_frame` of the sound
// counted from clock 0 (more than 0 when the recording starts later): the video pipe's stream
// times the sound by it.
bool pc_record_audio_open(int rate, int channels, int bits, uint64_t first_frame = 0);
void pc_record_audio(const void* data, size_t frames);
void pc_record_audio_close();
// Flush everything, fix the WAV header and wait for the video pipe's command; the recording
// is closed afterwards. False when any part of it failed (already reported), or when the
// video pipe's command did not end with status 0.
bool pc_record_close();
// A stop was asked for by a signal: a write waiting on the video pipe gives up the frame,
// and the pipe's command is not judged by its status. Async-signal-safe.
void pc_record_interrupt();
// The last resort of a second signal: the WAV header is made to count the sample frames that
// are in the file already, with nothing but async-signal-safe calls. Buffered log lines are
// lost. Async-signal-safe.
void pc_record_signal_close();
// Where the recording's frames.log is ("" without one) and the time of its last line.
std::string pc_record_dir();
uint64_t pc_record_last_time_us();

// The frame as 320x200 RGB24 through the DAC, 6-bit components widened to 8 bits.
void pc_frame_rgb(const uint8_t* display, const uint8_t* dac, uint8_t* rgb);
// Write an RGB24 PNG (a frame is 320x200); false on failure, with errno saying why.
bool pc_write_png(const std::string& path, const uint8_t* rgb, int width = 320, int height = 200);
