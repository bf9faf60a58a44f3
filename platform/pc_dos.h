// DOS services: process start and exit, console input, program execution, directory search.
#pragma once
#include <string>
#include <vector>

// Exit status of an act whose window the viewer closed, or that an interrupt (SIGINT) ended:
// the launcher then starts nothing more.
inline constexpr int PC_EXIT_WINDOW_CLOSED = 130;

// Start the platform: standard streams first (pc_open_std_streams), every KIV_ setting
// checked (a bad value ends the process with status 2 and says why), then the backend
// (KIV_VIDEO) with its settings. Every act program calls it first. Main flow.
void pc_start(int argc, char** argv);

// Standard input, output or error that the process was started without are opened on
// /dev/null, so that no file opened later takes their place (console text would land in it).
// pc_start calls it; a program that starts no backend (the launcher) calls it first. Main flow.
void pc_open_std_streams();

// The line an act prints instead of the quick-exit key's report when the viewer ended it from
// outside ("Window closed.", or "Interrupted." for a stop signal that reached the window
// backend); null while that has not happened. Any context.
const char* pc_close_message();

// End the process with `status`: flushes standard output, finishes the recording (frames.log,
// audio.wav, the video pipe) and leaves. Any context; does not return.
[[noreturn]] void pc_exit(int status);

// From now on Ctrl-C and Ctrl-Break do not end the process: SIGINT is ignored (in the window
// backend too, where it would otherwise close the window), as DOS does once a program has
// taken over its break handler. Nothing in the window maps the key combination itself to an
// exit. A SIGINT handler added later must consult pc_break_ignored and not end the act.
// Main flow.
void pc_ignore_break();
bool pc_break_ignored();

// Direct console input (int 21h, 07h): one character, no echo, no Enter; -1 at end of input.
int pc_console_getch();

// Run `program` (looked up in the current directory, then along PATH) with the single
// argument `arg`, wait for it, return its exit status (128 + the signal that ended it), or -1
// if it cannot be started: not found, or found but not executable by the system (a text file
// with its run bit). While it runs, the terminal's interrupt and quit keys are the child's to
// act on: the caller ignores them, as system() does. Main flow.
int pc_exec_wait(const std::string& program, const std::string& arg);

// Directory search with a DOS wildcard ("*.ZAN"), names as found, sorted.
std::vector<std::string> pc_find_files(const std::string& dir, const std::string& wildcard);
