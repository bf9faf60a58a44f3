// The script's waits on the song: exact rows, rows reached or passed, positions, a finished song.
#include <gtest/gtest.h>

#include "act_one/sync.h"

namespace {

// A song of `length` orders of 64 rows; each 10 ms of pause plays one row.
int length, rowsPlayed, pauses;
int position() { return std::min(rowsPlayed / 64, length); }
int row() { return rowsPlayed >= 64 * length ? 0 : rowsPlayed % 64; }
bool finished() { return rowsPlayed >= 64 * length; }
void pause(uint32_t ms) {
  pauses++;
  rowsPlayed += ms / 10;
}
const SongClock song = {.position = position, .row = row, .pause = pause, .finished = finished};

struct Waits : testing::Test {
  void SetUp() override {
    songClock = &song;
    length = 4;
    pauses = 0;
  }
  void TearDown() override { songClock = &songPlayer; }
  void at(int p, int r) { rowsPlayed = 64 * p + r; }
  int now() const { return rowsPlayed; }
};

TEST_F(Waits, RowsAndPositions) {
  struct Case {
    const char* what;
    void (*wait)(int);
    int value, fromPosition, fromRow, toPosition, toRow;
  } cases[] = {
      {"row 32 from 10", waitRow, 32, 0, 10, 0, 32},
      {"row 32 from 40 needs the next pattern's 32", waitRow, 32, 0, 40, 1, 32},
      {"row from 52 at 55 returns at once", waitRowFrom, 52, 1, 55, 1, 55},
      {"row from 52 at 10", waitRowFrom, 52, 1, 10, 1, 52},
      {"position 1 from 0", waitPosition, 1, 0, 20, 1, 0},
      {"position 2 at 2 returns at once", waitPosition, 2, 2, 5, 2, 5},
      {"beat 7 from row 9", waitBeat, 7, 0, 9, 0, 23},
  };
  for (const Case& c : cases) {
    at(c.fromPosition, c.fromRow);
    c.wait(c.value);
    EXPECT_EQ(now(), 64 * c.toPosition + c.toRow) << c.what;
  }
}

// Past the awaited position the wait holds until the song is over, and then gives way: a
// finished song never moves again.
TEST_F(Waits, FinishedSongEndsEveryWait) {
  at(3, 0);
  waitPosition(2);
  EXPECT_TRUE(finished());
  EXPECT_EQ(now(), 64 * 4);
  pauses = 0;
  waitRow(32);
  waitRowFrom(62);
  waitBeat(15);
  waitPosition(1);
  EXPECT_FALSE(songBeforeRow(32));
  EXPECT_TRUE(songAtPosition(7));
  EXPECT_EQ(pauses, 0);
}

}  // namespace
