// The star field behind act two's 3D scenes: starWorld's vertices turned with a scene camera.
#pragma once

struct World;

// Every vertex of the star object to (random mod 3000) - 1500 on each axis.
void randomizeStars();
// The stars behind `world`'s camera: starWorld's camera takes that camera's angles (never its
// position), the star object is transformed through starPipeline, and every even vertex
// accepted this frame with a depth above 0 is plotted in its starColour.
void drawStars(World* world);
