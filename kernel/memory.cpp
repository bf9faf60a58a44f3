// The older memory manager of act two: a table of 3000 blocks with 16-bit sizes, no origins.
#include "kernel/memory.h"

#include <cstdio>
#include <cstdlib>

#include "kernel/exitmsg.h"

namespace memory {
namespace {

struct Entry {
  void* block;      // null when the entry is free
  uint16_t size;    // the requested size modulo 65536
  // reset_mem gave the block back; the entry stays so the report can list it.
  bool given_back;
  // Given back, and its address since taken again by the manager itself, so that no new block
  // can share it (see take_block).
  bool held;
};

Entry table[TABLE_SIZE];
int live = 0;
uint32_t current_bytes = 0;
uint32_t peak_bytes = 0;
bool running = false;

Entry* kept_entry(const void* block) {
  for (Entry& e : table) {
    if (e.block == block && e.given_back) return &e;
  }
  return nullptr;
}

// A block from the host allocator whose address no kept entry names. The allocator hands freed
// addresses out again; had a new block the address of a kept entry, a late free of the old
// block would free the new one. Such an address stays with the manager until its entry goes.
void* take_block(uint32_t size) {
  for (;;) {
    void* block = std::malloc(size ? size : 1);
    if (!block) exitWithMessage("Out of memory");
    Entry* kept = kept_entry(block);
    if (!kept) return block;
    kept->held = true;
  }
}

void release_entry(Entry& e) {
  if (!e.given_back || e.held) std::free(e.block);
  e = {};
  live -= 1;
}

}  // namespace

void init_mem() { running = true; }

bool started() { return running; }

void* memAlloc(uint32_t size) {
  if (!running) exitWithMessage("memAlloc: memory manager not initialzed");
  // The last entry is never handed out: the search stops before it.
  Entry* entry = nullptr;
  for (int i = 0; i < TABLE_SIZE - 1 && !entry; i++) {
    if (!table[i].block) entry = &table[i];
  }
  if (!entry) exitWithMessage("Memory array overflow");
  void* block = take_block(size);
  *entry = {block, static_cast<uint16_t>(size), false, false};
  live += 1;
  current_bytes += size;
  if (current_bytes > peak_bytes) peak_bytes = current_bytes;
  return block;
}

int freeMem(void* block) {
  if (!running) exitWithMessage("freeMem: memory manager not initialzed");
  if (!block) return 1;
  for (Entry& e : table) {
    if (e.block == block && !e.given_back) {
      current_bytes -= e.size;
      release_entry(e);
      return 1;
    }
  }
  // Already given back by reset_mem: the entry leaves the table, nothing is freed twice.
  if (Entry* kept = kept_entry(block)) {
    release_entry(*kept);
    return 1;
  }
  exitWithMessage("Attempt to free non-allocated memory");
}

void reset_mem() {
  if (!running) exitWithMessage("reset_mem: memory manager not initialzed");
  for (Entry& e : table) {
    if (!e.block) continue;
    if (!e.given_back || e.held) std::free(e.block);
    e.given_back = true;
    e.held = false;
  }
  current_bytes = 0;
  peak_bytes = 0;
}

void memory_data() {
  if (!running) exitWithMessage("memory_data: memory manager not initialzed");
  for (int i = 0; i < TABLE_SIZE; i++) {
    if (table[i].block) std::printf("item %d, size %d\n", i, static_cast<int>(table[i].size));
  }
  std::printf("Total items left allocated : %d\n", live);
  std::printf("Max items allowed : %d\n", TABLE_SIZE);
  std::printf("Current allocated : %g K\n", current_bytes * 0.0009765625);
  std::printf("Max allocated     : %g K\n", peak_bytes * 0.0009765625);
}

int live_blocks() { return live; }
uint32_t current() { return current_bytes; }
uint32_t peak() { return peak_bytes; }

void reset_for_tests() {
  for (Entry& e : table) {
    if (e.block && (!e.given_back || e.held)) std::free(e.block);
    e = {};
  }
  live = 0;
  current_bytes = 0;
  peak_bytes = 0;
  running = false;
}

}  // namespace memory
