// The act-one running order: three songs, the pictures and slides, and the effects in time.
#include "act_one/script.h"

#include "act_one/hole.h"
#include "act_one/members.h"
#include "act_one/pictures.h"
#include "act_one/polar.h"
#include "act_one/scenes.h"
#include "act_one/slide.h"
#include "act_one/sync.h"
#include "act_one/tiles.h"
#include "sound/sound.h"
#include "video/bitmap.h"
#include "video/driver.h"
#include "video/palette.h"

// Plays the act as one blocking sequence of three songs, with waits on the song's position and row
// holding the pictures and effects in time. A step has to finish before the position waited for
// next goes by, because waitPosition looks for that exact position. The steps share pictureA,
// pictureB, the back buffer and picturePalette, so their order also decides what each one finds
// there.
[[maybe_unused]] static const char rcsid[] = "$Id: SCRIPT.C 1.7 1996/05/24 23:12:40 zorvath Exp $";

void act_one_script() {
  play_song("act.uni");
  setupRowOffset();
  showPicture("KIV1/KIV1.pic");
  waitPosition(1);
  fadeOut(picturePalette);
  clearScreens();
  stop_song();
  songPause(1000);

  play_song("wenz.uni");
  waitPosition(1);
  showPicture("KIV1/qzlogo.pic");
  waitRow(32);
  fadeOut(picturePalette);
  showPicture("KIV1/presents.pic");
  waitPosition(2);
  fadeOut(picturePalette);
  clearScreens();
  logo3Scene();
  waitPosition(3);
  fadeOut(scenePalette());
  clearScreens();
  polarFeedbackEffect();
  clearScreens();
  whatScene();
  waitPosition(4);
  clearScreens();
  loadSlidePicture("WTF.PIC");
  slideIn();
  // Lays pictureA, just slid in, over the tunnel, and slideOut then moves the same picture away,
  // so nothing between the two slides may load into pictureA.
  blackHoleEffect();
  slideOut();
  clearScreens();
  pictureTileEffect();
  clearScreens();
  volumeRamp();
  songPause(500);
  stop_song();
  songPause(500);

  play_song("mind.uni");
  // The ramp that closed the previous song left the music volume at 1.
  set_music_volume(99);
  songPause(500);
  whoScene();
  waitPosition(1);
  clearScreens();
  loadSlidePicture("KNOW.PIC");
  slideIn();
  waitRowFrom(52);
  slideOut();
  waitPosition(2);
  memberList();
  clearScreens();
  loadSlidePicture("KOFFADV.PIC");
  slideIn();
  waitRowFrom(56);
  slideOut();
  clearScreens();
  blackPalette(pictureB);
  pictureLoad("POSE1.PIC", picturePalette, pictureB);
  // The back buffer was cleared above, so its first 768 bytes serve as a black palette that hides
  // the picture until the fade in. The same trick ends the act.
  setPalette(backBuffer);
  copyFrame(pictureB, screenPtr);
  fadeIn(picturePalette);
  waitRowFrom(61);
  fadeOut(picturePalette);
  logoTileEffect();
  clearScreens();
  volumeRamp();
  songPause(1000);
  stop_song();

  clearScreens();
  setPalette(backBuffer);
}
