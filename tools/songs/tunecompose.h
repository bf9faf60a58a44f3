// The composer of the show's four songs: sections of drums, bass, chords and a lead, per order.
#pragma once
#include <string>
#include <vector>

#include "tools/songs/tune.h"

// The songs the show plays, in the order the build writes them.
extern const char* const tune_song_files[4];  // "act.uni", "wenz.uni", "mind.uni", "bishoujo.uni"

// One song by file name; an unknown name gives a song with no orders.
Tune composeSong(const std::string& file);
// What plays at each order of that song, one short line per order (for the layout notes).
std::vector<std::string> songSections(const std::string& file);
