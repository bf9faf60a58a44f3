// The act-one running order: songs, pictures, slides and effects from the first note to the last.
#pragma once

// Plays the whole act. The kernel boot calls it once, after every service is up and the screen
// is in the 320x200 mode; when it returns the act is over and the kernel cleans up.
// Main flow; blocks for the length of the act.
void act_one_script();
