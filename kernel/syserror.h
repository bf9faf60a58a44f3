// The error reporter, the emergency exit and the debug log.
#pragma once
#include <cstdarg>

// The fatal report: runs the orderly shutdown, prints "SYSTEM ERROR: ..." and ends with status 0.
// A second report while the first one's shutdown runs prints "Error while exiting!". Main flow.
[[noreturn]] void sys_error(const char* message, const char* id, const char* file, int line);
// The same report without the origin, with a guard of its own.
[[noreturn]] void sys_fatal(const char* message);
// The emergency exit of the quick-exit keys and the timer hook: short shutdown, "FATAL ERROR!".
// When the viewer closed the window (which reaches the act as the quick-exit key), it prints
// the platform's "Window closed." instead of the report. May run in interrupt context.
[[noreturn]] void sys_emergency(const char* message);
void emergency_shutdown();

// The act program's shutdown steps, installed at boot: `cleanup` is the orderly shutdown that
// sys_error runs, `emergency` the short one (video off, timer off, song stopped). Either may be
// null (library tests), and is then skipped.
void sys_set_shutdown(void (*cleanup)(), void (*emergency)());

// An older build's reporter (act two: exitWithMessage). While one is set, sys_error, sys_fatal
// and sys_emergency hand it the message alone instead of reporting themselves, and the debug
// log stays inactive (that build has none). The reporter does not return, and makes the error
// trap call itself with its own exit status. Null restores the reports above. Main flow.
void sys_set_reporter(void (*report)(const char* message));

// A trap for test and fuzz harnesses, null in the programs. When set, every fault exit calls it
// first, before any shutdown or output: sys_error, sys_fatal and sys_emergency with status 0,
// a codec that ends the process itself with its status 3, 4 or 5 (codec_abort), act two's
// exitWithMessage with status 3. The trap must not return: a harness unwinds back to its own
// entry and releases what the memory manager holds there (reset_mem, init_mem). Main flow.
using SysErrorTrap = void (*)(int status, const char* message);
void sys_set_error_trap(SysErrorTrap trap);
// A test program's own trap, in force whenever no other is set: a test that sets a trap of
// its own and clears it again (null) comes back to it. It may return (inside a death test,
// where the reporter is meant to end the process), and the fault exit then goes on as if no
// trap were set. Main flow.
void sys_set_default_error_trap(SysErrorTrap trap);
// Calls the trap when one is set; returns when none is. For modules that end the process
// themselves (the codecs) so that one trap serves every fault exit.
void sys_call_error_trap(int status, const char* message);

// Debug log "debug.log". Active while the file library is up, debug_log_on is set and no older
// reporter is set.
void clear_debug();
int debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int debug_vprintf(const char* format, va_list args);
void debug_flush();
// Called by the file library at its start-up (true) and its shutdown (false, closes the log).
void debug_set_library_up(bool up);

// Heap consistency check over the memory manager's blocks (mem_check_heap): a damaged table
// (2) and a block written past its ends (3) are reported through sys_error; the other
// statuses (0 good, 1 empty) are returned. The act's shutdown runs it first.
int checkheap();
