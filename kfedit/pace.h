// The pace of the editor's screens, which poll and draw as fast as the machine allows.
#pragma once

struct KfEditPace {
  int frameRetraces;  // vertical retraces per editor frame (main screen, help, selectors, prompt)
};

inline constexpr KfEditPace kfEditPace = {
    // One frame per retrace: a held key steps 70 times a second and the screen changes at the
    // display's rate, as the editor ran on the machines of its day, where drawing a frame took
    // about a retrace; unpaced, a modern machine would spin a core and a tap would be one
    // frame among thousands.
    .frameRetraces = 1,
};
