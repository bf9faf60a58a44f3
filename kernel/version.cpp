// The kernel banner text.
#include "kernel/version.h"

const char kernel_banner[] =
    "Zorvath Demo Kernel (ZDK) 3.0a DEBUG VERSION (May 25 1996)\n"
    "Coded by Zorvath and Quillfeather of Brittle Static, all rights reversed.\n";
