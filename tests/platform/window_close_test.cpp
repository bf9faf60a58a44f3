// The viewer ends an act from outside it: the window's close button, or a stop signal that the
// window backend receives. No key was pressed, so the act says so instead of the quick-exit
// key's report, and ends with status 130 (the launcher then starts nothing more).
#include <gtest/gtest.h>
#include <SDL2/SDL.h>

#include <csignal>
#include <cstdlib>

#include "input/key.h"
#include "platform/pc_clock.h"
#include "platform/pc_core.h"
#include "platform/pc_dos.h"
#include "tests/kernel/exit_capture.h"

namespace {

void close_the_window() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
}

// An act on the window backend (SDL's dummy driver needs no display), its keyboard handler
// hooked or not, ended from outside by `end`.
void act_ended_by(void (*end)(), bool keyboard) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::signal(SIGINT, SIG_DFL);
  pc_use_backend(&pc_sdl_backend);
  if (&pc_backend() != &pc_sdl_backend) std::_Exit(1);
  pc_set_mode(0x13);
  if (keyboard && !key_install()) std::_Exit(1);
  end();
  for (int i = 0; i < 50; i++) pc_delay_ms(20);
  std::_Exit(2);  // the act should have ended by now
}

TEST(WindowCloseDeath, SaysWindowClosedInsteadOfTheQuickExitReport) {
  for (bool keyboard : {true, false}) {
    SCOPED_TRACE(keyboard ? "through the act's keyboard handler" : "before the act hooked the keyboard");
    EXPECT_EXIT_PRINTS(act_ended_by(close_the_window, keyboard), PC_EXIT_WINDOW_CLOSED, "Window closed.\n");
  }
}

TEST(WindowCloseDeath, AnInterruptThatReachesTheWindowSaysInterrupted) {
  EXPECT_EXIT_PRINTS(act_ended_by([] { std::raise(SIGINT); }, true), PC_EXIT_WINDOW_CLOSED, "Interrupted.\n");
}

}  // namespace
