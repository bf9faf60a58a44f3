// The memory manager: limits, error messages, the leak table, and the guard words that catch a
// write past a block's ends.
#include <gtest/gtest.h>

#include <string>

#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "tests/kernel/exit_capture.h"

namespace {

// Passed as the caller's id where a test does not look at the id in the report.
const char id[] = "$Id: TEST.C 1.0 $";

// Hides whatever starting the manager prints, so that it neither clutters the test output nor
// lands in a later capture.
void init_mem_quietly() {
  testing::internal::CaptureStdout();
  init_mem();
  testing::internal::GetCapturedStdout();
}

// Starts the manager before each test and stops it afterwards, also when a test leaves blocks
// allocated, as the leak table test does on purpose.
struct Mem : ::testing::Test {
  void SetUp() override { init_mem_quietly(); }
  void TearDown() override { reset_mem(); }
};

TEST_F(Mem, ThousandBlocksFitAndTheNextOverflows) {
  static void* blocks[MEM_TABLE_SIZE];
  for (auto& b : blocks) b = memAlloc(16, id, "a.c", 1);
  // This is an absolute count, so no earlier test in the same process may have left blocks behind;
  // later tests compare with a base instead.
  EXPECT_EQ(mem_live_blocks(), MEM_TABLE_SIZE);
  // The empty pattern matches any error output, so only the exit status is checked here. The
  // message itself is checked further down.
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
  // Both blocks share one row: 2 blocks, 1024 + 2048 = 3072 bytes, 3.00k. The line shown, 40, is
  // that of the first entry.
  EXPECT_NE(out.find("leaky.c       :  40           2        3072           3.00k\n"), std::string::npos) << out;
}

TEST_F(Mem, EmptyTableSaysSo) {
  testing::internal::CaptureStdout();
  mem_file_table();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nAllocation statistics\n\nNo memory left allocated.\n");
}

}  // namespace

namespace {

const char origin[] = "$Id: CALLER.C 2.0 $";

// The report: the message naming the caller, the manager's own id, and the manager's line.
void expect_report(const std::string& out, const std::string& message, int line) {
  // The manager's id is compared only up to its file name, so a change in the rest of it does not
  // break the tests.
  const std::string head = "SYSTEM ERROR: " + message + "\n$Id: SYSMEM.C ";
  const std::string tail = "\nsysmem.c:" + std::to_string(line);
  EXPECT_EQ(out.substr(0, head.size()), head) << out;
  // Without this check a short output would make the unsigned subtraction below wrap, and substr
  // would throw instead of failing the test.
  ASSERT_GE(out.size(), tail.size()) << out;
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
}

TEST_F(Mem, FailuresReportTheCallerAndTheManagerLine) {
  struct Case {
    void (*run)();
    const char* message;
    int line;
  };
  // Static because the cases are plain function pointers, and a lambda converts to one only if it
  // captures nothing.
  static void* freed;
  freed = memAlloc(8, origin, "x.c", 1);
  memFree(freed, origin, "x.c", 2);
  const Case cases[] = {
      {[] { memAlloc(0, origin, "zero.c", 12); }, "Attempt to allocate <0 bytes: zero.c (12)\n$Id: CALLER.C 2.0 $", 127},
      {[] { memAlloc(0x80000000u, origin, "neg.c", 13); }, "Attempt to allocate <0 bytes: neg.c (13)\n$Id: CALLER.C 2.0 $", 127},
      {[] { memFree(nullptr, origin, "null.c", 14); }, "memFree: attempt to free NULL pointer: null.c (14)\n$Id: CALLER.C 2.0 $", 198},
      {[] { memFree(freed, origin, "twice.c", 5); }, "Attempt to free non-allocated memory: twice.c (5)\n$Id: CALLER.C 2.0 $", 215},
      {[] { init_mem(); }, "reset_mem: memory manager already initialzed!", 74},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT_CAPTURED(c.run(), 0);
    expect_report(exit_capture_read(), c.message, c.line);
  }
  // A pool request no pool block can hold is refused instead of carved past the block's end.
  EXPECT_EXIT_CAPTURED(
      {
        void* p;
        memBlockAlloc(&p, MEM_POOL_BLOCK + 1);
      },
      0);
  // The message gives MEM_POOL_BLOCK + 1 as 32768, so a pool block holds 32767 bytes. Searching
  // backwards from position 0 makes this a test of the beginning only.
  EXPECT_EQ(exit_capture_read().rfind("SYSTEM ERROR: memBlockAlloc: cannot take 32768 bytes from the pool\n", 0), 0u);
}

TEST_F(Mem, ThousandthBlockOverflowsTheTable) {
  static void* blocks[MEM_TABLE_SIZE];
  for (auto& b : blocks) b = memAlloc(4, origin, "fill.c", 1);
  EXPECT_EXIT_CAPTURED(memAlloc(4, origin, "over.c", 77), 0);
  expect_report(exit_capture_read(), "Memory array overflow: over.c (77)\n$Id: CALLER.C 2.0 $", 145);
  memFree(blocks[MEM_TABLE_SIZE - 1], origin, "fill.c", 2);
  blocks[MEM_TABLE_SIZE - 1] = memAlloc(4, origin, "fill.c", 3);  // the last slot is usable again
}

// Uses no fixture, so the manager is not running. The expected texts, spelling included, must
// match the manager's exactly.
TEST(MemStopped, EveryOperationNeedsTheManagerStarted) {
  EXPECT_EXIT_CAPTURED(memAlloc(4, origin, "early.c", 3), 0);
  expect_report(exit_capture_read(), "memAlloc: memory manager not initialzied: early.c (3)\n$Id: CALLER.C 2.0 $", 119);
  EXPECT_EXIT_CAPTURED(
      {
        int x;
        memFree(&x, origin, "early.c", 4);
      },
      0);
  expect_report(exit_capture_read(), "memFree: memory manager not initialzied: early.c (4)\n$Id: CALLER.C 2.0 $", 191);
  EXPECT_EXIT_CAPTURED(reset_mem(), 0);
  expect_report(exit_capture_read(), "reset_mem: memory manager not initialzed", 91);
}

// The live count is never reset (the manager's shutdown keeps it), so it is read as a change.
TEST_F(Mem, SummaryCountsLiveBlocksAndKeepsThePeak) {
  const int base = mem_live_blocks();
  void* a = memAlloc(3000, origin, "s.c", 1);
  void* b = memAlloc(2000, origin, "s.c", 2);
  memFree(a, origin, "s.c", 3);
  testing::internal::CaptureStdout();
  mem_summary();
  // Kilobytes are cut off, not rounded: 2000 bytes still allocated show as 1K, and the 5000
  // reached before the free show as 4K.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Allocation calls        : " + std::to_string(base + 1) +
                                                         "\nCurrent mem allocated   : 1K\nTotal mem allcoated     : 4K\n");
  memFree(b, origin, "s.c", 4);
  // A freed slot is reused first, so the table line names the lowest entry's line.
  static const char file[] = "order.c";
  void* c = memAlloc(10, origin, file, 20);
  void* d = memAlloc(10, origin, file, 21);
  memFree(c, origin, file, 22);
  memAlloc(10, origin, file, 23);
  testing::internal::CaptureStdout();
  mem_file_table();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("order.c       :  23           2        20"), std::string::npos);
  (void)d;
}

