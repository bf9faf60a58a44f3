// The act-one command line: switches into the kernel settings, and the help text.
#pragma once

// Set by "-KfEdit": after the boot, main runs the keyframe editor instead of the act script.
extern int kf_editor_on;

// Reads argv[1..argc-1] into the kernel settings; ends the program on help or a bad switch.
void parse_command_line(int argc, char** argv);
// Prints the help text and ends the program with status 0.
[[noreturn]] void show_help();
