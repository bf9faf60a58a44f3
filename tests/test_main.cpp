// The main of every test program: a fault report inside a test fails that test, and a run that
// ends before its last test cannot pass.
//
// The kernel's reporters end the process with status 0, which a test runner would count as a
// pass. Here every report first reaches the harness's trap, which fails the running test with
// the report's message (an exception that GoogleTest catches and reports). Inside a death
// test's child the trap stands aside, since there the reporter's own exit is what is tested.
// The runner passes a test program only when it prints the closing line below, which it does
// after the last selected test ran and none failed; a process that ended on the way never does.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "kernel/syserror.h"

namespace {

struct FaultReport : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void fail_the_test(int status, const char* message) {
  if (testing::internal::InDeathTestChild()) return;
  throw FaultReport("fault report (the process would end with status " + std::to_string(status) +
                    "): " + (message ? message : ""));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  sys_set_default_error_trap(fail_the_test);
  const int result = RUN_ALL_TESTS();
  if (GTEST_FLAG_GET(list_tests)) return result;
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (result == 0 && run.failed_test_count() == 0)
    std::printf("kiv-harness: %d of %d selected tests ran, none failed\n",
                run.successful_test_count() + run.skipped_test_count(), run.test_to_run_count());
  else
    std::printf("kiv-harness: %d of %d selected tests failed\n", run.failed_test_count(), run.test_to_run_count());
  std::fflush(stdout);
  return result;
}
