// The song waits of the act-one script, polling the player's position and row.
#include "act_one/sync.h"

#include "platform/pc_clock.h"
#include "sound/sound.h"

// Reads the song's time through the songClock table and builds the act's waits on it, so pointing
// songClock at another table redirects the readings and the pauses together. The four waits test
// first and pause afterwards, returning at once if the song is already there.
[[maybe_unused]] static const char rcsid[] = "$Id: SYNC.C 1.2 1996/04/30 22:08:13 zorvath Exp $";

static int playerPosition() { return song_position(); }
static int playerRow() { return song_row(); }

const SongClock songPlayer = {
    .position = playerPosition,
    .row = playerRow,
    .pause = pc_delay_ms,
    .finished = song_finished,
};
const SongClock* songClock = &songPlayer;

int songPosition() { return songClock->position(); }
int songRow() { return songClock->row(); }
int songBeat() { return songClock->row() % 16; }
void songPause(uint32_t ms) { songClock->pause(ms); }

bool songAtPosition(int position) {
  return songPosition() == position || songClock->finished();
}

bool songBeforeRow(int row) { return songRow() < row && !songClock->finished(); }

void waitPosition(int position) {
  while (!songAtPosition(position)) songPause(10);
}

// Needs the exact row: one already passed is waited for until it comes round in a later pattern.
// waitRowFrom suits steps that may arrive late.
void waitRow(int row) {
  while (songRow() != row && !songClock->finished()) songPause(10);
}

void waitRowFrom(int row) {
  while (songBeforeRow(row)) songPause(10);
}

// Beats repeat every 16 rows: beat 7 matches rows 7, 23, 39 and so on.
void waitBeat(int beat) {
  while (songBeat() != beat && !songClock->finished()) songPause(10);
}

// Takes 99 steps of 20 ms, about 2 seconds, and blocks throughout. It starts from 99 whatever the
// volume was and ends at 1, not silence.
void volumeRamp() {
  for (int volume = 99; volume >= 1; volume--) {
    set_music_volume(volume);
    songPause(20);
  }
}
