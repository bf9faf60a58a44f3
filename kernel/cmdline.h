// The act-one command line: switches into the kernel settings, and the help text.
#pragma once

// Reads argv[1..argc-1] into the kernel settings; ends the program on help or a bad switch.
void parse_command_line(int argc, char** argv);
// Prints the help text and ends the program with status 0.
[[noreturn]] void show_help();
