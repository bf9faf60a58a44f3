// Process start and exit (placeholder until the backends land).
#include <cstdio>
#include <cstdlib>

#include "platform/pc_dos.h"

void pc_start(int, char**) {}

void pc_exit(int status) {
  std::fflush(stdout);
  std::exit(status);
}
