// Death tests that compare what the dying process printed on standard output, exactly.
#pragma once
#include <gtest/gtest.h>

#include "tests/scratch.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Where the child of a death test writes its standard output.
inline std::string exit_capture_path() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  return testing::TempDir() + "kiv_exit_" + info->test_suite_name() + "_" + info->name() + "_" +
         std::to_string(kiv_test_pid) + ".txt";
}

inline std::string exit_capture_read() {
  std::ifstream in(exit_capture_path(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `statement` in a death-test child whose standard output goes to a file and expects it
// to end with `status`; exit_capture_read() then gives what it printed.
#define EXPECT_EXIT_CAPTURED(statement, status)                                          \
  do {                                                                                   \
    std::remove(exit_capture_path().c_str());                                            \
    EXPECT_EXIT(                                                                         \
        {                                                                                \
          std::fflush(stdout);                                                           \
          if (!std::freopen(exit_capture_path().c_str(), "w", stdout)) std::abort();     \
          statement;                                                                     \
        },                                                                               \
        testing::ExitedWithCode(status), "");                                            \
  } while (0)

// The same, comparing the whole output with `expected`.
#define EXPECT_EXIT_PRINTS(statement, status, expected)       \
  do {                                                        \
    EXPECT_EXIT_CAPTURED(statement, status);                  \
    EXPECT_EQ(exit_capture_read(), std::string(expected));    \
  } while (0)
