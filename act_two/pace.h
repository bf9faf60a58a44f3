// The pace of the act-two loops whose speed the running order leaves open, in one table.
#pragma once

struct ActTwoPace {
  int flashStepsPerRetrace;  // white-flash raises written between two retrace waits
};

inline constexpr ActTwoPace actTwoPace = {
    // 16 raises per retrace: the 64-step flash spans four shown frames (about 57 ms), so the
    // white is seen; unpaced, every raise lands between two retraces and none is shown.
    .flashStepsPerRetrace = 16,
};
