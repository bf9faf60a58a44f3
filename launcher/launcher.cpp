// The launcher: the banner, six questions about the machine, then the two acts in turn.
#include <cstdio>

#include "platform/pc_dos.h"

namespace {

struct Question {
  const char* text;
  const char* on_no;
  bool no_stops;
};

const Question questions[] = {
    {.text = "\nDid you press RESET not CTRL-ALT-DEL before running this demo?(y/n)",
     .on_no = "\n uh oh. Some demos and OS's (os/2) leave a bad a effect on your timer.\n"
              "The timer only gets reset when your press the reset button\n",
     .no_stops = true},
    {.text = "\nAre you using a computer with a sound card?(y/n)",
     .on_no = "\nUh oh! This demo hasn't been tested without a sound card, so it may crash\n",
     .no_stops = false},
    {.text = "\nIf you are using a sound card, is it set to IRQ 7 or below?",
     .on_no = "\n uh oh!!!!! It'll crash alright! DOS4GW + Mikmod = doesn't like IRQ >7\n",
     .no_stops = true},
    {.text = "\nDid you remember to set all your environment labels?",
     .on_no = "\n uh oh!!!!! It'll crash alright! That's how we get our info for your sound card!\n",
     .no_stops = true},
    {.text = "\nWill you remember not to panic when after the 3rd song fades it pauses?\n"
             "(it has to decompress some data(15 seconds max))",
     .on_no = "\n uh oh!!!!! Better go put on your crash helmet!!\n",
     .no_stops = false},
    {.text = "\nDo you really want to see this demo?",
     .on_no = "\n Then don't run this, silly :)\n",
     .no_stops = true},
};

const char banner[] =
    "Moonwire - the loader that starts our show the careful way\n"
    "Warning: this loader has been certified 100% free of bugs by a panel of\n"
    "three cats, one of whom was asleep at the time.\n"
    "Loader by Quillbeat\n"
    "\n"
    "A few questions before Prismatic begins:\n"
    "\n";

const char closing[] =
    "While the first act loads, a word from our health department: cooked\n"
    "vegetables are good for you, steamed carrots improve your view of the\n"
    "screen, and boiled cabbage keeps the timer interrupts regular. Eat your\n"
    "greens, sit back, turn the sound up and put the kettle on.\n"
    "We hope you enjoy the show!\n";

// One character answers a question; end of input answers no, so a closed input never starts
// the show.
bool answered_no() {
  const int c = pc_console_getch();
  return c < 0 || c == 'n' || c == 'N';
}

}  // namespace

int main() {
  pc_open_std_streams();
  std::fputs(banner, stdout);
  for (const Question& q : questions) {
    std::fputs(q.text, stdout);
    std::fflush(stdout);
    if (!answered_no()) continue;
    std::fputs(q.on_no, stdout);
    if (q.no_stops) pc_exit(1);
  }
  std::fputs("\n\n\n", stdout);
  std::fputs(closing, stdout);
  std::fflush(stdout);
  // The first act's status is not looked at, except that a viewer who closed its window has
  // asked for the whole show to end.
  const int first = pc_exec_wait("kiv1.dat", "arg2");
  if (first == PC_EXIT_WINDOW_CLOSED) pc_exit(PC_EXIT_WINDOW_CLOSED);
  const int second = pc_exec_wait("kiv2.dat", "arg2");
  pc_exit(second < 0 ? 255 : second);
}
