// The kernel banner text.
#include "kernel/version.h"

const char kernel_banner[] =
    "Zorvath Demo Kernel (ZDK) 3.0a DEBUG VERSION (May 25 1996)\n"
    "Coded by Zorvath and Quillbeat of Moonwire, all rights reversed.\n";
