// The act-two running order: title picture, the 3D story, the ending picture, the credits and
// the closing scroll, over three songs.
#pragma once

struct Song;

// The whole act: options, start-up, the script, the ending, the shutdown. Returns on a normal
// end; every error ends the process through exitWithMessage.
void actMain(int argc, char** argv);

// A picture screen: the song from its start (the ending picture jumps to order 0 as well), the
// BIOS mode set, the picture on a black palette, a fade in, the wait for order 1, a fade out.
void showTitlePicture(Song* song, const char* picture, bool fromStart);

// The story's pipelines (3500 and 1500 faces) and its star world, as the story starts them;
// and their release (whatever of them exists).
void makeStoryWorlds();
void freeStoryWorlds();

// The music volume from 99 down to 0 in 10 ms steps, then output stopped.
void fadeMusic();
