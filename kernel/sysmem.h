// The tracking memory manager: every block with its origin, totals, and the leak table at exit.
#pragma once
#include <cstdint>

inline constexpr int MEM_TABLE_SIZE = 1000;
inline constexpr int MEM_POOL_BLOCK = 32767;

// An older build's manager behind memAlloc and memFree (act two: memory::manager). While one
// is set the two calls go to it and the origin is not used; null restores the manager below.
// The record must outlive its use. Main flow.
struct MemManager {
  void* (*alloc)(uint32_t size);
  int (*release)(void* block);
};
void mem_set_manager(const MemManager* manager);

void init_mem();
// Never returns null: a failure is reported through sys_error with the caller's origin.
void* memAlloc(uint32_t size, const char* id, const char* file, int line);
int memFree(void* block, const char* id, const char* file, int line);
void reset_mem();
void mem_summary();
void mem_file_table();
void mem_pool_summary();
int memBlockAlloc(void** out, int size);

// The heap check behind checkheap: the table's counts and totals against its entries, then
// every live block's guard words and its record of its size and entry. A damaged block is
// named in the debug log and taken out of the table (never given back), and the totals are
// taken from the table, so that each finding is reported once. memFree checks the block it
// frees the same way, and reset_mem runs checkheap before it gives the rest back.
enum MemHeapStatus { MEM_HEAP_GOOD = 0, MEM_HEAP_EMPTY = 1, MEM_HEAP_DAMAGED = 2, MEM_HEAP_BAD_NODE = 3 };
int mem_check_heap();

// Benchmarks measure the manager without its guard words: off, the blocks allocated from then
// on carry none (each block keeps the layout it was made with). On by default.
void mem_set_guards(bool on);

// Read-outs for tests and benchmarks.
int mem_live_blocks();
uint32_t mem_current();
uint32_t mem_peak();
