// The pace of the act-two loops whose speed the running order leaves open, in one table.
#pragma once

struct ActTwoPace {
  int flashStepsPerRetrace;  // white-flash raises written between two retrace waits
  int landscapeRetraces;     // retraces per landscape-credits frame, its wait for a pattern too
  int creditsWorldRetraces;  // retraces per credits-world frame
  int approachRetracesPerFrame;    // retraces per frame of the battle's radio-call approach
  int laserBeamRetraces;           // retraces the battle's laser beam stays on the screen
  int afterimageRetracesPerFrame;  // retraces per ship-afterimage frame
  int globeRetracesPerFrame;       // retraces per frame of the turning planet globe
  int frenkRetracesPerFrame;       // retraces per frame of Frenk flying away
  int warpPassRetraces;            // retraces per pass of the briefing's warp stars
  int hyperspaceRetracesPerFrame;  // retraces per hyperspace frame
};

inline constexpr ActTwoPace actTwoPace = {
    // 16 raises per retrace: the 64-step flash spans four shown frames (about 57 ms), so the
    // white is seen; unpaced, every raise lands between two retraces and none is shown.
    .flashStepsPerRetrace = 16,
    // 5 retraces (14 frames a second): the 248 frames of the lines take 17.7 s from the start
    // of mind.uni's order 23, so they end about 1.5 s before its closing chord at order 25 (28.8 s
    // after the jump to 22), and the text rises 28 rows a second, easy to read.
    .landscapeRetraces = 5,
    // 5 retraces: the 264 frames take 18.8 s, the text rises as over the landscape, and with the
    // closing scroll's 90 s the ending stays well inside the 135 s of bishoujo.uni from order 30.
    .creditsWorldRetraces = 5,
    // 2 retraces: the 7 approach frames take 0.2 s, a quick glide up to the ships as the radio
    // call starts; unpaced they pass in an instant.
    .approachRetracesPerFrame = 2,
    // 1 retrace: the beam reached the screen while the next frame was drawn, most of a frame on
    // the machines of its day; drawn at once it would never be shown.
    .laserBeamRetraces = 1,
    // 2 retraces: 100 frames in 2.9 s, the ship turning 1 degree a frame (35 a second) and the
    // dots drifting 700 units a second, a slow spin the eye can follow.
    .afterimageRetracesPerFrame = 2,
    // 2 retraces: the 90 frames take 2.6 s, the planet turning 2 degrees a frame (70 a
    // second), slow enough to read its seas and coasts; unpaced it spins past in an instant.
    .globeRetracesPerFrame = 2,
    // 2 retraces: Frenk's 100 frames take 2.9 s, turning 5 degrees and 100 units a frame, a
    // wave goodbye that shrinks into the dark; unpaced he is gone before he is seen.
    .frenkRetracesPerFrame = 2,
    // 1 retrace: the 100 passes stream the stars past the window for 1.4 s, the fastest 31
    // pixels a frame, a blur that still reads as stars.
    .warpPassRetraces = 1,
    // 2 retraces: the 125 frames take 3.6 s, each ship's run at the viewer 0.7 s, the tunnel
    // texture moving 70 texels a second.
    .hyperspaceRetracesPerFrame = 2,
};
