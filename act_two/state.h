// The show-wide state of act two: one record, set up once at start-up, shared by every scene.
#pragma once
#include <atomic>
#include <cstdint>

struct Pipeline;
struct World;
struct Song;
struct Sample;

inline constexpr int ACT2_PICTURE_BYTES = 80000;
inline constexpr int ACT2_OVERLAY_BYTES = 65536;
inline constexpr int ACT2_EXPLOSION_BYTES = 64000;
inline constexpr int ACT2_LINE_OFFSETS = 500;
inline constexpr int ACT2_STARS = 2000;
inline constexpr int ACT2_WAVE = 1024;
inline constexpr int ACT2_RIPPLE = 1024;
inline constexpr int ACT2_TUNNEL_ANGLES = 4096;
inline constexpr int ACT2_TEXTURE_SLOTS = 6;

// The sample list in load order; a scene names its sample by this index.
enum Act2Sample { SAMPLE_SUOMI, SAMPLE_RADIO1, SAMPLE_BLAST, SAMPLE_SWOOSH, SAMPLE_LASER, ACT2_SAMPLES };

struct RippleRecord {
  int32_t value;
  uint8_t direction;  // 0 or 1
};

struct ActTwoState {
  int32_t cpuOption = 1;  // 2 after "486DX4", 3 after "486DX2"; above 1 the slower variants
  // Written by the timer interrupt (its own thread in the window backend), read whole by
  // the main flow.
  std::atomic<uint32_t> tickCount{0};
  // Written by the main flow only; cleared around blocking inserts so the clock stands still.
  std::atomic<uint8_t> clockRunning{1};
  uint32_t ticksPerSecond = 0;  // measured at the start of the opening flight
  int32_t sceneFps = 30;
  int32_t frameIndex = 0;
  int32_t scenePart = 0;

  uint8_t picturePalette[768] = {};
  uint8_t* pictureBuffer = nullptr;     // 80000 bytes
  uint8_t* overlayBuffer = nullptr;     // 65536 bytes
  uint8_t* explosionPicture = nullptr;  // 64000 bytes, "expl.raw"

  int32_t lineOffset[ACT2_LINE_OFFSETS] = {};  // 320 * i
  uint8_t starColour[ACT2_STARS] = {};          // 128..191
  int32_t waveTable[ACT2_WAVE] = {};            // period 64, amplitude 10
  RippleRecord rippleTable[ACT2_RIPPLE] = {};
  int32_t tunnelSin[ACT2_TUNNEL_ANGLES] = {};   // sin(i * 6.28 / 4095) * 1024
  int32_t tunnelCos[ACT2_TUNNEL_ANGLES] = {};

  Pipeline* mainPipeline = nullptr;    // 3500 faces
  Pipeline* starPipeline = nullptr;    // 1500
  Pipeline* endingPipeline = nullptr;  // 2000, during the ending only
  World* starWorld = nullptr;

  Song* mindSong = nullptr;      // "mind.uni"
  Song* bishoujoSong = nullptr;  // "bishoujo.uni"
  Song* actSong = nullptr;       // "act.uni"
  Sample* samples[ACT2_SAMPLES] = {};
};

extern ActTwoState act2;

// Step 1 and step 10 of the start-up: lineOffset and starColour (from the unseeded standard
// generator), then waveTable, rippleTable and the tunnel tables.
void fillLineTables();
void fillWaveTables();
