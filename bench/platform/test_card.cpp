// A test card in the SDL window for window_settings_under_xvfb.sh: a white picture with a red
// first row and column on black bars, shown until the window is closed or 60 s have passed.
#include <cstdint>
#include <cstring>

#include "platform/pc_clock.h"
#include "platform/pc_display.h"
#include "platform/pc_dos.h"

int main(int argc, char** argv) {
  pc_start(argc, argv);
  pc_set_mode(0x13);
  const uint8_t dac[9] = {0, 0, 0, 63, 63, 63, 63, 0, 0};
  pc_dac_write(0, 3, dac);
  uint8_t* screen = pc_display_memory();
  std::memset(screen, 1, PC_SCREEN_BYTES);
  std::memset(screen, 2, PC_SCREEN_W);
  for (int y = 0; y < PC_SCREEN_H; y++) screen[y * PC_SCREEN_W] = 2;
  for (int i = 0; i < 6000; i++) pc_delay_ms(10);
  pc_exit(0);
}
