// The act-two program: the older kernel's routing, the act, a normal end with status 0.
#include "act_two/boot.h"
#include "act_two/script.h"
#include "platform/pc_dos.h"

int main(int argc, char** argv) {
  pc_start(argc, argv);
  useOlderKernel();
  actMain(argc, argv);
  pc_exit(0);
}
