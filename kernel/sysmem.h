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

// Read-outs for tests and benchmarks.
int mem_live_blocks();
uint32_t mem_current();
uint32_t mem_peak();
