// The tracking memory manager of the act-one kernel.
#include "kernel/sysmem.h"

#include <cstdio>
#include <cstdlib>

#include "kernel/syserror.h"

namespace {

const char rcsid[] = "$Id: SYSMEM.C 1.9 1996/05/02 19:40:11 zorvath Exp $";

struct MemEntry {
  void* block;
  uint32_t size;
  const char* id;
  const char* file;
  int line;
};

MemEntry table[MEM_TABLE_SIZE];
int live_blocks = 0;
uint32_t current = 0;
uint32_t peak = 0;
int initialised = 0;
const MemManager* older_manager = nullptr;

void* pool = nullptr;
int pool_used = MEM_POOL_BLOCK;
int pool_blocks = 0;
uint32_t pool_taken = 0;
uint32_t pool_wasted = 0;

// Messages carry the caller's origin; the report names the manager's own line.
[[noreturn]] void fail(const char* format, const char* file, int line, const char* id, int at) {
  static char message[512];
  std::snprintf(message, sizeof message, format, file, line, id);
  sys_error(message, rcsid, "sysmem.c", at);
}

}  // namespace

void mem_set_manager(const MemManager* manager) { older_manager = manager; }

void init_mem() {
  if (initialised) sys_error("reset_mem: memory manager already initialzed!", rcsid, "sysmem.c", 74);
  std::printf("memory systems.. ");
  std::fflush(stdout);
  peak = 0;
  current = 0;
  initialised = 1;
  std::printf("ok\n");
}

void* memAlloc(uint32_t size, const char* id, const char* file, int line) {
  if (older_manager) return older_manager->alloc(size);
  if (!initialised) fail("memAlloc: memory manager not initialzied: %s (%d)\n%s", file, line, id, 119);
  if (static_cast<int32_t>(size) <= 0) fail("Attempt to allocate <0 bytes: %s (%d)\n%s", file, line, id, 127);
  MemEntry* entry = nullptr;
  for (MemEntry& e : table) {
    if (!e.block) {
      entry = &e;
      break;
    }
  }
  if (!entry) fail("Memory array overflow: %s (%d)\n%s", file, line, id, 145);
  void* block = std::malloc(size);
  if (!block) {
    static char message[512];
    std::snprintf(message, sizeof message, "Out of Memory: %s (%d,%d)\n%s", file, static_cast<int>(size), line, id);
    sys_error(message, rcsid, "sysmem.c", 156);
  }
  *entry = {block, size, id, file, line};
  live_blocks += 1;
  current += size;
  if (current > peak) peak = current;
  return block;
}

int memFree(void* block, const char* id, const char* file, int line) {
  if (older_manager) return older_manager->release(block);
  if (!initialised) fail("memFree: memory manager not initialzied: %s (%d)\n%s", file, line, id, 191);
  if (!block) fail("memFree: attempt to free NULL pointer: %s (%d)\n%s", file, line, id, 198);
  for (MemEntry& e : table) {
    if (e.block == block) {
      std::free(block);
      e.block = nullptr;
      live_blocks -= 1;
      current -= e.size;
      return 1;
    }
  }
  fail("Attempt to free non-allocated memory: %s (%d)\n%s", file, line, id, 215);
}

void reset_mem() {
  if (!initialised) sys_error("reset_mem: memory manager not initialzed", rcsid, "sysmem.c", 91);
  for (MemEntry& e : table) {
    if (e.block) std::free(e.block);
    e = {};
  }
  pool = nullptr;
  pool_blocks = 0;
  pool_taken = 0;
  pool_wasted = 0;
  current = 0;
  pool_used = MEM_POOL_BLOCK;
  initialised = 0;
}

void mem_summary() {
  std::printf("Allocation calls        : %d\n", live_blocks);
  std::printf("Current mem allocated   : %uK\n", current >> 10);
  std::printf("Total mem allcoated     : %uK\n", peak >> 10);
}

void mem_pool_summary() {
  std::printf("Allocated MemBlocks     : %d\n", pool_blocks);
  std::printf("Total mem in MemBlocks  : %uK\n", pool_taken >> 10);
  std::printf("Mem wasted in MemBlocks : %uK\n", pool_wasted >> 10);
}

void mem_file_table() {
  struct Row {
    const char* file;
    int first_line;
    int count;
    uint32_t bytes;
  };
  static Row rows[100];
  int n = 0;
  for (const MemEntry& e : table) {
    if (!e.block) continue;
    Row* row = nullptr;
    for (int i = 0; i < n; i++) {
      if (rows[i].file == e.file) row = &rows[i];  // the same constant text, not equal text
    }
    if (row) {
      row->count += 1;
      row->bytes += e.size;
      continue;
    }
    rows[n++] = {e.file, e.line, 1, e.size};
    if (n == 100) break;
  }
  std::printf("\nAllocation statistics\n\n");
  if (n == 0) {
    std::printf("No memory left allocated.\n");
    return;
  }
  std::printf("File             First Line#  Allocs   Size\n");
  for (int i = 0; i < n; i++) {
    const Row& r = rows[i];
    std::printf("%-13s :  %-4d         %-4d     %-8d       %.2fk\n", r.file, r.first_line, r.count,
                static_cast<int>(r.bytes), static_cast<double>(r.bytes * 0.0009765625f));
  }
}

int memBlockAlloc(void** out, int size) {
  // A request that no pool block can hold would be carved past the block's end.
  if (size < 0 || size > MEM_POOL_BLOCK) {
    static char message[96];
    std::snprintf(message, sizeof message, "memBlockAlloc: cannot take %d bytes from the pool", size);
    sys_error(message, rcsid, "sysmem.c", __LINE__);
  }
  if (pool_used + size > MEM_POOL_BLOCK) {
    pool_taken += MEM_POOL_BLOCK;
    if (pool_blocks > 0) pool_wasted += MEM_POOL_BLOCK - pool_used;
    pool = memAlloc(MEM_POOL_BLOCK, rcsid, "sysmem.c", 250);
    pool_used = 0;
    pool_blocks += 1;
  }
  *out = static_cast<char*>(pool) + pool_used;
  int offset = pool_used;
  pool_used += size;
  return offset;
}

int mem_live_blocks() { return live_blocks; }
uint32_t mem_current() { return current; }
uint32_t mem_peak() { return peak; }
