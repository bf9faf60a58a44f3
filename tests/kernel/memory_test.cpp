// The older memory manager: its 2999 live blocks, 16-bit sizes, messages and the report.
#include <gtest/gtest.h>

#include <string>

#include "kernel/exitmsg.h"
#include "kernel/memory.h"
#include "platform/pc_test.h"
#include "tests/kernel/exit_capture.h"

namespace {

std::string capture_memory_data() {
  testing::internal::CaptureStdout();
  memory::memory_data();
  return testing::internal::GetCapturedStdout();
}

// The report's totals after the item lines.
std::string totals(int live, const char* current_k, const char* peak_k) {
  return "Total items left allocated : " + std::to_string(live) + "\nMax items allowed : 3000\n" +
         "Current allocated : " + current_k + " K\nMax allocated     : " + peak_k + " K\n";
}

// What exitWithMessage prints last for `message` (a line end added, then the closing line).
std::string ending(const std::string& message) { return message + "\n" + exit_closing_line + "\n"; }

struct OlderMem : testing::Test {
  void SetUp() override {
    pc_test_reset();
    memory::reset_for_tests();
    memory::init_mem();
  }
  void TearDown() override { memory::reset_for_tests(); }
};

TEST_F(OlderMem, TheTableHolds2999LiveBlocksAndTheNextOverflows) {
  static void* blocks[memory::TABLE_SIZE - 1];
  for (auto& b : blocks) b = memory::memAlloc(1);
  EXPECT_EQ(memory::live_blocks(), memory::TABLE_SIZE - 1);
  EXPECT_EXIT_CAPTURED(memory::memAlloc(1), 3);
  const std::string out = exit_capture_read();
  const std::string tail = "item 2998, size 1\n" + totals(2999, "2.92871", "2.92871") + ending("Memory array overflow");
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  // The freed entry is the first free one again.
  memory::freeMem(blocks[1000]);
  blocks[1000] = memory::memAlloc(1);
  EXPECT_EQ(memory::live_blocks(), memory::TABLE_SIZE - 1);
  for (auto& b : blocks) EXPECT_EQ(memory::freeMem(b), 1);
  EXPECT_EQ(memory::live_blocks(), 0);
  EXPECT_EQ(memory::current(), 0u);
}

// Sizes are recorded modulo 65536; the free subtracts the recorded size, the allocation added
// the whole one.
TEST_F(OlderMem, SizesAreRecordedIn16Bits) {
  struct Case {
    uint32_t size;
    int recorded;
  };
  const Case cases[] = {{70000, 4464}, {65536, 0}, {65535, 65535}, {1, 1}, {0, 0}};
  for (const Case& c : cases) {
    const uint32_t before = memory::current();
    void* block = memory::memAlloc(c.size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(memory::current() - before, c.size);
    EXPECT_GE(memory::peak(), memory::current());
    EXPECT_EQ(capture_memory_data().rfind("item 0, size " + std::to_string(c.recorded) + "\n", 0), 0u) << c.size;
    EXPECT_EQ(memory::freeMem(block), 1);
    EXPECT_EQ(memory::current() - before, c.size - uint32_t(c.recorded)) << c.size;
  }
}

TEST_F(OlderMem, ZeroBytesGiveDistinctBlocksAndNullIsFreedQuietly) {
  void* a = memory::memAlloc(0);
  void* b = memory::memAlloc(0);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(memory::freeMem(nullptr), 1);
  EXPECT_EQ(memory::live_blocks(), 2);
  memory::freeMem(a);
  memory::freeMem(b);
}

TEST_F(OlderMem, TheReportListsEveryEntryAndItsTotals) {
  void* a = memory::memAlloc(1536);
  void* b = memory::memAlloc(512);
  EXPECT_EQ(capture_memory_data(), "item 0, size 1536\nitem 1, size 512\n" + totals(2, "2", "2"));
  memory::freeMem(b);
  EXPECT_EQ(capture_memory_data(), "item 0, size 1536\n" + totals(1, "1.5", "2"));
  memory::freeMem(a);
  EXPECT_EQ(capture_memory_data(), totals(0, "0", "2"));
}

TEST_F(OlderMem, ResetKeepsTheEntriesAndTheLiveCountAndZeroesTheTotals) {
  memory::memAlloc(1536);
  memory::memAlloc(70000);
  memory::reset_mem();
  EXPECT_TRUE(memory::started());
  EXPECT_EQ(memory::live_blocks(), 2);
  EXPECT_EQ(memory::current(), 0u);
  EXPECT_EQ(memory::peak(), 0u);
  EXPECT_EQ(capture_memory_data(), "item 0, size 1536\nitem 1, size 4464\n" + totals(2, "0", "0"));
}

// The kept entries name blocks already given back: freeing one only clears its entry.
TEST_F(OlderMem, AFreeAfterResetDoesNotFreeTheBlockTwice) {
  void* a = memory::memAlloc(64);
  void* b = memory::memAlloc(64);
  memory::reset_mem();
  EXPECT_EQ(memory::freeMem(a), 1);
  EXPECT_EQ(memory::live_blocks(), 1);
  EXPECT_EQ(memory::current(), 0u);
  EXPECT_EQ(capture_memory_data(), "item 1, size 64\n" + totals(1, "0", "0"));
  EXPECT_EXIT_PRINTS(memory::freeMem(a), 3,
                     "item 1, size 64\n" + totals(1, "0", "0") + ending("Attempt to free non-allocated memory"));
  memory::freeMem(b);
  EXPECT_EQ(memory::live_blocks(), 0);
}

// The host allocator hands a freed address out again at once; a new block must not take the
// address of a kept entry, or the old owner's late free would free the new block.
TEST_F(OlderMem, ANewBlockNeverTakesTheAddressOfAKeptEntry) {
  void* old_blocks[4];
  for (auto& p : old_blocks) p = memory::memAlloc(64);
  memory::reset_mem();
  void* fresh[4];
  for (auto& p : fresh) {
    p = memory::memAlloc(64);
    for (void* old : old_blocks) EXPECT_NE(p, old);
  }
  for (void* old : old_blocks) EXPECT_EQ(memory::freeMem(old), 1);  // the old owners' late frees
  for (void* p : fresh) static_cast<char*>(p)[63] = 1;               // still ours
  EXPECT_EQ(memory::live_blocks(), 4);
  EXPECT_EQ(memory::current(), 4u * 64);
  for (void* p : fresh) EXPECT_EQ(memory::freeMem(p), 1);
  EXPECT_EQ(memory::live_blocks(), 0);
  EXPECT_EQ(memory::current(), 0u);
}

TEST(OlderMemStopped, EveryOperationNeedsTheManagerStarted) {
  pc_test_reset();
  memory::reset_for_tests();
  struct Case {
    void (*run)();
    const char* message;
  };
  const Case cases[] = {
      {[] { memory::memAlloc(4); }, "memAlloc: memory manager not initialzed"},
      {[] {
         static int x;
         memory::freeMem(&x);
       },
       "freeMem: memory manager not initialzed"},
      {[] { memory::reset_mem(); }, "reset_mem: memory manager not initialzed"},
      {[] { memory::memory_data(); }, "memory_data: memory manager not initialzed"},
  };
  // No memory table: the manager that would print it was never started.
  for (const Case& c : cases) EXPECT_EXIT_PRINTS(c.run(), 3, ending(c.message));
}

TEST(OlderMemManager, IsTheOlderPair) {
  EXPECT_EQ(memory::manager.alloc, &memory::memAlloc);
  EXPECT_EQ(memory::manager.release, &memory::freeMem);
}

}  // namespace
