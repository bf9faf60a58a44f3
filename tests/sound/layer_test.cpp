// The shared layer: damaged song and WAV files, effect voices over a song, the volume scales.
#include <gtest/gtest.h>
#include <unistd.h>
#include <mikmod.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sound/sndfile.h"
#include "tests/sound/render.h"
#include "tools/songs/tunesynth.h"

namespace {

// Feeds damaged files to the WAV and song loaders, then plays intact ones and checks the rendered
// samples and the mixer's volume. The damage tests patch or cut a copy of a good image in memory
// and write it to a temporary file, because the loaders take a path. The playback tests advance
// render::clock_us by hand and call sound_update after each step, so they do not wait in real
// time. Each test runs between a fresh sound start and a sound_end.
std::string writeTemp(const std::string& name, const std::vector<uint8_t>& data) {
  const std::string path = testing::TempDir() + std::to_string(getpid()) + "_" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
  return path;
}

// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns a
// value. After a failed read the caller still gets whatever d holds.
std::vector<uint8_t> readShow(const char* file) {
  std::vector<char> d;
  EXPECT_TRUE(sndfile_read(render::show_path(file).c_str(), &d));
  return {d.begin(), d.end()};
}

struct Layer : testing::Test {
  void SetUp() override { ASSERT_TRUE(render::start(22050, SOUND_STEREO | SOUND_16BIT)); }
  void TearDown() override {
    sound_end();
    // Both playback tests leave the music volume at 0, so it is put back to full here for the next
    // test.
    set_music_volume(100);
  }
};

TEST_F(Layer, DamagedWavFilesAreRefusedWithTheirReason) {
  const std::vector<uint8_t> good = wavImage({0, 1000, -1000, 500}, 11025);
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    size_t cut;  // keep this many bytes (0: all)
    const char* error;  // null: loads
  };
  // The offsets follow the 44-byte WAV header: format tag at 20, channels at 22, bits per sample
  // at 34, data chunk at 36. Four 16-bit samples make 52 bytes in all.
  const Case cases[] = {
      {"intact", 0, {}, 0, nullptr},
      {"not RIFF", 0, {'R', 'I', 'F', 'X'}, 0, "Not a WAV file"},
      {"stereo", 22, {2, 0}, 0, "Only mono WAV's are supported"},
      {"24-bit", 34, {24, 0}, 0, "Only 8 and 16 bit PCM WAV's are supported"},
      {"float", 20, {3, 0}, 0, "Only 8 and 16 bit PCM WAV's are supported"},
      {"fmt chunk past the end", 16, {0xFF, 0xFF, 0xFF, 0x7F}, 0, "Not a WAV file"},
      {"data cut short", 0, {}, 47, nullptr},
      {"header only", 0, {}, 20, "Not a WAV file"},
      {"no data chunk", 0, {}, 36, "Not a WAV file"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> w = good;
    // The bytes overwrite in place, so the image keeps its size, and an empty list changes
    // nothing. The cut comes afterwards, while every offset still lies inside the image.
    std::copy(c.bytes.begin(), c.bytes.end(), w.begin() + static_cast<long>(c.at));
    if (c.cut) w.resize(c.cut);
    Sample* s = sample_load(writeTemp("case.wav", w).c_str());
    if (c.error) {
      EXPECT_EQ(s, nullptr) << c.what;
      EXPECT_STREQ(sound_error(), c.error) << c.what;
    } else {
      ASSERT_NE(s, nullptr) << c.what << ": " << sound_error();
      // A cut at 47 leaves 3 data bytes after the header, which hold one whole 16-bit sample; the
      // odd byte is not counted.
      EXPECT_EQ(sample_length(s), c.cut ? 1u : 4u) << c.what;
      sample_free(s);
    }
  }
  EXPECT_EQ(sample_load("/nonexistent/x.wav"), nullptr);
  EXPECT_STREQ(sound_error(), "Couldn't open wav file");
}

TEST_F(Layer, DamagedSongsAreRefusedNotPlayed) {
  const std::vector<uint8_t> good = readShow("act.uni");
  // Each string is stored as a two-byte length and its characters, so the orders start at 49. This
  // holds only for the present act.uni: a changed title would shift both offsets and the cases
  // would patch other fields.
  const size_t orders = 24 + 2 + 11 + 2 + 8 + 2;  // header, "Lights Down", "Composed", ""
  // Two order bytes and three bytes for each of eight channels put the first sample at 75.
  const size_t samples = orders + 2 + 8 * 3;       // two orders, eight channels' panning and volume
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    size_t cut;
  };
  const Case cases[] = {
      {"65 channels", 7, {65}, 0},
      {"no channels", 7, {0}, 0},
      {"order past the patterns", orders, {9}, 0},
      {"end marker in the orders", orders + 1, {255}, 0},
      {"string past the end", 24, {0xFF, 0xFF}, 0},
      {"cut inside the tracks", 0, {}, 3000},
      {"cut inside the header", 0, {}, 20},
      // Counts the file cannot hold: the loader would allocate for every one of them.
      {"65535 tracks", 13, {0xFF, 0xFF}, 0},
      {"65535 samples", 17, {0xFF, 0xFF}, 0},
      {"cut inside the last sample", 0, {}, good.size() - 1},
      // Values the player would use to index past its tables.
      {"instrument bytes past the samples", 15, {0x00, 0x08}, 0},
      {"XM periods with speeds in hertz", 5, {0x00, 0x01}, 0},
      {"a loop starting past its sample", samples + 13, {0x7F, 0xFF, 0xFF, 0xFF}, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> u = good;
    std::copy(c.bytes.begin(), c.bytes.end(), u.begin() + static_cast<long>(c.at));
    if (c.cut) u.resize(c.cut);
    EXPECT_EQ(song_load(writeTemp("case.uni", u).c_str()), nullptr) << c.what;
    // Any reason passes here, while the WAV test compares the exact text.
    EXPECT_STRNE(sound_error(), "") << c.what;
  }
}

TEST_F(Layer, EffectVoicesSoundOverASongAndIgnoreTheMusicVolume) {
  Song* song = song_load(render::show_path("bishoujo.uni").c_str());
  Sample* blast = sample_load(render::show_path("blast.wav").c_str());
  ASSERT_NE(song, nullptr);
  ASSERT_NE(blast, nullptr);
  song_start(song, 16);
  set_music_volume(0);  // the song falls silent; the effect must not
  // A tenth of a second is rendered before the mark is taken, so that sound made before the volume
  // change does not count as part of the quiet stretch.
  render::clock_us += 100'000;
  sound_update();
  const size_t quiet_from = render::sunk.size();
  voice_set_volume(13, 64);
  voice_set_panning(13, 0);
  voice_set_frequency(13, 7000);
  voice_play(13, blast);
  voice_play(16, blast);  // not an open voice: ignored
  // 20 steps of 13.43 ms make about 0.27 s, well inside the effect's 1.6 s, so voice 13 must still
  // be playing afterwards.
  for (int i = 0; i < 20; i++) {
    render::clock_us += 13'430;
    sound_update();
  }
  EXPECT_TRUE(voice_playing(13));
  EXPECT_FALSE(voice_playing(16));
  const std::vector<int16_t> s = render::samples16();
  int loudest_left = 0, loudest_right = 0;
  // sunk counts bytes and s holds 16-bit values, hence the division by 2. Left and right
  // alternate, so i is a left sample and i + 1 its right one.
  for (size_t i = quiet_from / 2; i + 1 < s.size(); i += 2) {
    loudest_left = std::max(loudest_left, std::abs(static_cast<int>(s[i])));
    loudest_right = std::max(loudest_right, std::abs(static_cast<int>(s[i + 1])));
  }
  EXPECT_GT(loudest_left, 4000);  // panning 0 is the left side
  // A song still sounding would show up on the right as well, so this checks the silenced music
  // along with the panning.
  EXPECT_LT(loudest_right, loudest_left / 4);
  // blast.wav lasts 1.6 s at 7000 Hz: over after two seconds.
  for (int i = 0; i < 160; i++) {
    render::clock_us += 13'430;
    sound_update();
  }
  EXPECT_FALSE(voice_playing(13));
  song_free(song);
  sample_free(blast);
}

TEST_F(Layer, OldVolumeScaleKeepsFullAndEveryRampStep) {
  Song* song = song_load(render::show_path("act.uni").c_str());
  ASSERT_NE(song, nullptr);
  song_start(song, song_channels(song));
  // One above the full value of 128, so that the first pass also meets the strict comparison
  // below.
  int previous = 129;
  for (int v = 100; v >= 0; v--) {
    set_music_volume(v);
    render::clock_us += 25'000;  // past the next player tick, which applies it
    sound_update();
    if (v == 100) {
      EXPECT_EQ(md_musicvolume, 128);
    }
    if (v == 50) {
      EXPECT_EQ(md_musicvolume, 64);
    }
    // Strictly falling means no two neighbouring settings share a mixer value. A scale of 128/100
    // moves 1.28 per step, so this holds even when rounded down: 100, 99 and 98 give 128, 126 and
    // 125.
    EXPECT_LT(md_musicvolume, previous) << "volume " << v;
    previous = md_musicvolume;
  }
  EXPECT_EQ(md_musicvolume, 0);
  song_free(song);
}

}  // namespace
