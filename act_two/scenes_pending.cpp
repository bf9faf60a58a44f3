// The scenes that are still empty steps: each returns at once, so the act plays from its title
// picture to its closing scroll around them. A scene's own unit replaces its step here.
#include "act_two/scene.h"
#include "act_two/scenes.h"

// The flight's first act is to measure the tick rate every later scene is paced by.
void openingFlight() { measureTicksPerSecond(); }
void hyperspaceFlight() {}
void spaceBattle() {}
void shipAfterimage() {}
void planetApproach() {}
void planetSurface() {}
void landscapeCredits() {}
void creditsWorld() {}