TEST_F(Mem, PoolCarvesBlocksAndCountsTheWaste) {
  const int base = mem_live_blocks();
  void* p = nullptr;
  // The result is the offset of the piece within its pool block, not a status: 0 at the start of a
  // block, then 30000 for the piece behind the first.
  EXPECT_EQ(memBlockAlloc(&p, 30000), 0);
  void* q = nullptr;
  EXPECT_EQ(memBlockAlloc(&q, 2767), 30000);
  EXPECT_EQ(static_cast<char*>(q) - static_cast<char*>(p), 30000);
  EXPECT_EQ(memBlockAlloc(&q, 1), 0);  // the first block is full to the byte
  // The second block has 32766 bytes left, one too few, so a third is opened and the rest of the
  // second counts as waste. Three blocks are 98301 bytes, cut to 95K, and 32766 wasted bytes are
  // cut to 31K.
  EXPECT_EQ(memBlockAlloc(&q, 32767), 0);
  testing::internal::CaptureStdout();
  mem_pool_summary();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Allocated MemBlocks     : 3\nTotal mem in MemBlocks  : 95K\nMem wasted in MemBlocks : 31K\n");
  EXPECT_EQ(mem_live_blocks() - base, 3);
}

// --- guard words ---

struct Reported {
  std::string message;
};
// Throws so that a report returns control to the test instead of ending the program. What follows
// the report in the manager is therefore skipped.
[[noreturn]] void throw_report(int, const char* message) { throw Reported{message}; }

// The message `damage` ends in, or "" when it reports nothing.
template <typename F>
std::string report_of(F damage) {
  sys_set_error_trap(throw_report);
  std::string message;
  try {
    damage();
  } catch (const Reported& r) {
    message = r.message;
  }
  sys_set_error_trap(nullptr);
  return message;
}

