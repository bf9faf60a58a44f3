// Loads and saves whose failure the editor survives: the report comes back as a message.
#pragma once
#include <cstddef>
#include <functional>

#include "files/filelib.h"
#include "kernel/syserror.h"

// Runs `action` with file operations to pass to the loaders. A fatal report inside it (a
// missing or damaged file, a refused name) does not end the program: what the action allocated
// from the memory manager and the files it opened are released, the report's message goes into
// `message` (`size` bytes) and the debug log, and false comes back. True when it ran through.
// The action must change nothing that outlives it before its last call that can fail, so that
// the editor's animation is as it was after a failure.
bool kfEditGuard(const std::function<void(const FileOps& files)>& action, char* message, size_t size);

// The error trap that is in force outside guarded actions (null in the program; a test harness
// sets its own here so that the guard puts it back).
void kfEditSetOuterTrap(SysErrorTrap trap);
