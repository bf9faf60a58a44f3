// A small song for the UNI writer's tests and the sound fuzz target: two patterns, three
// orders, a looping square wave and a one-shot click, a few effects.
#pragma once
#include "tools/songs/tune.h"

inline Tune smallTune() {
  Tune t;
  t.title = "small";
  t.channels = 3;
  t.speed = 4;
  t.tempo = 150;
  t.panning = {0, 255, 128};
  TuneSample square{"square", {}, 8363, 48, 0, 64};
  for (int i = 0; i < 64; i++) square.data.push_back(i < 32 ? 8000 : -8000);
  TuneSample click{"click", {12000, -12000, 6000, -6000}, 16000, 64, 0, 0};
  t.samples = {square, click};
  for (int p = 0; p < 2; p++) {
    TunePattern pat = tunePattern(t.channels, p == 0 ? 64 : 32);
    for (int r = 0; r < pat.rows; r += 8) {
      TuneCell& c = tuneCell(t, pat, r, 0);
      c.note = static_cast<int8_t>(36 + p * 12 + r / 8);
      c.sample = 0;
    }
    tuneCell(t, pat, 0, 1) = TuneCell{48, 1, 40, FX_NONE, 0};
    tuneCell(t, pat, 4, 2) = TuneCell{60, 0, -1, FX_ARPEGGIO, 0x37};
    tuneCell(t, pat, 5, 2) = TuneCell{-1, -1, -1, FX_VOLSLIDE, 0x04};
    tuneCell(t, pat, 6, 2) = TuneCell{-1, -1, -1, FX_CUT, 2};
    t.patterns.push_back(pat);
  }
  t.orders = {0, 1, 0};
  return t;
}
