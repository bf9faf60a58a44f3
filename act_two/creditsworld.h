// The credits world: act two's credits rising over a looping animation, written flat over the
// picture and into the light map that the animation's main object shows as its lighting.
#pragma once

struct World;

// The scene's steps, for the scene itself and its tests. creditsWorldOpen: "credits.wld"
// loaded (a world of fewer than four objects ends the act through exitWithMessage), the
// slower machines' gouraud faces, the frame and screen cleared, the space palette, the camera,
// the textures and the light-mapped object, the light map's copy in pictureBuffer and the
// overlay cleared; frameIndex counts the animation's frames from 0.
World* creditsWorldOpen();
// One text line in four frames: the overlay and the light map rise two rows a frame (the map's
// bottom rows refilled from the copy), the frame is shown and cleared, the animation plays on
// (and starts over from its first keys when it reaches its endFrame), and the text is written
// at the bottom of the overlay in colour 15 and of the light map in colour 7.
void worldCreditLine(World* world, const char* text);
// The space palette faded out in place (it ends all zero), the world freed.
void creditsWorldClose(World* world);
