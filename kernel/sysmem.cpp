// The tracking memory manager of the act-one kernel.
#include "kernel/sysmem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/syserror.h"

namespace {

const char rcsid[] = "$Id: SYSMEM.C 1.9 1996/05/02 19:40:11 zorvath Exp $";

// Each block is laid out as [size, entry index][front guard] block [back guard]: the front
// keeps the returned block 16-byte aligned, as the allocator's own blocks are. A write just
// past the block's end (or just before its start) changes a guard, and a block whose record of
// its size and entry disagrees with the table shows that the table was written over.
constexpr size_t FRONT_BYTES = 16;
constexpr size_t GUARD_BYTES = 8;
constexpr uint8_t front_guard[GUARD_BYTES] = {0xC3, 0x3C, 0x96, 0x69, 0xA5, 0x5A, 0xF1, 0x1F};
constexpr uint8_t back_guard[GUARD_BYTES] = {0xFD, 0xFE, 0xA5, 0x5A, 0xC3, 0x3C, 0x96, 0x69};

struct MemEntry {
  void* block;
  uint32_t size;
  const char* id;
  const char* file;
  int line;
  bool guarded;  // laid out with guards (off only while a benchmark measures without them)
};

MemEntry table[MEM_TABLE_SIZE];
int live_blocks = 0;
uint32_t current = 0;
uint32_t peak = 0;
int initialised = 0;
int entries_in_use = 0;  // unlike live_blocks, counted from an empty table
bool guards_on = true;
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

uint8_t* raw_of(const MemEntry& e) { return static_cast<uint8_t*>(e.block) - (e.guarded ? FRONT_BYTES : 0); }

void* guarded_malloc(uint32_t size, int index, bool* guarded) {
  *guarded = guards_on;
  if (!guards_on) return std::malloc(size);
  uint8_t* raw = static_cast<uint8_t*>(std::malloc(size_t(size) + FRONT_BYTES + GUARD_BYTES));
  if (!raw) return nullptr;
  const uint32_t header[2] = {size, uint32_t(index)};
  std::memcpy(raw, header, sizeof header);
  std::memcpy(raw + sizeof header, front_guard, GUARD_BYTES);
  std::memcpy(raw + FRONT_BYTES + size, back_guard, GUARD_BYTES);
  return raw + FRONT_BYTES;
}

// MEM_HEAP_GOOD for a whole block; MEM_HEAP_DAMAGED when its record of its size and entry
// disagrees with the table (its end is not looked for then: the size cannot be trusted);
// MEM_HEAP_BAD_NODE when a guard word changed.
int block_state(const MemEntry& e, int index) {
  if (!e.guarded) return MEM_HEAP_GOOD;
  const uint8_t* raw = raw_of(e);
  uint32_t header[2];
  std::memcpy(header, raw, sizeof header);
  if (header[0] != e.size || header[1] != uint32_t(index)) return MEM_HEAP_DAMAGED;
  const bool intact = std::memcmp(raw + sizeof header, front_guard, GUARD_BYTES) == 0 &&
                      std::memcmp(raw + FRONT_BYTES + e.size, back_guard, GUARD_BYTES) == 0;
  return intact ? MEM_HEAP_GOOD : MEM_HEAP_BAD_NODE;
}

// Damaged blocks are set aside here, never given back: the memory around them cannot be
// trusted to the allocator (they stay reachable, so no leak checker counts them as lost).
void* set_aside[64];
int set_aside_count = 0;

// Takes a damaged block out of the table, so that its damage is reported once and not again
// by the shutdown that the report runs.
void drop(MemEntry& e) {
  if (set_aside_count < 64) set_aside[set_aside_count++] = raw_of(e);
  live_blocks -= 1;
  entries_in_use -= 1;
  current -= e.size;
  e = {};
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
  bool guarded = false;
  void* block = guarded_malloc(size, int(entry - table), &guarded);
  if (!block) {
    static char message[512];
    std::snprintf(message, sizeof message, "Out of Memory: %s (%d,%d)\n%s", file, static_cast<int>(size), line, id);
    sys_error(message, rcsid, "sysmem.c", 156);
  }
  *entry = {block, size, id, file, line, guarded};
  live_blocks += 1;
  entries_in_use += 1;
  current += size;
  if (current > peak) peak = current;
  return block;
}

int memFree(void* block, const char* id, const char* file, int line) {
  if (older_manager) return older_manager->release(block);
  if (!initialised) fail("memFree: memory manager not initialzied: %s (%d)\n%s", file, line, id, 191);
  if (!block) fail("memFree: attempt to free NULL pointer: %s (%d)\n%s", file, line, id, 198);
  for (MemEntry& e : table) {
    if (e.block != block) continue;
    if (block_state(e, int(&e - table)) != MEM_HEAP_GOOD) {
      static char message[512];
      std::snprintf(message, sizeof message, "memFree: block from %s (%d) written past its ends: %s (%d)\n%s",
                    e.file, e.line, file, line, id);
      drop(e);
      sys_error(message, rcsid, "sysmem.c", __LINE__);
    }
    std::free(raw_of(e));
    e.block = nullptr;
    live_blocks -= 1;
    entries_in_use -= 1;
    current -= e.size;
    return 1;
  }
  fail("Attempt to free non-allocated memory: %s (%d)\n%s", file, line, id, 215);
}

int mem_check_heap() {
  int used = 0;
  uint32_t bytes = 0;
  for (const MemEntry& e : table) {
    if (!e.block) continue;
    used += 1;
    bytes += e.size;
  }
  if (used != entries_in_use || bytes != current) {
    debug_printf("checkheap: the table holds %d blocks of %u bytes, its totals say %d and %u\n", used, bytes,
                 entries_in_use, current);
    // Reported once: the totals are taken from the table from here on.
    entries_in_use = used;
    current = bytes;
    return MEM_HEAP_DAMAGED;
  }
  for (MemEntry& e : table) {
    if (!e.block) continue;
    const int state = block_state(e, int(&e - table));
    if (state == MEM_HEAP_GOOD) continue;
    debug_printf("checkheap: the block of %u bytes from %s (%d) is damaged\n", e.size, e.file ? e.file : "?", e.line);
    drop(e);
    return state;
  }
  return used ? MEM_HEAP_GOOD : MEM_HEAP_EMPTY;
}

void mem_set_guards(bool on) { guards_on = on; }

void reset_mem() {
  if (!initialised) sys_error("reset_mem: memory manager not initialzed", rcsid, "sysmem.c", 91);
  checkheap();  // the blocks still held are checked before they go back
  for (MemEntry& e : table) {
    if (e.block) std::free(raw_of(e));
    e = {};
  }
  entries_in_use = 0;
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
