// The show-wide state of act two and the tables filled at start-up.
#include "act_two/state.h"

#include <cmath>
#include <cstdlib>

ActTwoState act2;

void fillLineTables() {
  for (int i = 0; i < ACT2_LINE_OFFSETS; i++) act2.lineOffset[i] = 320 * i;
  // The standard generator is never seeded, so every run places the same stars.
  for (int i = 0; i < ACT2_STARS; i++) act2.starColour[i] = static_cast<uint8_t>(128 + std::rand() % 64);
}

void fillWaveTables() {
  for (int i = 0; i < ACT2_WAVE; i++) {
    act2.waveTable[i] = static_cast<int32_t>(std::sin(i * 6.28 * 0.015625) * 10);
  }
  for (int i = 0; i < ACT2_RIPPLE / 4; i++) {
    const float product = static_cast<float>(std::sin(i / 40.74) * 64);
    for (int k = 0; k < 4; k++) act2.rippleTable[4 * i + k] = {static_cast<int32_t>(product), 0};
  }
  for (int i = 0; i < ACT2_TUNNEL_ANGLES; i++) {
    act2.tunnelSin[i] = static_cast<int32_t>(std::sin(i * 6.28 / 4095) * 1024);
    act2.tunnelCos[i] = static_cast<int32_t>(std::cos(i * 6.28 / 4095) * 1024);
  }
}
