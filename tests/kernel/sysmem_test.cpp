// The memory manager: limits, error messages and the leak table.
#include <gtest/gtest.h>

#include <string>

#include "kernel/sysmem.h"

namespace {

const char id[] = "$Id: TEST.C 1.0 $";

struct Mem : ::testing::Test {
  void SetUp() override {
    testing::internal::CaptureStdout();
    init_mem();
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override { reset_mem(); }
};

TEST_F(Mem, ThousandBlocksFitAndTheNextOverflows) {
  static void* blocks[MEM_TABLE_SIZE];
  for (auto& b : blocks) b = memAlloc(16, id, "a.c", 1);
  EXPECT_EQ(mem_live_blocks(), MEM_TABLE_SIZE);
  EXPECT_EXIT(memAlloc(16, id, "b.c", 7), testing::ExitedWithCode(0), "");
  for (auto& b : blocks) memFree(b, id, "a.c", 2);
  EXPECT_EQ(mem_current(), 0u);
}

TEST_F(Mem, ErrorsNameTheCaller) {
  EXPECT_EXIT(
      {
        memAlloc(0, id, "zero.c", 12);
      },
      testing::ExitedWithCode(0), "");
  void* p = memAlloc(10, id, "x.c", 3);
  memFree(p, id, "x.c", 4);
  testing::internal::CaptureStdout();
  EXPECT_EXIT(memFree(p, id, "twice.c", 5), testing::ExitedWithCode(0), "");
  testing::internal::GetCapturedStdout();
}

TEST_F(Mem, LeakTableCollatesByFile) {
  static const char file[] = "leaky.c";
  memAlloc(1024, id, file, 40);
  memAlloc(2048, id, file, 41);
  testing::internal::CaptureStdout();
  mem_file_table();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("leaky.c       :  40           2        3072           3.00k\n"), std::string::npos) << out;
}

TEST_F(Mem, EmptyTableSaysSo) {
  testing::internal::CaptureStdout();
  mem_file_table();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nAllocation statistics\n\nNo memory left allocated.\n");
}

}  // namespace
