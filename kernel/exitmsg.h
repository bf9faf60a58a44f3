// The older reporter: one message, its own shutdown, the older memory report, status 3.
#pragma once

// Ends the process with status 3. Null means "Normal Exit". Calls the error trap first
// (sys_call_error_trap with status 3), as every fault exit does. A second call while the first
// one's shutdown runs prints "Error! while exiting" with both messages and ends at once.
// Runs the shutdown installed with exit_set_shutdown, waits 500 ms, prints the older memory
// manager's report (only when that manager was started), the message and the makers' closing
// line. Never writes a debug log. Main flow, or the keyboard handler's quick-exit keys.
[[noreturn]] void exitWithMessage(const char* message);

// The act's shutdown for exitWithMessage: stop sound output, remove the timer, stopEngine.
// Null (library tests) skips it.
void exit_set_shutdown(void (*shutdown)());

// The makers' closing line, printed last by every report (a line end is added).
extern const char* const exit_closing_line;
