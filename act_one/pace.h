// The pace of the act-one loops whose speed the running order leaves open, in one table.
#pragma once

struct ActPace {
  int slideRetraces;  // vertical retraces per slide step (2 pixels)
  int holeRetraces;   // vertical retraces per black-hole frame
};

inline constexpr ActPace actPace = {
    // One step per retrace: 161 steps take 2.3 s, a wipe the eye can follow, as the slide
    // looked on the machines of its day; unpaced it is over before it is seen.
    .slideRetraces = 1,
    // One frame per retrace: the texture turns 6 texels a frame, a steady swirl at 70 Hz;
    // unpaced it blurs into noise on any machine of today.
    .holeRetraces = 1,
};
