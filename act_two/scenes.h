// Act two's scenes in the order the script runs them.
#pragma once

// The 3D story over "bishoujo.uni", with mainPipeline, starPipeline and starWorld alive.
void openingFlight();     // the opening flight and the mission briefing; measures ticksPerSecond
void hyperspaceFlight();  // two ships through the hyperspace tunnel
void spaceBattle();       // the shots of the battle, with explosions and lasers
void shipAfterimage();    // the ship's afterimage turning red
void planetApproach();    // the approach to the planet
void planetSurface();     // the landing, the globe and the Frenk finale

// The ending, with endingPipeline alive.
void landscapeCredits();  // the landscape flight with credits over "mind.uni" from order 22
void creditsWorld();      // the credits over the looping credits world
