// Shared by the fuzz targets: fault exits (reports, codec ends) unwind back to the fuzz entry.
#pragma once
#include "files/codec.h"
#include "kernel/syserror.h"

// Thrown by the trap; caught only at a fuzz entry. Status 0 is a report through sys_error,
// 3, 4 and 5 are a codec's own ends.
struct FaultExit {
  int status;
};

// A damaged or hostile input ending in its report is an expected outcome: the run goes on.
inline void fuzz_error_trap(int status, const char*) { throw FaultExit{status}; }

inline void fuzz_install_error_trap() { sys_set_error_trap(fuzz_error_trap); }