TEST_F(Mem, ABlockUsedToItsLastByteIsGood) {
  EXPECT_EQ(checkheap(), MEM_HEAP_EMPTY);
  for (uint32_t size : {1u, 7u, 8u, 9u, 16u, 1000u}) {
    auto* p = static_cast<uint8_t*>(memAlloc(size, origin, "fit.c", 1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
    // The bytes count down from 0xFD and wrap below zero, filling the block exactly from its first
    // to its last byte; the guards must stay untouched at every size.
    for (uint32_t i = 0; i < size; i++) p[i] = uint8_t(0xFD - i);
    EXPECT_EQ(checkheap(), MEM_HEAP_GOOD) << size;
    EXPECT_EQ(report_of([&] { memFree(p, origin, "fit.c", 2); }), "") << size;
  }
  EXPECT_EQ(checkheap(), MEM_HEAP_EMPTY);
}

TEST_F(Mem, AWritePastABlockIsReportedByCheckheapMemFreeAndTheShutdown) {
  struct Case {
    const char* what;
    // Offsets 40 to 47 fall in the guard behind the block and -1 in the one before it. The size
    // record starts 16 bytes before the block, and damage there gives a different message.
    int offset;  // from the block's start; the block is 40 bytes
    uint8_t value;
    int via;     // 0 checkheap, 1 memFree, 2 reset_mem
    std::string message;
  };
  const std::string bad_node = "checkheap: bad node in heap";
  const Case cases[] = {
      {"one byte past the end", 40, 0, 0, bad_node},
      {"another value past the end", 40, 0xFE, 0, bad_node},
      {"the eighth byte past the end", 47, 0x55, 0, bad_node},
      {"one byte before the start", -1, 0, 0, bad_node},
      {"the block's record of its size", -16, 0x41, 0, "checkheap: heap is damaged"},
      {"one byte past the end, found when freed", 40, 0xFF, 1,
       "memFree: block from made.c (10) written past its ends: freed.c (20)\n$Id: CALLER.C 2.0 $"},
      {"one byte past the end, found at shutdown", 40, 0xAA, 2, bad_node},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    void* keep = memAlloc(64, origin, "keep.c", 1);  // an intact neighbour stays in the table
    auto* p = static_cast<uint8_t*>(memAlloc(40, origin, "made.c", 10));
    p[c.offset] = c.value;
    const std::string message = report_of([&] {
      if (c.via == 0) checkheap();
      if (c.via == 1) memFree(p, origin, "freed.c", 20);
      if (c.via == 2) reset_mem();
    });
    EXPECT_EQ(message, c.message);
    // Each finding is reported once: the damaged block left the table, its neighbour did not.
    EXPECT_EQ(report_of([] { checkheap(); }), "");
    // Only the neighbour's 64 bytes remain, so the damaged block's 40 were taken off the total as
    // well.
    EXPECT_EQ(mem_current(), 64u);
    memFree(keep, origin, "keep.c", 2);
    // The thrown report cut that reset_mem short, leaving the manager started and the neighbour
    // freeable. A complete stop and start gives the next case and TearDown a running manager.
    if (c.via == 2) {  // that shutdown stopped at its report
      reset_mem();
      init_mem_quietly();
    }
  }
}

TEST_F(Mem, CheckheapReportsThroughTheReporterWithTheFileLibrarysOrigin) {
  auto* p = static_cast<uint8_t*>(memAlloc(5, origin, "over.c", 1));
  // The block has 5 bytes, so index 5 is the first byte of the guard behind it.
  p[5] = 0;
  EXPECT_EXIT_CAPTURED(checkheap(), 0);
  const std::string out = exit_capture_read();
  EXPECT_EQ(out.rfind("SYSTEM ERROR: checkheap: bad node in heap\n$Id: FILELIB.C ", 0), 0u) << out;
  EXPECT_TRUE(out.ends_with("\nfilelib.c:518")) << out;
  p[5] = 0xFD;  // the guard's first byte again: the block is whole
  // MEM_HEAP_GOOD rather than MEM_HEAP_EMPTY shows that the block is still in this process's
  // table, so it can be freed normally.
  EXPECT_EQ(checkheap(), MEM_HEAP_GOOD);
  memFree(p, origin, "over.c", 2);
}

// A block made without guards must be recognised as such later, because guards are on again when
// it is checked and freed. The total of 20 counts the requested bytes only, not the guards around
// the second block.
TEST_F(Mem, WithoutGuardsBlocksAreStillTrackedAndFreed) {
  mem_set_guards(false);
  void* plain = memAlloc(10, origin, "plain.c", 1);
  mem_set_guards(true);
  void* guarded = memAlloc(10, origin, "guarded.c", 1);
  EXPECT_EQ(checkheap(), MEM_HEAP_GOOD);
  EXPECT_EQ(mem_current(), 20u);
  memFree(plain, origin, "plain.c", 2);
  memFree(guarded, origin, "guarded.c", 2);
  EXPECT_EQ(checkheap(), MEM_HEAP_EMPTY);
}

}  // namespace
