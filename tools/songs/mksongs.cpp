// Writes the show's songs (UNI) and sound effects (WAV) into a directory; --layout prints their timing.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/songs/tune.h"
#include "tools/songs/tunecompose.h"
#include "tools/songs/tunesynth.h"

namespace {

// Composes each song and synthesises each effect, then writes them into the given directory, songs
// first. The first failure ends the run with exit code 1, leaving the files already written in
// place. With --layout it composes the songs only to print when each order starts, and writes no
// files.
bool writeFile(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // The close comes first in the test so that it also runs after a short write.
  return std::fclose(f) == 0 && ok;
}

void printLayout() {
  for (const char* file : tune_song_files) {
    const Tune t = composeSong(file);
    // Both calls read the same song plan, so what has one entry per order and can share its index.
    const std::vector<std::string> what = songSections(file);
    std::printf("%s \"%s\": %zu orders, speed %d, tempo %d, %d channels\n", file, t.title.c_str(),
                t.orders.size(), t.speed, t.tempo, t.channels);
    for (size_t o = 0; o < t.orders.size(); o++) {
      const int order = static_cast<int>(o);
      const int first = tuneEntryRow(t, order), last = t.patterns[t.orders[o]].rows - 1;
      // Ticks are cut to whole frames at each rate, so the two times can drift apart: at tempo 140
      // a tick is 393 frames at 22050 but 787 at 44100.
      const double s22 = static_cast<double>(tuneFrameAt(t, 22050, order)) / 22050;
      const double s44 = static_cast<double>(tuneFrameAt(t, 44100, order)) / 44100;
      std::printf("  %2zu  pattern %2d  rows %2d-%2d  %8.3f s  %8.3f s  %s\n", o, t.orders[o], first, last, s22, s44,
                  what[o].c_str());
    }
    std::printf("  end                          %8.3f s  %8.3f s\n\n",
                static_cast<double>(tuneFrames(t, 22050)) / 22050, static_cast<double>(tuneFrames(t, 44100)) / 44100);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--layout") == 0) {
    printLayout();
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: mksongs DIR | --layout\n");
    return 2;
  }
  // The directory must already exist, as opening a file does not create it.
  const std::string dir = std::string(argv[1]) + "/";
  for (const char* file : tune_song_files) {
    std::vector<uint8_t> uni;
    std::string error;
    // A song that fails conversion is never written; an empty error then means the write failed.
    if (!tuneToUni(composeSong(file), &uni, &error) || !writeFile(dir + file, uni)) {
      std::fprintf(stderr, "mksongs: %s: %s\n", file, error.empty() ? "cannot write" : error.c_str());
      return 1;
    }
  }
  for (const Effect& e : synth_effects) {
    if (!writeFile(dir + e.file, wavImage(synthEffect(e.file), e.play_rate))) {
      std::fprintf(stderr, "mksongs: %s: cannot write\n", e.file);
      return 1;
    }
  }
  return 0;
}
