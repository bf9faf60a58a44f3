// The older file library of act two: one IGL1 archive read member by member, plain files in data/.
#pragma once
#include <cstdint>

#include "files/filelib.h"

namespace igl1 {

inline constexpr int FILE_HANDLES = 20;
inline constexpr const char* ARCHIVE_NAME = "DEMO.FB2";
inline constexpr const char* DATA_DIR = "data/";

// What the library calls for errors and memory. Act two installs its reporter (exitWithMessage,
// ends with status 3) and its older memory manager before init_filelib. The defaults print the
// message and end with status 3, and use the C allocator.
struct Services {
  void (*report)(const char* message);  // must not return
  void* (*alloc)(uint32_t size);
  int (*release)(void* block);
};
void set_services(const Services& services);

void init_filelib();
void reset_filelib();   // "reset_filelib: Filelib not initialized" when not started
int file_open(const char* name);
int file_read(int handle, void* destination, int count);
int file_seek(int handle, int32_t offset, int origin);
int file_filelength(int handle);
int file_close(int handle);
// Reads one signed 32-bit little-endian value (the older object and world loaders use it).
// Fewer than 4 bytes left is an error.
int32_t file_read_int32(int handle);
void load_all_data(LoadItem* table);
void free_all_data(LoadItem* table);

bool initialised();

}  // namespace igl1

extern const FileOps igl1_file_ops;
