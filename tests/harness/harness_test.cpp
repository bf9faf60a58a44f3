// The test harness itself: a fault report inside a test fails that test with the report's
// message, whichever reporter makes it, while a death test still sees the reporter's own exit.
// Each probe is a test that exists only in the program the self-test starts for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/syserror.h"
#include "tests/run_program.h"

namespace {

const char id[] = "$Id: PROBE.C 1.0 $";

void trap_that_returns(int, const char*) {}

struct Probe {
  const char* name;
  void (*body)();
};
const Probe probes[] = {
    {"SysError", [] { sys_error("probe: a missing file", id, "probe.c", 7); }},
    {"SysFatal", [] { sys_fatal("probe: fatal"); }},
    {"SysEmergency", [] { sys_emergency("probe: quick exit"); }},
    {"AnOlderReporter", [] { sys_call_error_trap(3, "probe: older reporter"); }},
    {"ATestsOwnTrapClearedAgain",
     [] {
       sys_set_error_trap(trap_that_returns);
       sys_set_error_trap(nullptr);
       sys_error("probe: after the test's own trap", id, "probe.c", 9);
     }},
    {"Passes", [] {}},
};

class ProbeTest : public testing::Test {
 public:
  explicit ProbeTest(void (*body)()) : body_(body) {}
  void TestBody() override { body_(); }

 private:
  void (*body_)();
};

const char probe_variable[] = "KIV_HARNESS_PROBE";

// The probe named in the environment joins this program's tests; without it there is none.
const bool probe_registered = [] {
  const char* wanted = std::getenv(probe_variable);
  for (const Probe& p : probes) {
    if (!wanted || std::strcmp(wanted, p.name) != 0) continue;
    testing::RegisterTest("HarnessProbe", p.name, nullptr, nullptr, __FILE__, __LINE__,
                          [body = p.body]() -> testing::Test* { return new ProbeTest(body); });
    return true;
  }
  return false;
}();

ProgramRun probe(const std::string& name) {
  ProgramOptions o;
  o.env = {{probe_variable, name}};
  return kiv_run_program({"/proc/self/exe", "--gtest_filter=HarnessProbe.*"}, o);
}

TEST(Harness, AReportInsideATestFailsThatTestWithItsMessage) {
  struct Case {
    const char* probe;
    const char* message;
    int status;  // what the process would have ended with
  };
  const Case cases[] = {
      {"SysError", "probe: a missing file", 0},
      {"SysFatal", "probe: fatal", 0},
      {"SysEmergency", "probe: quick exit", 0},
      {"AnOlderReporter", "probe: older reporter", 3},
      {"ATestsOwnTrapClearedAgain", "probe: after the test's own trap", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe);
    const ProgramRun run = probe(c.probe);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("[  FAILED  ] HarnessProbe." + std::string(c.probe)), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("fault report (the process would end with status " + std::to_string(c.status) +
                           "): " + c.message),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("kiv-harness: 1 of 1 selected tests failed"), std::string::npos) << run.out;
  }
  const ProgramRun pass = probe("Passes");
  EXPECT_EQ(pass.status, 0);
  EXPECT_NE(pass.out.find("kiv-harness: 1 of 1 selected tests ran, none failed"), std::string::npos) << pass.out;
}

TEST(Harness, ADeathTestStillSeesTheReportersExit) {
  EXPECT_EXIT(
      {
        if (!std::freopen("/dev/null", "w", stdout)) std::abort();
        sys_error("expected here", id, "probe.c", 3);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        if (!std::freopen("/dev/null", "w", stdout)) std::abort();
        sys_fatal("expected here");
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
