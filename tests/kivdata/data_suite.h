// What the data tests share: a fatal report fails the test process (the reporters themselves
// end with status 0), and a suite base that starts the engine's memory manager and tables.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "engine/vector.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"

[[noreturn]] inline void failingTrap(int status, const char* message) {
  std::fprintf(stderr, "fatal report (status %d): %s\n", status, message ? message : "");
  std::_Exit(99);
}

class GeneratedDataSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sys_set_error_trap(failingTrap);
    init_mem();
    initTrigTables();
  }
  static void TearDownTestSuite() { reset_mem(); }
};
