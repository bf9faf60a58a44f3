// The audio sink: where mixed sound goes (SDL audio, the WAV recorder, or nowhere).
#pragma once
#include <cstddef>
#include <cstdint>

// Open the sink for interleaved signed 16-bit (bits 16) or unsigned 8-bit (bits 8) frames.
// Returns false when there is no device; callers then run on silently. Main flow.
bool pc_audio_open(int rate, int channels, int bits);
// Hand over `frames` sample frames. Never blocks. Any context.
void pc_audio_write(const void* data, size_t frames);
// Frames handed over but not yet heard (0 for the recorder and the null sink).
size_t pc_audio_queued();
void pc_audio_close();
// Why the last pc_audio_open found no device on the window backend (SDL's reason), or null:
// it opened, or the backend has no devices to find (headless). Main flow.
const char* pc_audio_missing();
