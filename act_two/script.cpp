// The act-two running order.
#include "act_two/script.h"

#include <cstring>

#include "act_two/boot.h"
#include "act_two/closing.h"
#include "act_two/fade64.h"
#include "act_two/scenes.h"
#include "act_two/state.h"
#include "engine/engine.h"
#include "engine/object.h"
#include "engine/pipeline.h"
#include "engine/world.h"
#include "files/igl1lib.h"
#include "input/timer.h"
#include "platform/pc_clock.h"
#include "platform/pc_display.h"
#include "platform/pc_dos.h"
#include "sound/sound.h"
#include "video/driver.h"
#include "video/pcx.h"

namespace {

constexpr uint8_t black[768] = {};

// Decodes a picture into pictureBuffer and its palette into picturePalette, with DAC colours
// 0..254 black so nothing shows before the fade.
void loadPicture(const char* picture) {
  // The same buffer serves both title pictures, so clearing it keeps pixels of the earlier one
  // from surviving where a decode writes nothing.
  std::memset(act2.pictureBuffer, 0, ACT2_PICTURE_BYTES);
  pc_dac_write(0, 255, black);
  readPcx(picture, act2.pictureBuffer, act2.picturePalette, FRAME_BYTES, igl1_file_ops);
}

// Polls every 10 ms until the song reaches `position`; a song that has finished ends the wait.
void waitSongPosition(int position) {
  while (song_position() != position && !song_finished()) pc_delay_ms(10);
}

}  // namespace

void makeStoryWorlds() {
  act2.mainPipeline = allocPipeline(3500, kiv2Render);
  act2.starPipeline = allocPipeline(1500, kiv2Render);
  act2.starWorld = allocWorld(2);
  Object* stars = objectLoadBinary("STARS.BIN", 0, igl1_file_ops);
  worldAddObjects(act2.starWorld, stars);
  stars->faceMode = 3;  // its vertices are transformed, its faces never drawn
  cameraSetPosition(&act2.starWorld->camera, 0, 0, 0);
  cameraSetAngles(&act2.starWorld->camera, 0, 0, 0);
  pipelineSetCamera(act2.starPipeline, &act2.starWorld->camera);
}

// Clearing each pointer after its release makes a second call harmless, and drawStars returns
// early once starWorld is null.
void freeStoryWorlds() {
  if (act2.mainPipeline) freePipeline(act2.mainPipeline);
  if (act2.starPipeline) freePipeline(act2.starPipeline);
  act2.mainPipeline = act2.starPipeline = nullptr;
  if (act2.starWorld) freeWorld(act2.starWorld);
  act2.starWorld = nullptr;
}

namespace {

void startStory() {
  set_music_volume(99);
  pc_delay_ms(500);
  song_start(act2.bishoujoSong, 16);
  selectSceneMode();
  makeStoryWorlds();
}

// Runs only after the last story scene has returned, since the scenes draw through the pipelines
// released here.
void endStory() {
  fadeMusic();
  freeStoryWorlds();
}

void endingSequence() {
  // The fade that ended the story left the volume at 0, so it is raised again before the next song
  // starts.
  set_music_volume(99);
  pc_delay_ms(500);
  showTitlePicture(act2.actSong, "epilogue.pcx", true);
  set_music_volume(99);
  selectSceneMode();
  // One pipeline serves both credit scenes, so it is released only after the closing scroll.
  act2.endingPipeline = allocPipeline(2000, kiv2Render);

  song_start(act2.mindSong, song_channels(act2.mindSong));
  // The jump follows song_start; landscapeIntro then holds its first line until the row is 4 or
  // less, or the song has finished.
  song_set_position(22);
  landscapeCredits();
  fadeMusic();

  std::memset(screenPtr, 0, FRAME_BYTES);
  pc_delay_ms(500);
  set_music_volume(99);

  song_start(act2.bishoujoSong, song_channels(act2.bishoujoSong));
  song_set_position(30);
  creditsWorld();
  closingScroll();
  fadeMusic();
  freePipeline(act2.endingPipeline);
  act2.endingPipeline = nullptr;
}

}  // namespace

// Blocks for about a second, 100 steps of 10 ms, and leaves the volume at 0: a caller must raise
// it before starting another song.
void fadeMusic() {
  for (int volume = 99; volume >= 0; volume--) {
    set_music_volume(volume);
    pc_delay_ms(10);
  }
  song_stop();
}

void showTitlePicture(Song* song, const char* picture, bool fromStart) {
  song_start(song, song_channels(song));
  if (fromStart) song_set_position(0);
  pc_set_mode(0x13);
  loadPicture(picture);
  // The palette is already black here, so the copy stays unseen until fadeIn64; the loop below
  // holds that black for 29 * 50 = 1450 ms.
  std::memcpy(screenPtr, act2.pictureBuffer, FRAME_BYTES);
  for (int i = 0; i < 29; i++) pc_delay_ms(50);
  fadeIn64(act2.picturePalette, 10);
  pc_delay_ms(50);
  // The music decides how long the picture stays up.
  waitSongPosition(1);
  fadeOut64(act2.picturePalette, 10);
  song_stop();
}

void actMain(int argc, char** argv) {
  // The default goes in before readOptions, which may raise it.
  act2.cpuOption = 1;
  readOptions(argc, argv);
  actStartup();
  pc_ignore_break();
  set_music_volume(99);
  // The slower machines' palette: the pointer palette's colours stand in for the space
  // palette's wherever a scene sets it.
  if (act2.cpuOption > 1) std::memcpy(engineSpacePalette(), pointerPalette, 768);
  showTitlePicture(act2.actSong, "kiv2.pcx", false);

  startStory();
  // Must come first: playScene divides ticksPerSecond by sceneFps, so 60 ticks at 30 fps give 2
  // ticks per update.
  openingFlight();
  hyperspaceFlight();
  spaceBattle();
  shipAfterimage();
  planetApproach();
  planetSurface();
  endStory();

  endingSequence();
  stopEngine();
  timer_remove();
}
