// The pace of the act-one loops whose speed the running order leaves open, in one table.
#pragma once

struct ActPace {
  int slideRetraces;  // vertical retraces per slide step (2 pixels)
  int holeRetraces;   // vertical retraces per black-hole frame
  int wipeRowMs;      // pause after each screen row of the picture-tile effect's white wipe
  int whitenFrames;   // display frames per palette step of its whitening and un-whitening
};

inline constexpr ActPace actPace = {
    // One step per retrace: 161 steps take 2.3 s, a wipe the eye can follow, as the slide
    // looked on the machines of its day; unpaced it is over before it is seen.
    .slideRetraces = 1,
    // One frame per retrace: the texture turns 6 texels a frame, a steady swirl at 70 Hz;
    // unpaced it blurs into noise on any machine of today.
    .holeRetraces = 1,
    // The picture-tile effect must have its picture whole before the chorus it ripples on,
    // which comes 6.84 s after the black hole ends; the slide out takes 2.30 s of that.
    // 10 ms a row: the white wipe runs down the screen in 2.0 s.
    .wipeRowMs = 10,
    // One frame a step (the palette write waits for its retrace; no wait after it): the 64
    // steps into white and the 64 out of it take 0.91 s each, and the picture stands whole
    // 0.7 s before the chorus. At two frames a step it would still be coming out of white.
    .whitenFrames = 1,
};
