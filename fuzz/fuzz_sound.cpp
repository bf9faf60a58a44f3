// The sound layer's readers on hostile files: songs (the checks before libmikmod, its loaders,
// then a second of playing) and WAV samples (the check, the load, an effect voice playing it).
//
// The first byte chooses the file, read as a song (bit 1 clear) or a sample (bit 1 set).
// Bit 0 clear: the rest of the input is the file itself. Bit 0 set: the file is a small valid
// song or sample made here, changed by the rest of the input read as patches of three bytes
// (a 16-bit offset, little end first, and the byte to put there); with bit 2 set the first
// patch's offset is instead where the file is cut. So the fuzzer reaches deep into
// well-formed files as well as raw ones.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/clockdrv.h"
#include "sound/sound.h"
#include "tests/sound/render.h"
#include "tests/sound/small_tune.h"
#include "tools/songs/tunesynth.h"

namespace {

using render::clock_us;

std::vector<uint8_t> smallSong() {
  std::vector<uint8_t> uni;
  if (!tuneToUni(smallTune(), &uni, nullptr)) std::abort();
  return uni;
}

std::vector<uint8_t> smallSample() {
  std::vector<int16_t> s(300);
  for (size_t i = 0; i < s.size(); i++) s[i] = static_cast<int16_t>((i % 40) * 1000 - 20000);
  return wavImage(s, 11025);
}

// The bytes as a file with a path, without touching a disk.
struct MemoryFile {
  int fd = -1;
  std::string path;
  explicit MemoryFile(const std::vector<uint8_t>& bytes) {
    fd = memfd_create("fuzz-sound", 0);
    if (fd < 0) std::abort();
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::abort();
      done += size_t(n);
    }
    path = "/proc/self/fd/" + std::to_string(fd);
  }
  ~MemoryFile() { close(fd); }
};

// Moves the hand clock on by `us` in steps of a timer tick, mixing what is due.
void play(uint64_t us) {
  for (uint64_t end = clock_us + us; clock_us < end;) {
    clock_us += 10000;
    sound_update();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = sound_start_on(SoundSetup{22050, SOUND_STEREO | SOUND_16BIT, false}, &render::silent_output);
  if (!started) std::abort();
  static const std::vector<uint8_t> song = smallSong(), sample = smallSample();
  if (size == 0) return 0;

  std::vector<uint8_t> file;
  const bool patched = data[0] & 1;
  const bool as_sample = data[0] & 2;
  if (!patched) {
    file.assign(data + 1, data + size);
  } else {
    file = as_sample ? sample : song;
    size_t at = 1;
    if ((data[0] & 4) && size >= 4) {
      file.resize(std::min(file.size(), size_t(data[1] | data[2] << 8)));
      at = 4;
    }
    for (; at + 3 <= size && !file.empty(); at += 3) file[(data[at] | data[at + 1] << 8) % file.size()] = data[at + 2];
  }

  MemoryFile f(file);
  if (as_sample) {
    if (Sample* s = sample_load(f.path.c_str())) {
      // Effect voices open with a song: the built-in one carries the sample's voice.
      static Song* const carrier = song_load(MemoryFile(song).path.c_str());
      if (!carrier) std::abort();
      const int voice = song_channels(carrier);
      song_start(carrier, voice + 1);
      voice_set_frequency(voice, 8000 + data[0] * 100);
      voice_play(voice, s);
      play(200000);
      song_stop();
      sample_free(s);
    }
  } else if (Song* s = song_load(f.path.c_str())) {
    song_start(s, song_channels(s) + 2);
    play(1000000);
    song_stop();
    song_free(s);
  }
  return 0;
}
