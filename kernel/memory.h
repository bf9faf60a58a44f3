// The older memory manager (namespace memory): no origin, 3000 entries of a pointer and a
// 16-bit size, plain messages to the older reporter.
#pragma once
#include <cstdint>

#include "kernel/sysmem.h"

namespace memory {

inline constexpr int TABLE_SIZE = 3000;

// Starts the manager: prints nothing, a second start is not checked (and changes nothing).
void init_mem();
bool started();
// A block of `size` bytes (0 allowed), recorded with size modulo 65536. At most 2999 blocks
// are live. Failures go to exitWithMessage. Main flow.
void* memAlloc(uint32_t size);
// Gives the block back and subtracts its recorded size from current; null answers 1 without
// a message. A block that reset_mem already gave back only leaves the table.
int freeMem(void* block);
// Gives every block back and zeroes current and peak; the entries and the live count stay
// for the report, and the manager stays started. No later block shares an address with a
// kept entry, so every later free names one block.
void reset_mem();
// "item %d, size %d" for each entry with a block, then the totals. Called by exitWithMessage.
void memory_data();

int live_blocks();
uint32_t current();
uint32_t peak();

// Back to a fresh process: every block given back, the table empty, not started. For tests
// and harnesses that start the act's services again in one process.
void reset_for_tests();

// The older pair behind the shared modules' memAlloc and memFree (mem_set_manager).
inline constexpr MemManager manager{.alloc = memAlloc, .release = freeMem};

}  // namespace memory
