// Guarded loads: a fatal report inside a loader unwinds to the editor instead of ending the
// program, and the memory and handles the loader took on the way are given back.
#include "kfedit/guard.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "kernel/sysmem.h"

static const char rcsid[] = "$Id: KFGUARD.C 1.2 1996/05/23 21:04:17 zorvath Exp $";

namespace {

// Thrown by the trap, caught only by kfEditGuard.
struct GuardedFault {};

SysErrorTrap outer_trap = nullptr;
std::thread::id guard_thread;
char fault_message[256];
// Blocks and handles the guarded action took and has not given back yet.
std::vector<void*> blocks;
std::vector<int> handles;

void* record_alloc(uint32_t size);
int record_release(void* block);
const MemManager recorder{.alloc = record_alloc, .release = record_release};

// The recorder stands in front of the memory manager: each call goes to the manager itself
// (with the recorder lifted, so that its checks and table apply) and is noted.
void* record_alloc(uint32_t size) {
  mem_set_manager(nullptr);
  void* block = memAlloc(size, rcsid, "kfguard.c", __LINE__);
  mem_set_manager(&recorder);
  blocks.push_back(block);
  return block;
}

int record_release(void* block) {
  mem_set_manager(nullptr);
  const int done = memFree(block, rcsid, "kfguard.c", __LINE__);
  mem_set_manager(&recorder);
  const auto at = std::find(blocks.rbegin(), blocks.rend(), block);
  if (at != blocks.rend()) blocks.erase(std::next(at).base());
  return done;
}

// Opening a file may make its archive resident: that block is the file library's own cache
// and outlives the action, so it is taken past the recorder.
int guarded_open(const char* name) {
  mem_set_manager(nullptr);
  const int handle = file_open(name);
  mem_set_manager(&recorder);
  handles.push_back(handle);
  return handle;
}

int guarded_close(int handle) {
  const auto at = std::find(handles.begin(), handles.end(), handle);
  if (at != handles.end()) handles.erase(at);
  return file_close(handle);
}

const FileOps guarded_files{.open = guarded_open,
                            .read = file_read,
                            .seek = file_seek,
                            .filelength = file_filelength,
                            .close = guarded_close};

// A report from another thread (the window backend's timer) cannot unwind the load: returning
// lets the reporter end the program as it would without the guard.
void guard_trap(int, const char* message) {
  if (std::this_thread::get_id() != guard_thread) return;
  std::snprintf(fault_message, sizeof fault_message, "%s", message ? message : "");
  throw GuardedFault{};
}

void release_taken() {
  for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) memFree(*b, rcsid, "kfguard.c", __LINE__);
  for (int handle : handles) file_close(handle);
}

}  // namespace

void kfEditSetOuterTrap(SysErrorTrap trap) {
  outer_trap = trap;
  sys_set_error_trap(trap);
}

bool kfEditGuard(const std::function<void(const FileOps& files)>& action, char* message, size_t size) {
  blocks.clear();
  handles.clear();
  guard_thread = std::this_thread::get_id();
  sys_set_error_trap(guard_trap);
  mem_set_manager(&recorder);
  bool ran = true;
  try {
    action(guarded_files);
  } catch (const GuardedFault&) {
    ran = false;
  }
  mem_set_manager(nullptr);
  sys_set_error_trap(outer_trap);
  if (!ran) {
    release_taken();
    debug_printf("kfEdit: %s\n", fault_message);
    std::snprintf(message, size, "%s", fault_message);
  } else if (size > 0) {
    message[0] = 0;
  }
  blocks.clear();
  handles.clear();
  return ran;
}
