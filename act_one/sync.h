// Keeping the act in time with its songs: the song's position and row, the waits on them.
#pragma once
#include <cstdint>

// Where the act reads the song's time from.
struct SongClock {
  int (*position)();           // index into the song's order list, from 0
  int (*row)();                // row within the current pattern, from 0
  void (*pause)(uint32_t ms);  // a blocking pause during which the player runs on
  bool (*finished)();          // the song has played past its last order: time stands still
};

// The sound library's player values and the run-time delay.
extern const SongClock songPlayer;
// What the waits read: songPlayer, unless a test plays a scripted song.
extern const SongClock* songClock;

int songPosition();
int songRow();
// The beat position: the row modulo 16.
int songBeat();
void songPause(uint32_t ms);

// Tests of the loops that run until the song gets somewhere. A song that has finished never
// moves again, so every such loop also ends then, instead of waiting for ever.
bool songAtPosition(int position);  // position equals `position`, or the song is over
bool songBeforeRow(int row);        // row below `row`, and the song still playing

// Polling waits, 10 ms between looks, until the song gets there (or is over).
void waitPosition(int position);  // position equals `position`
void waitRow(int row);            // row equals `row`
void waitRowFrom(int row);        // row is `row` or more
void waitBeat(int beat);          // beat position equals `beat`

// Music volume 99, 98, ..., 1, 20 ms apart.
void volumeRamp();
